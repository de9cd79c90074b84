#pragma once
// Redrawing a QCustomPlot only when it has something to draw into. A plot
// that is not laid out yet, or sits in a column or pane of zero width or
// height, has empty paint buffers: replotting it draws nothing and makes Qt
// warn ("QPainter::begin: Paint device returned engine == 0"). QCustomPlot
// replots by itself when it is resized, so a replot skipped here is made as
// soon as the plot gets a size: no redraw is lost. A hidden plot that has a
// size is replotted (its buffers are ready when it is shown again).
#include <qcustomplot.h>

namespace plot {

// Whether `plot` has a drawable size (its viewport, both sides above zero).
bool drawable(const QCustomPlot* plot);
// plot->replot(priority) when drawable.
void replot(QCustomPlot* plot, QCustomPlot::RefreshPriority priority = QCustomPlot::rpRefreshHint);
// The one layer's replot when its plot is drawable.
void replot(QCPLayer* layer);

} // namespace plot
