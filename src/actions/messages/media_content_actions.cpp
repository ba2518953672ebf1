/*
 * Fetches the media a message refers to and keeps the message's metadata in step with the outcome,
 * both in the store's state and in the stored row. The free functions only read that metadata and
 * the cache to tell whether a load or a new existence check is due. LoadMediaContentAction starts
 * a loader for each media file, or downloads a sticker, and the outcome for files comes back
 * through its three handlers: success rebuilds the views after a shared delay, the other two write
 * a mark. MarkContentExpiredAction writes the expired mark without loading anything.
 */
#include "actions/messages/media_content_actions.h"

#include "actions/media/image_preloader.h"
#include "actions/messages/message_metadata.h"
#include "db/dao/message_dao.h"
#include "http/stickers_http_api.h"
#include "modules/service_registry.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "system/logger.h"
#include "utils/clock.h"
#include "utils/network_file_name.h"
#include "utils/throttler.h"

#include <QFileInfo>

namespace vx {

namespace {

// The message's "mediaFiles"; none when absent or unreadable.
QList<MediaFile> mediaFilesOf(const MessageState &message)
{
    const Json &metadata = message.decodedMetadata();
    const auto files = metadata.find(metadata::kMediaFiles);
    if (files == metadata.end() || files->is_null())
        return {};
    return json::read<QList<MediaFile>>(*files);
}

// Lays `changes` over the stored row's own metadata, in the compact layout the media queries
// match. The row is read again so that keys written meanwhile stay.
QCoro::Task<> mergeStoredMetadata(QString id, Json changes)
{
    // The parameters are taken by value because markMetadata does not wait for this coroutine, so
    // they must outlive the caller's own variables.
    const MessageDAO rows;
    const std::optional<MessageDO> row = co_await rows.findById(id);
    if (!row)
        co_return;
    // The merge works on top-level keys: stored {"a":1,"b":2} with the change {"b":3} becomes
    // {"a":1,"b":3}. A nested object under a changed key is replaced whole.
    Json merged = row->decodedMetadata();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        merged[it.key()] = it.value();
    // Only the metadata column is written, so other columns of the row that changed since it was
    // read keep their new values.
    ColumnMap fields;
    fields.set(QStringLiteral("metadata"), metadata::compact(merged));
    co_await rows.updateFields(id, std::move(fields));
}

} // namespace

bool isContentExpired(const MessageState &message)
{
    const Json &metadata = message.decodedMetadata();
    const auto mark = metadata.find(metadata::kIsContentExpired);
    // The type is tested before the value is read, because get<bool>() throws on another JSON
    // type; a mark such as 1 or "true" therefore counts as not expired.
    return mark != metadata.end() && mark->is_boolean() && mark->get<bool>();
}

bool isReloadMediaRequired(const MessageState &message)
{
    if (!message.decodedMetadata().contains(metadata::kMediaFiles) || isContentExpired(message))
        return false;
    QList<MediaFile> files;
    // Media entries that cannot be mapped count as nothing to reload, so the caller gets false
    // instead of an exception.
    try {
        files = mediaFilesOf(message);
    } catch (const JsonMappingException &) {
        return false;
    }
    for (const MediaFile &file : files) {
        // No path: a FILE, or an id that names no cache file (loading it would not help).
        const std::optional<QString> path = mediaCachePath(file, false, false);
        if (path && !QFileInfo::exists(*path))
            return true;
    }
    return false;
}

bool isFileExistenceCheckDue(const MessageState &message)
{
    // The type asked for is the actual one, and an expired file is not asked about again.
    if (message.actualType() != MessageType::FILE || isContentExpired(message))
        return false;
    const Json &metadata = message.decodedMetadata();
    const auto checked = metadata.find(metadata::kLastExistenceCheck);
    // A missing or non-numeric time counts as never checked, which makes the check due at once.
    if (checked == metadata.end() || !checked->is_number())
        return true;
    const qint64 age = Clock::instance().nowMs() - checked->get<qint64>();
    // Both sides are in milliseconds: the interval of 3600 s becomes 3600000, so an age of exactly
    // 3600000 is not yet due and 3600001 is.
    return age > qint64(std::chrono::milliseconds(kExistenceCheckInterval).count());
}

LoadMediaContentAction::LoadMediaContentAction(Params params)
    : _message(std::move(params.message))
    , _onSuccess(std::move(params.onSuccess))
    , _onNotFound(std::move(params.onNotFound))
{
}

QCoro::Task<std::optional<AppState>> LoadMediaContentAction::reduce()
{
    // Must be set before any loader starts, since onSuccessHandler uses it without a null check.
    // One throttler serves all files of the action, which is what joins their rebuilds into one.
    _rebuild = std::make_shared<Throttler>(kRebuildDelay);
    const std::optional<MessageType> type = _message.actualType();
    if (type == MessageType::MEDIA || type == MessageType::VOICE || type == MessageType::FILE) {
        for (const MediaFile &file : mediaFilesOf(_message))
            loaderOf(file.mediaType)(file);
    } else if (type == MessageType::STICKER) {
        // Unlike the file loaders, the sticker download is awaited, so it has ended when the
        // action does.
        co_await loadSticker();
    }
    co_return std::nullopt;
}

QCoro::Task<> LoadMediaContentAction::loadSticker()
{
    QString stickerId;
    if (_message.content && !_message.content->isEmpty()) {
        stickerId = json::fromText<StickerData>(*_message.content).id;
    } else {
        // Messages of older versions name the sticker as the first key of "files".
        const Json &metadata = _message.decodedMetadata();
        const auto files = metadata.find(metadata::kFiles);
        if (files != metadata.end() && files->is_object() && !files->empty())
            stickerId = QString::fromStdString(files->begin().key());
    }
    // Reached with an empty id when the content is empty and "files" is absent, not an object or
    // without keys.
    if (stickerId.isEmpty()) {
        logger().w(QStringLiteral("%1: a sticker message names no sticker").arg(name()));
        co_return;
    }
    // The id comes from a message and becomes part of a path, so only the name acceptedFileName
    // gives back is used. Without such a name or a cache directory nothing is requested.
    const std::optional<QString> fileName = acceptedFileName(stickerId);
    const std::optional<QString> cache = mediaCacheDirectory();
    if (!fileName || !cache)
        co_return;
    const QString path = *cache + QStringLiteral("/stickers/") + *fileName;

    // The success callback cannot await, so it only records the result and the handler runs after
    // the download. Capturing the local by reference works because the call is awaited within its
    // lifetime.
    bool written = false;
    const FailureCallback onFailure = [this](std::exception_ptr error, const QStringList &stack) {
        logError(error, stack);
    };
    const SuccessCallback<void> onSuccess = [&written] {
        written = true;
    };
    // A sticker the service does not know stays unloaded.
    NotFoundCases ignored;
    co_await StickersHttpAPI::downloadSticker(stickerId, path, onFailure, onSuccess,
                                              std::move(ignored));
    if (!written)
        co_return;
    // An exception from the handler, including one thrown by the caller's own success callback, is
    // logged here and does not fail the action.
    try {
        co_await onSuccessHandler(path);
    } catch (...) {
        logError(std::current_exception());
    }
}

QCoro::Task<> LoadMediaContentAction::onSuccessHandler(QString path)
{
    // Only images and videos are decoded ahead of display, and only if the preloader is already
    // registered as ready; the load counts as successful either way.
    if (_message.actualType() == MessageType::MEDIA) {
        auto &registry = ServiceRegistry::instance();
        if (registry.isReady<ImagePreloader>())
            registry.get<ImagePreloader>()->precacheImage(path);
    }
    // A caller's callback takes the place of the delayed rebuild, so it runs for each file
    // written, not once for all of them.
    if (_onSuccess) {
        _onSuccess();
        co_return;
    }
    // An empty change keeps the metadata and rebuilds the message's views, once for the files
    // that arrive within the delay. The pending run keeps this action (and its throttler)
    // alive, and lets go of it only after the throttler's timer has returned.
    auto self = shared_from_this();
    // The ids are copied into the closure because it runs later. It is mutable so that its hold on
    // the action can be moved out at the end.
    _rebuild->waitAndRun(
        [self, owner = StoreRef(store()), chatId = _message.chatId, id = _message.id]() mutable {
            // The store may be gone when the delay ends; the rebuild is then dropped, but the
            // action is still released.
            if (AppStore *alive = owner.lock())
                alive->dispatch(UpdateMessageMetadataReducer(
                    { .chatId = chatId, .messageId = id, .metadata = Json::object() }));
            releaseLater(std::move(self));
        });
    co_return;
}

void LoadMediaContentAction::onNotFoundHandler()
{
    // With a caller's callback neither the state nor the stored row is marked; that is left to the
    // caller.
    if (_onNotFound) {
        _onNotFound();
        return;
    }
    Json changes = Json::object();
    changes[metadata::kIsContentExpired] = true;
    markMetadata(std::move(changes));
}

void LoadMediaContentAction::onExistsHandler()
{
    Json changes = Json::object();
    // Stored in milliseconds from the same clock that isFileExistenceCheckDue compares it with.
    changes[metadata::kLastExistenceCheck] = Clock::instance().nowMs();
    markMetadata(std::move(changes));
}

void LoadMediaContentAction::markMetadata(Json changes)
{
    // The state takes a copy first and the row's merge gets the original by move, so these two
    // steps cannot be swapped as written.
    store().dispatch(UpdateMessageMetadataReducer(
        { .chatId = _message.chatId, .messageId = _message.id, .metadata = changes }));
    // Not awaited.
    mergeStoredMetadata(_message.id, std::move(changes));
}

QCoro::Task<std::optional<AppState>> MarkContentExpiredAction::reduce()
{
    Json changes = Json::object();
    changes[metadata::kIsContentExpired] = true;
    store().dispatch(UpdateMessageMetadataReducer(
        { .chatId = message.chatId, .messageId = message.id, .metadata = changes }));
    // Awaited, unlike in markMetadata: whoever waits for this action finds the row already
    // written, and a failure of that write reaches the action.
    co_await mergeStoredMetadata(message.id, std::move(changes));
    co_return std::nullopt;
}

} // namespace vx
