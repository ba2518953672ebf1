#pragma once

#include "http/base/api_call.h"
#include "http/base/api_exceptions.h"
#include "model/sticker_pack_state.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vx {

// Pack id to pack, in the order the service lists them (as UserState keeps them).
using StickerPacks = QList<std::pair<QString, StickerPackState>>;

// Sticker packs and sticker images. Stateless; every call uses the registered BaseHttpClient and
// hands its outcome to the callbacks (api_call.h).
class StickersHttpAPI
{
public:
    // GET "sticker/packs": every pack with its stickers.
    static QCoro::Task<> getPacks(FailureCallback onFailure,
                                  SuccessCallback<StickerPacks> onSuccess);

    // GET sticker/pack/{packId}.
    static QCoro::Task<> getPack(QString packId, FailureCallback onFailure,
                                 SuccessCallback<StickerPackState> onSuccess);

    // GET sticker/{stickerId}, streamed into `targetPath` (BaseHttpClient::saveFile); success
    // once the file is in place.
    static QCoro::Task<> downloadSticker(QString stickerId, QString targetPath,
                                         FailureCallback onFailure, SuccessCallback<void> onSuccess,
                                         NotFoundCases cases);

    // The packs of a "sticker/packs" answer: an object of pack id to sticker entries; none
    // (null) is no packs.
    static StickerPacks packsOf(const Json &data);
};

} // namespace vx
