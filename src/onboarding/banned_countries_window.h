#pragma once
// The "Banned countries" window (TForm84): the countries of the
// BannedCountries table, read when the window is shown (the previous list
// stays without a connection); closed by the log-out.
#include "platform/window_base.h"

class QListWidget;
class ProgramState;
namespace db { class Database; }

class TForm84 : public platform::WindowBase {
public:
    explicit TForm84(QWidget* parent = nullptr);
    QListWidget* ListBox1 = nullptr;
    platform::MenuEntry closeEntry;
    ProgramState* state = nullptr;
    db::Database* database = nullptr;
    // Reads the list (nothing without a connection).
    void but();

protected:
    void showEvent(QShowEvent* e) override;
};
