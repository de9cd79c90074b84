#pragma once
// The partner's swap-balance account (TForm113, "Swap balance, partner
// account"): the balances the partner holds, read at the exchange with his
// own pair (from the request panel), refreshed every 60 seconds while open.
// Rows: products/swap_statements.h (PartnerBalanceRows).
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/window_base.h"
#include "products/swap_statements.h"

#include <QPointer>

#include <functional>

class QLineEdit;
class QTableWidget;
class QTimer;
class TForm109;

class TForm113 : public platform::WindowBase {
public:
    explicit TForm113(QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr;  // "Currency", "Balance", "Available"
    // Its current row: the coin current before every refill (the first at the opening).
    platform::CurrentRowFollower* balanceRows = nullptr;
    QLineEdit* Edit1 = nullptr;           // find box
    QTimer* Timer1 = nullptr;
    platform::MenuEntry RefreshEntry;
    platform::MenuEntry CloseEntry;
    platform::ClickLabel* Image5 = nullptr;  // first
    platform::ClickLabel* Image6 = nullptr;  // previous
    platform::ClickLabel* Image7 = nullptr;  // next
    platform::ClickLabel* Image8 = nullptr;  // last

    platform::Link<QPointer<TForm109>> Form109{this, "Form109"};  // the partner's pair (p_ak, p_sc, p_px)

    void ShowBalances();
    void Refresh();
    void CloseWindow();
    void First();
    void Previous();
    void Next();
    void Last();

    // The partner's balances (replaceable; default: the exchange with the
    // partner's pair from the panel, unwrapped for this call only).
    std::function<TBalances()> readBalances;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setNavigationVisible(bool on);
    void layoutColumns();
};
