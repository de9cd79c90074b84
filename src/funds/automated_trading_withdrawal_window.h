#pragma once
// The profit withdrawal window of the automated-trading account (TForm49,
// "Withdraw selected profit"), shown modally after a matched confirmation code
// or at once while withdrawals are unlocked. It writes one request row with
// the chosen share of a coin's net profit into Withdrawals and mails a
// confirmation; the payout goes in the coin or in the service's default
// currency. The automated-trading window's values reach it through a
// provider its registration sets.
#include "platform/link.h"
#include "core/database.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"
#include "funds/withdrawal_fee.h"
#include "platform/window_base.h"

#include <QString>

#include <array>
#include <functional>

class QLineEdit;
class QRadioButton;
class QTimer;
namespace workers { class WindowRead; }

namespace atwithdrawal {

// x of currency A into currency B through BTC, 99.75 % per leg:
// x x bid(A) x 0.9975 / ask(B) x 0.9975; 0 when ask(B) is 0.
Decimal convert(const Decimal& x, const Decimal& bidA, const Decimal& askB);

// What the automated-trading window holds for the selected coin. The
// blockchain fees are not among them: the window takes them from the shared
// currencies read whenever it shows or judges them.
struct ProfitInputs {
    QString canWithdraw = QStringLiteral("yes");  // "yes" or "onlyDefault"
    QString netProfit;                      // the coin's net profit
};

struct Request {
    QString investorKey;   // plain id + "_" + login
    QString coin;          // as held
    QString share;         // "25".."100"
    QString address, tag;  // plain
    bool defaultCurrency = false;
    QString tr;            // sc.TR
    QString serverDate, serverTime;  // plain
};
enum class StoreStatus {
    Stored,
    AlreadyOpen,
    Failed,
    NothingDone,
    Busy,   // another client held the lock past the statement time-out: nothing stored
    Gated,  // a gate of the opener refused it when it was read again: nothing stored
    // The fees its minimum is judged by are not usable (their read not
    // current, a fee not read) or changed since they were shown: nothing
    // stored, the reason shown.
    FeesRefused,
};
// The gates the opener checked, read again on `connection` in the storing
// transaction: the refusal's text, empty when the request may be stored.
using Gate = std::function<QString(const db::ConnectionPtr& connection)>;
// Refuses when `gate` does (its text in *refusal) or while a row of the
// investor and coin is not "closed"; otherwise runs `beforeInsert` (the
// command's log line) and inserts the request row. The checks and the insert
// are one transaction, the checks guarded reads: a second client of the
// investor finds the first one's row.
StoreStatus storeRequest(const db::ConnectionPtr& connection, const Request& r,
                         const std::function<void()>& beforeInsert = {}, const Gate& gate = {},
                         QString* refusal = nullptr);
// The gates of "Withdraw selected" as the tables hold them (the verification,
// a blocked account, the product's availability, the administrator switch,
// the service's banned-country mark), read in the storing transaction: the
// first refusal's text.
QString gateRefusal(const db::ConnectionPtr& connection, const QString& loginKey);

// What the window says where prices the exchange did not give would be a figure.
inline const QString kPricesUnread =
    QStringLiteral("The prices could not be read (the exchange did not answer). Try again later.");
// What it says of a route whose blockchain fee the currencies' answer lacked:
// its minimum is not judged, the route not offered.
inline const QString& kFeeUnread = withdrawal::kBlockchainFeeUnread;

} // namespace atwithdrawal

class TForm49 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm49(QWidget* parent = nullptr);
    void setDatabase(db::Database* database);

    // The coin to withdraw, set by the window that opens this one.
    QString Coin;
    // "tssOn" or "tssOff": the state the automated-trading window's switch
    // returns to when this window closes (set by the opener).
    QString AfterClose = QStringLiteral("tssOff");
    QString WithDrawalAmount, WithDrawalAmount60, WithDrawalAmount40;

    // Set by the automated-trading registration.
    platform::Link<atwithdrawal::ProfitInputs()> inputs{this, "inputs"};
    platform::Link<void(bool on)> restoreRefresh{this, "restoreRefresh"};
    // The minimum period since the start of automated trading, as the tables
    // hold it when the request is stored ("Withdraw selected" checked it
    // before the code): its refusal read on `connection` in the storing
    // transaction, empty when it has passed or is not enforced. Set by the
    // automated-trading registration.
    platform::Link<QString(const db::ConnectionPtr& connection, const QString& loginKey)> periodRefusal{
        this, "periodRefusal"};

    QLabel *Label2 = nullptr, *Label16 = nullptr, *Label17 = nullptr, *Label26 = nullptr, *Label27 = nullptr;
    QLabel *Label28 = nullptr, *Label29 = nullptr, *Label30 = nullptr, *Label31 = nullptr;
    QLabel *Label3 = nullptr, *Label6 = nullptr, *Label13 = nullptr, *Label20 = nullptr, *Label22 = nullptr,
           *Label23 = nullptr, *Label15 = nullptr, *Label21 = nullptr, *Label25 = nullptr, *Label24 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    std::array<QRadioButton*, 4> shareButtons{};  // RadioButton3..6
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    platform::MenuEntry continueEntry;  // Image16 / Label32
    platform::MenuEntry cancel;         // Image1 / Label33

    void CalculateProfit();
    void MinimalAmount();
    bool continueEnabled() const;
    // The blockchain fees as last taken from the shared currencies read (the
    // coin's, the default currency's as the fee coin), shown with its state.
    const withdrawal::SharedFees& shownFees() const { return fees_; }
    // Brings the fees shown to the shared read as the last pass left it
    // (followTimer runs it while the window shows): a fee or a state that
    // changed shows and the minimum is judged again, with nothing chosen
    // again. True when a fee or its state changed. The prices are read again
    // then, off the window thread, at every pass: their newest answer
    // converts the amounts, offers the default currency (or not) and judges
    // the minimum again, with nothing chosen again. The minimum never reads
    // prices itself: it judges by the tickers last read.
    bool followSharedReads();
    QTimer* followTimer = nullptr;
    // "Continue": the checks, the request row, the mail.
    atwithdrawal::StoreStatus Label32Click(bool* ran = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormShow();
    QString feeCurrency() const;
    Decimal sharePercent() const;
    int selectedShare() const;
    // The fees of the shared read shown with its state, the coin's fee in the
    // default currency, and whether the default currency is offered.
    void showFees();
    // The amounts in the default currency, at the prices held.
    void showConverted();
    // The route's notice and the refusal of Continue, each said once.
    void showNotices();
    // The prices of a ticker list (nullopt: not read).
    void takePrices(const std::optional<TTickers>& tickers);
    void startPriceReads();
    // The fees as the shared read gives them at the act, equal to those
    // shown: otherwise the window shows them, and the reason is returned.
    QString feesRefusalAtAct();
    atwithdrawal::ProfitInputs in_;
    withdrawal::SharedFees fees_;
    QString refusal_;  // why Continue is refused (empty: allowed)
    // The prices read at the showing, or since (the default route's conversion).
    bool pricesRead_ = false;
    Decimal bid_, ask_;
    // The tickers last read (the showing's, then the follower's newest
    // answer), the prices the minimum is judged by (nullopt: not read).
    std::optional<TTickers> tickers_;
    QString routeNotice_;  // why the default currency is not offered (empty: it is)
    workers::WindowRead* priceReads_ = nullptr;
    db::Database* database_ = nullptr;
    bool settingUp_ = false;
};
