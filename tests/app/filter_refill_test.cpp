// A filter or a search of the investor's lists the rows again as any refill
// does: the entry he chose stays chosen by its key while it is listed,
// wherever its row lands, also when he chose it while the list was read; none
// when the filter leaves it out (the commands that act on a row then have
// nothing to act on); a window opened again starts on its first entry, never
// on a row remembered from before. Through the windows as the investor meets
// them: the balances of the free-trading holdings, of the consumer account's,
// the swap-balance and the deposit-distribution Balance cards, of the
// accounts overview and of a swap partner's account ("Show zero balances",
// "Find : "), with the exchange holding the balances' answer until the test
// lets it go; the address book's search and its reload after "The record no
// longer exists"; the consumer account's For-signature filters; the
// regular-savings plan's coin list ("All", "Recommended", its search).
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/for_signature_card.h"
#include "funds/address_book_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_balances_window.h"
#include "products/regular_saving_panels.h"
#include "products/regular_saving_window.h"
#include "products/swap_balance_window.h"
#include "sandbox_exchange/sandbox_server.h"
#include "shell/accounts_overview_window.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>

namespace apptest {
namespace {

using testing_support::click;
using testing_support::clickRow;
using testing_support::retype;
using testing_support::tick;

// The coin the investor chooses, one listed above it only with zero balances
// shown (nothing of it available), one above it that the search leaves out,
// one he deposits before he opens a window again; a search that keeps the
// chosen coin (after another) and one that leaves it out.
const QString kChosen = QStringLiteral("LTC");
const QString kZeroAbove = QStringLiteral("AAVE");
const QString kNotFoundAbove = QStringLiteral("DOGE");
const QString kDepositedAbove = QStringLiteral("ATOM");
const QString kFindKeeping = QStringLiteral("T");     // BTC, ETH, LTC
const QString kFindLeavingOut = QStringLiteral("BT");  // BTC

// What the clipboard holds before Copy, and what Copy says with no address chosen.
const QString kHeld = QStringLiteral("what the investor copied before");
const QString kNoAddressChosen = QStringLiteral("No address chosen. Click the address You want to copy.");

class FilterRefill : public Journeys {
protected:
    // Copy (`copy`) clicked while the clipboard holds kHeld; what it holds then.
    static QString copiedBy(QWidget* copy) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(kHeld);
        EXPECT_TRUE(click(copy));
        settle();
        return clipboard->text();
    }
    // Copy (`copy`) clicked while no address is chosen: the clipboard keeps
    // what it held, `tick` does not show, and the investor reads that no
    // address is chosen.
    void copiesNothing(QWidget* copy, QWidget* tick) {
        const qsizetype said0 = fakes().dialogs.texts().size();
        EXPECT_EQ(copiedBy(copy), kHeld) << "Copy copied an address the investor did not choose";
        EXPECT_FALSE(tick->isVisible());
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList{kNoAddressChosen});
    }
    // The exchange keeps its answers to the balance reads until released().
    void holdBalances() {
        testing_support::SandboxTrap hold = testing_support::SandboxTrap::hold();
        hold.method = "GET";
        ex.setTrap(ex.path(QStringLiteral("balances")), hold);
    }
    void released() {
        ex.clearTraps();
        ex.exchange().releaseHeld();
        EXPECT_TRUE(testing_support::waitForWindowReads());
        settle();
    }
};

// One balance list as the investor reaches it.
struct BalanceList {
    QTableWidget* grid = nullptr;
    std::function<bool()> toggleZero;                  // "Show zero balances" ticked or unticked (empty: none)
    std::function<bool(const QString& text)> find;     // the search text typed and run (empty text: the search cleared)
    std::function<QString()> coin;                     // the coin the commands act on (empty: no commands)
    QWidget* deposit = nullptr;                        // "Deposit"
};
using ListCheck = std::function<void(const BalanceList&)>;

// Each list: "Show zero balances" and "Find : " with the answer held while
// the investor clicks the coin he wants; the same without a slow read; a
// search that leaves his coin out; the window opened again after a deposit.
TEST_F(FilterRefill, AFilterOrASearchKeepsTheCoinChosen) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString paula = swapKeyOf(QStringLiteral("paula"));
    ASSERT_FALSE(paula.isEmpty());
    platform::Forms& forms = platform::forms();
    auto* daily = forms.get<TForm133>();
    auto* ca = forms.get<TForm94>();
    auto* utilities = forms.get<TForm141>();
    auto* overview = forms.get<TForm143>();
    QString depositFor;
    onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
        depositFor = static_cast<TForm81*>(d)->Label1->text();
        return int(QDialog::Rejected);
    };

    // A product account's window (modal): its Balance card.
    const auto accountList = [&](PartnerAccountWindow* account) {
        account::AccountCards* cards = account->cards;
        BalanceList l;
        l.grid = cards->StringGrid2;
        EXPECT_TRUE(click(cards->filterToggle));  // the filter row shows
        l.toggleZero = [cards] { return tick(cards->CheckBox1); };
        l.find = [cards](const QString& text) { return text.isEmpty() ? cleared(cards->Edit1) : retype(cards->Edit1, text); };
        l.coin = [cards] { return cards->Label11->text(); };
        l.deposit = cards->depositCommand;
        return l;
    };
    struct Case {
        const char* name;
        QString account;  // the exchange account the list shows
        std::function<void(const ListCheck&)> open;
    };
    const Case cases[] = {
        {"free-trading holdings", keys[1],
         [&](const ListCheck& check) {
             bool ran = false;
             onModal[QStringLiteral("Form80")] = [&](QDialog* d) {
                 ran = true;
                 auto* h = static_cast<TForm80*>(d);
                 check({h->BalanceGrid, [h] { return tick(h->ShowZero); },
                        [h](const QString& text) { return text.isEmpty() ? cleared(h->FindBox) : retype(h->FindBox, text); },
                        [h] { return h->SelectedCurrency->text(); }, h->depositEntry.caption});
                 return int(QDialog::Rejected);
             };
             ASSERT_NO_FATAL_FAILURE(openHoldingsFromFreeTrading());
             onModal.erase(QStringLiteral("Form80"));
             EXPECT_TRUE(ran) << said();
         }},
        {"consumer account", keys[2],
         [&](const ListCheck& check) {
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Balance).caption));
             ASSERT_TRUE(click(ca->filterEntry.caption));
             check({ca->StringGrid6, [ca] { return tick(ca->CheckBox1); },
                    [ca](const QString& text) { return text.isEmpty() ? cleared(ca->Edit14) : retype(ca->Edit14, text); },
                    [ca] { return ca->Label146->text(); }, ca->depositEntry.caption});
         }},
        {"swap-balance account", keys[3],
         [&](const ListCheck& check) {
             bool ran = false;
             onModal[QStringLiteral("Form112")] = [&](QDialog* d) {
                 ran = true;
                 settle();
                 check(accountList(static_cast<PartnerAccountWindow*>(d)));
                 return int(QDialog::Rejected);
             };
             onSwapBalanceToolbar([&](TForm109* toolbar) { EXPECT_TRUE(click(toolbar->commands.find(QStringLiteral("My balance")).caption)); });
             onModal.erase(QStringLiteral("Form112"));
             EXPECT_TRUE(ran) << said();
         }},
        {"deposit-distribution account", keys[4],
         [&](const ListCheck& check) {
             bool ran = false;
             onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
                 ran = true;
                 settle();
                 check(accountList(static_cast<PartnerAccountWindow*>(d)));
                 return int(QDialog::Rejected);
             };
             onDistributionToolbar([&](TForm121* toolbar) { EXPECT_TRUE(click(toolbar->BalanceEntry.caption)); });
             onModal.erase(QStringLiteral("Form126"));
             EXPECT_TRUE(ran) << said();
         }},
        {"accounts overview", keys[1],
         [&](const ListCheck& check) {
             ASSERT_TRUE(click(hub->utilities.caption));
             ASSERT_TRUE(click(utilities->AllAccounts.caption)) << said();
             ASSERT_TRUE(waitUntil([&] { return overview->isVisible(); }, 20000)) << said();
             check({overview->StringGrid1, [overview] { return tick(overview->CheckBox1); },
                    [overview](const QString& text) {
                        if (text.isEmpty()) return click(overview->Image15);
                        return retype(overview->SearchBox1, text) && click(overview->Image13);
                    },
                    {}, nullptr});
             click(overview->CloseEntry.caption);
         }},
        {"swap partner's account", paula,
         [&](const ListCheck& check) {
             bool ran = false;
             onModal[QStringLiteral("Form113")] = [&](QDialog* d) {
                 ran = true;
                 auto* partner = static_cast<TForm113*>(d);
                 check({partner->StringGrid1, {},
                        [partner](const QString& text) { return text.isEmpty() ? cleared(partner->Edit1) : retype(partner->Edit1, text); },
                        {}, nullptr});
                 return int(QDialog::Rejected);
             };
             onSwapBalanceToolbar([&](TForm109* toolbar) { EXPECT_TRUE(click(toolbar->commands.find(QStringLiteral("Partner balance")).caption)); });
             onModal.erase(QStringLiteral("Form113"));
             EXPECT_TRUE(ran) << said();
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onlyHub();
        // The chosen coin and the coin above it that only "Show zero balances" lists.
        ex.exchange().setBalance(c.account, kChosen, Decimal(5), Decimal(5));
        ex.exchange().setBalance(c.account, kZeroAbove, Decimal(0), Decimal(0));
        ex.exchange().setBalance(c.account, kNotFoundAbove, Decimal(2), Decimal(2));
        bool checked = false;
        c.open([&](const BalanceList& l) {
            checked = true;
            QTableWidget* grid = l.grid;
            platform::CurrentRowFollower* rows = platform::followerOf(grid);
            ASSERT_NE(rows, nullptr);
            ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && rowOf(grid, kChosen) > 0; }, 20000))
                << "no " << kChosen.toStdString() << " row / " << said();
            settle();
            const auto rowsText = [&] { return gridKeys(grid).join(QLatin1Char(' ')).toStdString(); };
            // The coin `coin` is current, shown and the one the commands act on.
            const auto chosen = [&](const QString& coin) {
                EXPECT_EQ(rows->currentKey(), coin) << "rows: " << rowsText();
                EXPECT_EQ(platform::currentRowOf(grid), coin.isEmpty() ? -1 : rowOf(grid, coin));
                if (l.coin) {
                    EXPECT_EQ(l.coin(), coin);
                }
            };
            const auto choose = [&](const QString& coin) {
                ASSERT_TRUE(clickRow(grid, rowOf(grid, coin)));
                settle();
                chosen(coin);
            };
            // The filter with the exchange's answer held; the investor clicks
            // `coin` (not the first row) on the rows shown while it is read.
            const auto clickedWhileRead = [&](const std::function<bool()>& filter, const QString& coin) {
                holdBalances();
                const QStringList before = gridKeys(grid);
                ASSERT_TRUE(filter());
                EXPECT_GT(workers::WindowReadsInFlight(), 0) << "the list was read on the window thread";
                EXPECT_EQ(gridKeys(grid), before) << "the rows changed before the answer came";
                ASSERT_GT(before.indexOf(coin), 0);
                ASSERT_TRUE(clickRow(grid, int(before.indexOf(coin))));
                EXPECT_EQ(rows->currentKey(), coin);
                released();
            };
            const auto filtered = [&](const std::function<bool()>& filter) {
                ASSERT_TRUE(filter());
                EXPECT_TRUE(testing_support::waitForWindowReads());
                settle();
            };

            if (l.toggleZero) {
                SCOPED_TRACE("\"Show zero balances\" ticked while the balances are read");
                ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("ETH")));
                const int row = rowOf(grid, kChosen);
                ASSERT_NO_FATAL_FAILURE(clickedWhileRead(l.toggleZero, kChosen));
                EXPECT_GE(rowOf(grid, kZeroAbove), 0) << "no zero balance listed: " << rowsText();
                EXPECT_GT(rowOf(grid, kChosen), row) << "the rows did not move: " << rowsText();
                chosen(kChosen);
                if (l.deposit) {
                    depositFor.clear();
                    EXPECT_TRUE(click(l.deposit));
                    settle();
                    EXPECT_EQ(depositFor, kChosen) << "Deposit opened for another coin";
                }
            }
            {
                SCOPED_TRACE("a search typed while the balances are read");
                ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("BTC")));
                ASSERT_NO_FATAL_FAILURE(clickedWhileRead([&] { return l.find(kFindKeeping); }, kChosen));
                EXPECT_FALSE(gridKeys(grid).contains(QStringLiteral("EUR"))) << "the search was not applied: " << rowsText();
                chosen(kChosen);
            }
            {
                SCOPED_TRACE("the search cleared");
                const int row = rowOf(grid, kChosen);
                ASSERT_NO_FATAL_FAILURE(filtered([&] { return l.find(QString()); }));
                EXPECT_NE(rowOf(grid, kChosen), row) << "the rows did not move: " << rowsText();
                chosen(kChosen);
            }
            if (l.toggleZero) {
                SCOPED_TRACE("\"Show zero balances\" unticked");
                ASSERT_NO_FATAL_FAILURE(filtered(l.toggleZero));
                EXPECT_LT(rowOf(grid, kZeroAbove), 0) << rowsText();
                chosen(kChosen);
            }
            {
                SCOPED_TRACE("a search that leaves the coin out");
                ASSERT_NO_FATAL_FAILURE(filtered([&] { return l.find(kFindLeavingOut); }));
                ASSERT_GT(grid->rowCount(), 0) << "the search listed nothing";
                EXPECT_LT(rowOf(grid, kChosen), 0) << rowsText();
                chosen(QString());
                EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
                if (l.deposit) {
                    EXPECT_FALSE(l.deposit->isEnabled());
                    depositFor.clear();
                    click(l.deposit);
                    settle();
                    EXPECT_EQ(depositFor, QString()) << "Deposit acted on a coin the investor did not choose";
                }
                // Cleared again, the list chooses nothing by itself either.
                ASSERT_NO_FATAL_FAILURE(filtered([&] { return l.find(QString()); }));
                chosen(QString());
            }
            ASSERT_NO_FATAL_FAILURE(choose(kChosen));
        });
        EXPECT_TRUE(checked) << "the list never came / " << said();
        if (!checked) continue;

        // The window closed; a coin listed above the chosen one arrives; the
        // window opened again starts on its first coin.
        onlyHub();
        ex.exchange().setBalance(c.account, kDepositedAbove, Decimal(3), Decimal(3));
        SCOPED_TRACE("opened again after a deposit");
        checked = false;
        c.open([&](const BalanceList& l) {
            checked = true;
            QTableWidget* grid = l.grid;
            platform::CurrentRowFollower* rows = platform::followerOf(grid);
            ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && rowOf(grid, kDepositedAbove) >= 0; }, 20000)) << said();
            settle();
            int first = 0;
            while (first < grid->rowCount() && rows->keyOf(first).isEmpty()) ++first;  // a heading row is no entry
            ASSERT_LT(first, grid->rowCount());
            EXPECT_EQ(platform::currentRowOf(grid), first) << gridKeys(grid).join(QLatin1Char(' ')).toStdString();
            if (l.coin) {
                EXPECT_EQ(l.coin(), rows->keyOf(first));
            }
        });
        EXPECT_TRUE(checked) << "the list never came again / " << said();
        ex.clearTraps();
    }
    onModal.erase(QStringLiteral("Form81"));
    onlyHub();
}

// The address book's entries: a search keeps the entry chosen while it is
// listed; "Update" or "Delete" of an entry another client has deleted says
// "The record no longer exists" and reads the book again with no entry
// chosen, so the next Update or Delete acts on nothing the investor did not
// choose.
TEST_F(FilterRefill, TheAddressBookKeepsTheEntryChosenThroughASearchAndAReload) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString table = db::Schema::physicalName(QStringLiteral("AddressBook"));
    const QString login = running->Investor.snapshot()->login;
    // Three entries the search "-marker" lists together, in this order.
    for (const char* surname : {"Abel-Marker", "Brandt-Marker", "Cole-Marker"})
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8) values (?,?,?,?,?,?,?,?)").arg(table),
            {login, Encipher(QStringLiteral("Jo")), Encipher(QString::fromLatin1(surname)), QString(), Encipher(QStringLiteral("BTC")),
             Encipher(QStringLiteral("bc1q") + QString::fromLatin1(surname).toLower()), QString(), QString()});
    const auto entries = [&] {
        return testing_support::storedRows(fixture.open(), table, QStringLiteral("id,c3"), QStringLiteral("c1=?"), {login});
    };
    auto* book = platform::forms().get<TForm158>();
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    ASSERT_TRUE(click(book->otherAddresses.caption));
    QTableWidget* grid = book->StringGrid2;
    platform::CurrentRowFollower* rows = platform::followerOf(grid);
    const auto rowOfSurname = [&](const QString& surname) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) && grid->item(r, 1)->text().startsWith(surname + QLatin1Char(' '))) return r;
        return -1;
    };
    ASSERT_TRUE(waitUntil([&] { return rowOfSurname(QStringLiteral("Cole-Marker")) > 0; }, 20000)) << said();
    settle();
    EXPECT_EQ(platform::currentRowOf(grid), 0) << "the book's card opened: its first entry";

    for (const char* surname : {"Brandt-Marker", "Cole-Marker"}) {
        SCOPED_TRACE(surname);
        // The entry chosen, then a search that lists it after another.
        ASSERT_TRUE(clickRow(grid, rowOfSurname(QString::fromLatin1(surname)), 1));
        settle();
        const QString id = rows->currentKey();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(retype(book->SearchBox2, QStringLiteral("-marker")));
        ASSERT_TRUE(click(book->search2));
        settle();
        EXPECT_GT(rowOfSurname(QString::fromLatin1(surname)), 0);
        EXPECT_EQ(rows->currentKey(), id) << "the search chose another entry";
        EXPECT_TRUE(book->Memo2->toPlainText().contains(QString::fromLatin1(surname)));

        // Another client deletes it; the investor's command finds it gone.
        run(QStringLiteral("delete from %1 where id=?").arg(table), {id});
        const auto before = entries();
        const qsizetype said0 = fakes().dialogs.texts().size();
        if (QString::fromLatin1(surname).startsWith(QLatin1Char('B'))) {
            ASSERT_TRUE(click(book->updateSwitch.caption));
            ASSERT_TRUE(retype(book->edits[14], QStringLiteral("Checked")));
            ASSERT_TRUE(click(book->updateCommand.caption));
        } else {
            ASSERT_TRUE(click(book->deleteCommand.caption));
        }
        settle();
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList{QStringLiteral("The record no longer exists")});
        // The book read again: no entry chosen, nothing to update or delete.
        EXPECT_EQ(platform::currentRowOf(grid), -1) << "entry " << rows->currentKey().toStdString() << " became current";
        EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
        EXPECT_FALSE(book->deleteCommand.caption->isEnabled());
        EXPECT_FALSE(book->updateCommand.caption->isEnabled());
        EXPECT_EQ(book->Memo2->toPlainText(), QString());
        const qsizetype asked = fakes().dialogs.questions().size();
        click(book->deleteCommand.caption);
        ASSERT_TRUE(click(book->updateSwitch.caption));
        click(book->updateCommand.caption);
        settle();
        EXPECT_EQ(fakes().dialogs.questions().size(), asked) << "a command asked about an entry the investor did not choose";
        EXPECT_EQ(fakes().dialogs.texts().size(), said0 + 1);
        EXPECT_EQ(entries(), before) << "an entry the investor did not choose was changed";
        ASSERT_TRUE(click(book->clear2));
        settle();
    }
    onlyHub();
}

// The deposit addresses an investor copies to send coins to: the address he
// chose stays chosen through a search, a clear and a refused "Generate new"
// while it is listed, wherever its row lands; a search that leaves it out
// chooses none, and Copy then copies nothing (the clipboard keeps what it
// held, no tick) and says that no address is chosen. Through the address
// book's own addresses (the consumer account's and the free-trading
// account's) and the deposit-addresses window of the consumer account's
// "Show all addresses".

TEST_F(FilterRefill, TheOwnAddressesKeepTheAddressChosenThroughASearch) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* book = platform::forms().get<TForm158>();
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    QTableWidget* grid = book->StringGrid1;
    const auto rowOfAddress = [&](const QString& address) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && TForm158::ownKey(*grid->item(r, 0)).cryptoAddress == address) return r;
        return -1;
    };
    // The address of the row current (empty: none).
    const auto chosen = [&] {
        const int r = platform::currentRowOf(grid);
        return r < 0 ? QString() : TForm158::ownKey(*grid->item(r, 0)).cryptoAddress;
    };
    const auto listed = [&] { return book->ownCurrencies().join(QLatin1Char(' ')).toStdString(); };
    const auto find = [&](const QString& text) {
        if (text.isEmpty()) {
            EXPECT_TRUE(click(book->clear1));
        } else {
            EXPECT_TRUE(retype(book->SearchBox1, text));
            EXPECT_TRUE(click(book->search1));
        }
        settle();
    };
    // Copy pressed; what the clipboard holds afterwards.
    const auto copied = [&] { return copiedBy(book->copy1); };
    struct Case {
        const char* name;
        platform::MenuEntry entry;  // the account's entry
        QString address;            // the address chosen
        QString keeping;            // a search that lists it after another address
        QString leavingOut;         // a search that leaves it out
    };
    const Case cases[] = {
        {"the consumer account's LTC", book->consumerAccount, QStringLiteral("ltc1qdemo0consumer0account0000000000"),
         QStringLiteral("t"), QStringLiteral("eur")},
        {"the consumer account's second ETH address", book->consumerAccount,
         QStringLiteral("0xca00demo000000000000000000000000000000a2"), QStringLiteral("eth"), QStringLiteral("btc")},
        {"the free-trading account's XRP", book->freeTrading, QStringLiteral("rDemoFreeTradingSandbox000000000"),
         QStringLiteral("r"), QStringLiteral("eur")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(click(c.entry.caption));
        ASSERT_TRUE(waitUntil([&] { return rowOfAddress(c.address) > 0; }, 20000)) << listed() << " / " << said();
        settle();
        EXPECT_EQ(platform::currentRowOf(grid), 0) << "the account's card opened: its first address";
        ASSERT_TRUE(clickRow(grid, rowOfAddress(c.address)));
        settle();
        ASSERT_EQ(chosen(), c.address);
        const qsizetype said0 = fakes().dialogs.texts().size();
        {
            SCOPED_TRACE("a search that lists it after another address");
            find(c.keeping);
            EXPECT_GT(rowOfAddress(c.address), 0) << listed();
            EXPECT_EQ(chosen(), c.address) << "the search chose another address: " << listed();
            EXPECT_TRUE(book->Memo1->toPlainText().contains(c.address));
            const QString copy = copied();
            EXPECT_TRUE(copy.contains(QStringLiteral("Address\n") + c.address)) << copy.toStdString();
            EXPECT_TRUE(book->tick1->isVisible());
        }
        {
            SCOPED_TRACE("the search cleared");
            find(QString());
            EXPECT_EQ(chosen(), c.address) << listed();
        }
        {
            SCOPED_TRACE("\"Generate new\" refused by the exchange");
            testing_support::SandboxTrap refused = testing_support::SandboxTrap::answer(500);
            refused.method = "POST";
            ex.setTrap(ex.path(QStringLiteral("addresses")), refused);
            ASSERT_TRUE(click(book->newAddress.caption));
            settle();
            ASSERT_TRUE(click(book->generateNew.caption));
            settle();
            ex.clearTraps();
            EXPECT_EQ(fakes().dialogs.texts().mid(said0).value(0).left(40),
                      QStringLiteral("Can not generate new deposit address for"));
            EXPECT_EQ(chosen(), c.address) << listed();
            EXPECT_TRUE(book->Memo1->toPlainText().contains(c.address));
        }
        {
            SCOPED_TRACE("a search that leaves it out");
            find(c.leavingOut);
            ASSERT_GT(grid->rowCount(), 0);
            EXPECT_LT(rowOfAddress(c.address), 0) << listed();
            EXPECT_EQ(platform::currentRowOf(grid), -1) << chosen().toStdString() << " became current";
            EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
            EXPECT_EQ(book->Memo1->toPlainText(), QString());
            copiesNothing(book->copy1, book->tick1);
            // Cleared again, the list chooses nothing by itself either.
            find(QString());
            EXPECT_EQ(platform::currentRowOf(grid), -1);
            EXPECT_EQ(copied(), kHeld);
        }
    }
    onlyHub();
}

TEST_F(FilterRefill, TheDepositAddressesKeepTheAddressChosenThroughASearch) {
    consumer_account::CryptoDepositCard* card = openConsumerCryptoDeposit();
    ASSERT_TRUE(card && !HasFailure());
    const QString ltc = QStringLiteral("ltc1qdemo0consumer0account0000000000");
    const QString secondEth = QStringLiteral("0xca00demo000000000000000000000000000000a2");
    // What the investor does in the list, inside its modal run.
    const auto inList = [&](TForm82* w) {
        QTableWidget* grid = w->StringGrid1;
        const auto rowOfAddress = [&](const QString& address) {
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 1) && grid->item(r, 1)->text() == address) return r;
            return -1;
        };
        const auto listed = [&] {
            QStringList out;
            for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
            return out.join(QLatin1Char(' ')).toStdString();
        };
        // The address of the row current (empty: none).
        const auto chosen = [&] {
            const int r = platform::currentRowOf(grid);
            return r < 0 || !grid->item(r, 1) ? QString() : grid->item(r, 1)->text();
        };
        const auto search = [&](const QString& text) {
            if (text.isEmpty()) EXPECT_TRUE(click(w->ClearSearch));
            else EXPECT_TRUE(retype(w->SearchBox1, text));
            settle();
        };
        const auto copied = [&] { return copiedBy(w->copyEntry.caption); };
        EXPECT_TRUE(waitUntil([&] { return rowOfAddress(ltc) > 0 && rowOfAddress(secondEth) > 0; }, 20000))
            << listed() << " / " << said();
        settle();
        // Opened: the first row's address, ready to copy.
        EXPECT_EQ(platform::currentRowOf(grid), 0);
        EXPECT_EQ(copied(), grid->item(0, 1)->text());

        struct Case {
            const char* name;
            QString address;  // the address whose cell the investor clicks
            int column;       // the cell: the address (1) or its tag (2)
            QString keeping;  // a search that lists it after another address
            QString copy;     // what Copy copies then
        };
        const Case cases[] = {
            {"LTC", ltc, 1, QStringLiteral("t"), ltc},
            {"the second ETH address", secondEth, 1, QStringLiteral("eth"), secondEth},
            // Copy copies the chosen row's address from any cell but a tag's
            // own: never its currency, never an empty tag.
            {"LTC's tag cell (LTC has no tag)", ltc, 2, QStringLiteral("t"), ltc},
            {"LTC's currency cell", ltc, 0, QStringLiteral("t"), ltc},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            search(QString());
            ASSERT_TRUE(clickRow(grid, rowOfAddress(c.address), c.column)) << listed();
            settle();
            EXPECT_EQ(chosen(), c.address);
            search(c.keeping);
            EXPECT_GT(rowOfAddress(c.address), 0) << listed();
            EXPECT_EQ(chosen(), c.address) << "the search chose another address: " << listed();
            EXPECT_EQ(grid->currentColumn(), c.column);
            EXPECT_EQ(copied(), c.copy);
            EXPECT_TRUE(w->CopyTick->isVisible());
        }
        {
            SCOPED_TRACE("a search that leaves the address chosen out");
            search(QStringLiteral("eth"));
            ASSERT_GT(grid->rowCount(), 0) << "the search listed nothing";
            EXPECT_LT(rowOfAddress(ltc), 0) << listed();
            EXPECT_EQ(platform::currentRowOf(grid), -1) << chosen().toStdString() << " became current";
            copiesNothing(w->copyEntry.caption, w->CopyTick);
            search(QString());
            EXPECT_EQ(platform::currentRowOf(grid), -1);
            EXPECT_EQ(copied(), kHeld);
        }
    };
    bool ran = false;
    onModal[QStringLiteral("Form82")] = [&](QDialog* d) {
        ran = true;
        inList(static_cast<TForm82*>(d));
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(click(card->showAll.caption)) << said();
    onModal.erase(QStringLiteral("Form82"));
    EXPECT_TRUE(ran) << "the deposit addresses did not open / " << said();
    onlyHub();
}

// An address-book record names where the coins go: without a name (name,
// surname or company), a currency or an address, Insert and Update store
// nothing and say what is missing, and the typed fields stay. Also the click
// an investor makes where "Update" was after "The record no longer exists",
// which lands on the new form's "Insert".
TEST_F(FilterRefill, AnAddressBookRecordWithoutANameACurrencyOrAnAddressIsNotStored) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString incomplete = QStringLiteral("Enter the name, the currency and the address of the record");
    const QString table = db::Schema::physicalName(QStringLiteral("AddressBook"));
    const QString login = running->Investor.snapshot()->login;
    const auto entries = [&] {
        return testing_support::storedRows(fixture.open(), table, QStringLiteral("id,c2,c3,c4,c5,c6,c7,c8"), QStringLiteral("c1=?"),
                                           {login});
    };
    auto* book = platform::forms().get<TForm158>();
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    ASSERT_TRUE(click(book->otherAddresses.caption));
    settle();
    // The new form's fields: name, surname, company, currency, address, tag, notice.
    const std::array<QLineEdit*, 7> form{book->edits[1], book->edits[2], book->edits[3], book->edits[4],
                                         book->edits[5], book->edits[6], book->edits[13]};
    struct Case {
        const char* name;
        std::array<const char*, 7> typed;
    };
    const Case cases[] = {
        {"nothing typed", {"", "", "", "", "", "", ""}},
        {"blanks only", {"  ", "", "", " ", "  ", "", ""}},
        {"no name", {"", "", "", "BTC", "bc1qnoname", "", "Savings"}},
        {"no currency", {"Jo", "Abel", "", "", "bc1qnocurrency", "", ""}},
        {"no address", {"Jo", "Abel", "Abel Ltd", "BTC", "", "7", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(click(book->newCommand.caption));
        for (size_t i = 0; i < form.size(); ++i)
            if (*c.typed[i]) ASSERT_TRUE(retype(form[i], QString::fromLatin1(c.typed[i])));
        const auto before = entries();
        const qsizetype said0 = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(book->insertCommand.caption));
        settle();
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList{incomplete});
        EXPECT_EQ(entries(), before) << "a record was stored";
        for (size_t i = 0; i < form.size(); ++i) EXPECT_EQ(form[i]->text(), QString::fromLatin1(c.typed[i])) << "field " << i;
    }

    // A company names the holder as well: stored.
    ASSERT_TRUE(click(book->newCommand.caption));
    ASSERT_TRUE(retype(book->edits[3], QStringLiteral("Kiosk Ltd")));
    ASSERT_TRUE(retype(book->edits[4], QStringLiteral("LTC")));
    ASSERT_TRUE(retype(book->edits[5], QStringLiteral("ltc1qkiosk")));
    const auto before = entries();
    ASSERT_TRUE(click(book->insertCommand.caption));
    settle();
    EXPECT_EQ(fakes().dialogs.texts().last(), QStringLiteral("Record inserted"));
    const auto after = entries();
    ASSERT_EQ(after.size(), before.size() + 1);
    const testing_support::StoredRow added = after.back();
    EXPECT_EQ(added.mid(1), testing_support::storedTexts({QString(), QString(), Encipher(QStringLiteral("Kiosk Ltd")),
                                                           Encipher(QStringLiteral("LTC")), Encipher(QStringLiteral("ltc1qkiosk")),
                                                           QString(), QString()}));

    // The record chosen is deleted by another client; Update says so and the
    // book shows its new form, whose Insert is where Update was: the click
    // the investor makes there stores nothing.
    QTableWidget* grid = book->StringGrid2;
    int kiosk = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == added.front().value) kiosk = r;
    ASSERT_GE(kiosk, 0);
    ASSERT_TRUE(clickRow(grid, kiosk, 1));
    settle();
    ASSERT_TRUE(click(book->updateSwitch.caption));
    const QPoint there = book->updateCommand.caption->mapTo(book->bookForms, book->updateCommand.caption->rect().center());
    run(QStringLiteral("delete from %1 where id=?").arg(table), {added.front().value});
    const auto left = entries();
    const qsizetype said0 = fakes().dialogs.texts().size();
    ASSERT_TRUE(click(book->updateCommand.caption));
    settle();
    EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList{QStringLiteral("The record no longer exists")});
    ASSERT_EQ(book->bookForms->currentWidget(), book->newForm);
    ASSERT_EQ(book->bookForms->childAt(there), book->insertCommand.caption);
    ASSERT_TRUE(click(book->bookForms, there));
    settle();
    EXPECT_EQ(fakes().dialogs.texts().mid(said0),
              (QStringList{QStringLiteral("The record no longer exists"), incomplete}));
    EXPECT_EQ(entries(), left) << "the click where Update was stored a record";
    onlyHub();
}

// The consumer account's For-signature list: "Payments" keeps the payment
// chosen under "All"; "Encashments" leaves it out and chooses none, so
// "Delete selected" has nothing to delete.
TEST_F(FilterRefill, TheForSignatureFiltersKeepTheOrderChosen) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    // A second unsigned payment of the demo's, after the seed's payment and
    // encashment: "All" lists payment, encashment, payment.
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const QString login = running->Investor.snapshot()->login;
    {
        QSqlQuery q(fixture.open());
        ASSERT_TRUE(q.exec(QStringLiteral("select * from %1 where c1='%2' and c10='%3' and c31='%4' order by id")
                               .arg(table, login, Encipher(QStringLiteral("unsigned")), Encipher(QStringLiteral("false")))));
        ASSERT_TRUE(q.next()) << "the seed has no unsigned payment";
        const QSqlRecord record = q.record();
        QStringList columns;
        QVariantList values;
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) continue;
            columns << name;
            values << (name == QLatin1String("c16") ? QVariant(Encipher(QStringLiteral("Invoice 2026-119"))) : q.value(i));
        }
        run(QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            values);
    }
    const QString added = QString::number(maxId(table));
    const auto stored = [&] {
        return testing_support::storedRows(fixture.open(), table, QStringLiteral("id,c10"), QStringLiteral("c10=?"),
                                           {Encipher(QStringLiteral("unsigned"))});
    };
    auto* daily = platform::forms().get<TForm133>();
    auto* ca = platform::forms().get<TForm94>();
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
    consumer_account::ForSignatureCard* card = ca->forSignature;
    QTableWidget* grid = card->StringGrid1;
    platform::CurrentRowFollower* rows = platform::followerOf(grid);
    ASSERT_NO_FATAL_FAILURE(listedAfter(ca->entry(consumer_account::Entry::ForSignature).caption, card));
    ASSERT_EQ(gridKeys(grid).indexOf(added), 2) << gridKeys(grid).join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(clickRow(grid, 2, 1));
    settle();
    ASSERT_EQ(rows->currentKey(), added);
    const auto before = stored();

    ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label138, card));  // "Payments"
    EXPECT_EQ(gridKeys(grid).indexOf(added), 1) << gridKeys(grid).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(rows->currentKey(), added) << "the filter chose another order";
    EXPECT_TRUE(card->deleteSelected.caption->isVisible());

    ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label139, card));  // "Encashments"
    ASSERT_GT(grid->rowCount(), 0);
    EXPECT_LT(gridKeys(grid).indexOf(added), 0);
    EXPECT_EQ(platform::currentRowOf(grid), -1) << "order " << rows->currentKey().toStdString() << " became current";
    EXPECT_FALSE(card->deleteSelected.caption->isVisible()) << "Delete selected offered for an order the investor did not choose";
    ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label137, card));  // "All"
    EXPECT_EQ(platform::currentRowOf(grid), -1);
    EXPECT_EQ(stored(), before);
    onlyHub();
}

// The regular-savings plan's coin list: "All" or "Recommended" and the search
// keep the coin chosen while it is listed; a search that leaves it out
// chooses none, and "Add to portfolio" asks for one.
TEST_F(FilterRefill, TheSavingsPlanKeepsTheCoinChosenThroughAChoiceAndASearch) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* investment = platform::forms().get<TForm132>();
    auto* rs = platform::forms().get<TForm74>();
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
    ASSERT_TRUE(waitUntil([&] { return rs->isVisible(); }, 20000)) << said();
    ASSERT_TRUE(click(rs->settingsEntry.caption));
    RegularSavingPlanPanel* plan = rs->plan;
    QTableWidget* grid = plan->coinList;
    ASSERT_TRUE(waitUntil([&] { return grid->rowCount() >= 2; }, 20000)) << said();
    settle();
    platform::CurrentRowFollower* rows = plan->coinRows;
    EXPECT_EQ(platform::currentRowOf(grid), 0) << "the plan's load: its first coin";
    const auto slotTexts = [&] {
        QStringList out;
        for (QLabel* s : plan->slotLabels) out << s->text();
        return out;
    };
    const QStringList recommended = gridKeys(grid);
    // The last recommended coin, chosen.
    const QString chosen = recommended.last();
    ASSERT_TRUE(clickRow(grid, int(recommended.size()) - 1));
    settle();
    ASSERT_EQ(rows->currentKey(), chosen);
    {
        SCOPED_TRACE("\"All\"");
        ASSERT_TRUE(tick(plan->showAll));
        settle();
        const QStringList all = gridKeys(grid);
        ASSERT_GT(all.indexOf(chosen), 0) << all.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(rows->currentKey(), chosen);
        EXPECT_EQ(plan->details[0]->text(), QStringLiteral("Currency : ") + chosen);
    }
    // A letter of the chosen coin that a coin listed before it has too, and a
    // coin listed before it whose name the chosen coin does not hold.
    const QStringList all = gridKeys(grid);
    const int at = int(all.indexOf(chosen));
    QString keeping, leavingOut;
    for (const QChar ch : chosen)
        for (int r = 0; r < at && keeping.isEmpty(); ++r)
            if (all[r].contains(ch, Qt::CaseInsensitive)) keeping = ch;
    for (int r = 0; r < at && leavingOut.isEmpty(); ++r)
        if (!chosen.contains(all[r], Qt::CaseInsensitive)) leavingOut = all[r];
    ASSERT_FALSE(keeping.isEmpty());
    ASSERT_FALSE(leavingOut.isEmpty());
    {
        SCOPED_TRACE("a search that keeps it");
        ASSERT_TRUE(retype(plan->searchEdit, keeping));
        ASSERT_TRUE(click(plan->searchIcon));
        settle();
        ASSERT_GT(gridKeys(grid).indexOf(chosen), 0) << gridKeys(grid).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(rows->currentKey(), chosen);
        EXPECT_EQ(plan->details[0]->text(), QStringLiteral("Currency : ") + chosen);
    }
    {
        SCOPED_TRACE("a search that leaves it out");
        ASSERT_TRUE(retype(plan->searchEdit, leavingOut));
        ASSERT_TRUE(click(plan->searchIcon));
        settle();
        ASSERT_GT(grid->rowCount(), 0);
        EXPECT_LT(gridKeys(grid).indexOf(chosen), 0);
        EXPECT_EQ(platform::currentRowOf(grid), -1) << rows->currentKey().toStdString() << " became current";
        const QStringList before = slotTexts();
        const qsizetype said0 = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(plan->addEntry.caption));
        EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList{QStringLiteral("Select cryptocurrency You want to add")});
        EXPECT_EQ(slotTexts(), before);
    }
    onlyHub();
}

} // namespace
} // namespace apptest
