// Renders the picture smileys of a list file from a colour emoji font into 64 × 64 PNG files.
//
//   render_smiles LIST FONT OUT_DIR COUNT
//
// LIST holds one smiley a line: its code points in hexadecimal, separated by blanks; "#" starts a
// comment. The n-th entry becomes OUT_DIR/n.png; COUNT is the number of entries the build expects.
// Fails, writing nothing more, when the font does not load, lacks a code point or draws an empty
// picture, so a build never embeds blank smileys.

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

constexpr int kSize = 64;
// The font's bitmaps are drawn at their own strike and scaled down once, so the result does not
// depend on how the font engine scales colour bitmaps.
constexpr int kStrikePixels = 109;
constexpr int kCanvas = 192;

int fail(const QString &message)
{
    std::fprintf(stderr, "render_smiles: %s\n", qPrintable(message));
    return 1;
}

// The code points of each entry, in the order of the file.
std::optional<QList<QList<char32_t>>> readList(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + path;
        return std::nullopt;
    }
    QList<QList<char32_t>> entries;
    int lineNumber = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        ++lineNumber;
        const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QList<char32_t> codePoints;
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint value = word.toUInt(&ok, 16);
            if (!ok || value == 0 || value > 0x10FFFF) {
                *error = QStringLiteral("%1:%2: not a code point: %3")
                             .arg(path)
                             .arg(lineNumber)
                             .arg(word);
                return std::nullopt;
            }
            codePoints.append(char32_t(value));
        }
        entries.append(codePoints);
    }
    return entries;
}

bool isJoinerOrSelector(char32_t c)
{
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// The smiley drawn on a transparent canvas, cropped to its pixels and fitted into 64 × 64.
QImage render(const QFont &font, const QString &text)
{
    QImage canvas(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.drawText(canvas.rect(), Qt::AlignCenter, text);
    }
    int left = kCanvas, top = kCanvas, right = -1, bottom = -1;
    for (int y = 0; y < kCanvas; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < kCanvas; ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    const QImage glyph = canvas.copy(QRect(QPoint(left, top), QPoint(right, bottom)))
                             .scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage out(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        painter.drawImage((kSize - glyph.width()) / 2, (kSize - glyph.height()) / 2, glyph);
    }
    return out.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char **argv)
{
    // A build machine has no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return fail(QStringLiteral("usage: render_smiles LIST FONT OUT_DIR COUNT"));

    QString error;
    const auto entries = readList(args[1], &error);
    if (!entries)
        return fail(error);
    if (entries->isEmpty() || QString::number(entries->size()) != args[4])
        return fail(QStringLiteral("%1 holds %2 smileys, the build expects %3")
                        .arg(args[1])
                        .arg(entries->size())
                        .arg(args[4]));

    const int fontId = QFontDatabase::addApplicationFont(args[2]);
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (fontId < 0 || families.isEmpty())
        return fail(QStringLiteral("cannot load the font ") + args[2]);
    QFont font(families.first());
    font.setPixelSize(kStrikePixels);
    // Another font's glyph would make the set depend on what else is installed.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);

    if (!QDir().mkpath(args[3]))
        return fail(QStringLiteral("cannot create ") + args[3]);
    for (qsizetype i = 0; i < entries->size(); ++i) {
        const QList<char32_t> &codePoints = entries->at(i);
        for (char32_t c : codePoints) {
            if (!isJoinerOrSelector(c) && !raw.supportsCharacter(uint(c)))
                return fail(
                    QStringLiteral("the font has no U+%1").arg(uint(c), 4, 16, QLatin1Char('0')));
        }
        const QImage image
            = render(font, QString::fromUcs4(codePoints.constData(), codePoints.size()));
        const QString path
            = QDir(args[3]).filePath(QString::number(i + 1) + QStringLiteral(".png"));
        if (image.isNull())
            return fail(QStringLiteral("empty picture for ") + path);
        if (!image.save(path, "PNG"))
            return fail(QStringLiteral("cannot write ") + path);
    }
    std::printf("render_smiles: %lld smileys in %s\n", static_cast<long long>(entries->size()),
                qPrintable(args[3]));
    return 0;
}
