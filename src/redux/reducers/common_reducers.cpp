#include "redux/reducers/common_reducers.h"

namespace vx {

std::optional<UserState> SetUserReducer::reduce() const
{
    return user;
}

std::optional<UserState> UpdateUserAliasReducer::reduce() const
{
    UserState next = slice();
    next.alias = alias;
    return next;
}

std::optional<UserState> UpdatePersonalIdReducer::reduce() const
{
    UserState next = slice();
    next.personalId = personalId;
    return next;
}

std::optional<UserState> UpdateAvatarReducer::reduce() const
{
    return slice().setAvatar(avatar, avatarId);
}

std::optional<UserState> UpdateStickersReducer::reduce() const
{
    UserState next = slice();
    next.stickerPacks = packs;
    return next;
}

std::optional<UserState> AddStickersReducer::reduce() const
{
    const StickerPackState *present = slice().stickerPack(packId);
    StickerPackState pack;
    if (present) {
        pack = *present;
        for (const QString &id : stickers) {
            if (!pack.stickers.contains(id))
                pack.stickers.append(id);
        }
        if (!pack.leadSticker && !pack.stickers.isEmpty())
            pack.leadSticker = pack.stickers.first();
    } else {
        if (stickers.isEmpty())
            return std::nullopt;
        pack.id = packId;
        pack.stickers = stickers;
        pack.stickers.removeDuplicates();
        pack.leadSticker = stickers.first();
    }
    UserState next = slice();
    for (auto &entry : next.stickerPacks) {
        if (entry.first == packId) {
            entry.second = pack;
            return next;
        }
    }
    next.stickerPacks.append(std::pair(packId, pack));
    return next;
}

std::optional<UserState> SetLastBackupDateReducer::reduce() const
{
    UserState next = slice();
    next.lastBackupDate = date;
    return next;
}

std::optional<UserState> SetBackupInProgressReducer::reduce() const
{
    UserState next = slice();
    next.backupInProgress = inProgress;
    return next;
}

std::optional<CommonState> SetConnectionStatusReducer::reduce() const
{
    CommonState next = slice();
    next.connectionStatus = status;
    return next;
}

std::optional<CommonState> SetSuspendingStatusReducer::reduce() const
{
    CommonState next = slice();
    next.isSuspended = isSuspended;
    return next;
}

std::optional<CommonState> StartPlayerReducer::reduce() const
{
    if (audioId.isEmpty() || audioPath.isEmpty())
        return std::nullopt;
    CommonState next = slice();
    next.playerState = AudioPlayerStatus::PLAYED;
    next.audioId = audioId;
    next.audioPath = audioPath;
    return next;
}

std::optional<CommonState> StopPlayerReducer::reduce() const
{
    CommonState next = slice();
    next.playerState = AudioPlayerStatus::STOPPED;
    next.audioId.clear();
    next.audioPath.clear();
    return next;
}

std::optional<CommonState> PauseResumePlayerReducer::reduce() const
{
    const AudioPlayerStatus current = slice().playerState;
    if (current == AudioPlayerStatus::STOPPED)
        return std::nullopt;
    CommonState next = slice();
    next.playerState = current == AudioPlayerStatus::PAUSED ? AudioPlayerStatus::PLAYED
                                                            : AudioPlayerStatus::PAUSED;
    return next;
}

std::optional<CommonState> SetConfigReducer::reduce() const
{
    if (!config)
        return std::nullopt;
    CommonState next = slice();
    next.remoteConfig = Shared<Config>(config->withDefaultRtc());
    return next;
}

std::optional<CommonState> UpdateLayoutSettingsReducer::reduce() const
{
    // Read as the stored layout is read.
    const LayoutSettingsState given { layout };
    if (!given.navPanelWidth())
        return std::nullopt;
    CommonState next = slice();
    next.layoutSettings = next.layoutSettings.copy(given.navPanelWidth(), given.windowHeight(),
                                                   given.windowWidth());
    return next;
}

std::optional<CommonState> IncrementForceRepaintCounter::reduce() const
{
    CommonState next = slice();
    ++next.forceRepaintsCounter;
    return next;
}

std::optional<CommonState> SetUpdateReadyReducer::reduce() const
{
    CommonState next = slice();
    next.isUpdateReady = isUpdateReady;
    next.dismissUpdates = dismissUpdates;
    return next;
}

std::optional<CommonState> SetGlobalSearchString::reduce() const
{
    CommonState next = slice();
    next.globalSearchString = text;
    return next;
}

std::optional<HighlightState> SetHighlightReducer::reduce() const
{
    HighlightState next;
    for (const QString &id : ids) {
        if (!next.highlightIds.contains(id))
            next.highlightIds.append(id);
    }
    return next;
}

std::optional<HighlightState> DeleteHighlightItemReducer::reduce() const
{
    HighlightState next = slice();
    next.highlightIds.removeAll(id);
    return next;
}

} // namespace vx
