#pragma once
// The utilities toolbar TForm141 (heading "Utilities"), shown by the hub in
// its own place: the calculator, the accounts overview, the fees and minimal
// withdrawals, the questionnaire, the screen layout, the address book and
// the history. It closes only through its own "Close" (ClosePriznak), and
// then brings the hub back.
//
// The windows of higher layers (fees, questionnaire, screen layout, address
// book) are reached through the window holder by their component names.
#include "platform/window_base.h"

class ProgramState;
namespace db { class Database; }
class TForm108;
class TForm143;

class TForm141 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm141(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm141(QWidget* parent = nullptr);

    // 1 only while the toolbar's own "Close" runs (or the log-out closes it).
    int ClosePriznak = 0;

    QLabel* Label1 = nullptr;                // heading "Utilities"
    platform::MenuEntry Calculator;          // Image1 / Label12
    platform::MenuEntry AllAccounts;         // Image2 / Label2
    platform::MenuEntry Fees;                // Image14 / Label21
    platform::MenuEntry Questionnare;        // Image17 / Label22
    platform::MenuEntry ScreenLayout;        // Image3 / Label3
    platform::MenuEntry AddressBook;         // Image4 / Label4
    platform::MenuEntry History;             // Image5 / Label5
    platform::MenuEntry CloseEntry;          // Image7 / Label15

    // The commands (the icon and the caption run the same one, except that
    // the calculator's caption logs nothing).
    void Image1Click();   // calculator, logged
    void Label12Click();  // calculator
    void AllAccountsClick();
    void FeesClick();
    void Image17Click();  // questionnaire
    void ScreenLayoutClick();
    void AddressBookClick();
    void HistoryClick();
    void CloseClick();

    // Whether the logged-in investor is verified (IsVerified equals sc.TR).
    bool InvestorVerified() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    // Shows a window of the holder by component name, not modally.
    static void showWindow(const QString& componentName);

    ProgramState& state_;
    db::Database& database_;
};

// Creates the utilities toolbar, the calculator and the accounts overview
// in `forms` (the hub's registration calls it).
void registerUtilityWindows(platform::Forms& forms, db::Database& database);
