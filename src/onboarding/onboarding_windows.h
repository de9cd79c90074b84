#pragma once
// Creation of the registration, verification and legal windows at start-up.
namespace platform { class Forms; }
namespace db { class Database; }

// Creates TForm19, TForm20, TForm28, TForm39, TForm66, TForm84, TForm101,
// TForm120, TForm163 and TForm164 in `forms`, the registration chain's
// TForm152, TForm2, TForm5, TForm4, TForm10, TForm60 and TForm11, and links
// the legislative toolbar to the hub (create the hub first). TForm89 and
// TForm90 are made by the chain on demand; the verification pages by the
// windows that host them.
void registerOnboardingWindows(platform::Forms& forms, db::Database& database);
