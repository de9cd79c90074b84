#pragma once
// Creation of the consumer-account windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm94 in `forms` and registers it with the connection guard.
void registerConsumerAccountWindows(platform::Forms& forms, db::Database& database);
