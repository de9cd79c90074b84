#pragma once
// The partner's swap-balance account (TForm113, "Swap balance, partner
// account"): the balances the partner of one request holds, read at the
// exchange with his own pair (from his investor row), refreshed every 60
// seconds while open. The window keeps the request it was opened for: each
// refill reads that request again by its id and the partner's pair from his
// row; a request gone or no longer in confirmation shows nothing, and the
// window says why (sbreq::PartnerOfOpenedRequest), whatever the toolbar's
// refresh reads meanwhile. Each refill reads off the window thread
// (core/window_read.h): the request, the pair and the balances in one read,
// so the balances shown are always those of the request read with them.
// Rows: products/swap_statements.h (PartnerBalanceRows).
#include "core/window_read.h"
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

    // Refills the grid: the read runs off the window thread and the grid is
    // refilled in one step with its answer (the find box's text as it is
    // then). The timer's pass starts nothing while a read is in flight.
    using Start = workers::WindowRead::Start;
    void ShowBalances(Start how = Start::Anew);
    void Refresh();
    void CloseWindow();
    void First();
    void Previous();
    void Next();
    void Last();

    // The balances of the partner whose stored pair is given (replaceable;
    // default: the exchange, the pair unwrapped for this call only); none
    // when the read failed. Called off the window thread.
    std::function<std::optional<TBalances>(const sbreq::RKey& partner)> readBalances;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The partner's balances for the request opened for, or none and why.
    struct Answer {
        std::optional<TBalances> balances;
        QString why;
    };
    void showAnswer(const Answer& answer);
    void setNavigationVisible(bool on);
    void layoutColumns();

    workers::WindowRead* balancesRead_ = nullptr;
};
