/*
 * Checks the split view's sizes and its connector without any window or QML. The geometry
 * functions are called directly with table values, then the connector is driven through a drag by
 * its methods, in the order start, moves, end. Each move goes to the store at once, while the
 * saver hears of the width only at the end. The last test counts publications to show which store
 * changes reach the view.
 */
#include "redux/reducers/common_reducers.h"
#include "redux_fixture.h"
#include "ui/connectors/split_view_connector.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace vx {

namespace {

class RecordingSaver : public LayoutSaver
{
public:
    void saveNavPanelWidth(double width) override { saved.push_back(width); }
    std::vector<double> saved;
};

// Wraps raw JSON as the layout state, so that the widths are read by the same accessor as stored
// ones.
LayoutSettingsState layoutOf(nlohmann::ordered_json data)
{
    LayoutSettingsState layout;
    layout.data = std::move(data);
    return layout;
}

class SplitViewConnectorTest : public test::StoreFixture
{
protected:
    std::shared_ptr<RecordingSaver> saver = std::make_shared<RecordingSaver>();
};

} // namespace

TEST(SplitGeometry, WindowSizesFromTheStoredLayout)
{
    using J = nlohmann::ordered_json;
    struct Case
    {
        const char *name;
        J layout;
        // Panel width plus 480, by a fixed 570: a stored 300 gives 780, and with nothing stored
        // the default gives 750.
        QSizeF minimum;
    };
    // The stored window size is the start's (restored once); the frame only sets the minimum.
    const Case cases[] = {
        { "nothing stored", J::object(), { 750, 570 } },
        { "a stored panel width",
          J { { "navPanelWidth", 300 }, { "windowWidth", 700 }, { "windowHeight", 500 } },
          { 780, 570 } },
        { "a large stored window",
          J { { "navPanelWidth", 300 }, { "windowWidth", 1200 }, { "windowHeight", 900 } },
          { 780, 570 } },
    };
    for (const Case &c : cases) {
        const LayoutSettingsState layout = layoutOf(c.layout);
        // An absent width is no error: the accessor returns an empty optional and the default
        // steps in.
        EXPECT_EQ(splitMinimumWindowSize(layout.navPanelWidth().value_or(kDefaultPanelWidth)),
                  c.minimum)
            << c.name;
    }

    // Pairs of input and result. The limits are 235 and 320: 100 is raised to 235, 500 is cut to
    // 320, and 280 and the limit itself pass unchanged.
    const double widths[][2] = { { 100, 235 }, { 500, 320 }, { 280, 280 }, { 235, 235 } };
    for (const auto &w : widths)
        EXPECT_EQ(limitPanelWidth(w[0]), w[1]) << w[0];
    // Not a number passes through the limits as it is, so the caller has to deal with it; the drag
    // test below shows the connector ignoring such a step.
    EXPECT_TRUE(std::isnan(limitPanelWidth(std::nan(""))));
    EXPECT_EQ(splitMinimumWindowSize(280), QSizeF(760, 570));
}

TEST_F(SplitViewConnectorTest, DragFollowsThePointerAndStoresOnce)
{
    SplitViewConnector connector(&store, saver);
    EXPECT_EQ(connector.panelWidth(), 270);
    EXPECT_EQ(connector.minimumWindowSize(), QSizeF(750, 570));

    connector.dragStarted(270);
    // The width follows the pointer both ways: 300 is kept, 100 becomes 235, and 280 is the last
    // one and counts.
    for (const double x : { 300.0, 100.0, 280.0 })
        connector.dragMoved(x);
    EXPECT_EQ(store.state().common.layoutSettings.navPanelWidth(), 280);
    EXPECT_EQ(connector.panelWidth(), 280);
    EXPECT_EQ(connector.minimumWindowSize(), QSizeF(760, 570));
    EXPECT_TRUE(saver->saved.empty()) << "nothing is kept before the drag ends";
    connector.dragEnded();
    EXPECT_EQ(saver->saved, std::vector<double> { 280 });

    // A drag without a movement, and a step that is not a number, keep nothing.
    connector.dragStarted(280);
    // This step leaves the drag without a movement, so its end must add no second entry to the
    // saver.
    connector.dragMoved(std::nan(""));
    connector.dragEnded();
    EXPECT_EQ(saver->saved.size(), 1u);
    EXPECT_EQ(store.state().common.layoutSettings.navPanelWidth(), 280);
}

TEST_F(SplitViewConnectorTest, RebuildsForLayoutAndRepaintOnly)
{
    SplitViewConnector connector(&store, saver);
    QSignalSpy published(&connector, &ConnectorBase::viewModelChanged);
    // A change elsewhere in the state, which the split view does not show, must not publish a new
    // view model.
    store.dispatch(UpdateUserAliasReducer({ .alias = QStringLiteral("Ann") }));
    EXPECT_EQ(published.count(), 0);
    // Focus reaches the view by way of the store: the repaint counter goes from 0 to 1, and that
    // change makes the connector publish once.
    connector.windowFocused();
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(connector.repaintCounter(), store.state().common.forceRepaintsCounter);
    EXPECT_EQ(store.state().common.forceRepaintsCounter, 1);
}

} // namespace vx
