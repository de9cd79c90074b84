#pragma once
// The program hidden to the tray and brought back from the tray's icon.
//
// hideToTray minimises every window the program shows and notes how each one
// was: restoreFromTray then brings back exactly the windows it minimised,
// each to the state it had (a window the investor had minimised himself stays
// minimised), and puts in front the window that takes input: the modal window
// whose run is under way, else the window that was active. A window that
// closed while the program was in the tray keeps no minimised state to show
// with later. With nothing hidden to the tray, the click brings the program's
// windows forward, and back when every one of them is minimised.
//
// On a desktop without a notification service the tray's icon is drawn in a
// small window of Qt's own, which a modal run would block as it blocks every
// other window: its click would be dropped while "My balance" or a message
// box runs. keepTrayClickable makes such a window take clicks through modal
// runs, from the moment it shows (Qt makes it anew when the tray restarts).
class QWidget;

namespace platform {

void hideToTray();
void restoreFromTray();

// The window Qt draws a tray icon in (not a window of the program).
bool isTrayWindow(const QWidget* w);
// From now on every tray window takes clicks while a modal window runs.
void keepTrayClickable();

} // namespace platform
