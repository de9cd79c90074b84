// The program as main builds it leaves no link unset: every callback, window
// pointer, opener and registration a window exposes is filled, and the check
// names the window and member of one that is not. The links matter where an
// investor meets them: "Confirm my balance" of the swap-balance toolbar reads
// the swap-balance account's open deposits and withdrawals, and the log-out
// closes the screen-layout toolbar.
#include "program_fixture.h"

#include "analytics/screen_layout_toolbar_window.h"
#include "app/wiring_audit.h"
#include "funds/fiat_deposit_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "support/client_context.h"

#include <QTableWidget>

namespace apptest {
namespace {

class ProgramWiring : public ProgramTest {};

TEST_F(ProgramWiring, EveryLinkIsSetWhenTheProgramIsBuiltAsMainBuildsIt) {
    EXPECT_TRUE(program.unsetLinks.isEmpty()) << "unset links: " << program.unsetLinks.join(", ").toStdString();
    EXPECT_EQ(unsetLinks(platform::forms(), database()), program.unsetLinks);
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
         {QStringLiteral("Can not read Your swap balance account. Please, try again later")}, {}, 0, 1},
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
            // The account window's lists are refilled, shown or not.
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
