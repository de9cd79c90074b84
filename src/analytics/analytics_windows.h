#pragma once
// Creation of the automated-trading and analytics windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm6, TForm64, TForm102, TForm145 and TForm151 in `forms` and
// registers the automated-trading window's icon with the connection guard.
// The floating market windows of the screen layout are created on demand.
void registerAnalyticsWindows(platform::Forms& forms, db::Database& database);
