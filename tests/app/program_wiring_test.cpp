// The program as main builds it leaves no link unset: every callback, window
// pointer, opener and registration a window exposes is filled, and the check
// names the window and member of one that is not. The windows built while the
// program runs (the verification pages of the settings window, the floating
// windows of the screen layout) are checked as they are built. The links matter where an
// investor meets them: "Confirm my balance" of the swap-balance toolbar reads
// the swap-balance account's open deposits and withdrawals, and the log-out
// closes the screen-layout toolbar.
#include "program_fixture.h"

#include "analytics/screen_layout_toolbar_window.h"
#include "app/settings_wiring.h"
#include "app/wiring_audit.h"
#include "core/connection_alert_window.h"
#include "core/connection_monitor.h"
#include "core/confirmation_code_window.h"
#include "onboarding/selfie_capture_frame.h"
#include "platform/link.h"
#include "platform/registry.h"
#include "platform/seams.h"
#include "platform/start_phases.h"
#include "shell/account_settings_window.h"
#include "shell/splash_window.h"
#include "funds/fiat_deposit_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "support/client_context.h"

#include <QTableWidget>
#include <QThread>

namespace apptest {
namespace {

class ProgramWiring : public ProgramTest {};

TEST_F(ProgramWiring, EveryLinkIsSetWhenTheProgramIsBuiltAsMainBuildsIt) {
    EXPECT_TRUE(program.unsetLinks.isEmpty()) << "unset links: " << program.unsetLinks.join(", ").toStdString();
    EXPECT_EQ(unsetLinks(platform::forms(), database()), program.unsetLinks);
}

// A start slower than the splash: the splash's time is up before any window
// but the main one is built. The phases of the start are recorded.
class SlowStart {
public:
    SlowStart() {
        platform::setStartPhaseWatcher([this](const char* phase) {
            phases << QString::fromLatin1(phase);
            if (phases.last() == QLatin1String("configuration and database opened")) QThread::msleep(600);
        });
    }
    ~SlowStart() { platform::setStartPhaseWatcher(nullptr); }
    QStringList phases;
};

TEST_F(ProgramWiring, TheMainWindowShowsWhenTheSplashsTimeIsUpAndTheOtherWindowsAreBuiltAfterItsFirstShowing) {
    stopProgram();
    {
        const SlowStart slow;
        startProgram(state);
        EXPECT_EQ(slow.phases, (QStringList{"splash shown", "configuration and database opened", "main window shown",
                                            "workers started", "first showing done", "windows registered"}));
    }
    EXPECT_TRUE(program.unsetLinks.isEmpty()) << "unset links: " << program.unsetLinks.join(", ").toStdString();
    EXPECT_EQ(unsetLinks(platform::forms(), database()), program.unsetLinks);
    // The connection monitor that first showing started writes into the
    // alert window built after it.
    main->Monitor->tick();
    EXPECT_EQ(platform::forms().get<TForm54>()->Label2->text(), db::ConnectionMonitor::LocalLine(true));
    logIn();
}

TEST_F(ProgramWiring, ARunEndedByTheMainWindowsFirstShowingIsReportedToMain) {
    stopProgram();
    // This start passes the attempt limit of the hour: its first showing
    // says so and ends the run.
    const platform::Registry registry(QStringLiteral("Form1"));
    registry.RegWriteInt(QStringLiteral("p1"), platform::Now().time().hour());
    registry.RegWriteInt(QStringLiteral("p2"), kMaxAttemptsPerHour);
    fakes().program.clear();
    {
        const SlowStart slow;
        buildFor(state);
    }
    ASSERT_EQ(program.started, StartStatus::Ready);
    EXPECT_EQ(fakes().program.ends(), 1);
    EXPECT_EQ(program.ended, std::optional<int>(0));
    EXPECT_TRUE(fakes().dialogs.texts().join(QLatin1Char('|')).contains(QStringLiteral("Internal code WYL7")));
}

TEST_F(ProgramWiring, TheCheckNamesTheWindowAndMemberOfAnUnsetLink) {
    const struct {
        const char* name;
        std::function<void()> unset;
    } cases[] = {
        {"TForm109.openDeposits", [] { platform::forms().get<TForm109>()->openDeposits = nullptr; }},
        {"HubLinks.closers(Form145)", [] { hubLinks().closers.remove(QStringLiteral("Form145")); }},
        {"LoginHooks.openPolicy", [] { login::UpdateLoginHooks([](login::LoginHooks& h) { h.openPolicy = nullptr; }); }},
        {"TForm83.hosts(SB)", [] { platform::forms().get<TForm83>()->hosts.set(QStringLiteral("SB"), {}); }},
        {"TForm154.mainWindow", [] { platform::forms().get<TForm154>()->setMainWindow(nullptr); }},
        {"TForm52.operation(SB).run", [] { confirmation::RegisterOperation(QStringLiteral("SB"), {}); }},
        {"Database.window(TForm112).enableControls",
         [] {
             db::ConnectionWindowHooks hooks = database().windowHooks(db::ConnectionWindow::SwapBalance);
             hooks.enableControls = nullptr;
             database().registerWindow(db::ConnectionWindow::SwapBalance, hooks);
         }},
        {"settings.verificationPagesFactory", [] { SetVerificationPagesFactory(nullptr); }},
    };
    QStringList expected;
    for (const auto& c : cases) {
        c.unset();
        expected << QString::fromLatin1(c.name);
        QStringList named = unsetLinks(platform::forms(), database());
        named.sort();
        expected.sort();
        EXPECT_EQ(named, expected);
    }
}

TEST_F(ProgramWiring, TheWindowsBuiltWhileTheProgramRunsAreCheckedAsTheyAreBuilt) {
    logIn();
    // The settings window's verification pages, made by the factory the
    // composition root registered, and a floating window of each kind.
    auto* settings = platform::forms().get<TForm7>();
    settings->Select_Frame(QStringLiteral("frame231"));
    ASSERT_EQ(settings->currentFrame(), QStringLiteral("frame231"));
    auto* layout = platform::forms().get<TForm145>();
    for (const layout::Kind kind : layout::kLoadOrder) layout->NewWindow(kind);
    EXPECT_EQ(layout->floatingWindowCount(), 5);
    settle();
    EXPECT_TRUE(platform::linksReportedLater().isEmpty())
        << "unset links: " << platform::linksReportedLater().join(", ").toStdString();
    layout->Close_Layout();

    // A factory that leaves a link of what it builds unset is named as soon
    // as the event loop runs again.
    const struct {
        const char* link;
        std::function<void(SettingsVerificationPages&)> leaveUnset;
    } cases[] = {
        {"TForm7.verification.selectPassport", [](SettingsVerificationPages& p) { p.selectPassport = nullptr; }},
        {"TForm7.TFrame167.context.closeHost",
         [](SettingsVerificationPages& p) {
             auto* capture = dynamic_cast<TFrame167*>(p.pages.value(QStringLiteral("frame1671")));
             ASSERT_NE(capture, nullptr);
             capture->context.closeHost = nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        SetVerificationPagesFactory([&c](QWidget* parent, std::function<void(const QString&)> selectFrame) {
            SettingsVerificationPages pages = makeSettingsVerificationPages(parent, std::move(selectFrame));
            c.leaveUnset(pages);
            return pages;
        });
        TForm7 another(*running, database());
        another.Select_Frame(QStringLiteral("frame231"));
        settle();
        EXPECT_TRUE(platform::linksReportedLater().contains(QString::fromLatin1(c.link)))
            << platform::linksReportedLater().join(", ").toStdString();
    }
}

TEST_F(ProgramWiring, ConfirmMyBalanceCountsTheSwapBalanceAccountsOpenDepositsAndWithdrawals) {
    // The demo investor's swap-balance pair is sandbox account 3; his
    // request with Paula waits for the confirmations.
    const QMap<int, QString> keys = testing_support::addDemoSandboxAccounts(ex);
    logIn();
    auto* account = platform::forms().get<TForm112>();
    const struct {
        const char* step;
        std::function<void()> arrange;
        QStringList messages;
        QStringList windows;
        int openDeposits, openWithdrawals;
    } steps[] = {
        {"nothing open: the own statement", [] {}, {}, {QStringLiteral("Form115")}, 0, 0},
        {"an open withdrawal",
         [&] { ex.exchange().addWithdrawal(keys[3], QStringLiteral("XRP"), Decimal(40), QStringLiteral("rPayout"), QStringLiteral("PENDING")); },
         {QStringLiteral("You have open withdrawals. Can not continue")}, {}, 0, 1},
        {"and an open deposit",
         [&] { ex.exchange().addDeposit(keys[3], QStringLiteral("ETH"), *Decimal::parse(QStringLiteral("0.4")), false, 1); },
         {QStringLiteral("You have open deposits. Can not continue"), QStringLiteral("You have open withdrawals. Can not continue")},
         {}, 1, 1},
        {"the account cannot be read",
         [&] { ex.setTrap(ex.path(QStringLiteral("deposits/open")), testing_support::SandboxTrap::answer(500)); },
         {QStringLiteral("Can not read Your swap balance account. Please, try again later")}, {}, 1, 1},
    };
    bool opened = false;
    onModal[QStringLiteral("Form109")] = [&](QDialog* d) {
        opened = true;
        auto* toolbar = static_cast<TForm109*>(d);
        const platform::MenuEntry confirm = toolbar->commands.find(QStringLiteral("Confirm my balance"));
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            s.arrange();
            const qsizetype said = fakes().dialogs.texts().size();
            modals.clear();
            confirm.caption->click();
            EXPECT_EQ(fakes().dialogs.texts().mid(said), s.messages);
            EXPECT_EQ(modals, s.windows);
            // The account window's lists are refilled, shown or not; a list
            // that could not be read keeps its rows.
            EXPECT_EQ(account->cards->openDepositsGrid->rowCount(), s.openDeposits);
            EXPECT_EQ(account->cards->openWithdrawalsGrid->rowCount(), s.openWithdrawals);
        }
        return QDialog::Rejected;
    };
    hub->businessSolutions.caption->click();
    auto* business = platform::forms().get<TForm134>();
    ASSERT_TRUE(business->isVisible());
    business->swapBalance.caption->click();
    EXPECT_TRUE(opened);
}

TEST_F(ProgramWiring, LogOutClosesTheScreenLayoutToolbar) {
    // The utilities toolbar opens the screen layout; while it shows, the
    // investor logs out by the hub's command, or the heartbeat logs him out.
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced log-out" : "log-out");
        logIn();
        bool shown = false, closed = false;
        onModal[QStringLiteral("Form145")] = [&](QDialog* layout) {
            shown = layout->isVisible();
            if (forced) hub->ForcedLogOut();
            else hub->logout.caption->click();
            closed = !layout->isVisible();
            return QDialog::Rejected;
        };
        hub->utilities.caption->click();
        auto* utilities = platform::forms().get<TForm141>();
        ASSERT_TRUE(utilities->isVisible());
        utilities->ScreenLayout.caption->click();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(utilities->isVisible());
        ASSERT_TRUE(waitUntil([&] { return !hub->isVisible() && main->isVisible(); }, 5000));
    }
}

} // namespace
} // namespace apptest
