#pragma once
// The free-trading window (TForm77): market list, candle charts and order
// entry of the free-trading account. This class holds what the hub, the
// code window, the unlock dialog and the connection guard use of it.
#include "platform/window_base.h"
#include "trading/chart_layers.h"

#include <functional>

class QCheckBox;
class QTimer;

// The three chart properties the hub's option loader sets: the left axis's
// start and end positions (whole percent of the chart height) and the
// maximum number of points per page.
struct ChartPlacement {
    int leftAxisStartPercent = 0;
    int leftAxisEndPercent = 100;
    int maxPointsPerPage = 60;
};
// The placement from stored option values; out-of-range or crossed values
// fall back to the defaults (0, 100) so the axis never collapses.
ChartPlacement chartPlacementFrom(int startPercent, int endPercent, int pointsPerPage);

class TForm77 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm77(QWidget* parent = nullptr);

    // Price refresh (30 s) and list refresh (60 s); stopped while a code
    // window or the unlock dialog is open, restarted by them.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // The box beside "Unlock withdrawals": checked only after the unlock
    // dialog matched; cleared at every login and log-out.
    QCheckBox* CheckBox16 = nullptr;
    // The connection-problem icon.
    platform::ConnectionIcon* Image6 = nullptr;
    // The "Monthly fee" command (picture Image25, caption Label56).
    platform::MenuEntry monthlyFee;
    // The main chart's placement (set by the hub's option loader).
    ChartPlacement DBChart1;
    void setChartPlacement(const ChartPlacement& placement);

    // Stops both timers and closes the window.
    void CloseWindow();
    // "Monthly fee": logs the command and shows the fees window modally.
    void Image25Click();
    void Label56Click();
    // Shows the fees window (registered by the hub's owner).
    std::function<void()> showFeesWindow;

    // Stores whether chart layer `index` is shown and on which axis, for the
    // logged-in investor, on the main connection after the connection guard.
    LayerStoreStatus Set_Layout_Visible(int index, bool value, int axisIndex);

signals:
    void chartPlacementChanged();
};
