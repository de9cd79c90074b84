#pragma once
// The chart layers of the free-trading window, kept per investor in the
// individual options table: one row per layer, key "TA_L" + index (plain),
// the shown flag and the axis index enciphered, the investor key, and the
// index again as plain text.
#include "core/database.h"

#include <optional>

struct ChartLayer {
    int index = 0;
    bool visible = false;
    int axisIndex = 0;
};

enum class LayerStoreStatus { Stored, NoConnection, Failed };

// Looks the row up by (key, investor key) and inserts it with all five
// columns when missing, otherwise updates the flag, the plain index and the
// axis. Each statement runs under the retry rule; a second failure throws
// db::DbError.
void writeChartLayer(const db::ConnectionPtr& connection, const QString& investorKey, const ChartLayer& layer);
// The stored layer (nullopt when the investor has no row for it).
std::optional<ChartLayer> readChartLayer(const db::ConnectionPtr& connection, const QString& investorKey, int index);
