#pragma once
// The consumer account's Monthly fee card (Card10): the fee, the fee coin,
// the account's balance of it and the recommended balance, and, when the
// balance is short, the warning and the deposit address of the fee coin
// (generated when the account has none). The check runs in worker 52; a
// newer check replaces a running one.
#include "core/numeric.h"
#include "core/worker.h"
#include "platform/window_base.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
class ProgramState;
class TTickerList;
class TForm94;
namespace db { class Database; }
namespace workers { class WindowRead; }
namespace platform { class ReadNote; }

namespace exchange { struct ExchangeCaches; }
struct ROptions;

namespace consumer_account {

class MonthlyFeeCard;

// The monthly fee `fee` (in the bank currency `bank`) in the fee coin `cur`,
// worked out of the prices as the tickers read holds them now: nullopt when
// their last read failed or a price is missing. `tickers`: the list it was
// worked out of. The card's check and each of its passes work it out so.
struct CardFee {
    std::optional<Decimal> required;
    std::shared_ptr<const TTickerList> tickers;
};
CardFee workOutCardFee(const ROptions& options, const QString& bank, const QString& cur, const Decimal& fee,
                       exchange::ExchangeCaches& caches);

// Who runs a card: the worker's number and slot, the log prefix of its
// copy commands and the database its worker is given. The consumer account
// (worker 52); the safe box shows the same card with its worker 51.
struct MonthlyFeeHost {
    workers::WorkerId worker;
    QString logPrefix;  // "Consumer account - "
    std::function<db::Database&()> database;
};

// Worker 52 (51 on the safe box): one check of the card. Every change of the card runs on the
// window thread and only while the check is the newest one.
class TMonthlyFeeThread final : public workers::Worker {
public:
    static workers::WorkerId Id();
    TMonthlyFeeThread(int number, QPointer<MonthlyFeeCard> card, std::shared_ptr<std::atomic<int>> newest,
                      workers::WorkerEnv env = workers::WorkerEnv::current(), workers::WorkerId id = Id());

protected:
    void Execute() override;

private:
    bool current() const { return newest_->load() == number_; }
    // Runs `f` on the window thread while the check is the newest and the card exists.
    void onCard(const std::function<void(MonthlyFeeCard&)>& f);
    int number_;
    QPointer<MonthlyFeeCard> card_;
    std::shared_ptr<std::atomic<int>> newest_;
};

class MonthlyFeeCard : public QObject {
    Q_OBJECT
public:
    MonthlyFeeCard(TForm94* window, QWidget* card);
    // The card on another window (owned by `owner`).
    MonthlyFeeCard(QObject* owner, QWidget* card, MonthlyFeeHost host);

    // The settings reload a check starts and does not wait for (default:
    // Load_Options of the settings; tests that set the settings in memory
    // replace it).
    static std::function<void(ProgramState&, db::Database&)>& settingsReload();

    QLabel *Label193 = nullptr, *Label195 = nullptr, *Label198 = nullptr, *Label200 = nullptr, *Label202 = nullptr,
           *Label203 = nullptr, *Label204 = nullptr, *Label205 = nullptr, *Label207 = nullptr, *Label194 = nullptr,
           *Label208 = nullptr, *addressNotice = nullptr;
    // Label200 is a figure (platform/read_state.h): nothing when the balance
    // could not be read, and this note says so.
    platform::ReadNote* balanceNote = nullptr;
    platform::IconLabel* Image65 = nullptr;
    QLineEdit *Edit17 = nullptr, *Edit18 = nullptr;
    platform::ClickLabel *Image66 = nullptr, *Image68 = nullptr;
    platform::IconLabel *Image67 = nullptr, *Image69 = nullptr;

    // Starts a check (when the run flag is set).
    void MonthlyFee();
    // Choosing the card hides both copied marks.
    void hideCopyMarks();
    void Image66Click();
    void Image68Click();

    // The checks started and the newest that finished (for waiting in tests).
    int checksStarted() const { return newest_->load(); }
    int checksFinished() const { return finished_; }
    // While the card shows, each tick follows the check before once it has
    // finished: a check that could not read what it shows (the balance, the
    // fee's prices, the deposit address) checks again (the fee's prices: once
    // the tickers read has answered again since); otherwise the fee is worked
    // out again of the prices as the tickers read holds them now (the
    // recommended balance follows them) and the balance of the fee coin is
    // read again off the window thread (another client may have spent it, or
    // money arrived): a shortfall that comes or goes, by the balance or by
    // the fee, checks again (the warning and its address come or go), any
    // other balance is shown as read, and a read that fails keeps the balance
    // read before, marked, and judges no shortfall on it until a pass reads
    // it again.
    QTimer* followTimer = nullptr;
    void followReads();

private:
    friend class TMonthlyFeeThread;
    void clear(const QString& fee, const QString& feeCoin);
    void showFigures(const std::optional<Decimal>& available, const std::optional<Decimal>& required,
                     const QString& cur);
    void showWarning(bool on);
    void build(QWidget* card);
    // A pass's balance of the fee coin `cur` (nullopt: its read failed).
    void followBalance(const QString& cur, const std::optional<Decimal>& available);
    // The fee worked out again of the prices as they stand (a fee that is no
    // number keeps the one shown); the recommended balance shows it. False
    // when the shortfall judged on the balance shown came or went: the card
    // is checked again.
    bool followFee();
    void showRequired(const std::optional<Decimal>& required, const QString& cur);
    MonthlyFeeHost host_;
    workers::WindowRead* balanceReads_ = nullptr;  // the passes' balance reads
    std::shared_ptr<std::atomic<int>> newest_ = std::make_shared<std::atomic<int>>(0);
    int finished_ = 0;
    // What the last check could not read, and the tickers it worked the fee out of.
    bool balanceRead_ = true, feeComputed_ = true, addressRead_ = true;
    std::shared_ptr<const TTickerList> checkedWith_;
    // The fee coin and the fee the last check worked out (nullopt: none), and
    // whether the warning shows (the shortfall it judged).
    QString checkedCoin_;
    std::optional<Decimal> required_;
    bool warned_ = false;
    // The balance of the fee coin shown as current (nullopt: none, or marked).
    std::optional<Decimal> shownBalance_;
};

} // namespace consumer_account
