#pragma once
// What the free-trading window (trading) reaches of the layers above it:
// the crypto and fiat deposit windows and the withdrawal window (funds),
// and the "Points per page" box of the automated-trading options
// (analytics). Called once after every window exists (registerAllWindows).
namespace db { class Database; }
namespace platform { class Forms; }

void wireFreeTradingWindow(platform::Forms& forms, db::Database& database);
