#include "core/plot_refresh.h"

namespace plot {

// The viewport, not the widget: a hidden plot that a layout resized keeps its
// old viewport (and buffers) until it is shown and gets the resize event.
bool drawable(const QCustomPlot* plot) { return plot && !plot->viewport().isEmpty(); }

void replot(QCustomPlot* plot, QCustomPlot::RefreshPriority priority) {
    if (drawable(plot)) plot->replot(priority);
}

void replot(QCPLayer* layer) {
    if (layer && drawable(layer->parentPlot())) layer->replot();
}

} // namespace plot
