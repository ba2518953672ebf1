/*
 * Fetches sticker packs as JSON, checks their outer shape and builds pack states from them;
 * sticker images are saved straight to a file. The fetching coroutines run inside deliver, so a
 * TypeError for a wrong shape reaches the failure callback just as a network error does.
 */
#include "http/stickers_http_api.h"

#include "http/base/base_http_client.h"

namespace vx {

namespace {

QCoro::Task<StickerPacks> fetchPacks()
{
    const Json data = co_await httpClient()->authenticatedData(
        HttpRequestType::GET, QStringLiteral("sticker/packs"), std::nullopt);
    co_return StickersHttpAPI::packsOf(data);
}

// Takes the id by value: a coroutine keeps its parameters in its frame, and the id is needed again
// after the request. It is encoded for the path, so a slash in it cannot start a new segment.
QCoro::Task<StickerPackState> fetchPack(QString packId)
{
    const Json data = co_await httpClient()->authenticatedData(
        HttpRequestType::GET, QStringLiteral("sticker/pack/") + encodePathSegment(packId),
        std::nullopt);
    // Null is refused here too, whereas packsOf reads it as no packs.
    if (!data.is_array())
        throw TypeError(QStringLiteral("The sticker pack is no list"));
    co_return StickerPackState::fromStickersData(packId, data);
}

} // namespace

StickerPacks StickersHttpAPI::packsOf(const Json &data)
{
    StickerPacks packs;
    // Has to precede the object test, which null would fail.
    if (data.is_null())
        return packs;
    if (!data.is_object())
        throw TypeError(QStringLiteral("The sticker packs are no object"));
    for (const auto &[packId, stickers] : data.items()) {
        const QString id = QString::fromStdString(packId);
        packs.append({ id, StickerPackState::fromStickersData(id, stickers) });
    }
    return packs;
}

QCoro::Task<> StickersHttpAPI::getPacks(FailureCallback onFailure,
                                        SuccessCallback<StickerPacks> onSuccess)
{
    return deliver<StickerPacks>([] { return fetchPacks(); }, std::move(onSuccess),
                                 std::move(onFailure));
}

QCoro::Task<> StickersHttpAPI::getPack(QString packId, FailureCallback onFailure,
                                       SuccessCallback<StickerPackState> onSuccess)
{
    return deliver<StickerPackState>([packId] { return fetchPack(packId); }, std::move(onSuccess),
                                     std::move(onFailure));
}

QCoro::Task<> StickersHttpAPI::downloadSticker(QString stickerId, QString targetPath,
                                               FailureCallback onFailure,
                                               SuccessCallback<void> onSuccess, NotFoundCases cases)
{
    // Copies are captured because the arguments are gone once this function returns.
    return deliver<void>(
        [stickerId, targetPath] {
            return httpClient()->saveFile(QStringLiteral("sticker"), stickerId, targetPath);
        },
        std::move(onSuccess), std::move(onFailure),
        { onError<NotFoundException>(std::move(cases.onNotFound)) });
}

} // namespace vx
