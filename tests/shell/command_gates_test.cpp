// The gate readers of the commands: each value a gate column may hold reads
// as its gate, and any other value (no enciphered text, or enciphered but
// none of its markers) is a gate not read (gates::NotRead), never "open".
// The windows' side of it is tests/app/gates_at_command_test.cpp.
#include "shell/command_gates.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/schema.h"
#include "shell/product_states.h"
#include "support/test_database.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Tests how gate readers turn stored text into true, false or "not read". The table test writes a
// value into the demo investor's row or under a settings key, runs the matching reader, and puts
// the old value back. The order matters because the cases share one database. readOf folds the
// NotRead exception into an empty optional, so three outcomes compare in one step. The second test
// feeds refusalInTransaction with lambdas that return or throw, and stores nothing.
QString E(const char* plain) { return Encipher(QString::fromLatin1(plain)); }

class CommandGates : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fixture.connect(database)); }
    // Runs before the members are destroyed, so the connections are released while the fixture's
    // database still exists.
    void TearDown() override { database.releaseConnections(); }

    // The readers take this login key, while the fixture's column helpers take the plain name
    // "demo".
    QString demo() const { return investor::loginKey(QStringLiteral("demo")); }
    // Stores the text exactly as given, so a case can plant text that was never enciphered. The
    // key must already have a row: an update that matches none still succeeds and changes nothing.
    void setSetting(const QString& key, const QString& stored) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()));
        q.addBindValue(stored);
        q.addBindValue(key);
        ASSERT_TRUE(q.exec());
    }

    // Declared before database and so destroyed after it.
    testing_support::TestDatabase fixture;
    db::Database database;
};

// What a reader gave: its gate, or nullopt when it threw NotRead.
std::optional<bool> readOf(const std::function<bool()>& reader) {
    try {
        // Only NotRead becomes an empty result; another exception, such as a DbError, leaves
        // readOf and fails the test.
        return reader();
    } catch (const gates::NotRead&) {
        return std::nullopt;
    }
}

TEST_F(CommandGates, AColumnHoldingNoneOfItsMarkersIsAGateNotRead) {
    const db::ConnectionPtr c = database.CON_4;
    const QString tr = E("true");
    RInvestor demoInvestor;
    demoInvestor.login = demo();
    // Left empty on purpose: it equals what readOf returns after NotRead and differs from false.
    const std::optional<bool> notRead;
    const struct Case {
        const char* name;
        const char* column;  // of the demo's row; empty: the settings key `key`
        QString key;
        QString stored;
        std::function<bool()> reader;
        std::optional<bool> expected;
    } cases[] = {
        {"blocked: true", "c52", {}, E("true"), [&] { return gates::blockedNow(c, demo()); }, true},
        {"blocked: false", "c52", {}, E("false"), [&] { return gates::blockedNow(c, demo()); }, false},
        {"blocked: empty", "c52", {}, QString(), [&] { return gates::blockedNow(c, demo()); }, notRead},
        {"blocked: no enciphered text", "c52", {}, QStringLiteral("not enciphered"),
         [&] { return gates::blockedNow(c, demo()); }, notRead},
        {"blocked: neither true nor false", "c52", {}, E("yes"), [&] { return gates::blockedNow(c, demo()); }, notRead},
        {"verified: the marker", "c33", {}, tr, [&] { return gates::verifiedNow(c, demo(), tr); }, true},
        {"verified: another state", "c33", {}, E("confirm_false"), [&] { return gates::verifiedNow(c, demo(), tr); }, false},
        {"verified: no enciphered text", "c33", {}, QStringLiteral("true"), [&] { return gates::verifiedNow(c, demo(), tr); },
         notRead},
        {"banned mark: marked", "c136", {}, E("BannedCountry"), [&] { return gates::bannedMarkNow(c, demo()); }, true},
        {"banned mark: normal", "c136", {}, E("normal"), [&] { return gates::bannedMarkNow(c, demo()); }, false},
        {"banned mark: no enciphered text", "c136", {}, QStringLiteral("Banned"), [&] { return gates::bannedMarkNow(c, demo()); },
         notRead},
        {"country: no enciphered text", "c7", {}, QStringLiteral("Austria"), [&] { return gates::bannedNow(c, demo()); }, notRead},
        {"bank currency: no enciphered text", "c77", {}, QStringLiteral("EUR"),
         [&] { return gates::fiatDepositAllowedNow(c, demo()); }, notRead},
        {"fee month: none stored", "c115", {}, QString(), [&] { return gates::feePaidNow(c, demoInvestor); }, false},
        {"fee month: no number", "c115", {}, E("May"), [&] { return gates::feePaidNow(c, demoInvestor); }, notRead},
        {"withdrawal switch: off", "", QStringLiteral("M_TS9"), E("tssOff"), [&] { return gates::withdrawalsOnNow(c); }, false},
        {"withdrawal switch: neither on nor off", "", QStringLiteral("M_TS9"), E("on"), [&] { return gates::withdrawalsOnNow(c); }, notRead},
        {"product switch: neither on nor off", "", products::availabilitySource(products::MenuProduct::FT).switchKey,
         QStringLiteral("garbled"),
         [&] { return gates::productAvailableNow(c, products::MenuProduct::FT, demo()); }, notRead},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QString before;
        // An empty column name starts with the terminating zero, so the case goes to the settings
        // branch.
        if (*k.column) {
            before = fixture.investorColumns(QStringLiteral("demo"), QString::fromLatin1(k.column)).value(0);
            ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QString::fromLatin1(k.column), k.stored));
        } else {
            ASSERT_FALSE(k.key.isEmpty());
            before = fixture.storedSetting(k.key);
            // An ASSERT inside setSetting only leaves that helper; this wrapper makes its failure
            // end the test as well.
            ASSERT_NO_FATAL_FAILURE(setSetting(k.key, k.stored));
        }
        // A gate wrongly read as closed is caught too: for "yes" in c52 a reader returning false
        // would not match the empty optional. EXPECT lets the loop go on, so the restore below
        // still runs after a mismatch.
        EXPECT_EQ(readOf(k.reader), k.expected);
        if (*k.column) ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QString::fromLatin1(k.column), before));
        else ASSERT_NO_FATAL_FAILURE(setSetting(k.key, before));
    }
}

// Inside a request's writing transaction a gate not read is the request's
// refusal, kNotRead; a failed statement still throws.
TEST_F(CommandGates, AGateNotReadInATransactionRefusesWithItsText) {
    EXPECT_EQ(gates::refusalInTransaction([] { return QStringLiteral("Application disabled"); }),
              QStringLiteral("Application disabled"));
    // The explicit return type is needed because a lambda that only throws would otherwise be
    // deduced as returning void.
    EXPECT_EQ(gates::refusalInTransaction([]() -> QString { throw gates::NotRead(QStringLiteral("c52")); }), gates::kNotRead);
    EXPECT_THROW(gates::refusalInTransaction([]() -> QString { throw db::DbError(QStringLiteral("no such table")); }),
                 db::DbError);
}

} // namespace
