/*
 * Keeps the width of the panel beside the right panel in step with a dragged handle. Each drag
 * step clamps the pointer's x and dispatches it to the store, and panelWidth() reads the width
 * back from the view model. The saver gets the width once, at the end of a drag that moved.
 */
#include "ui/connectors/split_view_connector.h"

#include "redux/reducers/common_reducers.h"

#include <algorithm>
#include <cmath>

namespace vx {

double limitPanelWidth(double width)
{
    if (std::isnan(width))
        return width;
    // 200 becomes 235, 400 becomes 320 and 300 stays.
    return std::clamp(width, kMinPanelWidth, kMaxPanelWidth);
}

QSizeF splitMinimumWindowSize(double panelWidth)
{
    return { panelWidth + kRightPanelReserve, kSplitMinWindowHeight };
}

SplitViewConnector::SplitViewConnector(AppStore *store, std::shared_ptr<LayoutSaver> saver,
                                       WindowControls *controls, Navigator *nested, QObject *parent)
    : Connector(store, parent)
    , _saver(std::move(saver))
    , _controls(controls)
    , _nested(nested)
{
    // A navigator that already holds routes keeps them.
    if (_nested && _nested->depth() == 0)
        _nested->pushNamed(QStringLiteral("/idleScreen"));
    connectToStore();
}

SplitViewViewModel SplitViewConnector::factory(const AppState &state) const
{
    return { state.common.layoutSettings, state.contactList, state.common.forceRepaintsCounter };
}

double SplitViewConnector::panelWidth() const
{
    // While the store has no width, _workingWidth stands in: 270 until a drag starts, then that
    // drag's first x.
    return viewModel().layoutSettings.navPanelWidth().value_or(_workingWidth);
}

void SplitViewConnector::dragStarted(double x)
{
    _workingWidth = x;
    _moved = false;
}

void SplitViewConnector::dragMoved(double x)
{
    const double width = limitPanelWidth(x);
    // Not a number cannot be stored: the panel keeps its width.
    if (std::isnan(width) || !store())
        return;
    _moved = true;
    store()->dispatch(UpdateLayoutSettingsReducer(
        { .layout = nlohmann::ordered_json { { "navPanelWidth", width } } }));
}

void SplitViewConnector::dragEnded()
{
    if (!_moved)
        return;
    // Cleared before saving, so a repeated end of the same drag saves nothing.
    _moved = false;
    const std::optional<double> width = viewModel().layoutSettings.navPanelWidth();
    if (width && _saver)
        _saver->saveNavPanelWidth(*width);
}

void SplitViewConnector::windowFocused()
{
    if (store())
        store()->dispatch(IncrementForceRepaintCounter());
}

} // namespace vx
