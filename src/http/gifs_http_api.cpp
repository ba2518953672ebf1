/*
 * Asks the GIF service for pages of trending or searched GIFs and downloads single ones.
 * requestUrl builds the address, fetchPage downloads and parses the answer, and pageOf turns the
 * JSON into a GifPage. The small readers at the top give an empty text, 0 or an empty object for a
 * missing or mistyped member, so one odd entry does not cost the whole page. An answer that is
 * unusable as a whole throws, and results and failures reach the caller through the task, not
 * through callbacks.
 */
#include "http/gifs_http_api.h"

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "http/base/base_http_client.h"
#include "system/deployment_config.h"

#include <QStringList>

#include <algorithm>

namespace vx {

namespace {

// Null for a value that is no object as well as for a missing key. The pointer leads into `object`
// and is good only while that lives unchanged.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

QString textAt(const Json &object, const char *key)
{
    // The type is checked first because get<std::string>() throws for anything but a string.
    const Json *value = member(object, key);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>())
                                       : QString();
}

// The service writes sizes as texts of digits; numbers are taken too.
int sizeAt(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return 0;
    // Capped before the narrowing to int: 5000000000 gives 100000. Negative numbers and fractions
    // are not unsigned and end as 0.
    if (value->is_number_unsigned())
        return int(std::min<std::uint64_t>(value->get<std::uint64_t>(), 100000));
    if (value->is_string()) {
        bool ok = false;
        const int size = QString::fromStdString(value->get<std::string>()).toInt(&ok);
        // "200" gives 200 and "250000" gives 100000; "12px", "-5" or a number too large for int
        // gives 0.
        return ok && size > 0 ? std::min(size, 100000) : 0;
    }
    return 0;
}

int countAt(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_number_integer())
        return 0;
    const std::int64_t count = value->get<std::int64_t>();
    // -5 gives 0 and 3000000000 gives 1000000000, which leaves room below the int limit for the
    // additions in pageOf.
    return int(std::clamp<std::int64_t>(count, 0, 1'000'000'000));
}

// An absolute http(s) address; none for anything else.
QUrl addressAt(const Json &object, const char *key)
{
    const QUrl url(textAt(object, key), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

const Json &objectAt(const Json &object, const char *key)
{
    // Static because a reference to it is returned. It lets calls nest without checks: if "images"
    // is missing, the lookups inside it simply find nothing.
    static const Json none = Json::object();
    const Json *value = member(object, key);
    return value && value->is_object() ? *value : none;
}

std::optional<GifItem> gifOf(const Json &entry)
{
    GifItem gif;
    gif.id = textAt(entry, "id");
    gif.type = textAt(entry, "type");
    const Json &images = objectAt(entry, "images");
    const Json &original = objectAt(images, "original");
    gif.fullUrl = addressAt(original, "webp");
    if (gif.fullUrl.isEmpty())
        gif.fullUrl = addressAt(original, "url");
    // An id and a full-size address are the two things a GIF cannot do without; the other members
    // have fallbacks.
    if (gif.id.isEmpty() || gif.fullUrl.isEmpty())
        return std::nullopt;
    const Json &webp = objectAt(images, "preview_webp");
    const Json &fixed = objectAt(images, "fixed_width");
    // Follows the picture chosen for the preview, so that width and height are read from the same
    // object as previewUrl.
    const Json *sized = &original;
    if (const QUrl url = addressAt(webp, "url"); !url.isEmpty()) {
        gif.previewUrl = url;
        sized = &webp;
    } else if (const QUrl url = addressAt(fixed, "webp"); !url.isEmpty()) {
        gif.previewUrl = url;
        sized = &fixed;
    } else if (const QUrl url = addressAt(fixed, "url"); !url.isEmpty()) {
        gif.previewUrl = url;
        sized = &fixed;
    } else {
        gif.previewUrl = gif.fullUrl;
    }
    // sizeAt gives 0 for an unreadable size; at least 1 lets a ratio of the two be formed.
    gif.previewWidth = std::max(sizeAt(*sized, "width"), 1);
    gif.previewHeight = std::max(sizeAt(*sized, "height"), 1);
    return gif;
}

// The address is taken by value so that it lives in the coroutine's frame across the co_await.
QCoro::Task<GifPage> fetchPage(QUrl url)
{
    const std::optional<QByteArray> body = co_await httpClient()->downloadExternalFile(url);
    if (!body)
        throw TypeError(QStringLiteral("The GIF service gave no answer"));
    const std::optional<Json> answer
        = json::tryParseUntrusted(std::string_view(body->constData(), std::size_t(body->size())));
    if (!answer)
        throw TypeError(QStringLiteral("The GIF service's answer is no JSON"));
    co_return GifsHttpAPI::pageOf(*answer);
}

} // namespace

// requestUrl does not ask this itself, so it is for callers to check before they request a page.
bool GifsHttpAPI::isConfigured()
{
    return !DeploymentConfig::current().gifServiceKey.isEmpty();
}

QUrl GifsHttpAPI::requestUrl(const QString &path, QList<std::pair<QString, QString>> query,
                             int page)
{
    const DeploymentConfig &config = DeploymentConfig::current();
    // The path is relative, so the end of the configured address matters: a base path "/a/" gives
    // "/a/v1/gifs/search", but "/a" gives "/v1/gifs/search".
    QUrl url = config.gifService.resolved(QUrl(path));
    query.prepend({ QStringLiteral("api_key"), config.gifServiceKey });
    // Pages count from 0: page 2 starts at 2 * kPageSize, and a negative page is read as page 0.
    query.append({ QStringLiteral("offset"), QString::number(std::max(page, 0) * kPageSize) });
    query.append({ QStringLiteral("limit"), QString::number(kPageSize) });
    query.append({ QStringLiteral("rating"), QStringLiteral("g") });
    // Every value percent-encoded as it is ("+", "&" and "#" of a search included).
    QStringList items;
    for (const auto &[key, value] : query)
        items << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    // The items are already encoded: a search for "a&b" stands here as "q=a%26b" and stays one
    // value.
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<GifPage> GifsHttpAPI::trending(int page)
{
    return fetchPage(requestUrl(QStringLiteral("v1/gifs/trending"), {}, page));
}

QCoro::Task<GifPage> GifsHttpAPI::search(QString text, int page)
{
    return fetchPage(requestUrl(
        QStringLiteral("v1/gifs/search"),
        { { QStringLiteral("q"), text }, { QStringLiteral("lang"), QStringLiteral("en") } }, page));
}

QCoro::Task<QByteArray> GifsHttpAPI::download(QUrl address)
{
    const std::optional<QByteArray> bytes
        = co_await httpClient()->downloadExternalFile(std::move(address));
    // An empty body fails like a missing one, so a caller that gets bytes has at least one.
    if (!bytes || bytes->isEmpty())
        throw DownloadException(QStringLiteral("The GIF has no data"));
    co_return *bytes;
}

GifPage GifsHttpAPI::pageOf(const Json &answer)
{
    if (!answer.is_object())
        throw TypeError(QStringLiteral("The GIF service's answer is no object"));
    if (const Json *meta = member(answer, "meta")) {
        const Json *status = member(*meta, "status");
        // A missing status is passed over, but one that is present must be the integer 200; the
        // text "200" is refused.
        if (status && !(status->is_number_integer() && status->get<std::int64_t>() == 200))
            throw GeneralServerErrorException(
                QStringLiteral("The GIF service refused the request"));
    }
    const Json *data = member(answer, "data");
    if (!data || !data->is_array())
        throw TypeError(QStringLiteral("The GIF service's answer holds no list"));
    GifPage page;
    // Entries gifOf turns down are left out, yet the estimate below uses data->size(), so a
    // dropped entry does not make a full page look like the last.
    for (const Json &entry : *data) {
        if (std::optional<GifItem> gif = gifOf(entry))
            page.gifs.append(std::move(*gif));
    }
    const Json &paging = objectAt(answer, "pagination");
    // If kPageSize were 10, offset 20 with 10 entries and no total would give 31, one past this
    // page; 4 entries would give 24, the end.
    page.offset = countAt(paging, "offset");
    // Without a total the page tells only of itself: a full page may have more behind it.
    page.totalCount = member(paging, "total_count")
        ? countAt(paging, "total_count")
        : page.offset + int(data->size()) + (int(data->size()) >= kPageSize ? 1 : 0);
    return page;
}

// Only two fixed texts can come out, whatever type the service sent.
QString GifsHttpAPI::extensionOf(const QString &type)
{
    if (type == QLatin1String("gif") || type == QLatin1String("webp"))
        return type;
    return QStringLiteral("webp");
}

QString GifsHttpAPI::withoutKey(QString text)
{
    const QString &key = DeploymentConfig::current().gifServiceKey;
    // Replacing an empty text would put the mark between all the characters.
    if (!key.isEmpty()) {
        text.replace(key, QStringLiteral("<key>"));
        // requestUrl writes the key percent-encoded, so a key "a/b" appears in an address as
        // "a%2Fb", which the plain replacement misses.
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), QStringLiteral("<key>"));
    }
    return text;
}

} // namespace vx
