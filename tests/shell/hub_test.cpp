// The product hub: the hub start, the product states in the menus, the open
// gates and their refusals, the individual options, the product menus and
// the log-out; the fees window.
#include "core/busy_window.h"
#include "shell/fees_window.h"
#include "shell/individual_options.h"
#include "shell/product_states.h"

#include "hub_fixture.h"
#include "support/client_context.h"
#include "support/window_input.h"
#include "platform/read_state.h"
#include "platform/seams.h"

#include "core/busy_window.h"
#include "core/confirmation_code_window.h"
#include "core/onscreen_keyboard_window.h"
#include "core/unlock_window.h"
#include "platform/thread_sanitizer.h"
#include "shell/messages_window.h"
#include <QTimer>
#include <QClipboard>
#include <QGuiApplication>
#include <QSqlQuery>

namespace hubtests {

using hubtest::HubFixture;
using hubtest::waitUntil;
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

// "Fee paid" means one thing everywhere: anything but the plain "false",
// so the flag still empty after a login limits nothing until the check ran.
TEST_F(Hub, MonthlyFeeCountsAsPaidUnlessTheFlagIsFalse) {
    setProductAccessProvider(nullptr);
    const struct {
        const char* flag;
        bool paid;
    } cases[] = {{"", true}, {"true", true}, {"false", false}};
    for (const auto& c : cases) {
        setInvestor([&](RInvestor& r) { r.CA_IsFeePaid = QString::fromLatin1(c.flag); });
        const RInvestor inv = *state.Investor.snapshot();
        EXPECT_EQ(investor::monthlyFeePaid(inv), c.paid) << c.flag;
        EXPECT_EQ(productAccessOf(inv).monthlyFeePaid, c.paid) << c.flag;   // the program's provider
        EXPECT_EQ(currentProductAccess().monthlyFeePaid, c.paid) << c.flag;  // the default one
    }
    setInvestor([](RInvestor& r) { r.Banned = true; });
    EXPECT_TRUE(productAccessOf(*state.Investor.snapshot()).banned);
    EXPECT_TRUE(currentProductAccess().banned);
}

// A stand-in of a window the hub opens by name (the real one lives in a higher layer).
template <int N>
struct StandIn : platform::WindowBase {
    explicit StandIn(const QString& name) : platform::WindowBase(name) {}
};

// Every open command and every toolbar command over the investor's situations:
// the refusal text (exactly), the window it opens, the fee request, the log.
TEST_F(Hub, CommandGatesAndRefusalTextsPerInvestorState) {
    TForm73* hub = makeHub();
    const QStringList names{"Form77", "Form94", "Form136", "Form74", "Form6", "Form109", "Form121",
                            "Form93", "Form34", "Form140", "Form141", "Form7", "Form120"};
    QWidget* stand[13];
    stand[0] = forms.create<StandIn<0>>(names[0]);
    stand[1] = forms.create<StandIn<1>>(names[1]);
    stand[2] = forms.create<StandIn<2>>(names[2]);
    stand[3] = forms.create<StandIn<3>>(names[3]);
    stand[4] = forms.create<StandIn<4>>(names[4]);
    stand[5] = forms.create<StandIn<5>>(names[5]);
    stand[6] = forms.create<StandIn<6>>(names[6]);
    stand[7] = forms.create<StandIn<7>>(names[7]);
    stand[8] = forms.create<StandIn<8>>(names[8]);
    stand[9] = forms.create<StandIn<9>>(names[9]);
    stand[10] = forms.create<StandIn<10>>(names[10]);
    stand[11] = forms.create<StandIn<11>>(names[11]);
    stand[12] = forms.create<StandIn<12>>(names[12]);
    // The shell's own windows (chat, utilities) are the real ones: the first of a name.
    for (int i = 0; i < 13; ++i) stand[i] = forms.byName(names[i]);
    QStringList modal;
    const std::function<int(QDialog*)> recordModal = [&](QDialog* d) {
        modal << d->objectName();
        return 0;
    };
    auto opened = [&]() {
        QStringList r;
        for (QWidget* w : stand)
            if (w->isVisible()) r << w->objectName();
        r << modal;
        return r;
    };

    struct Command {
        const char* name;
        void (TForm73::*run)();
        const char* window;        // what it opens when every gate passes
        const char* refusalWord;   // the product word of the unverified refusal; nullptr: a toolbar command
        bool needsConnection;
        bool gatedByVerification;
        bool feeProduct;
        const char* log;           // toolbar commands only
    };
    const Command commands[] = {
        {"Open_FT", &TForm73::Open_FT, "Form77", "Free Trading", true, true, true, nullptr},
        {"Open_CA", &TForm73::Open_CA, "Form94", "Consumer Account", true, true, true, nullptr},
        {"Open_SF", &TForm73::Open_SF, "Form136", "Safe Box", true, true, true, nullptr},
        {"Open_RS", &TForm73::Open_RS, "Form74", "Regular Saving", true, true, false, nullptr},
        {"Open_AT", &TForm73::Open_AT, "Form6", "Automated Trading", true, true, false, nullptr},
        {"Open_SB", &TForm73::Open_SB, "Form109", "Swap Balance", true, true, false, nullptr},
        {"Open_DD", &TForm73::Open_DD, "Form121", "Deposit Distribution", true, true, false, nullptr},
        {"Partners", &TForm73::PartnersCommand, "Form93", nullptr, true, true, false,
         "Quillmont main toolbar - Quillmont partners command"},
        {"Messages", &TForm73::MessagesCommand, "Form34", nullptr, true, true, false,
         "Quillmont main toolbar - Messages command"},
        {"Public chat", &TForm73::PublicChatCommand, "Form140", nullptr, true, true, false,
         "Quillmont main toolbar - Public chat command"},
        {"Utilities", &TForm73::UtilitiesCommand, "Form141", nullptr, false, true, false,
         "Quillmont main toolbar - Utilities command"},
        {"Options", &TForm73::OptionsCommand, "Form7", nullptr, true, false, false,
         "Quillmont main toolbar - Options command"},
        {"Legislative", &TForm73::LegislativeCommand, "Form120", nullptr, false, false, false,
         "Quillmont main toolbar - Legislative and safety command"},
    };
    enum class State { Normal, Unverified, Offline, Banned, FeeUnpaid, FeeNotCheckedYet, ProductNeverRequested,
                       ProductPending, SwitchedOff, NoKeyPair };
    const struct {
        const char* name;
        State state;
    } states[] = {{"verified", State::Normal},
                  {"unverified", State::Unverified},
                  {"offline", State::Offline},
                  {"banned", State::Banned},
                  {"fee unpaid", State::FeeUnpaid},
                  {"fee not checked yet", State::FeeNotCheckedYet},
                  {"product never requested", State::ProductNeverRequested},
                  {"product pending", State::ProductPending},
                  {"product switched off", State::SwitchedOff},
                  {"no key pair", State::NoKeyPair}};

    for (const Command& c : commands) {
        for (const auto& st : states) {
            const std::string where = std::string(c.name) + " / " + st.name;
            state.Investor.replace(investor(QStringLiteral("payer")));
            state.Options.update([](ROptions& o) {
                for (QString ROptions::* s : {&ROptions::RegularSaving, &ROptions::AutomatedTrading, &ROptions::FreeTrading,
                                              &ROptions::ConsumerAccount, &ROptions::SwapBalance, &ROptions::DD, &ROptions::SF})
                    o.*s = QStringLiteral("true");
            });
            switch (st.state) {
            case State::Normal: break;
            case State::Unverified:
                setInvestor([](RInvestor& r) { r.IsVerified = Encipher(QStringLiteral("false")); });
                break;
            case State::Offline: testing_support::fakes().internet.setOnline(false); break;
            case State::Banned: setInvestor([](RInvestor& r) { r.Banned = true; }); break;
            case State::FeeUnpaid: setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); }); break;
            case State::FeeNotCheckedYet: setInvestor([](RInvestor& r) { r.CA_IsFeePaid.clear(); }); break;
            case State::ProductNeverRequested: break;  // the fixture's investor requested nothing
            case State::ProductPending:
                setInvestor([](RInvestor& r) {
                    for (QString RInvestor::* f : {&RInvestor::FreeTradingActivated, &RInvestor::ConsumerAccountActivated,
                                                   &RInvestor::SafeBoxActivated, &RInvestor::RegularSavingsActivated,
                                                   &RInvestor::AutomatedTradingActivated, &RInvestor::SwapBalanceActivated,
                                                   &RInvestor::DepositDistributionActivated})
                        r.*f = Encipher(QStringLiteral("pending"));
                });
                break;
            case State::SwitchedOff:
                state.Options.update([](ROptions& o) {
                    for (QString ROptions::* s : {&ROptions::RegularSaving, &ROptions::AutomatedTrading, &ROptions::FreeTrading,
                                                  &ROptions::ConsumerAccount, &ROptions::SwapBalance, &ROptions::DD, &ROptions::SF})
                        o.*s = QStringLiteral("false");
                });
                break;
            case State::NoKeyPair:
                setInvestor([](RInvestor& r) {
                    for (QString RInvestor::* k : {&RInvestor::AK, &RInvestor::AK_RS_ROnly, &RInvestor::AK_FT_ReadTrade,
                                                   &RInvestor::AK_SF_ReadTrade, &RInvestor::AK_SB_ReadTrade,
                                                   &RInvestor::AK_DD_ReadTrade, &RInvestor::AK_CA_ReadTrade})
                        r.*k = QString();
                });
                break;
            }
            hub->RefreshApp();
            for (QWidget* w : stand) w->hide();
            if (auto* busy = forms.get<TForm58>()) busy->hide();
            modal.clear();
            logged.clear();
            testing_support::fakes().dialogs.clear();
            testing_support::fakes().dialogs.setModalHandler(recordModal);
            int feeRequests = 0;
            hubLinks().withdrawCAFeeRequest = [&] { ++feeRequests; };

            (hub->*c.run)();

            // What the investor should meet.
            QStringList messages, windows, logs;
            int fees = 0;
            const bool online = st.state != State::Offline;
            const bool verified = st.state != State::Unverified;
            const bool isOpen = c.refusalWord != nullptr;
            const bool unavailable = st.state == State::SwitchedOff || st.state == State::NoKeyPair;
            if (!online && c.needsConnection) {
                if (QString::fromLatin1(c.name) == QLatin1String("Options"))
                    messages << QStringLiteral("Internet connection failed. Can not open Options");
            } else if (!verified && c.gatedByVerification) {
                if (isOpen)
                    messages << QStringLiteral("Can not open ") + QString::fromLatin1(c.refusalWord) +
                                    QStringLiteral(" now. Your account is not verified");
            } else if (isOpen && unavailable) {
                messages << QStringLiteral("Application disabled");
            } else {
                windows << QString::fromLatin1(c.window);
                if (c.log) logs << QString::fromLatin1(c.log);
                if (c.feeProduct && st.state == State::FeeUnpaid) fees = 1;
            }
            EXPECT_EQ(testing_support::fakes().dialogs.texts(), messages) << where;
            EXPECT_EQ(opened(), windows) << where;
            EXPECT_EQ(feeRequests, fees) << where;
            QStringList commandLogs;
            for (const QString& l : logged)
                if (l.startsWith(QStringLiteral("Quillmont main toolbar - "))) commandLogs << l;
            EXPECT_EQ(commandLogs, logs) << where;
            testing_support::fakes().internet.setOnline(true);
        }
    }
    testing_support::fakes().dialogs.setModalHandler(nullptr);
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
    testing_support::handled([&] { return hub->MessagesCommand(); });
    EXPECT_FALSE(busy->isVisible());
    EXPECT_FALSE(messages->isVisible());
    // Connected throughout: the messages window opens, the busy window goes.
    testing_support::fakes().internet.setOnline(true);
    testing_support::handled([&] { return hub->MessagesCommand(); });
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
    testing_support::handled([&] { return hub->InvestmentSolutionsCommand(); });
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
    int heartbeats = 0, asked = 0;
    // The heartbeat's stand-in: an idle event loop whose end the sanitizer
    // sees, started once; a later call is a running worker's pass asked for.
    struct Idle : QThread {
        void run() override {
            QM_MARK_THREAD_END(this);
            exec();
        }
    } idle;
    hubLinks().startHeartbeat = [&]() -> QThread* {
        ++asked;
        if (!idle.isRunning()) {
            ++heartbeats;
            idle.start();
        }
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
    EXPECT_EQ(state.Investor.snapshot()->TradeTimeStamp, testing_support::fakes().clock.read());
    EXPECT_FALSE(hub->Form133->Image2->isHidden());  // free trading never requested
    ASSERT_TRUE(waitUntil([&] { return hub->T10enabled.load() == 1; }));
    EXPECT_EQ(heartbeats, 1);
    EXPECT_EQ(hub->Timer10.data(), &idle);

    // Shown again by a menu: no second start.
    logged.clear();
    hub->hide();
    hub->ShowAgain();
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(asked, 1);
    // Next login: the running worker is asked for its pass at once instead
    // of a second one started.
    hub->T10enabled = 0;
    hub->hide();
    hub->ShowProcedure = 1;
    hub->show();
    ASSERT_TRUE(waitUntil([&] { return hub->T10enabled.load() == 1; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(heartbeats, 1);
    EXPECT_EQ(hub->Timer10.data(), &idle);
    idle.quit();
    idle.wait();
    QM_HANDOFF_ACQUIRE(&idle);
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
    EXPECT_EQ(caption->styleSheet(), QString());  // the caption's own look again
}

TEST_F(Hub, HoverNeitherWidensTheHubNorRewrapsAndGoesWhenTheHubHides) {
    TForm73* hub = makeHub();
    hub->show();
    QApplication::processEvents();
    const QSize hubSize = hub->size();
    QList<QRect> before;
    for (const platform::MenuEntry& e : hub->commands()) {
        ASSERT_NE(e.image, nullptr) << e.caption->text().toStdString();
        EXPECT_FALSE(e.image->iconName().isEmpty()) << e.caption->text().toStdString();
        before << e.caption->geometry();
    }
    // Two lines at most: "Hide to tray icon" is not one word per line.
    const QFontMetrics m(hub->hideToTray.caption->font());
    EXPECT_GE(hub->hideToTray.caption->width(), m.horizontalAdvance(QStringLiteral("tray icon")));
    for (const platform::MenuEntry& e : hub->commands()) platform::CaptionHoverOn(e.caption);
    QApplication::processEvents();
    EXPECT_EQ(hub->size(), hubSize);
    int i = 0;
    for (const platform::MenuEntry& e : hub->commands()) {
        e.caption->ensurePolished();
        EXPECT_EQ(e.caption->geometry(), before.at(i++)) << e.caption->text().toStdString();
    }
    // Hidden under the mouse: the caption does not stay bold teal.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(hub->logout.caption, &enter);
    EXPECT_TRUE(hub->logout.caption->styleSheet().contains(QStringLiteral("bold")));
    hub->hide();
    EXPECT_FALSE(hub->logout.caption->styleSheet().contains(QStringLiteral("bold")));
}

TEST_F(Hub, BadgesHaveFixedPlacesAndTheHubKeepsItsSize) {
    TForm73* hub = makeHub();
    hub->show();
    QApplication::processEvents();
    EXPECT_EQ(hub->body()->size(), QSize(742, 127));
    QList<QRect> before;
    for (const platform::MenuEntry& e : hub->commands()) before << e.image->geometry() << e.caption->geometry();
    // The public chat at the upper right of the Messages picture.
    const QRect messages = hub->messages.image->geometry();
    EXPECT_EQ(hub->Image14->geometry().left(), messages.right() + 1);
    EXPECT_EQ(hub->Image14->geometry().top(), messages.top());
    // A partner request and unread messages appear: nothing moves, nothing widens.
    hub->Image10->show();
    hub->Image8->show();
    QApplication::processEvents();
    EXPECT_EQ(hub->body()->size(), QSize(742, 127));
    QList<QRect> after;
    for (const platform::MenuEntry& e : hub->commands()) after << e.image->geometry() << e.caption->geometry();
    EXPECT_EQ(after, before);
    EXPECT_EQ(hub->Image10->geometry().left(), hub->partners.image->geometry().right() + 1);
    EXPECT_EQ(hub->Image8->geometry().right() + 1, messages.left());
    hub->hide();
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
    // The switch stores its state again (off the window thread): still one row.
    ASSERT_TRUE(testing_support::waitForWindowReads());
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
    testing_support::handled([&] { return hub->BusinessSolutionsCommand(); });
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
    testing_support::handled([&] { return hub->DailySolutionsCommand(); });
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
    EXPECT_TRUE(forms.get<W500>()->isHidden());    // not in the list: it ends after them
    EXPECT_TRUE(hub->Form133->isHidden());         // no product menu stays over the login window
    EXPECT_EQ(hub->T10enabled.load(), 0);
    ASSERT_TRUE(waitUntil([&] { return hub->isHidden(); }));

    // The forced log-out does the same without the log line.
    logged.clear();
    forms.get<W7>()->show();
    hub->ShowProcedure = 1;
    hub->show();
    hub->ForcedLogOut();
    EXPECT_FALSE(logged.contains(QStringLiteral("Quillmont main toolbar - Logout command")));
    EXPECT_TRUE(forms.get<W7>()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return hub->isHidden(); }));

    // Forced while a product toolbar runs modally (it closes only through its
    // own command) and a window runs modally inside it: both runs end.
    Named toolbar(QStringLiteral("Form109")), inner(QStringLiteral("Form126"));
    toolbar.setClosePredicate([] { return false; });
    hub->ShowProcedure = 1;
    hub->show();
    login = false;
    QTimer::singleShot(0, &toolbar, [&] {
        QTimer::singleShot(0, &inner, [&] { hub->ForcedLogOut(); });
        inner.exec();
    });
    toolbar.exec();
    EXPECT_FALSE(toolbar.isVisible());
    EXPECT_FALSE(inner.isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_TRUE(login);
}

// A code window, the unlock dialog and the keyboard the code window opened,
// all showing when the investor logs out (by the command, or forced while
// he types on the keyboard), end with his session, and nothing they waited
// for runs: neither their countdowns, nor the operation, its close or the
// opener's box and timers, also when the code and the password are entered
// into them afterwards. The operation stays registered: the code window of
// the next session runs it.
TEST_F(Hub, LogOutEndsTheCodeWindowsAndNothingTheyWaitedForRuns) {
    TForm73* hub = makeHub();
    const QString secondary = QStringLiteral("Second-2026!");
    setInvestor([&](RInvestor& r) {
        r.secondary_password = PasswordDigest(Decipher(r.login), secondary);
        r.Mail = Encipher(QStringLiteral("payer@example.com"));
    });
    // Where the code windows read it at their check.
    ASSERT_TRUE(fixture->setInvestorColumn(QStringLiteral("payer"), QStringLiteral("c32"),
                                           state.Investor.snapshot()->secondary_password));
    TForm71 keyboard;
    TForm52 code(state, database);
    TForm45 unlockDialog(state, database);
    code.setKeyboard(&keyboard);
    unlockDialog.setKeyboard(&keyboard);
    int ran = 0, closed = 0, restarts = 0;
    QList<bool> box;
    ASSERT_TRUE(confirmation::RegisterOperation(QStringLiteral("form127"), {[&] { ++ran; }, {}, [&] { ++closed; }}));
    unlock::RegisterBox(QStringLiteral("77"), [&](bool checked) { box << checked; });
    unlock::SetTimersRestart([&] { ++restarts; });
    hubLinks().returnToLogin = [] {};
    const auto mailCode = [&] { state.Code2.replace(QStringLiteral("2468")); };
    const auto enterCode = [&](CodeEntryWindow& w) {
        for (const QChar d : QStringLiteral("2468")) w.pressDigit(d.digitValue());
        w.setPassword(secondary);
    };
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced log-out" : "log-out");
        ran = closed = restarts = 0;
        box.clear();
        hub->ShowProcedure = 1;
        hub->show();
        OpenCodeWindow(&code, QStringLiteral("form127"), mailCode);
        OpenUnlockDialog(&unlockDialog, QStringLiteral("77"), mailCode);
        ASSERT_TRUE(code.isVisible() && unlockDialog.isVisible());
        ASSERT_TRUE(code.Timer1->isActive() && unlockDialog.Timer1->isActive());
        // The code window's keyboard runs; a key is typed, then the log-out comes.
        bool keyboardRan = false;
        testing_support::fakes().dialogs.setModalHandler([&](QDialog* d) {
            keyboardRan = d == &keyboard;
            QTimer::singleShot(0, d, [&] {
                keyboard.characterKeys[0]->click();
                if (forced) hub->ForcedLogOut();
                else hub->logout.caption->click();
            });
            return d->exec();
        });
        code.Image3->click();
        testing_support::fakes().dialogs.setModalHandler(nullptr);
        ASSERT_TRUE(keyboardRan);
        EXPECT_FALSE(keyboard.isVisible());
        EXPECT_TRUE(keyboard.typedText().isEmpty());
        EXPECT_FALSE(code.isVisible());
        EXPECT_FALSE(unlockDialog.isVisible());
        EXPECT_FALSE(code.Timer1->isActive());
        EXPECT_FALSE(unlockDialog.Timer1->isActive());
        EXPECT_TRUE(code.psw.isEmpty());
        EXPECT_EQ(closed, 0) << "the operation's close ran after the log-out";
        // Whatever is entered into them now runs nothing.
        enterCode(code);
        enterCode(unlockDialog);
        EXPECT_EQ(ran, 0) << "the operation ran after the log-out";
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(restarts, 0) << "the opener's timers restarted after the log-out";
        EXPECT_FALSE(box.contains(true)) << "withdrawals unlocked after the log-out";
        ASSERT_TRUE(waitUntil([&] { return hub->isHidden(); }));
    }
    // The next session's code window runs the operation.
    OpenCodeWindow(&code, QStringLiteral("form127"), mailCode);
    ASSERT_TRUE(code.isVisible());
    enterCode(code);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(code.isVisible());
    confirmation::ClearOperations();
    unlock::Clear();
}

// ---- Fees window --------------------------------------------------------------------------------

using FeesWindow = HubFixture;

TEST_F(FeesWindow, BalanceCoveringTheFeeShowsNoAddress) {
    makeHub();
    auto* w = forms.get<TForm88>();
    w->show();  // fee 10 EUR = 25 XRP, balance 100 XRP
    testing_support::waitForWindowReads();
    EXPECT_EQ(w->Label2->text(), QStringLiteral("10 EUR"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("transfered as XRP"));
    EXPECT_EQ(w->Label7->text(), QStringLiteral("100 XRP"));
    EXPECT_EQ(w->Label9->text(), QStringLiteral("50 XRP"));
    EXPECT_TRUE(w->Label18->isHidden());
    EXPECT_TRUE(w->Label10->isHidden());
    w->close();
}

// A balance the exchange does not give is no balance of 0: the window shows
// none and says so, and judges no shortfall by it.
TEST_F(FeesWindow, ABalanceThatCannotBeReadShowsNoneAndNoShortfall) {
    makeHub();
    auto* w = forms.get<TForm88>();
    ex.exchange().setBalance(hubtest::kCaKey, QStringLiteral("XRP"), *Decimal::parse(u"3"), *Decimal::parse(u"3"));
    w->show();  // short: the address part shows
    testing_support::waitForWindowReads();
    EXPECT_FALSE(w->Label10->isHidden());
    EXPECT_TRUE(w->balanceNote->isHidden());
    w->close();
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("balances")), fails);
    w->show();
    testing_support::waitForWindowReads();  // the address is read off the window thread
    EXPECT_EQ(w->Label7->text(), QString());
    EXPECT_EQ(platform::figureState(w->Label7), platform::FigureState::NotRead);
    EXPECT_FALSE(w->balanceNote->isHidden());
    EXPECT_EQ(w->balanceNote->text(), QStringLiteral("The balance could not be read."));
    EXPECT_TRUE(w->Label10->isHidden());
    EXPECT_EQ(w->Label9->text(), QStringLiteral("50 XRP"));  // the recommendation is the fee's, not the balance's
    ex.clearTraps();
    w->close();
}

// Nor is a fee worked out of prices whose last read failed current: the
// recommended balance shows the one of the prices kept, marked as not
// current, the note says so and no shortfall is judged by it (the address
// part stays hidden). An address list the
// exchange does not give is no account without an address: nothing is
// generated and nothing offered to copy.
TEST_F(FeesWindow, AFeeOrAnAddressThatCannotBeReadShowsNoneAndGeneratesNothing) {
    makeHub();
    auto* w = forms.get<TForm88>();
    ex.exchange().addAddress(hubtest::kCaKey, QStringLiteral("XRP"), QStringLiteral("rExistingAddress"));
    ex.exchange().setBalance(hubtest::kCaKey, QStringLiteral("XRP"), *Decimal::parse(u"3"), *Decimal::parse(u"3"));
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    {
        SCOPED_TRACE("the fee's prices");
        const auto tickers = caches.TickerList.snapshot();
        ex.setTrap(ex.path(QStringLiteral("markets/tickers")), fails);
        exchange::RefreshTickers(caches);  // the ticker pass meets the failure
        ex.clearTraps();
        w->show();
    testing_support::waitForWindowReads();  // the address is read off the window thread
        testing_support::waitForWindowReads();  // the address is read off the window thread
        EXPECT_EQ(w->Label9->text(), QStringLiteral("50 XRP"));
        EXPECT_EQ(platform::figureState(w->Label9), platform::FigureState::NotCurrent);
        EXPECT_FALSE(w->feeNote->isHidden());
        EXPECT_EQ(w->feeNote->text(), QStringLiteral("The prices of the fee could not be read."));
        EXPECT_EQ(w->Label7->text(), QStringLiteral("3 XRP"));
        EXPECT_TRUE(w->Label10->isHidden());
        EXPECT_TRUE(w->Label18->isHidden());
        w->close();
        caches.TickerList.replace(*tickers);
        caches.TickersState.replace(exchange::SharedReadState{platform::Now(), {}});   // the next pass answered
    }
    {
        SCOPED_TRACE("the deposit address");
        ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
        ex.clearRequests();
        w->show();
    testing_support::waitForWindowReads();  // the address is read off the window thread
        testing_support::waitForWindowReads();  // the address is read off the window thread
        EXPECT_EQ(w->Label9->text(), QStringLiteral("50 XRP"));
        EXPECT_TRUE(w->feeNote->isHidden());
        EXPECT_FALSE(w->Label10->isHidden());
        EXPECT_EQ(w->Label18->text(), QString());
        EXPECT_TRUE(w->Image16->isHidden());
        EXPECT_FALSE(w->addressNote->isHidden());
        EXPECT_EQ(w->addressNote->text(), QStringLiteral("The deposit address could not be read."));
        for (const testing_support::SandboxRequest& r : ex.requests())
            EXPECT_FALSE(r.method == "POST" && r.path == ex.path(QStringLiteral("addresses"))) << "an address was generated";
        ex.clearTraps();
        w->close();
        w->show();
    testing_support::waitForWindowReads();  // the address is read off the window thread
        testing_support::waitForWindowReads();  // the address is read off the window thread
        EXPECT_EQ(w->Label18->text(), QStringLiteral("rExistingAddress"));
        EXPECT_FALSE(w->Image16->isHidden());
        EXPECT_TRUE(w->addressNote->isHidden());
        w->close();
    }
    // An address of a coin whose type was not read, or one the coin needs a
    // tag for given without it, is an identity not read: none shown, and no
    // new address is made over it.
    const TCurrencies cached = *caches.CurrencyList.snapshot();
    for (const char* type : {"", "RIPPLE_MEMO_NEEDED"}) {
        SCOPED_TRACE(*type ? "the tag lacked" : "the coin type not read");
        TCurrencies changed;
        for (TCurrency c : cached) {
            if (c.Symbol == QLatin1String("XRP")) c.CoinType = exchange::IdentityOf(QString::fromLatin1(type));
            changed.Add(c);
        }
        caches.CurrencyList.replace(changed);
        state.sc.update([](RShortCuts& sc) { sc.Memo = QStringLiteral("MEMO_NEEDED"); });
        ex.clearRequests();
        w->show();
    testing_support::waitForWindowReads();  // the address is read off the window thread
        testing_support::waitForWindowReads();  // the address is read off the window thread
        EXPECT_EQ(w->Label18->text(), QString());
        EXPECT_TRUE(w->Image16->isHidden());
        EXPECT_FALSE(w->addressNote->isHidden());
        for (const testing_support::SandboxRequest& r : ex.requests())
            EXPECT_FALSE(r.method == "POST" && r.path == ex.path(QStringLiteral("addresses"))) << "an address was generated";
        w->close();
    }
    caches.CurrencyList.replace(cached);
}

TEST_F(FeesWindow, ShortfallShowsTheExistingAddressOrWaitsForANewOne) {
    makeHub();
    auto* w = forms.get<TForm88>();
    ex.exchange().setBalance(hubtest::kCaKey, QStringLiteral("XRP"), *Decimal::parse(u"3"), *Decimal::parse(u"3"));
    ex.exchange().addAddress(hubtest::kCaKey, QStringLiteral("XRP"), QStringLiteral("rExistingAddress"));
    w->show();
    testing_support::waitForWindowReads();  // the address is read off the window thread
    EXPECT_FALSE(w->Label10->isHidden());
    EXPECT_EQ(w->Label18->text(), QStringLiteral("rExistingAddress"));
    EXPECT_FALSE(w->Label13->isHidden());  // the tag row stays, even empty
    EXPECT_EQ(w->Label14->text(), QStringLiteral("You can sell another cryptocurrencies and buy XRP"));
    testing_support::handled([&] { return w->Image16Click(); });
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
    testing_support::waitForWindowReads();  // the address is read off the window thread
    EXPECT_TRUE(w->Label18->text().startsWith(QStringLiteral("sbx1")));
    EXPECT_FALSE(w->Label17->text().isEmpty());  // XRP carries a tag
    EXPECT_TRUE(w->ActivityIndicator1->isHidden());
    w->close();
}

} // namespace hubtests
