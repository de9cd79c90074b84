#pragma once
// The partner's swap-balance account (TForm113, "Swap balance, partner
// account"): the balances the partner of one request holds, read at the
// exchange with his own pair (from his investor row), refreshed every 60
// seconds while open. The window keeps the request it was opened for: each
// refill reads that request again by its id and the partner's pair from his
// row; a request gone or no longer in confirmation shows nothing, and the
// window says why (sbreq::PartnerOfOpenedRequest), whatever the toolbar's
// refresh reads meanwhile.
// Rows: products/swap_statements.h (PartnerBalanceRows).
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/window_base.h"
#include "products/swap_statements.h"

#include <QPointer>

#include <functional>
#include <optional>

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

    // The toolbar whose client (program state, database) the window reads with.
    platform::Link<QPointer<TForm109>> Form109{this, "Form109"};
    // The request the window was opened for (set by its opener before it shows).
    sbreq::RRequest request;
    QLabel* note = nullptr;  // why no balances are shown (hidden otherwise)

    void ShowBalances();
    void Refresh();
    void CloseWindow();
    void First();
    void Previous();
    void Next();
    void Last();

    // The balances of the partner whose stored pair is given (replaceable;
    // default: the exchange, the pair unwrapped for this call only); none
    // when the read failed.
    std::function<std::optional<TBalances>(const sbreq::RKey& partner)> readBalances;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The partner's balances for the request opened for, or none and why.
    std::optional<TBalances> partnerBalances(QString& why);
    void setNavigationVisible(bool on);
    void layoutColumns();
};
