// The product hub: the hub start, the product states in the menus, the open
// gates and their refusals, the individual options, the product menus and
// the log-out; the fees window.
#include "shell/fees_window.h"
#include "shell/individual_options.h"
#include "shell/product_states.h"

#include "hub_fixture.h"

#include "core/busy_window.h"
#include "shell/messages_window.h"
#include <QTimer>
#include <QClipboard>
#include <QGuiApplication>
#include <QSqlQuery>

namespace hubtests {

using hubtest::HubFixture;
using hubtest::WaitFor;
using products::Product;

// ---- Product states ------------------------------------------------------------------------

struct StateCase {
    const char* name;
    std::function<void(RInvestor&, const QString& tr)> change;
    bool ftMarker;                      // free trading lock marker shown
    std::optional<bool> ftEntry;        // free trading entry enabled (nullopt: unchanged)
    bool sfMarker;
    std::optional<bool> sfEntry;
};

TEST(ProductDisplay, FollowsStatesVerificationAndTheSafeBoxRules) {
    const QString tr = QStringLiteral("TRUE-MARKER");
    const QString exempt = investor::loginKey(QStringLiteral("qmfees"));
    const auto E = [](const char* s) { return Encipher(QString::fromLatin1(s)); };
    const StateCase cases[] = {
        {"never requested", [](RInvestor&, const QString&) {}, true, false, true, false},
        {"pending", [&](RInvestor& r, const QString&) {
             r.FreeTradingActivated = E("pending");
             r.SafeBoxActivated = E("pending");
         }, false, true, false, true},
        {"active", [&](RInvestor& r, const QString&) { r.FreeTradingActivated = E("true"); }, false, true, true, false},
        {"confirm_true", [&](RInvestor& r, const QString&) { r.FreeTradingActivated = E("confirm_true"); }, false, true,
         true, false},
        {"unverified", [&](RInvestor& r, const QString&) {
             r.IsVerified = E("false");
             r.FreeTradingActivated = E("true");
         }, false, std::nullopt, false, std::nullopt},
        {"waiting for verification", [&](RInvestor& r, const QString&) { r.IsVerified = E("waiting"); }, false,
         std::nullopt, false, std::nullopt},
        {"without the safe-box login", [&](RInvestor& r, const QString&) {
             r.Is_SF_Open = E("false");
             r.SafeBoxActivated = E("true");
         }, true, false, false, false},
        {"monthly fee unpaid", [&](RInvestor& r, const QString&) {
             r.SafeBoxActivated = E("true");
             r.CA_IsFeePaid = QStringLiteral("false");
         }, true, false, false, false},
        {"fee unpaid but exempt", [&](RInvestor& r, const QString&) {
             r.SafeBoxActivated = E("true");
             r.CA_IsFeePaid = QStringLiteral("false");
             r.login = investor::loginKey(QStringLiteral("qmfees"));
         }, true, false, false, true},
    };
    for (const StateCase& c : cases) {
        RInvestor r;
        r.login = investor::loginKey(QStringLiteral("someone"));
        r.IsVerified = tr;
        r.Is_SF_Open = tr;
        r.CA_IsFeePaid = QStringLiteral("true");
        c.change(r, tr);
        const products::ProductDisplay d = products::productDisplay(r, tr, exempt);
        EXPECT_EQ(d[Product::FT].markerShown, c.ftMarker) << c.name;
        EXPECT_EQ(d[Product::FT].entriesEnabled, c.ftEntry) << c.name;
        EXPECT_EQ(d[Product::SF].markerShown, c.sfMarker) << c.name;
        EXPECT_EQ(d[Product::SF].entriesEnabled, c.sfEntry) << c.name;
    }
}

TEST(ProductDisplay, TwentyTwoMarkersOverFiveWindows) {
    int markers = 0;
    for (Product p : products::kAllProducts) markers += products::controlsOf(p).markers.size();
    EXPECT_EQ(markers, 22);
    EXPECT_EQ(products::controlsOf(Product::CA).markers[2].name, QStringLiteral("Image33"));  // address book
    EXPECT_EQ(products::productOfColumn(QStringLiteral("c165")), Product::TaxAdvisor);
    EXPECT_FALSE(products::productOfColumn(QStringLiteral("c1; drop table")).has_value());
}

// ---- The hub over a logged-in investor ---------------------------------------------------------

using Hub = HubFixture;

// Each row: the investor's situation, the command, and what the investor sees.
TEST_F(Hub, OpenGatesAndRefusalsPerSituation) {
    TForm73* hub = makeHub();
    const QString tr = state.sc.snapshot()->TR;
    struct Case {
        const char* name;
        std::function<void()> setup;
        void (TForm73::*open)();
        QStringList messages;
        bool feeRequest = false;
    } cases[] = {
        {"available", [] {}, &TForm73::Open_FT, {}},
        {"switched off", [&] { state.Options.update([](ROptions& o) { o.FreeTrading = QStringLiteral("false"); }); },
         &TForm73::Open_FT, {QStringLiteral("Application disabled")}},
        {"no key pair", [&] { setInvestor([](RInvestor& r) { r.AK_DD_ReadTrade.clear(); }); }, &TForm73::Open_DD,
         {QStringLiteral("Application disabled")}},
        {"unverified", [&] { setInvestor([](RInvestor& r) { r.IsVerified = Encipher(QStringLiteral("false")); }); },
         &TForm73::Open_DD, {QStringLiteral("Can not open Deposit Distribution now. Your account is not verified")}},
        {"unverified free trading",
         [&] { setInvestor([](RInvestor& r) { r.IsVerified = Encipher(QStringLiteral("waiting")); }); },
         &TForm73::Open_FT, {QStringLiteral("Can not open Free Trading now. Your account is not verified")}},
        {"fee unpaid", [&] { setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); }); },
         &TForm73::Open_CA, {}, true},
        {"fee unpaid, not a fee product",
         [&] { setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); }); }, &TForm73::Open_RS, {}},
    };
    for (const Case& c : cases) {
        state.Investor.replace(investor(QStringLiteral("payer")));
        state.Options.update([](ROptions& o) { o.FreeTrading = QStringLiteral("true"); });
        testing_support::fakes().dialogs.clear();
        int feeRequests = 0;
        hubLinks().withdrawCAFeeRequest = [&] { ++feeRequests; };
        c.setup();
        hub->RefreshApp();
        (hub->*c.open)();
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), c.messages) << c.name;
        EXPECT_EQ(feeRequests, c.feeRequest ? 1 : 0) << c.name;
    }
    // Offline: nothing at all.
    testing_support::fakes().dialogs.clear();
    testing_support::fakes().internet.setOnline(false);
    hub->Open_FT();
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
    EXPECT_EQ(hub->Form133->Label7->text(), QStringLiteral("enabled"));
    (void)tr;
}

TEST_F(Hub, MessagesCommandNeverLeavesTheBusyWindowUp) {
    TForm73* hub = makeHub();
    if (!forms.get<TForm58>()) forms.create<TForm58>();
    registerMessagesWindows(forms, database);
    TForm58* busy = forms.get<TForm58>();
    QWidget* messages = forms.byName(QStringLiteral("Form34"));
    ASSERT_NE(messages, nullptr);
    // The connection goes while the busy window lets pending messages run:
    // the second check fails, the messages window does not open.
    QTimer::singleShot(0, [] { testing_support::fakes().internet.setOnline(false); });
    hub->MessagesCommand();
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(messages->isVisible());
    // Connected throughout: the messages window opens, the busy window goes.
    testing_support::fakes().internet.setOnline(true);
    hub->MessagesCommand();
    EXPECT_FALSE(busy->isVisible());
    EXPECT_TRUE(messages->isVisible());
    messages->close();
}

TEST_F(Hub, MenusShowMarkersAndEntriesForTheInvestorsStates) {
    setInvestor([](RInvestor& r) {
        r.AutomatedTradingActivated = Encipher(QStringLiteral("true"));
        r.SwapBalanceActivated = Encipher(QStringLiteral("pending"));
    });
    TForm73* hub = makeHub();
    hub->ShowProductStates();
    EXPECT_TRUE(hub->Form132->Image1->isHidden());             // AT active
    EXPECT_TRUE(hub->Form132->automatedTrading.isEnabled());
    EXPECT_FALSE(hub->Form132->Image2->isHidden());            // RS never requested
    EXPECT_FALSE(hub->Form132->regularSaving.isEnabled());
    EXPECT_TRUE(hub->Form134->Image5->isHidden());             // SB pending
    EXPECT_TRUE(hub->Form134->swapBalance.isEnabled());
    // Unverified: every marker hidden, entries as they were.
    setInvestor([](RInvestor& r) { r.IsVerified = Encipher(QStringLiteral("false")); });
    hub->ShowProductStates();
    EXPECT_TRUE(hub->Form132->Image2->isHidden());
    EXPECT_FALSE(hub->Form132->regularSaving.isEnabled());
    EXPECT_TRUE(hub->Form132->automatedTrading.isEnabled());
    // The menu commands do nothing for an unverified investor.
    hub->InvestmentSolutionsCommand();
    EXPECT_TRUE(hub->Form132->isHidden());
}

TEST_F(Hub, StartNamesTheInvestorPlacesMarkersAndStartsTheHeartbeatOnce) {
    setInvestor([](RInvestor& r) {
        r.Company.name = Encipher(QStringLiteral("Acme"));
        r.Company.Form = Encipher(QStringLiteral("Ltd."));
        r.Banned = true;
        r.SafetyRulesTimeStamp.clear();
    });
    TForm73* hub = makeHub();
    QStringList modal;
    testing_support::fakes().dialogs.setModalHandler([&](QDialog* d) {
        modal << d->objectName();
        return 0;
    });
    // The safety rules window is found by name in the holder.
    struct Rules : platform::WindowBase {
        Rules() : platform::WindowBase(QStringLiteral("Form163")) {}
    };
    forms.create<Rules>();
    int heartbeats = 0;
    QThread idle;
    hubLinks().startHeartbeat = [&]() -> QThread* {
        ++heartbeats;
        idle.start();
        return &idle;
    };
    hub->ShowProcedure = 1;
    hub->show();
    EXPECT_EQ(hub->Label27->text(), QStringLiteral("Quillmont investor : Acme Ltd."));
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("You are from banned country. Withdrawals are disabled.")});
    EXPECT_EQ(modal, QStringList{QStringLiteral("Form163")});
    EXPECT_TRUE(logged.contains(QStringLiteral("Quillmont main toolbar opened")));
    EXPECT_EQ(hub->Too_Glob, investor::investorKey(*state.Investor.snapshot()));
    EXPECT_EQ(state.Investor.snapshot()->TradeTimeStamp, testing_support::fakes().clock.now());
    EXPECT_FALSE(hub->Form133->Image2->isHidden());  // free trading never requested
    ASSERT_TRUE(WaitFor([&] { return hub->T10enabled.load() == 1; }));
    EXPECT_EQ(heartbeats, 1);

    // Shown again by a menu: no second start.
    logged.clear();
    hub->hide();
    hub->ShowAgain();
    EXPECT_TRUE(logged.isEmpty());
    // Next login: the running worker resumes instead of a second one.
    hub->T10enabled = 0;
    hub->hide();
    hub->ShowProcedure = 1;
    hub->show();
    ASSERT_TRUE(WaitFor([&] { return hub->T10enabled.load() == 1; }));
    EXPECT_EQ(heartbeats, 1);
    idle.quit();
    idle.wait();
}

TEST_F(Hub, VerificationIconsFollowTheState) {
    TForm73* hub = makeHub();
    const struct {
        const char* state;
        bool notVerified, waiting;
    } cases[] = {{"false", true, false}, {"waiting", false, true}, {"true", false, false}};
    for (const auto& c : cases) {
        setInvestor([&](RInvestor& r) { r.IsVerified = Encipher(QString::fromLatin1(c.state)); });
        hub->hide();
        hub->ShowProcedure = 1;
        hub->show();
        EXPECT_EQ(!hub->Image12->isHidden(), c.notVerified) << c.state;
        EXPECT_EQ(!hub->Image17->isHidden(), c.waiting) << c.state;
    }
}

TEST_F(Hub, GatedCaptionsTurnSilverForAnUnverifiedInvestor) {
    TForm73* hub = makeHub();
    platform::ClickLabel* caption = hub->partners.caption;
    hub->GatedCaptionHover(caption, true);
    EXPECT_TRUE(caption->styleSheet().contains(QStringLiteral("bold")));
    setInvestor([](RInvestor& r) { r.IsVerified = Encipher(QStringLiteral("false")); });
    hub->GatedCaptionHover(caption, true);
    EXPECT_TRUE(caption->styleSheet().contains(QStringLiteral("#c0c0c0")));
    EXPECT_FALSE(caption->styleSheet().contains(QStringLiteral("bold")));
    hub->GatedCaptionHover(caption, false);
    EXPECT_TRUE(caption->styleSheet().contains(QStringLiteral("#ffffff")));
}

// ---- Individual options ------------------------------------------------------------------------

TEST_F(Hub, OptionsAreUpsertedByKeyAndOwnerAndApplied) {
    TForm73* hub = makeHub();
    const QString owner = investor::investorKey(*state.Investor.snapshot());
    using options::OptionStatus;
    EXPECT_EQ(options::writeOption(database.CON_4, owner, QStringLiteral("TS3"), QStringLiteral("tssON")),
              OptionStatus::Inserted);
    EXPECT_EQ(options::writeOption(database.CON_4, owner, QStringLiteral("TS3"), QStringLiteral("tssOFF")),
              OptionStatus::Updated);
    EXPECT_EQ(options::writeOption(database.CON_4, QStringLiteral("other-owner"), QStringLiteral("TS3"),
                                   QStringLiteral("tssON")),
              OptionStatus::Inserted);
    QSqlQuery q(fixture->open());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from %1 where c1='TS3'").arg(options::individualOptionsTable())));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);

    options::writeOption(database.CON_4, owner, QStringLiteral("FT_ML_Start"), QStringLiteral("20"));
    options::writeOption(database.CON_4, owner, QStringLiteral("F73.TS1"), QStringLiteral("tssOFF"));
    QStringList applied;
    QPair<int, int> placement{-1, -1};
    hubLinks().applyAutomatedTradingOption = [&](const QString& k, const QString& v) { applied << k + "=" + v; };
    hubLinks().applyChartPlacement = [&](int a, int b) { placement = {a, b}; };
    ASSERT_TRUE(hub->ToggleSwitch1->isChecked());
    hub->Load_Individual_Options();
    EXPECT_EQ(applied, QStringList{QStringLiteral("TS3=tssOFF")});
    EXPECT_EQ(placement, qMakePair(20, 100));
    EXPECT_FALSE(hub->ToggleSwitch1->isChecked());
    EXPECT_TRUE(hub->commands().first().caption->isHidden());  // captions follow the switch
    // The switch stores its state again: still one row.
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from %1 where c1='F73.TS1'").arg(options::individualOptionsTable())));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(Hub, NoOptionRowsKeepTheDefaults) {
    TForm73* hub = makeHub();
    QPair<int, int> placement{-1, -1};
    hubLinks().applyChartPlacement = [&](int a, int b) { placement = {a, b}; };
    hub->Load_Individual_Options();
    EXPECT_EQ(placement, qMakePair(0, 100));
    EXPECT_TRUE(hub->ToggleSwitch1->isChecked());
    EXPECT_EQ(options::percentOr(QStringLiteral("x"), 100), 100);
}

// ---- Menus ---------------------------------------------------------------------------------------

TEST(ProductMenus, StayOnScreenOverAHubAtTheLeftEdge) {
    EXPECT_EQ(menuPosition(QRect(0, 700, 742, 127), 330), QPoint(206, 700));
    EXPECT_EQ(menuPosition(QRect(-400, 700, 742, 127), 330), QPoint(0, 700));
    EXPECT_EQ(menuPosition(QRect(-206, 10, 742, 127), 330), QPoint(0, 10));  // exactly 0
}

TEST_F(Hub, MenusCloseOnlyThroughTheirCommandAndBringTheHubBack) {
    TForm73* hub = makeHub();
    hub->BusinessSolutionsCommand();
    EXPECT_TRUE(hub->isHidden());
    EXPECT_FALSE(hub->Form134->isHidden());
    hub->Form134->close();  // system close: refused
    EXPECT_FALSE(hub->Form134->isHidden());
    // A product opened from the menu hides it; its window closing does not bring the hub.
    hub->Form134->swapBalance.caption->click();
    EXPECT_EQ(hub->Form134->Priznak2, 1);
    hub->Form134->show();
    hub->Form134->Priznak2 = 1;
    hub->Form134->ClosePriznak = 1;
    hub->Form134->close();
    EXPECT_TRUE(hub->isHidden());
    hub->Form134->show();
    hub->Form134->closeCommand.caption->click();
    EXPECT_TRUE(hub->Form134->isHidden());
    EXPECT_FALSE(hub->isHidden());
    EXPECT_EQ(hub->ShowProcedure, 0);

    logged.clear();
    hub->DailySolutionsCommand();
    hub->Form133->safeBox.caption->click();
    hub->Form133->freeTrading.caption->click();
    EXPECT_FALSE(logged.contains(QStringLiteral("Daily solutions toolbar - Safe box command")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Daily solutions toolbar - Free trading command")));
}

// ---- Log-out ----------------------------------------------------------------------------------

TEST_F(Hub, LogOutClosesTheListedWindowsInOrderAndReturnsToALogin) {
    TForm73* hub = makeHub();
    struct Named : platform::WindowBase {
        explicit Named(const QString& n) : platform::WindowBase(n) {}
    };
    // Stand-ins for windows of the layers above, found by name.
    struct W7 : Named { W7() : Named(QStringLiteral("Form7")) {} };
    struct W34 : Named { W34() : Named(QStringLiteral("Form34")) {} };
    struct W500 : Named { W500() : Named(QStringLiteral("Form500")) {} };
    for (QWidget* w : QList<QWidget*>{forms.create<W7>(), forms.create<W34>(), forms.create<W500>()}) w->show();
    QStringList order;
    hubLinks().closers[QStringLiteral("Form77")] = [&] { order << QStringLiteral("Form77"); };
    hubLinks().closers[QStringLiteral("Form145")] = [&] { order << QStringLiteral("Form145"); };
    hubLinks().closers[QStringLiteral("Form6")] = [&] { order << QStringLiteral("Form6"); };
    bool unchecked = false, login = false;
    hubLinks().uncheckUnlockBoxes = [&] { unchecked = true; };
    hubLinks().returnToLogin = [&] { login = true; };
    hub->ShowProcedure = 1;
    hub->show();
    hub->Form133->show();
    hub->close();  // refused while logged in
    EXPECT_FALSE(hub->isHidden());

    hub->logout.caption->click();
    EXPECT_TRUE(logged.contains(QStringLiteral("Quillmont main toolbar - Logout command")));
    EXPECT_EQ(order, (QStringList{QStringLiteral("Form6"), QStringLiteral("Form77"), QStringLiteral("Form145")}));
    EXPECT_TRUE(unchecked);
    EXPECT_TRUE(login);
    EXPECT_TRUE(forms.get<W7>()->isHidden());
    EXPECT_TRUE(forms.get<W34>()->isHidden());
    EXPECT_FALSE(forms.get<W500>()->isHidden());   // not in the list
    EXPECT_FALSE(hub->Form133->isHidden());        // the menus stay as they are
    EXPECT_EQ(hub->T10enabled.load(), 0);
    ASSERT_TRUE(WaitFor([&] { return hub->isHidden(); }));

    // The forced log-out does the same without the log line.
    logged.clear();
    forms.get<W7>()->show();
    hub->ShowProcedure = 1;
    hub->show();
    hub->ForcedLogOut();
    EXPECT_FALSE(logged.contains(QStringLiteral("Quillmont main toolbar - Logout command")));
    EXPECT_TRUE(forms.get<W7>()->isHidden());
    ASSERT_TRUE(WaitFor([&] { return hub->isHidden(); }));
}

// ---- Fees window --------------------------------------------------------------------------------

using FeesWindow = HubFixture;

TEST_F(FeesWindow, BalanceCoveringTheFeeShowsNoAddress) {
    makeHub();
    auto* w = forms.get<TForm88>();
    w->show();  // fee 10 EUR = 25 XRP, balance 100 XRP
    EXPECT_EQ(w->Label2->text(), QStringLiteral("10 EUR"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("transfered as XRP"));
    EXPECT_EQ(w->Label7->text(), QStringLiteral("100 XRP"));
    EXPECT_EQ(w->Label9->text(), QStringLiteral("50 XRP"));
    EXPECT_TRUE(w->Label18->isHidden());
    EXPECT_TRUE(w->Label10->isHidden());
    w->close();
}

TEST_F(FeesWindow, ShortfallShowsTheExistingAddressOrWaitsForANewOne) {
    makeHub();
    auto* w = forms.get<TForm88>();
    ex.exchange().setBalance(hubtest::kCaKey, QStringLiteral("XRP"), *Decimal::parse(u"3"), *Decimal::parse(u"3"));
    ex.exchange().addAddress(hubtest::kCaKey, QStringLiteral("XRP"), QStringLiteral("rExistingAddress"));
    w->show();
    EXPECT_FALSE(w->Label10->isHidden());
    EXPECT_EQ(w->Label18->text(), QStringLiteral("rExistingAddress"));
    EXPECT_FALSE(w->Label13->isHidden());  // the tag row stays, even empty
    EXPECT_EQ(w->Label14->text(), QStringLiteral("You can sell another cryptocurrencies and buy XRP"));
    w->Image16Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("rExistingAddress"));
    EXPECT_FALSE(w->Image5->isHidden());
    w->close();

    // No address yet: one is generated and shown with its tag.
    ex.exchange().removeAccount(hubtest::kCaKey);
    ex.addAccount(hubtest::kCaKey, hubtest::kCaSecret, {{QStringLiteral("XRP"), QStringLiteral("3")}});
    platform::Config::setCurrent(testing_support::testConfigWith(
        [&] {
            auto v = ex.configValues();
            v.insert(QStringLiteral("fees_window/poll_pause_ms"), QStringLiteral("10"));
            return v;
        }()));
    w->show();
    EXPECT_TRUE(w->Label18->text().startsWith(QStringLiteral("sbx1")));
    EXPECT_FALSE(w->Label17->text().isEmpty());  // XRP carries a tag
    EXPECT_TRUE(w->ActivityIndicator1->isHidden());
    w->close();
}

} // namespace hubtests
