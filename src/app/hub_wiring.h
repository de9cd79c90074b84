#pragma once
// What the product hub (shell) does to the windows of the layers above it:
// their own close commands at log-out, the "Unlock withdrawals" boxes, the
// program choice of automated trading, the regular-savings configuration,
// the options of the automated-trading windows and of the free-trading
// chart, the partner-requests window and the tax-advisor activation.
// Called once after every window exists (registerAllWindows).
namespace db { class Database; }
namespace platform { class Forms; }

void wireHubWindows(platform::Forms& forms, db::Database& database);
