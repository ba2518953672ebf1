/*
 * Finds web and mail addresses in a text and turns the text into styled HTML with links and smiley
 * pictures, cut to a number of lines where asked. findLinks() makes a list of plain and link
 * elements, and styledUpTo() renders that list whole or up to a budget. cutStyledText() lays the
 * result out and shortens the budget until it fits. LinkifiedText keeps the elements of its text
 * and rebuilds the HTML in refresh(), which its setters and the store's state changes lead to. A
 * setter whose input refresh() does not compare must clear `_built` first.
 */
#include "ui/elements/custom_linkify.h"

#include "app_context/app_context_holder.h"
#include "context/smiles_loader.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "ui/elements/smiling_text.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <QRegularExpression>
#include <algorithm>

namespace vx {

namespace {

constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption
    | QRegularExpression::DotMatchesEverythingOption
    | QRegularExpression::UseUnicodePropertiesOption;

// An address runs up to white space: it never takes in a line break.
const QRegularExpression &webAddress()
{
    static const QRegularExpression re(QStringLiteral(R"((?:https?://|www\.)[^\s/$.?#]\S+)"),
                                       kOptions);
    return re;
}

const QRegularExpression &mailAddress()
{
    // The patterns list capitals only and rely on the case-insensitive option. The last label
    // needs two letters or more, so a full stop after the address stays outside the match.
    static const QRegularExpression re(
        QStringLiteral(R"((mailto:)?[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z][A-Z]+)"), kOptions);
    return re;
}

// Splits each plain element at the matches of `pattern`; `link` makes the link of a match.
template<typename MakeLink>
QList<LinkElement> splitPlain(const QList<LinkElement> &elements, const QRegularExpression &pattern,
                              MakeLink link)
{
    QList<LinkElement> result;
    for (const LinkElement &element : elements) {
        // Links of an earlier pass go through untouched, so a mail address inside a web address
        // does not become a link of its own.
        if (element.link) {
            result.append(element);
            continue;
        }
        qsizetype from = 0;
        auto matches = pattern.globalMatch(element.text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.capturedStart() > from)
                result.append({ false, element.text.mid(from, match.capturedStart() - from), {} });
            // The callback appends to the result itself, because one match may give more than one
            // element.
            link(match.captured(0), result);
            from = match.capturedEnd();
        }
        if (from < element.text.size())
            result.append({ false, element.text.mid(from), {} });
    }
    return result;
}

QString escaped(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    // Starting as if after a blank keeps a blank that opens the text, which HTML would fold away.
    // In the same way "a", two blanks and "b" become "a &nbsp;b".
    bool lastSpace = true;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        case u'\n':
            result += QLatin1String("<br>");
            lastSpace = true;
            continue;
        // Dropped without touching `lastSpace`, so that "\r\n" gives a single line break.
        case u'\r':
            continue;
        case u' ':
            // Styled text folds runs of blanks: every blank after the first stays.
            result += lastSpace ? QLatin1String("&nbsp;") : QLatin1String(" ");
            lastSpace = true;
            continue;
        default:
            result += c;
        }
        lastSpace = false;
    }
    return result;
}

bool settingOr(const char *key, bool fallback)
{
    auto &registry = ServiceRegistry::instance();
    // Until the context is registered the fallback stands in for the setting.
    if (!registry.isReady<AppContextHolder>())
        return fallback;
    return registry.get<AppContextHolder>()
        ->getSetting<bool>(QString::fromLatin1(key), fallback)
        .value_or(fallback);
}

const SmilesLoader *smilesLoader()
{
    auto &registry = ServiceRegistry::instance();
    return registry.isReady<SmilesLoader>() ? registry.get<SmilesLoader>().get() : nullptr;
}

} // namespace

QList<LinkElement> findLinks(const QString &text)
{
    if (text.isEmpty())
        return {};
    QList<LinkElement> elements { { false, text, {} } };
    elements = splitPlain(elements, webAddress(), [](QString address, QList<LinkElement> &out) {
        const bool stop = address.endsWith(u'.');
        if (stop)
            address.chop(1);
        static const QRegularExpression scheme(QStringLiteral("^https?://"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QString target
            = scheme.match(address).hasMatch() ? address : QStringLiteral("http://") + address;
        QString shown = address;
        const qsizetype www = shown.indexOf(QLatin1String("www."));
        if (www >= 0)
            shown.remove(www, 4);
        out.append({ true, shown, target });
        if (stop)
            out.append({ false, QStringLiteral("."), {} });
    });
    elements = splitPlain(elements, mailAddress(), [](QString address, QList<LinkElement> &out) {
        // The prefix is 7 characters long; it is taken off so that it is neither shown nor doubled
        // in the target.
        if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            address.remove(0, 7);
        out.append({ true, address, QStringLiteral("mailto:") + address });
    });
    return elements;
}

namespace {

// The styled text of the elements up to `budget` shown units (a character, a line break or a
// smiley; -1: all).
QString styledUpTo(const QList<LinkElement> &elements, bool useRaderidSmiles,
                   const SmilesLoader *smiles, qsizetype budget)
{
    QString result;
    // A prefix never ends inside a surrogate pair.
    const auto take = [&budget](const QString &text) {
        if (budget < 0 || text.size() <= budget) {
            budget = budget < 0 ? budget : budget - text.size();
            return text;
        }
        qsizetype n = budget;
        if (n > 0 && text.at(n - 1).isHighSurrogate())
            --n;
        budget = 0;
        return text.left(n);
    };
    for (const LinkElement &element : elements) {
        if (budget == 0)
            break;
        if (element.link) {
            // Only the shown text is cut; the target stays whole, so a shortened link still opens
            // the full address.
            const QString shown = take(element.text);
            result += QLatin1String("<a href=\"") + escaped(element.target) + QLatin1String("\">")
                + escaped(shown) + QLatin1String("</a>");
            continue;
        }
        const SmilingTextSplitter splitter(element.text, useRaderidSmiles, smiles);
        for (const TextPart &part : splitter.getTextParts()) {
            if (budget == 0)
                break;
            if (part.kind == TextPart::Kind::Smiley) {
                result += QLatin1String("<img src=\"qrc:/") + part.asset
                    + QLatin1String("\" width=\"20\" height=\"20\" align=\"middle\">");
                // A picture takes one position in a QTextDocument, like a character, so the budget
                // can be set from a document position.
                if (budget > 0)
                    --budget;
                continue;
            }
            result += escaped(take(part.text));
        }
    }
    return result;
}

// Lays `styled` out in `width` and tells its line count; `end` gets the document position where
// line `line` (0-based) ends, when it exists.
int layOut(QTextDocument &doc, const QString &styled, int line = -1, int *end = nullptr)
{
    doc.setHtml(styled);
    // The size itself is not needed: asking for it makes the document finish its layout, without
    // which the line counts below could fall short.
    doc.documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i, ++lines) {
            if (lines == line && end) {
                // textStart() counts from the start of the block, so the block's position is added
                // to get one in the document.
                const QTextLine shown = layout->lineAt(i);
                *end = block.position() + shown.textStart() + shown.textLength();
            }
        }
    }
    return lines;
}

} // namespace

QString linkifiedStyledText(const QList<LinkElement> &elements, bool useRaderidSmiles,
                            const SmilesLoader *smiles)
{
    return styledUpTo(elements, useRaderidSmiles, smiles, -1);
}

QString cutStyledText(const QList<LinkElement> &elements, bool useRaderidSmiles,
                      const SmilesLoader *smiles, const QFont &font, qreal width, int maxLines)
{
    const QString whole = styledUpTo(elements, useRaderidSmiles, smiles, -1);
    // Without inline pictures the text's own elision is right.
    if (maxLines <= 0 || width <= 0 || !whole.contains(QLatin1String("<img ")))
        return whole;
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font);
    doc.setTextWidth(width);
    int end = 0;
    // `maxLines` is a count and layOut() takes an index, hence the 1 taken off. `end` is set
    // whenever the text has more lines than allowed, as that line then exists.
    if (layOut(doc, whole, maxLines - 1, &end) <= maxLines)
        return whole;
    // From the end of the last line shown, back until the ellipsis fits on it; the step grows so
    // a long line takes few layouts.
    const QString ellipsis = QStringLiteral("&#8230;");
    qsizetype keep = end;
    // An `end` of 40 tries 40, 39, 37, 33, 25 and 9 units, then stops below zero. The test for
    // keep > 0 matters: a negative budget would mean the whole text to styledUpTo().
    for (qsizetype step = 1; keep > 0; step = std::min<qsizetype>(step * 2, 16)) {
        const QString shown = styledUpTo(elements, useRaderidSmiles, smiles, keep) + ellipsis;
        if (layOut(doc, shown) <= maxLines)
            return shown;
        keep -= step;
    }
    // Not even the shortest try fitted, so the ellipsis stands alone.
    return ellipsis;
}

// Hands on only http, https and mailto addresses to the desktop; for other schemes and invalid
// addresses it returns false without opening anything.
bool openLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
            && scheme != QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(url);
}

LinkifiedText::LinkifiedText(QObject *parent)
    : QObject(parent)
{
    auto &registry = ServiceRegistry::instance();
    // Settings that refresh() reads may change with the state, so it runs on each state change;
    // its comparison keeps most of that cheap when nothing relevant changed.
    if (registry.isReady<AppStore>())
        connect(registry.get<AppStore>().get(), &AppStore::stateChanged, this,
                &LinkifiedText::refresh);
}

void LinkifiedText::setText(const QString &text)
{
    // Before the first build even an equal text goes on, so that setting an empty text still
    // builds the content.
    if (_built && text == _text)
        return;
    _text = text;
    _elements = findLinks(_text);
    _built = false;
    Q_EMIT textChanged();
    refresh();
}

void LinkifiedText::setSmileyPictures(int use)
{
    // A negative value follows the setting, 0 turns the pictures off and a positive value turns
    // them on, as refresh() reads it.
    if (use == _smileyPictures)
        return;
    _smileyPictures = use;
    Q_EMIT smileyPicturesChanged();
    _built = false;
    refresh();
}

void LinkifiedText::setMaxLines(int lines)
{
    if (lines == _maxLines)
        return;
    _maxLines = lines;
    Q_EMIT layoutChanged();
    // refresh() compares only the picture choice and the preview links, so without this the new
    // limit would have no effect.
    _built = false;
    refresh();
}

void LinkifiedText::setLineWidth(qreal width)
{
    // The comparison is relative, so differences from rounding during layout do not cause a new
    // cut.
    if (qFuzzyCompare(width, _lineWidth))
        return;
    _lineWidth = width;
    Q_EMIT layoutChanged();
    // Only a cut text depends on the width.
    if (_maxLines > 0) {
        _built = false;
        refresh();
    }
}

void LinkifiedText::setFont(const QFont &font)
{
    if (font == _font)
        return;
    _font = font;
    Q_EMIT layoutChanged();
    // Like the width, the font matters only for finding the cut.
    if (_maxLines > 0) {
        _built = false;
        refresh();
    }
}

void LinkifiedText::setShowPreview(bool show)
{
    if (show == _showPreview)
        return;
    _showPreview = show;
    Q_EMIT showPreviewChanged();
    // `_built` stays set here: refresh() compares the preview links itself, so a text without
    // links is not rebuilt.
    refresh();
}

void LinkifiedText::refresh()
{
    const bool pictures
        = _smileyPictures < 0 ? settingOr("useRaderidSmiles", true) : _smileyPictures > 0;
    QStringList previews;
    if (_showPreview && settingOr("showLinkPreview", false)) {
        // Mail links are included too, with their "mailto:" targets.
        for (const LinkElement &element : std::as_const(_elements)) {
            if (element.link)
                previews << element.target;
        }
    }
    // Leaves without a signal when the outcome would be the same, which is the usual end of a
    // state change that has nothing to do with this text.
    if (_built && pictures == _builtWithPictures && previews == _previewLinks)
        return;
    _styledText = cutStyledText(_elements, pictures, smilesLoader(), _font, _lineWidth, _maxLines);
    _builtWithPictures = pictures;
    _previewLinks = previews;
    _built = true;
    Q_EMIT contentChanged();
}

bool LinkifiedText::openLink(const QString &url) const
{
    // The qualification is needed, as the member of the same name hides the free function.
    return vx::openLink(QUrl(url));
}

} // namespace vx
