#pragma once

#include "actions/media/abstract_load_media_content_action.h"
#include "redux/state/message_state.h"

#include <chrono>
#include <functional>
#include <memory>

namespace vx {

class Throttler;

// Whether the message is marked "isContentExpired": the service no longer holds its media.
bool isContentExpired(const MessageState &message);
// Whether one of the message's media files of a cached type (images, videos, voice) is missing
// from the cache; never for a message without "mediaFiles" or with expired content, nor for a
// file whose id names no cache file.
bool isReloadMediaRequired(const MessageState &message);

// Whether a shown FILE message should ask the service again whether its file still exists: not
// marked "isContentExpired", and never checked ("lastExistenceCheck") or last checked more than
// kExistenceCheckInterval ago.
inline constexpr std::chrono::seconds kExistenceCheckInterval { 3600 };
bool isFileExistenceCheckDue(const MessageState &message);

// Loads the media of a message into the cache: the thumbnails of its images and videos, the
// whole of its voice notes, for a FILE only the service's word that it still has the file, and
// the image of a sticker. The processors dispatch it for each received file message; the views
// when a shown message needs its media again. A file written rebuilds the message's views
// (`onSuccess` instead, when given) once, 500 ms after the last file of this action; a file the
// service no longer has marks the message "isContentExpired" (`onNotFound` instead, when
// given); a FILE that exists stores "lastExistenceCheck".
class LoadMediaContentAction : public AbstractLoadMediaContentAction
{
public:
    static constexpr std::chrono::milliseconds kRebuildDelay { 500 };

    struct Params
    {
        MessageState message;
        std::function<void()> onSuccess;
        std::function<void()> onNotFound;
    };
    explicit LoadMediaContentAction(Params params);

    QCoro::Task<std::optional<AppState>> reduce();

protected:
    QCoro::Task<> onSuccessHandler(QString path) override;
    void onNotFoundHandler() override;
    void onExistsHandler() override;

private:
    QCoro::Task<> loadSticker();
    // Lays `changes` over the message's metadata in the state and over the stored row's.
    void markMetadata(Json changes);

    MessageState _message;
    std::function<void()> _onSuccess;
    std::function<void()> _onNotFound;
    // Made when dispatched; lives as long as the action.
    std::shared_ptr<Throttler> _rebuild;
};

// Marks the message "isContentExpired" in the state and in its stored row: the service no
// longer holds its media, so the media lists leave it out from then on.
struct MarkContentExpiredAction : Action
{
    MessageState message;
    QCoro::Task<std::optional<AppState>> reduce();
};

} // namespace vx
