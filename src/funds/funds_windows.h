#pragma once
// Creation of the withdrawal, deposit and address-book windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm49, TForm51, TForm75, TForm81, TForm83, TForm86, TForm114, TForm127, TForm137
// and TForm158 in `forms`; registers the fees window with the connection guard.
void registerFundsWindows(platform::Forms& forms, db::Database& database);

// The destinations and the request command of the four withdrawal windows
// (after the trading and core windows exist: the SELL/BUY windows buy the fee
// coin, the busy window shows while a request is sent).
void registerWithdrawalCommands(platform::Forms& forms, db::Database& database);
