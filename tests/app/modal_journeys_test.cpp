// Journeys through the windows the program runs modally, each from the
// flow's first command: the product toolbars (swap balance, deposit
// distribution), the account windows run inside them, the automated-trading
// options, the schedule dialogs and a forced log-out while a toolbar runs.
// Every window shown from inside a modal run (the partners window, the code
// window, the unlock dialog) is used with clicks and keys it takes as a
// person's; the codes come from the mails in the outbox.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "products/balance_statement_windows.h"
#include "products/partners_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_request_confirmation_window.h"
#include "shell/product_menu_windows.h"

#include <QCheckBox>
#include <QTableWidget>

namespace apptest {
namespace {

const QString kSecondary = QStringLiteral("Second-2026!");

class ModalJourneys : public Journeys {
protected:
    // The command of a swap-balance toolbar with this caption.
    static platform::ClickLabel* command(TForm109* toolbar, const QString& caption) {
        platform::ClickLabel* c = toolbar->commands.find(caption).caption;
        EXPECT_NE(c, nullptr) << caption.toStdString();
        return c;
    }
    // The row of a grid whose column `column` reads `text` (-1 when none).
    static int rowReading(QTableWidget* grid, int column, const QString& text) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, column) && grid->item(r, column)->text() == text) return r;
        return -1;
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
    // A statement of the swap-balance toolbar confirmed: its declarations ticked, "Confirm".
    void confirmStatements() {
        onModal[QStringLiteral("Form115")] = [](QDialog* d) {
            auto* w = static_cast<TForm115*>(d);
            EXPECT_TRUE(waitUntil([w] { return w->ConfirmEntry.caption->isEnabled(); }, 20000));
            tick(w->CheckBox1);
            tick(w->CheckBox2);
            click(w->ConfirmEntry.caption);
            return int(QDialog::Accepted);
        };
        onModal[QStringLiteral("Form116")] = [](QDialog* d) {
            auto* w = static_cast<TForm116*>(d);
            tick(w->CheckBox1);
            click(w->ConfirmEntry.caption);
            return int(QDialog::Accepted);
        };
    }
};

// a. Swap balance of the demo investor and Paula from the toolbar's first
// command. The demo cancels the request the seed left waiting, then "New
// request": Paula picked in the partners window, "Send swap balance request",
// the mailed code and the secondary password. Paula confirms the request
// through the agreement and the code window, and her own balance; the demo
// confirms his balance and hers; Paula confirms his, which makes it "ready".
TEST_F(ModalJourneys, SwapBalanceFromNewRequestToReady) {
    const QString table = db::Schema::physicalName(QStringLiteral("SBRequests"));
    const qint64 seededUpTo = maxId(table);
    const QString columns = QStringLiteral("c1,c2,c5,c6,c7,c8,c9,c10,c11,c12,c13,c16,c17");
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    const Stored yes = text(QStringLiteral("true")), none = Stored::text(QString());
    confirmStatements();

    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* code = platform::forms().get<TForm52>();
    auto* partners = platform::forms().get<TForm93>();
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Cancel request"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Request deleted"))) << said();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("New request"))));
        ASSERT_TRUE(waitUntil([&] { return partners->isVisible() && partners->StringGrid1->rowCount() > 0; }, 10000)) << said();
        const int paula = rowReading(partners->StringGrid1, 1, QStringLiteral("Paula Partner"));
        ASSERT_GE(paula, 0);
        ASSERT_TRUE(clickRow(partners->StringGrid1, paula, 1));
        ASSERT_EQ(partners->action().caption->text(), QStringLiteral("Send swap balance request"));
        ASSERT_TRUE(click(partners->action().caption));
        ASSERT_NO_FATAL_FAILURE(enterCode(code, kSecondary));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Swap balance request sended"))) << said();
        EXPECT_FALSE(partners->isVisible());
    });
    ASSERT_FALSE(HasFatalFailure());
    const QList<StoredRow> created = testing_support::storedRows(fixture.open(), table, columns, QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(created.size(), 1);
    const qint64 id = maxId(table);
    const StoredRow dayIndex = testing_support::storedRow(fixture.open(), table, QStringLiteral("c5"), QStringLiteral("id = ?"), {id});
    ASSERT_EQ(dayIndex.value(0).type, QStringLiteral("integer"));
    const QString demo = Encipher(QStringLiteral("demo")), paula = Encipher(QStringLiteral("paula"));
    const Stored pendingState = text(QStringLiteral("pending"));
    EXPECT_EQ(created[0], (StoredRow{Stored::text(demo), Stored::text(paula), dayIndex.value(0), pendingState, none, none, none,
                                     none, none, none,
                                     text(demo + paula + dayIndex.value(0).value + pendingState.value),
                                     text(QStringLiteral("Demo Investor")), text(QStringLiteral("Paula Partner"))}));
    const auto flags = [&] {
        return testing_support::storedRow(fixture.open(), table, QStringLiteral("c6,c7,c8,c9,c10,c11,c12"), QStringLiteral("id = ?"), {id});
    };

    // Paula accepts through the agreement and the code window, and confirms her balance.
    signInAs(QStringLiteral("paula"), QStringLiteral("Paula-2026!"));
    ASSERT_FALSE(HasFatalFailure());
    code = platform::forms().get<TForm52>();
    onModal[QStringLiteral("Form111")] = [&](QDialog* d) {
        auto* agreement = static_cast<TForm111*>(d);
        tick(agreement->CheckBox1);
        if (click(agreement->ContinueEntry.caption)) enterCode(code, kSecondary);
        return int(QDialog::Rejected);
    };
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm request"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Request accepted"))) << said();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm my balance"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Account balance confirmed"))) << said();
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(flags(), (StoredRow{text(QStringLiteral("for_confirm")), none, none, none, none, yes, none}));

    // The demo confirms his balance and Paula's.
    signInAs(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm my balance"))));
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm partner's balance"))));
        EXPECT_EQ(fakes().dialogs.texts().mid(from).count(QStringLiteral("Account balance confirmed")), 2) << said();
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(flags(), (StoredRow{text(QStringLiteral("for_confirm")), yes, none, none, yes, yes, none}));

    // Paula confirms his: the request is ready.
    signInAs(QStringLiteral("paula"), QStringLiteral("Paula-2026!"));
    ASSERT_FALSE(HasFatalFailure());
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm partner's balance"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Account balance confirmed"))) << said();
    });
    const Stored marker = Stored::text(running->sc.snapshot()->TR);
    EXPECT_EQ(flags(), (StoredRow{text(QStringLiteral("ready")), yes, yes, marker, yes, yes, marker}));
}

} // namespace
} // namespace apptest
