#pragma once
// The check of the composition. Every link a window or a lower layer exposes
// to the layers above it (callbacks, openers, providers, the windows it
// reaches, the code window's operations, the connection guard's windows) is
// declared as a platform::Link (platform/link.h) and registers itself, so
// the check finds every one by itself: the links of every window in `forms`
// and of everything those windows hold, the links of `database`, and the
// program-wide ones. A link that may stay empty is declared as an
// OptionalLink and is not reported.
#include <QStringList>

namespace db { class Database; }
namespace platform { class Forms; }

// "TForm109.openDeposits", "HubLinks.closers(Form6)", ... for every link
// left unset, sorted; empty when the program is whole.
QStringList unsetLinks(platform::Forms& forms, db::Database& database);
