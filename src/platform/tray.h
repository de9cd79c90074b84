#pragma once
// The program hidden to the tray and brought back from the tray's icon, and
// the states the program's windows open in.
//
// hideToTray minimises every window the program shows and notes how each one
// was: restoreFromTray then brings back the windows it minimised, each to the
// state it had (a window the investor had minimised himself stays
// minimised), and puts in front the window that takes input: the modal window
// whose run is under way, else the window that was active. Each hide notes
// what shows then. A note lasts while its window stays minimised and shown:
// a window the window manager brought back meanwhile (its task list, a click
// on its button) is noted anew at the next hide, as it shows then; one that
// stayed minimised since an earlier hide keeps that hide's note. With nothing
// noted, the click brings the program's windows forward, and back when every
// one of them is minimised. Whatever was noted, the running modal windows
// always come back un-minimised, the innermost in front: the program takes
// input only there, and in the windows shown during its run (a code window
// its command opened), which come back un-minimised in front of it, the last
// shown active.
//
// A window opens normal: one closed or hidden while minimised (by the
// investor's title bar, by the tray, at a log-out) shows un-minimised when it
// is shown again, and bringBack shows a window a command opens un-minimised
// and in front, also when it still shows minimised. Where the desktop is X11,
// the window manager maps a window in the state its hints name, which Qt sets
// when it minimises a window and leaves as it was when the window manager
// restores it: every opening makes the hint the window's state, so a window
// restored through the window manager and hidden and shown again (the hub
// after a menu) never comes back minimised.
//
// On a desktop without a notification service the tray's icon is drawn in a
// small window of Qt's own, which a modal run would block as it blocks every
// other window: its click would be dropped while "My balance" or a message
// box runs. The watch of the program's windows makes such a window take
// clicks through modal runs, from the moment it shows (Qt makes it anew when
// the tray restarts).
class QWidget;

namespace platform {

void hideToTray();
void restoreFromTray();

// Shows `window` un-minimised, raised and active: a window a command opens,
// shown or not, minimised or not.
void bringBack(QWidget* window);

// The window Qt draws a tray icon in (not a window of the program).
bool isTrayWindow(const QWidget* w);
// From now on (once per run, at the start): every tray window takes clicks
// while a modal window runs, a window opens normal, its hint follows its
// state at each opening, and the tray's notes follow the windows.
void watchProgramWindows();

} // namespace platform
