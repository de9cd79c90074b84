#pragma once
// The hub's heartbeat (worker 25, TTimer10Thread) and its background checks.
//
// One heartbeat per run: the hub's start timer creates it at the first login
// (hubLinks().startHeartbeat); log-out clears the hub's T10enabled and the
// loop keeps sleeping without passes until the next login, whose start timer
// sets it again and has the loop run its first pass at once.
// A pass: CheckConnection, the settings reload (worker 48), the version
// check, the investor's keys, the hub's RefreshApp, the check workers 26, 30,
// 33, 27, 28, 32, 31, the banned-country check (worker 4) and the account
// control (worker 29). The pass only starts the checks and does not wait.
//
// Each check runs on a short-lived worker with its own connection; its rule
// is a plain function below, and every change of a window goes through the
// host's callbacks on the window thread.
//
// A pass and its checks belong to the investor's session they began in
// (platform::SessionsEnded() then): once that session has ended, what they
// found changes no window and no program state, and the pass starts nothing
// more. The end of a session (sessionEnded) takes every mark the checks set
// off the windows and empties the lists they filled.
#include "core/database.h"
#include "core/program_state.h"
#include "core/worker.h"
#include "exchange/exchange_records.h"
#include "platform/session_end.h"
#include "shell/account_control.h"
#include "shell/monthly_fee.h"

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TForm3;
class TForm73;
namespace exchange { class ExchangeCaches; }
namespace platform { class Forms; }

namespace heartbeat {

// ---- Rules -----------------------------------------------------------------------------------

// The delisting notices of the currency list: every currency whose notice
// contains "remov" (any case), its notice with every occurrence of `word`
// (any case) replaced by "Quillmont" (no replacement when `word` is empty).
TRemovalList delistingNotices(const TCurrencies& currencies, const QString& word);
// The configured word (deciphered from [heartbeat] delisting_word).
QString delistingWord();

// Rows of Partners owned by the login key, in id order (values as stored).
TPartnerList readPartners(const db::ConnectionPtr& connection, const QString& loginKey);
// Unread messages addressed to the investor key (c12 = tr and c2 = key).
int countUnread(const db::ConnectionPtr& connection, const QString& tr, const QString& investorKey);
// Partner requests addressed to the referral code.
int countPartnerRequests(const db::ConnectionPtr& connection, const QString& referralCode);

// The eight product states, read from the investor's row (nullopt: no row).
struct ProductStates {
    QString c132, c133, c134, c138, c146, c154, c165, c171;
    void applyTo(RInvestor& investor) const;
};
std::optional<ProductStates> readProductStates(const db::ConnectionPtr& connection, const QString& loginKey);

// A month/year pair of the investor's row (c115/c116 or c166/c167).
enum class FeeCheck { Paid, Requested };
std::optional<QPair<QString, QString>> readFeeMonth(const db::ConnectionPtr& connection, const QString& loginKey,
                                                     FeeCheck check);

// ---- Window side -----------------------------------------------------------------------------

// What the checks change in the windows; each runs on the window thread and
// an unset callback does nothing.
struct Host {
    std::function<bool()> enabled;                      // the hub's T10enabled
    std::function<void(int count)> setUnreadCount;      // NewMessagesCount and the badge Image8
    std::function<void(bool)> setPartnerRequestBadge;   // Image10
    std::function<void(bool)> setDelistingIcon;         // Image11
    std::function<void(bool)> setFeeWarning;            // Image12 of the daily solutions menu
    std::function<void()> checkNewVersion;
    std::function<void()> refreshApp;                   // the hub's RefreshApp
    std::function<void()> showProductStates;            // the product-state display
    std::function<void()> forcedLogOut;                 // the hub's forced log-out
    std::function<void(const QString&)> setSpecialAttention;     // Label26 of the automated-trading window
    std::function<void(bool)> setWithdrawSelectedVisible;        // Image23 and Label39 of that window
    std::function<void()> showVerificationAccepted;     // modal notices
    std::function<void()> showVerificationRefused;
    std::function<void()> showAutomatedTradingNotice;
};

// ---- The heartbeat and its starters -------------------------------------------------------

class Heartbeat;

// TTimer10Thread: the loop. It runs a pass at once, then sleeps the period
// (WorkerTiming::periodMs) after every loop, whatever the loop did; passNow()
// cuts the sleep short (or, during a loop, the next one), so that the next
// loop follows at once.
class TTimer10Thread final : public QThread {
    Q_OBJECT
public:
    explicit TTimer10Thread(Heartbeat& heartbeat);
    ~TTimer10Thread() override;
    void requestStop();
    // The next loop runs now: a log-in's first pass.
    void passNow();
    int loops() const { return loops_.load(); }
    int passes() const { return passes_.load(); }

protected:
    void run() override;

private:
    bool sleepFor(int ms);
    Heartbeat& heartbeat_;
    std::atomic<int> loops_{0};
    std::atomic<int> passes_{0};
    std::atomic<bool> passNow_{false};
};

class Heartbeat : public std::enable_shared_from_this<Heartbeat> {
public:
    Heartbeat(Host host, workers::WorkerEnv env = workers::WorkerEnv::current(),
              exchange::ExchangeCaches* caches = nullptr, TForm3* mailer = nullptr);
    ~Heartbeat();

    // Starts the loop once (nullptr while the run flag is off); a second call
    // (a later log-in) has the running loop run its next pass at once and
    // returns it.
    QThread* start();
    void stop();
    TTimer10Thread* loop() const { return loop_.get(); }
    const Host& host() const { return host_; }
    const workers::WorkerEnv& env() const { return env_; }

    // One pass (on the loop's thread; synchronous window steps are handed
    // over) of the session `session` (platform::SessionsEnded() when the pass
    // began): what its checks find after that session ended is dropped.
    void Pass(unsigned long session);

    // Starters: each creates its worker when the run flag is on and returns
    // at once. `session`: the session the check belongs to (a starter called
    // outside a pass: the current one).
    bool LoadPartners(unsigned long session = platform::SessionsEnded());
    bool NewMessagesCount(unsigned long session = platform::SessionsEnded());
    bool Check_Removal(unsigned long session = platform::SessionsEnded());
    bool AccountControl(unsigned long session);
    bool RefreshProductActivation(unsigned long session = platform::SessionsEnded());
    bool IsCAFeeRequest(unsigned long session = platform::SessionsEnded());
    bool IsCAFeePaid(unsigned long session = platform::SessionsEnded());
    bool Check_Partners_Request(unsigned long session = platform::SessionsEnded());
    bool WithdrawCAFeeRequest();

    // The bodies of the checks on the calling thread over `connection`, for
    // the session `session`: once it has ended, what they read changes
    // nothing.
    void partnersBody(const db::ConnectionPtr& connection, unsigned long session = platform::SessionsEnded());
    void unreadBody(const db::ConnectionPtr& connection, unsigned long session = platform::SessionsEnded());
    void removalBody(unsigned long session = platform::SessionsEnded());
    // The account control of the session `session` (platform::SessionsEnded()
    // when its pass began): once that session has ended it says and does
    // nothing more.
    void accountControlBody(const db::ConnectionPtr& connection, unsigned long session);
    void productStatesBody(const db::ConnectionPtr& connection, unsigned long session = platform::SessionsEnded());
    void feeBody(const db::ConnectionPtr& connection, FeeCheck check, unsigned long session = platform::SessionsEnded());
    int partnerRequestsBody(const db::ConnectionPtr& connection, unsigned long session = platform::SessionsEnded());
    monthlyfee::RequestResult feeRequestBody(const db::ConnectionPtr& connection);

    // The investor's session ended (window thread): every mark the checks
    // set is taken off (the badges, the delisting icon, the fee warning, the
    // automated-trading window's special-attention count and its "Withdraw
    // selected" back as they are before any check), and the partner and
    // delisting lists are emptied. What a pass of that session still finds
    // is dropped.
    void sessionEnded();

    // The last fee request's outcome (for diagnostics and tests).
    monthlyfee::RequestStatus lastFeeRequest() const { return lastFeeRequest_.load(); }

private:
    void onWindow(const std::function<void()>& call) const;
    // `call` on the window thread, only while the session `session` lasts.
    void onWindow(unsigned long session, const std::function<void()>& call) const;
    // The same for a step that may write: never while the client holds a
    // transaction (workers::RunOnWindowThreadOutsideHeldTransactions).
    void onWindowToWrite(const std::function<void()>& call) const;
    bool launch(workers::Process process, std::function<void(const db::ConnectionPtr&)> body,
                std::function<void()> noGuard = {});

    Host host_;
    workers::WorkerEnv env_;
    exchange::ExchangeCaches* caches_;
    QPointer<TForm3> mailer_;
    std::unique_ptr<TTimer10Thread> loop_;
    std::atomic<monthlyfee::RequestStatus> lastFeeRequest_{monthlyfee::RequestStatus::AlreadyAsked};
    // The session an account control is ending (window thread only): a
    // control of another pass that finds the same reason says nothing.
    unsigned long forcedLogOutSession_ = ~0UL;
};

// The program's heartbeat (nullptr before registration).
std::shared_ptr<Heartbeat> current();

// The forced-update check of the pass (the start-up registers it; none by default).
void setVersionCheck(std::function<void()> check);
bool hasVersionCheck();

// The host over the hub and the windows of `forms` (found by name).
Host hubHost(TForm73* hub, platform::Forms& forms, db::Database& database);

// Creates the heartbeat of the hub in `forms` (registerHubWindow first), the
// delisting and automated-trading notices, and links the hub's heartbeat
// start, its session end and the monthly-fee request to it. A second call
// changes nothing.
void registerHeartbeat(platform::Forms& forms, db::Database& database);

} // namespace heartbeat
