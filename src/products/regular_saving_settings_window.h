#pragma once
// The regular savings plan window (TForm72), shown modally after a
// regular-savings activation: the five coins and the monthly amount of the
// plan, the bank-transfer instructions and the fees. "Close" stores a valid
// plan and is the only way out.
#include "platform/window_base.h"
#include "products/regular_saving_panels.h"

class ProgramState;
class QTabWidget;
namespace db { class Database; }

class TForm72 : public platform::WindowBase {
public:
    TForm72(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm72(QWidget* parent = nullptr);

    // The plan currency: the investor's bank currency (upper case), set by
    // the hub before showing; "Close" stores it.
    QLabel* Label41 = nullptr;
    RegularSavingPlanPanel* plan = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget *portfolioTab = nullptr, *depositTab = nullptr, *feesTab = nullptr;
    RegularSavingDepositPanel* depositPanel = nullptr;
    RegularSavingFees fees;
    platform::MenuEntry closeEntry;  // "Close"

    // The stored plan into the portfolio (the currency label is kept).
    bool LoadSettings();
    // The transfer instructions of the Deposit tab, then the minimum.
    void Fill_IBAN();
    // "Close": validates and stores the plan, then closes.
    void Bye();

protected:
    void showEvent(QShowEvent* e) override;

private:
    ProgramState& state_;
    db::Database& database_;
    bool stored_ = false;
};
