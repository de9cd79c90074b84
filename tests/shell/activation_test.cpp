// Product activation: the fee conversion and its floor, the activation-fee
// row and the "pending" state written together (or not at all), the
// fee-exempt account, and the activation commands as the investor meets them.
#include "shell/activation.h"

#include "hub_fixture.h"

#include <QSqlRecord>

namespace activationtest {

using hubtest::HubFixture;
using products::Product;

TTickerList tickers(const QString& btcFiatAsk, const QString& coinBtcAsk) {
    TTickerList t;
    t.Add(TTicker{QStringLiteral("BTC-EUR"), {}, {}, btcFiatAsk, {}});
    t.Add(TTicker{QStringLiteral("XRP-BTC"), {}, {}, coinBtcAsk, {}});
    return t;
}

TEST(ActivationFee, ConvertsFiatThroughBitcoinTakingTheTradingFeeOnEachLeg) {
    ROptions o;
    RInvestor i;
    i.BankCurrency = Encipher(QStringLiteral("eur"));  // upper-cased for the ticker
    struct Case {
        const char* btFee;
        const char* btcEur;
        const char* xrpBtc;
        const char* coin;
        const char* amount;
        const char* expected;
    } cases[] = {
        {"0", "40000", "0.00001", "XRP", "100", "250"},
        // 0.25 % fee: the factor 0.9975 applies twice.
        {"0.25", "40000", "0.00001", "XRP", "100", "248.7515625"},
        {"0", "0", "0.00001", "XRP", "100", "0"},       // no bitcoin price
        {"0", "40000", "", "XRP", "100", "0"},          // no coin price
        {"0", "40000", "0.00001", "xrp", "100", "0"},   // the coin is taken as given: no ticker
        {"0", "3", "7", "XRP", "1", "0.047619047619"},  // rounded to 12 decimals
    };
    for (const Case& c : cases) {
        o.BTFee = Encipher(QString::fromLatin1(c.btFee));
        const Decimal r = activation::CALCULATE_Ammount(o, i, tickers(c.btcEur, c.xrpBtc), QString::fromLatin1(c.coin),
                                                        *Decimal::parse(QString::fromLatin1(c.amount)));
        EXPECT_EQ(r.toString(), QString::fromLatin1(c.expected)) << c.btFee << " " << c.btcEur << " " << c.xrpBtc;
    }
}

TEST(ActivationFee, NeverFallsBelowFourWithdrawalFees) {
    const auto d = [](const char* s) { return *Decimal::parse(QString::fromLatin1(s)); };
    EXPECT_EQ(activation::RequiredAmount(d("0.5"), d("0.2")), d("0.8"));
    EXPECT_EQ(activation::RequiredAmount(d("0.8"), d("0.2")), d("0.8"));
    EXPECT_EQ(activation::RequiredAmount(d("3"), d("0.2")), d("3"));
    EXPECT_EQ(activation::RequiredAmount(d("0"), d("0.2")), d("0.8"));  // missing ticker: four fees
    TCurrencies list;
    TCurrency c;
    c.Symbol = QStringLiteral("XRP");
    c.TxFee = QStringLiteral("not a number");
    list.Add(c);
    EXPECT_TRUE(activation::TxFeeOf(list, QStringLiteral("XRP")).isZero());
    EXPECT_TRUE(activation::TxFeeOf(list, QStringLiteral("BTC")).isZero());
}

// ---- Requests against the database and the exchange -------------------------------------

using ActivationRequest = HubFixture;

TEST_F(ActivationRequest, WritesTheFeeRowAndThePendingStateTogether) {
    const auto r = activation::requestWithFee(state, database, caches, Product::SB, *Decimal::parse(u"0.5"));
    ASSERT_EQ(r.status, activation::RequestStatus::Requested) << r.error.toStdString();
    EXPECT_EQ(r.amount.toString(), QStringLiteral("0.8"));  // the floor applied again
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c138")), Encipher(QStringLiteral("pending")));

    QSqlQuery q(fixture->open());
    ASSERT_TRUE(q.exec(QStringLiteral("select * from %1").arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal")))));
    ASSERT_TRUE(q.next());
    const auto col = [&](int n) { return q.value(QStringLiteral("c%1").arg(n)).toString(); };
    const auto dec = [&](int n) { return Decipher(col(n)); };
    EXPECT_EQ(col(1), investor::loginKey(QStringLiteral("payer")));
    EXPECT_EQ(dec(2), QStringLiteral("XRP"));
    EXPECT_EQ(dec(3), QStringLiteral("0.8"));
    EXPECT_EQ(col(4), Encipher(QStringLiteral("rServiceFeeAddress")));
    EXPECT_EQ(col(5), Encipher(QStringLiteral("77")));
    const QString date = dec(8), time = dec(9);
    EXPECT_FALSE(date.isEmpty());
    EXPECT_FALSE(time.isEmpty());
    EXPECT_EQ(dec(10), QStringLiteral("pending"));
    EXPECT_EQ(dec(11), QStringLiteral("payer_") + date + QLatin1Char('_') + time + QStringLiteral("_0.8"));
    EXPECT_EQ(dec(12), QStringLiteral("12/2026"));
    EXPECT_EQ(dec(13), QStringLiteral("PAY00001"));
    EXPECT_EQ(dec(16), QStringLiteral("Product activation fee ") + time + QStringLiteral(", ") + date);
    EXPECT_EQ(dec(18), QStringLiteral("Quillmont"));
    EXPECT_EQ(col(19), QStringLiteral("QUILLMONT"));
    EXPECT_EQ(dec(20), QStringLiteral("once"));
    EXPECT_EQ(dec(28), QStringLiteral("-1"));
    EXPECT_EQ(q.value(QStringLiteral("c29")).toLongLong(), 20261212);
    EXPECT_EQ(dec(30), QStringLiteral("Product activation fee "));
    EXPECT_EQ(dec(31), QStringLiteral("false"));
    EXPECT_EQ(dec(50), QStringLiteral("c138"));
    for (int empty : {6, 7, 14, 15, 17, 21, 22, 23, 24, 25, 26, 27}) EXPECT_TRUE(col(empty).isEmpty()) << "c" << empty;
    EXPECT_FALSE(q.next());
}

TEST_F(ActivationRequest, WritesNeitherWhenTheStateCannotBeStored) {
    // The service refuses every change of the investor's row.
    QSqlQuery t(fixture->open());
    ASSERT_TRUE(t.exec(QStringLiteral("create trigger refuse before update on %1 begin select raise(abort, 'refused'); end")
                           .arg(db::Schema::physicalName(QStringLiteral("Investors")))));
    const auto r = activation::requestWithFee(state, database, caches, Product::DD, *Decimal::parse(u"5"));
    EXPECT_EQ(r.status, activation::RequestStatus::Failed);
    EXPECT_EQ(feeRows(), 0);  // the fee row went with the refused state
    EXPECT_TRUE(investorColumn(QStringLiteral("payer"), QStringLiteral("c146")).isEmpty());
}

TEST_F(ActivationRequest, RefusalsWriteNothing) {
    // Balance below the amount.
    ex.exchange().setBalance(hubtest::kCaKey, QStringLiteral("XRP"), *Decimal::parse(u"0.7"), *Decimal::parse(u"0.7"));
    EXPECT_EQ(activation::requestWithFee(state, database, caches, Product::SB, *Decimal::parse(u"0.5")).status,
              activation::RequestStatus::InsufficientBalance);
    // No investor row.
    ex.exchange().setBalance(hubtest::kCaKey, QStringLiteral("XRP"), *Decimal::parse(u"100"), *Decimal::parse(u"100"));
    state.Investor.replace(investor(QStringLiteral("stranger")));
    EXPECT_EQ(activation::requestWithFee(state, database, caches, Product::SB, *Decimal::parse(u"0.5")).status,
              activation::RequestStatus::NoInvestor);
    // Offline.
    state.Investor.replace(investor(QStringLiteral("payer")));
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(activation::requestWithFee(state, database, caches, Product::SB, *Decimal::parse(u"0.5")).status,
              activation::RequestStatus::NoConnection);
    EXPECT_EQ(activation::requestWithoutFee(state, database, Product::SB).status,
              activation::RequestStatus::NoConnection);
    testing_support::fakes().internet.setOnline(true);
    EXPECT_EQ(feeRows(), 0);
    EXPECT_TRUE(investorColumn(QStringLiteral("payer"), QStringLiteral("c138")).isEmpty());
}

// ---- The commands -------------------------------------------------------------------------

using ActivationCommand = HubFixture;

TEST_F(ActivationCommand, QuotesTheFloorAsksAndQueues) {
    TForm73* hub = makeHub();
    hub->ShowProductStates();
    ASSERT_FALSE(hub->Form134->Image5->isHidden());  // swap balance never requested
    hub->Activate_SB();
    const QStringList questions = testing_support::fakes().dialogs.questions();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Are You sure You want to activate this financial product ? Activation fee "
                                           "0.8 XRP will be withdrawn from Your Consumer account"));
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QStringLiteral("Product activation request has been sent.")});
    EXPECT_EQ(feeRows(), 1);
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c138")), Encipher(QStringLiteral("pending")));
    EXPECT_TRUE(hub->Form134->Image5->isHidden());
}

TEST_F(ActivationCommand, NoAnswerAndTooLowBalanceChangeNothing) {
    TForm73* hub = makeHub();
    testing_support::fakes().dialogs.answerNext(false);
    hub->Activate_DD();
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
    // A balance exactly equal to the required amount is refused.
    ex.exchange().setBalance(hubtest::kCaKey, QStringLiteral("XRP"), *Decimal::parse(u"5"), *Decimal::parse(u"5"));
    hub->Activate_DD();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("Insufficient XRP balance on Your Consumer account. Can not continue")});
    EXPECT_EQ(feeRows(), 0);
    EXPECT_TRUE(investorColumn(QStringLiteral("payer"), QStringLiteral("c146")).isEmpty());
}

TEST_F(ActivationCommand, AFailedWriteIsReportedNotCelebrated) {
    TForm73* hub = makeHub();
    QSqlQuery t(fixture->open());
    ASSERT_TRUE(t.exec(QStringLiteral("create trigger refuse before insert on %1 begin select raise(abort, 'refused'); end")
                           .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal")))));
    hub->Activate_FT();
    const QStringList texts = testing_support::fakes().dialogs.texts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_FALSE(texts[0].startsWith(QStringLiteral("Product activation request has been sent")));
    EXPECT_TRUE(investorColumn(QStringLiteral("payer"), QStringLiteral("c171")).isEmpty());
}

TEST_F(ActivationCommand, FeeExemptAccountWritesOnlyTheState) {
    state.Investor.replace(investor(QStringLiteral("qmfees")));  // the configured exempt login
    insertInvestorRow(QStringLiteral("qmfees"));
    TForm73* hub = makeHub();
    QString bankCurrency;
    hubLinks().openRegularSavingSettings = [&](const QString& c) { bankCurrency = c; };
    hub->Activate_RS();
    EXPECT_EQ(testing_support::fakes().dialogs.questions(),
              QStringList{QStringLiteral("Are You sure You want to activate this financial product ?")});
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("Product activation request has been sent. Please, specify details of regular savings")});
    EXPECT_EQ(bankCurrency, QStringLiteral("EUR"));
    EXPECT_EQ(feeRows(), 0);
    EXPECT_EQ(investorColumn(QStringLiteral("qmfees"), QStringLiteral("c134")), Encipher(QStringLiteral("pending")));
}

TEST_F(ActivationCommand, AutomatedTradingQueuesOnlyAfterTheProgramChoice) {
    TForm73* hub = makeHub();
    int shown = 0;
    bool confirm = false;
    hubLinks().chooseProgram = [&] {
        ++shown;
        return confirm;
    };
    hub->Activate_AT();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hub->AT_Confirm, 0);
    EXPECT_EQ(feeRows(), 0);
    confirm = true;
    hub->Activate_AT();
    EXPECT_EQ(hub->AT_Confirm, 1);
    EXPECT_EQ(feeRows(), 1);
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c132")), Encipher(QStringLiteral("pending")));
    EXPECT_EQ(testing_support::fakes().dialogs.texts().last(),
              QStringLiteral("Product activation request has been sent. Wait a moment please"));
}

} // namespace activationtest
