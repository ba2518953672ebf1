// The stand-in of the GIF search service below "/gifs/": trending GIFs, a search over their
// titles and the generated GIF files, in the service's own answer (no envelope of the gateway).
// Any non-empty "api_key" is taken.
#include "test_gateway.h"

#include <algorithm>

namespace vx::gateway {

namespace {

// Missing, malformed and negative values all give the fallback instead of an error. Zero passes
// through, so "limit=0" returns 0 and the caller has to bound it.
int numberOf(const GatewayRequest &request, const QString &name, int fallback)
{
    bool ok = false;
    const int value = request.queryValue(name).value_or(QString()).toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

// The status goes out twice, as the HTTP status and in "meta", and "data" stays an empty array so
// that a client can read it as on success.
GatewayReply serviceError(int status, const char *message)
{
    const Json body { { "data", Json::array() },
                      { "meta", { { "status", status }, { "msg", message } } } };
    return GatewayReply::http(status, QByteArray::fromStdString(body.dump()));
}

// Both renditions point to the same file, and their sizes are strings, not numbers. `mediaBase`
// must end in a slash: ".../gifs/media/" and "gif07" make ".../gifs/media/gif07.gif", which the
// media route below resolves.
Json gifEntry(const GifsModel::Gif &gif, const QString &mediaBase)
{
    const std::string url = (mediaBase + gif.id + QStringLiteral(".gif")).toStdString();
    const Json rendition { { "url", url }, { "width", "160" }, { "height", "120" } };
    Json entry { { "id", gif.id.toStdString() },
                 { "title", gif.title.toStdString() },
                 { "images", { { "original", rendition }, { "fixed_width", rendition } } } };
    // An empty type leaves the key out altogether instead of sending an empty string.
    if (!gif.type.isEmpty())
        entry["type"] = gif.type.toStdString();
    return entry;
}

} // namespace

void TestGateway::installGifEndpoints()
{
    const auto page = [this](const GatewayRequest &request, const QList<GifsModel::Gif> &found) {
        if (request.queryValue(QStringLiteral("api_key")).value_or(QString()).isEmpty())
            return serviceError(401, "No API key found in request.");
        const int offset = numberOf(request, QStringLiteral("offset"), 0);
        // No limit gives 25, 0 gives 1 and 200 gives 50.
        const int limit = std::clamp(numberOf(request, QStringLiteral("limit"), 25), 1, 50);
        const QString mediaBase = url().toString() + QStringLiteral("/gifs/media/");
        Json data = Json::array();
        // An offset past the end gives an empty page, not an error. With 60 found, offset 50 and
        // limit 25 send entries 50 to 59: "count" is 10 while "total_count" stays 60.
        for (qsizetype i = offset; i < found.size() && i < qsizetype(offset) + limit; ++i)
            data.push_back(gifEntry(found[i], mediaBase));
        const Json body {
            { "data", data },
            { "pagination",
              { { "total_count", found.size() }, { "count", data.size() }, { "offset", offset } } },
            { "meta", { { "status", 200 }, { "msg", "OK" } } }
        };
        return GatewayReply::http(200, QByteArray::fromStdString(body.dump()));
    };
    // The handlers keep this pointer rather than a copy, so GIFs set later show up in the next
    // reply; the model has to outlive the routes.
    GifsModel *const gifs = &_model.gifs();
    route(
        "GET", QStringLiteral("/gifs/v1/gifs/trending"),
        [gifs, page](const GatewayRequest &request) { return page(request, gifs->gifs()); }, false);
    route(
        "GET", QStringLiteral("/gifs/v1/gifs/search"),
        [gifs, page](const GatewayRequest &request) {
            const QString query = request.queryValue(QStringLiteral("q")).value_or(QString());
            // Without this check a query of blanks would match the whole catalogue. It runs before
            // the key check in `page`, so a request lacking both gets 400, not 401.
            if (query.trimmed().isEmpty())
                return serviceError(400, "Please supply a search query.");
            return page(request, gifs->search(query));
        },
        false);
    route(
        "GET", QStringLiteral("/gifs/media/{name}"),
        [gifs](const GatewayRequest &request) {
            // The name works with or without its suffix: "gif01.gif" and "gif01" find the same
            // entry.
            QString id = request.params.value(QStringLiteral("name"));
            if (id.endsWith(QLatin1String(".gif")))
                id.chop(4);
            const QByteArray bytes = gifs->bytes(id);
            if (bytes.isEmpty())
                return GatewayReply::http(404, "Not found", "text/plain");
            return GatewayReply::http(200, bytes, "image/gif");
        },
        false);
}

} // namespace vx::gateway
