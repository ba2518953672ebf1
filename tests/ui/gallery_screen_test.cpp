/*
 * Loads QML gallery pages in three themes, saves a screenshot of each combination and fails when
 * Qt prints a warning on the way. The test first builds what the pages show: sample pictures in a
 * temporary directory, dialog states, and contact rows on an app context with its own avatar
 * cache. QML gets the states as bare QObject pointers in property maps, so they must outlive the
 * engines, which are created and destroyed inside the loop. A message handler fills a list while a
 * page lives, and the list is checked once the page is gone.
 */
#include "app_context/app_context_holder.h"
#include "context/smiles_loader.h"
#include "element_samples.h"
#include "modules/service_registry.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/elements/contact_avatar.h"
#include "ui/elements/contact_rows.h"
#include "ui/elements/theme.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx {

namespace {

using test::encoded;
using test::twoFrameGif;
using test::writeFile;

// Warnings printed while a page loads and shows: a gallery with one fails.
QStringList *warnings = nullptr;

// A Qt message handler is a plain function without a context argument, so it reaches the list
// through the file-wide pointer; while that is null, messages are dropped. It collects instead of
// printing, and leaves debug and info messages out.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (warnings && type != QtDebugMsg && type != QtInfoMsg)
        *warnings << message;
}

QImage samplePicture()
{
    // An RGB32 image starts with undefined pixels; the gradient fill below covers the whole
    // rectangle, so none of them remain.
    QImage image(400, 260, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0, QColor(0x2f, 0x80, 0xed));
    sky.setColorAt(1, QColor(0xf2, 0xc9, 0x4c));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0x27, 0xae, 0x60));
    painter.setPen(Qt::NoPen);
    // The centre lies below the picture's edge: the ellipse begins at 300 - 120 = 180, so just its
    // upper part, rows 180 to 259, is visible.
    painter.drawEllipse(QPointF(120, 300), 220, 120);
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.drawEllipse(QPointF(320, 60), 30, 30);
    return image;
}

} // namespace

// Every element of the gallery pages in a light, a dark and a gradient theme, grabbed into
// screens/elements_<page>_<theme>.png; the pages load and show without a warning.
TEST(ElementsGallery, EveryElementInThreeThemes)
{
    QTemporaryDir dir;
    const QImage picture = samplePicture();
    // The keys are property names of the pages and must match them, since Qt warns about an
    // initial property it cannot set. The HEIC sample gives its length, 12, because it begins with
    // a zero byte and a length measured from the string would be 0. Its literal is in two parts
    // because the hex escape would otherwise take the f of "ftyp" as one more digit.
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
    // The variants hold bare pointers under the type QML takes for objects. The map owns nothing;
    // the states stay with this function.
    const QVariantMap dialogStates {
        { QStringLiteral("confirmation"), QVariant::fromValue<QObject *>(&confirmation) },
        { QStringLiteral("confirmationWithSubtitle"),
          QVariant::fromValue<QObject *>(&withSubtitle) },
        { QStringLiteral("emptyReport"), QVariant::fromValue<QObject *>(&emptyReport) },
        { QStringLiteral("typedReport"), QVariant::fromValue<QObject *>(&typedReport) },
    };
    // The packaged smileys, for the linkified texts.
    auto &registry = ServiceRegistry::instance();
    // The registry is shared by the whole process, so a loader that is already registered is kept,
    // and the one added here stays after the test.
    if (!registry.isRegistered<SmilesLoader>()) {
        auto smiles = std::make_shared<SmilesLoader>();
        // A loader that finished inside its constructor has emitted its signal before the spy
        // exists, so isLoaded() is asked first and the wait of up to five seconds is for the other
        // case.
        QSignalSpy loaded(smiles.get(), &SmilesLoader::loaded);
        ASSERT_TRUE(smiles->isLoaded() || loaded.wait(5000));
        registry.registerSingleton(smiles);
    }
    // The contact rows and the avatar of a contact, on a cache in the temporary directory.
    auto context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("3.2.1")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("device"));
    // mkpath creates the missing parent "images" as well. The directory has to exist before the
    // avatar file is written into it.
    QDir().mkpath(dir.filePath(QStringLiteral("images/avatars")));
    context->setSystemPaths(
        { dir.path(), dir.path(), dir.path(), dir.filePath(QStringLiteral("images/avatars")) });
    // The file's base name is the avatarId "c1" that the contact of the avatar state carries.
    writeFile(dir, QStringLiteral("images/avatars/c1.jpg"),
              encoded(picture.scaled(120, 120), "JPEG"));
    // A null avatarId leaves the info untouched, which gives a contact without an avatar of its
    // own. withInfo returns the changed state, so its result has to be assigned.
    const auto contact = [](const QString &id, const QString &alias, const char *avatarId) {
        ContactState state;
        state.serverId = id;
        state.alias = alias;
        state.type = ContactType::PERSON;
        state.onlineStatus = OnlineStatusType::ONLINE;
        if (avatarId)
            state = state.withInfo(Json { { "avatarId", avatarId } });
        return state;
    };
    ContactAvatarState contactAvatar(
        context,
        { .contact = contact(QStringLiteral("c1"), QStringLiteral("Ann Lee"), "c1"),
          .onlineStatus = OnlineStatusType::ONLINE,
          .size = 50 },
        {});
    ContactState group = contact(QStringLiteral("g1"), QStringLiteral("Weekend hikers"), nullptr);
    group.type = ContactType::GROUP;
    group = group.withInfo(Json { { "members", { "a", "b", "c" } } });
    // Builds a row and its avatar from the same contact, so the two cannot disagree; a contact
    // already set in the inputs is overwritten. hideStatus is the negation of memberStatus: the
    // owner row shows its status, while the selected and the disabled row, given no memberStatus,
    // hide theirs. The caller takes the returned pointer into a unique_ptr.
    const auto pickerRow = [&](ContactState row, SelectableContactState::Inputs inputs) {
        inputs.contact = row;
        return new SelectableContactState(
            inputs,
            new ContactAvatarState(context,
                                   { .contact = row,
                                     .memberType = inputs.memberStatus,
                                     .onlineStatus = row.onlineStatus,
                                     .size = 40,
                                     .hideStatus = !inputs.memberStatus },
                                   {}));
    };
    std::unique_ptr<SelectableContactState> owner(
        pickerRow(contact(QStringLiteral("c2"), QStringLiteral("Bob Stone"), nullptr),
                  { .memberStatus = MemberType::OWNER }));
    std::unique_ptr<SelectableContactState> selected(pickerRow(group, { .selected = true }));
    std::unique_ptr<SelectableContactState> disabled(
        pickerRow(contact(QStringLiteral("c3"), QStringLiteral("Carl Dee"), nullptr),
                  { .isEnabled = false }));
    // A copy of the samples with the contact states added, so the images page does not receive
    // properties meant for the contacts page.
    QVariantMap contacts = samples;
    contacts.insert(QStringLiteral("contactAvatar"),
                    QVariant::fromValue<QObject *>(&contactAvatar));
    contacts.insert(QStringLiteral("pickerRow"), QVariant::fromValue<QObject *>(owner.get()));
    contacts.insert(QStringLiteral("selectedRow"), QVariant::fromValue<QObject *>(selected.get()));
    contacts.insert(QStringLiteral("disabledRow"), QVariant::fromValue<QObject *>(disabled.get()));
    // To add a page, give its short name for the screenshot, its QML file below VX_GALLERY_DIR and
    // its initial properties; it then runs in each theme. Five pages in three themes make 15
    // files, such as elements_controls_light.png.
    const struct
    {
        const char *page;
        const char *file;
        QVariantMap properties;
    } pages[] = {
        { "controls", "ElementsControls.qml", {} },
        { "images", "ElementsImages.qml", samples },
        { "dialogs", "ElementsDialogs.qml", dialogStates },
        { "text", "ElementsText.qml", {} },
        { "contacts", "ElementsContacts.qml", contacts },
    };
    const struct
    {
        const char *name;
        int index;
    } themes[] = { { "light", 0 }, { "dark", 1 }, { "gradient", 24 } };

    // Relative to the working directory of the test run, not to the temporary directory, so the
    // screenshots remain after the test.
    const QString screens = QDir::current().absoluteFilePath(QStringLiteral("screens"));
    QDir().mkpath(screens);
    for (const auto &theme : themes) {
        Theme::instance()->start(theme.index);
        // Guards the theme numbers: if the list of themes shifts and 24 is no longer a gradient,
        // or 0 or 1 becomes one, the test stops instead of saving pictures under wrong names.
        ASSERT_EQ(Theme::instance()->gradient(), theme.index == 24);
        for (const auto &page : pages) {
            const std::string what = std::string(page.page) + " " + theme.name;
            QStringList seen;
            warnings = &seen;
            // Installed before the engine exists, so messages from loading the page are caught
            // too. The previous handler is kept to be put back.
            const QtMessageHandler previous = qInstallMessageHandler(&collectWarnings);
            {
                QQmlEngine engine;
                engine.addImportPath(QStringLiteral("qrc:/"));
                QQmlComponent component(&engine,
                                        QUrl::fromLocalFile(QStringLiteral(VX_GALLERY_DIR "/")
                                                            + QLatin1String(page.file)));
                // The properties are set while the object is being created, before its bindings
                // are first evaluated, so the page does not pass through a state with missing
                // values.
                std::unique_ptr<QObject> root(
                    component.createWithInitialProperties(page.properties));
                ASSERT_TRUE(root) << what << component.errorString().toStdString();
                auto *item = qobject_cast<QQuickItem *>(root.get());
                QQuickWindow window;
                // The window takes the page's own size, so the grabbed frame holds the whole page.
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
                // The window is declared after the root and so is destroyed first. Taking the page
                // out of its scene beforehand lets it go without the page in it.
                item->setParentItem(nullptr);
            }
            // The block above has ended, so the window, the page and the engine are destroyed by
            // now and warnings printed during their destruction are in the list as well.
            qInstallMessageHandler(previous);
            warnings = nullptr;
            EXPECT_TRUE(seen.isEmpty())
                << what << ": " << seen.join(QLatin1Char('\n')).toStdString();
        }
    }
    // The theme is a process-wide singleton; later tests find the light one again.
    Theme::instance()->start(0);
}

} // namespace vx
