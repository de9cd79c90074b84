#pragma once
// The main window TForm1 (caption "Investor"): the login window, and the
// holder of the program-wide state for the whole run. The layer-neutral part
// of that state is core's ProgramState, which this window refers to; the
// window adds what only window-thread code uses.
//
// Start-up: main() calls FormCreate() before anything is shown; the splash
// window's timer shows this window, whose showing runs FormShow().
#include <QSystemTrayIcon>
#include <QTimer>
#include "core/connection_monitor.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/exchange_records.h"
#include "platform/registry.h"
#include "platform/window_base.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

#include <functional>

class QLabel;
class TLoginCards;
class TForm21;
namespace update { struct UpdateOutcome; }
class QCustomPlot;
class QImage;
class TCandleSeries;
struct RAddress;
struct RMixSeries;
struct LoadedPicture;
enum class KeysStatus;
enum class PictureStatus;

namespace db { class Database; }

struct RRecoveryPassword {
    QString login, Secondary_Passsword, Mail, Answer;
    // The credentials as the chain compared them: the secondary password
    // (c32) as read when it matched, the question and answer (c30, c31) and
    // the safe-box extension (c163) as read when the answer matched. The new
    // primary password is stored only while the row still holds them.
    std::optional<investor::Credentials> checked;
};

struct RIdentityVerification {
    QString DateOfBirth, PlaceOfBirth, ID_Front, ID_Back, ID_Type, ID_Valid, ID_Number, ID_Issued,
        Selfie, BTC_Balance_Initial, BTC_Balance_Origin, Salary, BusActivity, BankName, BankAddress,
        BankCurrency, BankIBAN, BankSWIFTCODE, BankBeneficiary, BankAccountPhoto;
};

// Totals over the automated-trading account's closed orders (amounts).
struct RClosedOrdersSummary {
    Decimal TotalCommissions, TotalSales, TotalCosts;
};

struct RIndividualOptions {
    QString FT_MainLayer_Start, FT_MainLayer_End, Main_Toolbar;
};

class TForm1 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm1(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm1() override;

    // The program-wide state (Options, DB, sc, Investor, caches, workers...).
    ProgramState& S;
    db::Database& Db;

    // The caches of exchange types, refilled by the refresh workers while
    // windows read them (snapshot() / replace()). Their one home is
    // exchange::ExchangeCaches; these name the process's caches.
    exchange::ExchangeCaches& Caches = exchange::ExchangeCaches::current();
    Shared<TCurrencies>& CurrencyList = Caches.CurrencyList;
    Shared<TCurrencies>& CurrencyListWithdrawable = Caches.CurrencyListWithdrawable;
    Shared<TTickerList>& TickerList = Caches.TickerList;
    Shared<TMarkets>& MarketList = Caches.MarketList;
    // The six refresh workers (DBMarketTimer, TickerTimer, MarketTimer,
    // ServerDateTimeTimer, CurrencyTimer, BannedTimer): started once per run
    // by a showing that finds the maintenance switch off; told to end when
    // this window is destroyed.
    exchange::RefreshWorkers RefreshTimers;

    // Window-thread fields.
    QString pp;                 // enciphered primary password typed at registration
    QString cKey = QStringLiteral("SOFTWARE\\Quillmont\\QuillmontClient");
    QLocale Fmt2;               // the user's locale, taken at creation
    RRecoveryPassword RecoveryPassword;
    QString strCaptcha;
    RIdentityVerification IdentityVerification;
    quint32 Flags = 0;
    RClosedOrdersSummary CO_Summary;
    RIndividualOptions IndOptions;
    bool CloseIt = false;
    QString psw;
    int Satoshi_pom = 1;
    bool NewVersionMark = false;

    // The registry values of this window ("Form1.<name>").
    platform::Registry registry() const { return platform::Registry(componentName()); }

    // Creation: offline refusal, bootstrap connection, settings, run flag,
    // attempt count, window position. Shows no message; main() turns the
    // status into the message and ends the program.
    StartStatus FormCreate();
    // How the window becomes visible: at start and after a log-out (a fresh
    // login), or because a window of the login flow returned to it.
    enum class Showing { Fresh, Return };
    // Every showing: connections, names and markers, attempt limiter,
    // installation code, maintenance switch (messages shown here); then the
    // login cards prepare a fresh login or, on a return, stay as they were.
    ShowStatus FormShow(Showing showing = Showing::Fresh);
    // A window of the login flow returns to the login window (the code
    // window's "Cancel", the recovery chain, the inheritance notice, the
    // registration chain): the window shows again as it was left (its card,
    // the captcha and both counters: the tries of the run go on counting)
    // and its 180-second login window starts again.
    void ReturnToLoginWindow();
    // The forced-update check of the showing and of the heartbeat: when the
    // service forces another version, downloads its verified setup (only
    // instance) and closes the program, setting NewVersionMark; a failure is
    // shown. nullopt when no update is forced (the run goes on).
    std::optional<update::UpdateOutcome> CheckNewVersion();

    // ---- Shared helpers over this window's state and caches (defined in
    // shell/shared_helpers.cpp; the free functions of exchange/coin_helpers.h,
    // shell/shared_helpers.h and core/investor_pictures.h do the work) ----
    QString WithdrawalControl(const QString& Symbol) const;
    Decimal GetMinTradeSize(const QString& mainC, const QString& quoteC);
    QString GetMarketAlert(const QString& mainC, const QString& quoteC);
    std::optional<Decimal> CALCULATE_Ammount(const QString& Sell_Coin, const Decimal& Sell_ammount, const QString& Buy_Coin,
                                             const Decimal& Fee) const;
    RAddress PrintAddress(const QString& ap, const QString& sc, const QString& Currency) const;
    QString GetAp() const;
    QString GetSr() const;
    KeysStatus Investor_Keys();
    TCandleSeries* PrintCandle3(const TCandles& candles, QCustomPlot* chart, const QString& interval,
                                int pointsPerPage) const;
    RMixSeries PrintCandle2(const TCandles& candles, QCustomPlot* chart, const QString& interval,
                            int pointsPerPage) const;
    // Reads the "charts in SATOSHI" switch through `satoshiSwitch` and keeps
    // the factor in Satoshi_pom.
    TCandleSeries* PrintCandle(const TCandles& candles, QCustomPlot* chart, const QString& interval, int pointsPerPage,
                               const std::function<bool()>& satoshiSwitch);
    PictureStatus InsertPictureToDb(const QString& login, const QString& DBColumn, const QString& FilePath);
    PictureStatus InsertPictureToDb2(const QString& login, const QString& DBColumn, const QImage& Image);
    LoadedPicture LoadPictureFromDB(const QString& login, const QString& DBColumn);

    // The captcha and login cards with the 180-second login window
    // (shell/login_window_cards.h); prepared by every showing.
    TLoginCards* Login = nullptr;

    // Status line while shutting down ("Quillmont is shutting down [...]");
    // enabled while a worker is listed, a click then shows the tasks window.
    platform::ClickLabel* Label16 = nullptr;
    // The tasks window listing the workers that still run.
    std::unique_ptr<TForm21> Tasks;
    QLabel* MaintenanceLabel = nullptr;
    // The running version (platform::RunningVersion); every showing copies
    // it to the About page of the settings window.
    QLabel* Label29 = nullptr;

    // The tray icon, always visible, with the program's icon; its hint is
    // "Quillmont" while the main window shows. A click (any button; also
    // while a modal window runs) marks the splash (priznak "1") and restores
    // the application (platform::restoreFromTray).
    QSystemTrayIcon* TrayIcon1 = nullptr;
    void TrayIcon1Click();
    void SetTrayHint(const QString& hint);

    // The one-second connection monitor (its Timer3): started by the first
    // showing, runs to the end of the process; writes the connection alert's
    // lines and, while the login window is active, shows or hides its controls.
    QTimer* Timer3 = nullptr;
    std::unique_ptr<db::ConnectionMonitor> Monitor;
    void StartConnectionMonitor();

    static QString caption() { return QStringLiteral("Investor"); }
    // The program's main window (created by main through platform::forms()).
    static TForm1* instance();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

signals:
    // The first showing's work is done (once per run, whatever its status).
    void firstShowingDone();

private:
    void placeFromRegistry();
    void storePosition();
    bool closing_ = false;
    bool returning_ = false;   // the showing under way is a return (ReturnToLoginWindow)
    bool shownOnce_ = false;   // the start's phases: the first showing and its end
    bool showedOnce_ = false;
};
