#pragma once
// The chart layers of the free-trading window, kept per investor in the
// individual options table: one row per layer, key "TA_L" + index (plain),
// the shown flag and the axis index enciphered, the investor key, and the
// index again as plain text.
#include "core/choice_store.h"
#include "core/database.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

struct ChartLayer {
    int index = 0;
    bool visible = false;
    int axisIndex = 0;
};

// What became of a layer's store: stored, nothing stored offline, failed,
// or started off the window thread (its status comes later): a choice's.
using LayerStoreStatus = workers::ChoiceStoreStatus;

// Looks the row up by (key, investor key) and inserts it with all five
// columns when missing, otherwise updates the flag, the plain index and the
// axis. Each statement runs under the retry rule; a second failure throws
// db::DbError.
void writeChartLayer(const db::ConnectionPtr& connection, const QString& investorKey, const ChartLayer& layer);
// The stored layer (nullopt when the investor has no row for it).
std::optional<ChartLayer> readChartLayer(const db::ConnectionPtr& connection, const QString& investorKey, int index);

// All stored layers of the investor, by layer number (the plain c5 of the
// rows whose c1 holds "TA_L"); rows without a number are left out. Runs under
// the retry rule; a second failure throws db::DbError.
QMap<int, ChartLayer> readChartLayers(const db::ConnectionPtr& connection, const QString& investorKey);

// ---- The layer table of the free-trading chart -----------------------------------------

namespace layers {

enum Number {
    AC = 1, ADX = 2, Alligator = 3, AO = 4, Bollinger = 5, CCI = 6, MACD = 7, MFI = 8, OBV = 9, RSI = 10, RVI = 11,
    Volume = 12
};
inline constexpr int kCount = 12;

struct LayerLook {
    int number = 0;
    QString caption;     // the check box text
    QString title;       // the series title
    QColor colour;       // of the main line
    int width = 1;
    QString axisTitle;   // empty for the overlays
    QColor axisColour;
    int axisIndex = 0;   // the stored axis index (1 for the overlays, 3 volume, 6-14 indicator panes)
    int leadIn = 0;      // candles before the first calculated value
    bool overlay = false;  // drawn over the candles, no pane of its own
    bool impulse = false;  // vertical lines from 0
    int decimals = 8;      // of the axis labels and the read-out
};
// Layers 1 to 12; look(n) for 1 <= n <= 12.
const QList<LayerLook>& table();
const LayerLook& look(int number);

// Where the panes stand, in percent of the chart height from the top.
struct PaneSlot {
    int layer = 0;
    double start = 0, end = 0;
};
struct PaneLayout {
    double priceStart = 0, priceEnd = 100;
    QList<PaneSlot> panes;  // the first placed (lowest) first
};
// `shown(n)` tells whether layer n is on. Layers 12 down to 1, skipping the
// overlays 3 and 5, get a pane each from the bottom up: 12 % high with a 3 %
// gap above, the price pane ending 15 % higher per pane. Beyond six panes the
// price pane keeps the top 40 % and the panes share the rest evenly.
inline constexpr double kPriceShareBeyondSix = 40;
PaneLayout layoutPanes(const std::function<bool(int)>& shown, double priceStart);

}  // namespace layers
