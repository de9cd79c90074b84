// Panels that show the entry of their own row, read by the row's key, as the
// demo investor uses them:
// - the withdrawal window's address-book card, whose entry another client
//   deletes while the investor looks at the list: the row the keys reach
//   shows nothing of the entry shown before, and Send refuses, writing and
//   ordering nothing; the entry shown deleted or changed by another client
//   of his while he is asked, or a search that matches no entry: Send sends
//   nothing, and the card shows the entries as they stand;
// - the address book's own addresses, where a currency with two deposit
//   addresses is listed twice: each row shows its own address, and Copy
//   copies the address of the row shown.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "funds/address_book_store.h"
#include "funds/address_book_window.h"
#include "funds/withdrawal_destinations.h"
#include "funds/withdrawal_submission.h"
#include "funds/withdrawal_window.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace apptest {
namespace {

class RowEntryPanels : public Journeys {
protected:
    qint64 addBookEntry(const QString& surname, const QString& coin, const QString& address, const QString& tag) {
        const auto E = [](const QString& plain) { return plain.isEmpty() ? QString() : Encipher(plain); };
        const QString table = db::Schema::physicalName(QStringLiteral("AddressBook"));
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8) values (?,?,?,?,?,?,?,?)").arg(table),
            {running->Investor.snapshot()->login, E(QStringLiteral("Test")), E(surname), QString(), E(coin), E(address),
             E(tag), QString()});
        return maxId(table);
    }
};

// Novak, Zulu and Young are the demo's LTC entries; Young is shown. Another
// client deletes Zulu, and the investor's keys move up to Zulu: the
// destination and its lines are emptied (never Young's address under Zulu's
// row), and "Send withdrawal request" says that no destination is chosen,
// asks nothing, stores no request and sends no order. Down again, Young's
// entry is the destination once more.
TEST_F(RowEntryPanels, TheWithdrawalBookCardEmptiesTheDestinationOfAnEntryDeletedUnderItsRow) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString youngAddress = QStringLiteral("ltc1qyoungsandbox00000000000000000000000");
    addBookEntry(QStringLiteral("Novak"), QStringLiteral("LTC"), QStringLiteral("ltc1qnovaksandbox00000000000000000000000"), {});
    const qint64 zulu = addBookEntry(QStringLiteral("Zulu"), QStringLiteral("LTC"),
                                     QStringLiteral("ltc1qzulusandbox000000000000000000000000"), {});
    addBookEntry(QStringLiteral("Young"), QStringLiteral("LTC"), youngAddress, QStringLiteral("7781"));
    const QString requests = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    const qint64 seeded = maxId(requests);
    const qsizetype requestsBefore = ex.requests().size();

    withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
        ASSERT_EQ(w->Coin, QStringLiteral("LTC"));
        ASSERT_TRUE(click(w->shareButtons[0]));  // 25 %
        ASSERT_TRUE(click(w->addressBook.caption));
        auto* grid = w->bookCard->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        auto* addressLine = w->bookCard->findChild<QLabel*>(QStringLiteral("Label44"));
        auto* tagLine = w->bookCard->findChild<QLabel*>(QStringLiteral("Label45"));
        ASSERT_TRUE(grid && addressLine && tagLine);
        ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->rowCount() == 3; }, 10000)) << grid->rowCount();
        ASSERT_EQ(grid->item(1, 1)->text(), QStringLiteral("Zulu LTC"));
        ASSERT_TRUE(clickRow(grid, 2, 1));
        settle();
        ASSERT_EQ(w->Edit1->text(), youngAddress);
        ASSERT_EQ(w->Edit2->text(), QStringLiteral("7781"));

        run(QStringLiteral("delete from %1 where id=?").arg(db::Schema::physicalName(QStringLiteral("AddressBook"))), {zulu});
        ASSERT_TRUE(testing_support::key(grid, Qt::Key_Up));
        settle();
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(w->Edit1->text(), QString());
        EXPECT_EQ(w->Edit2->text(), QString());
        EXPECT_EQ(addressLine->text(), QStringLiteral("Address : "));
        EXPECT_EQ(tagLine->text(), QStringLiteral("Tag : "));

        EXPECT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        const qsizetype toldBefore = fakes().dialogs.texts().size();
        const qsizetype asked = fakes().dialogs.questions().size();
        EXPECT_TRUE(click(w->send.caption));
        EXPECT_TRUE(saysSince(toldBefore, withdrawal::kNoDestination)) << said();
        EXPECT_EQ(fakes().dialogs.questions().size(), asked);
        EXPECT_TRUE(w->isVisible());

        ASSERT_TRUE(testing_support::key(grid, Qt::Key_Down));
        settle();
        EXPECT_EQ(grid->currentRow(), 2);
        EXPECT_EQ(w->Edit1->text(), youngAddress);
        EXPECT_EQ(addressLine->text(), QStringLiteral("Address : ") + youngAddress);
    });
    EXPECT_TRUE(testing_support::storedRows(fixture.open(), requests, QStringLiteral("c1,c3,c4"), QStringLiteral("id > ?"),
                                            {seeded})
                    .isEmpty());
    const auto sent = ex.requests();
    for (qsizetype i = requestsBefore; i < sent.size(); ++i)
        EXPECT_FALSE(sent[i].method == "POST" && sent[i].path == ex.path(QStringLiteral("orders"))) << "an order went out";
}

// The demo's consumer account has two ETH deposit addresses, listed as two
// ETH rows: each row's "Details" shows its own address (and not the other),
// whichever was clicked before; Copy puts the address of the row shown on the
// clipboard.
TEST_F(RowEntryPanels, EachOwnAddressRowShowsAndCopiesItsOwnAddress) {
    const QString first = QStringLiteral("0xca00demo000000000000000000000000000000a1");
    const QString second = QStringLiteral("0xca00demo000000000000000000000000000000a2");
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* book = platform::forms().get<TForm158>();
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    QTableWidget* grid = book->StringGrid1;
    QList<int> ethRows;
    ASSERT_TRUE(waitUntil([&] {
        ethRows.clear();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == QLatin1String("ETH")) ethRows << r;
        return book->isVisible() && ethRows.size() == 2;
    }, 20000)) << "ETH rows: " << ethRows.size() << " / " << said();
    settle();

    const struct {
        int row;
        QString own, other;
    } rows[] = {{ethRows[1], second, first}, {ethRows[0], first, second}, {ethRows[1], second, first}};
    for (const auto& r : rows) {
        ASSERT_TRUE(clickRow(grid, r.row));
        settle();
        const QString details = book->Memo1->toPlainText();
        EXPECT_TRUE(details.contains(r.own)) << "row " << r.row << ": " << details.toStdString();
        EXPECT_FALSE(details.contains(r.other)) << "row " << r.row << ": " << details.toStdString();
    }
    ASSERT_TRUE(clickRow(grid, ethRows[0]));
    settle();
    QApplication::clipboard()->clear();
    ASSERT_TRUE(click(book->copy1));
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(first)) << copied.toStdString();
    EXPECT_FALSE(copied.contains(second)) << copied.toStdString();
}

// The investor's LTC entries Novak and Young; Young's is the destination
// shown. While he is asked "Are You sure ...", another client of his (the
// address book's own store, signed in as the demo) deletes Young's entry or
// changes its address; or he searches for a name no entry has. Send sends
// nothing: he reads why (no destination, nothing asked; the entry gone or
// changed), no request row is stored and no order goes out, and the card
// shows the entries as they stand: Young's row gone with no destination, or
// Young's new address as the destination.
TEST_F(RowEntryPanels, SendGoesOnlyToTheBookEntryAsShown) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString requests = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    const qint64 seeded = maxId(requests);
    const qsizetype exchangeRequests0 = ex.requests().size();
    const QString novakAddress = QStringLiteral("ltc1qnovaksandbox00000000000000000000000");
    const QString youngAddress = QStringLiteral("ltc1qyoungsandbox00000000000000000000000");
    const QString newAddress = QStringLiteral("ltc1qyoungmovedsandbox000000000000000000");
    addBookEntry(QStringLiteral("Novak"), QStringLiteral("LTC"), novakAddress, {});
    enum class Meanwhile { Deleted, AddressChanged, SearchMatchesNothing };
    const struct Case {
        const char* name;
        Meanwhile meanwhile;
    } cases[] = {
        {"Young's entry deleted by another client", Meanwhile::Deleted},
        {"Young's address changed by another client", Meanwhile::AddressChanged},
        {"a search that matches no entry", Meanwhile::SearchMatchesNothing},
    };
    const auto other = clientOf(QStringLiteral("demo"));
    withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
        ASSERT_TRUE(click(w->shareButtons[0]));  // 25 %
        auto* grid = w->bookCard->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        auto* addressLine = w->bookCard->findChild<QLabel*>(QStringLiteral("Label44"));
        auto* search = w->bookCard->findChild<QLineEdit*>(QStringLiteral("SearchBox1"));
        auto* find = w->bookCard->findChild<platform::ClickLabel*>(QStringLiteral("Image13"));
        auto* clearSearch = w->bookCard->findChild<platform::ClickLabel*>(QStringLiteral("Image15"));
        ASSERT_TRUE(grid && addressLine && search && find && clearSearch);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const qint64 young = addBookEntry(QStringLiteral("Young"), QStringLiteral("LTC"), youngAddress,
                                              QStringLiteral("7781"));
            ASSERT_TRUE(click(w->addressBook.caption));
            ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->rowCount() == 2; }, 10000)) << grid->rowCount();
            ASSERT_EQ(grid->item(1, 0)->text(), QString::number(young));
            ASSERT_TRUE(clickRow(grid, 1, 1));
            settle();
            ASSERT_EQ(w->Edit1->text(), youngAddress);
            ASSERT_EQ(w->Edit2->text(), QStringLiteral("7781"));

            bool changed = false;
            fakes().dialogs.setQuestionObserver([&](const QString&) {
                if (changed) return;
                changed = true;
                addressbook::Store store(other->connection(), other->login());
                if (c.meanwhile == Meanwhile::Deleted) {
                    EXPECT_EQ(store.remove(*store.entry(young)), addressbook::WriteStatus::Stored);
                } else if (c.meanwhile == Meanwhile::AddressChanged) {
                    std::optional<addressbook::Entry> e = store.entry(young);
                    ASSERT_TRUE(e.has_value());
                    const addressbook::Entry shown = *e;
                    e->address = newAddress;
                    EXPECT_EQ(store.update(shown, *e), addressbook::WriteStatus::Stored);
                }
            });
            if (c.meanwhile == Meanwhile::SearchMatchesNothing) {
                ASSERT_TRUE(retype(search, QStringLiteral("Nobody")));
                ASSERT_TRUE(click(find));
                settle();
                EXPECT_FALSE(grid->isVisible());
                EXPECT_EQ(w->Edit1->text(), QString());
                EXPECT_EQ(w->Edit2->text(), QString());
                EXPECT_EQ(addressLine->text(), QStringLiteral("Address : "));
            }
            const qsizetype told = fakes().dialogs.texts().size();
            const qsizetype asked = fakes().dialogs.questions().size();
            EXPECT_TRUE(click(w->send.caption));
            fakes().dialogs.setQuestionObserver(nullptr);
            settle();
            const QStringList answers = fakes().dialogs.texts().mid(told);
            switch (c.meanwhile) {
            case Meanwhile::Deleted:
                EXPECT_EQ(answers, QStringList{withdrawal::bookEntryText(withdrawal::BookEntryCheck::Gone)});
                EXPECT_EQ(grid->rowCount(), 1);
                EXPECT_EQ(grid->currentRow(), -1);
                EXPECT_EQ(w->Edit1->text(), QString());
                EXPECT_EQ(w->Edit2->text(), QString());
                EXPECT_EQ(addressLine->text(), QStringLiteral("Address : "));
                break;
            case Meanwhile::AddressChanged:
                EXPECT_EQ(answers, QStringList{withdrawal::bookEntryText(withdrawal::BookEntryCheck::Changed)});
                EXPECT_EQ(grid->currentRow(), 1);
                EXPECT_EQ(w->Edit1->text(), newAddress);
                EXPECT_EQ(w->Edit2->text(), QStringLiteral("7781"));
                EXPECT_EQ(addressLine->text(), QStringLiteral("Address : ") + newAddress);
                break;
            case Meanwhile::SearchMatchesNothing:
                EXPECT_EQ(answers, QStringList{withdrawal::kNoDestination});
                EXPECT_EQ(fakes().dialogs.questions().size(), asked);
                ASSERT_TRUE(click(clearSearch));
                break;
            }
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(w->working);
            // Young's entry out of the way of the next case.
            run(QStringLiteral("delete from %1 where id=?").arg(db::Schema::physicalName(QStringLiteral("AddressBook"))),
                {young});
        }
    });
    EXPECT_TRUE(testing_support::storedRows(fixture.open(), requests, QStringLiteral("c1,c3,c4"), QStringLiteral("id > ?"),
                                            {seeded})
                    .isEmpty());
    EXPECT_TRUE(ordersSince(exchangeRequests0).isEmpty()) << said();
}

} // namespace
} // namespace apptest
