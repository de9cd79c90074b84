#pragma once
// Creation of the partner and savings windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm72, TForm74, TForm93, TForm109, TForm111, TForm112, TForm121,
// TForm126, TForm136 and TForm138 in `forms`; registers the regular-savings,
// partners, swap-balance, deposit-distribution and safe-box windows with the
// connection guard.
void registerProductsWindows(platform::Forms& forms, db::Database& database);
