// The address book's statements on a seeded database: owners kept apart,
// the 1,000-entry limit counted by the insert, field limits, the reader of
// the withdrawal windows.
#include "core/cipher.h"
#include "core/database.h"
#include "funds/address_book_store.h"
#include "support/checked_read.h"
#include "support/test_database.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace addressbook;
using testing_support::valueOf;

namespace {

// Gives each test its own test database and a db::Database connected to it. Tests work through
// Store objects made by storeOf(), and check what was really written by reading rows over
// fixture->open(), past the store. fill() also writes past the store, to prepare books that the
// store would not create itself.
class AddressBookStore : public ::testing::Test {
protected:
    void SetUp() override {
        fixture = std::make_unique<testing_support::TestDatabase>();
        // A fatal failure here keeps the test body from running without a connection.
        ASSERT_TRUE(fixture->connect(database));
    }
    void TearDown() override {
        // The connections are released while the test database still exists; only then is the
        // fixture destroyed.
        database.releaseConnections();
        fixture.reset();
    }
    // The store is given the owner already enciphered, in the same form that column c1 holds.
    Store storeOf(const QString& owner) { return Store(database.CON_4, Encipher(owner)); }
    // Tag and notice stay empty unless the test sets them. The address follows from the surname,
    // so "Novak" gives "addr-Novak".
    static Entry entry(const QString& surname, const QString& currency, const QString& company = {}) {
        Entry e;
        e.name = QStringLiteral("Jana");
        e.surname = surname;
        e.company = company;
        e.currency = currency;
        e.address = QStringLiteral("addr-") + surname;
        return e;
    }
    // Fills the owner's book to `n` entries with one statement.
    void fill(const QString& owner, int n) {
        QSqlDatabase d = fixture->open();
        // One transaction around the loop spares a commit per row, which matters when 999 rows are
        // prepared.
        d.transaction();
        QSqlQuery q(d);
        q.prepare(QStringLiteral("insert into %1 (c1, c2, c3, c5, c6) values (?, ?, ?, ?, ?)")
                      .arg(db::Schema::physicalName(QStringLiteral("AddressBook"))));
        for (int i = 0; i < n; ++i) {
            // Values are bound by position, so their order must follow the column list: owner,
            // name, surname, currency, address.
            q.addBindValue(Encipher(owner));
            q.addBindValue(Encipher(QStringLiteral("N")));
            q.addBindValue(Encipher(QStringLiteral("S%1").arg(i)));
            q.addBindValue(Encipher(QStringLiteral("BTC")));
            q.addBindValue(Encipher(QStringLiteral("a")));
            // ASSERT_TRUE returns from the function on failure, which is why fill() has to be
            // void.
            ASSERT_TRUE(q.exec());
        }
        d.commit();
    }

    // Held by pointer so that TearDown() can choose the moment of its destruction.
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
};

} // namespace

TEST_F(AddressBookStore, EntriesRoundTripEncipheredAndOwnersNeverSeeEachOther) {
    Store alice = storeOf(QStringLiteral("alice")), bob = storeOf(QStringLiteral("bob"));
    qint64 id = 0;
    Entry e = entry(QStringLiteral("Novak"), QStringLiteral("eth"), QStringLiteral("Acme"));
    e.tag = QStringLiteral("memo-7");
    ASSERT_EQ(alice.insert(e, &id), WriteStatus::Stored);
    ASSERT_GT(id, 0);
    // Stored enciphered; the currency exactly as typed; no notice is empty text.
    const QString table = db::Schema::physicalName(QStringLiteral("AddressBook"));
    // The columns are, in order, owner, name, surname, company, currency, address, tag and notice.
    // The expected lists below rely on this order.
    const QString all = QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8");
    EXPECT_EQ(testing_support::storedRow(fixture->open(), table, all, QStringLiteral("id=?"), {id}),
              testing_support::storedTexts({Encipher(QStringLiteral("alice")), Encipher(QStringLiteral("Jana")),
                                            Encipher(QStringLiteral("Novak")), Encipher(QStringLiteral("Acme")),
                                            Encipher(QStringLiteral("eth")), Encipher(QStringLiteral("addr-Novak")),
                                            Encipher(QStringLiteral("memo-7")), QString()}));
    const auto read = alice.entry(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->company, QStringLiteral("Acme"));
    EXPECT_EQ(read->tag, QStringLiteral("memo-7"));
    EXPECT_TRUE(read->notice.isEmpty());

    // Bob can neither read, change nor delete it (even given it as read); his list does not show it.
    EXPECT_FALSE(bob.entry(id));
    // Bob passes Alice's id and unchanged values, so the owner is the one thing that does not
    // match. The answer is NotFound and not Changed, as if the row did not exist.
    EXPECT_EQ(bob.update(*read, entry(QStringLiteral("Taken"), QStringLiteral("BTC"))), WriteStatus::NotFound);
    EXPECT_EQ(bob.remove(*read), WriteStatus::NotFound);
    EXPECT_TRUE(valueOf(bob.list()).isEmpty());
    EXPECT_EQ(valueOf(alice.entry(id)).surname, QStringLiteral("Novak"));
    // No statement without a selected id.
    EXPECT_EQ(alice.update(Entry{}, e), WriteStatus::NoSelection);
    EXPECT_EQ(alice.remove(Entry{}), WriteStatus::NoSelection);

    // An update without company and tag stores them as empty text.
    EXPECT_EQ(alice.update(*read, entry(QStringLiteral("Novakova"), QStringLiteral("ETH"))), WriteStatus::Stored);
    // An update replaces the whole entry: "Acme" and "memo-7" are gone, not kept. Empty fields are
    // stored as plain empty text, not as enciphered text.
    EXPECT_EQ(testing_support::storedRow(fixture->open(), table, all, QStringLiteral("id=?"), {id}),
              testing_support::storedTexts({Encipher(QStringLiteral("alice")), Encipher(QStringLiteral("Jana")),
                                            Encipher(QStringLiteral("Novakova")), QString(),
                                            Encipher(QStringLiteral("ETH")), Encipher(QStringLiteral("addr-Novakova")),
                                            QString(), QString()}));
    // The entry is read again because the update made the earlier copy stale, and a stale copy is
    // refused by remove().
    EXPECT_EQ(alice.remove(valueOf(alice.entry(id))), WriteStatus::Stored);
    EXPECT_FALSE(alice.entry(id));
}

// An entry is changed or deleted only as it was read: over another client's
// change the store writes nothing (Changed), over a deleted entry it says
// NotFound; a column stored without a value (a row written elsewhere) reads
// as empty text and is compared so.
TEST_F(AddressBookStore, AnEntryIsChangedOrDeletedOnlyAsItWasRead) {
    // Two stores of the same owner stand for two clients with the same book open.
    Store mine = storeOf(QStringLiteral("alice")), other = storeOf(QStringLiteral("alice"));
    fill(QStringLiteral("alice"), 1);   // c4, c7 and c8 without a value
    const QList<Entry> listed = valueOf(mine.list());
    ASSERT_EQ(listed.size(), 1);
    const Entry shown = listed.first();
    const QString table = db::Schema::physicalName(QStringLiteral("AddressBook"));
    // Reads the row afresh at each call. Without c1 the positions shift: 2 is the company, 4 the
    // address and 6 the notice.
    const auto row = [&] {
        return testing_support::storedRow(fixture->open(), table, QStringLiteral("c2,c3,c4,c5,c6,c7,c8"),
                                          QStringLiteral("id=?"), {shown.id});
    };
    ASSERT_EQ(row().value(2), testing_support::Stored::null());

    Entry moved = shown;
    moved.address = QStringLiteral("moved");
    // This succeeds although the row holds nulls where the entry read has empty text. A plain SQL
    // "=" never matches null, so the comparison must treat the two as equal.
    ASSERT_EQ(other.update(shown, moved), WriteStatus::Stored);
    const testing_support::StoredRow afterOther = row();
    EXPECT_EQ(afterOther.value(4), testing_support::Stored::text(Encipher(QStringLiteral("moved"))));
    // Built from the old reading, so it still carries the old address. Storing it now would
    // silently undo the other client's "moved".
    Entry noticed = shown;
    noticed.notice = QStringLiteral("only the notice");
    // Refused although the two clients edited different fields, because the comparison covers the
    // whole entry and not just the field being changed.
    EXPECT_EQ(mine.update(shown, noticed), WriteStatus::Changed);
    EXPECT_EQ(mine.remove(shown), WriteStatus::Changed);
    // The whole row is compared to show that neither refused call wrote any part of it.
    EXPECT_EQ(row(), afterOther);

    // Read again, the entry is changed and deleted as shown.
    const Entry now = valueOf(mine.entry(shown.id));
    // The same new values are accepted once the expected state is current. They also put the
    // original address back, this time over a row that was read with "moved" in it.
    EXPECT_EQ(mine.update(now, noticed), WriteStatus::Stored);
    EXPECT_EQ(row().value(6), testing_support::Stored::text(Encipher(QStringLiteral("only the notice"))));
    const Entry last = valueOf(mine.entry(shown.id));
    EXPECT_EQ(mine.remove(last), WriteStatus::Stored);
    // The row is gone, so the answer is NotFound, which callers can tell apart from a row that
    // still exists with other values.
    EXPECT_EQ(mine.update(last, noticed), WriteStatus::NotFound);
    EXPECT_EQ(mine.remove(last), WriteStatus::NotFound);
}

TEST_F(AddressBookStore, WithdrawalReaderFindsOnlyTheUpperCaseCoinOfTheOwner) {
    Store alice = storeOf(QStringLiteral("alice"));
    ASSERT_EQ(alice.insert(entry(QStringLiteral("Upper"), QStringLiteral("ETH"))), WriteStatus::Stored);
    ASSERT_EQ(alice.insert(entry(QStringLiteral("Lower"), QStringLiteral("eth"))), WriteStatus::Stored);
    // Bob's row has the matching coin, so a reader that ignored the owner would return two entries
    // below.
    ASSERT_EQ(storeOf(QStringLiteral("bob")).insert(entry(QStringLiteral("Other"), QStringLiteral("ETH"))),
              WriteStatus::Stored);
    // The coin is passed in lower case and still finds the "ETH" entry, while the entry stored as
    // "eth" is left out. The argument's case therefore does not matter, but the stored case does.
    const auto found = alice.forCoin(QStringLiteral("eth"));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->first().surname, QStringLiteral("Upper"));
}

TEST_F(AddressBookStore, TheThousandthEntryIsTheLastTheInsertAccepts) {
    // Leaves room for exactly one more entry: the next insert brings the book to the limit, and
    // the one after it gets Full.
    fill(QStringLiteral("alice"), kMaxEntries - 1);
    Store alice = storeOf(QStringLiteral("alice"));
    qint64 last = 0;
    EXPECT_EQ(alice.insert(entry(QStringLiteral("Last"), QStringLiteral("BTC")), &last), WriteStatus::Stored);
    EXPECT_EQ(alice.insert(entry(QStringLiteral("Over"), QStringLiteral("BTC"))), WriteStatus::Full);
    EXPECT_EQ(valueOf(alice.count()), kMaxEntries);
    // Another owner is not limited by alice's book.
    EXPECT_EQ(storeOf(QStringLiteral("bob")).insert(entry(QStringLiteral("B"), QStringLiteral("BTC"))),
              WriteStatus::Stored);
    // Deleting frees a place. The count goes from the limit to one below, so the next insert is
    // accepted again.
    ASSERT_EQ(alice.remove(valueOf(alice.entry(last))), WriteStatus::Stored);
    EXPECT_EQ(alice.insert(entry(QStringLiteral("Again"), QStringLiteral("BTC"))), WriteStatus::Stored);
}

TEST(AddressBookRules, DisplayTextSearchDetailsAndFieldLimit) {
    Entry person;
    person.name = QStringLiteral("Jana");
    person.surname = QStringLiteral("Novak");
    person.currency = QStringLiteral("BTC");
    person.address = QStringLiteral("bc1q");
    Entry firm = person;
    firm.company = QStringLiteral("Acme");
    firm.tag = QStringLiteral("77");
    firm.notice = QStringLiteral("cold wallet");
    // Without a company the text starts directly with the surname, with no leading space.
    EXPECT_EQ(displayText(person), QStringLiteral("Novak BTC"));
    EXPECT_EQ(displayText(firm), QStringLiteral("Acme Novak BTC"));
    // Search on the display text only, ignoring case.
    EXPECT_TRUE(matchesSearch(firm, QStringLiteral("acme")));
    // The hit spans the end of "Novak" and the start of "BTC", so the search runs over the joined
    // text and not field by field.
    EXPECT_TRUE(matchesSearch(person, QStringLiteral("k bt")));
    EXPECT_FALSE(matchesSearch(person, QStringLiteral("jana")));  // the name is not searched
    EXPECT_FALSE(matchesSearch(person, QStringLiteral("bc1q")));  // nor the address
    // An empty search matches, so an empty search box hides nothing.
    EXPECT_TRUE(matchesSearch(person, QString()));
    // Empty tag and notice drop out together with their headings; the company, when present, goes
    // before the name with " : ".
    EXPECT_EQ(detailsText(person), QStringLiteral("Jana Novak\n\nCryptocurrency BTC\n\nAddress\nbc1q"));
    EXPECT_EQ(detailsText(firm), QStringLiteral("Acme : Jana Novak\n\nCryptocurrency BTC\n\nAddress\nbc1q\n\nTag / "
                                                "Memo\n77\n\nNotice\ncold wallet"));
    // The limit is 100 characters inclusive. A text of 101 is not cut to fit but comes back empty.
    EXPECT_EQ(limitField(QString(100, QLatin1Char('x'))).size(), 100);
    EXPECT_TRUE(limitField(QString(101, QLatin1Char('x'))).isEmpty());
}
