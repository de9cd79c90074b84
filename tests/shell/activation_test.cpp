// Product activation: the fee conversion and its floor, the activation-fee
// row and the "pending" state written together (or not at all), the
// fee-exempt account, and the activation commands as the investor meets them.
#include "shell/activation.h"

#include "hub_fixture.h"
#include "shell/login_flow.h"
#include "shell/monthly_fee.h"
#include "platform/seams.h"

#include <QSqlRecord>

namespace activationtest {

using hubtest::HubFixture;
using products::Product;

TTickerList tickers(const QString& btcFiatAsk, const QString& coinBtcAsk) {
    TTickerList t;
    t.Add(TTicker{QStringLiteral("BTC-EUR"), {}, {}, exchange::FigureOf(btcFiatAsk), {}});
    t.Add(TTicker{QStringLiteral("XRP-BTC"), {}, {}, exchange::FigureOf(coinBtcAsk), {}});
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
        // A price not read (or 0) converts nothing: no amount, never one of 0.
        {"0", "0", "0.00001", "XRP", "100", nullptr},       // no bitcoin price
        {"0", "40000", "", "XRP", "100", nullptr},          // no coin price
        {"0", "40000", "0.00001", "xrp", "100", nullptr},   // the coin is taken as given: no ticker
        {"0", "3", "7", "XRP", "1", "0.047619047619"},      // rounded to 12 decimals
    };
    for (const Case& c : cases) {
        o.BTFee = Encipher(QString::fromLatin1(c.btFee));
        const std::optional<Decimal> r = activation::CALCULATE_Ammount(
            o, i, tickers(c.btcEur, c.xrpBtc), QString::fromLatin1(c.coin), *Decimal::parse(QString::fromLatin1(c.amount)));
        ASSERT_EQ(r.has_value(), c.expected != nullptr) << c.btFee << " " << c.btcEur << " " << c.xrpBtc;
        if (r) EXPECT_EQ(r->toString(), QString::fromLatin1(c.expected)) << c.btFee << " " << c.btcEur << " " << c.xrpBtc;
    }
}

TEST(ActivationFee, WithBitcoinAsTheFeeCoinTheFirstLegIsTheFee) {
    ROptions o;
    RInvestor i;
    i.BankCurrency = Encipher(QStringLiteral("EUR"));
    o.BTFee = Encipher(QStringLiteral("0.25"));
    // No "BTC-BTC" market: 100 EUR at 40000 EUR per bitcoin, less the fee once.
    for (const char* coin : {"BTC", "btc"})
        EXPECT_EQ(activation::CALCULATE_Ammount(o, i, tickers(QStringLiteral("40000"), QStringLiteral("0.00001")),
                                                QString::fromLatin1(coin), Decimal(100))
                      .value_or(Decimal())
                      .toString(),
                  QStringLiteral("0.00249375"))
            << coin;
    // Without the bitcoin price there is still nothing to convert with.
    EXPECT_FALSE(activation::CALCULATE_Ammount(o, i, tickers(QStringLiteral("0"), QStringLiteral("0.00001")),
                                               QStringLiteral("BTC"), Decimal(100)));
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
    c.TxFee = exchange::FigureOf(QStringLiteral("not a number"));
    list.Add(c);
    // A fee the answer gave as no number, or not at all, is a fee not read (never 0).
    EXPECT_EQ(activation::TxFeeOf(list, QStringLiteral("XRP")), std::nullopt);
    EXPECT_EQ(activation::TxFeeOf(list, QStringLiteral("BTC")), std::nullopt);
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
    EXPECT_EQ(q.value(QStringLiteral("c28")).toLongLong(), -1);
    EXPECT_EQ(q.value(QStringLiteral("c29")).toLongLong(), 20261212);
    // Integers, not text that happens to read as a number.
    QSqlQuery types(fixture->open());
    ASSERT_TRUE(types.exec(QStringLiteral("select typeof(c28), typeof(c29), typeof(c36) from %1")
                               .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal")))));
    ASSERT_TRUE(types.next());
    EXPECT_EQ(types.value(0).toString(), QStringLiteral("integer"));
    EXPECT_EQ(types.value(1).toString(), QStringLiteral("integer"));
    EXPECT_EQ(types.value(2).toString(), QStringLiteral("null"));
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

TEST_F(ActivationRequest, AFailureIsRunOnceMoreWholeOnARebuiltConnection) {
    // A trigger of the first connection only refuses the state: the fee row
    // written before it is rolled back, the rebuilt connection writes both.
    QSqlQuery t(database.CON_4->handle());
    ASSERT_TRUE(t.exec(QStringLiteral("create temp trigger refuse before update on %1 begin select raise(abort, 'refused'); end")
                           .arg(db::Schema::physicalName(QStringLiteral("Investors")))));
    const int rebuilds = database.rebuildCount();
    const auto r = activation::requestWithFee(state, database, caches, Product::SB, *Decimal::parse(u"0.5"));
    ASSERT_EQ(r.status, activation::RequestStatus::Requested) << r.error.toStdString();
    EXPECT_EQ(database.rebuildCount(), rebuilds + 1);
    EXPECT_EQ(feeRows(), 1);
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c138")), Encipher(QStringLiteral("pending")));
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

// A balance the exchange does not give is no balance of 0: the investor reads
// that it could not be read, never that it is insufficient, and nothing is
// stored, whether the command's quote or the request itself meets the failure.
TEST_F(ActivationCommand, ABalanceThatCannotBeReadIsNoInsufficientBalance) {
    TForm73* hub = makeHub();
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("balances")), fails);
    hub->Activate_DD();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{activation::balanceNotReadText(QStringLiteral("XRP"))});
    EXPECT_EQ(activation::requestWithFee(state, database, caches, Product::DD, *Decimal::parse(u"2")).status,
              activation::RequestStatus::BalanceNotRead);
    ex.clearTraps();
    EXPECT_EQ(feeRows(), 0);
    EXPECT_TRUE(investorColumn(QStringLiteral("payer"), QStringLiteral("c146")).isEmpty());
}

// A fee worked out of prices whose last read failed (the ticker list keeps
// those of the last answer, not current) is no fee to ask, nor the floor of
// four withdrawal fees alone: no question quotes it, the investor reads why,
// and nothing is queued.
TEST_F(ActivationCommand, AFeeWhosePricesCannotBeReadIsNeitherQuotedNorQueued) {
    TForm73* hub = makeHub();
    const auto tickers = caches.TickerList.snapshot();
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("markets/tickers")), fails);
    exchange::RefreshTickers(caches);  // the ticker pass meets the failure
    ex.clearTraps();
    ASSERT_EQ(caches.TickerList.snapshot()->Count(), tickers->Count());
    ASSERT_TRUE(caches.TickersState.get().failing());
    EXPECT_FALSE(activation::quoteActivation(state, caches, Product::SB).priced);
    hub->Activate_SB();
    EXPECT_EQ(testing_support::fakes().dialogs.questions(), QStringList{});
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{activation::feeNotPricedText(QStringLiteral("XRP"))});
    EXPECT_EQ(feeRows(), 0);
    EXPECT_TRUE(investorColumn(QStringLiteral("payer"), QStringLiteral("c138")).isEmpty());

    // Priced again (the next pass answered): the quote is the fee's, as before.
    caches.TickerList.replace(*tickers);
    caches.TickersState.replace(exchange::SharedReadState{platform::Now(), {}});
    testing_support::fakes().dialogs.clear();
    hub->Activate_SB();
    EXPECT_EQ(testing_support::fakes().dialogs.questions().size(), 1);
    EXPECT_EQ(feeRows(), 1);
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

// ---- The demo investor against the sandbox, fee coin BTC -----------------------------------

// The development database as seeded (the service's settings: fee coin BTC),
// the demo investor logged in, and the sandbox exchange holding the demo
// accounts of the configuration with its own market data.
class DemoActivation : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30)));
        fixture = std::make_unique<testing_support::TestDatabase>();
        // The demo's charges are counted: start without his seeded orders.
        QSqlQuery(fixture->open()).exec(
            QStringLiteral("delete from %1").arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
        ex.start();
        const platform::Config& c = platform::Config::current();
        for (int n = 1; n <= 7; ++n) {
            QMap<QString, QString> balances;
            for (const QString& pair : c.text(QStringLiteral("sandbox/account%1_balances").arg(n), {}).split(' ', Qt::SkipEmptyParts))
                balances.insert(pair.section('=', 0, 0), pair.section('=', 1));
            ex.addAccount(c.text(QStringLiteral("sandbox/account%1_key").arg(n), {}),
                          c.text(QStringLiteral("sandbox/account%1_secret").arg(n), {}), balances);
        }
        caKey = c.text(QStringLiteral("sandbox/account2_key"), {});
        ASSERT_FALSE(caKey.isEmpty());
        QMap<QString, QString> values = ex.configValues();
        values.insert(fixture->bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        ASSERT_TRUE(fixture->connect(database));

        testing_support::makeClientCurrent(state, caches);
        ROptions options;
        ASSERT_EQ(settings::loadInto(database.CON_4, options, settings::Pass::Startup).status, settings::LoadStatus::Loaded);
        state.Options.replace(options);
        ASSERT_EQ(Decipher(options.FeeCurrency), QStringLiteral("BTC"));
        // The seed has free trading activated for the demo: start from an
        // investor who never requested it.
        ASSERT_TRUE(fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c171"), QString()));
        const login::PasswordCheck check =
            login::CheckPassword(database, state.DB.Investors, QStringLiteral("demo"), QStringLiteral("Demo-2026!"));
        ASSERT_EQ(check.status, login::PasswordStatus::Accepted);
        ASSERT_EQ(login::LoadInvestor(state, database, QStringLiteral("demo"), check.matchedExtension),
                  login::LoadStatus::Loaded);
        exchange::RefreshTickers(caches);
        exchange::RefreshCurrencies(caches);
    }
    void TearDown() override {
        forms.clear();
        database.clearWindows();
        database.releaseConnections();
        testing_support::clearClientCurrent();
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
    }
    QStringList feeRowsOf(const QString& login) {
        QSqlQuery q(fixture->open());
        // The charges only: the demo's seeded orders carry "---" in c12.
        q.prepare(QStringLiteral("select c2, c3, c50, c52, typeof(c28) from %1 where c1=? and c12<>? order by id")
                      .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
        q.addBindValue(investor::loginKey(login));
        q.addBindValue(Encipher(QStringLiteral("---")));
        QStringList rows;
        if (q.exec())
            while (q.next())
                rows << QStringList{Decipher(q.value(0).toString()), Decipher(q.value(1).toString()),
                                    Decipher(q.value(2).toString()), Decipher(q.value(3).toString()),
                                    q.value(4).toString()}
                            .join(QLatin1Char(' '));
        return rows;
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    testing_support::SandboxExchange ex;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    platform::Forms forms;
    QString caKey;
};

TEST_F(DemoActivation, ActivatesFreeTradingAndRequestsTheMonthlyFeeInBitcoin) {
    registerHubWindow(forms, database);
    TForm73* hub = forms.get<TForm73>();
    hub->RefreshApp();
    hub->ShowProductStates();
    ASSERT_FALSE(hub->Form133->Image2->isHidden());  // free trading never requested

    // 150 EUR at the sandbox's 86043 EUR per bitcoin, less the 0.25 % trading fee
    // once: above the floor of four withdrawal fees (4 x 0.0003 BTC).
    hub->Activate_FT();
    EXPECT_EQ(testing_support::fakes().dialogs.questions(),
              QStringList{QStringLiteral("Are You sure You want to activate this financial product ? Activation fee "
                                         "0.001738956103 BTC will be withdrawn from Your Consumer account")});
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("Product activation request has been sent. Wait a moment please")});
    EXPECT_EQ(feeRowsOf(QStringLiteral("demo")), QStringList{QStringLiteral("BTC 0.001738956103 c171  integer")});
    EXPECT_EQ(fixture->investorColumns(QStringLiteral("demo"), QStringLiteral("c171")),
              QStringList{Encipher(QStringLiteral("pending"))});
    EXPECT_TRUE(hub->Form133->Image2->isHidden());

    // The monthly fee of 10 EUR, in bitcoin, from the consumer account.
    ex.exchange().addAddress(caKey, QStringLiteral("BTC"), QStringLiteral("bc1qdemoconsumer"));
    state.Investor.update([](RInvestor& r) {
        r.CA_IsFeeRequest = QStringLiteral("false");
        r.CA_IsFeePaid = QStringLiteral("false");
    });
    monthlyfee::RequestEnv env;
    env.state = &state;
    env.database = &database;
    env.caches = &caches;
    const monthlyfee::RequestResult fee = monthlyfee::requestFee(env, database.NewConnection());
    ASSERT_EQ(fee.status, monthlyfee::RequestStatus::Requested);
    EXPECT_EQ(fee.amount.toString(), QStringLiteral("0.000115930407"));
    EXPECT_EQ(feeRowsOf(QStringLiteral("demo")).value(1), QStringLiteral("BTC 0.000115930407  true integer"));
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("true"));
}

} // namespace activationtest
