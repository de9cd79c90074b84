#pragma once
// What an investor would see cut in a window as it shows now: a grid column
// narrower than its header text, a caption, tab, header or button text that
// does not fit its control (cut or elided), a control that lies outside its
// window or its container, a grid or page that scrolls sideways, and chart
// axis labels drawn over each other. Only what is visible counts.
#include <QString>
#include <QStringList>

class QWidget;

namespace layoutcheck {

// One line per fault: "<window>.<control path>: <what>".
QStringList faultsOf(QWidget* window);

} // namespace layoutcheck
