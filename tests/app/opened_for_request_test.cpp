// A window opened for a swap-balance request keeps that request, whatever the
// toolbar's 60-second refresh reads meanwhile: the partner's account and the
// request details read it again by its id at every refill, and once it is
// gone show nothing of the request that came instead and say why. The
// partners act from their own clients on the one database, as between
// investors: Paula takes the request back, Oskar sends the demo another and
// the demo's other client accepts it, while the demo's window is open.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/numeric.h"
#include "core/schema.h"
#include "products/account_rules.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_balances_window.h"
#include "products/swap_request_details_window.h"

#include <QLabel>
#include <QTableWidget>
#include <QTimer>

namespace apptest {
namespace {

class OpenedForRequest : public Journeys {
protected:
    void SetUp() override {
        Journeys::SetUp();
        if (HasFatalFailure()) return;
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        if (HasFatalFailure()) return;
        // The seed's request of the demo to Paula, in confirmation, her own balance confirmed.
        chosen = QString::number(maxId(db::Schema::physicalName(QStringLiteral("SBRequests"))));
    }

    // The balance reads the exchange received with `key` from request number `from` on.
    int balanceReadsWith(const QByteArray& key, qsizetype from = 0) const {
        int n = 0;
        const auto all = ex.requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].path.startsWith(ex.path(QStringLiteral("balances"))) &&
                all[i].header("Api-Key") == key)
                ++n;
        return n;
    }
    // Paula takes the request back, Oskar sends the demo another and the
    // demo's other client accepts it: it is in confirmation, Oskar its partner.
    void requestReplacedByOskars() {
        replacement = swapTakenBackAndSent(chosen, QStringLiteral("oskar"), SwapThen::AcceptedByDemo);
        ASSERT_NE(replacement, 0);
    }
    // The toolbar's refresh reads the request that came instead.
    void toolbarReadsTheReplacement(TForm109* toolbar) {
        timerFires(toolbar->Timer1);
        EXPECT_EQ(toolbar->request.id, QString::number(replacement)) << "the toolbar's refresh read no new request";
    }

    QString chosen;
    qint64 replacement = 0;
};

TEST_F(OpenedForRequest, ThePartnersAccountShowsNothingOfTheRequestThatCameInstead) {
    const QByteArray paula = swapKeyOf(QStringLiteral("paula")).toLatin1();
    const QByteArray oskar = swapKeyOf(QStringLiteral("oskar")).toLatin1();
    ASSERT_FALSE(paula.isEmpty());
    ASSERT_FALSE(oskar.isEmpty());
    bool ran = false;
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        ASSERT_EQ(toolbar->request.id, chosen);
        onModal[QStringLiteral("Form113")] = [&](QDialog* d) {
            ran = true;
            auto* account = static_cast<TForm113*>(d);
            settle();
            // Opened: Paula's balances, read with her own pair.
            EXPECT_GT(balanceReadsWith(paula), 0);
            EXPECT_TRUE(account->note->isHidden()) << account->note->text().toStdString();

            requestReplacedByOskars();
            toolbarReadsTheReplacement(toolbar);
            const qsizetype from = ex.requests().size();
            // The window's own refill, then the investor's Refresh.
            timerFires(account->Timer1);
            for (int pass = 0; pass < 2; ++pass) {
                EXPECT_TRUE(account->StringGrid1->isHidden()) << "pass " << pass;
                EXPECT_EQ(account->StringGrid1->rowCount(), 1) << "pass " << pass;  // the heading row alone
                EXPECT_TRUE(account->note->isVisible()) << "pass " << pass;
                EXPECT_EQ(account->note->text(),
                          QStringLiteral("The swap balance request no longer exists. The partner's balances are not shown"));
                if (pass == 0) {
                    click(account->RefreshEntry.caption);
                    settle();
                }
            }
            EXPECT_EQ(balanceReadsWith(oskar, from), 0) << "the window read the balances of the new request's partner";
            EXPECT_EQ(balanceReadsWith(paula, from), 0) << "the window read the balances of a request that is gone";
            click(account->CloseEntry.caption);
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("Partner balance")).caption));
        onModal.erase(QStringLiteral("Form113"));
    });
    EXPECT_TRUE(ran) << "the partner's account did not open / " << said();
}

TEST_F(OpenedForRequest, TheDetailsShowNothingOfTheRequestThatCameInstead) {
    bool ran = false;
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        ASSERT_EQ(toolbar->request.id, chosen);
        onModal[QStringLiteral("Form110")] = [&](QDialog* d) {
            ran = true;
            auto* details = static_cast<TForm110*>(d);
            EXPECT_EQ(details->Label7->text(), QStringLiteral("Paula Partner"));
            EXPECT_EQ(details->Label10->text(), QStringLiteral("for_confirm"));
            EXPECT_TRUE(details->note->isHidden());

            requestReplacedByOskars();
            toolbarReadsTheReplacement(toolbar);
            for (QLabel* value : {details->Label6, details->Label7, details->Label8, details->Label9, details->Label10})
                EXPECT_EQ(value->text(), QString()) << value->objectName().toStdString();
            EXPECT_TRUE(details->note->isVisible());
            EXPECT_EQ(details->note->text(), QStringLiteral("The swap balance request no longer exists"));
            click(details->CloseEntry.caption);
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("Request info")).caption));
        onModal.erase(QStringLiteral("Form110"));
        // Shown again, the details show the request the toolbar shows now.
        onModal[QStringLiteral("Form110")] = [&](QDialog* d) {
            auto* details = static_cast<TForm110*>(d);
            EXPECT_EQ(details->Label6->text(), QStringLiteral("Oskar Second"));
            EXPECT_TRUE(details->note->isHidden());
            click(details->CloseEntry.caption);
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("Request info")).caption));
        onModal.erase(QStringLiteral("Form110"));
    });
    EXPECT_TRUE(ran) << "the request details did not open / " << said();
}

// The deposit-distribution account decides its Trader card's lock by the
// investor's request as the table holds it at the click: another client of
// the investor moved his own request on to "ready" after the toolbar's last
// pass, and the Trader card stays closed ("Deposit distribution request is
// active").
TEST_F(OpenedForRequest, AnAccountWindowsLockIsTheRequestAsStoredNotTheToolbarsLastPass) {
    bool ran = false;
    onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
        ran = true;
        auto* account = static_cast<TForm126*>(d);
        settle();
        const qsizetype from = fakes().dialogs.texts().size();
        EXPECT_TRUE(click(account->entry(account::Entry::Trader).caption));
        EXPECT_TRUE(saysSince(from, account::kDdActive)) << said();
        EXPECT_NE(account->CardPanel1->currentWidget(), account->Card1) << "the Trader card opened";
        return int(QDialog::Rejected);
    };
    onDistributionToolbar([&](TForm121* toolbar) {
        const QString seen = toolbar->request.requestId();
        // Before the toolbar passes again, the demo's part in Paula's request
        // is done and another client of the demo sends a request of his own,
        // which moves on from "null" to "ready".
        ASSERT_TRUE(toolbar->request.found);
        ASSERT_NE(toolbar->request.from, toolbar->loginKey()) << "the demo's own request is shown already";
        ASSERT_NO_FATAL_FAILURE(distributionLockByAnotherClient()(true));
        ASSERT_EQ(toolbar->request.requestId(), seen) << "the toolbar passed meanwhile";
        EXPECT_TRUE(click(toolbar->BalanceEntry.caption));
    },
    // The toolbar's first pass is in: its request is read.
    [](TForm121* toolbar) { return toolbar->BalanceEntry.caption->isEnabled() && toolbar->request.found; });
    onModal.erase(QStringLiteral("Form126"));
    EXPECT_TRUE(ran) << "the account window did not open / " << said();
}

} // namespace
} // namespace apptest
