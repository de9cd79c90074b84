#pragma once
// The program's own icon: a teal "Q" ring with a rising line, on the
// program's dark ground. Painted here in every size a desktop asks for (no
// file and no font, so it never comes out empty); the application's window
// icon, so every window shows it, and the tray icon's picture.
#include <QIcon>

namespace platform {

QIcon programIcon();
// Makes programIcon() the application's window icon (every window that sets
// none of its own shows it).
void useProgramIcon();

} // namespace platform
