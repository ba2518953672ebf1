/*
 * Exercises AppStore with small reducers and actions that return a new state, return nothing,
 * throw, or finish in a later turn of the event loop. A returned state replaces the store's,
 * nullopt leaves it as it is, and a thrown error is logged and swallowed by the dispatch. The
 * outcome is read from the store's state, the fixture's notification counter and the blocks of its
 * log. Counter and log add up within a test, so the order of dispatches matters to the expected
 * numbers. The last test reads the same state through AppContextHolder.
 */
#include "app_context/app_context_holder.h"
#include "http/base/api_exceptions.h"
#include "model/wire/config.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux_fixture.h"
#include "utils/exception.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTimer>

namespace vx {

// A subclass is not the class itself.
VX_DECLARE_EXCEPTION(StrictServerErrorException, GeneralServerErrorException)

namespace {

using test::StoreFixture;

// Returns no state, which the store has to take as no change: nothing is replaced and nobody is
// notified.
struct NothingReducer : StateReducer
{
    std::optional<AppState> reduce() const { return std::nullopt; }
};

// The error type is a template argument so that it shows up in the logged name, for example
// "ThrowingReducer<vx::StateError>".
template<typename E> struct ThrowingReducer : StateReducer
{
    std::optional<AppState> reduce() const { throw E(QStringLiteral("boom")); }
};

struct ThrowingAuthReducer : StateReducer
{
    std::optional<AppState> reduce() const { throw NotAuthorizedException(); }
};

// Waits a turn of the event loop, dispatches a reducer, then gives its own state.
struct SlowAliasAction : Action
{
    // Makes the action throw after its inner dispatch, when the alias "midway" is already in the
    // store.
    bool fail = false;
    QCoro::Task<std::optional<AppState>> reduce()
    {
        // A timer of 0 ms fires in a later turn of the event loop. It lives in the coroutine's
        // frame and so survives the suspension.
        QTimer timer;
        timer.start(0);
        co_await timer;
        store().dispatch(UpdateUserAliasReducer({ .alias = QStringLiteral("midway") }));
        if (fail)
            throw StateError(QStringLiteral("late"));
        // The state has to be copied after the inner dispatch. A copy taken before it would still
        // hold the old alias, and returning that copy would undo "midway".
        AppState next = state();
        next.user.personalId = QStringLiteral("done");
        co_return next;
    }
};

// Logs an error itself instead of throwing it. The record then reads "Error in LoggingReducer",
// without the word Action that thrown errors get.
struct LoggingReducer : StateReducer
{
    std::optional<AppState> reduce() const
    {
        logError(std::make_exception_ptr(StateError(QStringLiteral("logged"))));
        return std::nullopt;
    }
};

// Resumes a turn of the event loop later, then either reads the store or gives a state.
struct LateAction : Action
{
    // Chooses how the action meets the freed store: true calls store(), false hands back a state
    // for the dispatch to apply.
    bool readsStore = true;
    // Shared with the test, because the action itself is handed over to the dispatch and can no
    // longer be looked into.
    std::shared_ptr<int> resumed;
    std::shared_ptr<bool> storeThrew;
    QCoro::Task<std::optional<AppState>> reduce()
    {
        QTimer timer;
        timer.start(0);
        co_await timer;
        ++*resumed;
        if (!readsStore)
            co_return AppState::initialState();
        try {
            store();
        } catch (const StateError &) {
            *storeThrew = true;
            // Thrown on, so that the failure also takes the dispatch's own path for errors after
            // the store is gone.
            throw;
        }
        co_return std::nullopt;
    }
};

using StoreTest = StoreFixture;

TEST_F(StoreTest, NotifiesOncePerChangeAndNeverForNothing)
{
    store.dispatch(UpdateUserAliasReducer({ .alias = QStringLiteral("ann") }));
    EXPECT_EQ(store.state().user.alias, QStringLiteral("ann"));
    EXPECT_EQ(notifications, 1);

    store.dispatch(NothingReducer());
    EXPECT_EQ(notifications, 1);

    // Without notify the state changes silently.
    store.dispatch(UpdateUserAliasReducer({ .alias = QStringLiteral("bob") }), false);
    EXPECT_EQ(store.state().user.alias, QStringLiteral("bob"));
    EXPECT_EQ(notifications, 1);
}

// Changing the copy's user leaves its contact list equal to the original's and the original's
// alias empty.
TEST_F(StoreTest, ACopiedStateEqualsItsOriginalAndChangesApart)
{
    AppState state = AppState::initialState();
    state.contactList = state.contactList.withAllContacts({ test::person("a", "Ann") });
    state.conversations.insert(QStringLiteral("a"), ConversationState {});
    AppState copy = state;
    EXPECT_EQ(copy, state);
    copy.user.alias = QStringLiteral("x");
    EXPECT_NE(copy, state);
    EXPECT_EQ(copy.contactList, state.contactList);
    EXPECT_EQ(state.user.alias, QString());
}

TEST_F(StoreTest, AsyncActionAppliesItsStateWhenItEnds)
{
    test::await(store.dispatchFuture(SlowAliasAction()));
    EXPECT_EQ(store.state().user.alias, QStringLiteral("midway"));
    EXPECT_EQ(store.state().user.personalId, QStringLiteral("done"));
    // One notification comes from the reducer dispatched midway, the other from the state the
    // action returns.
    EXPECT_EQ(notifications, 2);
}

TEST_F(StoreTest, FailingAsyncActionKeepsWhatItDispatchedAndIsLogged)
{
    // The level is global, so it is put back before the checks, where an ASSERT could leave the
    // test early.
    Logger::setGlobalLevel(LogLevel::warning);
    test::await(store.dispatchFuture(SlowAliasAction({ .fail = true })));
    Logger::setGlobalLevel(LogLevel::error);
    EXPECT_EQ(store.state().user.alias, QStringLiteral("midway"));
    EXPECT_EQ(store.state().user.personalId, std::nullopt);
    const auto blocks = logBlocks();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].message,
              QStringList { QStringLiteral("⛔ Error in Action SlowAliasAction") });
}

// One way of failing, with the log message expected for it and whether the record carries the
// error's own trace.
struct ErrorCase
{
    const char *name;
    std::function<void(AppStore &)> dispatch;
    QString message;
    bool withTrace;
};

TEST_F(StoreTest, ThrownErrorsAreLoggedAndSwallowed)
{
    // The two quiet errors get a warning sign and no trace. They are matched by exact type: a
    // subclass of GeneralServerErrorException is reported in full, like other errors.
    const ErrorCase cases[] = {
        { "not authorized", [](AppStore &s) { s.dispatch(ThrowingAuthReducer()); },
          QStringLiteral("⚠️ Error in Action ThrowingAuthReducer"), false },
        { "general server error",
          [](AppStore &s) { s.dispatch(ThrowingReducer<GeneralServerErrorException>()); },
          QStringLiteral("⚠️ Error in Action ThrowingReducer<vx::GeneralServerErrorException>"),
          false },
        { "a subclass of a quiet error",
          [](AppStore &s) { s.dispatch(ThrowingReducer<StrictServerErrorException>()); },
          QStringLiteral("⛔ Error in Action ThrowingReducer<vx::StrictServerErrorException>"),
          true },
        { "any other error", [](AppStore &s) { s.dispatch(ThrowingReducer<StateError>()); },
          QStringLiteral("⛔ Error in Action ThrowingReducer<vx::StateError>"), true },
        { "logError of an accessor", [](AppStore &s) { s.dispatch(LoggingReducer()); },
          QStringLiteral("⛔ Error in LoggingReducer"), true },
    };
    Logger::setGlobalLevel(LogLevel::warning);
    // The log keeps the blocks of earlier cases, so a case has to add exactly one to this count.
    qsizetype seen = 0;
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        const AppState before = store.state();
        c.dispatch(store);
        EXPECT_EQ(store.state(), before);
        const auto blocks = logBlocks();
        ASSERT_EQ(blocks.size(), seen + 1);
        const auto &block = blocks.last();
        EXPECT_EQ(block.message, QStringList { c.message });
        // Without the error's trace a record shows only the logging call's three frames.
        EXPECT_EQ(block.stack.size() > 3, c.withTrace)
            << block.stack.join(QLatin1Char('\n')).toStdString();
        seen = blocks.size();
    }
    Logger::setGlobalLevel(LogLevel::error);
    EXPECT_EQ(notifications, 0);
}

// Reports through handleError, which shows the user a notice as well as logging; logError above
// only logs.
struct FailingCallReducer : StateReducer
{
    std::optional<AppState> reduce() const
    {
        handleError(std::make_exception_ptr(StateError(QStringLiteral("offline"))));
        return std::nullopt;
    }
};

TEST_F(StoreTest, HandleErrorShowsTheNoticeAndLogs)
{
    QStringList notices;
    store.setToast([&notices](const QString &text) { notices.append(text); });
    store.dispatch(FailingCallReducer());
    EXPECT_EQ(notices, QStringList { QStringLiteral("No connection to server") });
    const auto blocks = logBlocks();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].message, QStringList { QStringLiteral("⛔ Error in FailingCallReducer") });
}

TEST_F(StoreTest, AnAccessorNotDispatchedHasNoState)
{
    // Created directly and never passed to a store, so state() has nothing to read and throws
    // instead of giving a default.
    FailingCallReducer reducer;
    EXPECT_FALSE(reducer.isDispatched());
    EXPECT_THROW(reducer.state(), StateError);
}

// An owner may drop the store while a detached action waits: the action ends at its first use of
// the store, and neither its state nor its failure reaches the freed store.
TEST_F(StoreTest, ADetachedActionOutlivingItsStoreEndsQuietly)
{
    for (const bool readsStore : { true, false }) {
        SCOPED_TRACE(readsStore);
        auto resumed = std::make_shared<int>(0);
        auto storeThrew = std::make_shared<bool>(false);
        // A store of its own, apart from the fixture's, so that it can be freed while the action
        // waits.
        auto owned = std::make_unique<AppStore>(_factory->getLogger(Module::STATE));
        owned->dispatch(
            LateAction({ .readsStore = readsStore, .resumed = resumed, .storeThrew = storeThrew }));
        // No events have been processed since the dispatch, so the action is still suspended at
        // its timer here.
        owned.reset();
        // Stops as soon as the action has resumed and gives up after 100 turns of at most 10 ms,
        // about one second.
        for (int turn = 0; turn < 100 && *resumed == 0; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(*resumed, 1);
        EXPECT_EQ(*storeThrew, readsStore);
    }
}

TEST_F(StoreTest, ContextHolderReadsTheStateThroughTheAdapter)
{
    AppContextHolder holder(Version(), QString(), QString(), QStringLiteral("device"));
    holder.setStateSource(&store.contextStateSource());
    EXPECT_EQ(holder.navPanelWidth(), AppContextHolder::kDefaultNavPanelWidth);
    EXPECT_EQ(holder.channelsWebViewUrl(), Config::defaultChannelsWebViewUrl());

    store.dispatch(UpdateLayoutSettingsReducer({ .layout = Json { { "navPanelWidth", 320 } } }));
    // Copied after the layout dispatch; an earlier copy would put the old layout back when
    // setState stores it.
    AppState state = store.state();
    SettingsItemState sound;
    sound.key = QStringLiteral("enableSendingSound");
    sound.value = true;
    // The item's own key stays unset, since the setting is found by its key in the map below.
    SettingsItemState lock;
    lock.value = 30;
    state.settings.data = { { sound.key, sound }, { QStringLiteral("lockDuration"), lock } };
    setState(state);
    Config config;
    config.channelsWebViewUrl = QStringLiteral("https://channels.example");
    store.dispatch(SetConfigReducer({ .config = config }));

    EXPECT_EQ(holder.navPanelWidth(), 320);
    EXPECT_EQ(holder.channelsWebViewUrl(), QStringLiteral("https://channels.example"));
    EXPECT_EQ(holder.getSetting<bool>(QStringLiteral("enableSendingSound")), true);
    EXPECT_EQ(holder.getSetting<int>(QStringLiteral("lockDuration")), 30);
    EXPECT_EQ(holder.getSetting<bool>(QStringLiteral("missing"), false), false);
}

} // namespace
} // namespace vx
