// The address book window with the demo investor: own deposit addresses per
// product account, new address generation, and the book of external
// addresses on the seeded database.
#include "core/activity_log.h"
#include "funds/address_book_window.h"
#include "support/client_context.h"
#include "trading/free_trading_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>

namespace {

using fttest::kFtKey;

class AddressBookWindow : public fttest::FreeTradingFixture {
protected:
    void SetUp() override {
        fttest::FreeTradingFixture::SetUp();
        if (HasFatalFailure()) return;
        book = std::make_unique<TForm158>();
        book->setDatabase(&database);
    }
    void TearDown() override {
        book.reset();
        fttest::FreeTradingFixture::TearDown();
    }
    void open() {
        logged.clear();
        book->show();
        QCoreApplication::processEvents();
    }
    // What a card or a row chosen reads (off the window thread) has answered.
    static void answered() {
        ASSERT_TRUE(testing_support::waitForWindowReads());
        QCoreApplication::processEvents();
    }
    QString table() const { return db::Schema::physicalName(QStringLiteral("AddressBook")); }
    // Entries written straight into the table for `owner` in one transaction;
    // the id of the last.
    qint64 addRows(const QString& owner, const QString& surname, int count = 1) {
        QSqlDatabase d = fixture->open();
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("insert into %1 (c1, c3, c5, c6) values (?, ?, ?, ?)").arg(table()));
        for (int i = 0; i < count; ++i) {
            q.addBindValue(Encipher(owner));
            q.addBindValue(Encipher(surname + QString::number(i)));
            q.addBindValue(Encipher(QStringLiteral("BTC")));
            q.addBindValue(Encipher(QStringLiteral("bc1q") + surname));
            EXPECT_TRUE(q.exec());
        }
        d.commit();
        return q.lastInsertId().toLongLong();
    }
    int demoEntries() {
        return testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1 where c1='%2'")
                                                            .arg(table(), Encipher(QStringLiteral("demo"))))
            .size();
    }
    std::unique_ptr<TForm158> book;
};

} // namespace

TEST_F(AddressBookWindow, ProductEntriesShowTheAccountsOwnAddresses) {
    open();
    EXPECT_EQ(logged, (QStringList{QStringLiteral("Address book window opened"),
                                   QStringLiteral("Address book - Consumer account card active")}));
    EXPECT_EQ(book->AppIdx, 8);
    EXPECT_EQ(book->cards->currentWidget(), book->ownCard);

    ex.exchange().addAddress(kFtKey, QStringLiteral("DOGE"), QString());  // requested, not provisioned
    logged.clear();
    book->freeTrading.caption->click();
    EXPECT_EQ(logged, QStringList{QStringLiteral("Address book - Free trading card active")});
    // The card shows at once, none of the consumer account's rows in it; its rows come with its read.
    EXPECT_EQ(book->cards->currentWidget(), book->ownCard);
    EXPECT_TRUE(book->ownCurrencies().isEmpty());
    answered();
    EXPECT_EQ(book->ownCurrencies(), (QStringList{QStringLiteral("BTC"), QStringLiteral("EUR"), QStringLiteral("LTC")}));
    EXPECT_TRUE(book->Memo1->toPlainText().contains(QStringLiteral("Cryptocurrency\nBTC\n\nAddress\nbc1qsandboxdemo")));
    // The search lists the rows read: nothing is read again.
    const qsizetype requests = ex.requests().size();
    book->SearchBox1->setText(QStringLiteral("lt"));
    book->search1->click();
    EXPECT_EQ(book->ownCurrencies(), QStringList{QStringLiteral("LTC")});
    book->SearchBox1->setText(QStringLiteral("c"));
    emit book->SearchBox1->returnPressed();
    EXPECT_EQ(book->ownCurrencies(), (QStringList{QStringLiteral("BTC"), QStringLiteral("LTC")}));
    book->clear1->click();
    EXPECT_EQ(book->ownCurrencies().size(), 3);
    EXPECT_EQ(ex.requests().size(), requests);

    for (platform::MenuEntry entry : {book->automatedTrading, book->regularSaving}) {
        entry.caption->click();
        EXPECT_EQ(book->cards->currentWidget(), book->notPublicCard);
        EXPECT_EQ(book->notPublicText->text(), QStringLiteral("Deposit addresses for this financial product are not public"));
    }
    logged.clear();
    book->safeBox.caption->click();
    EXPECT_TRUE(logged.isEmpty());  // the safe box logs nothing
    EXPECT_EQ(book->cards->currentWidget(), book->ownCard);
}

// An account's addresses the exchange does not give are no account without
// addresses: the account's rows read before stay and the note says since
// when; shown anew, it lists none and the note says they could not be read.
TEST_F(AddressBookWindow, AddressesThatCannotBeReadAreNoAccountWithoutAddresses) {
    open();
    book->freeTrading.caption->click();
    answered();
    const QStringList coins = book->ownCurrencies();
    ASSERT_FALSE(coins.isEmpty());
    EXPECT_TRUE(book->ownNote->isHidden());
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
    book->freeTrading.caption->click();  // the list read again
    EXPECT_EQ(book->ownCurrencies(), coins);
    answered();
    EXPECT_EQ(book->ownCurrencies(), coins);
    EXPECT_FALSE(book->ownNote->isHidden());
    EXPECT_TRUE(book->ownNote->text().startsWith(QStringLiteral("The addresses could not be read; shown as read at ")))
        << book->ownNote->text().toStdString();
    // Shown anew during the failure: the account lists none of the rows read before.
    book->close();
    open();
    book->freeTrading.caption->click();
    answered();
    EXPECT_TRUE(book->ownCurrencies().isEmpty());
    EXPECT_EQ(book->ownNote->text(), QStringLiteral("The addresses could not be read."));
    ex.clearTraps();
    book->freeTrading.caption->click();
    answered();
    EXPECT_EQ(book->ownCurrencies(), coins);
    EXPECT_TRUE(book->ownNote->isHidden());
}

TEST_F(AddressBookWindow, GenerateNewReportsTheExchangesAnswer) {
    open();
    book->freeTrading.caption->click();
    answered();
    book->newAddress.caption->click();
    answered();
    ASSERT_GT(book->ComboBox10->count(), 1);
    EXPECT_EQ(book->ComboBox10->itemText(0), QStringLiteral("BTC"));
    const int xrp = book->ComboBox10->findText(QStringLiteral("XRP"));
    ASSERT_GE(xrp, 0);
    book->ComboBox10->setCurrentIndex(xrp);
    book->SelectCurrency(QStringLiteral("XRP"));
    // The exchange's name in its notice reads as ours, whatever its case.
    EXPECT_FALSE(book->Label237->text().isEmpty());
    EXPECT_TRUE(book->Label237->text().contains(QStringLiteral("Quillmont")));
    EXPECT_FALSE(book->Label237->text().contains(QStringLiteral("sandbox"), Qt::CaseInsensitive));

    testing_support::fakes().dialogs.clear();
    book->generateNew.caption->click();
    ASSERT_EQ(testing_support::fakes().dialogs.texts().size(), 1);
    EXPECT_TRUE(testing_support::fakes().dialogs.texts()[0].startsWith(QStringLiteral("New deposit address for XRP status : ")));
    EXPECT_TRUE(book->ownCurrencies().contains(QStringLiteral("XRP")));
    EXPECT_EQ(book->subCards->currentWidget(), book->detailsCard);

    ex.setTrap(ex.path(QStringLiteral("addresses")), [] {
        testing_support::SandboxTrap t = testing_support::SandboxTrap::answer(500);
        t.method = "POST";
        return t;
    }());
    book->newAddress.caption->click();
    answered();
    book->SelectCurrency(QStringLiteral("ADA"));
    testing_support::fakes().dialogs.clear();
    book->generateNew.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("Can not generate new deposit address for ADA")});
    EXPECT_FALSE(book->ownCurrencies().contains(QStringLiteral("ADA")));
}

TEST_F(AddressBookWindow, WithoutCachedBtcMarketsNewAddressClosesTheWindow) {
    open();
    state.DBMarketList.replace({});
    testing_support::fakes().dialogs.clear();
    book->newAddress.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("Can not read currency details. Try again later")});
    EXPECT_FALSE(book->isVisible());
}

TEST_F(AddressBookWindow, BookInsertUpdateDeleteOnlyTheInvestorsOwnEntries) {
    const qint64 foreign = addRows(QStringLiteral("guest2"), QStringLiteral("Foreign"));
    open();
    book->otherAddresses.caption->click();
    EXPECT_EQ(book->cards->currentWidget(), book->bookCard);
    answered();
    const int seeded = demoEntries();
    ASSERT_EQ(book->bookRows().size(), seeded);
    for (const auto& row : book->bookRows()) {
        EXPECT_NE(row.first, foreign);
        EXPECT_FALSE(row.second.contains(QStringLiteral("Investor")));  // the other investor's seeded entry
    }
    // Another investor's id is never shown.
    book->ShowEntry(foreign);
    answered();
    EXPECT_TRUE(book->Memo2->toPlainText().isEmpty());

    // Field limit: 100 characters stay, a 101st empties the field.
    book->edits[2]->setText(QString(100, QLatin1Char('n')));
    EXPECT_EQ(book->edits[2]->text().size(), 100);
    book->edits[2]->setText(QString(101, QLatin1Char('n')));
    EXPECT_TRUE(book->edits[2]->text().isEmpty());

    book->edits[1]->setText(QStringLiteral("Zoe"));
    book->edits[2]->setText(QStringLiteral("Zeller"));
    book->edits[4]->setText(QStringLiteral("LTC"));
    book->edits[5]->setText(QStringLiteral("ltc1qzoe"));
    testing_support::fakes().dialogs.clear();
    book->insertCommand.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QStringLiteral("Record inserted")});
    EXPECT_EQ(book->bookRows().size(), seeded + 1);
    // The new entry chosen (the book's reload keeps the entry chosen before).
    const auto listed = book->bookRows();
    for (int r = 0; r < listed.size(); ++r)
        if (listed[r].second == QStringLiteral("Zeller LTC")) book->entryRows->select(r);
    answered();

    // Search on the display text; the entry chosen stays chosen.
    book->SearchBox2->setText(QStringLiteral("zeller l"));
    book->search2->click();
    ASSERT_EQ(book->bookRows().size(), 1);
    EXPECT_EQ(book->bookRows()[0].second, QStringLiteral("Zeller LTC"));
    answered();
    EXPECT_TRUE(book->Memo2->toPlainText().startsWith(QStringLiteral("Zoe Zeller")));
    if (qEnvironmentVariableIsSet("QM_SHOT")) book->grab().save(qEnvironmentVariable("QM_SHOT") + QStringLiteral("-158.png"));

    book->updateSwitch.caption->click();
    EXPECT_EQ(book->AppIdx2, 2);
    book->edits[9]->setText(QStringLiteral("Zeller Labs"));
    testing_support::fakes().dialogs.clear();
    book->updateCommand.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QStringLiteral("Record updated")});
    book->SearchBox2->setText(QStringLiteral("labs"));
    book->search2->click();
    ASSERT_EQ(book->bookRows().size(), 1);
    EXPECT_EQ(book->bookRows()[0].second, QStringLiteral("Zeller Labs Zeller LTC"));
    answered();

    testing_support::fakes().dialogs.clear();
    testing_support::fakes().dialogs.answerNext(true);
    book->deleteCommand.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.questions(),
              QStringList{QStringLiteral("Are You sure You want to delete this record ???")});
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QStringLiteral("Record deleted")});
    EXPECT_TRUE(book->bookRows().isEmpty());
    EXPECT_EQ(book->selectedId(), 0);
    EXPECT_EQ(demoEntries(), seeded);
    // The other investor's entry is still there.
    EXPECT_EQ(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1 where id=%2").arg(table()).arg(foreign))
                  .size(),
              1);
}

TEST_F(AddressBookWindow, InsertIsDisabledAtAThousandEntriesUntilOneIsDeleted) {
    const int seeded = demoEntries();
    addRows(QStringLiteral("demo"), QStringLiteral("S"), addressbook::kMaxEntries - seeded);
    open();
    book->otherAddresses.caption->click();
    answered();
    EXPECT_EQ(book->insertCommand.caption->text(), QStringLiteral("Insert [max 1000 records]"));
    EXPECT_FALSE(book->insertCommand.caption->isEnabled());
    testing_support::fakes().dialogs.answerNext(true);
    book->deleteCommand.caption->click();
    EXPECT_EQ(book->insertCommand.caption->text(), QStringLiteral("Insert"));
    EXPECT_TRUE(book->insertCommand.caption->isEnabled());
}

// Another client holds the write lock past the statement time-out while the
// investor inserts an entry. The command's own activity-log worker waits for
// the same lock on its own connection, as the program runs it; the investor
// reads one answer, the busy text of his command, and nothing is stored.
TEST_F(AddressBookWindow, AnInsertHeldUpByAnotherClientAnswersOnlyThatTheDatabaseIsBusy) {
    state.Options.update([](ROptions& o) { o.ThreadErrors = QStringLiteral("tssOn"); });
    // The logger the main window registers.
    platform::setActivityLogger([env = workers::WorkerEnv{&state, &database}](const QString& sentence) {
        activity::InsertLog(sentence, env);
    });
    open();
    book->otherAddresses.caption->click();
    answered();
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.PocetVlaken.load() == 0; }));
    const int seeded = demoEntries();
    const int logRows = testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(state.DB.LogTable)).size();
    ASSERT_GT(logRows, 0);   // the worker writes while nothing holds the lock
    book->edits[1]->setText(QStringLiteral("Zoe"));
    book->edits[4]->setText(QStringLiteral("LTC"));
    book->edits[5]->setText(QStringLiteral("ltc1qzoe"));

    database.setTimeoutMs(500);
    QSqlDatabase other = fixture->open();
    QSqlQuery lock(other);
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    testing_support::fakes().dialogs.clear();
    book->insertCommand.caption->click();
    // The log worker ends and its report, if any, reaches the window thread.
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.PocetVlaken.load() == 0; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{db::BusyText()});
    EXPECT_EQ(demoEntries(), seeded);
    EXPECT_EQ(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(state.DB.LogTable)).size(),
              logRows);
}

// A record names where the coins go: a name (the name, the surname or the
// company), the currency and the address, each more than blanks. The store
// refuses any other before a statement runs, for an insert and an update
// alike, and the window says so without storing or clearing anything.
TEST_F(AddressBookWindow, ARecordWithoutANameACurrencyOrAnAddressIsRefused) {
    using addressbook::Entry;
    const auto entry = [](const char* name, const char* surname, const char* company, const char* currency, const char* address) {
        Entry e;
        e.name = QString::fromLatin1(name);
        e.surname = QString::fromLatin1(surname);
        e.company = QString::fromLatin1(company);
        e.currency = QString::fromLatin1(currency);
        e.address = QString::fromLatin1(address);
        return e;
    };
    const struct {
        const char* what;
        Entry e;
        bool complete;
    } cases[] = {
        {"empty", entry("", "", "", "", ""), false},
        {"blanks", entry(" ", "  ", " ", " ", "  "), false},
        {"no name", entry("", "", "", "BTC", "bc1q"), false},
        {"no currency", entry("Jo", "", "", "", "bc1q"), false},
        {"no address", entry("Jo", "Abel", "", "BTC", ""), false},
        {"an address longer than a field holds", entry("Jo", "", "", "BTC", QByteArray(101, 'a').constData()), false},
        {"a name", entry("Jo", "", "", "BTC", "bc1q"), true},
        {"a surname", entry("", "Abel", "", "btc", "bc1q"), true},
        {"a company", entry("", "", "Kiosk Ltd", "LTC", "ltc1q"), true},
    };
    const qint64 kept = addRows(QStringLiteral("demo"), QStringLiteral("Kept"));
    addressbook::Store store(database.CON_4, Encipher(QStringLiteral("demo")));
    const auto stored = [&] {
        return testing_support::storedRows(fixture->open(), table(), QStringLiteral("id,c2,c3,c4,c5,c6"), QStringLiteral("c1=?"),
                                           {Encipher(QStringLiteral("demo"))});
    };
    const auto before = stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(addressbook::isComplete(c.e), c.complete);
        if (c.complete) continue;
        EXPECT_EQ(store.insert(c.e), addressbook::WriteStatus::Incomplete);
        EXPECT_EQ(store.update(*store.entry(kept), c.e), addressbook::WriteStatus::Incomplete);
    }
    EXPECT_EQ(stored(), before);

    // The window: nothing typed, Insert says what a record needs and stores nothing.
    open();
    book->otherAddresses.caption->click();
    answered();
    book->edits[4]->setText(QStringLiteral("BTC"));
    testing_support::fakes().dialogs.clear();
    book->insertCommand.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("Enter the name, the currency and the address of the record")});
    EXPECT_EQ(book->edits[4]->text(), QStringLiteral("BTC"));
    EXPECT_EQ(stored(), before);
}
