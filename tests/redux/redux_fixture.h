#pragma once

#include "fake_clock.h"
#include "log_file_reader.h"
#include "redux/reducer.h"
#include "redux/store.h"
#include "system/logger.h"
#include "system/logger_factory.h"
#include "test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vx::test {

// Puts a prepared state into the store.
struct ReplaceStateReducer : StateReducer
{
    AppState replacement;
    std::optional<AppState> reduce() const { return replacement; }
};

// A store on a STATE logger in a temporary directory, a fake clock, and a count of the
// notifications the store sent.
class StoreFixture : public ::testing::Test
{
protected:
    StoreFixture()
        : _factory(std::make_shared<LoggerFactory>(_dir.path()))
        , store(_factory->getLogger(Module::STATE))
    {
        QObject::connect(&store, &AppStore::stateChanged, [this] { ++notifications; });
    }

    void setState(AppState state)
    {
        store.dispatch(ReplaceStateReducer({ .replacement = std::move(state) }), false);
    }
    // Puts the prepared state into the store and runs `act` on it: the store must notify once
    // when `changes`, else neither notify nor change its state.
    void expectChange(AppState state, const std::function<void(AppStore &)> &act, bool changes)
    {
        setState(std::move(state));
        notifications = 0;
        const AppState before = store.state();
        act(store);
        EXPECT_EQ(notifications, changes ? 1 : 0);
        if (!changes) {
            EXPECT_EQ(store.state(), before);
        }
    }
    // Runs the reducer and gives the state it led to.
    template<typename R> const AppState &run(R &&reducer)
    {
        store.dispatch(std::forward<R>(reducer));
        return store.state();
    }
    QList<LogBlock> logBlocks() const
    {
        return parseLogBlocks(plainLogLines(_factory->getLogger(Module::STATE)->filePath()));
    }

    QTemporaryDir _dir;
    FakeClock clock;
    std::shared_ptr<LoggerFactory> _factory;
    AppStore store;
    int notifications = 0;
};

// A person with a chat (a last message with an id) unless `withChat` is false.
inline ContactState person(const QString &id, const QString &alias, qint64 activity = 0,
                           bool pinned = false, bool withChat = true)
{
    ContactState contact;
    contact.serverId = id;
    contact.alias = alias;
    contact.type = ContactType::PERSON;
    contact.color = 0xff112233u;
    contact.lastActivityTime = activity;
    contact.options = Shared<Json>(Json { { "isPined", pinned } });
    contact.info = Shared<Json>(Json::object());
    LastMessageState last;
    if (withChat)
        last.id = QStringLiteral("m-") + id;
    contact.lastMsg = last;
    return contact;
}

inline QStringList idsOf(const ContactList &list)
{
    QStringList ids;
    for (const ContactRef &contact : list)
        ids.append(contact->serverId);
    return ids;
}

} // namespace vx::test
