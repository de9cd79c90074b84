#pragma once
// The "Fees" window (TForm88): the consumer account's monthly fee in fiat,
// the coin it is paid in, the account's balance of that coin, a recommended
// balance (twice the fee) and, when the balance does not cover the fee, a
// deposit address of the consumer account for that coin (generated and
// awaited when the account has none yet).
#include "platform/link.h"
#include "core/numeric.h"
#include "exchange/exchange_caches.h"
#include "exchange/exchange_records.h"
#include "platform/window_base.h"

#include <functional>
#include <optional>

class ProgramState;
class QMovie;
class QTimer;
namespace workers { class WindowRead; }
namespace db { class Database; }
namespace platform { class ReadNote; }
namespace exchange { struct ExchangeCaches; }

namespace fees {

// What the window shows, computed without the window.
struct FeesView {
    QString feeText;          // Label2: fee quantity + " " + bank currency
    QString coin;             // deciphered fee currency as held
    std::optional<Decimal> fee;        // converted fee (nullopt: its prices are not in the cached tickers)
    std::optional<Decimal> available;  // consumer account's available balance (nullopt: it could not be read)
    // The balance is the one read before, which the last pass's read did not
    // answer: the figure is not current, and no shortfall is judged on it.
    bool balanceKept = false;
    std::optional<Decimal> recommended;  // 2 x fee (nullopt with the fee)
    // The fee is worked out of the tickers as last read, which the last
    // pass did not answer: the figure is not current.
    bool pricesKept = false;
    exchange::SharedReadState prices;  // the state of the tickers it was worked out of
    // The balance read does not cover the fee worked out; never judged on a
    // balance not read or not current, nor on a fee not worked out or not
    // current.
    bool shortfall = false;
};
FeesView computeFeesView(ProgramState& state, exchange::ExchangeCaches& caches);
// The same with the balance as read (nullopt: the read failed).
FeesView computeFeesView(ProgramState& state, exchange::ExchangeCaches& caches, const std::optional<Decimal>& available);
// The view a pass of the window follows to: the fee worked out again of the
// tickers as the last pass left them, with the balance the pass read
// (`answered`; nullopt: its read failed, and the balance `shown` held stays,
// not current, or none when none was read).
FeesView followedView(ProgramState& state, exchange::ExchangeCaches& caches, const FeesView& shown,
                      const std::optional<Decimal>& answered);
// The consumer account's balance of the fee coin, read on any thread with
// the key pair as stored (nullopt: the read failed).
std::optional<Decimal> readFeeCoinBalance(const QString& prefix, const QString& ak, const QString& sc, const QString& coin);

// How long the window waits for a generated address: attempts and the pause
// between them (configuration "fees_window/poll_attempts", "poll_pause_ms").
struct PollLimits {
    int attempts = 10;
    int pauseMs = 1000;
};
PollLimits pollLimits();

// The consumer account's addresses for paying a shortfall in `coinUpper`,
// read on any thread with the key pair as stored: when the list answers
// without an address of the coin, one is generated and the list read again
// after each pause of `limits` until the address is in it (or the attempts
// are spent, or `goOn` says to stop). `read`: the first list answered;
// `whole`: and the coin's address in it is read whole (its identity read).
struct ShortfallAddress {
    TAddresses addresses;
    bool read = false;
    bool whole = false;
    bool generated = false;  // the account had none: one was asked for (and polled for)
};
ShortfallAddress readShortfallAddress(const QString& prefix, const QString& ak, const QString& sc,
                                      const QString& coinUpper, const PollLimits& limits,
                                      const std::function<bool()>& goOn = {});

} // namespace fees

class TForm88 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm88(QWidget* parent = nullptr);

    QLabel* Label2 = nullptr;   // fee in fiat
    QLabel* Label5 = nullptr;   // "transfered as " + coin
    QLabel* Label7 = nullptr;   // current balance (a figure: nothing when it could not be read)
    platform::ReadNote* balanceNote = nullptr;  // the balance could not be read
    QLabel* Label9 = nullptr;   // recommended balance (a figure: nothing when the fee cannot be worked out)
    platform::ReadNote* feeNote = nullptr;      // the fee's prices could not be read
    platform::ReadNote* addressNote = nullptr;  // the deposit address could not be read
    QLabel* Label14 = nullptr;  // "You can sell another cryptocurrencies and buy " + coin
    QLabel* Label18 = nullptr;  // deposit address
    QLabel* Label17 = nullptr;  // address tag
    QLabel* Label13 = nullptr;  // "Address Tag"
    QLabel* Image1 = nullptr;   // warning picture
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label16 = nullptr;
    platform::ClickLabel* Image16 = nullptr;  // copy the address
    platform::ClickLabel* Image3 = nullptr;   // copy the tag
    QLabel* Image5 = nullptr;                 // address copied mark
    QLabel* Image2 = nullptr;                 // tag copied mark
    QLabel* ActivityIndicator1 = nullptr;     // shown while an address is awaited
    platform::MenuEntry closeCommand;         // Image17 / Label30 "Close"

    // The whole showing (also run by showEvent): settings reload, fee,
    // balance, address.
    void FormShow();
    void Image16Click();
    void Image3Click();

    // The guard of the window's reads (default: the program's database).
    void setDatabase(db::Database* database);

    // Reloads the service settings (the main window registers its Load_Options).
    platform::Link<void()> reloadSettings{this, "reloadSettings"};

    // While the window shows, each tick works the fee out again of the
    // tickers as the last pass left them and reads the balance of the fee
    // coin off the window thread (with the addresses, while a shortfall shows
    // without the address it could not read): money spent by another client
    // or arriving shows within one pass, the shortfall with its address
    // coming or going with it; a read that fails keeps the balance read
    // before, marked, and judges no shortfall on it. A view that changed, or
    // an address read whole now, is shown as the showing shows it.
    QTimer* followTimer = nullptr;
    void followReads();
    const fees::FeesView& view() const { return view_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Everything the window shows of a view.
    void showView(const fees::FeesView& v);
    // The balance, the fee and the fee's note of `v` (the shortfall's address
    // rows untouched; the balance's note says how its last read ended).
    void showFigures(const fees::FeesView& v);
    // A pass's view: shown where it changed (the shortfall's rows coming or
    // going with it).
    void follow(const fees::FeesView& v);
    // The shortfall's address as its read (off the window thread) answered.
    void showAddress(const fees::ShortfallAddress& answer, const QString& coinUpper);
    fees::FeesView view_;
    workers::WindowRead* addressReads_ = nullptr;
    bool addressRead_ = true;  // false: the shortfall's address could not be read (or not whole)
    workers::WindowRead* balanceReads_ = nullptr;
    void setShortfallVisible(bool on);
    // Fills the address from a read's answer (`read` false: the read failed,
    // the address stays as it is).
    void fillAddress(const TAddresses& addresses, bool read, const QString& coinUpper);
};
