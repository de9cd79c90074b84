#pragma once
// Creation of the free-trading windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm77 in `forms` and registers its connection icon.
void registerTradingWindows(platform::Forms& forms, db::Database& database);
