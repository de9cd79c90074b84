#pragma once
// Creation of the free-trading windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm77 (with its holdings window TForm80 and the restrictions
// pop-up TForm142) in `forms` and registers its connection icon.
void registerTradingWindows(platform::Forms& forms, db::Database& database);
