// The investor's own clicks, keys and typing in the deposit, withdrawal,
// address-book and blockchain-fees windows never wait for the exchange: with
// the exchange holding every answer of the read a window might make, each
// trigger is clicked or typed on the window as it shows, and what it changes
// (the text typed, the choice, the card, the rows a search leaves) shows at
// once; a trigger that needs a read (a card's addresses, the partners' or the
// own account's destination, a card's prices) shows its figures once the held
// answer goes, a search or a choice over what was read reads nothing. The
// read guard of the test main fails a row whose trigger reads on the window
// thread.
#include "journeys_fixture.h"

#include "funds/address_book_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "funds/withdrawal_destinations.h"
#include "funds/withdrawal_window.h"
#include "shell/utilities_toolbar_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

namespace apptest {
namespace {

using testing_support::click;
using testing_support::clickRow;
using testing_support::retype;
using testing_support::tick;

// One trigger of a shown window.
struct Trigger {
    // Shown through SCOPED_TRACE, so a failed expectation inside any of the callbacks names the
    // step it belongs to.
    QString name;
    // Written relative to the API root: drive() passes it through ex.path() before it sets the
    // trap or counts requests. The trap catches GET only.
    QString held;                      // the exchange's path whose answers are held meanwhile (empty: none)
    // Returning false ends drive() at once, so the triggers after it do not run. Several inputs
    // are joined with &&, and the first one that fails stops the rest.
    std::function<bool()> act;         // the click, the keys or the typing
    // Must be set: drive() calls it without a check, and calling an empty std::function throws.
    std::function<void()> atOnce;      // what shows before any answer
    std::function<void()> answered;    // what shows once the held answers went (empty: nothing more)
    // drive() looks at this flag only when `held` is "addresses". There a false value means the
    // request count must stay the same; on rows with another path or none, the flag changes no
    // check.
    bool reads = false;                // it starts a read (off the window thread); else it reads nothing
};

// Fixture that runs a list of triggers against one open window. The triggers share that window, so
// each starts from the state the one before it left, and their order in a list matters.
class FundsInput : public Journeys {
protected:
    // Counts the requests recorded so far for one path, whatever their method. The number covers
    // the whole test, so it means something only as a difference: drive() takes it before a
    // trigger and compares afterwards.
    int requestsTo(const QString& path) const {
        int n = 0;
        for (const auto& r : ex.requests())
            if (r.path == ex.path(path)) ++n;
        return n;
    }
    // Each trigger with its read held at the exchange: at once, then answered.
    void drive(const QList<Trigger>& triggers) {
        for (const Trigger& t : triggers) {
            SCOPED_TRACE(t.name.toStdString());
            // Taken before the trap and the trigger, so a request that `act` itself starts counts
            // as new. With 3 address requests so far, a trigger that reads nothing must still
            // leave 3 at the end.
            const int before = t.held.isEmpty() ? 0 : requestsTo(t.held);
            if (!t.held.isEmpty()) {
                // Armed before `act`: set afterwards, the trap could miss a read that the click
                // starts, and the window might then show answered figures when `atOnce` looks.
                testing_support::SandboxTrap hold = testing_support::SandboxTrap::hold();
                hold.method = "GET";
                ex.setTrap(ex.path(t.held), hold);
            }
            // Nothing is waited for between `act` and `atOnce`, and the trap stays in place, so
            // `atOnce` sees the window while the held read is still unanswered.
            ASSERT_TRUE(t.act()) << said();
            t.atOnce();
            // The trap goes first, then the held answers. In the other order, a request made in
            // reaction to a released answer could be held in its turn and the wait below would not
            // end.
            ex.clearTraps();
            ex.exchange().releaseHeld();
            // Reads must have finished before the requests are counted and before `answered` looks
            // at the window; otherwise a late read would escape the count or its figures would be
            // missing.
            EXPECT_TRUE(testing_support::waitForWindowReads());
            settle();
            // A trigger that reads nothing asked the exchange nothing (no
            // follower of these windows reads the addresses while they answer).
            if (!t.reads && t.held == QLatin1String("addresses")) EXPECT_EQ(requestsTo(t.held), before) << "it read the addresses";
            if (t.answered) t.answered();
        }
    }
    // The item of `box` after the current one chosen by arrow key in its open list.
    static bool nextByKey(QComboBox* box) {
        // Opens the list first, because the arrow key goes to the list's view and not to the
        // closed box. Down moves one item on, and Return takes it. The result does not compare the
        // choice before and after, so callers check the shown text themselves.
        if (!click(box)) return false;
        if (!box->view()->isVisible()) return false;
        return testing_support::key(box->view(), Qt::Key_Down) && testing_support::key(box->view(), Qt::Key_Return);
    }
    // A cell without an item gives an empty string, so the result has one entry per row and two
    // results can be compared row by row.
    static QStringList column(QTableWidget* grid, int c) {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return out;
    }
    // Ignores case, so a typed "b" matches "BTC". An empty list gives true; where a search must
    // leave rows, the caller has to check for that separately.
    static bool allContain(const QStringList& texts, const QString& part) {
        for (const QString& t : texts)
            if (!t.contains(part, Qt::CaseInsensitive)) return false;
        return true;
    }
};

// The address book: an account's card, its search, the New address card and
// its coin, the book's card, a row and the book's search.
TEST_F(FundsInput, TheAddressBooksCardsSearchesAndChoices) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    // A fatal failure inside signIn() returns only from signIn(), so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    platform::Forms& forms = platform::forms();
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    auto* book = forms.get<TForm158>();
    // The rows of the card the book opens on, kept as the baseline that the Free trading card's
    // rows must differ from.
    const QStringList consumerCoins = book->ownCurrencies();
    ASSERT_FALSE(consumerCoins.isEmpty());
    // Filled when the first trigger's read is answered and compared when the search is cleared. It
    // lives outside the list because both callbacks capture it by reference, and the comparison
    // relies on the first trigger having run.
    QStringList tradingCoins;
    drive({
        {.name = QStringLiteral("address book: the Free trading card"),
         .held = QStringLiteral("addresses"),
         .act = [&] { return click(book->freeTrading.caption); },
         .atOnce =
             [&] {
                 EXPECT_EQ(book->cards->currentWidget(), book->ownCard);
                 // The previous account's rows must go at the click, not when the new ones arrive;
                 // until then the list stays empty.
                 EXPECT_TRUE(book->ownCurrencies().isEmpty()) << "another account's rows show as this one's";
             },
         .answered =
             [&] {
                 tradingCoins = book->ownCurrencies();
                 EXPECT_FALSE(tradingCoins.isEmpty());
                 EXPECT_NE(tradingCoins, consumerCoins);
             },
         .reads = true},
        {.name = QStringLiteral("address book: a search typed, then Enter"),
         .held = QStringLiteral("addresses"),
         .act = [&] { return retype(book->SearchBox1, QStringLiteral("b")) && testing_support::key(book->SearchBox1, Qt::Key_Return); },
         .atOnce =
             [&] {
                 // Checked on its own because allContain() is also true for no rows at all.
                 EXPECT_FALSE(book->ownCurrencies().isEmpty());
                 EXPECT_TRUE(allContain(book->ownCurrencies(), QStringLiteral("B"))) << book->ownCurrencies().join(' ').toStdString();
             }},
        {.name = QStringLiteral("address book: Find"),
         .held = QStringLiteral("addresses"),
         .act = [&] { return retype(book->SearchBox1, QStringLiteral("a")) && click(book->search1); },
         .atOnce = [&] { EXPECT_TRUE(allContain(book->ownCurrencies(), QStringLiteral("A"))); }},
        {.name = QStringLiteral("address book: the search cleared"),
         .held = QStringLiteral("addresses"),
         .act = [&] { return click(book->clear1); },
         .atOnce =
             [&] {
                 EXPECT_TRUE(book->SearchBox1->text().isEmpty());
                 // The full list comes back in the same order while the address read is still
                 // held, so it is restored from what the card had already read.
                 EXPECT_EQ(book->ownCurrencies(), tradingCoins);
             }},
        {.name = QStringLiteral("address book: New address"),
         .held = QStringLiteral("addresses"),
         .act = [&] { return click(book->newAddress.caption); },
         .atOnce =
             [&] {
                 EXPECT_EQ(book->subCards->currentWidget(), book->newAddressCard);
                 EXPECT_EQ(book->Label236->text(), QStringLiteral("BTC"));
                 // The coin label is already set while the address field waits for the answer, so
                 // no address from elsewhere can appear beside the coin.
                 EXPECT_TRUE(book->Memo3->toPlainText().isEmpty()) << "an address shows before the card's read";
             },
         .answered = [&] { EXPECT_FALSE(book->Memo3->toPlainText().isEmpty()); },
         .reads = true},
        {.name = QStringLiteral("address book: New address's coin by arrow key"),
         .held = QStringLiteral("addresses"),
         .act = [&] { return nextByKey(book->ComboBox10); },
         .atOnce = [&] { EXPECT_EQ(book->Label236->text(), book->ComboBox10->currentText()); }},
        {.name = QStringLiteral("address book: the book's card"),
         .act = [&] { return click(book->otherAddresses.caption); },
         .atOnce = [&] { EXPECT_EQ(book->cards->currentWidget(), book->bookCard); },
         .answered = [&] { EXPECT_FALSE(book->bookRows().isEmpty()); },
         .reads = true},
        {.name = QStringLiteral("address book: a row by arrow key"),
         .act = [&] { return clickRow(book->StringGrid2, 0, 1) && testing_support::key(book->StringGrid2, Qt::Key_Down); },
         .atOnce = [&] { EXPECT_EQ(book->entryRows->currentRow(), 1); },
         .answered =
             [&] {
                 // Guards the dereference below. Inside a lambda, ASSERT returns from the lambda
                 // only, and drive() goes on with the next trigger.
                 ASSERT_TRUE(book->shownEntry().has_value());
                 EXPECT_EQ(book->shownEntry()->id, book->selectedId());
                 EXPECT_FALSE(book->Memo2->toPlainText().isEmpty());
             },
         .reads = true},
        {.name = QStringLiteral("address book: the book's search typed, then Enter"),
         .act = [&] { return retype(book->SearchBox2, QStringLiteral("zzz-none")) && testing_support::key(book->SearchBox2, Qt::Key_Return); },
         .atOnce =
             [&] {
                 EXPECT_TRUE(book->bookRows().isEmpty());
                 // With no matching row the selection falls back to id 0, so the entry chosen by
                 // the previous trigger does not stay selected out of sight.
                 EXPECT_EQ(book->selectedId(), 0);
             }},
    });
    EXPECT_TRUE(click(book->closeEntry.caption));
}

// The crypto deposit window's coin by arrow key, its address list's search.
TEST_F(FundsInput, TheDepositWindowsCoinAndTheAddressListsSearch) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(inFreeTradingDeposit(QStringLiteral("ETH"), [&](TForm81* deposit) {
        // Lets the reads started by opening the window finish first; otherwise one of them could
        // be counted against the coin choice, which must read nothing.
        settle();
        drive({
            {.name = QStringLiteral("crypto deposit: a coin by arrow key"),
             .held = QStringLiteral("addresses"),
             .act = [&] { return nextByKey(deposit->ComboBox1); },
             .atOnce =
                 [&] {
                     // Shows that the arrow key really moved the choice: nextByKey() does not
                     // report it, and the comparison below would hold for an unchanged coin too.
                     EXPECT_NE(deposit->Label1->text(), QStringLiteral("ETH"));
                     EXPECT_EQ(deposit->Label1->text(), deposit->ComboBox1->currentText());
                     EXPECT_TRUE(deposit->MinDepositLabel->text().startsWith(QStringLiteral("Minimal deposit = ")));
                     EXPECT_TRUE(deposit->Edit1->placeholderText() != funds::kAddressNotRead) << "the choice read the addresses";
                 }},
        });
        // The handler runs only if the address list opens. Without this flag, a click that opens
        // nothing would skip all its checks and still pass.
        bool listed = false;
        // Runs inside the click on Button4 below, while the deposit window is still open. The
        // outer drive() has returned by then, so the inner one starts with no trap set.
        onModal[QStringLiteral("Form82")] = [&](QDialog* d) {
            listed = true;
            auto* list = static_cast<TForm82*>(d);
            settle();
            // The unfiltered rows, taken after the list's reads have settled; clearing the search
            // must bring back exactly these.
            const QStringList coins = column(list->StringGrid1, 0);
            EXPECT_GE(coins.size(), 2);
            drive({
                {.name = QStringLiteral("deposit addresses: a search typed"),
                 .held = QStringLiteral("addresses"),
                 .act = [&] { return retype(list->SearchBox1, QStringLiteral("b")); },
                 .atOnce =
                     [&] {
                         EXPECT_FALSE(column(list->StringGrid1, 0).isEmpty());
                         EXPECT_TRUE(allContain(column(list->StringGrid1, 0), QStringLiteral("B")));
                         EXPECT_TRUE(list->addressesNote->isHidden());
                     }},
                {.name = QStringLiteral("deposit addresses: the search cleared"),
                 .held = QStringLiteral("addresses"),
                 .act = [&] { return click(list->ClearSearch); },
                 .atOnce = [&] { EXPECT_EQ(column(list->StringGrid1, 0), coins); }},
            });
            return int(QDialog::Rejected);
        };
        EXPECT_TRUE(click(deposit->Button4)) << said();
        // The handler captures `listed` and other locals by reference, so it is removed before
        // they go out of scope.
        onModal.erase(QStringLiteral("Form82"));
        EXPECT_TRUE(listed) << said();
    }));
}

// The withdrawal window's destinations: "My accounts", "Quillmont partners",
// "Address book".
TEST_F(FundsInput, TheWithdrawalWindowsDestinations) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    // The expected addresses are worked out here straight from the database and the partner list's
    // snapshot, not taken from the window, so the window's offer is checked against a separate
    // result.
    const auto partners = withdrawal::partnerAddresses(database().CON_4, *running->PartnerList.snapshot(),
                                                       QStringLiteral("LTC"), withdrawal::PartnerAccount::ConsumerAccount);
    ASSERT_TRUE(partners.has_value());
    ASSERT_NO_FATAL_FAILURE(withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
        // Looked up by object name within the partners card only, since other parts of the window
        // may use the same name. It yields null when nothing matches, hence the check before use.
        auto* offered = w->partnersCard->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        ASSERT_NE(offered, nullptr);
        drive({
            {.name = QStringLiteral("withdrawal: My accounts"),
             .held = QStringLiteral("addresses"),
             .act = [&] { return click(w->myAccounts.caption); },
             .atOnce =
                 [&] {
                     EXPECT_EQ(w->CardPanel1->currentWidget(), w->meCard);
                     // The field is shared by the destination cards, so it must be empty until
                     // this card's own read is answered; a left-over value would be a destination
                     // from another choice.
                     EXPECT_TRUE(w->Edit1->text().isEmpty()) << "a destination shows before its read";
                 },
             .answered = [&] { EXPECT_EQ(w->Edit1->text(), QStringLiteral("ltc1qdemo0consumer0account0000000000")); },
             .reads = true},
            {.name = QStringLiteral("withdrawal: Quillmont partners"),
             .held = QStringLiteral("addresses"),
             .act = [&] { return click(w->partners.caption); },
             .atOnce =
                 [&] {
                     EXPECT_EQ(w->CardPanel1->currentWidget(), w->partnersCard);
                     // Both the offer and the field are emptied at the click, so the consumer
                     // account's address from the previous trigger does not remain as the
                     // destination.
                     EXPECT_EQ(offered->count(), 0);
                     EXPECT_TRUE(w->Edit1->text().isEmpty());
                 },
             .answered =
                 [&] {
                     EXPECT_EQ(offered->count(), partners->addresses.size());
                     // The first partner's address is chosen by itself. With no partners the offer
                     // has 0 items and the field stays empty, and the test accepts that too.
                     EXPECT_EQ(w->Edit1->text(), partners->addresses.isEmpty() ? QString() : partners->addresses.first().address);
                 },
             .reads = true},
            {.name = QStringLiteral("withdrawal: Address book"),
             .act = [&] { return click(w->addressBook.caption); },
             .atOnce =
                 [&] {
                     EXPECT_EQ(w->CardPanel1->currentWidget(), w->bookCard);
                     // Switching to the book drops the partner address that the previous trigger
                     // may have left in the field.
                     EXPECT_TRUE(w->Edit1->text().isEmpty());
                 },
             .reads = true},
        });
    }));
}

// The blockchain fees: the modes, the unit and the cards.
TEST_F(FundsInput, TheBlockchainFeesModesUnitAndCards) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    platform::Forms& forms = platform::forms();
    auto* utilities = forms.get<TForm141>();
    auto* fees = forms.get<TForm51>();
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::utilities, utilities, utilities->Fees, fees));
    // Starts from the first card with its reads settled, so the triggers below work on prices that
    // were already read. The last trigger comes back to this card from the second one.
    ASSERT_TRUE(click(fees->menu.entries[0].caption)) << said();
    settle();
    const QString tickers = QStringLiteral("markets/tickers");
    drive({
        {.name = QStringLiteral("blockchain fees: Fees in"),
         .held = tickers,
         .act = [&] { return tick(fees->RadioButton2); },
         .atOnce =
             [&] {
                 // The mode starts with BTC as its unit. The next trigger presses Down once and
                 // expects USD, so the two checks together rely on USD following BTC in the unit
                 // list.
                 EXPECT_EQ(fees->ChartTitle->text(), QStringLiteral("Fees and Minimal withdrawals are calculated to BTC"));
                 EXPECT_GT(fees->StringGrid1->rowCount(), 0);
             }},
        {.name = QStringLiteral("blockchain fees: the unit by arrow key"),
         .held = tickers,
         .act = [&] { return nextByKey(fees->ComboBox2); },
         .atOnce =
             [&] {
                 EXPECT_EQ(fees->ComboBox2->currentText(), QStringLiteral("USD"));
                 EXPECT_EQ(fees->ChartTitle->text(), QStringLiteral("Fees and Minimal withdrawals are calculated to USD"));
                 // The ticker answers are still held here, so the rows for the new unit have to
                 // come from prices read earlier.
                 EXPECT_GT(fees->StringGrid1->rowCount(), 0);
             }},
        {.name = QStringLiteral("blockchain fees: Currency"),
         .held = tickers,
         .act = [&] { return tick(fees->RadioButton1); },
         .atOnce = [&] { EXPECT_GT(fees->StringGrid1->rowCount(), 0); }},
        {.name = QStringLiteral("blockchain fees: the Recommended card"),
         .held = tickers,
         .act = [&] { return click(fees->menu.entries[1].caption); },
         .atOnce = [&] { EXPECT_EQ(fees->CardPanel1->currentWidget(), fees->Card2); },
         .answered = [&] { EXPECT_TRUE(fees->pricesNote->isHidden()) << fees->pricesNote->text().toStdString(); },
         .reads = true},
        {.name = QStringLiteral("blockchain fees: the Blockchain fees card"),
         .held = tickers,
         .act = [&] { return click(fees->menu.entries[0].caption); },
         .atOnce = [&] { EXPECT_EQ(fees->CardPanel1->currentWidget(), fees->Card1); },
         .reads = true},
    });
    EXPECT_TRUE(click(fees->closeEntry.caption));
}

} // namespace
} // namespace apptest
