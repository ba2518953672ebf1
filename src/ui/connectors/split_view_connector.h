#pragma once

#include "redux/state/common_state.h"
#include "redux/state/contact_list_state.h"
#include "router/navigator.h"
#include "services/layout_saver.h"
#include "ui/connectors/connector.h"
#include "ui/connectors/window_controls.h"

#include <QSizeF>

#include <memory>

namespace vx {

// The chat-list panel beside the right panel.
inline constexpr double kDefaultPanelWidth = 270;
inline constexpr double kMinPanelWidth = 235;
inline constexpr double kMaxPanelWidth = 320;
inline constexpr double kSplitHandleWidth = 5;
// The window keeps 460 + 20 beside the panel.
inline constexpr double kRightPanelReserve = 480;
inline constexpr double kSplitMinWindowHeight = 570;

// Clamped to 235..320; a value that is not a number passes unchanged.
double limitPanelWidth(double width);
QSizeF splitMinimumWindowSize(double panelWidth);

struct SplitViewViewModel
{
    LayoutSettingsState layoutSettings;
    ContactListState contactList;
    int repaintCounter = 0;

    bool operator==(const SplitViewViewModel &other) const = default;
};

// The frame of the signed-in program: the panel width and the window's sizes it implies, the
// calls of the drag handle and of the window, the title bar's controls and the right panel's
// navigator.
class SplitViewConnector : public VX_CONNECTOR(SplitViewViewModel)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Connectors are made by the screen factory")
    Q_PROPERTY(double panelWidth READ panelWidth NOTIFY viewModelChanged)
    Q_PROPERTY(QSizeF minimumWindowSize READ minimumWindowSize NOTIFY viewModelChanged)
    Q_PROPERTY(int repaintCounter READ repaintCounter NOTIFY viewModelChanged)
    Q_PROPERTY(vx::WindowControls *controls READ controls CONSTANT)
    Q_PROPERTY(vx::Navigator *nested READ nested CONSTANT)
public:
    // The right panel opens on the idle screen.
    SplitViewConnector(AppStore *store, std::shared_ptr<LayoutSaver> saver,
                       WindowControls *controls = nullptr, Navigator *nested = nullptr,
                       QObject *parent = nullptr);

    double panelWidth() const;
    QSizeF minimumWindowSize() const { return splitMinimumWindowSize(panelWidth()); }
    int repaintCounter() const { return viewModel().repaintCounter; }
    WindowControls *controls() const { return _controls; }
    Navigator *nested() const { return _nested; }

    // A drag starts at the pointer's x.
    Q_INVOKABLE void dragStarted(double x);
    // Each step of a drag: the panel follows the pointer's x, within its limits (store only).
    Q_INVOKABLE void dragMoved(double x);
    // The drag ended: the width the store holds is kept in the row "layout"; a drag that never
    // moved keeps nothing.
    Q_INVOKABLE void dragEnded();
    // The window has the focus again: every view that follows the repaint counter redraws.
    Q_INVOKABLE void windowFocused();

protected:
    SplitViewViewModel factory(const AppState &state) const override;

private:
    std::shared_ptr<LayoutSaver> _saver;
    QPointer<WindowControls> _controls;
    QPointer<Navigator> _nested;
    double _workingWidth = kDefaultPanelWidth;
    bool _moved = false;
};

} // namespace vx
