/*
 * Follows a change of the store through a connector to the view model it publishes, and a changed
 * setting back out to an updater. A small connector that can be made to throw shows when
 * viewModelChanged is emitted and what stays after a failure; the settings connector runs against
 * an updater that only records. Each test builds its connector before the signal spy, so the view
 * model made at construction is not among the counted signals.
 */
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "redux_fixture.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/settings_view_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {

namespace {

// Publishes only the repaint counter: other changes of the state must not reach its screen.
struct CounterViewModel
{
    int counter = 0;
    // Compares counter alone, so view models built from states that differ elsewhere are equal.
    bool operator==(const CounterViewModel &other) const = default;
};

class CounterConnector : public Connector<CounterViewModel>
{
public:
    explicit CounterConnector(AppStore *store, bool failing = false)
        : Connector(store)
        , _failing(failing)
    {
        // Called in this constructor's body, when _failing is set and the override of factory() is
        // in force; during the base constructor a virtual call would not reach it.
        connectToStore();
    }
    // Stays in force until the test clears it: factory() reads it but does not reset it.
    bool failNext = false;

protected:
    CounterViewModel factory(const AppState &state) const override
    {
        if (_failing || failNext)
            throw std::runtime_error("no view model");
        return { state.common.forceRepaintsCounter };
    }

private:
    bool _failing;
};

class RecordingUpdater : public SettingsUpdater
{
public:
    void updateSetting(const QString &key, const nlohmann::ordered_json &value) override
    {
        calls.emplace_back(key, value);
    }
    // In the order of the calls; the test empties it before each case.
    std::vector<std::pair<QString, nlohmann::ordered_json>> calls;
};

class ConnectorTest : public test::StoreFixture
{
};

} // namespace

TEST_F(ConnectorTest, PublishesOnlyViewModelsThatDiffer)
{
    CounterConnector connector(&store);
    QSignalSpy published(&connector, &ConnectorBase::viewModelChanged);
    // The first view model already counts as a publication, though the spy came too late to see
    // it.
    EXPECT_EQ(connector.publications(), 1);

    store.dispatch(UpdateUserAliasReducer({ .alias = QStringLiteral("Ann") }));
    EXPECT_EQ(published.count(), 0) << "a change it does not show";

    store.dispatch(IncrementForceRepaintCounter());
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(connector.viewModel().counter, store.state().common.forceRepaintsCounter);

    // The state has not changed since the last signal, so the second one comes from rebuild()
    // alone.
    connector.rebuild();
    EXPECT_EQ(published.count(), 2) << "the parent's rebuild publishes an equal view model too";
}

TEST_F(ConnectorTest, FailedViewModelKeepsTheLastOne)
{
    CounterConnector connector(&store);
    QSignalSpy published(&connector, &ConnectorBase::viewModelChanged);
    const int before = connector.viewModel().counter;
    connector.failNext = true;
    store.dispatch(IncrementForceRepaintCounter());
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(connector.viewModel().counter, before);
    connector.failNext = false;
    // The exception must not cut the connector off from the store: the next change is published
    // with the store's current counter.
    store.dispatch(IncrementForceRepaintCounter());
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(connector.viewModel().counter, store.state().common.forceRepaintsCounter);
}

TEST_F(ConnectorTest, SettingsFollowTheUserAndHandChangesOver)
{
    auto updater = std::make_shared<RecordingUpdater>();
    SettingsConnector connector(&store, updater);
    QSignalSpy published(&connector, &ConnectorBase::viewModelChanged);

    store.dispatch(UpdateUserAliasReducer({ .alias = QStringLiteral("Ann") }));
    EXPECT_EQ(published.count(), 1) << "a change of the user alone";
    EXPECT_EQ(connector.alias(), QStringLiteral("Ann"));

    store.dispatch(UpdateUserSettingsItemReducer(
        { .key = QStringLiteral("lockDuration"), .value = nlohmann::ordered_json(60) }));
    EXPECT_EQ(connector.value(QStringLiteral("lockDuration")), QVariant(qint64(60)));
    EXPECT_FALSE(connector.value(QStringLiteral("unknown")).isValid());

    using J = nlohmann::ordered_json;
    struct Case
    {
        const char *name;
        QVariant value;
        // Empty when change() must refuse the value and leave the updater uncalled.
        std::optional<J> handedOver;
    };
    const Case cases[] = {
        { "flag", QVariant(true), J(true) },
        { "whole number from QML", QVariant(30.0), J(30) },
        { "fraction", QVariant(1.5), J(1.5) },
        { "text", QVariant(QStringLiteral("en")), J("en") },
        { "not a number", QVariant(std::nan("")), std::nullopt },
        { "list", QVariant(QVariantList { 1, 2 }), std::nullopt },
    };
    for (const Case &c : cases) {
        updater->calls.clear();
        const bool accepted = connector.change(QStringLiteral("key"), c.value);
        EXPECT_EQ(accepted, c.handedOver.has_value()) << c.name;
        if (c.handedOver) {
            // An assertion, because the next lines read calls[0].
            ASSERT_EQ(updater->calls.size(), 1u) << c.name;
            EXPECT_EQ(updater->calls[0].second, *c.handedOver) << c.name;
            // JSON numbers compare by value, so 30 equals 30.0; only the type check shows that the
            // double 30.0 was handed over as an integer and 1.5 was not.
            EXPECT_EQ(updater->calls[0].second.is_number_integer(),
                      c.handedOver->is_number_integer())
                << c.name;
        } else {
            EXPECT_TRUE(updater->calls.empty()) << c.name;
        }
    }
}

} // namespace vx
