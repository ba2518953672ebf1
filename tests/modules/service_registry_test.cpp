/*
 * Exercises a registry that builds services from coroutine factories: dependency order, the spread
 * of failures to dependents, retry, closing and double registration. The tests work on one shared
 * registry instance, so the fixture empties it before and after a test. Small structs act as the
 * type keys under which services are registered. Factories finish at once, wait on a short timer
 * or wait on a gate event, which lets a test look at the registry while a service is still being
 * built.
 */
#include "modules/service_registry.h"
#include "test_util.h"
#include "utils/clock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vx {
namespace {

struct A
{
    int value = 1;
};
// Keeps the A its factory fetched, so a test can compare pointers and see that the dependency was
// the registry's own instance and not a second one.
struct B
{
    std::shared_ptr<A> a;
};
struct C
{
};
struct D
{
};
// Cannot be instantiated, so registering under it proves that the key type may differ from the
// type the factory makes.
struct Abstract
{
    virtual ~Abstract() = default;
    virtual int kind() const = 0;
};
struct Concrete : Abstract
{
    int kind() const override { return 7; }
};

// Suspends the awaiting factory until the event loop runs, so the service is still unfinished when
// the registering call returns. The timer may start before the await because its timeout needs the
// event loop and cannot fire in between. It lives in the coroutine frame until the wait ends.
QCoro::Task<> tick()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1ms);
    co_await timer;
}

class ServiceRegistryTest : public ::testing::Test
{
protected:
    // The instance outlives a test: a C left over from one would make the next registerSingleton
    // of C throw StateError.
    void SetUp() override { registry.reset(); }
    void TearDown() override { registry.reset(); }
    ServiceRegistry &registry = ServiceRegistry::instance();
};

TEST_F(ServiceRegistryTest, CreatesEachServiceOnceAfterItsDependencies)
{
    std::vector<QString> created;
    // The captures of a coroutine lambda live in the lambda object and not in the coroutine frame,
    // so the registry has to keep the factory alive until its coroutine ends.
    registry.registerSingletonAsync<A>([&]() -> QCoro::Task<std::shared_ptr<A>> {
        co_await tick();
        created.push_back(QStringLiteral("A"));
        co_return std::make_shared<A>();
    });
    // The first template argument is the service and the next one its dependency. B's factory
    // starts after A is ready, which is why its get<A>() does not throw.
    registry.registerSingletonAsync<B, A>([&]() -> QCoro::Task<std::shared_ptr<B>> {
        created.push_back(QStringLiteral("B"));
        co_return std::make_shared<B>(B { ServiceRegistry::instance().get<A>() });
    });
    // A still waits on its timer here, so B's factory has not begun. get() throws in that state
    // instead of waiting; ready() is the call that waits.
    EXPECT_FALSE(registry.isReady<B>());
    EXPECT_THROW(registry.get<B>(), ServiceUnavailableException);

    auto b = test::await(registry.ready<B>());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->a, registry.get<A>());
    test::await(registry.allReady());
    EXPECT_EQ(created, (std::vector<QString> { QStringLiteral("A"), QStringLiteral("B") }));
}

TEST_F(ServiceRegistryTest, ReadyInstanceIsUsableAtOnceAndAbstractTypesResolve)
{
    // An instance handed over directly is ready without a turn of the event loop.
    registry.registerSingleton<C>(std::make_shared<C>());
    EXPECT_TRUE(registry.isReady<C>());
    registry.registerSingletonAsync<Abstract, C>(
        []() -> QCoro::Task<std::shared_ptr<Abstract>> { co_return std::make_shared<Concrete>(); });
    auto service = test::await(registry.ready<Abstract>());
    EXPECT_EQ(service->kind(), 7);
}

TEST_F(ServiceRegistryTest, FailedFactoryFailsItsDependentsAndAllReady)
{
    QStringList reported;
    registry.setFailureReporter([&](const QString &name, const QString &error) {
        reported << name + QStringLiteral(": ") + error;
    });
    registry.registerSingletonAsync<A>(
        []() -> QCoro::Task<std::shared_ptr<A>> {
            co_await tick();
            throw StateError(QStringLiteral("disk full"));
        },
        QStringLiteral("A"));
    registry.registerSingletonAsync<B, A>(
        []() -> QCoro::Task<std::shared_ptr<B>> { co_return std::make_shared<B>(); },
        QStringLiteral("B"));
    // C depends on neither A nor B, so their failure must leave it ready, while allReady() fails
    // as soon as one service has failed.
    registry.registerSingletonAsync<C>(
        []() -> QCoro::Task<std::shared_ptr<C>> { co_return std::make_shared<C>(); });

    EXPECT_THROW(test::await(registry.ready<B>()), ServiceUnavailableException);
    EXPECT_THROW(test::await(registry.allReady()), ServiceUnavailableException);
    EXPECT_TRUE(registry.isReady<C>());
    // Two reports are due, one for A and one for B. The first holds the exception's type and text,
    // the second names the dependency that failed.
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[0], QStringLiteral("A: StateError: disk full"));
    EXPECT_TRUE(reported[1].startsWith(QStringLiteral("B: dependency A failed")));
}

TEST_F(ServiceRegistryTest, RegistrationAfterFailureOfDependencyFailsAtOnce)
{
    registry.setFailureReporter([](const QString &, const QString &) {});
    // A factory that returns a null pointer counts as failed, the same as one that throws.
    registry.registerSingletonAsync<A>(
        []() -> QCoro::Task<std::shared_ptr<A>> { co_return std::shared_ptr<A> {}; });
    EXPECT_THROW(test::await(registry.ready<A>()), ServiceUnavailableException);
    // A has already failed by now. D's own factory would succeed, so the exception below can come
    // from the dependency alone.
    registry.registerSingletonAsync<D, A>(
        []() -> QCoro::Task<std::shared_ptr<D>> { co_return std::make_shared<D>(); });
    EXPECT_THROW(test::await(registry.ready<D>()), ServiceUnavailableException);
}

TEST_F(ServiceRegistryTest, FailureOfAServiceIsItsFactorysException)
{
    registry.setFailureReporter([](const QString &, const QString &) {});
    registry.registerSingletonAsync<A>([]() -> QCoro::Task<std::shared_ptr<A>> {
        co_await tick();
        throw ArgumentError(QStringLiteral("bad"));
    });
    registry.registerSingletonAsync<B, A>(
        []() -> QCoro::Task<std::shared_ptr<B>> { co_return std::make_shared<B>(); });
    registry.registerSingleton<C>(std::make_shared<C>());
    // Waiting on a failed service throws the registry's own exception type; failureOf() hands out
    // the one the factory threw, here ArgumentError.
    EXPECT_THROW(test::await(registry.ready<B>()), ServiceUnavailableException);
    // A dependent's failure is its dependency's.
    for (const std::exception_ptr &failure : { registry.failureOf<A>(), registry.failureOf<B>() })
        EXPECT_THROW(std::rethrow_exception(failure), ArgumentError);
    // The result is a null exception_ptr both for C, which is ready, and for D, which was never
    // registered.
    EXPECT_FALSE(registry.failureOf<C>());
    EXPECT_FALSE(registry.failureOf<D>());
}

// Once the cause of a failure is gone, the failed service and those that failed with it start
// again; what was ready stays as it was, and a closed registry starts nothing.
TEST_F(ServiceRegistryTest, RetryingStartsTheFailedServicesAgain)
{
    registry.setFailureReporter([](const QString &, const QString &) {});
    // Count the factory runs: A fails on its first run and succeeds on the second, while C's count
    // shows whether a retry wrongly rebuilds a ready service.
    int attempts = 0;
    int created = 0;
    registry.registerSingletonAsync<A>([&attempts]() -> QCoro::Task<std::shared_ptr<A>> {
        co_await tick();
        if (++attempts == 1)
            throw StateError(QStringLiteral("the file is damaged"));
        co_return std::make_shared<A>();
    });
    registry.registerSingletonAsync<B, A>([]() -> QCoro::Task<std::shared_ptr<B>> {
        co_return std::make_shared<B>(B { ServiceRegistry::instance().get<A>() });
    });
    registry.registerSingletonAsync<C>([&created]() -> QCoro::Task<std::shared_ptr<C>> {
        ++created;
        co_return std::make_shared<C>();
    });
    EXPECT_THROW(test::await(registry.ready<B>()), ServiceUnavailableException);
    const std::shared_ptr<C> c = test::await(registry.ready<C>());

    registry.retryFailed();
    // A's second run is still waiting on its timer here, so the recorded failures of A and B must
    // be cleared by retryFailed() itself and not by the later success.
    EXPECT_FALSE(registry.failureOf<A>());
    EXPECT_FALSE(registry.failureOf<B>());
    const std::shared_ptr<B> b = test::await(registry.ready<B>());
    EXPECT_EQ(b->a, registry.get<A>());
    test::await(registry.allReady());
    // One failed run and one good run of A make 2. C was built once, and the same pointer is still
    // registered.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(registry.get<C>(), c);

    registry.registerSingletonAsync<D>([]() -> QCoro::Task<std::shared_ptr<D>> {
        co_await tick();
        throw StateError(QStringLiteral("again"));
    });
    EXPECT_THROW(test::await(registry.ready<D>()), ServiceUnavailableException);
    registry.close();
    registry.retryFailed();
    EXPECT_THROW(test::await(registry.ready<D>()), ServiceUnavailableException);
    EXPECT_FALSE(registry.hasRunningFactories());
}

TEST_F(ServiceRegistryTest, ClosingFailsWhatHasNotStartedAndLetsRunningFactoriesEnd)
{
    // Holds A's factory in the running state for as long as the test wants. Captured by value, so
    // the factory shares ownership of the event it waits on.
    auto gate = std::make_shared<AsyncEvent>();
    registry.registerSingletonAsync<A>([gate]() -> QCoro::Task<std::shared_ptr<A>> {
        co_await *gate;
        co_return std::make_shared<A>();
    });
    registry.registerSingletonAsync<B, A>(
        []() -> QCoro::Task<std::shared_ptr<B>> { co_return std::make_shared<B>(); });
    // A is the running one; B waits for A and has not started, so the close below treats the two
    // differently.
    EXPECT_TRUE(registry.hasRunningFactories());

    registry.close();
    EXPECT_THROW(test::await(registry.ready<B>()), ServiceUnavailableException);
    // Registering after the close does not throw. The service is recorded as failed, which shows
    // when it is awaited.
    registry.registerSingletonAsync<C>(
        []() -> QCoro::Task<std::shared_ptr<C>> { co_return std::make_shared<C>(); });
    EXPECT_THROW(test::await(registry.ready<C>()), ServiceUnavailableException);
    EXPECT_TRUE(registry.hasRunningFactories());

    gate->complete();
    // A was already running at the close, so its result is still accepted and it becomes ready.
    EXPECT_TRUE(test::await(registry.ready<A>()));
    EXPECT_FALSE(registry.hasRunningFactories());
    EXPECT_FALSE(registry.isReady<B>()) << "no factory starts after closing";
}

// Counts how often the registry closed its waits.
struct Source : WaitSource
{
    void closeWaits() override { ++closed; }
    int closed = 0;
};
// A type of its own because a key type can be registered once and Source is already taken by the
// first instance.
struct LaterSource : Source
{
};
struct Registered : Source
{
};

TEST_F(ServiceRegistryTest, ClosingClosesTheWaitsOfEverySourceOnceWhenItIsReady)
{
    auto ready = std::make_shared<Source>();
    registry.registerSingleton(ready);
    auto later = std::make_shared<LaterSource>();
    auto gate = std::make_shared<AsyncEvent>();
    registry.registerSingletonAsync<LaterSource>(
        [gate, later]() -> QCoro::Task<std::shared_ptr<LaterSource>> {
            co_await *gate;
            co_return later;
        });
    // Bound under a type that is no source: left alone.
    auto hidden = std::make_shared<Concrete>();
    registry.registerSingleton<Abstract>(hidden);

    registry.close();
    EXPECT_EQ(ready->closed, 1);
    EXPECT_EQ(later->closed, 0) << "not ready yet";
    gate->complete();
    ASSERT_TRUE(test::await(registry.ready<LaterSource>()));
    EXPECT_EQ(later->closed, 1) << "closed as it became ready";
    auto registered = std::make_shared<Registered>();
    registry.registerSingleton(registered);
    EXPECT_EQ(registered->closed, 1) << "registered after the close";

    // A second close must not reach the sources again, so the three counts stay at 1.
    registry.close();
    EXPECT_EQ(ready->closed, 1);
    EXPECT_EQ(later->closed, 1);
    EXPECT_EQ(registered->closed, 1);
}

TEST_F(ServiceRegistryTest, DoubleRegistrationIsRejected)
{
    registry.registerSingleton<C>(std::make_shared<C>());
    // The second call throws even though its instance is a different object: the type is what must
    // be unique.
    EXPECT_THROW(registry.registerSingleton<C>(std::make_shared<C>()), StateError);
}

} // namespace
} // namespace vx
