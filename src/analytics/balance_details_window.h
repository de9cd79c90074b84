#pragma once
// The balance details of the automated-trading account (TForm68): per
// position the initial and the current amount of the coin.
#include "platform/link.h"
#include "platform/window_base.h"

class QTableWidget;
class ProgramState;
class TForm58;
namespace db { class Database; }

class TForm68 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm68(QWidget* parent = nullptr);
    TForm68(ProgramState& state, db::Database& database, QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr;
    platform::ClickLabel* Label1 = nullptr;   // "Close"
    platform::Link<TForm58*> busy{this, "busy"};  // closed once the grid is filled

    void Details();

protected:
    void showEvent(QShowEvent* e) override;

private:
    ProgramState& state_;
    db::Database& database_;
};
