/*
 * Takes the place of the real dispatcher in screen tests: each call is noted under a fixed name
 * together with its argument, and nothing is carried out. A test then asks for names, counts or
 * the last argument of a kind, and may call the callbacks inside it as the real work would. To
 * test what happens while an action is under way, hold() is called before the action starts and
 * release() afterwards; both work on a gate kept under the same name.
 */
#pragma once

#include "ui/connectors/channel_dispatcher.h"
#include "utils/async_event.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>

#include <any>
#include <map>
#include <memory>

namespace vx::test {

// Records what the channel screens set off, in order. An action whose name is held does not end
// until the test releases it.
class RecordingChannelDispatcher : public ChannelDispatcher
{
public:
    // The actions have unrelated types, so they are kept in a std::any; the name tells which type
    // to cast back to.
    struct Run
    {
        QString name;
        std::any action;
    };

    QCoro::Task<> run(LoadLocalChannelsAction a) override { return record("LoadLocalChannels", a); }
    QCoro::Task<> run(RefreshLocalChannelsAction a) override
    {
        return record("RefreshLocalChannels", a);
    }
    QCoro::Task<> run(LoadChannelsPageAction a) override { return record("LoadChannelsPage", a); }
    QCoro::Task<> run(ReloadChannelsAction a) override { return record("ReloadChannels", a); }
    QCoro::Task<> run(SelectChannelAction a) override { return record("SelectChannel", a); }
    QCoro::Task<> run(SubscribeChannelAction a) override { return record("SubscribeChannel", a); }
    QCoro::Task<> run(UnsubscribeChannelAction a) override
    {
        return record("UnsubscribeChannel", a);
    }
    QCoro::Task<> run(UpdateChannelsAvatarsAction a) override
    {
        return record("UpdateChannelsAvatars", a);
    }
    QCoro::Task<> run(CreateChannelAction a) override { return record("CreateChannel", a); }
    QCoro::Task<> run(LoadPostPagesAction a) override { return record("LoadPostPages", a); }
    QCoro::Task<> run(PostReactionAction a) override { return record("PostReaction", a); }
    QCoro::Task<> run(ViewPostsAction a) override { return record("ViewPosts", a); }
    QCoro::Task<> run(RefreshPostsAction a) override { return record("RefreshPosts", a); }
    QCoro::Task<> run(DeletePostAction a) override { return record("DeletePost", a); }
    QCoro::Task<> run(CreatePostAction a) override { return record("CreatePost", a); }
    // No action struct here: the post itself is recorded, so last() must be asked for a PostState.
    QCoro::Task<> loadPostMedia(PostState post) override { return record("LoadPostMedia", post); }
    // Reducers are only recorded as well. They do not reach a store, so a test that needs their
    // effect dispatches them to its store itself.
    QCoro::Task<> run(AddTemporaryChannelReducer r) override
    {
        return record("AddTemporaryChannel", r);
    }
    QCoro::Task<> run(UnselectChannelReducer r) override { return record("UnselectChannel", r); }
    QCoro::Task<> run(StartPlayerReducer r) override { return record("StartPlayer", r); }
    QCoro::Task<> run(StopPlayerReducer r) override { return record("StopPlayer", r); }
    QCoro::Task<> run(PauseResumePlayerReducer r) override
    {
        return record("PauseResumePlayer", r);
    }

    QStringList names() const
    {
        QStringList all;
        for (const Run &r : runs)
            all << r.name;
        return all;
    }
    int count(const QString &name) const { return int(names().count(name)); }
    // The last recorded run of that name as its type.
    template<typename T> T &last(const QString &name)
    {
        // Goes from the newest run to the oldest; the signed index lets an empty list skip the
        // loop. T must be exactly the recorded type, or the cast throws std::bad_any_cast. The
        // reference points into runs, so it should not be kept across further recordings.
        for (qsizetype i = runs.size() - 1; i >= 0; --i)
            if (runs[i].name == name)
                return std::any_cast<T &>(runs[i].action);
        throw std::runtime_error("not recorded: " + name.toStdString());
    }
    // Affects only runs recorded from now on. Holding a name again replaces its gate, and runs
    // waiting at the former one are not ended by release().
    void hold(const QString &name) { gates[name] = std::make_shared<AsyncEvent>(); }
    // Completes the gate but leaves it in the map. Processing the events then lets waiting code
    // continue before the test checks anything; for a name that is not held, only that happens.
    void release(const QString &name)
    {
        if (auto it = gates.find(name); it != gates.end())
            it->second->complete();
        QCoreApplication::processEvents();
    }

    QList<Run> runs;
    std::map<QString, std::shared_ptr<AsyncEvent>> gates;

private:
    // Not a coroutine itself: the run is in the list before a task is returned, so a test sees it
    // even if nobody awaits the task.
    QCoro::Task<> record(const char *name, std::any action)
    {
        const QString key = QString::fromLatin1(name);
        runs.append({ key, std::move(action) });
        // Looks before using [], which would add an empty gate for each name that is not held.
        std::shared_ptr<AsyncEvent> gate = gates.count(key) ? gates[key] : nullptr;
        return wait(gate);
    }
    // Static, with the gate passed by value: the coroutine keeps its own share of the event, so
    // the event lives until the wait ends even if the map drops it. Without a gate it finishes at
    // once.
    static QCoro::Task<> wait(std::shared_ptr<AsyncEvent> gate)
    {
        if (gate)
            co_await *gate;
    }
};

} // namespace vx::test
