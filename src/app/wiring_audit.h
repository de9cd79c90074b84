#pragma once
// The check of the composition: every link a window exposes to the windows
// and layers above it (its callbacks, the windows it reaches through
// pointers, the senders, openers and providers registered with the lower
// layers, the code window's operations, the connection guard's windows) is
// set once the program is built. A link that has a working default of its
// own (a test seam) is not listed here; every other one is, and a new link
// gets its line here when it is added.
#include <QStringList>

namespace db { class Database; }
namespace platform { class Forms; }

// "TForm109.openDeposits" for every link left unset ("TForm109" alone for a
// window that was not created); empty when the program is whole.
QStringList unsetLinks(platform::Forms& forms, db::Database& database);
