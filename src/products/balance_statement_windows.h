#pragma once
// The two swap-balance statements the request panel opens modally:
//  - TForm115, the own-balance statement: two declarations, the balance
//    control ("Quillmont balance control") and the confirmation of the
//    investor's own balance (c7 requester / c11 recipient);
//  - TForm116, the partner-balance statement: one declaration and the
//    confirmation of the partner's balance (c10 requester / c8 recipient).
// Rules: products/swap_statements.h.
#include "exchange/exchange_records.h"
#include "platform/link.h"
#include "platform/window_base.h"
#include "products/swap_statements.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QProgressBar;
class ProgramState;
class TForm109;
class QTimer;
namespace db { class Database; }
namespace workers { class WindowRead; }

class TForm115 : public platform::WindowBase {
public:
    explicit TForm115(QWidget* parent = nullptr);

    QCheckBox* CheckBox1 = nullptr;  // no incoming deposits expected
    QCheckBox* CheckBox2 = nullptr;  // the balance is ready
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label5 = nullptr;        // status line
    platform::MenuEntry ConfirmEntry;
    platform::MenuEntry CancelEntry;

    platform::Link<QPointer<TForm109>> Form109{this, "Form109"};  // set at registration
    // The request the toolbar's command opened the statement for (set before
    // it shows): the confirmation is this request's, with the investor's role in it.
    sbreq::RRequest request;

    // The swap fee of one coin, read from the settings, the caches and fresh
    // exchange prices.
    sbreq::RCalFee CalculateFee(const QString& coin, const Decimal& quantity);
    bool QuillmontControl();
    sbreq::Status Confirm();

    // What the control reads (tests and other set-ups may replace them):
    // the balances of the investor's swap-balance account (nullopt: the
    // exchange did not give them), and the fee of a coin.
    std::function<std::optional<TBalances>()> readBalances;
    std::function<sbreq::RCalFee(const QString&, const Decimal&)> feeOf;

    // A control that ended on a read that failed (the balances, the prices,
    // the blockchain fees) is run again while the statement shows, once that
    // read answers: each tick (for the blockchain fees, once the currencies
    // as the last pass left them answer another list) the balances and the
    // prices are read again off the window thread, and the control runs
    // again with what they answered, reading nothing on the window thread
    // (the declarations ticked stay).
    QTimer* followTimer = nullptr;
    void followReads();
    // What the follower's read answered (nullopt: not read).
    struct ControlReads {
        std::optional<TBalances> balances;
        std::optional<TTickers> tickers;
    };
    // The control with the balances and prices given (no exchange call).
    bool controlWith(const ControlReads& reads);

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Unread { None, Balances, Prices, Fees };
    bool pricesUnread_ = false;  // a fee of this control met prices the exchange did not give
    bool feesUnread_ = false;    // a fee of this control met a blockchain fee the currencies' answer lacked, or a currencies read that fails
    Unread unread_ = Unread::None;  // what the last control could not read
    std::shared_ptr<const TCurrencies> controlledWith_;  // the currencies the last control judged by
    bool controlling_ = false;
    workers::WindowRead* probes_ = nullptr;
    // The control of these balances (nullopt: not read).
    bool runControl(const std::optional<TBalances>& balances);
    // The prices a control with the follower's reads converts at (none: it reads its own).
    const std::optional<TTickers>* heldTickers_ = nullptr;
};

class TForm116 : public platform::WindowBase {
public:
    explicit TForm116(QWidget* parent = nullptr);

    QCheckBox* CheckBox1 = nullptr;
    platform::MenuEntry ConfirmEntry;
    platform::MenuEntry CancelEntry;

    platform::Link<QPointer<TForm109>> Form109{this, "Form109"};
    sbreq::RRequest request;  // as TForm115's

    sbreq::Status Confirm();

protected:
    void showEvent(QShowEvent* e) override;
};
