#pragma once
// The deposit distribution toolbar (TForm121, caption "Deposit distribution"),
// shown modally by the hub's Open_DD over the Business solutions menu. One
// row of commands above four status panels; what it offers follows from the
// investor's current request, reloaded by a refresh pass (process 63) when it
// opens, every 60 seconds and after every command. A new request is written
// by the insert worker (process 70) once the code window matched.
//
// The request rules, SQL and states live in products/dd_requests.h. The
// toolbar creates its dialogs (schema, provision, details, confirmation,
// history, expected deposit, notice, restrictions) at its own creation.
#include "platform/link.h"
#include "core/busy_window.h"
#include "core/confirmation_code_window.h"
#include "core/connection_alert_window.h"
#include "core/time_zone_hours.h"
#include "core/worker.h"
#include "products/partners_window.h"
#include "products/dd_requests.h"
#include "products/product_toolbar.h"
#include "shell/history_store.h"

#include <QPointer>

#include <atomic>
#include <functional>

class ProgramState;
class TForm122;
class TForm123;
class TForm124;
class TForm125;
class TForm128;
class TForm129;
class TForm130;
class TForm131;
namespace exchange { struct ExchangeCaches; }

class TForm121;

// Process 63: one refresh pass.
class TTimer1_ExecuteThread final : public workers::Worker {
public:
    TTimer1_ExecuteThread(TForm121* window, quint64 generation, workers::WorkerEnv env);
    ~TTimer1_ExecuteThread() override;

protected:
    void Execute() override;

private:
    QPointer<TForm121> window_;
    std::shared_ptr<std::atomic<int>> running_;
    dd::Store store_;
    QString fee_;
    quint64 generation_;
};

// Process 70: creates the request (baseline deposit, request row and the
// owner's own row), then starts a refresh pass.
class TInsertRequestThread final : public workers::Worker {
public:
    TInsertRequestThread(TForm121* window, workers::WorkerEnv env);
    ~TInsertRequestThread() override;

protected:
    void Execute() override;

private:
    QPointer<TForm121> window_;
    std::shared_ptr<std::atomic<int>> running_;
    dd::Store store_;
    dd::NewRequest values_;
    QString px_, ak_, sc_;
    TimeZoneHours timeZoneDiff_;
};

class TForm121 : public ProductToolbar {
    Q_OBJECT
public:
    TForm121(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    // The program's state and database.
    explicit TForm121(QWidget* parent = nullptr);
    ~TForm121() override;

    ProgramState& programState() const { return state_; }
    db::Database& database() const { return database_; }
    exchange::ExchangeCaches* caches = nullptr;  // the withdrawable coins (null: the program's)
    workers::WorkerEnv env() const { return {&state_, &database_}; }
    dd::Store Store() const;
    QString loginKey() const;

    // Commands.
    platform::MenuEntry NewRequestEntry;    // Image2 / Label4
    platform::MenuEntry SettingsEntry;      // Image1 / Label2 "Distribution settings"
    platform::MenuEntry InfoEntry;          // Image8 / Label16 "Request info"
    platform::MenuEntry ConfirmEntry;       // Image3 / Label5 "Confirm request"
    platform::MenuEntry CancelEntry;        // Image5 / Label11 "Cancel request"
    platform::MenuEntry BalanceEntry;       // Image10 / Label18 "My balance"
    platform::MenuEntry HistoryEntry;       // Image6 / Label13 "Request history"
    platform::MenuEntry RestrictionsEntry;  // Image4 / Label7 "Deposit restrictions"
    platform::MenuEntry CloseEntry;         // Image7 / Label15 "Close"
    // Title and status.
    QLabel* Label1 = nullptr;
    QLabel* Panel1 = nullptr;
    QLabel* Panel2 = nullptr;
    QLabel* Panel3 = nullptr;
    QLabel* Panel4 = nullptr;
    QLabel* Image15 = nullptr;  // request marker
    QLabel* Image16 = nullptr;  // my confirmation marker
    QLabel* Image11 = nullptr;  // partners' confirmations marker
    QLabel* Image20 = nullptr;  // marker beside Confirm request
    platform::ConnectionIcon* Image14 = nullptr;

    // Dialogs (children of this window).
    TForm122* Form122 = nullptr;
    TForm123* Form123 = nullptr;
    TForm124* Form124 = nullptr;
    TForm125* Form125 = nullptr;
    TForm128* Form128 = nullptr;
    TForm129* Form129 = nullptr;
    TForm130* Form130 = nullptr;
    TForm131* Form131 = nullptr;
    // Windows of other owners (set at registration; tests set their own).
    platform::Link<QPointer<TForm93>> Form93{this, "Form93"};  // partners window
    platform::Link<QPointer<QDialog>> Form126{this, "Form126"};  // deposit-distribution account window
    platform::Link<QPointer<TForm52>> Form52{this, "Form52"};  // code window
    platform::Link<QPointer<TForm58>> Form58{this, "Form58"};  // busy window
    platform::Link<QPointer<TForm54>> Form54{this, "Form54"};  // connection alert
    // Sends the "DD" code mail (set at registration; tests set their own).
    platform::Link<void()> sendCodeMail{this, "sendCodeMail"};

    // Window fields.
    int AddPriznak = 0;
    dd::RRequest request;
    QString depcurrency, depamount;  // enciphered, set by TForm129

    // Starts one refresh pass (when the run flag is on); returns at once.
    void Timer1Timer() override;
    // The passes and insert workers still running.
    int runningWorkers() const { return running_->load(); }

    // Commands (each also reached from its picture and caption).
    void NewRequest();
    // Run after a matched code for "DD": asks for the expected deposit and
    // starts the insert worker. Returns whether it started.
    bool InsertRequest();
    void DistributionSettings();
    void RequestInfo();
    void ConfirmRequest();
    dd::Status CancelRequest();
    void MyBalance();
    void RequestHistory();
    void DepositRestrictions();
    void CloseCommand() override;

    // The command states and panels as the last pass left them.
    dd::CommandStates commandStates() const;

    // Applies a pass's results on the window thread (only the newest pass).
    void ApplyPass(quint64 generation, const dd::LoadedRequest& loaded, const dd::RKey& keys);
    void ApplyReady(quint64 generation, const QString& idPointer);
    // The window-thread guard of commands: hides or shows Image14.
    bool CheckConnection();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    ProgramState& state_;
    db::Database& database_;
    history::LoadGeneration generation_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    friend class TTimer1_ExecuteThread;
    friend class TInsertRequestThread;
};
