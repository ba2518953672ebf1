#include "ui/elements/custom_linkify.h"

#include "context/app_context_holder.h"
#include "context/smiles_loader.h"
#include "modules/service_registry.h"
#include "redux/store.h"
#include "ui/elements/smiling_text.h"

#include <QDesktopServices>
#include <QRegularExpression>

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
        if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            address.remove(0, 7);
        out.append({ true, address, QStringLiteral("mailto:") + address });
    });
    return elements;
}

QString linkifiedStyledText(const QList<LinkElement> &elements, bool useRaderidSmiles,
                            const SmilesLoader *smiles)
{
    QString result;
    for (const LinkElement &element : elements) {
        if (element.link) {
            result += QLatin1String("<a href=\"") + escaped(element.target) + QLatin1String("\">")
                + escaped(element.text) + QLatin1String("</a>");
            continue;
        }
        const SmilingTextSplitter splitter(element.text, useRaderidSmiles, smiles);
        for (const TextPart &part : splitter.getTextParts()) {
            if (part.kind == TextPart::Kind::Smiley)
                result += QLatin1String("<img src=\"qrc:/") + part.asset
                    + QLatin1String("\" width=\"20\" height=\"20\" align=\"middle\">");
            else
                result += escaped(part.text);
        }
    }
    return result;
}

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
    if (registry.isReady<AppStore>())
        connect(registry.get<AppStore>().get(), &AppStore::stateChanged, this,
                &LinkifiedText::refresh);
}

void LinkifiedText::setText(const QString &text)
{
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
    if (use == _smileyPictures)
        return;
    _smileyPictures = use;
    Q_EMIT smileyPicturesChanged();
    _built = false;
    refresh();
}

void LinkifiedText::setShowPreview(bool show)
{
    if (show == _showPreview)
        return;
    _showPreview = show;
    Q_EMIT showPreviewChanged();
    refresh();
}

void LinkifiedText::refresh()
{
    const bool pictures
        = _smileyPictures < 0 ? settingOr("useRaderidSmiles", true) : _smileyPictures > 0;
    QStringList previews;
    if (_showPreview && settingOr("showLinkPreview", false)) {
        for (const LinkElement &element : std::as_const(_elements)) {
            if (element.link)
                previews << element.target;
        }
    }
    if (_built && pictures == _builtWithPictures && previews == _previewLinks)
        return;
    _styledText = linkifiedStyledText(_elements, pictures, smilesLoader());
    _builtWithPictures = pictures;
    _previewLinks = previews;
    _built = true;
    Q_EMIT contentChanged();
}

bool LinkifiedText::openLink(const QString &url) const
{
    return vx::openLink(QUrl(url));
}

} // namespace vx
