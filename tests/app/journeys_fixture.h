#pragma once
// Investor journeys through the program as main builds it, on the demo-shaped
// seed and the sandbox exchange: each investor signs in to a program built for
// his own client (state, caches, connections) on the one database, opens his
// windows from the hub and uses them with mouse clicks and typed keys that
// reach the windows as the window system delivers them (a window that takes
// no input fails the step, naming it). Modal windows run their own loop; the
// investor acts inside it. Codes come from the mails in the outbox. A journey
// ends with the rows it wrote (value and typeof()) and the requests the
// exchange received.
#include "program_fixture.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/floating_window.h"
#include "analytics/rate_table_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/payment_card.h"
#include "core/activity_log.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "core/worker.h"
#include "devdb/seed.h"
#include "exchange/exchange_caches.h"
#include "funds/address_book_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "funds/withdrawal_window.h"
#include "onboarding/consent_window.h"
#include "onboarding/inheritance_password_window.h"
#include "onboarding/personal_registration_window.h"
#include "onboarding/registration_code_window.h"
#include "onboarding/registration_type_window.h"
#include "onboarding/secondary_password_window.h"
#include "onboarding/security_question_window.h"
#include "platform/current_row.h"
#include "platform/read_state.h"
#include "products/account_cards.h"
#include "products/balance_statement_windows.h"
#include "products/dd_requests.h"
#include "products/deposit_distribution_window.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/partners_window.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "products/swap_panel.h"
#include "products/swap_requests.h"
#include "products/swap_statements.h"
#include "shell/account_settings_window.h"
#include "shell/messages.h"
#include "shell/password_recovery_windows.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "support/client_context.h"
#include "support/window_input.h"

#include <QLineEdit>
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"
#include "trading/quick_trade_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QListWidget>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTimer>

#include <list>
#include <map>
#include <memory>
#include <source_location>

namespace apptest {

using testing_support::click;
using testing_support::clickRow;
using testing_support::clickTab;
using testing_support::retype;
using testing_support::Stored;
using testing_support::StoredRow;
using testing_support::tick;

using testing_support::showing;

// The two tables that walk the follow timers (platform::followWhileShown) of
// the program's windows: ReadsAnswerAgain the followers of a failed read
// (workers::readAgainWhileShown's, and every one named "...FollowTimer",
// which compare with the shared reads or read again only what failed),
// PeriodicReads every other one. Each follow timer falls to exactly one of
// them, whatever its name; each table fails for one of its own it does not walk.
enum class FollowTable { PeriodicReads, ReadsAnswerAgain };
inline FollowTable walkedBy(const QTimer* follow) {
    return workers::readsAgainWhileShown(follow) || follow->objectName().endsWith(QLatin1String("FollowTimer"))
               ? FollowTable::ReadsAnswerAgain
               : FollowTable::PeriodicReads;
}
// The follow timers of the program's windows that `table` walks.
inline QList<QTimer*> followTimersOf(FollowTable table) {
    QList<QTimer*> timers;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (QTimer* timer : window->findChildren<QTimer*>())
            if (platform::followsShowing(timer) && walkedBy(timer) == table) timers << timer;
    return timers;
}

// Rows by their key, each column as stored; `describe` writes them for a
// failure's output.
using Rows = std::map<QString, StoredRow>;
inline std::string describe(const Rows& rows) {
    QStringList out;
    for (const auto& [key, row] : rows) {
        QStringList cells;
        for (const Stored& s : row) cells << s.value + QLatin1Char(':') + s.type;
        out << key + QStringLiteral(" {") + cells.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

// The heartbeat's passes come soon while this lives, or until end(): a
// control of the service (a forced log-out) follows its change at once.
struct QuickHeartbeat {
    const workers::WorkerTiming saved = workers::CurrentTiming();
    QuickHeartbeat() { workers::SetTiming({200, 300, saved.shortPeriodMs}); }
    ~QuickHeartbeat() { end(); }
    void end() { workers::SetTiming(saved); }
};

// A refresh pass of the floating windows every 20 ms while this lives.
struct QuickPasses {
    const int five = FloatingWindow::FiveSeconds(), minute = FloatingWindow::Minute(), hour = FloatingWindow::Hour();
    QuickPasses() { FloatingWindow::SetPeriods(five, 20, hour); }
    ~QuickPasses() { FloatingWindow::SetPeriods(five, minute, hour); }
};

// No periodic read of the program's windows runs while this lives (a
// window's follow timers held: platform::holdFollowing), so that a read the
// test holds meanwhile is the one of the step it is for, not a pass of
// another window that came first. What a window held itself stays its own:
// only the timers this held are let go at its end.
struct PeriodicReadsHeld {
    QList<QPointer<QTimer>> held;
    PeriodicReadsHeld() {
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QTimer* timer : window->findChildren<QTimer*>())
                if (platform::followsShowing(timer) && !platform::followingHeld(timer)) {
                    platform::holdFollowing(timer, true);
                    held << timer;
                }
    }
    ~PeriodicReadsHeld() {
        for (const QPointer<QTimer>& timer : held)
            if (timer) platform::holdFollowing(timer, false);
    }
    PeriodicReadsHeld(const PeriodicReadsHeld&) = delete;
    PeriodicReadsHeld& operator=(const PeriodicReadsHeld&) = delete;
};

// No pass of the heartbeat or of the refresh workers after their first while
// this lives: made before the program is built (a fixture's constructor),
// what the test holds or turns at the exchange is met by the windows' own
// reads, never by a refresh pass that came meanwhile.
struct FirstPassesOnly {
    const workers::WorkerTiming saved = workers::CurrentTiming();
    FirstPassesOnly() { workers::SetTiming({saved.firstWaitMs, 3600000, saved.shortPeriodMs}); }
    ~FirstPassesOnly() { workers::SetTiming(saved); }
    FirstPassesOnly(const FirstPassesOnly&) = delete;
    FirstPassesOnly& operator=(const FirstPassesOnly&) = delete;
};

// Another investor's client (or another client of the same investor) beside
// the running program, on the same database: his own program state and
// connections, signed in; he acts through the functions his windows run.
struct OtherClient {
    ProgramState state;
    db::Database database;
    ~OtherClient() { database.releaseConnections(); }
    QString login() const { return state.Investor.snapshot()->login; }
    const db::ConnectionPtr& connection() const { return database.CON_4; }
};

// One trading desk as the investor reaches it: the free-trading desk or a
// Trader card (Journeys::onEveryDesk).
struct TradingDesk {
    QListWidget* list;
    OrderTicket* ticket;
    QLabel* ask;
    QLabel* bid;
    QLabel* minimum;              // "Min trade size"
    QWidget* offlineMark;
    QList<QWidget*> pricesShownIn;  // hidden while the market is OFFLINE
    QTimer* priceTimer;
    QTimer* listTimer;
    QString accountKey;           // the plain key of the account it trades
    QList<QLabel*> quoteBalanceShownIn;  // the free balance of the quote, BTC
    FreeTradingChart* chart = nullptr;  // the chart its price lines are drawn on (free trading)
};

class Journeys : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        fakes().internet.setOnline(true);
        // Every account of the configuration's sandbox, the demo's and his
        // partners', with the starting state the demo's sandbox exchange gives
        // them (addresses, deposits, withdrawals, orders).
        testing_support::openDemoSandboxAccounts(ex);
        const platform::Config& config = platform::Config::current();
        for (int n = 1; n <= 32; ++n)
            if (const QString key = config.text(QStringLiteral("sandbox/account%1_key").arg(n), {}); !key.isEmpty()) keys.insert(n, key);
    }

    void TearDown() override {
        ProgramTest::TearDown();
        fakes().clock.reset();
    }

    // The investor signs in and waits until the exchange caches are filled.
    void signIn(const QString& login, const QString& password,
                const std::source_location& where = std::source_location::current()) {
        logIn(login, password, where);
        if (HasFatalFailure()) return;
        // The exchange caches are filled, and the heartbeat's first pass has
        // brought his partners (every investor of the seed has some): a
        // person looks at the hub for a moment before he picks a partner.
        ASSERT_TRUE(waitUntil([this] {
            const exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
            return !caches.CurrencyList.snapshot()->isEmpty() && !caches.TickerList.snapshot()->isEmpty() &&
                   !caches.MarketList.snapshot()->isEmpty() && !running->PartnerList.snapshot()->isEmpty();
        }, 20000)) << "no exchange caches or no partner list after the log-in";
    }
    // The investor `login` signs in to a program built for a client of his own.
    void signInAs(const QString& login, const QString& password,
                  const std::source_location& where = std::source_location::current()) {
        stopProgram();
        clients.emplace_back();
        startProgram(clients.back());
        if (HasFatalFailure()) return;
        signIn(login, password, where);
    }

    // The exchange answers as `change` leaves them from the program's start:
    // the running program ends, `change` is made, and the program is built
    // again for a client of its own, so that none of its reads (the exchange
    // caches' first passes, which may run as soon as the login window shows)
    // took an answer from before the change. Before the investor signs in.
    void answersFromTheStart(const std::function<void()>& change,
                             const std::source_location& where = std::source_location::current()) {
        const testing_support::Step step(QStringLiteral("the program started on the changed answers"), where);
        stopProgram();
        change();
        clients.emplace_back();
        startProgram(clients.back());
    }

    // Opens a product of a hub menu: the menu's command (unless the menu
    // shows already, as it does again when a product run from it closes),
    // then the product's. A product run modally returns when its window has
    // closed.
    void openFromMenu(platform::MenuEntry TForm73::*menuCommand, QWidget* menu, const platform::MenuEntry& product,
                      const std::source_location& where = std::source_location::current()) {
        if (!menu->isVisible()) {
            ASSERT_TRUE(click((hub->*menuCommand).caption, {}, {}, where));
        }
        ASSERT_TRUE(menu->isVisible());
        ASSERT_TRUE(click(product.caption, {}, {}, where));
    }

    // The plain swap-balance key of `login`, as the exchange receives it.
    QString swapKeyOf(const QString& login) {
        const auto client = clientOf(login);
        const sbreq::RKey stored =
            sbreq::Load_Keys(client->connection(), client->state.DB.Investors, investor::loginKey(login));
        return UnwrapKeyPair(stored.px, stored.ak, stored.sc).key;
    }
    // Clicks the market of `coin` against BTC in a desk's market list.
    static bool pickMarket(QListWidget* list, const QString& coin) {
        const QRegularExpression named(QLatin1Char('^') + coin + QStringLiteral("(?![A-Z0-9])"));
        for (int i = 0; i < list->count(); ++i)
            if (named.match(list->item(i)->text()).hasMatch()) return clickRow(list, i);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        ADD_FAILURE() << "no market of " << coin.toStdString() << " in the list: " << shown.join(QLatin1Char('|')).toStdString();
        return false;
    }
    // A product's window opened from its menu (a hub menu, the Utilities
    // toolbar included), once it shows and `ready` holds (its first read in).
    void openShown(platform::MenuEntry TForm73::*menuCommand, QWidget* menu, const platform::MenuEntry& product,
                   QWidget* window, const std::function<bool()>& ready = {},
                   const std::source_location& where = std::source_location::current()) {
        ASSERT_NO_FATAL_FAILURE(openFromMenu(menuCommand, menu, product, where));
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && (!ready || ready()); }, 20000)) << said();
        settle();
    }
    // The address book opened from the Utilities toolbar, once it shows.
    void openAddressBook(const std::source_location& where = std::source_location::current()) {
        auto* utilities = platform::forms().get<TForm141>();
        ASSERT_NO_FATAL_FAILURE(
            openShown(&TForm73::utilities, utilities, utilities->AddressBook, platform::forms().get<TForm158>(), {}, where));
    }
    // A personal registration from the login card's new-account command up to
    // its welcome: Nora Newman of Austria, with `referral` and a safe-box
    // password `extension` when given; `atCodeWindow` runs in the code window
    // before the mailed code is typed.
    struct Newcomer {
        QString login = QStringLiteral("NoraN"), password = QStringLiteral("Primary-1!");
        QString mail = QStringLiteral("nora@example.org"), referral, extension;
        QString inheritance = QStringLiteral("Heir-22#"), secondary = QStringLiteral("Second-33$");
        // Inheritance passwords typed before `inheritance`, each refused and emptied at its entry.
        QStringList refusedInheritance;
    };
    void registerPersonal(const Newcomer& who, const std::function<void(TForm4*, const QString& code)>& atCodeWindow = {},
                          const std::source_location& where = std::source_location::current()) {
        const testing_support::Step step(QStringLiteral("the registration of ") + who.login, where);
        QString code;
        ASSERT_NO_FATAL_FAILURE(toRegistrationCode(who, code));
        if (atCodeWindow) ASSERT_NO_FATAL_FAILURE(atCodeWindow(platform::forms().get<TForm4>(), code));
        ASSERT_NO_FATAL_FAILURE(toSecondaryPassword(who, code));
        ASSERT_TRUE(click(showing<TForm11>()->continueEntry.caption));
        ASSERT_TRUE(waitUntil([] { return fakes().dialogs.texts().contains(QStringLiteral("Welcome to Quillmont. Log to Your new account.")); },
                              10000))
            << said();
    }
    // The steps of a registration: from the login card's new-account command
    // to the code window, its form accepted (`code`: the mailed code) ...
    void toRegistrationCode(const Newcomer& who, QString& code) {
        TLoginCards& cards = *main->Login;
        ASSERT_NO_FATAL_FAILURE(toLoginCard());
        ASSERT_TRUE(click(cards.Label4));
        auto* kind = showing<TForm89>();
        ASSERT_NE(kind, nullptr) << said();
        onModal[QStringLiteral("Form152")] = [](QDialog* d) {
            auto* consent = static_cast<TForm152*>(d);
            tick(consent->CheckBox1);
            click(consent->continueEntry.caption);
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(click(kind->personal.caption));
        auto* form = showing<TForm2>();
        ASSERT_NE(form, nullptr) << said();
        typed = {who.login};
        ASSERT_TRUE(click(form->EditLogin));
        ASSERT_NO_FATAL_FAILURE(onKeyboard(form, QStringLiteral("Edit2"), who.password));
        ASSERT_NO_FATAL_FAILURE(onKeyboard(form, QStringLiteral("Edit3"), who.password));
        ASSERT_NO_FATAL_FAILURE(onKeyboard(form, QStringLiteral("Edit6"), who.mail));
        if (!who.extension.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(onKeyboard(form, QStringLiteral("Edit10"), who.extension));
            ASSERT_NO_FATAL_FAILURE(onKeyboard(form, QStringLiteral("Edit11"), who.extension));
        }
        QList<std::pair<QWidget*, QString>> boxes{{form->EditName, QStringLiteral("Nora")},
                                                  {form->EditSurname, QStringLiteral("Newman")},
                                                  {form->ComboGender, QStringLiteral("Female")},
                                                  {form->EditMobile, QStringLiteral("+43 660 1")},
                                                  {form->EditAddress, QStringLiteral("1 New Street")},
                                                  {form->ComboCountry, QStringLiteral("Austria")}};
        if (!who.referral.isEmpty()) boxes.append({form->EditReferral, who.referral});
        for (const auto& [box, text] : boxes) {
            if (auto* combo = qobject_cast<QComboBox*>(box)) {
                ASSERT_TRUE(testing_support::choose(combo, text));
            } else {
                ASSERT_TRUE(click(box));
                ASSERT_TRUE(testing_support::type(box, text));
            }
        }
        ASSERT_EQ(form->EditLogin->text(), who.login);
        ASSERT_EQ(form->ComboCountry->currentText(), QStringLiteral("Austria"));
        ASSERT_TRUE(click(form->continueEntry.caption));
        auto* codeWindow = platform::forms().get<TForm4>();
        ASSERT_TRUE(waitUntil([&] { return codeWindow->isVisible(); }, 10000)) << said();
        code = mailedCode(who.mail);
        ASSERT_EQ(code.size(), 6);
    }
    // ... then the code typed, the security question, the inheritance
    // password and the secondary password typed in its window (its
    // "Continue" is the journey's).
    void toSecondaryPassword(const Newcomer& who, const QString& code) {
        auto* codeWindow = platform::forms().get<TForm4>();
        for (const QChar c : code) ASSERT_TRUE(click(codeWindow->digits[c.digitValue()]));
        auto* question = showing<TForm10>();
        ASSERT_NE(question, nullptr) << said();
        ASSERT_TRUE(click(question->EditQuestion));
        ASSERT_TRUE(testing_support::type(question->EditQuestion, QStringLiteral("First pet?")));
        ASSERT_NO_FATAL_FAILURE(onKeyboard(question, QStringLiteral("Edit2"), QStringLiteral("RexDog")));
        ASSERT_NO_FATAL_FAILURE(onKeyboard(question, QStringLiteral("Edit3"), QStringLiteral("RexDog")));
        ASSERT_TRUE(click(question->continueEntry.caption));
        auto* heir = showing<TForm60>();
        ASSERT_NE(heir, nullptr) << said();
        for (const QString& refused : who.refusedInheritance) {
            typed = {refused};
            ASSERT_TRUE(click(heir->KeyPassword));
            EXPECT_TRUE(heir->psw_l5.isEmpty() && heir->L5->text().isEmpty()) << "kept: " << refused.toStdString();
        }
        typed = {who.inheritance};
        ASSERT_TRUE(click(heir->KeyPassword));
        typed = {who.inheritance};
        ASSERT_TRUE(click(heir->KeyRetype));
        ASSERT_TRUE(click(heir->continueEntry.caption));
        auto* second = showing<TForm11>();
        ASSERT_NE(second, nullptr) << said();
        ASSERT_NO_FATAL_FAILURE(onKeyboard(second, QStringLiteral("Edit1"), who.secondary));
        ASSERT_NO_FATAL_FAILURE(onKeyboard(second, QStringLiteral("Edit2"), who.secondary));
    }
    // A keyboard field of a registration window opens the on-screen keyboard
    // when it or its picture is clicked: its picture, the keyboard typing `text`.
    void onKeyboard(QWidget* window, const QString& field, const QString& text) {
        typed = {text};
        auto* key = window->findChild<platform::ClickLabel*>(field + QStringLiteral("Keyboard"));
        ASSERT_NE(key, nullptr) << field.toStdString();
        click(key);
    }
    // Types `text` into a field of the account settings window through its keyboard picture.
    void typeInto(QLineEdit* field, const QString& text) {
        auto* key = field->parentWidget()->findChild<platform::ClickLabel*>(field->objectName() + QStringLiteral("Keyboard"));
        ASSERT_TRUE(key) << field->objectName().toStdString();
        typed = {text};
        ASSERT_TRUE(click(key)) << said();
        ASSERT_EQ(field->text(), text);
    }
    // Options, then "Change password": the check page.
    TForm7* openChangePassword() {
        auto* settings = platform::forms().get<TForm7>();
        EXPECT_TRUE(click(hub->optionsCommand.caption)) << said();
        EXPECT_TRUE(waitUntil([&] { return settings->isVisible(); }, 20000)) << said();
        EXPECT_TRUE(click(settings->ChangePasswordEntry.caption)) << said();
        EXPECT_EQ(settings->currentFrame(), QStringLiteral("frame121"));
        // The card's question is read off the window thread.
        EXPECT_TRUE(testing_support::waitForWindowReads()) << said();
        return settings;
    }
    // A field of a window of the recovery chain typed through its keyboard picture `key`.
    void typeThrough(QWidget* window, const char* key, const QString& text) {
        auto* picture = window ? window->findChild<platform::ClickLabel*>(QString::fromLatin1(key)) : nullptr;
        ASSERT_TRUE(picture) << key;
        typed = {text};
        ASSERT_TRUE(click(picture)) << said();
    }
    template <class W>
    static W* chainWindow() { return qobject_cast<W*>(recovery::CurrentChainWindow()); }
    // Logged out, "Forgot password" on the login window and the chain given
    // the login, address, secondary password and answer: the new-password window.
    TForm17* recoverUpToNewPassword(const QString& login, const QString& mail, const QString& secondary,
                                    const QString& answer) {
        toLoginCard();
        EXPECT_TRUE(click(main->Login->Label26)) << "Forgot password";
        typeThrough(chainWindow<TForm14>(), "Image1", login);
        if (auto* w = chainWindow<TForm14>()) EXPECT_TRUE(retype(w->Edit2, mail));
        // The secondary password and the answer are checked by reads off the
        // window thread (the question too): each step once they answered.
        typeThrough(chainWindow<TForm15>(), "Image3", secondary);
        EXPECT_TRUE(testing_support::waitForWindowReads()) << said();
        typeThrough(chainWindow<TForm16>(), "Image3", answer);
        EXPECT_TRUE(testing_support::waitForWindowReads()) << said();
        return chainWindow<TForm17>();
    }
    // The free-trading desk opened from the Daily solutions menu, once its
    // market list is read; with `coin`, then its market of `coin` against
    // BTC clicked.
    void openFreeTrading(const QString& coin = {}, const std::source_location& where = std::source_location::current()) {
        auto* daily = platform::forms().get<TForm133>();
        auto* ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->freeTrading, ft,
                                          [ft] { return ft->ControlList1->count() > 0; }, where));
        if (coin.isEmpty()) return;
        ASSERT_TRUE(pickMarket(ft->ControlList1, coin));
        settle();
    }
    // The free-trading desk opened, then its holdings (what
    // `onModal["Form80"]` does inside them).
    void openHoldingsFromFreeTrading(const std::source_location& where = std::source_location::current()) {
        ASSERT_NO_FATAL_FAILURE(openFreeTrading({}, where));
        ASSERT_TRUE(click(platform::forms().get<TForm77>()->balance.caption, {}, {}, where)) << said();
    }
    // The free-trading desk opened on its market of `coin` against BTC, its
    // second tab, then its Deposit: `inside` runs in the crypto deposit
    // window TForm81, which is closed afterwards.
    void inFreeTradingDeposit(const QString& coin, const std::function<void(TForm81*)>& inside,
                              const std::source_location& where = std::source_location::current()) {
        auto* ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(openFreeTrading(coin, where));
        ASSERT_TRUE(clickTab(ft->PageControl1, 1));
        bool ran = false;
        onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
            ran = true;
            inside(static_cast<TForm81*>(d));
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(ft->deposit.caption, {}, {}, where)) << said();
        onModal.erase(QStringLiteral("Form81"));
        EXPECT_TRUE(ran) << "the crypto deposit window did not run / " << said();
    }
    // `command` clicked on a list card (an entry, a filter, a delete):
    // returns once `card` shows the list it loaded after the click.
    template <class Card>
    void listedAfter(QWidget* command, Card* card, const std::source_location& where = std::source_location::current()) {
        const int loads = card->loadsShown();
        ASSERT_TRUE(click(command, {}, {}, where));
        ASSERT_TRUE(waitUntil([&] { return card->loadsShown() > loads; }, 20000)) << said();
        settle();
    }
    // A Trader card (`frame`) opened by its entry, once its shown market list
    // has more than `moreThan` markets; with `coin`, then its market of
    // `coin` against BTC clicked.
    void openTraderCard(QWidget* entry, TFrame162* frame, const QString& coin = {}, int moreThan = 0,
                        const std::source_location& where = std::source_location::current()) {
        ASSERT_TRUE(click(entry, {}, {}, where)) << said();
        ASSERT_TRUE(waitUntil([&] { return frame->ControlList1->isVisible() && frame->ControlList1->count() > moreThan; },
                              20000))
            << frame->ControlList1->count() << " markets / " << said();
        settle();
        if (coin.isEmpty()) return;
        ASSERT_TRUE(pickMarket(frame->ControlList1, coin));
        settle();
    }
    // A product account window's Trader card opened by its entry, once its
    // shown market list has more than `moreThan` markets.
    TFrame162* openTraderCard(QDialog* accountWindow, int moreThan = 0) {
        auto* account = static_cast<TForm126*>(accountWindow);
        settle();
        openTraderCard(account->entry(account::Entry::Trader).caption, account->Frame1601, {}, moreThan);
        return account->Frame1601;
    }
    // The plain key of a product account whose key pair is stored as `stored`.
    QString plainKey(const QString& stored) const { return GetKey(running->Investor.snapshot()->prefix, stored); }

    // A Trader card as a desk.
    TradingDesk frameDesk(TFrame162* f) {
        return {f->ControlList1, f->Ticket, f->Label20, f->Label22, f->Label61, f->IconOffline, {f->TicketColumn},
                f->Timer1, f->Timer2, plainKey(f->AK_Glob), {f->Ticket->Label44}};
    }
    // `check` on each desk, opened on ADA-BTC. The demo signs in with the
    // safe box's extension.
    void onEveryDesk(const std::function<void(const TradingDesk&)>& check) {
        ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7")));
        auto* daily = platform::forms().get<TForm133>();
        {
            SCOPED_TRACE("the consumer account's Trader card");
            auto* ca = platform::forms().get<TForm94>();
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
            auto* frame = ca->findChild<TFrame162*>();
            ASSERT_TRUE(frame);
            ASSERT_NO_FATAL_FAILURE(
                openTraderCard(ca->entry(consumer_account::Entry::Trader).caption, frame, QStringLiteral("ADA")));
            check(frameDesk(frame));
            EXPECT_TRUE(click(ca->Label140));
            settle();
        }
        {
            SCOPED_TRACE("the safe box's Trader card");
            auto* box = platform::forms().get<TForm136>();
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                              [box] { return box->cards->loadsRunning() == 0; }));
            ASSERT_NO_FATAL_FAILURE(
                openTraderCard(box->menu.find(QStringLiteral("Trader")).caption, box->Frame1571, QStringLiteral("ADA")));
            check(frameDesk(box->Frame1571));
            EXPECT_TRUE(click(box->Label53));
            settle();
        }
        {
            SCOPED_TRACE("the swap-balance account's Trader card");
            if (daily->isVisible()) click(daily->closeCommand.caption);
            inSwapBalanceAccount([&](TForm112* sb) {
                ASSERT_NO_FATAL_FAILURE(
                    openTraderCard(sb->entry(account::Entry::Trader).caption, sb->Frame1591, QStringLiteral("ADA")));
                check(frameDesk(sb->Frame1591));
            });
        }
        {
            SCOPED_TRACE("the deposit-distribution account's Trader card");
            inDistributionAccount([&](TForm126* dd) {
                ASSERT_NO_FATAL_FAILURE(
                    openTraderCard(dd->entry(account::Entry::Trader).caption, dd->Frame1601, QStringLiteral("ADA")));
                check(frameDesk(dd->Frame1601));
            });
        }
        {
            SCOPED_TRACE("the free-trading desk");
            auto* ft = platform::forms().get<TForm77>();
            onlyHub();
            ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
            check({ft->ControlList1, ft->Ticket, ft->Label20, ft->Label22, ft->Label61, ft->Image5,
                   {ft->Panel2, ft->Panel3}, ft->Timer1, ft->Timer2,
                   plainKey(running->Investor.snapshot()->AK_FT_ReadTrade), {ft->Label44, ft->Label23}, ft->Chart});
            EXPECT_TRUE(click(ft->closeEntry.caption));
            settle();
        }
    }
    // The keys of the grid's rows as its follower reads them.
    static QStringList gridKeys(QTableWidget* grid) {
        QStringList out;
        platform::CurrentRowFollower* rows = platform::followerOf(grid);
        for (int r = 0; r < grid->rowCount(); ++r) out << (rows ? rows->keyOf(r) : QString());
        return out;
    }
    static int rowOf(QTableWidget* grid, const QString& key) { return int(gridKeys(grid).indexOf(key)); }
    // Every window but the main window and the hub goes.
    // The text of `box` emptied as a person does: a click, everything selected, Backspace.
    static bool cleared(QLineEdit* box) {
        return testing_support::click(box) && testing_support::key(box, Qt::Key_A, Qt::ControlModifier) &&
               testing_support::key(box, Qt::Key_Backspace);
    }
    void onlyHub() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != hub && w != main) w->hide();
        if (!hub->isVisible()) hub->show();
        settle();
    }

    // `inside` runs in the modal window W named `name` that `open` opens (a
    // click, as the investor's), once it settles; the window is then closed.
    template <class W>
    void inModal(const QString& name, const std::function<void()>& open, const std::function<void(W*)>& inside) {
        bool ran = false;
        onModal[name] = [&](QDialog* d) {
            ran = true;
            settle();
            inside(static_cast<W*>(d));
            return int(QDialog::Rejected);
        };
        open();
        onModal.erase(name);
        EXPECT_TRUE(ran) << name.toStdString() << " did not run / " << said();
    }

    // `inside` runs in the swap-balance account window, opened by the
    // toolbar's "My balance" once the toolbar has read the investor's request.
    void inSwapBalanceAccount(const std::function<void(TForm112*)>& inside) {
        inModal<TForm112>(
            QStringLiteral("Form112"),
            [&] {
                onSwapBalanceToolbar([&](TForm109* toolbar) {
                    ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
                    ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("My balance")).caption));
                });
            },
            inside);
    }
    // `inside` runs in the deposit-distribution account window, opened by the
    // toolbar's Balance.
    void inDistributionAccount(const std::function<void(TForm126*)>& inside) {
        inModal<TForm126>(
            QStringLiteral("Form126"),
            [&] { onDistributionToolbar([&](TForm121* toolbar) { ASSERT_TRUE(click(toolbar->BalanceEntry.caption)); }); },
            inside);
    }

    // Opens the swap-balance toolbar from the Business solutions menu; `inside`
    // runs in its modal loop, and its Close ends it.
    void onSwapBalanceToolbar(const std::function<void(TForm109*)>& inside) {
        bool ran = false;
        onModal[QStringLiteral("Form109")] = [&](QDialog* d) {
            ran = true;
            auto* toolbar = static_cast<TForm109*>(d);
            inside(toolbar);
            if (toolbar->isVisible()) click(toolbar->closeCommand);
            return int(QDialog::Rejected);
        };
        auto* business = platform::forms().get<TForm134>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::businessSolutions, business, business->swapBalance));
        EXPECT_TRUE(ran) << "the swap-balance toolbar did not run / " << said();
        onModal.erase(QStringLiteral("Form109"));
    }
    // Opens the deposit-distribution toolbar from the Business solutions menu;
    // `inside` runs in its modal loop once `ready` holds (by default once its
    // first pass is in), and its Close ends it.
    // The swap-balance toolbar's "Confirm my balance": the statement runs its
    // control; `inside` runs in it once the control is done.
    void ownStatement(TForm109* toolbar, const std::function<void(TForm115*)>& inside) {
        bool ran = false;
        onModal[QStringLiteral("Form115")] = [&](QDialog* d) {
            ran = true;
            auto* statement = static_cast<TForm115*>(d);
            EXPECT_TRUE(waitUntil([statement] { return statement->Label5->text() != QLatin1String("please wait"); }, 20000));
            settle();
            inside(statement);
            return int(QDialog::Rejected);
        };
        EXPECT_TRUE(click(toolbar->commands.find(QStringLiteral("Confirm my balance")).caption)) << said();
        onModal.erase(QStringLiteral("Form115"));
        EXPECT_TRUE(ran) << "the statement did not run / " << said();
    }
    void onDistributionToolbar(const std::function<void(TForm121*)>& inside,
                               const std::function<bool(TForm121*)>& ready = {}) {
        bool ran = false;
        onModal[QStringLiteral("Form121")] = [&](QDialog* d) {
            ran = true;
            auto* toolbar = static_cast<TForm121*>(d);
            EXPECT_TRUE(waitUntil([&] { return ready ? ready(toolbar) : toolbar->BalanceEntry.caption->isEnabled(); }, 20000))
                << "the toolbar shows request " << toolbar->request.requestId().toStdString() << " / " << said();
            settle();
            inside(toolbar);
            if (toolbar->isVisible()) click(toolbar->CloseEntry.caption);
            return int(QDialog::Rejected);
        };
        auto* business = platform::forms().get<TForm134>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::businessSolutions, business, business->depositDistribution));
        EXPECT_TRUE(ran) << "the deposit-distribution toolbar did not run / " << said();
        onModal.erase(QStringLiteral("Form121"));
    }

    // The demo signs in and opens the consumer account from the Daily
    // solutions menu; returns once it shows and its first loads are done.
    void openConsumerAccountAsDemo(const std::source_location& where = std::source_location::current()) {
        signIn(QStringLiteral("demo"), devdb::Demo().password, where);
        ASSERT_FALSE(HasFatalFailure());
        auto* daily = platform::forms().get<TForm133>();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount,
                                          platform::forms().get<TForm94>(), {}, where));
    }

    // The consumer account's New payment card: `amount` of `coin` (BTC
    // 0.004 unless named) to the first partner, the amount confirmed.
    consumer_account::PaymentCard* paymentCard(TForm94* ca, const QString& coin = QStringLiteral("BTC"),
                                               const QString& amount = QStringLiteral("0.004")) {
        consumer_account::PaymentCard* pay = ca->payment;
        EXPECT_TRUE(click(ca->entry(consumer_account::Entry::NewPayment).caption));
        EXPECT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000)) << said();
        EXPECT_TRUE(testing_support::choose(pay->ComboBox2, coin));
        settle();
        EXPECT_TRUE(retype(pay->NumberBox1, amount));
        if (!pay->CheckBox2->isChecked()) click(pay->CheckBox2);
        return pay;
    }

    // The demo opens the consumer account and its Crypto deposit card;
    // returns the card once its commands show.
    consumer_account::CryptoDepositCard* openConsumerCryptoDeposit(
        const std::source_location& where = std::source_location::current()) {
        openConsumerAccountAsDemo(where);
        if (HasFatalFailure()) return nullptr;
        auto* ca = platform::forms().get<TForm94>();
        consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
        EXPECT_TRUE(click(ca->entry(consumer_account::Entry::CryptoDeposit).caption)) << said();
        EXPECT_TRUE(waitUntil([&] { return card->showAll.caption->isVisible(); }, 20000)) << said();
        settle();
        return card;
    }

    // In the holdings window: its balances tab, once the balances read
    // lists `coin`, and the coin's row clicked. False (the failure added)
    // when the row never comes or the click does not choose it.
    bool chooseHoldingsRow(TForm80* holdings, const QString& coin) {
        QTableWidget* grid = holdings->BalanceGrid;
        // The window opens on the tab it showed last: the balances.
        if (holdings->PageControl1->currentIndex() != 0) {
            EXPECT_TRUE(testing_support::clickTab(holdings->PageControl1, 0));
        }
        int row = -1;
        EXPECT_TRUE(waitUntil([&] {
            for (int r = 0; r < grid->rowCount() && row < 0; ++r)
                if (grid->item(r, 0) && grid->item(r, 0)->text() == coin) row = r;
            return row >= 0;
        }, 20000)) << "no " << coin.toStdString() << " row in the balances";
        if (row < 0 || !clickRow(grid, row)) return false;
        EXPECT_EQ(holdings->SelectedCurrency->text(), coin);
        return holdings->SelectedCurrency->text() == coin;
    }

    // The demo investor, signed in, withdraws `coin` from his free-trading
    // account (Free trading, Balance, the coin's row, Withdraw, the mailed
    // code); `inWindow` runs in the withdrawal window.
    // `beforeWithdraw` runs once the coin's row is chosen, before Withdraw;
    // `codeShown` once the code window shows, before the code is entered;
    // `afterWithdrawal` in the holdings once the withdrawal window closed.
    void withdrawFromFreeTrading(const QString& coin, const std::function<void(WithdrawalWindow*)>& inWindow,
                                 const std::function<void()>& beforeWithdraw = {},
                                 const std::function<void(TForm80*, TForm52*)>& codeShown = {},
                                 const std::function<void(TForm80*)>& afterWithdrawal = {}) {
        auto* code = platform::forms().get<TForm52>();
        bool opened = false;
        onModal[QStringLiteral("Form86")] = [&](QDialog* d) {
            opened = true;
            settle();
            inWindow(static_cast<WithdrawalWindow*>(d));
            return int(QDialog::Rejected);
        };
        onModal[QStringLiteral("Form80")] = [&](QDialog* d) {
            auto* holdings = static_cast<TForm80*>(d);
            if (!chooseHoldingsRow(holdings, coin)) return int(QDialog::Rejected);
            if (beforeWithdraw) beforeWithdraw();
            EXPECT_TRUE(click(holdings->withdrawEntry.caption)) << said();
            if (codeShown) {
                EXPECT_TRUE(waitUntil([code] { return code->isVisible(); }, 10000)) << said();
                codeShown(holdings, code);
            }
            enterCode(code, devdb::Demo().secondaryPassword);
            settle();
            if (afterWithdrawal) afterWithdrawal(holdings);
            return int(QDialog::Rejected);
        };
        ASSERT_NO_FATAL_FAILURE(openHoldingsFromFreeTrading());
        onModal.erase(QStringLiteral("Form86"));
        onModal.erase(QStringLiteral("Form80"));
        ASSERT_TRUE(opened) << said();
    }

    // The regular-savings window's Withdraw (the window opened from the
    // Investment solutions menu unless it shows), the mailed code, then
    // `inWindow` in the withdrawal window TForm75 once it shows; the window
    // is closed afterwards unless it closed itself.
    void withdrawFromRegularSavings(const std::function<void(TForm75*)>& inWindow) {
        auto* investment = platform::forms().get<TForm132>();
        auto* rs = platform::forms().get<TForm74>();
        bool opened = false;
        onModal[QStringLiteral("Form75")] = [&](QDialog* d) {
            opened = true;
            settle();
            inWindow(static_cast<TForm75*>(d));
            return int(QDialog::Rejected);
        };
        if (!rs->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
        }
        ASSERT_TRUE(click(rs->withdraw.caption)) << said();
        ASSERT_NO_FATAL_FAILURE(enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword));
        EXPECT_TRUE(waitUntil([&] { return opened; }, 20000)) << said();
        onModal.erase(QStringLiteral("Form75"));
    }

    // Automated trading opened from the Investment solutions menu unless it
    // shows, and a position with profit to withdraw chosen in its list
    // ("Withdraw selected" offered for it).
    TForm6* chooseProfitPosition(const std::source_location& where = std::source_location::current()) {
        auto* investment = platform::forms().get<TForm132>();
        auto* at = platform::forms().get<TForm6>();
        if (!at->isVisible()) {
            openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at,
                      [at] { return at->ControlList4->rowCount() > 0; }, where);
            if (::testing::Test::HasFatalFailure()) return at;
        }
        for (int r = 0; r < at->ControlList4->rowCount(); ++r) {
            EXPECT_TRUE(clickRow(at->ControlList4, r));
            settle();
            if (waitUntil([&] { return at->Label39->isVisible() && at->Label39->isEnabled(); }, 3000) &&
                at->WithdrawalNetProfit.toDouble() > 0)
                return at;
        }
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no position with profit to withdraw";
        return at;
    }
    // A position with profit chosen, `beforeWithdraw` run, then "Withdraw
    // selected", the mailed code and `inWindow` in the profit withdrawal
    // window TForm49 once it shows; closed afterwards unless it closed itself.
    void withdrawProfit(const std::function<void(TForm49*)>& inWindow, const std::function<void()>& beforeWithdraw = {},
                        const std::source_location& where = std::source_location::current()) {
        TForm6* at = chooseProfitPosition(where);
        if (::testing::Test::HasFailure()) return;
        bool opened = false;
        onModal[QStringLiteral("Form49")] = [&](QDialog* d) {
            opened = true;
            settle();
            inWindow(static_cast<TForm49*>(d));
            return int(QDialog::Rejected);
        };
        if (beforeWithdraw) beforeWithdraw();
        EXPECT_TRUE(click(at->Label39, {}, {}, where)) << said();
        enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword);
        EXPECT_TRUE(waitUntil([&] { return opened; }, 20000)) << said();
        onModal.erase(QStringLiteral("Form49"));
    }

    // Automated trading opened from the Investment solutions menu unless it
    // shows, then its Options: `inside` runs in the options window TForm102,
    // which is closed afterwards unless it closed itself.
    void inAutomatedTradingOptions(const std::function<void(TForm102*)>& inside,
                                   const std::source_location& where = std::source_location::current()) {
        auto* investment = platform::forms().get<TForm132>();
        auto* at = platform::forms().get<TForm6>();
        if (!at->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(
                openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at, {}, where));
        }
        bool ran = false;
        onModal[QStringLiteral("Form102")] = [&](QDialog* d) {
            ran = true;
            auto* options = static_cast<TForm102*>(d);
            settle();
            inside(options);
            if (options->isVisible()) click(options->closeCommand.caption);
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(at->LabelOptions, {}, {}, where)) << said();
        onModal.erase(QStringLiteral("Form102"));
        EXPECT_TRUE(ran) << "the options window did not run / " << said();
    }

    // The Utilities toolbar opened from the hub unless it shows, then its
    // Screen layout: `act` runs in the screen layout toolbar TForm145, whose
    // layout is closed afterwards.
    void inScreenLayout(const std::function<void(TForm145*)>& act,
                        const std::source_location& where = std::source_location::current()) {
        auto* utilities = platform::forms().get<TForm141>();
        if (!utilities->isVisible()) {
            ASSERT_TRUE(click(hub->utilities.caption, {}, {}, where)) << said();
            ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
        }
        bool ran = false;
        onModal[QStringLiteral("Form145")] = [&](QDialog* dialog) {
            ran = true;
            auto* layout = static_cast<TForm145*>(dialog);
            act(layout);
            layout->Close_Layout();
            return int(QDialog::Rejected);
        };
        EXPECT_TRUE(click(utilities->ScreenLayout.caption, {}, {}, where));
        onModal.erase(QStringLiteral("Form145"));
        EXPECT_TRUE(ran) << "the screen layout toolbar did not run / " << said();
    }
    // The layout's ASK-BID table command: `table` is the table it opened,
    // beside those the layout had.
    void newAskBidTable(TForm145* layout, TForm147*& table) {
        const auto tables = layout->windows(layout::Kind::RateTable);
        ASSERT_TRUE(click(layout->AskBid.caption));
        const auto opened = layout->windows(layout::Kind::RateTable);
        ASSERT_EQ(opened.size(), tables.size() + 1);
        table = qobject_cast<TForm147*>(opened.last());
        ASSERT_TRUE(table && !tables.contains(opened.last()));
    }
    // `market` added to an ask-bid table on its second tab (its quote, then
    // its coin, then Add), as the table confirms it.
    void addMarket(TForm147* table, const QString& market) {
        ASSERT_TRUE(clickTab(table->PageControl1, 1));
        ASSERT_TRUE(testing_support::choose(table->ComboBox4, rates::QuoteOf(market)));
        ASSERT_TRUE(testing_support::choose(table->ComboBox1, market.section(QLatin1Char('-'), 0, 0)));
        const qsizetype said0 = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(table->Add.caption));
        ASSERT_TRUE(saysSince(said0, QStringLiteral("New market added"))) << said();
    }
    // The sandbox exchange's own figure `key` of `market`, as an ask-bid
    // table formats it.
    QString sandboxFigure(const QString& market, const char* key) {
        for (const QJsonValue& t : ex.exchange().tickers())
            if (t.toObject().value(QStringLiteral("symbol")).toString() == market)
                return rates::FormatRate(t.toObject().value(QLatin1String(key)).toString(), rates::QuoteOf(market));
        return QString();
    }

    // The hub's Partners command: the partners window, once its list shows
    // more than one partner and its workers are done.
    TForm93* openPartners(const std::source_location& where = std::source_location::current()) {
        const testing_support::Step step(QStringLiteral("the partners window opened"), where);
        auto* partners = platform::forms().get<TForm93>();
        EXPECT_TRUE(click(hub->partners.caption));
        EXPECT_TRUE(waitUntil(
            [&] { return partners->isVisible() && partners->StringGrid1->rowCount() > 1 && partners->runningWorkers() == 0; },
            20000))
            << said();
        return partners;
    }

    // The code window, once it shows: the code of the mail just sent to the
    // investor typed on its keypad, then the secondary password typed on the
    // on-screen keyboard its keyboard picture opens.
    void enterCode(CodeEntryWindow* window, const QString& secondaryPassword,
                   const std::source_location& where = std::source_location::current()) {
        const testing_support::Step step(QStringLiteral("the code entered on ") + window->objectName(), where);
        ASSERT_TRUE(waitUntil([window] { return window->isVisible(); }, 10000))
            << window->objectName().toStdString() << " did not show / " << said();
        const QString address = Decipher(running->Investor.snapshot()->Mail);
        const QString code = mailedCode(address);
        ASSERT_FALSE(code.isEmpty()) << "no code mail to " << address.toStdString();
        for (const QChar digit : code) ASSERT_TRUE(click(window->digitKeys[digit.digitValue()]));
        typed = {secondaryPassword};
        ASSERT_TRUE(click(window->Image3));
    }

    // The next order sent to the exchange (a POST of orders) meets `trap`;
    // the orders after it are answered as ever.
    void nextOrderMeets(testing_support::SandboxTrap trap) {
        trap.method = "POST";
        trap.times = 1;
        ex.setTrap(ex.path(QStringLiteral("orders")), trap);
    }

    QList<testing_support::SandboxRequest> requestsTo(const QString& method, const QString& relative) const {
        QList<testing_support::SandboxRequest> out;
        for (const auto& r : ex.requests())
            if (r.method == method.toLatin1() && r.path.startsWith(ex.path(relative))) out << r;
        return out;
    }

    // The withdrawal confirmation mails in the outbox, each as written (oldest first).
    QStringList confirmationMails() const {
        QStringList mails;
        const QDir dir(outbox.path());
        for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString mail = QString::fromUtf8(file.readAll());
            if (mail.contains(QStringLiteral("We received Your withdrawal request."))) mails << mail;
        }
        return mails;
    }

    // The POST orders the exchange received from the request number `from` on.
    QList<testing_support::SandboxRequest> ordersSince(qsizetype from) const {
        QList<testing_support::SandboxRequest> out;
        const auto all = ex.requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].method == "POST" && all[i].path == ex.path(QStringLiteral("orders"))) out << all[i];
        return out;
    }

    // What the program said and which modal windows it closed unused, for failure output.
    std::string said() const {
        return (fakes().dialogs.texts().join(QLatin1Char('|')) + QStringLiteral(" / modals: ") + modals.join(QLatin1Char(' ')))
            .toStdString();
    }
    // Whether the program said `text` since the message number `from`.
    bool saysSince(qsizetype from, const QString& text, int ms = 10000) const {
        return waitUntil([&] { return fakes().dialogs.texts().mid(from).contains(text); }, ms);
    }

    // The client of `login`, signed in: his investor record loaded as the log-in loads it.
    std::unique_ptr<OtherClient> clientOf(const QString& login) {
        auto client = std::make_unique<OtherClient>();
        EXPECT_TRUE(fixture.connectClient(client->database, client->state)) << "no connection for " << login.toStdString();
        const std::optional<RInvestor> record = investor::loadInvestor(client->connection(), investor::loginKey(login));
        EXPECT_TRUE(record.has_value()) << "no investor " << login.toStdString();
        if (record) client->state.Investor.update([&](RInvestor& i) { i = *record; });
        return client;
    }
    // The plain key and the names of the investor `login`.
    struct Party {
        QString key, name, surname;
    };
    Party party(const OtherClient& client, const QString& login) {
        const std::optional<RInvestor> r = investor::loadInvestor(client.connection(), investor::loginKey(login));
        EXPECT_TRUE(r.has_value()) << login.toStdString();
        if (!r) return {};
        return {Decipher(r->id) + QLatin1Char('_') + Decipher(r->login), Decipher(r->name), Decipher(r->Surname)};
    }
    // `from`'s client sends `to` a message as his editor stores it; `answers`
    // makes it the answer to that message, in its thread. The new id.
    qint64 sends(OtherClient& from, const QString& to, const QString& subject, const QString& text,
                 std::optional<qint64> answers = {}, const QString& attachment = {}) {
        const RInvestor sender = *from.state.Investor.snapshot();
        const Party recipient = party(from, to);
        messages::Outgoing m;
        m.too = recipient.key;
        m.fn = Decipher(sender.name);
        m.fs = Decipher(sender.Surname);
        m.tn = recipient.name;
        m.ts = recipient.surname;
        m.subject = subject;
        m.text = text;
        m.parentId = answers;   // every thread here starts with the message answered
        m.answers = answers;
        m.attachment = attachment;
        const messages::SendResult r = messages::storeMessage(from.database, from.connection(), sender, m,
                                                              running->sc.snapshot()->TR, Decimal::fromInt(1));
        EXPECT_EQ(r.status, messages::SendStatus::Stored) << subject.toStdString();
        return r.id;
    }
    // A copy of row `id` of `table` (every column but id) with `changes`; the new id.
    qint64 copyRow(const QString& table, qint64 id, const QMap<QString, QVariant>& changes) {
        QStringList columns;
        QSqlQuery info(fixture.open());
        EXPECT_TRUE(info.exec(QStringLiteral("select * from %1 where id=%2").arg(table).arg(id)));
        EXPECT_TRUE(info.next()) << table.toStdString() << " has no row " << id;
        const QSqlRecord record = info.record();
        QVariantList values;
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) continue;
            columns << name;
            values << (changes.contains(name) ? changes.value(name) : info.value(i));
        }
        run(QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            values);
        return maxId(table);
    }
    // "Hide to tray icon" (the hub's command; while a modal window runs or
    // a toolbar stands in the hub's place, the window system minimising
    // every window, as the command does), then the tray icon.
    void toTrayAndBack(bool modal) {
        if (!modal) {
            // The hub shows again when the product menu in its place closes.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<ProductMenuBase*>(w); menu && menu->isVisible()) {
                    ASSERT_TRUE(click(menu->closeCommand.caption)) << said();
                }
        }
        if (!modal && hub->isVisible()) {
            ASSERT_TRUE(click(hub->hideToTray.caption)) << said();
        } else {
            ASSERT_TRUE(hubLinks().minimise);
            hubLinks().minimise();
        }
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) EXPECT_TRUE(w->isMinimized()) << w->objectName().toStdString() << " was not hidden to the tray";
        testing_support::handled([&] { return main->TrayIcon1Click(); });
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) EXPECT_FALSE(w->isMinimized()) << w->objectName().toStdString() << " did not come back";
    }
    // The timer's next tick comes now (the window's own periodic reload) and
    // the reads it started land; afterwards it keeps its period.
    static void timerFires(QTimer* timer) {
        timerStarts(timer);
        testing_support::waitForWindowReads();
    }
    // The tick of a timer the window runs comes now, sooner than its period,
    // and the reads it started land: a timer the window has not started
    // brings none, and the step fails.
    static void runningTimerFires(QTimer* timer) {
        ASSERT_TRUE(timer->isActive()) << timer->objectName().toStdString() << " is not running: the window never started it";
        timerFires(timer);
    }
    // The exchange holds its answers to GET `relative` until released.
    void hold(const QString& relative) {
        testing_support::SandboxTrap trap = testing_support::SandboxTrap::hold();
        trap.method = "GET";
        ex.setTrap(ex.path(relative), trap);
    }
    // A request to `relative` reached the exchange since request `from` (a
    // held read waits for its answer there).
    bool arrived(const QString& relative, qsizetype from) const {
        return waitUntil([&] { return ex.cameSince(relative, from); }, 10000);
    }
    // The exchange answers what it held, and holds nothing more; the reads land.
    void release() {
        ex.clearTraps();
        ex.exchange().releaseHeld();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
    }
    // The timer's next tick comes now; what it reads is still on its way.
    static void timerStarts(QTimer* timer) {
        bool fired = false;
        const QMetaObject::Connection c = QObject::connect(timer, &QTimer::timeout, [&fired] { fired = true; });
        const int period = timer->interval();
        const bool active = timer->isActive();
        timer->start(0);
        EXPECT_TRUE(waitUntil([&fired] { return fired; }, 10000)) << timer->objectName().toStdString() << " did not fire";
        QObject::disconnect(c);
        timer->setInterval(period);
        if (active) timer->start();
        else timer->stop();
    }

    // Whether an activity-log writer of the client runs: each one is listed
    // from its start (activity::InsertLog, as the line is logged) until its
    // line is written, or dropped on a busy database.
    static bool activityLogWriting(ProgramState& client) {
        bool writing = false;
        client.ThreadList.forEach([&](QThread* t) { writing = writing || dynamic_cast<activity::TInsertLogThread*>(t); });
        return writing;
    }
    qint64 maxId(const QString& table) {
        QSqlQuery q(fixture.open());
        EXPECT_TRUE(q.exec(QStringLiteral("select coalesce(max(id), 0) from %1").arg(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // Runs a statement on the test database (arranging a starting state).
    void run(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(fixture.open());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }

    // The locks of the demo's partner account windows as another client of
    // his sets them: each returns the switch of its lock (on, off). The
    // swap-balance window's: his own balance of his swap-balance request
    // (he is its requester) confirmed; off, the statement as it stood.
    std::function<void(bool on)> swapLockByAnotherClient() {
        const QString table = db::Schema::physicalName(QStringLiteral("SBRequests"));
        const auto demo = clientOf(QStringLiteral("demo"));
        const sbreq::RRequest r = sbreq::Load_SBRequest(demo->connection(), table, demo->login());
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.from, demo->login()) << "the demo is not the request's requester";
        const QString saved =
            testing_support::storedRow(fixture.open(), table, QStringLiteral("c7"), QStringLiteral("id=?"), {r.id.toLongLong()})
                .value(0)
                .value;
        return [this, table, id = r.id, saved](bool on) {
            if (!on) return run(QStringLiteral("update %1 set c7=? where id=?").arg(table), {saved, id.toLongLong()});
            const auto demo = clientOf(QStringLiteral("demo"));
            EXPECT_EQ(sbreq::ConfirmOwnBalance(demo->connection(), table, id, sbreq::Role::Requester, demo->login()),
                      sbreq::Status::Stored);
        };
    }
    // The deposit-distribution window's: a distribution request of his own
    // (his part in Paula's distribution done first), "ready" (what the last
    // partner's confirmation writes); off, "null".
    std::function<void(bool on)> distributionLockByAnotherClient() {
        const auto demo = clientOf(QStringLiteral("demo"));
        const ProgramState& state = demo->state;
        const dd::Store store(state.DB.DDRequests, state.DB.DDPartners, state.DB.Investors, demo->login());
        run(QStringLiteral("update %1 set c4=? where c2=?").arg(db::Schema::physicalName(QStringLiteral("DDPartners"))),
            {Encipher(QStringLiteral("done")), demo->login()});
        const auto investor = state.Investor.snapshot();
        dd::NewRequest values;
        values.date = QStringLiteral("15.12.2026");
        values.time = QStringLiteral("10:00:00");
        values.dayIndex = DateToIndex2(QStringLiteral("2026"), QStringLiteral("12"), QStringLiteral("15"));
        values.ownerFullName = Decipher(investor->name) + QLatin1Char(' ') + Decipher(investor->Surname);
        values.ownerReferralCode = investor->MyReferalCode;
        values.amount = Encipher(QStringLiteral("0.5"));
        values.currency = Encipher(QStringLiteral("ETH"));
        qint64 id = 0;
        EXPECT_EQ(store.InsertRequest(demo->connection(), values, &id), dd::Status::Stored);
        return [this, id](bool on) {
            run(QStringLiteral("update %1 set c5=? where id=?").arg(db::Schema::physicalName(QStringLiteral("DDRequests"))),
                {Encipher(on ? QStringLiteral("ready") : QStringLiteral("null")), id});
        };
    }

    // What the partners' clients do with the swap-balance request `chosen`
    // of the demo: Paula (a party of it) cancels it from her toolbar;
    // `sender`'s partners window sends the demo a new one after its code;
    // then, as asked, the demo's other client accepts it (Confirm request
    // after its code) and Paula, its requester, confirms her own balance. The
    // new request's id (0 when a step failed).
    enum class SwapThen { Nothing, AcceptedByDemo, AndPaulasOwnBalance };
    qint64 swapTakenBackAndSent(const QString& chosen, const QString& sender, SwapThen then = SwapThen::Nothing) {
        qint64 id = 0;
        takeBackAndSend(chosen, sender, then, id);
        return id;
    }

    // The Balance card's row of `coin` in an account window.
    void chooseBalanceRow(account::AccountCards* cards, const QString& coin) {
        ASSERT_TRUE(waitUntil([&] { return cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() > 0; }, 20000)) << said();
        int row = -1;
        for (int r = 0; r < cards->StringGrid2->rowCount(); ++r)
            if (cards->StringGrid2->item(r, 0) && cards->StringGrid2->item(r, 0)->text() == coin) row = r;
        ASSERT_GE(row, 0) << coin.toStdString();
        ASSERT_TRUE(clickRow(cards->StringGrid2, row));
        ASSERT_EQ(cards->Label11->text(), coin);
    }

    QMap<int, QString> keys;
    std::list<ProgramState> clients;

private:
    void takeBackAndSend(const QString& chosen, const QString& sender, SwapThen then, qint64& id) {
        const QString swaps = db::Schema::physicalName(QStringLiteral("SBRequests"));
        {
            const auto paula = clientOf(QStringLiteral("paula"));
            const sbreq::RRequest shown = sbreq::Load_SBRequest(paula->connection(), swaps, paula->login());
            ASSERT_EQ(shown.id, chosen) << "Paula's toolbar shows another request";
            ASSERT_EQ(sbreq::Cancel(paula->connection(), swaps, shown, paula->login()), sbreq::Status::Stored);
        }
        const auto partner = clientOf(sender);
        qint64 sentId = 0;
        const sbreq::InsertStatus sent = sbreq::SendRequest(partner->database, partner->state, QStringLiteral("DEMO0001"), &sentId);
        ASSERT_EQ(sent, sbreq::InsertStatus::Stored) << sbreq::MessageOf(sent).toStdString();
        id = sentId;
        if (then == SwapThen::Nothing) return;
        const auto demo = clientOf(QStringLiteral("demo"));
        ASSERT_EQ(sbreq::RequestConfirm(demo->connection(), swaps, QString::number(sentId), demo->login()), sbreq::Status::Stored);
        if (then != SwapThen::AndPaulasOwnBalance) return;
        ASSERT_EQ(sender, QStringLiteral("paula"));
        ASSERT_EQ(sbreq::ConfirmOwnBalance(partner->connection(), swaps, QString::number(sentId), sbreq::Role::Requester,
                                           partner->login()),
                  sbreq::Status::Stored);
    }
};

} // namespace apptest
