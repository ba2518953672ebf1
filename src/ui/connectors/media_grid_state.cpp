/*
 * Tile visibility drives this code: it fetches or checks the media of messages that come into view
 * and hides the messages whose media turn out to be gone. handleVisibilityChanges runs the loader
 * as a download task for media and voice, or directly for files. A not-found answer returns
 * through notFoundHandler to onNotFoundLoadedItem, which adds the id to _hidden; shownItems
 * filters by that list.
 */
#include "ui/connectors/media_grid_state.h"

#include "actions/messages/media_content_actions.h"
#include "context/download_manager.h"
#include "mappers/enum_table.h"
#include "utils/clock.h"

#include <QFileInfo>

namespace vx {

namespace {

// The parameters are taken by value because the coroutine can suspend at the co_await and outlive
// its caller. True means only that the loader has ended, whether or not it found the media.
QCoro::Task<bool> runReload(MediaGridState::MediaLoader loader, std::function<void()> rebuild,
                            std::function<void()> notFound, MessageState message)
{
    co_await loader(std::move(message), std::move(rebuild), std::move(notFound));
    co_return true;
}

} // namespace

MediaGridState::MediaGridState(Params params)
    : _params(std::move(params))
    , _self(std::make_shared<MediaGridState *>(this))
{
}

// Handlers held by a running reload share this cell, so clearing it turns their later calls into
// no-ops.
MediaGridState::~MediaGridState()
{
    *_self = nullptr;
}

std::function<void()> MediaGridState::notFoundHandler(const MessageState &message) const
{
    return [self = _self, message] {
        if (*self)
            (*self)->onNotFoundLoadedItem(message);
    };
}

QList<MediaItem> MediaGridState::shownItems() const
{
    QList<MediaItem> shown;
    // Hiding goes by message: one with three media loses all three tiles together.
    for (const MediaItem &item : _params.items)
        if (!_hidden.contains(item.message.id))
            shown << item;
    return shown;
}

bool MediaGridState::isNotJustSent(const MessageState &message, const QDateTime &now)
{
    if (message.status == MessageStatus::PENDING)
        return false;
    // The comparison is strict: a message created at 10:00:04.000 is still just sent at
    // 10:00:05.000. One without a valid date gives false as well.
    return message.createDate && message.createDate->isValid()
        && now > message.createDate->addSecs(1);
}

bool MediaGridState::reactsToTaps(const MessageState &message)
{
    return !isReloadMediaRequired(message);
}

void MediaGridState::handleVisibilityChanges(const MessageState &message, double visibleFraction)
{
    if (visibleFraction <= 0)
        return;
    const std::optional<MessageType> type = message.actualType();
    const bool cached = type == MessageType::MEDIA || type == MessageType::VOICE;
    if (cached && isReloadMediaRequired(message) && _params.downloads && _params.mediaLoader) {
        // A queued task of this id makes the manager ignore another.
        const MediaLoader loader = _params.mediaLoader;
        const std::function<void()> rebuild
            = _params.rebuild ? _params.rebuild : std::function<void()>([] {});
        const std::function<void()> notFound = notFoundHandler(message);
        // The task holds copies and no `this`, as it may run after the grid is gone.
        _params.downloads->createCustomTask(message.id, [loader, rebuild, notFound, message] {
            return runReload(loader, rebuild, notFound, message);
        });
        return;
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs());
    if (type == MessageType::FILE && isNotJustSent(message, now) && isFileExistenceCheckDue(message)
        && _params.mediaLoader)
        runReload(
            _params.mediaLoader, [] {}, notFoundHandler(message), message);
}

void MediaGridState::onNotFoundLoadedItem(const MessageState &message)
{
    // Several tiles of one message can report it gone; the first report alone has an effect.
    if (_hidden.contains(message.id))
        return;
    // The id is stored before the callbacks run, so a rebuild they set off already leaves the
    // message out.
    _hidden << message.id;
    if (_params.markExpired)
        _params.markExpired(message);
    if (_params.itemRemoved)
        _params.itemRemoved(message);
    if (_params.rebuild)
        _params.rebuild();
}

QVariantMap MediaGridState::viewerParams(const QString &mediaId) const
{
    QVariantList files;
    for (const MediaItem &item : _params.items) {
        files << QVariantMap {
            { QStringLiteral("id"), item.mediaFile.id },
            { QStringLiteral("name"), QFileInfo(item.mediaFile.name).fileName() },
            { QStringLiteral("mediaType"), enumText(item.mediaFile.mediaType) }
        };
    }
    return { { QStringLiteral("initialMediaId"), mediaId },
             { QStringLiteral("mediaFiles"), files },
             { QStringLiteral("subFolder"), QString() } };
}

} // namespace vx
