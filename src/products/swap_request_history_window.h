#pragma once
// The swap-balance request history (TForm117, "Request history"): every
// request of the investor, newest first.
#include "platform/window_base.h"

class QTableWidget;
class ProgramState;
namespace db { class Database; }

class TForm117 : public platform::WindowBase {
public:
    TForm117(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm117(QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr;  // "from", "to", "date", "state"
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    ProgramState& state_;
    db::Database& database_;
};
