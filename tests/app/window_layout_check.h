#pragma once
// What an investor would see cut in a window as it shows now: a grid column
// narrower than its header text, a grid cell elided while another column of
// its grid has room to spare, a caption, tab, header or button text that does
// not fit its control (cut or elided), a read-only field that shows part of
// its text, a control that lies outside its window or its container, a grid
// or page that scrolls sideways, and chart axis labels drawn over each other.
// Only what is visible counts.
//
// What the investor meets moving the mouse over a window: a clickable caption
// that does not show its window's look again after the mouse has passed over
// it (or over its picture) or after it was disabled and enabled, a disabled
// caption that looks as it does enabled, and commands that move when a marker
// or a chart of the window shows or hides.
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace layoutcheck {

// One line per fault: "<window>.<control path>: <what>".
QStringList faultsOf(QWidget* window);

// The looks of the clickable captions of `window` as they show now: the mouse
// passes over each caption and its picture (moved through the window system),
// then each caption is disabled and enabled again (a disabled one enabled and
// disabled again). Captions in `done` are skipped; the checked ones are added.
QStringList lookFaultsOf(QWidget* window, QSet<const QWidget*>& done);

// The commands of `window` (clickable captions and pictures) that move when a
// marker of the window (a sign that takes no text: confirmation dots, warning
// and connection icons, single pictures) or a chart hidden in a showing
// container (one that comes and goes with the window's state) shows or
// hides, or when an empty read-out label of it takes a text. Each one is
// changed and put back.
QStringList markerFaultsOf(QWidget* window);

} // namespace layoutcheck
