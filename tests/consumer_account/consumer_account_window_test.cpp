// The consumer-account window on a development database with the sandbox
// exchange holding the demo's consumer account: showing and sizing, the gates
// as the connection monitor applies them, the timers of the entries, hover
// preloading, the Trader card's hook and the Balance card with its worker.
#include "consumer_account/balance_card.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/consumer_account_windows.h"
#include "consumer_account/for_signature_card.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/schedule.h"
#include "consumer_account/service_fee.h"
#include "core/schema.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "platform/config.h"
#include "platform/window_base.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "trading/quick_trade_frame.h"
#include "consumer_account_suite.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

using consumer_account::Entry;
using testing_support::fakes;
using testing_support::waitUntil;

namespace {

// Dereferences the parsed value without a check, so the text must be a valid decimal number.
Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// The available amount comes before the total here, while a grid row shows the total first. A
// total left out is 5, which is where the "5" in the expected ETH row comes from.
TBalance balance(const char* currency, const char* available, const char* total = "5") {
    TBalance b;
    b.Currency = QString::fromLatin1(currency);
    b.Available = D(available);
    b.Balance = D(total);
    return b;
}

} // namespace

// Each row decides one balance. The BTXCRD rows have 9 available and the zero switch on, and match
// their search, so nothing but the currency itself can drop them. A negative amount is treated
// like zero and goes when the switch is off.
TEST(BalanceKeepRule, SearchZeroSwitchTwelveDecimalsAndTheCreditToken) {
    const struct {
        TBalance b;
        const char* search;
        bool showZero, kept;
    } cases[] = {
        {balance("BTC", "1"), "", false, true},
        {balance("BTC", "1"), "bt", false, true},
        {balance("btc", "1"), "BT", false, true},   // case ignored both ways
        {balance("ETH", "1"), "bt", false, false},
        {balance("BTXCRD", "9"), "bt", true, false},  // never the credit token
        {balance("BTXCRD", "9"), "", true, false},
        {balance("ADA", "0"), "", false, false},
        {balance("ADA", "0"), "", true, true},
        {balance("XRP", "0.0000000000001", "100"), "", false, false},  // rounds to 0 at 12 decimals; the total plays no part
        {balance("XRP", "0.000000000001", "0"), "", false, true},
        {balance("XRP", "-1", "3"), "", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(consumer_account::keepBalance(c.b, QString::fromLatin1(c.search), c.showZero), c.kept)
            << c.b.Currency.toStdString() << " " << c.b.Available.toString().toStdString() << " '" << c.search << "'";

    // The list form applies the same rule and lays out currency, total, available: BTC with 0.05
    // available of 0.06 becomes BTC, 0.06, 0.05, and the credit token leaves no row behind.
    TBalances list;
    list.Add(balance("BTC", "0.05", "0.06"));
    list.Add(balance("BTXCRD", "150"));
    list.Add(balance("ETH", "0.5"));
    EXPECT_EQ(consumer_account::balanceRows(list, {}, false),
              (QList<QStringList>{{"BTC", "0.06", "0.05"}, {"ETH", "5", "0.5"}}));
}

TEST(BalanceDepositState, BannedFirstThenTheCurrencyRules) {
    TCurrencies currencies;
    TCurrency btc;
    btc.Symbol = "BTC";
    btc.Status = "online";
    btc.CoinType = "BITCOIN";
    currencies.Add(btc);
    // A copy of BTC that differs in symbol and status alone, so the refusal of BSV can come only
    // from its being offline.
    TCurrency bsv = btc;
    bsv.Symbol = "BSV";
    bsv.Status = "OFFLINE";
    currencies.Add(bsv);
    const exchange::CoinTypeMarkers markers{};
    EXPECT_TRUE(consumer_account::depositState("BTC", false, currencies, markers).enabled);
    EXPECT_TRUE(consumer_account::depositState("BTC", false, currencies, markers).reasons.isEmpty());
    for (const char* refused : {"BSV", "NOPE"}) {  // offline, and missing from the cache
        const auto s = consumer_account::depositState(refused, false, currencies, markers);
        EXPECT_FALSE(s.enabled) << refused;
        EXPECT_EQ(s.reasons, QStringList{"Withdrawal and deposit control disabled deposit function"});
    }
    // The same BTC was allowed above, so the ban alone refuses it, and it gives a single reason.
    const auto banned = consumer_account::depositState("BTC", true, currencies, markers);
    EXPECT_FALSE(banned.enabled);
    EXPECT_EQ(banned.reasons, QStringList{"You are from banned country"});
}

// ---- The window ---------------------------------------------------------------------------

class ConsumerAccountWindow : public consumer_account_test::ConsumerAccountSuite {
protected:
    // The order matters: the account and the configuration exist before the client connects, the
    // investor and the currency cache are ready before the windows open, and the connection state
    // is applied last, when there are windows to receive it.
    void SetUp() override {
        startSandboxAndDatabase();
        caKey = addConfigAccount(2);
        ASSERT_FALSE(caKey.isEmpty());
        useSandboxConfig();
        // An ASSERT inside a helper leaves just that helper. The wrapper makes a failure there end
        // SetUp as well, instead of going on without a current investor.
        ASSERT_NO_FATAL_FAILURE(connectDemo([](RInvestor& demo) { demo.CanFIATDeposit = Encipher("true"); }));
        // A partner link, so that New payment opens without its notice.
        listPaula("1");
        setProductAccessProvider(nullptr);
        // The deposit check looks coins up in this cache and refuses one it does not find, so the
        // cache has to be filled before a test selects a balance row.
        exchange::RefreshCurrencies(caches);

        // The menu window is created through the `more` step, so it exists before the
        // consumer-account windows are registered. The placement test needs it to measure against.
        ASSERT_NO_FATAL_FAILURE(openWindows([this] { menu133 = forms.create<TForm133>(); }));
        // Records the name of each load as it starts, which lets a test tell a preload from a
        // choice that found its data already loaded.
        QObject::connect(w, &TForm94::loadingStarted, [this](const QString& op) { loads << op; });
        // Installed after the windows are created, so `logs` holds nothing from their creation.
        platform::setActivityLogger([this](const QString& s) { logs << s; });
        database.applyConnectionState(true);
    }
    // TearDown calls this once the workers have ended and before the windows close. The logger
    // captures this fixture and the Trader hooks refer to variables of a test, so neither may stay
    // installed for the next test.
    void releaseHooks() override {
        TForm94::traderFrameHooks() = {};
        platform::setActivityLogger(nullptr);
        setProductAccessProvider(nullptr);
    }
    // Changes the current investor in memory only. The window's gates and captions follow at the
    // next monitor tick or showing, so tests trigger one of these when they need the new state on
    // the screen.
    void change(const std::function<void(RInvestor&)>& f) { state.Investor.update(f); }
    // Counts from the sandbox's own request log, so clearRequests() starts the count again from
    // zero.
    int balanceRequests() const {
        int n = 0;
        for (const auto& r : sandbox->requests())
            if (r.path == sandbox->path("balances")) ++n;
        return n;
    }
    // Column 0 holds the currency; the rows come back in the order shown.
    QStringList gridSymbols() const {
        QStringList out;
        for (int r = 0; r < w->StringGrid6->rowCount(); ++r) out << w->StringGrid6->item(r, 0)->text();
        return out;
    }
    // Waits until every balance read started has been answered (or dropped).
    static bool passesDone() { return testing_support::waitForWindowReads(20000); }
    void hover(Entry e) { hoverWidget(w->entry(e).caption); }
    // Sends the enter event straight to the widget. sendEvent returns after the handler has run,
    // so the loads it started can be checked on the next line, and no real pointer is needed.
    static void hoverWidget(QWidget* target) {
        QEnterEvent ev(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(target, &ev);
    }
    // The texts of all boxes since the last clear(), in the order shown. Comparing the whole list
    // also proves that no second box appeared.
    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : fakes().dialogs.messages()) out << m.text;
        return out;
    }

    // Kept by `forms`, not owned here; the pointer is good until TearDown clears the forms.
    TForm133* menu133 = nullptr;
    QString caKey;
    QStringList loads, logs;
};

TEST_F(ConsumerAccountWindow, ShowingLogsSizesPlacesAboveTheMenuAndOpensOnHistory) {
    // Leaves room above the menu: with its top at 700, a gap of 5 and a height of 650, the window
    // would start at 45.
    menu133->move(300, 700);
    menu133->show();
    // Drops what showing the menu may have logged, so the first line has to be the window's own
    // opening.
    logs.clear();
    w->show();
    EXPECT_EQ(logs.value(0), QString("Consumer account window opened"));
    EXPECT_TRUE(logs.contains("Consumer account - History card active"));
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card5);
    EXPECT_EQ(platform::visibleGeometry(w).size(), QSize(1000, 650));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge, then
    // 5 for the gap between the two windows.
    EXPECT_EQ(platform::visibleGeometry(w).bottom() + 1 + 5, platform::visibleGeometry(menu133).top());
    EXPECT_TRUE(w->Timer2->isActive());
    EXPECT_TRUE(w->Timer1->isActive());  // Load_History
    EXPECT_FALSE(w->Timer3->isActive());
    // The currency shows in three places, all from the investor's bank currency: two captions with
    // the word deposit and one with the bare code.
    EXPECT_EQ(w->entry(Entry::FiatDeposit).caption->text(), QString("EUR deposit"));
    EXPECT_EQ(w->Label216->text(), QString("EUR deposit"));
    EXPECT_EQ(w->fiatDepositEntry.caption->text(), QString("EUR"));

    // It cannot shrink below 1000 x 600.
    w->setClientSize(500, 300);
    EXPECT_GE(platform::visibleGeometry(w).width(), 1000);
    EXPECT_GE(platform::visibleGeometry(w).height(), 600);

    // Close stops the timers and hides; the next showing opens on History again.
    w->choose(Entry::Balance);
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card9);
    // Timer3 has to be running before the window closes, or finding it stopped afterwards would
    // prove nothing.
    EXPECT_TRUE(w->Timer3->isActive());
    // This label is the window's close command; the end of the test takes the other way out,
    // through close().
    w->Label140->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_FALSE(w->Timer3->isActive());  // a hidden window asks the exchange nothing
    // Changed while the window is hidden: the new captions after show() prove that each showing
    // reads the currency again, not just the first.
    change([](RInvestor& r) { r.BankCurrency = Encipher("USD"); });
    w->show();
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card5);
    EXPECT_EQ(w->entry(Entry::FiatDeposit).caption->text(), QString("USD deposit"));
    EXPECT_EQ(w->Label216->text(), QString("USD deposit"));
    EXPECT_EQ(w->fiatDepositEntry.caption->text(), QString("USD"));
    EXPECT_EQ(w->entry(Entry::FiatDeposit).image->iconName(), QString("attach_money"));
    // The window's own close stops the two timers as well.
    w->close();
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
}

TEST_F(ConsumerAccountWindow, MonitorTickAppliesTheGatesOfEveryState) {
    const struct {
        bool online, banned, feePaid;
        bool restrictedOpen, freeOpen, feeIcon, bannedIcon;
    } cases[] = {
        {true, false, true, true, true, false, false},
        {true, false, false, false, true, true, false},
        {true, true, true, false, true, false, true},
        {true, true, false, false, true, true, true},
        {false, false, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "online " << c.online << " banned " << c.banned << " paid " << c.feePaid);
        // The fee flag is plain text and the ban a bool, unlike IsVerified and CanFIATDeposit,
        // which are stored enciphered.
        change([&](RInvestor& r) {
            r.Banned = c.banned;
            r.CA_IsFeePaid = c.feePaid ? "true" : "false";
        });
        database.applyConnectionState(true);  // icons of the last online state
        fakes().internet.setOnline(c.online);
        database.CheckConnection();  // what the monitor does every second
        // Both questions are asked because a group that is only partly open answers no to each.
        // Checking allEnabled() alone would accept a closed group with one entry left open.
        EXPECT_EQ(w->moneyCommands.allEnabled(), c.restrictedOpen);
        EXPECT_EQ(w->moneyCommands.noneEnabled(), !c.restrictedOpen);
        EXPECT_EQ(w->alwaysOpen.allEnabled(), c.freeOpen);
        EXPECT_EQ(w->alwaysOpen.noneEnabled(), !c.freeOpen);
        EXPECT_TRUE(w->entry(Entry::Trader).isEnabled());
        EXPECT_TRUE(w->entry(Entry::Close).isEnabled());
        EXPECT_EQ(w->CardPanel1->isEnabled(), c.online);
        // Image92 is the opposite of the connection: shown offline, hidden online.
        EXPECT_EQ(!w->Image92->isHidden(), !c.online);
        // An offline tick leaves the two icons as they were, so they are compared with this row's
        // ban and fee only while online.
        if (c.online) {
            EXPECT_EQ(!w->Image10->isHidden(), c.feeIcon);
            EXPECT_EQ(!w->Image90->isHidden(), c.bannedIcon);
        }
        // Timer2's pass never opens a restricted entry the gates keep closed.
        w->Check_Fee();
        EXPECT_EQ(w->entry(Entry::NewPayment).isEnabled(), c.restrictedOpen);
        EXPECT_EQ(w->entry(Entry::ForSignature).isEnabled(), c.restrictedOpen);
        EXPECT_EQ(w->entry(Entry::NewEncashment).isEnabled(), c.restrictedOpen);
        // Choosing a closed entry does nothing, silently.
        w->CardPanel1->setCurrentWidget(w->Card5);
        w->choose(Entry::NewPayment);
        // The card was put back to History just before, so one comparison covers both outcomes: an
        // open entry moves to Card1, a closed one stays on Card5.
        EXPECT_EQ(w->CardPanel1->currentWidget() == w->Card1, c.restrictedOpen);
        EXPECT_TRUE(fakes().dialogs.messages().isEmpty());
    }
    // The last row ends offline. Going online and running one more tick opens the window's
    // commands again before the clean-up.
    fakes().internet.setOnline(true);
    database.CheckConnection();
}

TEST_F(ConsumerAccountWindow, RefusalsLeaveTheCardAndTheTimers) {
    // Both flags are off, so the Fiat deposit row shows that the fiat switch speaks before
    // verification does.
    change([](RInvestor& r) {
        r.IsVerified = Encipher("false");
        r.CanFIATDeposit = Encipher("false");
    });
    w->show();
    // Noted instead of assumed: a refusal must neither stop a running timer nor start a stopped
    // one.
    const bool timer1 = w->Timer1->isActive();
    const struct {
        Entry entry;
        QString text;
    } cases[] = {
        {Entry::Trader, "Your account is not verificated. Can not continue."},
        {Entry::AutotradeDeposits, "Can not open Autotrade Deposits now. Your account is not verified"},
        {Entry::CryptoDeposit, "Your account is not verificated. Can not continue"},
        {Entry::FiatDeposit, "Fiat deposit is not allowed at this time"},
    };
    for (const auto& c : cases) {
        // Cleared for each entry, so the comparison below means exactly one box with this text.
        fakes().dialogs.clear();
        w->entry(c.entry).caption->click();
        EXPECT_EQ(messageTexts(), QStringList{c.text});
        EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card5);
        EXPECT_EQ(w->Timer1->isActive(), timer1);
    }
    change([](RInvestor& r) { r.CanFIATDeposit = Encipher("true"); });
    fakes().dialogs.clear();
    // With the fiat switch on, the same entry now gives the verification text. The click goes to
    // the picture this time, which must pass the same gates as the caption.
    w->entry(Entry::FiatDeposit).image->click();
    EXPECT_EQ(messageTexts(), QStringList{"Your account is not verificated. Can not continue"});
    // The other entries work for an unverified investor.
    w->entry(Entry::MonthlyFee).caption->click();
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card10);
}

TEST_F(ConsumerAccountWindow, EntriesStartAndStopTheTimersAsTheTableSays) {
    // The deposit cards find a coin and the EUR deposit address, so no card says it lacks them.
    sandbox->exchange().addAddress(caKey, "EUR", "QMEURCATIMERS");
    RDBMarket eth;
    eth.c1 = "ETH-BTC";
    eth.c2 = "ETH";
    eth.c3 = "BTC";
    eth.c10 = Encipher("true");
    state.DBMarketList.replace({eth});
    w->show();
    // Timer1 refreshes the history and runs while its card shows; Timer3
    // the balances, while theirs shows.
    const struct {
        Entry entry;
        QWidget* card;
        // Null marks a row that only steps back to History or Balance, whose log line has been
        // checked already.
        const char* log;
    } cases[] = {
        {Entry::Balance, w->Card9, "Consumer account - Balance card active"},
        {Entry::CryptoDeposit, w->Card12, "Consumer account - Crypto deposit card active"},
        {Entry::FiatDeposit, w->Card11, "Consumer account - Fiat deposit card active"},
        {Entry::MonthlyFee, w->Card10, "Consumer account - Monthly fee card active"},
        {Entry::AutotradeDeposits, w->Card13, "Consumer account - Autotrade deposits card active"},
        {Entry::History, w->Card5, "Consumer account - History card active"},
        {Entry::NewPayment, w->Card1, "Consumer account - New payment card active"},
        {Entry::History, w->Card5, nullptr},
        {Entry::PaymentTemplates, w->Card3, "Consumer account - Payment templates card active"},
        {Entry::Balance, w->Card9, nullptr},
        {Entry::StandingOrders, w->Card4, "Consumer account - Standing orders card active"},
        {Entry::Balance, w->Card9, nullptr},
        {Entry::NewEncashment, w->Card6, "Consumer account - New encashment card active"},
        {Entry::Balance, w->Card9, nullptr},
        {Entry::EncashmentTemplates, w->Card7, "Consumer account - Encashment templates card active"},
        {Entry::Balance, w->Card9, nullptr},
        {Entry::StandingEncashments, w->Card8, "Consumer account - Standing encashments card active"},
        {Entry::Balance, w->Card9, nullptr},
        {Entry::ForSignature, w->Card2, "Consumer account - For signature card active"},
    };
    // Going back to Balance between entries gets Timer3 running again, so each following card is
    // seen to stop it. History before New payment does the same for Timer1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log ? c.log : "again");
        logs.clear();
        w->entry(c.entry).image->click();  // the picture runs its entry
        EXPECT_EQ(w->CardPanel1->currentWidget(), c.card);
        EXPECT_EQ(w->Timer1->isActive(), c.card == w->Card5);
        EXPECT_EQ(w->Timer3->isActive(), c.card == w->Card9);
        // Timer2 belongs to no single card: it runs on as long as the window shows.
        EXPECT_TRUE(w->Timer2->isActive());
        if (c.log) EXPECT_EQ(logs, QStringList{c.log});
    }
    EXPECT_TRUE(w->RadioButton5->isChecked());
    EXPECT_TRUE(w->RadioButton12->isChecked());
    EXPECT_TRUE(fakes().dialogs.messages().isEmpty()) << messageTexts().join(" | ").toStdString();

    // Offline every entry but Close stops silently.
    fakes().internet.setOnline(false);
    loads.clear();
    w->choose(Entry::Balance);
    // For signature was the last card chosen while online, so still seeing Card2 means that the
    // choice had no effect.
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card2);
    EXPECT_TRUE(loads.isEmpty());
    fakes().internet.setOnline(true);
}

TEST_F(ConsumerAccountWindow, ShownOfflineTheCardAreaHoldsTheHistoryCard) {
    fakes().internet.setOnline(false);
    w->show();
    // Choosing an entry offline does nothing, yet the opening still puts History in front, so the
    // card area does not come up with some other card.
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card5);
    fakes().internet.setOnline(true);
}

TEST_F(ConsumerAccountWindow, HoverLoadsAnotherCardOnceUntilTheNextShowing) {
    w->show();
    // Showing the window starts loads of its own. They are let finish first, so the requests and
    // loads counted from here belong to the hover.
    passesDone();
    sandbox->clearRequests();
    loads.clear();
    hover(Entry::Balance);
    // The load is announced as soon as it starts, before the answer; the request itself is counted
    // only after the wait below.
    EXPECT_EQ(loads, QStringList{"ShowBalances"});
    EXPECT_TRUE(w->BalanceMouseEnter);
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card5);  // the card does not change
    ASSERT_TRUE(passesDone());
    EXPECT_EQ(balanceRequests(), 1);

    // Choosing it then loads nothing more.
    w->choose(Entry::Balance);
    // Still one load: the flag set by the hover tells the choice that the balances have been read.
    EXPECT_EQ(loads, QStringList{"ShowBalances"});
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card9);
    // The active card's label loads nothing; a picture never does.
    hover(Entry::Balance);
    hoverWidget(w->entry(Entry::PaymentTemplates).image);
    EXPECT_EQ(loads, QStringList{"ShowBalances"});
    // The other entries preload likewise (For signature checks "All" first).
    w->RadioButton5->setAutoExclusive(false);
    w->RadioButton5->setChecked(false);
    for (const Entry e : {Entry::PaymentTemplates, Entry::StandingOrders, Entry::EncashmentTemplates,
                          Entry::StandingEncashments, Entry::ForSignature, Entry::CryptoDeposit, Entry::MonthlyFee})
        hover(e);
    EXPECT_TRUE(w->RadioButton5->isChecked());
    // `loads` was not cleared, so the first name is from the earlier hover and the seven after it
    // follow the order of the loop.
    EXPECT_EQ(loads, (QStringList{"ShowBalances", "Print_Templates", "Print_Standing_Orders", "Print_EncashTemplates",
                                  "Print_Standing_Encashments", "Print_For_Signature", "Print_Currencies", "MonthlyFee"}));
    for (const bool flag : {w->Print_TemplatesMouseEnter, w->Print_Standing_OrdersMouseEnter,
                            w->Print_EncashTemplatesMouseEnter, w->Print_Standing_EncashmentMouseEnter,
                            w->Print_For_SignatureMouseEnter, w->Print_CurrenciesEnter, w->MonthlyFeeEnter})
        EXPECT_TRUE(flag);
    loads.clear();
    w->choose(Entry::PaymentTemplates);
    EXPECT_TRUE(loads.isEmpty());

    // A new showing clears the flags: choosing loads again.
    w->close();
    w->show();
    EXPECT_FALSE(w->BalanceMouseEnter);
    EXPECT_FALSE(w->Print_TemplatesMouseEnter);
    EXPECT_FALSE(w->MonthlyFeeEnter);
    loads.clear();
    w->choose(Entry::PaymentTemplates);
    EXPECT_EQ(loads, QStringList{"Print_Templates"});
    // A greyed-out entry loads nothing on hover.
    change([](RInvestor& r) { r.Banned = true; });
    // The tick applies the ban to the menu. Without it Standing orders would still be enabled and
    // the hover would load.
    database.CheckConnection();
    loads.clear();
    hover(Entry::StandingOrders);
    EXPECT_TRUE(loads.isEmpty());
}

TEST_F(ConsumerAccountWindow, TraderCardHandsTheStoredPairToTheFrameHook) {
    // The hooks record their calls in order, so the test sees when and with what the window turns
    // to the trading frame.
    QStringList calls;
    TraderFrameHost seen;
    TForm94::traderFrameHooks().prepare = [&] { calls << "prepare"; };
    TForm94::traderFrameHooks().show = [&](const TraderFrameHost& host) {
        calls << "show";
        seen = host;
        // Checked inside the hook: the Trader card must already be in front when the frame is told
        // to show.
        EXPECT_TRUE(w->isTraderCardActive());
    };
    w->show();
    logs.clear();
    w->entry(Entry::Trader).caption->click();
    EXPECT_EQ(calls, (QStringList{"prepare", "show"}));
    EXPECT_EQ(seen.card, w->Card14);
    EXPECT_EQ(seen.AK_Glob, state.Investor.snapshot()->AK_CA_ReadTrade);
    EXPECT_EQ(seen.SC_Glob, state.Investor.snapshot()->SC_CA_ReadTrade);
    // Guards the two comparisons above, which would also pass if the investor had no stored keys
    // and both sides were empty.
    EXPECT_FALSE(seen.AK_Glob.isEmpty());
    EXPECT_NE(seen.AK_Glob, caKey);  // still wrapped
    EXPECT_EQ(seen.Priznak_Glob, QString("form94"));
    // Unlike the other cards, Trader writes no line of its own to the activity log.
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_FALSE(w->Timer1->isActive());  // the history does not show
    EXPECT_TRUE(w->Timer2->isActive());

    // The frame's monthly-fee stop: the Balance entry.
    testing_support::handled([&] { return w->Label149Click(); });
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card9);
    EXPECT_FALSE(w->isTraderCardActive());

    // An unverified investor is refused; the frame is not touched.
    change([](RInvestor& r) { r.IsVerified = Encipher("false"); });
    calls.clear();
    // Called directly, past the menu entry, to show that the verification gate also stands in this
    // method: neither hook runs and the Balance card stays in front.
    w->prepareTraderCard();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(messageTexts(), QStringList{"Your account is not verificated. Can not continue."});
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card9);
}

TEST_F(ConsumerAccountWindow, BalanceCardListsFiltersAndChecksDeposits) {
    w->show();
    w->choose(Entry::Balance);
    ASSERT_TRUE(passesDone());
    const QString balances = sandbox->path("balances");
    ASSERT_EQ(sandbox->lastRequest().path, balances);
    // The sandbox has checked the signature of the request, so this covers the whole way from the
    // stored keys to the signed call.
    EXPECT_TRUE(sandbox->lastRequest().signatureValid);
    QStringList expected{"BTC", "EUR", "USD", "ETH", "LTC", "BSV"};
    QStringList got = gridSymbols();
    // Both lists are sorted because the test is about which coins are listed, not about their
    // order in the grid.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);  // ADA 0 only with the switch, BTXCRD never
    // The first answer makes row 0 current, and the coin label follows it.
    EXPECT_EQ(w->StringGrid6->currentRow(), 0);
    EXPECT_EQ(w->Label146->text(), w->StringGrid6->item(0, 0)->text());
    EXPECT_FALSE(w->StringGrid6->isHidden());

    // "bt" gives BTC only. The coin current before is not listed: none is
    // current until the investor chooses BTC.
    const QString first = w->StringGrid6->item(0, 0)->text();
    // Changing the text starts a new read of the balances, so the rows can be checked only after
    // the wait.
    w->Edit14->setText("bt");
    ASSERT_TRUE(passesDone());
    EXPECT_EQ(gridSymbols(), QStringList{"BTC"});
    // If BTC was already in the first row it stays current, and then there is no lost selection to
    // check.
    if (first != QLatin1String("BTC")) {
        EXPECT_EQ(w->Label146->text(), QString());
        EXPECT_FALSE(w->depositEntry.isEnabled());
    }
    w->balanceRows->select(0);
    EXPECT_EQ(w->Label146->text(), QString("BTC"));
    EXPECT_TRUE(w->depositEntry.isEnabled());
    EXPECT_TRUE(w->Image56->isHidden());
    // The deposit-alert window holds the reasons of the last check; an allowed coin leaves it with
    // none.
    EXPECT_TRUE(forms.get<TForm155>()->Reasons().isEmpty());

    // The switch (and its caption) lists ADA.
    w->Edit14->setText("ada");
    ASSERT_TRUE(passesDone());
    // ADA matches the search, but its balance is 0 and the switch is still off. The caption's
    // click turns the switch on and starts another read.
    EXPECT_TRUE(gridSymbols().isEmpty());
    w->Label148->click();
    ASSERT_TRUE(passesDone());
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_EQ(gridSymbols(), QStringList{"ADA"});

    // BSV is offline: the alert line and a disabled Deposit.
    w->Edit14->setText("bsv");
    ASSERT_TRUE(passesDone());
    EXPECT_EQ(gridSymbols(), QStringList{"BSV"});
    // Selecting the row runs the deposit check for its coin, which sets the Deposit command, the
    // alert picture and the reasons together.
    w->balanceRows->select(0);
    EXPECT_FALSE(w->depositEntry.isEnabled());
    EXPECT_FALSE(w->Image56->isHidden());
    EXPECT_EQ(forms.get<TForm155>()->Reasons(), QStringList{"Withdrawal and deposit control disabled deposit function"});

    // Banned: every currency refused with the single banned line.
    change([](RInvestor& r) { r.Banned = true; });
    w->Edit14->setText("btc");
    ASSERT_TRUE(passesDone());
    // BTC was allowed a few steps earlier. The check reads the current investor when a row is
    // selected, so the ban takes effect without a monitor tick.
    w->balanceRows->select(0);
    EXPECT_FALSE(w->depositEntry.isEnabled());
    EXPECT_FALSE(w->Image56->isHidden());
    EXPECT_EQ(forms.get<TForm155>()->Reasons(), QStringList{"You are from banned country"});
    change([](RInvestor& r) { r.Banned = false; });

    // A search matching nothing keeps the search field and raises nothing.
    w->Edit14->setText("zzz");
    ASSERT_TRUE(passesDone());
    // With no row there is no coin to act on, so the alert shown a moment ago goes too. The search
    // field and the switch stay, since they are the way back to a list.
    EXPECT_TRUE(w->StringGrid6->isHidden());
    EXPECT_TRUE(w->Label146->isHidden());
    EXPECT_TRUE(w->depositEntry.caption->isHidden());
    EXPECT_TRUE(w->Image56->isHidden());
    EXPECT_FALSE(w->Edit14->isHidden());
    EXPECT_FALSE(w->CheckBox1->isHidden());
    EXPECT_TRUE(fakes().dialogs.messages().isEmpty());

    // Arrows walk the rows and the filter picture toggles the filter row.
    w->Edit14->setText("");
    ASSERT_TRUE(passesDone());
    const int rows = w->StringGrid6->rowCount();
    // At least three rows are needed, or one step up from the last row would already be the first
    // and the arrows could not be told apart.
    ASSERT_GT(rows, 2);
    w->Image39->click();
    // With the zero switch still on there are seven rows, the six from before and ADA. The clicks
    // then go to row 6, up to 5, down to 6 and back to 0.
    EXPECT_EQ(w->StringGrid6->currentRow(), rows - 1);
    EXPECT_EQ(w->Label146->text(), w->StringGrid6->item(rows - 1, 0)->text());
    w->Image37->click();
    EXPECT_EQ(w->StringGrid6->currentRow(), rows - 2);
    w->Image38->click();
    w->Image38->click();
    // The second click down happens on the last row and must stay there instead of wrapping round
    // to the top.
    EXPECT_EQ(w->StringGrid6->currentRow(), rows - 1);
    w->Image36->click();
    EXPECT_EQ(w->StringGrid6->currentRow(), 0);
    // Compared with its earlier state, so the test does not depend on whether the filter row
    // starts shown or hidden.
    const bool filterShown = !w->filterRow->isHidden();
    w->filterEntry.image->click();
    EXPECT_EQ(!w->filterRow->isHidden(), !filterShown);
}

TEST_F(ConsumerAccountWindow, AFailedRequestKeepsTheRowsAndSaysSo) {
    w->show();
    w->choose(Entry::Balance);
    ASSERT_TRUE(passesDone());
    const QStringList before = gridSymbols();
    ASSERT_FALSE(before.isEmpty());
    // The trap answers each balance request with a server error until clearTraps().
    sandbox->setTrap(sandbox->path("balances"), testing_support::SandboxTrap::answer(500));
    w->ShowBalances();
    ASSERT_TRUE(passesDone());
    // The last good rows stay readable, and the failure is told in a line on the card, not in a
    // box that a timed refresh could open again and again.
    EXPECT_EQ(gridSymbols(), before);
    EXPECT_FALSE(w->StringGrid6->isHidden());
    EXPECT_FALSE(w->balanceNotice->isHidden());
    EXPECT_EQ(w->balanceNotice->text(), QString("Balances are not available now. Try again later"));
    EXPECT_TRUE(fakes().dialogs.messages().isEmpty());
    sandbox->clearTraps();
    // The next good answer has to take the notice away again.
    w->ShowBalances();
    ASSERT_TRUE(passesDone());
    EXPECT_TRUE(w->balanceNotice->isHidden());
}

TEST_F(ConsumerAccountWindow, AnEmptyAccountHidesTheCardsCommands) {
    const platform::Config& c = platform::Config::current();
    sandbox->reset();
    // The same key and secret as before, so the client's stored keys still sign correctly; only
    // the balances are missing.
    sandbox->addAccount(caKey, c.text("sandbox/account2_secret", {}), {});
    w->show();
    w->choose(Entry::Balance);
    ASSERT_TRUE(passesDone());
    EXPECT_TRUE(w->StringGrid6->isHidden());
    // A search without matches keeps this field, but an account without balances hides it as well,
    // because there is nothing to search.
    EXPECT_TRUE(w->Edit14->isHidden());
    EXPECT_TRUE(w->Label152->isHidden());
    EXPECT_TRUE(w->Label146->isHidden());
    EXPECT_TRUE(w->Image36->isHidden());
    // An empty account is a good answer, so it must not show the notice of a failed request.
    EXPECT_TRUE(w->balanceNotice->isHidden());
}

TEST_F(ConsumerAccountWindow, TypingDuringASlowPassEndsWithOnePasssRows) {
    w->show();
    w->choose(Entry::Balance);
    ASSERT_TRUE(passesDone());
    // The delay of 400 ms keeps the first read under way while the text changes again.
    sandbox->setTrap(sandbox->path("balances"), testing_support::SandboxTrap::delay(400));
    w->Edit14->setText("e");  // slow pass
    // Waits until the slow request has reached the sandbox: the first came from choosing the card,
    // the second from typing "e". Changing the text sooner might test no overlap at all.
    ASSERT_TRUE(waitUntil([this] { return balanceRequests() >= 2; }, 10000));
    const int sent = balanceRequests();
    sandbox->clearTraps();
    w->Edit14->setText("et");  // read once the slow one has ended; the slow one's answer is dropped
    ASSERT_TRUE(passesDone());
    // One further request for the last text, sent after the slow one has ended.
    EXPECT_EQ(balanceRequests(), sent + 1);
    // The "e" of the slow read matches both EUR and ETH, so a EUR row here would mean that its
    // outdated answer had been shown.
    EXPECT_EQ(gridSymbols(), QStringList{"ETH"});
}

// ---- For signature card -----------------------------------------------------------------

TEST_F(ConsumerAccountWindow, ForSignatureListsUnsignedOrdersSignsThemAndRefusesSigningBehindAGate) {
    using namespace consumer_account;
    const QString table = db::Schema::physicalName("CAWithdrawal");
    // Empties the order table first, because the listed ids and the reserved sum below must come
    // from this test's orders alone.
    fixture->open().exec(QStringLiteral("delete from %1").arg(table));
    const auto demo = state.Investor.snapshot();
    // Stores one order of 0.5 BTC for the demo straight through the order functions, without the
    // New payment card, and gives its id.
    auto order = [&](const char* recipient, OrderMode mode) {
        OrderValues v;
        v.mode = mode;
        v.payerKey = demo->login;
        v.payerLogin = "demo";
        v.coin = "BTC";
        v.amount = D("0.5");
        v.recipientName = recipient;
        v.schedule = OneOffSchedule();
        const StoreResult r = StoreOrder(database.CON_4, table,
                                         OrderRow(v, {"13.12.2026", "01:02:03", "20261213"}, Encipher("true"), Encipher("false")));
        EXPECT_EQ(r.status, StoreStatus::Stored);
        return r.id;
    };
    const qint64 first = order("Paula", OrderMode::ForSignature);
    // Stored between the two unsigned orders, so the list has to leave it out by its state and
    // cannot pass by taking the first or last rows.
    order("Signed already", OrderMode::SignNow);
    const qint64 second = order("Shop", OrderMode::ForSignature);

    w->show();
    w->choose(Entry::ForSignature);
    ForSignatureCard* card = w->forSignature;
    // A worker fills the list, so both a finished load and a visible grid are awaited before the
    // rows are read.
    ASSERT_TRUE(waitUntil([&] { return card->loadsShown() > 0 && card->StringGrid1->isVisible(); }, 10000));
    // The unsigned orders are listed in the order they were stored.
    EXPECT_EQ(card->listedIds(), (QList<qint64>{first, second}));
    EXPECT_EQ(card->StringGrid1->item(0, 2)->text(), "Paula");
    EXPECT_EQ(card->Label41->text(), "Periodicity : once");
    EXPECT_TRUE(card->signAll.caption->isVisible());

    // The monthly fee unpaid: an error box, no code window, no mail.
    change([](RInvestor& r) { r.CA_IsFeePaid = "false"; });
    fakes().dialogs.clear();
    // The fee is asked again when signing. The card was opened while the fee counted as paid, so
    // the gate on the menu entry alone would not stop this.
    EXPECT_FALSE(w->Sign2());
    EXPECT_TRUE(messageTexts().contains("Monthly fee not paid. Account is limited"));

    // Signed after the code: both listed rows, then the list is empty.
    fakes().dialogs.clear();
    // Taken before signing, so the wait below ends with the reload that follows the signing and
    // not with the load already shown.
    const int loads = card->loadsShown();
    EXPECT_TRUE(w->Sign_All());
    EXPECT_TRUE(messageTexts().contains("All payments signed"));
    ASSERT_TRUE(waitUntil([&] { return card->loadsShown() > loads; }, 10000));
    EXPECT_TRUE(card->StringGrid1->isHidden());
    EXPECT_FALSE(card->signAll.caption->isVisible());
    // All three orders are signed now, the two from the list and the one stored as signed, so 3 x
    // 0.5 = 1.5 BTC is reserved.
    EXPECT_EQ(Reserved_Fast(database.CON_4, table, demo->login, "BTC"), D("1.5"));
}

// The Trader card at the window's size: every market row is readable whole
// (a long name with its offline and notice marks goes on to a second line)
// and the open orders show all their columns without scrolling sideways.
TEST_F(ConsumerAccountWindow, TraderCardShowsEveryMarketAndOrderColumnAtTheWindowsSize) {
    // The path starts at the source directory fixed at build time, so the test does not depend on
    // where it is started.
    QFile demoState(QStringLiteral(QM_SOURCE_DIR "/tools/sandbox_exchange/data/demo_consumer_account.json"));
    ASSERT_TRUE(demoState.open(QIODevice::ReadOnly));
    // An empty text means that the state was loaded; otherwise it is compared and printed as the
    // error.
    ASSERT_EQ(sandbox->exchange().loadAccountState(caKey, QJsonDocument::fromJson(demoState.readAll()).object()), QString());
    w->show();
    QTest::mouseClick(w->entry(Entry::Trader).caption, Qt::LeftButton);
    // Looked up after the click, because the frame is a child of the Trader card and opening the
    // card brings it in.
    auto* frame = w->Card14->findChild<TFrame162*>();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(waitUntil([&] { return frame->ControlList1->count() > 0 && frame->StringGrid1->isVisible(); }, 20000));
    // The frame's timers could refresh the rows between two measurements. They are stopped first,
    // then the pending events are handled so that the layout has settled.
    frame->stopTimers();
    QCoreApplication::processEvents();

    QListWidget* list = frame->ControlList1;
    const int width = list->viewport()->width();
    bool marked = false;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        marked = marked || item->text().contains("(offline)");
        // Measures the text wrapped at the width of the list. The height of 1000 is just ample
        // room, so the result is the size the whole text needs, and the row must be at least that
        // large.
        const QRect need = QFontMetrics(list->font()).boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, item->text());
        const QRect shown = list->visualItemRect(item);
        EXPECT_LE(shown.right(), width) << item->text().toStdString();
        EXPECT_LE(need.width(), shown.width()) << item->text().toStdString();
        EXPECT_LE(need.height(), shown.height()) << item->text().toStdString();
    }
    // Without an offline market in the list the rows might all be short, and the size checks would
    // pass without having tested the second line.
    EXPECT_TRUE(marked);  // the longest rows were among them

    QTableWidget* orders = frame->StringGrid1;
    ASSERT_GT(orders->rowCount(), 0);
    int columns = 0;
    for (int c = 0; c < orders->columnCount(); ++c) columns += orders->columnWidth(c);
    // The widths of all columns together must fit the visible part of the grid.
    EXPECT_LE(columns, orders->viewport()->width());
    // A scroll bar whose maximum is 0 has nowhere to go, which confirms the sum above from the
    // grid's own layout.
    EXPECT_EQ(orders->horizontalScrollBar()->maximum(), 0);
}
