#pragma once
// Creation of the withdrawal, deposit and address-book windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm49, TForm51, TForm75, TForm81, TForm83, TForm86, TForm114, TForm127, TForm137
// and TForm158 in `forms`; registers the fees window with the connection guard.
void registerFundsWindows(platform::Forms& forms, db::Database& database);
