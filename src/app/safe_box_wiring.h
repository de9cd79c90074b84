#pragma once
// What the safe box (products) reaches of the consumer account, a window of
// the same layer: the Monthly fee card with its conversion, run by the safe
// box's worker 51. Called once after every window exists (registerAllWindows).
namespace db { class Database; }
namespace platform { class Forms; }

void wireSafeBoxWindow(platform::Forms& forms, db::Database& database);
