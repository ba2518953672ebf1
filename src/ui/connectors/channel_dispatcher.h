#pragma once

#include "actions/channels/channel_list_actions.h"
#include "actions/channels/channel_management_actions.h"
#include "actions/channels/post_actions.h"
#include "actions/channels/post_loading_actions.h"
#include "redux/reducers/channel_reducers.h"
#include "redux/reducers/common_reducers.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>

namespace vx {

class AppStore;

// What the channel screens set off: production dispatches on the store, tests record. A task
// completes when its action has ended (a reducer's at once).
class ChannelDispatcher
{
public:
    virtual ~ChannelDispatcher() = default;

    virtual QCoro::Task<> run(LoadLocalChannelsAction action) = 0;
    virtual QCoro::Task<> run(RefreshLocalChannelsAction action) = 0;
    virtual QCoro::Task<> run(LoadChannelsPageAction action) = 0;
    virtual QCoro::Task<> run(ReloadChannelsAction action) = 0;
    virtual QCoro::Task<> run(SelectChannelAction action) = 0;
    virtual QCoro::Task<> run(SubscribeChannelAction action) = 0;
    virtual QCoro::Task<> run(UnsubscribeChannelAction action) = 0;
    virtual QCoro::Task<> run(UpdateChannelsAvatarsAction action) = 0;
    virtual QCoro::Task<> run(CreateChannelAction action) = 0;
    virtual QCoro::Task<> run(LoadPostPagesAction action) = 0;
    virtual QCoro::Task<> run(PostReactionAction action) = 0;
    virtual QCoro::Task<> run(ViewPostsAction action) = 0;
    virtual QCoro::Task<> run(RefreshPostsAction action) = 0;
    virtual QCoro::Task<> run(DeletePostAction action) = 0;
    virtual QCoro::Task<> run(CreatePostAction action) = 0;
    // The post's missing media (LoadPostMediaContentAction).
    virtual QCoro::Task<> loadPostMedia(PostState post) = 0;
    virtual QCoro::Task<> run(AddTemporaryChannelReducer reducer) = 0;
    virtual QCoro::Task<> run(UnselectChannelReducer reducer) = 0;
    virtual QCoro::Task<> run(StartPlayerReducer reducer) = 0;
    virtual QCoro::Task<> run(StopPlayerReducer reducer) = 0;
    virtual QCoro::Task<> run(PauseResumePlayerReducer reducer) = 0;
};

// Dispatches on the store; while the store is gone nothing runs.
std::shared_ptr<ChannelDispatcher> storeChannelDispatcher(AppStore *store);

} // namespace vx
