#pragma once

#include "mappers/json_mapper.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace vx {

// One GIF of the GIF service's answer, as the picker shows and picks it.
struct GifItem
{
    QString id;
    // The service's "type" as given; empty when it gives none.
    QString type;
    // The small animated picture of the grid: the WebP preview when offered, else the
    // fixed-width GIF.
    QUrl previewUrl;
    int previewWidth = 0;
    int previewHeight = 0;
    // The full-size picture: its WebP rendition when offered, else the GIF itself.
    QUrl fullUrl;

    bool operator==(const GifItem &other) const = default;
};

// One page of trending GIFs or of a search.
struct GifPage
{
    QList<GifItem> gifs;
    int offset = 0;
    int totalCount = 0;

    // Whether the service holds GIFs past this page.
    bool hasMore() const { return !gifs.isEmpty() && offset + gifs.size() < totalCount; }
    bool operator==(const GifPage &other) const = default;
};

// The GIF search service ("v1/gifs/trending" and "v1/gifs/search" below its address), configured
// by the deployment (DeploymentConfig::gifService and gifServiceKey). Every request carries the
// key as "api_key", the rating "g" and pages of 25. Failures throw: the transport's exceptions,
// GeneralServerErrorException for an answer whose own status is not 200, TypeError for an answer
// of the wrong shape.
class GifsHttpAPI
{
public:
    static constexpr int kPageSize = 25;

    // Whether the deployment names a key; without one no request is made.
    static bool isConfigured();

    // Page `page` (from 0) of the trending GIFs, or of the GIFs found for `text`.
    static QCoro::Task<GifPage> trending(int page);
    static QCoro::Task<GifPage> search(QString text, int page);
    // The bytes at a picture's address (https, or http to this machine); throws when there are
    // none.
    static QCoro::Task<QByteArray> download(QUrl address);

    // The request of a page: the path below the service's address and its query.
    static QUrl requestUrl(const QString &path, QList<std::pair<QString, QString>> query, int page);
    // The GIFs of an answer; entries without an id or a usable picture are left out.
    static GifPage pageOf(const Json &answer);
    // The file extension a GIF of the service's `type` is stored under: "gif" or "webp" as
    // given, "webp" for no type and for any other (a type never becomes part of a file name).
    static QString extensionOf(const QString &type);
    // `text` with the service key taken out, for the log.
    static QString withoutKey(QString text);
};

} // namespace vx
