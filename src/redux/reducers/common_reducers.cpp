#include "redux/reducers/common_reducers.h"

namespace vx {

namespace {

template<typename Change> AppState withUser(const AppState &state, Change &&change)
{
    AppState next = state;
    change(next.user);
    return next;
}

template<typename Change> AppState withCommon(const AppState &state, Change &&change)
{
    AppState next = state;
    change(next.common);
    return next;
}

} // namespace

std::optional<AppState> SetUserReducer::reduce()
{
    return withUser(state(), [this](UserState &user) { user = _user; });
}

std::optional<AppState> UpdateUserAliasReducer::reduce()
{
    return withUser(state(), [this](UserState &user) { user.alias = _alias; });
}

std::optional<AppState> UpdatePersonalIdReducer::reduce()
{
    return withUser(state(), [this](UserState &user) { user.personalId = _personalId; });
}

std::optional<AppState> UpdateAvatarReducer::reduce()
{
    return withUser(state(),
                    [this](UserState &user) { user = user.setAvatar(_avatar, _avatarId); });
}

std::optional<AppState> UpdateStickersReducer::reduce()
{
    return withUser(state(), [this](UserState &user) { user.stickerPacks = _packs; });
}

std::optional<AppState> AddStickersReducer::reduce()
{
    const StickerPackState *present = user().stickerPack(_packId);
    StickerPackState pack;
    if (present) {
        pack = *present;
        for (const QString &id : _stickers) {
            if (!pack.stickers.contains(id))
                pack.stickers.append(id);
        }
        if (!pack.leadSticker && !pack.stickers.isEmpty())
            pack.leadSticker = pack.stickers.first();
    } else {
        if (_stickers.isEmpty())
            return std::nullopt;
        pack.id = _packId;
        pack.stickers = _stickers;
        pack.stickers.removeDuplicates();
        pack.leadSticker = _stickers.first();
    }
    return withUser(state(), [&](UserState &user) {
        for (auto &entry : user.stickerPacks) {
            if (entry.first == _packId) {
                entry.second = pack;
                return;
            }
        }
        user.stickerPacks.append(std::pair(_packId, pack));
    });
}

std::optional<AppState> SetLastBackupDateReducer::reduce()
{
    return withUser(state(), [this](UserState &user) { user.lastBackupDate = _date; });
}

std::optional<AppState> SetBackupInProgressReducer::reduce()
{
    return withUser(state(), [this](UserState &user) { user.backupInProgress = _inProgress; });
}

std::optional<AppState> SetConnectionStatusReducer::reduce()
{
    return withCommon(state(), [this](CommonState &common) { common.connectionStatus = _status; });
}

std::optional<AppState> SetSuspendingStatusReducer::reduce()
{
    return withCommon(state(), [this](CommonState &common) { common.isSuspended = _isSuspended; });
}

std::optional<AppState> StartPlayerReducer::reduce()
{
    if (_audioId.isEmpty() || _audioPath.isEmpty())
        return std::nullopt;
    return withCommon(state(), [this](CommonState &common) {
        common.playerState = AudioPlayerStatus::PLAYED;
        common.audioId = _audioId;
        common.audioPath = _audioPath;
    });
}

std::optional<AppState> StopPlayerReducer::reduce()
{
    return withCommon(state(), [](CommonState &common) {
        common.playerState = AudioPlayerStatus::STOPPED;
        common.audioId.clear();
        common.audioPath.clear();
    });
}

std::optional<AppState> PauseResumePlayerReducer::reduce()
{
    const AudioPlayerStatus current = common().playerState;
    if (current == AudioPlayerStatus::STOPPED)
        return std::nullopt;
    return withCommon(state(), [current](CommonState &common) {
        common.playerState = current == AudioPlayerStatus::PAUSED ? AudioPlayerStatus::PLAYED
                                                                  : AudioPlayerStatus::PAUSED;
    });
}

std::optional<AppState> SetConfigReducer::reduce()
{
    if (!_config || !_config->is_object())
        return std::nullopt;
    Json config = *_config;
    const auto rtc = config.find("rtc");
    if (rtc == config.end() || rtc->is_null())
        config["rtc"] = defaultRtcConfig();
    return withCommon(state(), [&config](CommonState &common) {
        common.remoteConfig = Shared<Json>(std::move(config));
    });
}

UpdateLayoutSettingsReducer::UpdateLayoutSettingsReducer(const Json &layout)
{
    // Read as the stored layout is read.
    const LayoutSettingsState given { layout };
    _navPanelWidth = given.navPanelWidth();
    _windowHeight = given.windowHeight();
    _windowWidth = given.windowWidth();
}

std::optional<AppState> UpdateLayoutSettingsReducer::reduce()
{
    if (!_navPanelWidth)
        return std::nullopt;
    return withCommon(state(), [this](CommonState &common) {
        common.layoutSettings
            = common.layoutSettings.copy(_navPanelWidth, _windowHeight, _windowWidth);
    });
}

std::optional<AppState> IncrementForceRepaintCounter::reduce()
{
    return withCommon(state(), [](CommonState &common) { ++common.forceRepaintsCounter; });
}

std::optional<AppState> SetUpdateReadyReducer::reduce()
{
    return withCommon(state(), [this](CommonState &common) {
        common.isUpdateReady = _isUpdateReady;
        common.dismissUpdates = _dismissUpdates;
    });
}

std::optional<AppState> SetGlobalSearchString::reduce()
{
    return withCommon(state(), [this](CommonState &common) { common.globalSearchString = _text; });
}

std::optional<AppState> HighlightReducer::reduce()
{
    AppState next = state();
    next.highlight = reduceHighlightState();
    return next;
}

HighlightState SetHighlightReducer::reduceHighlightState()
{
    HighlightState next;
    for (const QString &id : _ids) {
        if (!next.highlightIds.contains(id))
            next.highlightIds.append(id);
    }
    return next;
}

HighlightState DeleteHighlightItemReducer::reduceHighlightState()
{
    HighlightState next = highlight();
    next.highlightIds.removeAll(_id);
    return next;
}

} // namespace vx
