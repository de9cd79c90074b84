// The regular-savings withdrawal window: the share amounts, the stored
// request row, and no success without a stored row.
#include "core/schema.h"
#include "funds/regular_saving_balance.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "support/test_database.h"
#include "trading/free_trading_fixture.h"

#include <QLabel>
#include <QSqlQuery>

namespace {

using testing_support::fakes;

class RegularSavingWithdrawalTest : public fttest::FreeTradingFixture {
protected:
    void SetUp() override {
        fttest::FreeTradingFixture::SetUp();
        if (HasFatalFailure()) return;
        funds::setRegularSavingBalanceProvider([] { return *Decimal::parse(u"1234.5678"); });
        state.Options.update([](ROptions& o) {
            o.EUR_IBAN_to_crypto = Encipher(QStringLiteral("SERVICE-EUR-IBAN"));
            o.USD_IBAN_to_crypto = Encipher(QStringLiteral("SERVICE-USD-IBAN"));
        });
        setInvestor([](RInvestor& r) {
            r.CanFIATWithdraw = Encipher(QStringLiteral("true"));
            r.RS_Default_Deposit_Currency = Encipher(QStringLiteral("EUR"));
            r.BankIBAN = Encipher(QStringLiteral("SK3112000000198742637541"));
            r.BankSWIFTCODE = Encipher(QStringLiteral("TATRSKBX"));
        });
        window.setDatabase(&database);
    }
    void TearDown() override {
        funds::setRegularSavingBalanceProvider({});
        fttest::FreeTradingFixture::TearDown();
    }
    // The request rows, c1 to c9 as texts; every column is stored as text
    // (empty text, never NULL).
    QList<QStringList> rows() {
        QList<QStringList> out;
        for (const testing_support::StoredRow& row :
             testing_support::storedRows(database.CON_4->handle(), db::Schema::physicalName(QStringLiteral("RSWithdrawal")),
                                         QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8,c9"))) {
            QStringList r;
            for (const testing_support::Stored& c : row) {
                EXPECT_EQ(c.type, QStringLiteral("text")) << "c" << r.size() + 1;
                r << c.value;
            }
            out << r;
        }
        return out;
    }
    TForm75 window;
};

} // namespace

TEST_F(RegularSavingWithdrawalTest, ShareAmountsAndOneStoredRow) {
    const int before = int(rows().size());
    window.show();
    EXPECT_EQ(window.Label2->text(), QStringLiteral("Withdrawal amount : ") + FloatToStr(*Decimal::parse(u"1234.5678")) +
                                         QStringLiteral(" EUR"));
    window.chooseShare(1);
    EXPECT_EQ(window.Share, QStringLiteral("50"));
    EXPECT_EQ(window.Label2->text(), QStringLiteral("Withdrawal amount : ") + FormatFixed(*Decimal::parse(u"617.28"), 2) +
                                         QStringLiteral(" EUR"));
    fakes().dialogs.clear();
    EXPECT_EQ(window.Label28Click(), rswithdrawal::SendStatus::Stored);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Witdrawal request done")});
    const auto all = rows();
    ASSERT_EQ(int(all.size()), before + 1);
    const QStringList& r = all.last();
    EXPECT_EQ(Decipher(r[0]), QStringLiteral("1_demo"));
    EXPECT_EQ(r[1], state.Options.snapshot()->EUR_IBAN_to_crypto);
    EXPECT_EQ(r[2], r[0] + QStringLiteral(" IBAN: SK3112000000198742637541 SWIFT TATRSKBX"));
    EXPECT_EQ(Decipher(r[5]), QStringLiteral("50"));
    EXPECT_EQ(Decipher(r[6]), QStringLiteral("pending"));
    EXPECT_TRUE(Decipher(r[7]).startsWith(QStringLiteral("1_demo_")));
    EXPECT_TRUE(Decipher(r[7]).endsWith(QStringLiteral("_50")));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RegularSavingWithdrawalTest, OtherCurrencyLeavesTheServiceAccountEmptyAndRefusalsStoreNothing) {
    rswithdrawal::RequestInput in;
    in.savingsCurrency = QStringLiteral("CHF");
    in.eurIban = QStringLiteral("x");
    EXPECT_EQ(rswithdrawal::requestRow(in)[1], QString());

    const int before = int(rows().size());
    setInvestor([](RInvestor& r) { r.CanFIATWithdraw = Encipher(QStringLiteral("false")); });
    window.show();
    fakes().dialogs.clear();
    EXPECT_EQ(window.Label28Click(), rswithdrawal::SendStatus::NotAllowed);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Fiat withdrawal is not allowed at this time")});
    EXPECT_TRUE(window.isVisible());

    // The insert fails twice: an error, no success text.
    setInvestor([](RInvestor& r) { r.CanFIATWithdraw = Encipher(QStringLiteral("true")); });
    {
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("alter table %1 rename to rsw_away")
                               .arg(db::Schema::physicalName(QStringLiteral("RSWithdrawal")))));
    }
    fakes().dialogs.clear();
    EXPECT_NE(window.Label28Click(), rswithdrawal::SendStatus::Stored);
    EXPECT_FALSE(fakes().dialogs.texts().contains(QStringLiteral("Witdrawal request done")));
    {
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("alter table rsw_away rename to %1")
                               .arg(db::Schema::physicalName(QStringLiteral("RSWithdrawal")))));
    }
    EXPECT_EQ(int(rows().size()), before);

    // Offline: the window closes with its message.
    fakes().internet.setOnline(false);
    fakes().dialogs.clear();
    EXPECT_EQ(window.Label28Click(), rswithdrawal::SendStatus::NoConnection);
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral("Internet connection failed. Can not send Regular Savings withdrawal request")});
    EXPECT_FALSE(window.isVisible());
}
