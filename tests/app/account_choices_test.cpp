// An investor's choice in the account windows is answered at once and reads
// nothing on the window thread (the read guard fails any test whose click or
// key waits for the exchange or the database outside a named wait): a coin
// chosen on an account's Crypto card by its arrow keys shows the address and
// the minimal deposit the card's read holds; the EUR card of a partner
// account and of the safe box shows at once and its transfer reference
// follows its address read, held at the exchange meanwhile; the partner
// requests' mode radio empties the other mode's rows at once and lists its
// own when their read, held at the database, answers; the regular-savings
// balance row moved by a key names its coin at once and draws its history
// when that read answers, and its Deposit card shows the instructions at
// once and the reference when the addresses' read answers; a balance row of an account window moved by its
// row pictures judges Deposit and Withdraw by the locks read with the
// balances.
#include "journeys_fixture.h"

#include "core/schema.h"
#include "products/account_crypto_card.h"
#include "products/account_eur_card.h"
#include "products/partner_requests_window.h"
#include "products/safe_box_window.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "support/held_statement.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <qcustomplot.h>

namespace apptest {
namespace {

class AccountChoices : public Journeys {
protected:
    // The EUR card of an account window: chosen while the addresses' read is
    // held, it shows at once, its reference empty; the answer forms it.
    void eurCard(QStackedWidget* panel, QWidget* entry, account::EurCard* eur) {
        const QString addresses = ex.path(QStringLiteral("addresses"));
        bool shownAtOnce = false;
        testing_support::HeldRead held(ex, addresses, [&] {
            shownAtOnce = panel->currentWidget() == eur->card && eur->Memo1->toPlainText().isEmpty();
        });
        held.arm();
        ASSERT_TRUE(click(entry)) << said();
        EXPECT_EQ(panel->currentWidget(), eur->card) << said();
        ASSERT_TRUE(waitUntil([&] { return !eur->Memo1->toPlainText().isEmpty(); }, 20000)) << said();
        EXPECT_TRUE(held.released());
        EXPECT_TRUE(shownAtOnce);
        EXPECT_TRUE(eur->Image28->isVisible());
        held.stop();
    }
};

TEST_F(AccountChoices, AChoiceIsAnsweredAtOnceAndItsFiguresFollowTheirReads) {
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("demo"), devdb::Demo().password));
    const QString addresses = ex.path(QStringLiteral("addresses"));
    const struct Row {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"a swap-balance account: its Crypto card's coin by the arrow keys, its EUR card, its balance rows",
         [&] {
             inSwapBalanceAccount([&](TForm112* w) {
                 account::CryptoCard* crypto = w->crypto;
                 ASSERT_TRUE(click(w->entry(account::Entry::Crypto).caption)) << said();
                 ASSERT_TRUE(waitUntil([&] { return crypto->ComboBox1->count() > 2; }, 20000)) << said();
                 settle();
                 // The coin list's read brought the addresses: a coin chosen
                 // asks the exchange nothing (any ask would wait here).
                 const qsizetype asked = ex.requests().size();
                 ASSERT_TRUE(click(crypto->ComboBox1)) << said();
                 ASSERT_TRUE(testing_support::key(crypto->ComboBox1->view(), Qt::Key_Escape)) << said();
                 for (int i = 1; i <= 2; ++i) {
                     ASSERT_TRUE(testing_support::key(crypto->ComboBox1, Qt::Key_Down)) << said();
                     const QString coin = crypto->ComboBox1->itemText(i);
                     EXPECT_EQ(crypto->ComboBox1->currentIndex(), i);
                     EXPECT_EQ(crypto->Label37->text(), coin);
                     EXPECT_TRUE(crypto->Label46->text().contains(QStringLiteral("other than ") + coin));
                     EXPECT_TRUE(crypto->Label45->text().startsWith(QStringLiteral("Minimal deposit = ")));
                     EXPECT_NE(crypto->Label45->text(), QStringLiteral("Minimal deposit = "));  // read with the list
                 }
                 EXPECT_FALSE(ex.cameSince(addresses, asked)) << said();
                 ASSERT_NO_FATAL_FAILURE(eurCard(w->CardPanel1, w->entry(account::Entry::EUR).caption, w->eur));
                 // The balance rows: Deposit and Withdraw follow each row moved by
                 // the row pictures, judged by the locks read with the balances.
                 ASSERT_TRUE(click(w->entry(account::Entry::Balance).caption)) << said();
                 ASSERT_TRUE(waitUntil([&] { return w->cards->StringGrid2->rowCount() > 1 && w->cards->loadsRunning() == 0; }, 20000))
                     << said();
                 testing_support::HeldStatement request(database(), db::Schema::physicalName(QStringLiteral("SBRequests")));
                 auto* next = w->findChild<platform::ClickLabel*>(QStringLiteral("BalanceNext"));
                 ASSERT_TRUE(next);
                 ASSERT_TRUE(click(next)) << said();
                 EXPECT_EQ(w->cards->Label11->text(), w->cards->StringGrid2->item(1, 0)->text());
                 EXPECT_FALSE(request.madeOnWindowThread()) << "the row read the request on the window thread";
             });
         }},
        {"the partner requests' mode",
         [&] {
             auto* w = platform::forms().get<TForm138>();
             bool ran = false;
             onModal[QStringLiteral("Form138")] = [&](QDialog*) {
                 ran = true;
                 EXPECT_TRUE(waitUntil([&] { return w->StringGrid1->rowCount() > 0; }, 10000)) << said();
                 // The demo's own requests, their read held at the database.
                 testing_support::HeldStatement mine(
                     database(), QStringLiteral("from %1 where c3=?").arg(db::Schema::physicalName(QStringLiteral("PartnersRequests"))));
                 EXPECT_TRUE(click(w->RadioButton2));
                 // At once: the other mode's requests are gone, the mode's heading shows.
                 EXPECT_EQ(w->StringGrid1->rowCount(), 0);
                 EXPECT_EQ(w->Label1->text(), QStringLiteral("Request to"));
                 EXPECT_FALSE(w->accept.caption->isVisible());
                 EXPECT_TRUE(waitUntil([&] { return mine.held(); }, 10000));
                 mine.release();
                 EXPECT_TRUE(waitUntil([&] { return w->StringGrid1->rowCount() > 0; }, 10000)) << said();
                 EXPECT_TRUE(w->remove.caption->isVisible());
                 EXPECT_FALSE(mine.madeOnWindowThread());
                 EXPECT_TRUE(click(w->RadioButton1));
                 EXPECT_TRUE(waitUntil([&] { return w->StringGrid1->rowCount() > 0 && w->accept.caption->isVisible(); }, 10000))
                     << said();
                 return int(QDialog::Rejected);
             };
             ASSERT_TRUE(waitUntil([&] { return hub->Image10->isVisible(); }, 20000)) << "no partner-request badge";
             ASSERT_TRUE(click(hub->Image10));
             onModal.erase(QStringLiteral("Form138"));
             EXPECT_TRUE(ran) << said();
         }},
        {"the regular-savings balance rows",
         [&] {
             auto* investment = platform::forms().get<TForm132>();
             auto* rs = platform::forms().get<TForm74>();
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
             ASSERT_TRUE(waitUntil([&] { return rs->isVisible(); }, 20000)) << said();
             ASSERT_TRUE(click(rs->balanceEntry.caption));
             ASSERT_TRUE(waitUntil([&] { return rs->balanceGrid->rowCount() > 1; }, 20000)) << said();
             settle();
             ASSERT_TRUE(testing_support::clickRow(rs->balanceGrid, 0));
             settle();
             testing_support::HeldStatement history(
                 database(), QStringLiteral("select c5, c4 from %1").arg(running->DB.RegularSaving));
             ASSERT_TRUE(testing_support::key(rs->balanceGrid, Qt::Key_Down));
             const QString coin = rs->balanceGrid->item(1, 0)->text();
             // At once: the coin's name; its history once its read answers.
             EXPECT_EQ(rs->historyTitle->text(), coin.toUpper() + QStringLiteral(" HISTORY"));
             EXPECT_EQ(rs->historyBars->data()->size(), 0);
             EXPECT_TRUE(waitUntil([&] { return history.held(); }, 10000));
             history.release();
             settle();
             EXPECT_FALSE(history.madeOnWindowThread());
             // The Deposit card: the instructions at once, the reference
             // when the addresses' read, held at the exchange, answers.
             bool shownAtOnce = false;
             testing_support::HeldRead held(ex, addresses, [&] {
                 shownAtOnce = rs->CardPanel1->currentWidget() == rs->depositCard &&
                               rs->depositPanel->messageEdit->text().isEmpty() &&
                               !rs->depositPanel->ibanEdit->text().isEmpty();
             });
             held.arm();
             ASSERT_TRUE(click(rs->depositEntry.caption)) << said();
             EXPECT_EQ(rs->CardPanel1->currentWidget(), rs->depositCard);
             ASSERT_TRUE(waitUntil([&] { return !rs->depositPanel->messageEdit->text().isEmpty(); }, 20000)) << said();
             EXPECT_TRUE(held.released());
             EXPECT_TRUE(shownAtOnce);
             held.stop();
             EXPECT_TRUE(click(rs->closeEntry.caption));
             settle();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.run());
        ASSERT_NO_FATAL_FAILURE(onlyHub());
    }
}

// The safe box (opened with the box's password): its EUR card as above.
TEST_F(AccountChoices, TheSafeBoxsEurCardShowsAtOnceAndItsReferenceFollowsItsRead) {
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7")));
    auto* daily = platform::forms().get<TForm133>();
    auto* box = platform::forms().get<TForm136>();
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                      [box] { return box->cards->loadsRunning() == 0; }));
    ASSERT_NO_FATAL_FAILURE(eurCard(box->CardPanel1, box->menu.find(QStringLiteral("EUR")).caption, box->eur));
    EXPECT_TRUE(click(box->Label53));
    settle();
    ASSERT_NO_FATAL_FAILURE(onlyHub());
}

} // namespace
} // namespace apptest
