#include "ui/dialogs/dialog_states.h"
#include "ui/elements/theme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx {

namespace {

// Warnings printed while a page loads and shows: a gallery with one fails.
QStringList *warnings = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (warnings && type != QtDebugMsg && type != QtInfoMsg)
        *warnings << message;
}

QImage samplePicture()
{
    QImage image(400, 260, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0, QColor(0x2f, 0x80, 0xed));
    sky.setColorAt(1, QColor(0xf2, 0xc9, 0x4c));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0x27, 0xae, 0x60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(120, 300), 220, 120);
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.drawEllipse(QPointF(320, 60), 30, 30);
    return image;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray twoFrameGif()
{
    // A moving picture of two frames (red, blue) of 4 x 4, each 100 ms.
    static const unsigned char bytes[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0x81, 0x00, 0x00, 0xff, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45,
        0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x21,
        0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04,
        0x00, 0x00, 0x08, 0x09, 0x00, 0x01, 0x08, 0x1c, 0x48, 0xb0, 0x20, 0x80, 0x80, 0x00, 0x21,
        0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04,
        0x00, 0x81, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
        0x09, 0x00, 0x01, 0x08, 0x1c, 0x48, 0xb0, 0x20, 0x80, 0x80, 0x00, 0x3b,
    };
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

} // namespace

// Every element of the gallery pages in a light, a dark and a gradient theme, grabbed into
// screens/elements_<page>_<theme>.png; the pages load and show without a warning.
TEST(ElementsGallery, EveryElementInThreeThemes)
{
    QTemporaryDir dir;
    const QImage picture = samplePicture();
    const QVariantMap samples {
        { QStringLiteral("picture"),
          writeFile(dir, QStringLiteral("picture.png"), encoded(picture, "PNG")) },
        { QStringLiteral("gif"), writeFile(dir, QStringLiteral("moving.gif"), twoFrameGif()) },
        { QStringLiteral("heic"),
          writeFile(dir, QStringLiteral("photo.heic"),
                    QByteArray("\0\0\0\x18"
                               "ftypheic",
                               12)) },
        { QStringLiteral("bytes"), encoded(picture.scaled(200, 130), "JPEG") },
    };
    ConfirmationDialogState confirmation(QStringLiteral("Delete this chat?"), QString(), QString(),
                                         3, nullptr);
    ConfirmationDialogState withSubtitle(
        QStringLiteral("Leave the group?"),
        QStringLiteral("You will no longer get its messages, and its history stays on this "
                       "device only."),
        QStringLiteral("Leave"), 10, nullptr);
    ReportContactDialogState emptyReport(nullptr);
    ReportContactDialogState typedReport(nullptr);
    typedReport.setText(QStringLiteral("Spam and insults"));
    const QVariantMap dialogStates {
        { QStringLiteral("confirmation"), QVariant::fromValue<QObject *>(&confirmation) },
        { QStringLiteral("confirmationWithSubtitle"),
          QVariant::fromValue<QObject *>(&withSubtitle) },
        { QStringLiteral("emptyReport"), QVariant::fromValue<QObject *>(&emptyReport) },
        { QStringLiteral("typedReport"), QVariant::fromValue<QObject *>(&typedReport) },
    };
    const struct
    {
        const char *page;
        const char *file;
        QVariantMap properties;
    } pages[] = {
        { "controls", "ElementsControls.qml", {} },
        { "images", "ElementsImages.qml", samples },
        { "dialogs", "ElementsDialogs.qml", dialogStates },
    };
    const struct
    {
        const char *name;
        int index;
    } themes[] = { { "light", 0 }, { "dark", 1 }, { "gradient", 24 } };

    const QString screens = QDir::current().absoluteFilePath(QStringLiteral("screens"));
    QDir().mkpath(screens);
    for (const auto &theme : themes) {
        Theme::instance()->start(theme.index);
        ASSERT_EQ(Theme::instance()->gradient(), theme.index == 24);
        for (const auto &page : pages) {
            const std::string what = std::string(page.page) + " " + theme.name;
            QStringList seen;
            warnings = &seen;
            const QtMessageHandler previous = qInstallMessageHandler(&collectWarnings);
            {
                QQmlEngine engine;
                engine.addImportPath(QStringLiteral("qrc:/"));
                QQmlComponent component(&engine,
                                        QUrl::fromLocalFile(QStringLiteral(VX_GALLERY_DIR "/")
                                                            + QLatin1String(page.file)));
                std::unique_ptr<QObject> root(
                    component.createWithInitialProperties(page.properties));
                ASSERT_TRUE(root) << what << component.errorString().toStdString();
                auto *item = qobject_cast<QQuickItem *>(root.get());
                QQuickWindow window;
                window.resize(int(item->width()), int(item->height()));
                item->setParentItem(window.contentItem());
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                // Pictures decode on workers; the HEIC look-up is asynchronous.
                QTest::qWait(400);
                const QImage frame = window.grabWindow();
                EXPECT_TRUE(
                    frame.save(screens
                               + QStringLiteral("/elements_%1_%2.png")
                                     .arg(QLatin1String(page.page), QLatin1String(theme.name))))
                    << what;
                item->setParentItem(nullptr);
            }
            qInstallMessageHandler(previous);
            warnings = nullptr;
            EXPECT_TRUE(seen.isEmpty())
                << what << ": " << seen.join(QLatin1Char('\n')).toStdString();
        }
    }
    Theme::instance()->start(0);
}

} // namespace vx
