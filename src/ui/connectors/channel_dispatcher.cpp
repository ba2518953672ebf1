/*
 * Turns channel actions and reducers into calls on the store and hands the caller a task to await.
 * Each action overload goes through action(), which returns the store's own task, while each
 * reducer overload goes through reducer(), which dispatches and then returns a finished task. Both
 * helpers test the store pointer first, so a task asked for after the store has gone ends at once
 * instead of hanging.
 */
#include "ui/connectors/channel_dispatcher.h"

#include "actions/media/post_media_content_action.h"
#include "redux/store.h"

namespace vx {

namespace {

class StoreDispatcher : public ChannelDispatcher
{
public:
    explicit StoreDispatcher(AppStore *store)
        : _store(store)
    {
    }

    QCoro::Task<> run(LoadLocalChannelsAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(RefreshLocalChannelsAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(LoadChannelsPageAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(ReloadChannelsAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(SelectChannelAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(SubscribeChannelAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(UnsubscribeChannelAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(UpdateChannelsAvatarsAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(CreateChannelAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(LoadPostPagesAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(PostReactionAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(ViewPostsAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(RefreshPostsAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(DeletePostAction a) override { return action(std::move(a)); }
    QCoro::Task<> run(CreatePostAction a) override { return action(std::move(a)); }
    QCoro::Task<> loadPostMedia(PostState post) override
    {
        if (!_store)
            return ready();
        return _store->dispatchFuture(std::make_shared<LoadPostMediaContentAction>(
            LoadPostMediaContentAction::Params { .post = std::move(post), .onMediaLoaded = {} }));
    }
    QCoro::Task<> run(AddTemporaryChannelReducer r) override { return reducer(std::move(r)); }
    QCoro::Task<> run(UnselectChannelReducer r) override { return reducer(std::move(r)); }
    QCoro::Task<> run(StartPlayerReducer r) override { return reducer(std::move(r)); }
    QCoro::Task<> run(StopPlayerReducer r) override { return reducer(std::move(r)); }
    QCoro::Task<> run(PauseResumePlayerReducer r) override { return reducer(std::move(r)); }

private:
    // A separate coroutine, because a co_return inside action() would make that a coroutine too,
    // and it could then no longer return the store's task as it is.
    static QCoro::Task<> ready() { co_return; }
    template<ActionType A> QCoro::Task<> action(A a)
    {
        if (!_store)
            return ready();
        return _store->dispatchFuture(std::move(a));
    }
    template<ReducerType R> QCoro::Task<> reducer(R r)
    {
        // dispatch() leaves nothing to wait for here, so the caller gets a finished task whether
        // or not the store was there.
        if (_store)
            _store->dispatch(std::move(r));
        return ready();
    }

    // QPointer turns null when the store is destroyed, which the checks above rely on: the
    // dispatcher is shared and may outlive the store.
    QPointer<AppStore> _store;
};

} // namespace

std::shared_ptr<ChannelDispatcher> storeChannelDispatcher(AppStore *store)
{
    return std::make_shared<StoreDispatcher>(store);
}

} // namespace vx
