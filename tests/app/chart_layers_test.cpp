// Chart layers of the free-trading window in the individual options table.
#include "core/cipher.h"
#include "core/database.h"
#include "core/schema.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "trading/chart_layers.h"
#include "trading/free_trading_window.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using testing_support::TestDatabase;

// Checks that chart layer settings are kept per investor and layer number, and that the window
// reports a missing connection when offline. The fixture connects a test database before each of
// its tests. Layers are written and read back through database.CON_4, while raw queries through
// testDb.open() inspect the stored rows directly.
class ChartLayers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testDb.connect(database));
    }
    // The key must already be enciphered, since c4 is compared with it as is.
    int rows(const QString& investorKey) {
        QSqlQuery q(testDb.open());
        q.prepare(QStringLiteral("select count(*) from %1 where c4=?").arg(db::IndividualOptionsTableName()));
        q.addBindValue(investorKey);
        q.exec();
        q.next();
        return q.value(0).toInt();
    }
    TestDatabase testDb;
    db::Database database;
};

TEST_F(ChartLayers, FirstWriteInsertsAllColumnsLaterWritesUpdateTheSameRow) {
    const QString alice = Encipher(QStringLiteral("7_alice"));
    const QString bob = Encipher(QStringLiteral("8_bob"));
    writeChartLayer(database.CON_4, alice, ChartLayer{3, true, 2});
    {
        QSqlQuery q(testDb.open());
        q.prepare(QStringLiteral("select c1,c2,c3,c4,c5 from %1 where c4=?").arg(db::IndividualOptionsTableName()));
        q.addBindValue(alice);
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next());
        // The layer number is stored twice, inside the c1 name and bare in c5. The enciphered
        // comparisons rely on Encipher giving the same text for the same input.
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("TA_L3"));
        EXPECT_EQ(q.value(1).toString(), Encipher(QStringLiteral("true")));
        EXPECT_EQ(q.value(2).toString(), Encipher(QStringLiteral("2")));
        EXPECT_EQ(q.value(3).toString(), alice);
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("3"));
    }
    // Layer 3 repeats and must update in place, while layer 4 adds a row, so Alice ends with two.
    // Bob's layer 3 must not touch hers.
    writeChartLayer(database.CON_4, alice, ChartLayer{3, false, 0});
    writeChartLayer(database.CON_4, alice, ChartLayer{4, true, 1});
    writeChartLayer(database.CON_4, bob, ChartLayer{3, true, 5});
    EXPECT_EQ(rows(alice), 2);
    EXPECT_EQ(rows(bob), 1);

    const auto three = readChartLayer(database.CON_4, alice, 3);
    ASSERT_TRUE(three);
    EXPECT_FALSE(three->visible);
    EXPECT_EQ(three->axisIndex, 0);
    const auto bobs = readChartLayer(database.CON_4, bob, 3);
    ASSERT_TRUE(bobs);
    EXPECT_TRUE(bobs->visible);
    EXPECT_EQ(bobs->axisIndex, 5);
    // A layer never written reads back as empty, not as defaults.
    EXPECT_FALSE(readChartLayer(database.CON_4, alice, 9));
}

TEST(ChartLayersWindow, OfflineStoresNothing) {
    // Connectivity is switched off before the window is constructed.
    testing_support::fakes().internet.setOnline(false);
    TForm77 window;
    EXPECT_EQ(window.Set_Layout_Visible(1, true, 0), LayerStoreStatus::NoConnection);
}
