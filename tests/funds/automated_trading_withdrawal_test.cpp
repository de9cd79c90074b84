// The automated-trading profit withdrawal window: the set-up (destination
// preselection, zero bid, "onlyDefault"), the minimum check by the fees of the
// shared currencies read (shown with its state, followed while it shows,
// judged again at the act), and the stored request with its mail, refused
// while one of the coin is open.
#include "core/schema.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "funds/withdrawal_fee.h"
#include "platform/read_state.h"
#include "trading/free_trading_fixture.h"
#include "support/window_input.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

namespace {

using testing_support::fakes;
Decimal dec(const char16_t* s) { return *Decimal::parse(s); }

class ProfitWithdrawalTest : public fttest::FreeTradingFixture {
protected:
    void SetUp() override {
        fttest::FreeTradingFixture::SetUp();
        if (HasFatalFailure()) return;
        state.Options.update([](ROptions& o) {
            o.FeeCurrency = Encipher(QStringLiteral("LTC"));
            o.Share = Encipher(QStringLiteral("20"));
        });
        // p = fee x 1 x 0.9975 / 0.99500625 x 0.9975 = fee.
        ex.exchange().setTicker(QStringLiteral("ETH-BTC"), dec(u"1"), dec(u"1"), dec(u"1.01"));
        ex.exchange().setTicker(QStringLiteral("LTC-BTC"), dec(u"0.99500625"), dec(u"0.99"), dec(u"0.99500625"));
        window.setDatabase(&database);
        window.Coin = QStringLiteral("ETH");
        window.inputs = [this] { return in; };
        window.restoreRefresh = [this](bool on) { restored << on; };
        fees("0.001", "0.002");
        in.netProfit = QStringLiteral("0.025");  // 20 % of it is 0.005 = fee + 4 x fee
    }
    // The currencies read of the sandbox answering ETH's and the default
    // currency LTC's blockchain fees (nullptr: the answer lacks it), as a
    // pass of the refresh takes it.
    void fees(const char* eth, const char* ltc) {
        for (const QJsonValue& c : ex.exchange().currencies()) {
            QJsonObject currency = c.toObject();
            const QString symbol = currency.value(QStringLiteral("symbol")).toString();
            const char* fee = symbol == QLatin1String("ETH") ? eth : symbol == QLatin1String("LTC") ? ltc : "";
            if (fee && !*fee) continue;
            if (fee) currency.insert(QStringLiteral("txFee"), QLatin1String(fee));
            else currency.remove(QStringLiteral("txFee"));
            ex.exchange().putCurrency(currency);
        }
        exchange::RefreshCurrencies(caches);
    }
    int rows() {
        QSqlQuery q(database.CON_4->handle());
        q.exec(QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName(QStringLiteral("Withdrawals"))));
        return q.next() ? q.value(0).toInt() : -1;
    }
    atwithdrawal::ProfitInputs in;
    TForm49 window;
    QList<bool> restored;
};

} // namespace

TEST(ProfitWithdrawalRules, ConversionThroughBtc) {
    EXPECT_EQ(atwithdrawal::convert(dec(u"2"), dec(u"0.5"), Decimal()), Decimal());
    EXPECT_EQ(atwithdrawal::convert(dec(u"1"), dec(u"1"), dec(u"0.99500625")), dec(u"1"));
    // Bitcoin is worth 1 in bitcoin although no "BTC-BTC" market exists; a missing market gives no price.
    TTickers none;
    EXPECT_EQ(BtcBidOf(none, QStringLiteral("btc")), Decimal(1));
    EXPECT_EQ(BtcAskOf(none, QStringLiteral("BTC")), Decimal(1));
    EXPECT_EQ(BtcAskOf(none, QStringLiteral("SOL")), std::nullopt);
}

TEST_F(ProfitWithdrawalTest, MinimumCheckAlertsAndEqualityPasses) {
    window.show();
    EXPECT_TRUE(window.RadioButton1->isChecked());  // 0.002 > p = 0.001: the coin itself
    EXPECT_EQ(window.WithDrawalAmount, QStringLiteral("0.025"));
    EXPECT_TRUE(window.continueEnabled());  // 0.001 + 0.004 = 0.025 x 20 %
    EXPECT_TRUE(window.Label24->text().isEmpty());
    window.shareButtons[0]->setChecked(true);
    EXPECT_FALSE(window.continueEnabled());
    EXPECT_EQ(window.Label24->text(), withdrawal::kBelowMinimum);
    window.close();
    in.netProfit = QStringLiteral("0.02");
    window.show();
    EXPECT_FALSE(window.continueEnabled());
    EXPECT_EQ(window.Label24->text(), withdrawal::kBelowMinimumAtAll);
    window.close();
}

TEST_F(ProfitWithdrawalTest, DefaultOnEqualityOnlyDefaultAndZeroBid) {
    fees("0.001", "0.001");
    window.show();
    EXPECT_TRUE(window.RadioButton2->isChecked());
    window.close();

    in.canWithdraw = QStringLiteral("onlyDefault");
    window.show();
    EXPECT_FALSE(window.RadioButton1->isEnabled());
    EXPECT_TRUE(window.RadioButton2->isChecked());
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("only default crytpocurrency withdrawal enable"));
    EXPECT_FALSE(window.Edit1->isEnabled());
    window.close();

    in.canWithdraw = QStringLiteral("yes");
    ex.exchange().setTicker(QStringLiteral("ETH-BTC"), dec(u"1"), Decimal(), dec(u"1.01"));
    window.show();
    EXPECT_FALSE(window.RadioButton2->isEnabled());
    EXPECT_EQ(window.Label25->text(), QStringLiteral("Zero BID price. Can not use default currency withdrawal"));
    window.close();
}

// Prices the exchange does not give convert nothing: no converted amount of 0
// shows, the default-currency withdrawal that needs them is not offered (the
// window says why, never "Zero BID price"), and with only that route open
// nothing can continue.
TEST_F(ProfitWithdrawalTest, PricesThatCannotBeReadConvertNothing) {
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("markets/tickers")), fails);
    fees("0.001", "0.001");  // read, the default currency would be chosen
    window.show();
    for (QLabel* figure : {window.Label23, window.Label29, window.Label30, window.Label31})
        EXPECT_EQ(figure->text(), QString()) << figure->objectName().toStdString();
    EXPECT_TRUE(window.RadioButton1->isChecked());
    EXPECT_FALSE(window.RadioButton2->isEnabled());
    EXPECT_EQ(window.Label25->text(), atwithdrawal::kPricesUnread);
    EXPECT_TRUE(window.continueEnabled());  // the coin itself needs no price
    window.close();

    in.canWithdraw = QStringLiteral("onlyDefault");
    window.show();
    EXPECT_TRUE(window.RadioButton2->isChecked());
    EXPECT_FALSE(window.continueEnabled());
    EXPECT_EQ(window.Label24->text(), atwithdrawal::kPricesUnread);
    EXPECT_EQ(window.Label25->text(), QString());  // said once
    window.close();
    ex.clearTraps();
}

// Blockchain fees the currencies' answer lacked are no fees of 0: the
// default currency whose fee was not read is neither chosen (0 <= p) nor
// offered, and the coin's own route with its fee not read shows no fee or
// minimum and cannot continue; nothing is stored either way.
TEST_F(ProfitWithdrawalTest, FeesThatWereNotReadAreNoFeesOfZero) {
    const int before = rows();
    fees("0.001", nullptr);
    window.show();
    EXPECT_TRUE(window.RadioButton1->isChecked());
    EXPECT_FALSE(window.RadioButton2->isEnabled());
    EXPECT_EQ(window.Label25->text(), atwithdrawal::kFeeUnread);
    EXPECT_EQ(window.Label15->text(), QString());
    EXPECT_EQ(window.Label21->text(), QString());
    EXPECT_TRUE(window.continueEnabled());  // the coin's own fee was read
    window.close();

    fees(nullptr, "0.001");
    window.show();
    EXPECT_TRUE(window.RadioButton1->isChecked());  // never the default by a fee of 0
    for (QLabel* figure : {window.Label13, window.Label20, window.Label23})
        EXPECT_EQ(figure->text(), QString()) << figure->objectName().toStdString();
    EXPECT_FALSE(window.continueEnabled());
    EXPECT_EQ(window.Label24->text(), atwithdrawal::kFeeUnread);
    fakes().dialogs.clear();
    EXPECT_EQ(testing_support::handled([&] { return window.Label32Click(); }), atwithdrawal::StoreStatus::NothingDone);
    EXPECT_EQ(rows(), before);
    window.close();
}

TEST_F(ProfitWithdrawalTest, ContinueStoresOneRowAndMailsThenRefusesTheSameCoin) {
    const int before = rows();
    const int mails = outboxCount();
    window.AfterClose = QStringLiteral("tssOn");
    window.show();
    window.Edit1->setText(QStringLiteral("0xprofit"));
    fakes().dialogs.clear();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(testing_support::handled([&] { return window.Label32Click(); }), atwithdrawal::StoreStatus::Stored);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Withdrawal request sent")});
    EXPECT_EQ(rows(), before + 1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return outboxCount() == mails + 1; }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(restored, QList<bool>{true});
    {
        QSqlQuery q(database.CON_4->handle());
        q.exec(QStringLiteral("select c1,c7,c18,c19,c20,c21,c23 from %1 order by id desc")
                   .arg(db::Schema::physicalName(QStringLiteral("Withdrawals"))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(Decipher(q.value(0).toString()), QStringLiteral("1_demo"));
        EXPECT_EQ(Decipher(q.value(1).toString()), QStringLiteral("0xprofit"));
        EXPECT_EQ(Decipher(q.value(2).toString()), QStringLiteral("ETH"));
        EXPECT_EQ(Decipher(q.value(3).toString()), QStringLiteral("100"));
        EXPECT_EQ(Decipher(q.value(4).toString()), QStringLiteral("false"));
        EXPECT_EQ(Decipher(q.value(5).toString()), QStringLiteral("pending"));
        EXPECT_EQ(Decipher(q.value(6).toString()), QStringLiteral("false"));
    }
    // The same coin again: refused, the window closes, the switch is restored;
    // the command's log line is written only for a request that is inserted.
    window.AfterClose = QStringLiteral("tssOff");
    window.show();
    fakes().dialogs.clear();
    fakes().dialogs.answerNext(true);
    logged.clear();
    EXPECT_EQ(testing_support::handled([&] { return window.Label32Click(); }), atwithdrawal::StoreStatus::AlreadyOpen);
    EXPECT_EQ(rows(), before + 1);
    EXPECT_TRUE(logged.filter(QStringLiteral("Withdraw command")).isEmpty()) << logged.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(restored, (QList<bool>{true, false}));
    // Cancel restores it too.
    window.show();
    window.cancel.caption->click();
    EXPECT_EQ(restored.size(), 3);
}

// Each payout route stores its own address and tag and its payout flag (c23);
// the log line names the own-coin fields whichever route is chosen.
TEST_F(ProfitWithdrawalTest, EachRouteStoresItsAddressAndPayoutFlag) {
    const QString tr = state.sc.snapshot()->TR;
    const struct {
        const char* route;
        const char* defaultFee;  // decides the preselected route (equality: the default currency)
        const char *coinAddress, *coinTag, *defaultAddress, *defaultTag;
        const char *storedAddress, *storedTag;
        bool defaultCurrency;
    } cases[] = {
        {"own coin", "0.002", "0xprofit", "7", "", "", "0xprofit", "7", false},
        {"default currency", "0.001", "0xnot-used", "", "ltc1default", "", "ltc1default", "", true},
    };
    const QString table = db::Schema::physicalName(QStringLiteral("Withdrawals"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        fees("0.001", c.defaultFee);
        window.show();
        ASSERT_EQ(window.RadioButton2->isChecked(), c.defaultCurrency);
        for (auto [edit, value] : {std::pair{window.Edit1, c.coinAddress}, std::pair{window.Edit2, c.coinTag},
                                   std::pair{window.Edit4, c.defaultAddress}, std::pair{window.Edit3, c.defaultTag}}) {
            edit->clear();
            QTest::keyClicks(edit, QLatin1String(value));
        }
        fakes().dialogs.clear();
        logged.clear();
        QTest::mouseClick(window.continueEntry.caption, Qt::LeftButton);
        EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Withdrawal request sent")});
        EXPECT_EQ(logged.filter(QStringLiteral("Withdraw command")),
                  QStringList{QStringLiteral("Withdraw #F49 - Withdraw command, Address ") + QLatin1String(c.coinAddress) +
                              QStringLiteral(", Tag ") + QLatin1String(c.coinTag)});
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("select c1,c7,c8,c16,c17,c18,c19,c20,c21,c23,typeof(c8),typeof(c23) "
                                          "from %1 order by id desc")
                               .arg(table)));
        ASSERT_TRUE(q.next());
        const QStringList expected{Encipher(QStringLiteral("1_demo")),
                                   Encipher(QLatin1String(c.storedAddress)),
                                   Encipher(QLatin1String(c.storedTag)),
                                   Encipher(QStringLiteral("12.12.2026")),
                                   Encipher(QStringLiteral("19:30:00")),
                                   Encipher(QStringLiteral("ETH")),
                                   Encipher(QStringLiteral("100")),
                                   Encipher(QStringLiteral("false")),
                                   Encipher(QStringLiteral("pending")),
                                   c.defaultCurrency ? tr : Encipher(QStringLiteral("false")),
                                   QStringLiteral("text"),
                                   QStringLiteral("text")};
        for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(q.value(i).toString(), expected[i]) << "column " << i;
        // Closed by the service: the coin may be requested again.
        QSqlQuery close(database.CON_4->handle());
        close.prepare(QStringLiteral("update %1 set c21=?").arg(table));
        close.addBindValue(Encipher(QStringLiteral("closed")));
        ASSERT_TRUE(close.exec());
    }
}

// The fees come from the shared currencies read, not from what the opener
// held: the window shows them with the read's state and follows it while it
// shows, and Continue judges the minimum by the fees as the read gives them
// at the act. A read that fails shows the fees read before marked, says since
// when and stores nothing; a fee changed by a pass the window has not shown
// yet is shown and nothing is stored, and so is one changed or a read failed
// while the question is open; shown, Continue stores the request.
TEST_F(ProfitWithdrawalTest, TheFeesAreTheSharedReadsAtTheAct) {
    using platform::FigureState;
    const int before = rows();
    window.show();
    ASSERT_TRUE(window.continueEnabled());
    EXPECT_EQ(window.Label13->text(), QStringLiteral("0.001"));
    EXPECT_EQ(platform::figureState(window.Label13), FigureState::Current);

    // The read fails: the fees read before stay, marked; the note says since when.
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("currencies")), fails);
    exchange::RefreshCurrencies(caches);
    EXPECT_TRUE(window.followSharedReads());
    for (QLabel* figure : {window.Label13, window.Label20, window.Label15, window.Label21}) {
        EXPECT_FALSE(figure->text().isEmpty()) << figure->objectName().toStdString();
        EXPECT_EQ(platform::figureState(figure), FigureState::NotCurrent) << figure->objectName().toStdString();
    }
    const QString notCurrent = withdrawal::feesRefusal(window.shownFees());
    EXPECT_TRUE(notCurrent.startsWith(QStringLiteral("The blockchain fees could not be read from the exchange; shown as read at ")))
        << notCurrent.toStdString();
    // Said once, where Continue's refusal is said.
    EXPECT_EQ(window.Label24->text(), notCurrent);
    EXPECT_EQ(window.Label25->text(), QString());
    EXPECT_FALSE(window.continueEnabled());
    fakes().dialogs.clear();
    EXPECT_EQ(testing_support::handled([&] { return window.Label32Click(); }), atwithdrawal::StoreStatus::NothingDone);
    EXPECT_EQ(rows(), before);

    // Whole again: the follower's next look shows it current and offers Continue.
    ex.clearTraps();
    exchange::RefreshCurrencies(caches);
    EXPECT_TRUE(window.followSharedReads());
    EXPECT_EQ(platform::figureState(window.Label13), FigureState::Current);
    ASSERT_TRUE(window.continueEnabled()) << window.Label24->text().toStdString();

    // ETH's fee lowered by a pass the window has not shown yet: Continue
    // shows the new fee and stores nothing; given again, it stores.
    fees("0.0005", "0.002");
    fakes().dialogs.clear();
    EXPECT_EQ(testing_support::handled([&] { return window.Label32Click(); }), atwithdrawal::StoreStatus::FeesRefused);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{withdrawal::kFeeChanged});
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(window.Label13->text(), QStringLiteral("0.0005"));
    EXPECT_EQ(window.Label20->text(), QStringLiteral("0.002"));
    EXPECT_EQ(platform::figureState(window.Label13), FigureState::Current);
    ASSERT_TRUE(window.continueEnabled()) << window.Label24->text().toStdString();
    window.Edit1->setText(QStringLiteral("0xprofit"));

    // While "Are You sure You want to send withdrawal request ???" is open, a
    // pass changes ETH's fee, or the read fails: the Yes stores nothing, the
    // window shows the fee as the read gives it and the investor reads why.
    const struct {
        const char* name;
        std::function<void()> duringQuestion;
        const char* fee;      // ETH's fee shown then
        FigureState state;
        bool changed;         // else: the read failed
    } atQuestion[] = {
        {"ETH's fee changed", [&] { fees("0.0004", "0.002"); }, "0.0004", FigureState::Current, true},
        {"the read failed",
         [&] {
             ex.setTrap(ex.path(QStringLiteral("currencies")), fails);
             exchange::RefreshCurrencies(caches);
         },
         "0.0005", FigureState::NotCurrent, false},
    };
    for (const auto& c : atQuestion) {
        SCOPED_TRACE(c.name);
        fakes().dialogs.clear();
        fakes().dialogs.setQuestionObserver([&](const QString&) { c.duringQuestion(); });
        fakes().dialogs.answerNext(true);
        EXPECT_EQ(testing_support::handled([&] { return window.Label32Click(); }), atwithdrawal::StoreStatus::FeesRefused);
        fakes().dialogs.setQuestionObserver(nullptr);
        EXPECT_EQ(fakes().dialogs.questions(), QStringList{QStringLiteral("Are You sure You want to send withdrawal request ???")});
        const QString told = c.changed ? withdrawal::kFeeChanged : withdrawal::feesRefusal(window.shownFees());
        EXPECT_EQ(fakes().dialogs.texts(), QStringList{told});
        if (!c.changed)
            EXPECT_TRUE(told.startsWith(QStringLiteral("The blockchain fees could not be read from the exchange; shown as read at ")))
                << told.toStdString();
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(window.Label13->text(), QLatin1String(c.fee));
        EXPECT_EQ(platform::figureState(window.Label13), c.state);
        EXPECT_EQ(window.continueEnabled(), c.changed);

        ex.clearTraps();
        fees("0.0005", "0.002");
        window.followSharedReads();
        ASSERT_TRUE(window.continueEnabled()) << window.Label24->text().toStdString();
    }

    fakes().dialogs.clear();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(testing_support::handled([&] { return window.Label32Click(); }), atwithdrawal::StoreStatus::Stored);
    EXPECT_EQ(rows(), before + 1);
}
