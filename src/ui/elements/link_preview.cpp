/*
 * Turns a link into the title, description and picture of a card. Setting a card's address starts
 * a load through the one shared service, which answers from its cache or downloads the page, picks
 * values out of its tags with regular expressions and then downloads the picture they name. The
 * work runs in coroutines, so after a wait the code checks that its object still lives before it
 * touches members, and a card also checks that its address was not set anew meanwhile.
 */
#include "ui/elements/link_preview.h"

#include "modules/service_registry.h"
#include "system/logger_factory.h"
#include "ui/elements/custom_linkify.h"
#include "utils/clock.h"

#include <QPointer>
#include <QRegularExpression>

namespace vx {

namespace {

bool webScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString decodeEntities(QString text)
{
    // One pass over the source text, so decoded text is not decoded again: "&amp;lt;" ends as
    // "&lt;", not "<".
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    QString result;
    qsizetype from = 0;
    auto matches = entity.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(text).sliced(from, match.capturedStart() - from);
        const QString name = match.captured(1);
        // The entity as written is the default, so unknown names and bad numbers stay in the text
        // unchanged.
        QString replacement = match.captured(0);
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X"))) {
            bool ok = false;
            const uint point = name.mid(2).toUInt(&ok, 16);
            // Zero and values past 0x10FFFF are not characters, and a number too big for uint
            // clears `ok`; "&#x110000;" therefore stays as it is.
            if (ok && point > 0 && point <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1);
        } else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint point = name.mid(1).toUInt(&ok);
            if (ok && point > 0 && point <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1);
        } else if (name == QLatin1String("amp")) {
            replacement = QStringLiteral("&");
        } else if (name == QLatin1String("lt")) {
            replacement = QStringLiteral("<");
        } else if (name == QLatin1String("gt")) {
            replacement = QStringLiteral(">");
        } else if (name == QLatin1String("quot")) {
            replacement = QStringLiteral("\"");
        } else if (name == QLatin1String("apos")) {
            replacement = QStringLiteral("'");
        } else if (name == QLatin1String("nbsp")) {
            replacement = QStringLiteral(" ");
        }
        result += replacement;
        from = match.capturedEnd();
    }
    result += QStringView(text).sliced(from);
    return result.simplified();
}

QString attribute(const QString &tag, const QString &name)
{
    // The value may stand in double quotes, in single quotes or bare, and each form has its own
    // capture group.
    const QRegularExpression re(
        QStringLiteral(R"re(\b%1\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(tag);
    if (!match.hasMatch())
        return {};
    for (int group = 1; group <= 3; ++group) {
        // A group that took no part starts at -1. Testing the start rather than the text lets
        // content="" count as found, with an empty value.
        if (match.capturedStart(group) >= 0)
            return match.captured(group);
    }
    return {};
}

} // namespace

PageSummary readPageSummary(const QByteArray &html, const QUrl &base)
{
    const QString page = QString::fromUtf8(html);
    QHash<QString, QString> meta;
    static const QRegularExpression metaTag(QStringLiteral(R"(<meta\s[^>]*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto tags = metaTag.globalMatch(page);
    while (tags.hasNext()) {
        const QString tag = tags.next().captured(0);
        QString key = attribute(tag, QStringLiteral("property"));
        if (key.isEmpty())
            key = attribute(tag, QStringLiteral("name"));
        key = key.toLower();
        // The first tag with a key wins, and later duplicates are ignored. Keys are in lower case,
        // so the lookups below must be too.
        if (!key.isEmpty() && !meta.contains(key))
            meta.insert(key, decodeEntities(attribute(tag, QStringLiteral("content"))));
    }
    PageSummary summary;
    summary.title = meta.value(QStringLiteral("og:title"));
    if (summary.title.isEmpty()) {
        // The lazy match stops at the first closing tag, and the dot also matches line breaks, so
        // a title may span lines.
        static const QRegularExpression title(QStringLiteral(R"(<title[^>]*>(.*?)</title>)"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
        summary.title = decodeEntities(title.match(page).captured(1));
    }
    summary.description = meta.value(QStringLiteral("og:description"));
    if (summary.description.isEmpty())
        summary.description = meta.value(QStringLiteral("description"));
    const QUrl image = base.resolved(QUrl(meta.value(QStringLiteral("og:image"))));
    // Resolving an empty address gives `base` itself, so without the first test a page that names
    // no picture would get its own address as one.
    if (!meta.value(QStringLiteral("og:image")).isEmpty() && webScheme(image))
        summary.image = image;
    return summary;
}

LinkPreviewService::LinkPreviewService(HttpTimeouts timeouts, QObject *parent)
    : QObject(parent)
    , _sender(ServiceRegistry::instance().isReady<LoggerFactory>()
                  ? ServiceRegistry::instance().get<LoggerFactory>()->getLogger(Module::HTTP)
                  : nullptr,
              timeouts)
{
    // Each redirect is checked here: its scheme and their number.
    _sender.manager().setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LinkPreviewService::~LinkPreviewService()
{
    *_alive = false;
}

LinkPreviewService &LinkPreviewService::instance()
{
    // Never deleted, so no destructor runs at program exit while a fetch may still be waiting.
    static LinkPreviewService *service = new LinkPreviewService();
    return *service;
}

QCoro::Task<std::optional<QByteArray>> LinkPreviewService::fetch(QUrl url)
{
    // The coroutine's own share of the flag outlives the service; `_alive` itself could not be
    // read after destruction.
    auto alive = _alive;
    try {
        // The scheme is tested again for each redirect target, and one that is not http or https
        // leaves the loop with no result.
        for (int redirects = 0; webScheme(url); ++redirects) {
            HttpCall call;
            call.method = "GET";
            call.url = url;
            call.failOnStatus = false;
            // Counts requests, not pages: a page behind one redirect plus its directly served
            // picture adds 3.
            ++_fetches;
            std::unique_ptr<HttpStream> stream = co_await _sender.open(call);
            if (!*alive)
                co_return std::nullopt;
            const int status = stream->head().status;
            if (status >= 300 && status < 400) {
                const auto location = stream->head().header("location");
                // Three redirects are followed, so up to four requests are made; a fourth redirect
                // ends the fetch.
                if (!location || redirects >= kMaxRedirects)
                    co_return std::nullopt;
                // A relative target is taken from the address that sent it, not from the first
                // one.
                url = url.resolved(QUrl(QString::fromUtf8(*location)));
                continue;
            }
            if (status < 200 || status >= 300)
                co_return std::nullopt;
            QByteArray body;
            // The size is tested before each read, so the last chunk may overshoot the limit and
            // is cut below. A longer body is no failure: its first part is returned.
            while (body.size() < kMaxBytes) {
                const std::optional<QByteArray> chunk = co_await stream->read();
                if (!*alive)
                    co_return std::nullopt;
                if (!chunk)
                    break;
                body += *chunk;
            }
            body.truncate(kMaxBytes);
            co_return body;
        }
    } catch (const std::exception &) {
        // A page that cannot be read has no preview.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<LinkPreviewData>> LinkPreviewService::preview(QUrl url)
{
    const qint64 now = Clock::instance().nowMs();
    // An expired entry is not removed here; it stays until a later successful fetch replaces it.
    // The iterator must not be used after a wait, as another call may have changed the hash.
    const auto cached = _cache.constFind(url);
    if (cached != _cache.cend() && cached->expiresMs > now)
        co_return cached->data;
    auto alive = _alive;
    const std::optional<QByteArray> page = co_await fetch(url);
    // A failure is not cached, so the next request for the address tries the network again.
    if (!*alive || !page)
        co_return std::nullopt;
    const PageSummary summary = readPageSummary(*page, url);
    LinkPreviewData data { summary.title, summary.description, {} };
    if (!summary.image.isEmpty()) {
        const std::optional<QByteArray> image = co_await fetch(summary.image);
        if (!*alive)
            co_return std::nullopt;
        // A picture that fails leaves the preview valid but without one, and it is cached that way
        // for the full time.
        data.image = image.value_or(QByteArray());
    }
    // The lifetime counts from the end of the downloads, so the clock is read again instead of
    // using `now`.
    _cache.insert(url, { Clock::instance().nowMs() + kCacheMs, data });
    co_return data;
}

LinkPreview::LinkPreview(QObject *parent)
    : QObject(parent)
{
}

void LinkPreview::setUrl(const QString &url)
{
    // Setting the same address again does nothing, even after a failure.
    if (url == _url)
        return;
    _url = url;
    _status = Status::Loading;
    // Cleared before the signals, so that a card never shows the old page's title under the new
    // address.
    _data = {};
    Q_EMIT urlChanged();
    Q_EMIT changed();
    // A cached page can complete the load before this call returns, so Loading has to be set and
    // announced first.
    load(url, ++_generation);
}

QString LinkPreview::description() const
{
    return _data.description.isEmpty() ? _url : _data.description;
}

bool LinkPreview::open() const
{
    return openLink(QUrl(_url));
}

QCoro::Task<> LinkPreview::load(QString url, quint64 generation)
{
    QPointer<LinkPreview> self(this);
    const std::optional<LinkPreviewData> data
        = co_await LinkPreviewService::instance().preview(QUrl(url));
    // `self` must be tested first, since `_generation` is a member. If a second address is set
    // while the first loads, the first answer carries 1 against 2 and is dropped.
    if (!self || generation != _generation)
        co_return;
    _status = data ? Status::Ready : Status::Failed;
    _data = data.value_or(LinkPreviewData {});
    Q_EMIT changed();
}

} // namespace vx
