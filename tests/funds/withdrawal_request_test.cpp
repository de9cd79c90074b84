// "Send withdrawal request" of the withdrawal windows against the sandbox
// exchange and the seeded database: the fee-coin purchase, the two request
// rows stored together, the mail, and every path that must write nothing.
#include "core/schema.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_http.h"
#include "funds/free_trading_withdrawal_window.h"
#include "funds/funds_windows.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "funds/withdrawal_destinations.h"
#include "funds/withdrawal_request.h"
#include "funds/withdrawal_request_sender.h"
#include "core/investor.h"
#include "platform/read_state.h"
#include "support/guard.h"
#include "support/window_input.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/threads.h"
#include "support/wait.h"
#include "support/client_context.h"
#include "support/window_input.h"
#include "trading/free_trading_fixture.h"
#include "trading/order_lists.h"
#include "trading/order_window.h"
#include "core/busy_window.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using fttest::kFtKey;

// The significant digits of a plain number text (no exponent allowed).
int significantDigits(const QString& text) {
    EXPECT_FALSE(text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) << text.toStdString();
    QString digits = text;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    return int(digits.size());
}
using testing_support::fakes;

class WithdrawalRequestTest : public fttest::FreeTradingFixture {
protected:
    void SetUp() override {
        fttest::FreeTradingFixture::SetUp();
        if (HasFatalFailure()) return;
        registerFundsWindows(forms, database);
        registerWithdrawalCommands(forms, database);
        for (WithdrawalWindow* w : {static_cast<WithdrawalWindow*>(forms.get<TForm86>()),
                                    static_cast<WithdrawalWindow*>(forms.get<TForm114>())})
            w->setDatabase(&database);
        installOrderRunner();
    }
    // The order windows send their order at once and close (no 3-second wait).
    void installOrderRunner() {
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            modals << d->objectName();
            if (auto* o = qobject_cast<OrderWindow*>(d)) {
                testing_support::asOpening([&] { return o->FormShow(); });
                o->Timer1->stop();
                o->ClosePriznak = true;
                orders << o->market();
            }
            return int(QDialog::Accepted);
        });
    }
    void resetDialogs() {
        fakes().dialogs.clear();
        installOrderRunner();
    }
    void TearDown() override {
        setWithdrawalRequestSender(nullptr);
        setWithdrawalDestinationFiller(nullptr);
        fttest::FreeTradingFixture::TearDown();
    }
    void setFeeCurrency(const QString& coin) {
        state.Options.update([&](ROptions& o) {
            o.FeeCurrency = Encipher(coin);
            o.Default_Address = Encipher(QStringLiteral("service-fee-address"));
            o.Default_Tag = Encipher(QString());
        });
    }
    TForm86* open(const QString& coin, const QString& address = QStringLiteral("0xdestination"),
                  const QString& tag = QString()) {
        TForm86* w = forms.get<TForm86>();
        w->Coin = coin;
        w->show();
        QCoreApplication::processEvents();
        w->external.caption->click();
        w->Edit1->setText(address);
        w->Edit2->setText(tag);
        return w;
    }
    // The request rows of `table` other than the seeded ones, c1 to c12 as
    // texts; every column is stored as text (empty text, never NULL).
    QList<QStringList> requests(const QString& table = QStringLiteral("FTWithdrawal")) {
        QList<QStringList> out;
        for (const testing_support::StoredRow& row :
             testing_support::storedRows(database.CON_4->handle(), db::Schema::physicalName(table),
                                         QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12"))) {
            QStringList r;
            for (const testing_support::Stored& c : row) {
                EXPECT_EQ(c.type, QStringLiteral("text")) << "c" << r.size() + 1;
                r << c.value;
            }
            if (seeded.contains(r.join(QLatin1Char('|')))) continue;
            out << r;
        }
        return out;
    }
    // The demo's request for 1 ETH, its fee of 0.01 in LTC, made at `time` on 12.12.2026.
    static withdrawal::RequestInput ethRequest(const QString& address, const QString& time) {
        withdrawal::RequestInput in;
        in.loginKey = investor::loginKey(QStringLiteral("demo"));
        in.login = QStringLiteral("demo");
        in.coin = QStringLiteral("ETH");
        in.feeCurrency = QStringLiteral("LTC");
        in.amount = Decimal(1);
        in.fee = *Decimal::parse(u"0.01");
        in.address = address;
        in.serverDate = QStringLiteral("12.12.2026");
        in.serverTime = time;
        return in;
    }
    void rememberSeeded() {
        for (const QStringList& r : requests()) seeded << r.join(QLatin1Char('|'));
    }
    Decimal balance(const QString& coin) {
        TQuillmontApi api;
        return api.GetBalance_fast(kFtKey, fttest::kFtSecret, coin).Available;
    }
    QStringList seeded;
    QStringList orders;
};

} // namespace

TEST(WithdrawalRequestRules, FeeReductionCapAndPurchaseQuantities) {
    const Decimal fee = *Decimal::parse(u"0.0123456789012345");
    EXPECT_EQ(withdrawal::reducedFee(fee, QStringLiteral("FT")), *Decimal::parse(u"0.012345668901"));
    EXPECT_EQ(withdrawal::reducedFee(fee, QStringLiteral("SB")), *Decimal::parse(u"0.012345678900"));
    // Blockchain fee + amount, capped at the balance (less a fee in the coin itself), never below zero.
    EXPECT_EQ(withdrawal::cappedAmount(Decimal::fromRaw(Decimal::unit() / 10), Decimal(2), Decimal(5), Decimal()),
              *Decimal::parse(u"2.1"));
    EXPECT_EQ(withdrawal::cappedAmount(Decimal::fromRaw(Decimal::unit() / 10), Decimal(5), Decimal(5), Decimal(1)),
              Decimal(4));
    EXPECT_EQ(withdrawal::cappedAmount(Decimal(), Decimal(1), Decimal(1), Decimal(2)), Decimal());
    EXPECT_EQ(withdrawal::fiatFeeQuantity(Decimal(100), Decimal(), Decimal(1)), Decimal());
    EXPECT_EQ(withdrawal::fiatFeeQuantity(Decimal(100), Decimal(50000), *Decimal::parse(u"0.25")),
              *Decimal::parse(u"0.001995"));
    TTickers none;
    EXPECT_EQ(withdrawal::feeCoinQuantity(none, QStringLiteral("LTC"), Decimal(1), Decimal()), Decimal());
}

TEST(WithdrawalRequestRules, RowsFollowTheStoredFormat) {
    withdrawal::RequestInput in;
    in.loginKey = Encipher(QStringLiteral("demo"));
    in.login = QStringLiteral("demo");
    in.coin = QStringLiteral("ETH");
    in.feeCurrency = QStringLiteral("LTC");
    in.amount = *Decimal::parse(u"1.25");
    in.fee = *Decimal::parse(u"0.00000002");
    in.address = QStringLiteral("0xabc");
    in.tag = QString();
    in.bankMessage = QString();
    in.defaultAddress = Encipher(QStringLiteral("svc"));
    in.defaultTag = QString();
    in.serverDate = QStringLiteral("12.12.2026");
    in.serverTime = QStringLiteral("19:30:00");
    const auto w = withdrawal::withdrawalRow(in);
    const auto f = withdrawal::feeRow(in);
    EXPECT_EQ(w[0], in.loginKey);
    EXPECT_EQ(Decipher(w[1]), QStringLiteral("ETH"));
    EXPECT_EQ(Decipher(w[2]), QStringLiteral("1.25"));
    EXPECT_EQ(Decipher(w[3]), QStringLiteral("0xabc"));
    EXPECT_EQ(w[6], QString());
    EXPECT_EQ(Decipher(w[9]), QStringLiteral("pending"));
    EXPECT_EQ(Decipher(w[10]), QStringLiteral("demo_12.12.2026_19:30:00_1.25"));
    EXPECT_EQ(Decipher(w[11]), QStringLiteral("---"));
    EXPECT_EQ(Decipher(f[1]), QStringLiteral("LTC"));
    EXPECT_EQ(Decipher(f[2]), QStringLiteral("0.00000002"));  // never in exponent form
    EXPECT_EQ(f[3], in.defaultAddress);                       // as held
    EXPECT_EQ(Decipher(f[10]), QStringLiteral("demo_12.12.2026_19:30:00_0.00000002"));
    EXPECT_EQ(f[7], w[7]);
    EXPECT_EQ(f[8], w[8]);
}

TEST_F(WithdrawalRequestTest, EthWithFeeInLtcSellsThenBuysAndStoresBothRowsWithOneMail) {
    setFeeCurrency(QStringLiteral("LTC"));
    state.Options.update([](ROptions& o) { o.Default_Tag = Encipher(QStringLiteral("service-tag")); });
    rememberSeeded();
    TForm86* w = open(QStringLiteral("ETH"), QStringLiteral("0xdestination"), QStringLiteral("memo-77"));
    ASSERT_TRUE(w->sendAllowed());
    const Decimal ltc0 = balance(QStringLiteral("LTC"));
    const int mails = outboxCount();
    resetDialogs();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::Stored);
    EXPECT_EQ(orders, (QStringList{QStringLiteral("ETH-BTC"), QStringLiteral("LTC-BTC")}));
    const Decimal gained = balance(QStringLiteral("LTC")) - ltc0;
    const auto rows = requests();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Decipher(rows[0][1]), QStringLiteral("ETH"));
    EXPECT_EQ(Decipher(rows[0][3]), QStringLiteral("0xdestination"));
    EXPECT_EQ(rows[0][4], Encipher(QStringLiteral("memo-77")));  // the destination tag
    EXPECT_LE(*Decimal::parse(Decipher(rows[0][2])), balance(QStringLiteral("ETH")));
    EXPECT_EQ(Decipher(rows[1][1]), QStringLiteral("LTC"));
    EXPECT_EQ(*Decimal::parse(Decipher(rows[1][2])),
              withdrawal::reducedFee(gained, QStringLiteral("FT")));
    EXPECT_EQ(rows[1][3], state.Options.snapshot()->Default_Address);
    EXPECT_EQ(rows[1][4], state.Options.snapshot()->Default_Tag);  // the service's tag, as held
    for (const QStringList& r : rows) EXPECT_EQ(Decipher(r[9]), QStringLiteral("pending"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return outboxCount() == mails + 1; }));
    // The whole balance was asked for: the request is for what the fee order left.
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{withdrawal::sentCappedText(*Decimal::parse(Decipher(rows[0][2])), QStringLiteral("ETH"))});
    EXPECT_FALSE(w->isVisible());
    // The desk's refreshes, held while the window showed, released (they run while the desk shows).
    EXPECT_FALSE(platform::followingHeld(ft->Timer1));
    EXPECT_FALSE(platform::followingHeld(ft->Timer2));
    EXPECT_FALSE(w->working);
    // While both requests are pending, free trading's Withdraw refuses the coin
    // (LTC, not listed for a EUR investor, by the rule the command asks).
    ft->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(select(QStringLiteral("ETH")));
    resetDialogs();
    ft->Label68->click();
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral("There is another Your pending cryptocurrency withdrawal request. You can "
                                         "not insert more than one request on one cryptocurrency")});
    EXPECT_TRUE(trading::hasPendingWithdrawal(database.CON_4, db::Schema::physicalName(QStringLiteral("FTWithdrawal")),
                                              state.Investor.snapshot()->login, QStringLiteral("LTC")));
}

// Another client of the investor sent a request for the coin after this
// window opened: Send refuses before it buys any fee, and stores nothing.
TEST_F(WithdrawalRequestTest, ARequestAnotherClientSentMeanwhileRefusesBeforeAnyFeeIsBought) {
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    TForm86* w = open(QStringLiteral("ETH"), QStringLiteral("0xdestination"));
    ASSERT_TRUE(w->sendAllowed());
    const withdrawal::RequestInput other = ethRequest(QStringLiteral("0xother"), QStringLiteral("19:29:00"));
    ASSERT_EQ(withdrawal::storeRequestRows(database, database.CON_4, QStringLiteral("FTWithdrawal"),
                                           {withdrawal::withdrawalRow(other), withdrawal::feeRow(other)}),
              withdrawal::StoreStatus::Stored);
    const Decimal ltc0 = balance(QStringLiteral("LTC"));
    resetDialogs();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::Pending);
    EXPECT_TRUE(orders.isEmpty());
    EXPECT_EQ(balance(QStringLiteral("LTC")), ltc0);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{trading::pendingWithdrawalText()});
    const auto rows = requests();
    ASSERT_EQ(rows.size(), 2);   // the other client's two rows only
    EXPECT_EQ(Decipher(rows[0][3]), QStringLiteral("0xother"));
    EXPECT_FALSE(w->working);
}

// Send takes the amount and the fee as shown when it runs: what the investor
// types while the fee is being bought neither changes the request nor starts
// a second one; the busy window is gone before the final message.
TEST_F(WithdrawalRequestTest, ChangesWhileTheFeeIsBoughtNeitherChangeNorRepeatTheRequest) {
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    TForm86* w = open(QStringLiteral("ETH"));
    QTest::keyClick(w->NumberBox1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->NumberBox1, QStringLiteral("2"));
    ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
    resetDialogs();
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        modals << d->objectName();
        if (auto* o = qobject_cast<OrderWindow*>(d)) {
            testing_support::asOpening([&] { return o->FormShow(); });
            o->Timer1->stop();
            o->ClosePriznak = true;
            orders << o->market();
            if (orders.size() == 1) {
                // A new amount (its fee is computed at once), then Send again.
                QTest::keyClick(w->NumberBox1, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(w->NumberBox1, QStringLiteral("1.5"));
                QTest::mouseClick(w->send.caption, Qt::LeftButton);
            }
        }
        return int(QDialog::Accepted);
    });
    TForm58* busy = forms.get<TForm58>();
    ASSERT_NE(busy, nullptr);
    QStringList busyAtMessage;
    fakes().dialogs.setMessageObserver([&](const testing_support::FakeDialogs::Shown& m) {
        busyAtMessage << m.text + (busy->isVisible() ? QStringLiteral(": busy shown") : QString());
    });
    QTest::mouseClick(w->send.caption, Qt::LeftButton);
    EXPECT_EQ(orders, (QStringList{QStringLiteral("ETH-BTC"), QStringLiteral("LTC-BTC")}));
    EXPECT_EQ(fakes().dialogs.questions().size(), 1);
    EXPECT_EQ(busyAtMessage, QStringList{QStringLiteral("Withdrawal request sent")});
    const auto rows = requests();
    ASSERT_EQ(rows.size(), 2);
    // The blockchain fee (0.0025) and the amount shown when Send ran.
    EXPECT_EQ(rows[0][2], Encipher(QStringLiteral("2.0025")));
    EXPECT_FALSE(w->working);
    EXPECT_FALSE(busy->isVisible());
}

// The window's lines change in the first event pass after Send (the busy
// window's): the question, the orders and the stored rows still carry the
// amount and the fee shown when Send ran, on every path the fee line takes:
// sold as it reads (ETH, its fee in LTC), the fee coin bought with it (BTC),
// stored as the fee row (a fee charged in the coin itself) and the BTC bought
// with it (a fiat coin, to the bank account).
TEST_F(WithdrawalRequestTest, LinesChangedWhileTheBusyWindowOpensChangeNothingSent) {
    using withdrawal::lineValue;
    const Decimal btFee = lineValue(Decipher(state.Options.snapshot()->BTFee));
    // What went out that the fee line decides: the first order's quantity or the stored fee.
    const auto firstOrder = [](const QStringList& plans, const QList<QStringList>&) { return plans.value(0); };
    const auto storedFee = [](const QStringList&, const QList<QStringList>& rows) {
        return rows.size() == 2 ? Decipher(rows[1][2]) : QString();
    };
    const struct Path {
        const char* name;
        const char* coin;
        const char* feeCoin;
        const char* amount;
        const char* changedAmount;
        int orders;
        std::function<QString(const QStringList& plans, const QList<QStringList>& rows)> sent;
        // What goes out for a fee line, by the sandbox's prices now.
        std::function<QString(const QString& feeLine)> expected;
    } paths[] = {
        {"ETH, its fee sold for LTC", "ETH", "LTC", "2", "3.5", 2, firstOrder,
         [](const QString& fee) { return fee; }},
        {"BTC, the fee coin bought with the fee", "BTC", "LTC", "0.1", "0.4", 1, firstOrder,
         [&](const QString& fee) {
             TQuillmontApi api;
             return MyFloatToStr(withdrawal::feeCoinQuantity(api.GetTickers(), QStringLiteral("LTC"), lineValue(fee), btFee));
         }},
        {"ETH, the fee charged in ETH", "ETH", "ETH", "2", "3.5", 0, storedFee,
         [](const QString& fee) { return MyFloatToStr(withdrawal::reducedFee(lineValue(fee), QStringLiteral("FT"))); }},
        {"EUR to the bank, BTC bought with the fee", "EUR", "BTC", "30000", "40000", 1, firstOrder,
         [&](const QString& fee) {
             TQuillmontApi api;
             const Decimal ask = api.GetTickers().GetTicker(QStringLiteral("BTC-EUR")).AskRate.value_or(Decimal());
             return MyFloatToStr(withdrawal::fiatFeeQuantity(lineValue(fee), ask, btFee));
         }},
    };
    setInvestor([](RInvestor& r) {
        r.CanFIATWithdraw = Encipher(QStringLiteral("true"));
        r.BankIBAN = Encipher(QStringLiteral("AT61 1904 3002 3457 3201"));
        r.BankSWIFTCODE = Encipher(QStringLiteral("BKAUATWW"));
    });
    rememberSeeded();
    // One path; a failed step ends it, the next path runs.
    const auto send = [&](const Path& path) {
        setFeeCurrency(QString::fromLatin1(path.feeCoin));
        state.Options.update([](ROptions& o) { o.EUR_IBAN_to_crypto = Encipher(QStringLiteral("DE00 SERVICE CRYPTO")); });
        const qsizetype earlier = requests().size();  // the earlier paths' rows
        const QString coin = QString::fromLatin1(path.coin);
        TForm86* w;
        if (IsFiatCurrency(coin)) {
            // A fiat coin goes to the bank account the window opens with; its
            // fee is a share of the amount above the floor of the BTC market's
            // minimum trade.
            ex.exchange().setBalance(kFtKey, coin, Decimal(50000), Decimal(50000));
            w = forms.get<TForm86>();
            w->Coin = coin;
            w->show();
            QCoreApplication::processEvents();
            ASSERT_EQ(w->CardPanel1->currentWidget(), w->bankCard);
            ASSERT_FALSE(w->Edit1->text().isEmpty());
        } else {
            w = open(coin);
        }
        QTest::keyClick(w->NumberBox1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->NumberBox1, QString::fromLatin1(path.amount));
        ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        const QString fee = w->Label26->text(), blockchainFee = w->Label13->text(), total = w->Label6->text();
        resetDialogs();
        QStringList plans;
        orders.clear();
        fakes().dialogs.setModalHandler([&](QDialog* d) {
            if (auto* o = qobject_cast<OrderWindow*>(d)) {
                plans << o->Plan;
                testing_support::asOpening([&] { return o->FormShow(); });
                o->Timer1->stop();
                o->ClosePriznak = true;
                orders << o->market();
            }
            return int(QDialog::Accepted);
        });
        QString changedFee;
        QTimer::singleShot(0, w, [&] {
            QTest::keyClick(w->NumberBox1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w->NumberBox1, QString::fromLatin1(path.changedAmount));
            changedFee = w->Label26->text();
        });
        QTest::mouseClick(w->send.caption, Qt::LeftButton);
        ASSERT_FALSE(changedFee.isEmpty()) << "the lines did not change while Send ran";
        // The path tells the two fee lines apart.
        ASSERT_NE(path.expected(changedFee), path.expected(fee)) << fee.toStdString() << " / " << changedFee.toStdString();
        EXPECT_EQ(fakes().dialogs.questions(),
                  QStringList{QStringLiteral("Are You sure You want to withdraw ") + total + QLatin1Char(' ') + coin +
                              QStringLiteral(" ?")});
        EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent")))
            << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(plans.size(), path.orders) << orders.join(QLatin1Char('|')).toStdString();
        // A quantity the client computed goes out with at most 15 significant digits, plain.
        for (const QString& plan : plans) EXPECT_LE(significantDigits(plan), 15) << plan.toStdString();
        const auto rows = requests().mid(earlier);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(path.sent(plans, rows), path.expected(fee));
        EXPECT_EQ(Decipher(rows[0][2]),
                  MyFloatToStr(lineValue(blockchainFee) + lineValue(QString::fromLatin1(path.amount))));
        if (w->isVisible()) w->close();
        // The service pays the request out: its coins may be requested again.
        QSqlQuery paid(fixture->open());
        paid.prepare(QStringLiteral("update %1 set c10=? where c11 in (?,?)")
                         .arg(db::Schema::physicalName(QStringLiteral("FTWithdrawal"))));
        for (const QString& v : {Encipher(QStringLiteral("closed")), rows[0][10], rows[1][10]}) paid.addBindValue(v);
        ASSERT_TRUE(paid.exec());
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        send(path);
    }
}

// BTC itself with the fee charged in another coin: nothing to sell (there is
// no market of BTC with itself); the fee coin is bought with the service fee.
TEST_F(WithdrawalRequestTest, BtcWithFeeInLtcBuysTheFeeCoinWithTheServiceFee) {
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    TForm86* w = open(QStringLiteral("BTC"));
    ASSERT_TRUE(w->sendAllowed()) << w->Label24->text().toStdString();
    const Decimal ltc0 = balance(QStringLiteral("LTC"));
    resetDialogs();
    QTest::mouseClick(w->send.caption, Qt::LeftButton);
    EXPECT_EQ(orders, QStringList{QStringLiteral("LTC-BTC")});
    const auto rows = requests();
    ASSERT_EQ(rows.size(), 2);
    const Decimal gained = balance(QStringLiteral("LTC")) - ltc0;
    EXPECT_GT(gained, Decimal());
    EXPECT_EQ(rows[1][2], Encipher(MyFloatToStr(withdrawal::reducedFee(gained, QStringLiteral("FT")))));
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{withdrawal::sentCappedText(*Decimal::parse(Decipher(rows[0][2])), QStringLiteral("BTC"))});
}

TEST_F(WithdrawalRequestTest, FeeInTheCoinItselfPlacesNoOrderAndLeavesTheFeeOnTheAccount) {
    setFeeCurrency(QStringLiteral("ETH"));
    rememberSeeded();
    TForm86* w = open(QStringLiteral("ETH"));
    ASSERT_TRUE(w->sendAllowed());
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::Stored);
    EXPECT_TRUE(orders.isEmpty());
    const auto rows = requests();
    ASSERT_EQ(rows.size(), 2);
    const Decimal amount = *Decimal::parse(Decipher(rows[0][2]));
    const Decimal fee = *Decimal::parse(Decipher(rows[1][2]));
    EXPECT_GT(fee, Decimal());
    EXPECT_LE(amount + fee, *Decimal::parse(u"4.2"));
}

TEST_F(WithdrawalRequestTest, RefusedOrderEmptyAddressAndFailedStoreWriteNothingAndSendNoMail) {
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    const int mails = outboxCount();
    // An empty destination: refused before any order.
    TForm86* w = open(QStringLiteral("ETH"), QString());
    resetDialogs();
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::NoDestination);
    EXPECT_TRUE(orders.isEmpty());
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{withdrawal::kNoDestination});
    w->close();

    // The exchange refuses the order.
    ex.setTrap(ex.path(QStringLiteral("orders")), testing_support::SandboxTrap::answer(400));
    w = open(QStringLiteral("ETH"));
    resetDialogs();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::OrderRefused);
    EXPECT_EQ(orders, QStringList{QStringLiteral("ETH-BTC")});
    EXPECT_TRUE(fakes().dialogs.texts().contains(withdrawal::kOrderRefused));
    EXPECT_FALSE(w->working);
    EXPECT_TRUE(w->isVisible());
    ex.clearTraps();
    w->close();

    // The table is gone: the insert fails twice; nothing stored, no mail.
    setFeeCurrency(QStringLiteral("ETH"));
    {
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("alter table %1 rename to ftw_away")
                               .arg(db::Schema::physicalName(QStringLiteral("FTWithdrawal")))));
    }
    w = open(QStringLiteral("ETH"));
    resetDialogs();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::StoreFailed);
    EXPECT_TRUE(fakes().dialogs.texts().contains(withdrawal::kStoreFailed));
    EXPECT_FALSE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent")));
    {
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("alter table ftw_away rename to %1")
                               .arg(db::Schema::physicalName(QStringLiteral("FTWithdrawal")))));
    }
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(outboxCount(), mails);
    w->close();
}

// Another client holds the database's write lock while the rows are stored:
// the store gives up at the statement time-out without a rerun, nothing is
// stored or mailed, and the investor reads that the database is busy.
TEST_F(WithdrawalRequestTest, ALockHeldByAnotherClientStoresNothingAndSaysTheDatabaseIsBusy) {
    setFeeCurrency(QStringLiteral("ETH"));
    rememberSeeded();
    const int mails = outboxCount();
    TForm86* w = open(QStringLiteral("ETH"));
    ASSERT_TRUE(w->sendAllowed());
    database.setTimeoutMs(300);
    QSqlDatabase other = fixture->open();
    QSqlQuery lock(other);
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const int rebuilds = database.rebuildCount();
    resetDialogs();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::StoreBusy);
    EXPECT_EQ(fakes().dialogs.texts().last(), db::BusyText());
    // The claim's connection is built once; the time-out is not run again on a rebuilt one.
    EXPECT_EQ(database.rebuildCount(), rebuilds + 1);
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    database.setTimeoutMs(0);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(outboxCount(), mails);
    EXPECT_FALSE(w->working);
    w->close();
}

TEST_F(WithdrawalRequestTest, AnsweringNoOrASecondClickWhileWorkingDoesNothing) {
    setFeeCurrency(QStringLiteral("ETH"));
    rememberSeeded();
    TForm86* w = open(QStringLiteral("ETH"));
    fakes().dialogs.answerNext(false);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::NothingDone);
    w->working = true;
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::Busy);
    w->working = false;
    EXPECT_TRUE(requests().isEmpty());
    w->close();
}

TEST_F(WithdrawalRequestTest, DestinationsFillTheAddressAndTheFieldsHoldAtMost255Characters) {
    TForm86* w = open(QStringLiteral("ETH"));
    w->Edit1->setText(QString(255, QLatin1Char('a')));
    EXPECT_EQ(w->Edit1->text().size(), 255);
    w->Edit1->setText(QString(256, QLatin1Char('a')));
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    // Own accounts: the consumer account is looked up first.
    resetDialogs();
    w->myAccounts.caption->click();
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->meCard);
    EXPECT_EQ(w->AppIdx, 7);
    // The bank command refuses while fiat withdrawal is not allowed.
    setInvestor([](RInvestor& r) { r.CanFIATWithdraw = Encipher(QStringLiteral("false")); });
    resetDialogs();
    w->bank.caption->setEnabled(true);
    w->bank.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{withdrawal::kFiatNotAllowed});
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->meCard);
    w->close();
}

TEST(WithdrawalDestinations, SafeBoxLockFollowsItsRules) {
    RInvestor r;
    const QString tr = Encipher(QStringLiteral("true"));
    r.ConsumerAccountActivated = Encipher(QStringLiteral("2026-01-01"));
    r.Is_SF_Open = tr;
    r.SafeBoxActivated = Encipher(QStringLiteral("2026-01-01"));
    r.CA_IsFeePaid = QStringLiteral("true");
    r.login = QStringLiteral("abc");
    using withdrawal::OwnProduct;
    auto box = [&](const QString& exempt) {
        return withdrawal::ownProductStates(r, tr, exempt)[size_t(OwnProduct::SafeBox)];
    };
    EXPECT_TRUE(box({}).enabled);
    EXPECT_TRUE(withdrawal::ownProductStates(r, tr, {})[size_t(OwnProduct::ConsumerAccount)].enabled);
    EXPECT_TRUE(withdrawal::ownProductStates(r, tr, {})[size_t(OwnProduct::FreeTrading)].locked);
    r.CA_IsFeePaid = QStringLiteral("false");
    EXPECT_FALSE(box({}).enabled);
    EXPECT_FALSE(box({}).locked);
    EXPECT_TRUE(box(QStringLiteral("abc")).enabled);
    r.SafeBoxActivated.clear();
    EXPECT_TRUE(box(QStringLiteral("abc")).locked);
    r.Is_SF_Open = Encipher(QStringLiteral("false"));
    EXPECT_FALSE(box(QStringLiteral("abc")).locked);
    EXPECT_FALSE(box(QStringLiteral("abc")).enabled);
}

// The Partners destination: one item per address of the withdrawn coin at the
// partner's receiving account, under the link's caption; the consumer account
// for free trading, the free-trading account for the other windows.
TEST_F(WithdrawalRequestTest, PartnersListOneItemPerAddressOfTheCoinUnderTheLinksCaption) {
    // Paula's seeded row: her own prefix, referral code and wrapped pairs.
    QString prefix, caKey, caSecret, ftKey, ftSecret;
    {
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("select c69,c168,c169,c103,c104 from %1 where c89='PAULA001'")
                               .arg(db::Schema::physicalName(QStringLiteral("Investors")))));
        ASSERT_TRUE(q.next());
        prefix = q.value(0).toString();
        const ApiKeyPair ca = UnwrapKeyPair(prefix, q.value(1).toString(), q.value(2).toString());
        const ApiKeyPair ftPair = UnwrapKeyPair(prefix, q.value(3).toString(), q.value(4).toString());
        ASSERT_FALSE(ca.isEmpty());
        ASSERT_FALSE(ftPair.isEmpty());
        caKey = ca.key, caSecret = ca.secret, ftKey = ftPair.key, ftSecret = ftPair.secret;
    }
    ex.addAccount(caKey, caSecret, {{"ETH", "1"}});
    ex.exchange().addAddress(caKey, QStringLiteral("ETH"), QStringLiteral("0xpaula-first"), QString());
    ex.exchange().addAddress(caKey, QStringLiteral("BTC"), QStringLiteral("bc1-paula"), QString());
    ex.exchange().addAddress(caKey, QStringLiteral("eth"), QStringLiteral("0xpaula-second"), QStringLiteral("7"));
    ex.addAccount(ftKey, ftSecret, {{"ETH", "1"}});
    ex.exchange().addAddress(ftKey, QStringLiteral("ETH"), QStringLiteral("0xpaula-trading"), QString());
    // Links: Paula, a partner without a matching row, and one without a code.
    state.PartnerList.replace(TPartnerList{
        {QStringLiteral("1"), Encipher(QStringLiteral("Paula Partner")), QStringLiteral("PAULA001"), {}, {}, {}},
        {QStringLiteral("2"), Encipher(QStringLiteral("Nobody")), QStringLiteral("NOBODY01"), {}, {}, {}},
        {QStringLiteral("3"), Encipher(QStringLiteral("No code")), QString(), {}, {}, {}}});

    TForm86* w = open(QStringLiteral("ETH"));
    resetDialogs();
    w->partners.caption->click();
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->partnersCard);
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_NE(combo, nullptr);
    // The partners' addresses come with their read, off the window thread.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Paula Partner"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Paula Partner"));
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("0xpaula-first"));
    EXPECT_TRUE(w->Edit2->text().isEmpty());
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("0xpaula-second"));
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("7"));
    // Another command empties the fields; a coin without a partner address lists nothing.
    w->external.caption->click();
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    w->close();
    w = open(QStringLiteral("LTC"), QString());
    w->partners.caption->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(combo->count(), 0);
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    w->close();

    // The other windows send to the partner's free-trading account.
    const auto found = withdrawal::partnerAddresses(database.CON_4, *state.PartnerList.snapshot(), QStringLiteral("eth"),
                                                    withdrawal::PartnerAccount::FreeTrading);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->addresses.size(), 1);
    EXPECT_EQ(found->addresses.at(0).name, QStringLiteral("Paula Partner"));
    EXPECT_EQ(found->addresses.at(0).address, QStringLiteral("0xpaula-trading"));
    EXPECT_TRUE(found->notRead.isEmpty());

    // The exchange not giving Paula's addresses: none is offered as her
    // having no address in the coin, and the box says whose could not be read.
    testing_support::SandboxTrap failing = testing_support::SandboxTrap::answer(500);
    failing.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("addresses")), failing);
    w = open(QStringLiteral("ETH"));
    auto* note = w->partnersCard->findChild<QLabel*>(QStringLiteral("PartnersNote"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(testing_support::click(w->partners.caption));
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(combo->count(), 0);
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QStringLiteral("The addresses of Paula Partner could not be read. Try again later."));
    // Answering again: chosen again, Paula's addresses are offered and the note goes.
    ex.clearTraps();
    ASSERT_TRUE(testing_support::click(w->partners.caption));
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_TRUE(note->isHidden());
    w->close();
    EXPECT_EQ(withdrawal::partnersNotReadText(std::nullopt),
              QStringLiteral("The partners' addresses could not be read. Try again later."));
}

// Both rows in one transaction: a failure on the first connection rolls back
// whatever was written and the whole transaction runs once more on a rebuilt
// connection; a second failure leaves nothing.
TEST_F(WithdrawalRequestTest, BothRowsAreStoredTogetherRerunOnceOnARebuiltConnection) {
    rememberSeeded();
    const withdrawal::RequestInput in = ethRequest(QStringLiteral("0xdestination"), QStringLiteral("19:30:00"));
    const QList<withdrawal::RequestRow> rows{withdrawal::withdrawalRow(in), withdrawal::feeRow(in)};
    const QString table = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    // A trigger of this connection only refuses the second row: the first is
    // rolled back, the rebuilt connection no longer has the trigger.
    auto refuseFeeRowHere = [&] {
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("create temp trigger refuse_fee before insert on %1 "
                                          "when new.c2 = '%2' begin select raise(abort, 'refused'); end")
                               .arg(table, Encipher(QStringLiteral("LTC")))));
    };
    refuseFeeRowHere();
    const int rebuilds = database.rebuildCount();
    QString error;
    EXPECT_EQ(withdrawal::storeRequestRows(database, database.CON_4, QStringLiteral("FTWithdrawal"), rows, &error),
              withdrawal::StoreStatus::Stored)
        << error.toStdString();
    EXPECT_EQ(database.rebuildCount(), rebuilds + 1);
    const auto stored = requests();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(Decipher(stored[0][1]), QStringLiteral("ETH"));
    EXPECT_EQ(Decipher(stored[1][1]), QStringLiteral("LTC"));

    // A second request for the coin waits until the first is no longer pending.
    EXPECT_EQ(withdrawal::storeRequestRows(database, database.CON_4, QStringLiteral("FTWithdrawal"), rows, &error),
              withdrawal::StoreStatus::AlreadyPending);
    EXPECT_EQ(requests().size(), 2);
    {
        QSqlQuery close(fixture->open());
        close.prepare(QStringLiteral("update %1 set c10=? where c11 in (?,?)").arg(table));
        for (const QString& v : {Encipher(QStringLiteral("closed")), rows[0][10], rows[1][10]}) close.addBindValue(v);
        ASSERT_TRUE(close.exec());
    }

    // Refused on every connection: nothing of the second request is left.
    {
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger refuse_fee_always before insert on %1 "
                                          "when new.c2 = '%2' begin select raise(abort, 'refused'); end")
                               .arg(table, Encipher(QStringLiteral("LTC")))));
    }
    EXPECT_EQ(withdrawal::storeRequestRows(database, database.CON_4, QStringLiteral("FTWithdrawal"), rows, &error),
              withdrawal::StoreStatus::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(requests().size(), 2);
    EXPECT_EQ(withdrawal::storeRequestRows(database, nullptr, QStringLiteral("FTWithdrawal"), rows),
              withdrawal::StoreStatus::NoConnection);
}

namespace {

// The configuration as it is, with `changes`, while the object lives.
class ConfigWith {
public:
    explicit ConfigWith(const QMap<QString, QString>& changes) : saved_(platform::Config::current()) {
        QMap<QString, QString> values;
        for (const QString& k : saved_.keys()) values.insert(k, saved_.text(k));
        for (auto it = changes.begin(); it != changes.end(); ++it) values.insert(it.key(), it.value());
        platform::Config::setCurrent(platform::Config::fromValues(values, saved_.baseDir()));
    }
    ~ConfigWith() { platform::Config::setCurrent(saved_); }

private:
    platform::Config saved_;
};

// Another client of the demo investor on the same database: connections of
// its own and the guarded store of its own "Send withdrawal request".
struct OtherClient {
    db::Database database;
    explicit OtherClient(const testing_support::TestDatabase& fixture) {
        fixture.configure(database);
        database.OpenWorkingConnections();
    }
    ~OtherClient() { database.releaseConnections(); }
    withdrawal::StoreStatus send(const withdrawal::RequestInput& in) {
        return withdrawal::storeRequestRows(database, database.CON_4, QStringLiteral("FTWithdrawal"),
                                            {withdrawal::withdrawalRow(in), withdrawal::feeRow(in)});
    }
};

QStringList columns(const withdrawal::RequestRow& row) { return QStringList(row.begin(), row.end()); }

class WithdrawalFeeOrdersTest : public WithdrawalRequestTest {
protected:
    // The free-trading withdrawal window of `coin` ready to send: a crypto
    // coin to an external address, a fiat coin to the bank account the
    // window opens with.
    TForm86* openToSend(const QString& coin) {
        if (!IsFiatCurrency(coin)) return open(coin);
        setInvestor([](RInvestor& r) {
            r.CanFIATWithdraw = Encipher(QStringLiteral("true"));
            r.BankIBAN = Encipher(QStringLiteral("AT61 1904 3002 3457 3201"));
            r.BankSWIFTCODE = Encipher(QStringLiteral("BKAUATWW"));
        });
        state.Options.update([](ROptions& o) { o.EUR_IBAN_to_crypto = Encipher(QStringLiteral("DE00 SERVICE CRYPTO")); });
        ex.exchange().setBalance(kFtKey, coin, Decimal(50000), Decimal(50000));
        TForm86* w = forms.get<TForm86>();
        w->Coin = coin;
        w->show();
        QCoreApplication::processEvents();
        QTest::keyClick(w->NumberBox1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->NumberBox1, QStringLiteral("30000"));
        return w;
    }
    // One ETH of free trading to an external address, with its fees, sent
    // with the account's trading key.
    static withdrawal::Submission oneEthFromFreeTrading() {
        const auto investor = ProgramState::current().Investor.snapshot();
        withdrawal::Submission sub;
        sub.product = QStringLiteral("FT");
        sub.coin = QStringLiteral("ETH");
        sub.amount = Decimal(1);
        sub.serviceFee = QStringLiteral("0.02");
        sub.blockchainFee = QStringLiteral("0.0025");
        sub.address = QStringLiteral("0xdestination");
        sub.ak = investor->AK_FT_ReadTrade;
        sub.sc = investor->SC_FT_ReadTrade;
        return sub;
    }
    withdrawal::SendStatus send(TForm86& w) {
        return withdrawal::SendWithdrawalRequest(w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}});
    }
    int ordersReceived() const { return requestsTo(QStringLiteral("orders"), "POST"); }
    // The service pays out every pending request: the coins may be requested again.
    void payOut() {
        QSqlQuery paid(fixture->open());
        paid.prepare(QStringLiteral("update %1 set c10=? where c10=?")
                         .arg(db::Schema::physicalName(QStringLiteral("FTWithdrawal"))));
        paid.addBindValue(Encipher(QStringLiteral("closed")));
        paid.addBindValue(Encipher(QStringLiteral("pending")));
        ASSERT_TRUE(paid.exec());
    }
    // After a send stopped by another client: the only request stored is
    // theirs, as that client stored it (when it stored one), no mail went
    // out, the window stays open and idle. Then it closes and every request
    // is paid out, so that the next case starts over.
    void expectOnlyTheirRequestThenPayOut(TForm86& w, const withdrawal::RequestInput& theirs, bool theirsStored,
                                          int mails) {
        const QList<QStringList> expected =
            theirsStored ? QList<QStringList>{columns(withdrawal::withdrawalRow(theirs)), columns(withdrawal::feeRow(theirs))}
                         : QList<QStringList>{};
        EXPECT_EQ(requests(), expected);
        EXPECT_EQ(outboxCount(), mails);
        EXPECT_FALSE(w.working);
        EXPECT_TRUE(w.isVisible());
        w.close();
        payOut();
        rememberSeeded();
    }
};

} // namespace

// The fee purchase's time limit ends the configured reserve before the
// statement time-out, whichever of the two is shorter, never below 0: under
// a statement time-out of 20 s the time-out decides.
TEST(WithdrawalRequestRules, ThePurchasesTimeLimitEndsItsReserveBeforeTheStatementTimeOut) {
    const struct Case {
        const char* purchaseMs;
        const char* reserveMs;
        int statementTimeoutMs;
        qint64 limitMs;
    } cases[] = {
        {"15000", "5000", 30000, 15000}, {"15000", "5000", 20000, 15000}, {"15000", "5000", 19999, 14999},
        {"15000", "5000", 12000, 7000},  {"15000", "5000", 5000, 0},      {"15000", "5000", 3000, 0},
        {"9000", "2000", 10000, 8000},   {"9000", "2000", 30000, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.purchaseMs << " ms, reserve " << c.reserveMs << " ms, statement time-out "
                                        << c.statementTimeoutMs << " ms");
        const ConfigWith config({{QStringLiteral("withdrawal/fee_purchase_ms"), QString::fromLatin1(c.purchaseMs)},
                                 {QStringLiteral("withdrawal/fee_purchase_reserve_ms"), QString::fromLatin1(c.reserveMs)}});
        EXPECT_EQ(withdrawal::feePurchaseLimit(c.statementTimeoutMs).count(), c.limitMs);
    }
}

// The markets a request's fee orders trade on, in order (the next order of a
// market whose earlier order ended unknown asks first).
TEST(WithdrawalRequestRules, TheFeeOrdersMarkets) {
    const struct Case {
        const char* coin;
        const char* feeCoin;
        QStringList markets;
    } cases[] = {
        {"eth", "LTC", {QStringLiteral("ETH-BTC"), QStringLiteral("LTC-BTC")}},
        {"LTC", "btc", {QStringLiteral("LTC-BTC")}},
        {"EUR", "BTC", {QStringLiteral("BTC-EUR")}},
        {"USD", "LTC", {QStringLiteral("BTC-USD"), QStringLiteral("LTC-BTC")}},
        {"BTC", "LTC", {QStringLiteral("LTC-BTC")}},
        {"LTC", "LTC", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withdrawal::feeMarkets(QString::fromLatin1(c.coin), QString::fromLatin1(c.feeCoin)), c.markets)
            << c.coin << " / " << c.feeCoin;
}

// Between the question and the send, another client of the investor takes
// the database's write lock past the time-out, or stores a request of the
// coin: the send finds it before any fee order, in a transaction begun as the
// store begins its own. No order reaches the exchange; nothing of this
// request is stored or mailed.
TEST_F(WithdrawalFeeOrdersTest, WhatAnotherClientDidAtTheQuestionStopsTheSendBeforeAnyOrder) {
    using withdrawal::SendStatus;
    const struct Case {
        const char* name;
        const char* coin;
        const char* feeCoin;
        bool holdsLock;   // else it stores a request of ETH
        SendStatus status;
        QString text;
    } cases[] = {
        {"ETH, its fee sold for LTC; the lock held", "ETH", "LTC", true, SendStatus::StoreBusy, db::BusyText()},
        {"EUR to the bank, BTC bought with its fee; the lock held", "EUR", "BTC", true, SendStatus::StoreBusy,
         db::BusyText()},
        {"ETH, its fee sold for LTC; a request of ETH stored", "ETH", "LTC", false, SendStatus::Pending,
         trading::pendingWithdrawalText()},
    };
    rememberSeeded();
    OtherClient other(*fixture);
    database.setTimeoutMs(300);
    const withdrawal::RequestInput theirs = ethRequest(QStringLiteral("0xother"), QStringLiteral("19:29:00"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFeeCurrency(QString::fromLatin1(c.feeCoin));
        TForm86* w = openToSend(QString::fromLatin1(c.coin));
        ASSERT_TRUE(w->sendAllowed()) << w->Label24->text().toStdString();
        const int orders0 = ordersReceived();
        const int mails = outboxCount();
        resetDialogs();
        QSqlDatabase lockHolder = fixture->open();
        QSqlQuery lock(lockHolder);
        fakes().dialogs.setQuestionObserver([&](const QString&) {
            if (c.holdsLock)
                EXPECT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            else
                EXPECT_EQ(other.send(theirs), withdrawal::StoreStatus::Stored);
        });
        EXPECT_EQ(send(*w), c.status);
        if (c.holdsLock) EXPECT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
        EXPECT_EQ(fakes().dialogs.questions().size(), 1);
        EXPECT_EQ(ordersReceived(), orders0) << "fee orders reached the exchange";
        EXPECT_EQ(fakes().dialogs.texts(), QStringList{c.text});
        expectOnlyTheirRequestThenPayOut(*w, theirs, !c.holdsLock, mails);
    }
    database.setTimeoutMs(0);
}

// Another client of the investor stores a request of the coin, or takes the
// database's write lock, while this one's fee is bought: the request was
// claimed before the first order, so the other client waits for the claim
// (and gives up at its time-out here), and this request is stored with the
// fee its orders bought.
TEST_F(WithdrawalFeeOrdersTest, AnotherClientWhileTheFeeIsBoughtWaitsForTheClaim) {
    using withdrawal::SendStatus;
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    OtherClient other(*fixture);
    other.database.setTimeoutMs(300);
    const withdrawal::RequestInput theirs = ethRequest(QStringLiteral("0xother"), QStringLiteral("19:29:00"));
    QSqlDatabase lockHolder = fixture->open();
    QSqlQuery lock(lockHolder);
    QSqlQuery(lockHolder).exec(QStringLiteral("PRAGMA busy_timeout=300"));
    const struct Case {
        const char* name;
        int order;                    // after this order (1, 2) ...
        std::function<void()> other;  // ... the other client acts, and is held off
    } cases[] = {
        {"another client stores a request of ETH", 1,
         [&] { EXPECT_EQ(other.send(theirs), withdrawal::StoreStatus::Busy); }},
        {"another client takes the lock", 2, [&] { EXPECT_FALSE(lock.exec(QStringLiteral("BEGIN IMMEDIATE"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm86* w = open(QStringLiteral("ETH"));
        ASSERT_TRUE(w->sendAllowed());
        resetDialogs();
        fakes().dialogs.setModalHandler([&](QDialog* d) {
            if (auto* o = qobject_cast<OrderWindow*>(d)) {
                testing_support::asOpening([&] { return o->FormShow(); });
                o->Timer1->stop();
                o->ClosePriznak = true;
                orders << o->market();
                if (orders.size() == c.order) c.other();
            }
            return int(QDialog::Accepted);
        });
        orders.clear();
        fakes().dialogs.answerNext(true);
        EXPECT_EQ(send(*w), SendStatus::Stored) << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
        lock.exec(QStringLiteral("ROLLBACK"));  // when it got the lock after all
        EXPECT_EQ(orders, (QStringList{QStringLiteral("ETH-BTC"), QStringLiteral("LTC-BTC")}));
        const auto rows = requests();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(Decipher(rows[0][3]), QStringLiteral("0xdestination"));
        EXPECT_EQ(Decipher(rows[1][1]), QStringLiteral("LTC"));
        payOut();
        rememberSeeded();
    }
}

// The request could not be stored after its fee orders after all: the
// exchange refused the second order, or every insert into the table is
// refused. The answer says why and names what the orders converted, which
// stays on the account, so that sending again is the investor's own choice.
TEST_F(WithdrawalFeeOrdersTest, ARequestNotStoredAfterItsFeeOrdersNamesWhatTheyConverted) {
    using withdrawal::SendStatus;
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    const QString table = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    const struct Case {
        const char* name;
        std::function<void()> before;  // before the send
        int order;                     // after this order (1, 2) ...
        std::function<void()> after;   // ... this happens
        SendStatus status;
        QString reason;   // the answer's first sentences
    } cases[] = {
        {"the exchange refuses the second order", [] {}, 1,
         [&] { ex.setTrap(ex.path(QStringLiteral("orders")), testing_support::SandboxTrap::answer(400)); },
         SendStatus::OrderRefused, withdrawal::kOrderRefused},
        {"every insert of the request is refused",
         [&] {
             QSqlQuery q(fixture->open());
             ASSERT_TRUE(q.exec(QStringLiteral("create trigger refuse_all before insert on %1 "
                                               "begin select raise(abort, 'refused'); end")
                                    .arg(table)));
         },
         2, [] {}, SendStatus::StoreFailed, withdrawal::kStoreFailed},
    };
    const QStringList coins{QStringLiteral("ETH"), QStringLiteral("BTC"), QStringLiteral("LTC")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm86* w = open(QStringLiteral("ETH"));
        ASSERT_TRUE(w->sendAllowed());
        const int orders0 = ordersReceived();
        const int mails = outboxCount();
        resetDialogs();
        c.before();
        // Each order as the exchange's account shows it: "<sold> <coin> <bought> <coin>".
        QStringList moved;
        fakes().dialogs.setModalHandler([&](QDialog* d) {
            if (auto* o = qobject_cast<OrderWindow*>(d)) {
                QMap<QString, Decimal> before;
                for (const QString& coin : coins) before[coin] = ex.exchange().available(kFtKey, coin);
                testing_support::asOpening([&] { return o->FormShow(); });
                o->Timer1->stop();
                o->ClosePriznak = true;
                orders << o->market();
                QString sold, bought;
                for (const QString& coin : coins) {
                    const Decimal change = ex.exchange().available(kFtKey, coin) - before[coin];
                    if (change.isNegative()) sold = MyFloatToStr(Decimal() - change) + QLatin1Char(' ') + coin;
                    if (change > Decimal()) bought = MyFloatToStr(change) + QLatin1Char(' ') + coin;
                }
                if (!sold.isEmpty() || !bought.isEmpty()) moved << sold + QLatin1Char(' ') + bought;
                if (orders.size() == c.order) c.after();
            }
            return int(QDialog::Accepted);
        });
        orders.clear();
        fakes().dialogs.answerNext(true);
        EXPECT_EQ(send(*w), c.status);
        ex.clearTraps();
        QSqlQuery(fixture->open()).exec(QStringLiteral("drop trigger if exists refuse_all"));
        EXPECT_EQ(orders, (QStringList{QStringLiteral("ETH-BTC"), QStringLiteral("LTC-BTC")}));
        EXPECT_EQ(ordersReceived(), orders0 + 2);
        // ETH sold for BTC, then (unless refused) BTC for LTC.
        ASSERT_EQ(moved.size(), c.status == SendStatus::OrderRefused ? 1 : 2) << moved.join(QLatin1Char('|')).toStdString();
        QString legs;
        for (const QString& m : moved) {
            const QStringList p = m.split(QLatin1Char(' '));
            ASSERT_EQ(p.size(), 4) << m.toStdString();
            legs += legs.isEmpty() ? QStringLiteral("%1 %2 exchanged for %3 %4").arg(p[0], p[1], p[2], p[3])
                                   : QStringLiteral(", then %1 %2 for %3 %4").arg(p[0], p[1], p[2], p[3]);
        }
        EXPECT_EQ(fakes().dialogs.texts(),
                  QStringList{c.reason + QStringLiteral(" What was already bought for the fee stays on your account: ") +
                              legs + QStringLiteral(". Sending the request again buys the fee again.")});
        expectOnlyTheirRequestThenPayOut(*w, {}, false, mails);
    }
}

// What a fee order did is read from the exchange's answer for that order; an
// answer given before the order closed is read again by the order's id. An
// order the exchange took whose answer cannot be read is looked up on the
// account; when the look-up cannot tell it from the same order of a moment
// before, the fee it brought is unknown and no request is stored.
TEST_F(WithdrawalFeeOrdersTest, AFeeOrderAnsweredBeforeItClosedIsReadAgainByItsId) {
    setFeeCurrency(QStringLiteral("BTC"));
    rememberSeeded();
    ProgramState& s = ProgramState::current();
    withdrawal::Submission sub = oneEthFromFreeTrading();
    TPlacedOrder answered;   // the answer the exchange gave for the order
    const auto place = [&](bool readable) {
        return [&, readable](const withdrawal::FeeOrder& o) {
            TQuillmontApi api;
            withdrawal::FeeOrderResult r;
            r.sent = {o.coin + QLatin1Char('-') + o.quote, QStringLiteral("SELL"), o.quantity, platform::ReadClocks()};
            api.Sell(kFtKey, fttest::kFtSecret, r.sent.market, QStringLiteral("MARKET"), o.quantity,
                     QStringLiteral("IMMEDIATE_OR_CANCEL"), QString());
            answered = api.lastOrder();
            r.outcome = readable ? exchange::OrderOutcome::Placed : exchange::OrderOutcome::Unknown;
            if (readable) {
                // As an exchange answers an order it has not filled yet.
                r.order = answered;
                r.order.Status = QStringLiteral("OPEN");
                r.order.FillQuantity = r.order.Proceeds = r.order.Commission = QStringLiteral("0");
            }
            return r;
        };
    };
    const auto out = withdrawal::submitRequest(database, *s.Investor.snapshot(), *s.Options.snapshot(), sub, place(true));
    ASSERT_EQ(out.status, withdrawal::SendStatus::Stored) << out.answer.toStdString();
    ASSERT_FALSE(answered.isEmpty());
    const Decimal own = *Decimal::parse(answered.Proceeds) - *Decimal::parse(answered.Commission);
    const auto rows = requests();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(*Decimal::parse(Decipher(rows[1][2])), withdrawal::reducedFee(own, QStringLiteral("FT")));
    EXPECT_EQ(requestsTo(QStringLiteral("orders/") + answered.ID, "GET"), 1);
    payOut();
    rememberSeeded();

    const auto unread = withdrawal::submitRequest(database, *s.Investor.snapshot(), *s.Options.snapshot(), sub, place(false));
    EXPECT_EQ(unread.status, withdrawal::SendStatus::FeeUnknown);
    EXPECT_EQ(unread.answer, withdrawal::feeUnknownText({exchange::SentOrder{QStringLiteral("ETH-BTC"), QStringLiteral("SELL"),
                                                                             QStringLiteral("0.02"), platform::ReadClocks()}}));
    EXPECT_TRUE(requests().isEmpty());
}

namespace {

// The client's time limit of an exchange call, short so that an answer can
// come after it, yet far enough from a late answer that a loaded or
// sanitizer-built run still answers an undelayed request within it; and at
// most 6 s, so that an order cut off by it leaves the look-up of that order
// well inside the fee purchase's own time limit (15 s).
int timeLimitMs() { return 1500 * std::clamp(testing_support::stepLimitMs() / 40000, 1, 4); }

// A withdrawal of LTC with the fee in BTC: one fee order, the SELL of the
// service fee line's LTC.
class FeeOrderAnswerTest : public WithdrawalFeeOrdersTest {
protected:
    FeeOrderAnswerTest() {
        configChanges.insert(QStringLiteral("exchange/timeout_ms"), QString::number(timeLimitMs()));
        // Reads by id of an order not closed yet: 100 ms, 200 ms, then 300 ms apart.
        configChanges.insert(QStringLiteral("withdrawal/fee_order_read_pause_ms"), QString::number(kFirstPauseMs));
        configChanges.insert(QStringLiteral("withdrawal/fee_order_read_pause_max_ms"), QString::number(kLongestPauseMs));
    }
    static constexpr int kFirstPauseMs = 100;
    static constexpr int kLongestPauseMs = 300;
};

} // namespace

// The exchange fills the fee order and then answers it in a way the order
// sent does not explain (figures at the ends of the number range, a negative
// commission, absurd proceeds, another market, the other direction, a read by
// id naming another order, a fill above the quantity sent, a commission that
// takes all or more than the proceeds, nothing filled), as not closed yet
// while no read by id answers, after the time limit, with an error status, or
// with an answer that cannot be read, with a commission far above what the
// exchange charges, or naming the account's order before. An answer given before the order closed is read again by
// the order's id, each read waiting longer than the one before, until it says
// closed. What the request stores is only ever
// what the order itself brought once closed: a late, failed or unreadable
// answer is looked up on the account and used when the one order sent is
// found; otherwise, and for an answer that does not fit, nothing is stored
// and the investor reads the order as sent. A balance that cannot be read
// after the order stores nothing either: the investor reads what the order
// brought. Nothing of it ends the program.
TEST_F(FeeOrderAnswerTest, AnAnswerThatDoesNotFitTheOrderSentStoresNothingAndNamesTheOrder) {
    using testing_support::SandboxTrap;
    setFeeCurrency(QStringLiteral("BTC"));
    rememberSeeded();
    // The exchange's clock follows the test's: each case an hour later, so
    // that no look-up takes the order of a case before.
    ex.exchange().setClock([] { return fakes().clock.now().toUTC(); });
    const QString orders = ex.path(QStringLiteral("orders"));
    const QString openOrders = ex.path(QStringLiteral("orders/open"));
    const auto rewrite = [](const char* member, const char* value) {
        return SandboxTrap::rewrite({{QString::fromLatin1(member), QString::fromLatin1(value)}});
    };
    SandboxTrap byIdNamesAnother = SandboxTrap::rewrite({{QStringLiteral("id"), QStringLiteral("another-order")}});
    byIdNamesAnother.method = "GET";
    byIdNamesAnother.times = 1;
    SandboxTrap byIdFails = SandboxTrap::answer(503);
    byIdFails.method = "GET";
    // The order's answer with these figures instead of the exchange's.
    const auto answered = [](const char* status, const Decimal& fill, const Decimal& proceeds,
                             const Decimal& commission) {
        return QJsonObject{{QStringLiteral("status"), QString::fromLatin1(status)},
                           {QStringLiteral("fillQuantity"), MyFloatToStr(fill)},
                           {QStringLiteral("proceeds"), MyFloatToStr(proceeds)},
                           {QStringLiteral("commission"), MyFloatToStr(commission)}};
    };
    // Figures from the quantity sent and the price it was worked out from.
    using Figures = std::function<QJsonObject(const Decimal& sent, const Decimal& rate)>;
    // Long enough for the order and its first reads, short enough that a
    // read by id that never answers ends it soon.
    const int shortPurchaseMs = 2 * timeLimitMs();
    const struct Case {
        const char* name;
        QList<QPair<QString, SandboxTrap>> traps;
        bool stored;             // the request stored with the fee its order brought
        Figures figures = {};    // the order answered with these figures
        int purchaseMs = 0;      // the purchase's time limit (0: as configured)
        // Set once the order was placed.
        QList<QPair<QString, SandboxTrap>> afterOrder = {};
        bool balanceUnread = false;  // ends as the balance that could not be read
        // Reads of the order by its id answered as the order was answered
        // (its figures), before the exchange's own answer.
        int openReads = 0;
        // The order's answer is the account's order before (the case
        // before's: known to the client, created an hour before the send, its
        // figures from a price 5 % higher).
        bool namesEarlier = false;
    } cases[] = {
        {"proceeds and commission at the ends of the number range",
         {{orders, SandboxTrap::rewrite({{QStringLiteral("proceeds"), QStringLiteral("170000000000000000000")},
                                         {QStringLiteral("commission"), QStringLiteral("-170000000000000000000")}})}},
         false},
        {"a negative commission", {{orders, rewrite("commission", "-0.5")}}, false},
        {"absurd proceeds", {{orders, rewrite("proceeds", "99999999999999999999")}}, false},
        {"another market", {{orders, rewrite("marketSymbol", "ETH-BTC")}}, false},
        {"the other direction", {{orders, rewrite("direction", "BUY")}}, false},
        {"answered open, the read by id names another order",
         {{orders, rewrite("status", "OPEN")}, {ex.path(QStringLiteral("orders/*")), byIdNamesAnother}}, false},
        {"answered after the time limit, found on the account", {{orders, SandboxTrap::delay(3 * timeLimitMs())}}, true},
        {"answered after the time limit, the account's orders unreadable",
         {{orders, SandboxTrap::delay(3 * timeLimitMs())}, {openOrders, SandboxTrap::answer(500)}}, false},
        {"an error status after the fill, found on the account", {{orders, SandboxTrap::statusAfter(500)}}, true},
        {"an error status after the fill, the account's orders unreadable",
         {{orders, SandboxTrap::statusAfter(503)}, {openOrders, SandboxTrap::answer(500)}}, false},
        {"taken, its answer unreadable, found on the account", {{orders, SandboxTrap::malformedBody()}}, true},
        {"answered open with no figures, no read by id answering",
         {{ex.path(QStringLiteral("orders/*")), byIdFails}}, false,
         [&](const Decimal&, const Decimal&) { return answered("OPEN", Decimal(), Decimal(), Decimal()); },
         shortPurchaseMs},
        {"answered open with half its figures, no read by id answering",
         {{ex.path(QStringLiteral("orders/*")), byIdFails}}, false,
         [&](const Decimal& sent, const Decimal& rate) {
             return answered("OPEN", sent / Decimal(2), sent / Decimal(2) * rate, Decimal());
         },
         shortPurchaseMs},
        {"answered open with half its figures, read open once more, then closed", {}, true,
         [&](const Decimal& sent, const Decimal& rate) {
             return answered("OPEN", sent / Decimal(2), sent / Decimal(2) * rate, Decimal());
         },
         0, {}, false, 1},
        {"answered open with half its figures, read open five more times, then closed", {}, true,
         [&](const Decimal& sent, const Decimal& rate) {
             return answered("OPEN", sent / Decimal(2), sent / Decimal(2) * rate, Decimal());
         },
         0, {}, false, 5},
        {"a commission of 90 % of the proceeds", {}, false,
         [&](const Decimal& sent, const Decimal& rate) {
             return answered("CLOSED", sent, sent * rate, sent * rate * *Decimal::parse(u"0.9"));
         }},
        {"a commission above the configured share of the proceeds", {}, false,
         [&](const Decimal& sent, const Decimal& rate) {
             return answered("CLOSED", sent, sent * rate, sent * rate * *Decimal::parse(u"0.011"));
         }},
        {"the answer names the order before, the account's orders unreadable",
         {{openOrders, SandboxTrap::answer(500)}}, false, {}, 0, {}, false, 0, true},
        {"the answer names the order before, the order found on the account", {}, true, {}, 0, {}, false, 0, true},
        {"closed with nothing filled", {}, false,
         [&](const Decimal&, const Decimal&) { return answered("CLOSED", Decimal(), Decimal(), Decimal()); }},
        {"a fill above the quantity sent", {}, false,
         [&](const Decimal& sent, const Decimal& rate) {
             return answered("CLOSED", sent * Decimal(2), sent * Decimal(2) * rate, Decimal());
         }},
        {"a commission above the proceeds", {}, false,
         [&](const Decimal& sent, const Decimal& rate) {
             return answered("CLOSED", sent, sent * rate, sent * rate * Decimal(2));
         }},
        {"a commission equal to the proceeds", {}, false,
         [&](const Decimal& sent, const Decimal& rate) { return answered("CLOSED", sent, sent * rate, sent * rate); }},
        {"the balance unreadable after the order", {}, false, {}, 0,
         {{ex.path(QStringLiteral("balances")), SandboxTrap::answer(503)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes().clock.advance(3600);
        // Every fee order sells about a tenth of the account's LTC.
        ex.exchange().setBalance(kFtKey, QStringLiteral("LTC"), Decimal(12), Decimal(12));
        TForm86* w = open(QStringLiteral("LTC"));
        ASSERT_TRUE(w->sendAllowed()) << w->Label24->text().toStdString();
        const QString fee = w->Label26->text();
        const int orders0 = ordersReceived();
        const qsizetype closed0 = ex.exchange().closedOrders(kFtKey).size();
        const int mails = outboxCount();
        resetDialogs();
        // Each case starts with no earlier order unresolved.
        forms.get<TForm78>()->unresolved.clear();
        for (const auto& [path, trap] : c.traps) ex.setTrap(path, trap);
        if (c.namesEarlier) {
            ASSERT_GT(closed0, 0);
            const QJsonObject earlier = ex.exchange().closedOrders(kFtKey).first().toObject();
            QJsonObject named;
            for (const char* member : {"id", "createdAt", "updatedAt", "closedAt", "fillQuantity", "proceeds", "commission"})
                named.insert(QLatin1String(member), earlier.value(QLatin1String(member)));
            SandboxTrap namesIt = SandboxTrap::rewrite(named);
            namesIt.method = "POST";
            namesIt.times = 1;
            ex.setTrap(orders, namesIt);
            // The price moved 5 % since (within the tolerance): what the
            // order before brought is not what this one brings.
            for (const QJsonValue& t : ex.exchange().tickers()) {
                const QJsonObject ticker = t.toObject();
                if (ticker.value(QStringLiteral("symbol")).toString() != QLatin1String("LTC-BTC")) continue;
                const auto moved = [&](const char* member) {
                    return *Decimal::parse(ticker.value(QLatin1String(member)).toString()) * *Decimal::parse(u"0.95");
                };
                ex.exchange().setTicker(QStringLiteral("LTC-BTC"), moved("lastTradeRate"), moved("bidRate"),
                                        moved("askRate"));
            }
        }
        QJsonObject figures;
        if (c.figures) {
            TQuillmontApi api;
            const Decimal rate = api.GetTickers().GetTicker(QStringLiteral("LTC-BTC")).BidRate.value_or(Decimal());
            ASSERT_GT(rate, Decimal());
            figures = c.figures(*Decimal::parse(fee), rate);
            ex.setTrap(orders, SandboxTrap::rewrite(figures));
        }
        QString placedId;
        if (!c.afterOrder.isEmpty() || c.openReads > 0)
            fakes().dialogs.setModalHandler([&](QDialog* d) {
                if (auto* o = qobject_cast<OrderWindow*>(d)) {
                    testing_support::asOpening([&] { return o->FormShow(); });
                    o->Timer1->stop();
                    o->ClosePriznak = true;
                    for (const auto& [path, trap] : c.afterOrder) ex.setTrap(path, trap);
                    placedId = o->placedOrder().ID;
                    if (c.openReads > 0) {
                        SandboxTrap stillOpen = SandboxTrap::rewrite(figures);
                        stillOpen.method = "GET";
                        stillOpen.times = c.openReads;
                        ex.setTrap(ex.path(QStringLiteral("orders/") + placedId), stillOpen);
                    }
                }
                return int(QDialog::Accepted);
            });
        std::optional<ConfigWith> limit;
        if (c.purchaseMs > 0)
            limit.emplace(QMap<QString, QString>{
                {QStringLiteral("withdrawal/fee_purchase_ms"), QString::number(c.purchaseMs)}});
        fakes().dialogs.answerNext(true);
        const withdrawal::SendStatus status = send(*w);
        limit.reset();
        ex.clearTraps();
        // The exchange received the one order and filled it.
        EXPECT_EQ(ordersReceived(), orders0 + 1);
        const QJsonArray closed = ex.exchange().closedOrders(kFtKey);
        ASSERT_EQ(closed.size(), closed0 + 1);
        const QJsonObject filled = closed.first().toObject();
        EXPECT_EQ(filled.value(QStringLiteral("direction")).toString(), QStringLiteral("SELL"));
        // The exchange trades in eight decimals.
        EXPECT_EQ(*Decimal::parse(filled.value(QStringLiteral("fillQuantity")).toString()),
                  Decimal::parse(fee)->truncateTo(8));
        const QList<QStringList> rows = requests();
        if (c.stored) {
            EXPECT_EQ(status, withdrawal::SendStatus::Stored);
            EXPECT_EQ(rows.size(), 2);
            // The whole balance was asked for: the request is for what the fee order left.
            EXPECT_EQ(fakes().dialogs.texts(),
                      QStringList{withdrawal::sentCappedText(
                          Decimal::parse(Decipher(rows.value(0).value(2))).value_or(Decimal()), QStringLiteral("LTC"))});
            const Decimal brought = *Decimal::parse(filled.value(QStringLiteral("proceeds")).toString()) -
                                    *Decimal::parse(filled.value(QStringLiteral("commission")).toString());
            if (rows.size() == 2) {
                EXPECT_EQ(Decipher(rows[1][1]), QStringLiteral("BTC"));
                EXPECT_EQ(Decipher(rows[1][2]), MyFloatToStr(withdrawal::reducedFee(brought, QStringLiteral("FT"))));
                EXPECT_TRUE(testing_support::waitUntil([&] { return outboxCount() == mails + 1; }));
            }
            if (c.openReads > 0) {
                // Read by its id until closed, each read waiting longer than
                // the one before, up to the longest pause and no longer: with
                // five reads the pauses reach the longest and stay there
                // (doubled on, the last would be 1.6 s).
                ASSERT_FALSE(placedId.isEmpty());
                QList<qint64> reads;
                for (const auto& r : ex.requests())
                    if (r.method == "GET" && r.path == ex.path(QStringLiteral("orders/") + placedId)) reads << r.receivedMs;
                ASSERT_EQ(reads.size(), c.openReads + 1);
                // What a read by id and a loaded machine add to a pause.
                const int slackMs = 600 * std::max(1, testing_support::stepLimitMs() / 40000);
                for (qsizetype i = 1; i < reads.size(); ++i) {
                    const int pause = std::min(kFirstPauseMs << (i - 1), kLongestPauseMs);
                    EXPECT_GE(reads[i] - reads[i - 1], pause) << "before read " << i + 1;
                    if (pause == kLongestPauseMs)
                        EXPECT_LE(reads[i] - reads[i - 1], pause + slackMs) << "before read " << i + 1;
                }
            }
            if (w->isVisible()) w->close();
        } else if (c.balanceUnread) {
            // What the order brought, as it was closed, is named as kept.
            const Decimal brought = *Decimal::parse(filled.value(QStringLiteral("proceeds")).toString()) -
                                    *Decimal::parse(filled.value(QStringLiteral("commission")).toString());
            const withdrawal::Conversion sold{*Decimal::parse(filled.value(QStringLiteral("fillQuantity")).toString()),
                                              QStringLiteral("LTC"), brought, QStringLiteral("BTC")};
            EXPECT_EQ(status, withdrawal::SendStatus::BalanceUnknown);
            EXPECT_EQ(fakes().dialogs.texts(), QStringList{withdrawal::withFeeKept(withdrawal::kBalanceUnknown, {sold})});
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(outboxCount(), mails);
            w->close();
        } else {
            EXPECT_EQ(status, withdrawal::SendStatus::FeeUnknown);
            EXPECT_EQ(fakes().dialogs.texts(),
                      QStringList{withdrawal::feeUnknownText(
                          {exchange::SentOrder{QStringLiteral("LTC-BTC"), QStringLiteral("SELL"), fee, {}}})});
            EXPECT_TRUE(fakes().dialogs.texts().value(0).contains(QStringLiteral("SELL ") + fee +
                                                                  QStringLiteral(" LTC on LTC-BTC")));
            EXPECT_FALSE(fakes().dialogs.texts().value(0).contains(QStringLiteral("exchanged for")));
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(outboxCount(), mails);
            EXPECT_TRUE(w->isVisible());
            w->close();
        }
        EXPECT_FALSE(w->working);
        EXPECT_EQ(fakes().program.ends(), 0);
        // Whatever a case stored is paid out: the next one may request LTC.
        payOut();
        rememberSeeded();
    }
}

TEST(WithdrawalRequestRules, AnOrderConvertsWhatItsOwnAnswerSays) {
    const auto order = [](const char* market, const char* direction, const char* fill, const char* proceeds,
                          const char* commission) {
        TPlacedOrder o;
        o.ID = QStringLiteral("order-1");
        o.MarketSymbol = QString::fromLatin1(market);
        o.Direction = QString::fromLatin1(direction);
        o.FillQuantity = QString::fromLatin1(fill);
        o.Proceeds = QString::fromLatin1(proceeds);
        o.Commission = QString::fromLatin1(commission);
        o.Status = QStringLiteral("CLOSED");
        return o;
    };
    const auto D = [](const char* t) { return *Decimal::parse(QString::fromLatin1(t)); };
    const struct Case {
        TPlacedOrder order;
        std::optional<withdrawal::Conversion> expected;
    } cases[] = {
        // A SELL brings its proceeds less the commission, both in the quote coin.
        {order("LTC-BTC", "SELL", "1.23", "0.00243084", "0.00000608"),
         withdrawal::Conversion{D("1.23"), QStringLiteral("LTC"), D("0.00242476"), QStringLiteral("BTC")}},
        // A BUY spends its proceeds plus the commission.
        {order("ltc-btc", "BUY", "2", "0.006", "0.000015"), withdrawal::Conversion{D("0.006015"), QStringLiteral("BTC"), D("2"), QStringLiteral("LTC")}},
        {order("BTC-EUR", "BUY", "0.0004", "16.8", "0.042"), withdrawal::Conversion{D("16.842"), QStringLiteral("EUR"), D("0.0004"), QStringLiteral("BTC")}},
        {TPlacedOrder(), std::nullopt},
        {order("LTCBTC", "SELL", "1", "1", "0"), std::nullopt},
        {order("LTC-BTC", "SELL", "1", "", "0"), std::nullopt},
        {order("LTC-BTC", "SELL", "all", "1", "0"), std::nullopt},
        {order("LTC-BTC", "HOLD", "1", "1", "0"), std::nullopt},
        // Figures whose difference or sum leaves the number range say nothing.
        {order("LTC-BTC", "SELL", "1", "170000000000000000000", "-170000000000000000000"), std::nullopt},
        {order("LTC-BTC", "BUY", "1", "170000000000000000000", "170000000000000000000"), std::nullopt},
    };
    // Nor does a fee-coin quantity beyond the range.
    TTickers tiny;
    tiny.Add(TTicker{QStringLiteral("LTC-BTC"), {}, {}, exchange::FigureOf(QStringLiteral("0.00000001")), QString()});
    EXPECT_EQ(withdrawal::feeCoinQuantity(tiny, QStringLiteral("LTC"), *Decimal::parse(u"170000000000000000000"),
                                          Decimal()),
              Decimal());
    for (const Case& c : cases) {
        SCOPED_TRACE((c.order.MarketSymbol + QLatin1Char(' ') + c.order.Direction).toStdString());
        const auto got = withdrawal::conversionOf(c.order);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->sold, c.expected->sold);
        EXPECT_EQ(got->soldCoin, c.expected->soldCoin);
        EXPECT_EQ(got->bought, c.expected->bought);
        EXPECT_EQ(got->boughtCoin, c.expected->boughtCoin);
    }
}

namespace {

// The child side of ClaimOfAClientThatEnds: a client process that claims a
// request of LTC for the demo investor on the database named by the
// environment, says so on its output, and then waits to be ended. Run only
// as that child.
const char* const kClaimChildDir = "QM_CLAIM_CHILD_DIR";

} // namespace

TEST(DISABLED_WithdrawalClaimChild, ClaimsAndWaitsToBeEnded) {
    const QString dir = qEnvironmentVariable(kClaimChildDir);
    ASSERT_FALSE(dir.isEmpty());
    db::Database database;
    database.configure(testing_support::testConfigWith(
        {{QStringLiteral("bootstrap/driver"), QStringLiteral("sqlite")}, {QStringLiteral("bootstrap/server"), dir}}));
    const QStringList main = qEnvironmentVariable("QM_CLAIM_CHILD_MAIN").split(QLatin1Char(' '));
    ASSERT_EQ(main.size(), 4);
    database.setMainParameters(main[0], main[1], main[2], main[3]);
    withdrawal::RequestClaim claim(database, database.NewConnection(), QStringLiteral("FTWithdrawal"),
                                   investor::loginKey(QStringLiteral("demo")), QStringLiteral("LTC"));
    ASSERT_EQ(claim.status(), withdrawal::StoreCheck::Free) << claim.error().toStdString();
    std::printf("claimed\n");
    std::fflush(stdout);
    // Ended from outside long before this.
    for (int i = 0; i < 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ADD_FAILURE() << "the claiming client was not ended";
}

// A client that claimed a request and ends before storing it (its process
// killed between the claim and the store) leaves nothing behind: while it
// lived, another client's claim of the coin waited for it; once it is gone,
// the coin may be requested at once and no request of it is stored.
TEST(WithdrawalClaim, AClientThatEndsBetweenTheClaimAndTheStoreLeavesTheCoinFreeAndNoRequest) {
    testing_support::TestDatabase fixture;
    QStringList main;
    for (const char* key : {"E1", "E3", "M_E12", "M_E16"}) main << fixture.storedSetting(QString::fromLatin1(key));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kClaimChildDir), fixture.dir());
    env.insert(QStringLiteral("QM_CLAIM_CHILD_MAIN"), main.join(QLatin1Char(' ')));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DISABLED_WithdrawalClaimChild.ClaimsAndWaitsToBeEnded")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray said;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        child.waitForReadyRead(10);
        said += child.readAllStandardOutput();
        return said.contains("claimed\n") || child.state() == QProcess::NotRunning;
    }, 20000)) << "the child never claimed: " << said.constData();
    ASSERT_TRUE(said.contains("claimed\n")) << said.constData() << child.readAllStandardError().constData();

    db::Database database;
    fixture.configure(database);
    const QString demo = investor::loginKey(QStringLiteral("demo"));
    const QString table = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    const auto requestsOf = [&](const QString& coin) {
        return testing_support::rowsOf(fixture.open(), QStringLiteral("select id from %1 where c1=? and c2=?").arg(table),
                                       {demo, Encipher(coin)});
    };
    const auto before = requestsOf(QStringLiteral("LTC")).size();
    database.setTimeoutMs(300);
    {
        withdrawal::RequestClaim waiting(database, database.NewConnection(), QStringLiteral("FTWithdrawal"), demo,
                                         QStringLiteral("LTC"));
        EXPECT_EQ(waiting.status(), withdrawal::StoreCheck::Busy) << "the living client's claim did not hold";
    }
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));

    withdrawal::RequestClaim claim(database, database.NewConnection(), QStringLiteral("FTWithdrawal"), demo,
                                   QStringLiteral("LTC"));
    EXPECT_EQ(claim.status(), withdrawal::StoreCheck::Free) << claim.error().toStdString();
    claim.release();
    EXPECT_EQ(requestsOf(QStringLiteral("LTC")).size(), before);
}

// A claim whose connection is lost before the rows go in (the server rolled
// it back): the rows are stored only after the pending check is made again,
// on the rebuilt connection; a request another client stored meanwhile
// refuses them.
TEST_F(WithdrawalRequestTest, AClaimWhoseConnectionIsLostStoresOnlyAfterItsCheckIsMadeAgain) {
    rememberSeeded();
    const withdrawal::RequestInput mine = ethRequest(QStringLiteral("0xmine"), QStringLiteral("19:30:00"));
    const withdrawal::RequestInput theirs = ethRequest(QStringLiteral("0xother"), QStringLiteral("19:29:00"));
    const QList<withdrawal::RequestRow> rows{withdrawal::withdrawalRow(mine), withdrawal::feeRow(mine)};
    const QString demo = investor::loginKey(QStringLiteral("demo"));
    OtherClient other(*fixture);
    for (const bool theyStore : {false, true}) {
        SCOPED_TRACE(theyStore ? "another client stored meanwhile" : "nobody stored meanwhile");
        const db::ConnectionPtr c = database.NewConnection();
        withdrawal::RequestClaim claim(database, c, QStringLiteral("FTWithdrawal"), demo, QStringLiteral("ETH"));
        ASSERT_EQ(claim.status(), withdrawal::StoreCheck::Free);
        c->close();  // the connection is lost: the claim is gone with it
        if (theyStore) EXPECT_EQ(other.send(theirs), withdrawal::StoreStatus::Stored);
        QString error;
        EXPECT_EQ(claim.store(rows, &error),
                  theyStore ? withdrawal::StoreStatus::AlreadyPending : withdrawal::StoreStatus::Stored)
            << error.toStdString();
        const withdrawal::RequestInput& stored = theyStore ? theirs : mine;
        EXPECT_EQ(requests(), (QList<QStringList>{columns(withdrawal::withdrawalRow(stored)),
                                                  columns(withdrawal::feeRow(stored))}));
        QSqlQuery clear(fixture->open());
        clear.prepare(QStringLiteral("delete from %1 where c11 in (?,?)")
                          .arg(db::Schema::physicalName(QStringLiteral("FTWithdrawal"))));
        for (const withdrawal::RequestRow& r : {withdrawal::withdrawalRow(stored), withdrawal::feeRow(stored)})
            clear.addBindValue(r[10]);
        ASSERT_TRUE(clear.exec());
    }
}

namespace {

// The request rows of another client (a thread and a database manager of
// its own) that claims a request while this one holds its claim.
struct WaitingClient {
    db::Database database;
    withdrawal::StoreCheck status = withdrawal::StoreCheck::NoConnection;
    explicit WaitingClient(const testing_support::TestDatabase& fixture) { fixture.configure(database); }
};

} // namespace

// The claim stores its rows in its own transaction and commits it: another
// client of the investor waiting in its claim of the same coin meanwhile
// gets the lock only then, and finds the request pending. (Rows stored in
// a new transaction after the claim rolled back would let it pass in that
// gap: here it is given every chance to, the store's begin of a new
// transaction waiting until the other client has checked.)
TEST_F(WithdrawalRequestTest, TheRowsGoInTheClaimsOwnTransactionSoAClientWaitingInItsClaimFindsThem) {
    rememberSeeded();
    const withdrawal::RequestInput mine = ethRequest(QStringLiteral("0xmine"), QStringLiteral("19:30:00"));
    const QString demo = investor::loginKey(QStringLiteral("demo"));
    WaitingClient other(*fixture);
    std::mutex m;
    std::condition_variable changed;
    bool otherBegins = false, otherChecked = false;
    other.database.setStatementObserver([&](const QString& sql, int) {
        std::lock_guard l(m);
        (sql.startsWith(QLatin1String("BEGIN")) ? otherBegins : otherChecked) = true;
        changed.notify_all();
    });
    const std::chrono::milliseconds limit(testing_support::stepLimitMs() / 4);
    withdrawal::RequestClaim claim(database, database.NewConnection(), QStringLiteral("FTWithdrawal"), demo,
                                   QStringLiteral("ETH"));
    ASSERT_EQ(claim.status(), withdrawal::StoreCheck::Free);
    bool beganAgain = false;
    database.setStatementObserver([&](const QString& sql, int) {
        if (!sql.startsWith(QLatin1String("BEGIN"))) return;
        beganAgain = true;
        std::unique_lock l(m);
        changed.wait_for(l, limit, [&] { return otherChecked; });
    });
    QThread* waiting = testing_support::startThread([&] {
        withdrawal::RequestClaim theirs(other.database, other.database.NewConnection(), QStringLiteral("FTWithdrawal"),
                                        demo, QStringLiteral("ETH"));
        other.status = theirs.status();
    });
    {
        std::unique_lock l(m);
        ASSERT_TRUE(changed.wait_for(l, limit, [&] { return otherBegins; })) << "the other client never began its claim";
    }
    QString error;
    EXPECT_EQ(claim.store({withdrawal::withdrawalRow(mine), withdrawal::feeRow(mine)}, &error),
              withdrawal::StoreStatus::Stored)
        << error.toStdString();
    database.setStatementObserver(nullptr);
    ASSERT_TRUE(testing_support::joinThread(waiting, 30000));
    other.database.setStatementObserver(nullptr);
    EXPECT_FALSE(beganAgain) << "the rows were stored in a transaction begun after the claim";
    EXPECT_EQ(other.status, withdrawal::StoreCheck::AlreadyPending);
    EXPECT_EQ(requests(), (QList<QStringList>{columns(withdrawal::withdrawalRow(mine)), columns(withdrawal::feeRow(mine))}));
}

// Each product's request is claimed in that product's own table: a pending
// request of the coin in a swap-balance, deposit-distribution or safe-box
// table stops a request of that product only, and a pending free-trading
// request stops none of theirs.
TEST_F(WithdrawalRequestTest, APendingRequestStopsOnlyARequestOfItsOwnProduct) {
    using withdrawal::SendStatus;
    setFeeCurrency(QStringLiteral("ETH"));   // no fee order: only the claim and the store
    ProgramState& s = ProgramState::current();
    const auto send = [&](const QString& product) {
        withdrawal::Submission sub;
        sub.product = product;
        sub.coin = QStringLiteral("ETH");
        sub.amount = Decimal(1);
        sub.serviceFee = QStringLiteral("0.02");
        sub.blockchainFee = QStringLiteral("0.0025");
        sub.address = QStringLiteral("0xdestination");
        // The balance is read on the free-trading account, whatever the product.
        sub.ak = s.Investor.snapshot()->AK_FT_ReadTrade;
        sub.sc = s.Investor.snapshot()->SC_FT_ReadTrade;
        return withdrawal::submitRequest(database, *s.Investor.snapshot(), *s.Options.snapshot(), sub, {});
    };
    const QStringList products{QStringLiteral("FT"), QStringLiteral("SB"), QStringLiteral("DD"), QStringLiteral("SF")};
    // The coin's pending requests of every product as the service closes them.
    const auto closeAll = [&] {
        for (const QString& product : products) {
            QSqlQuery q(fixture->open());
            q.prepare(QStringLiteral("update %1 set c10=? where c10=?")
                          .arg(db::Schema::physicalName(withdrawal::requestTable(product))));
            q.addBindValue(Encipher(QStringLiteral("closed")));
            q.addBindValue(Encipher(QStringLiteral("pending")));
            ASSERT_TRUE(q.exec());
        }
    };
    const auto pendingIn = [&](const QString& product) {
        return trading::hasPendingWithdrawal(database.CON_4, db::Schema::physicalName(withdrawal::requestTable(product)),
                                             s.Investor.snapshot()->login, QStringLiteral("ETH"));
    };
    closeAll();
    for (const QString& product : products.mid(1)) {
        SCOPED_TRACE(product.toStdString());
        const withdrawal::RequestInput theirs = ethRequest(QStringLiteral("0xother"), QStringLiteral("19:29:00"));
        ASSERT_EQ(withdrawal::storeRequestRows(database, database.CON_4, withdrawal::requestTable(product),
                                               {withdrawal::withdrawalRow(theirs), withdrawal::feeRow(theirs)}),
                  withdrawal::StoreStatus::Stored);
        // Its own product's request waits; a free-trading one does not.
        const withdrawal::SubmissionOutcome stopped = send(product);
        EXPECT_EQ(stopped.status, SendStatus::Pending) << stopped.answer.toStdString();
        EXPECT_EQ(stopped.answer, trading::pendingWithdrawalText());
        EXPECT_EQ(send(QStringLiteral("FT")).status, SendStatus::Stored);
        // With only the free-trading request pending, the product's goes in.
        {
            QSqlQuery q(fixture->open());
            q.prepare(QStringLiteral("update %1 set c10=?").arg(db::Schema::physicalName(withdrawal::requestTable(product))));
            q.addBindValue(Encipher(QStringLiteral("closed")));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(pendingIn(QStringLiteral("FT")));
        const withdrawal::SubmissionOutcome stored = send(product);
        EXPECT_EQ(stored.status, SendStatus::Stored) << stored.answer.toStdString();
        EXPECT_TRUE(pendingIn(product));
        closeAll();
    }
}

// The whole balance of ETH with the fee charged in LTC: the amount is capped
// at what the account holds after the fee order sold its ETH, and a fee in
// another coin never lowers that cap.
TEST_F(WithdrawalRequestTest, TheWholeBalanceWithTheFeeInAnotherCoinIsCappedAtWhatIsLeft) {
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    TForm86* w = open(QStringLiteral("ETH"));
    QTest::mouseClick(w->shareButtons[3], Qt::LeftButton);   // 100 %
    ASSERT_TRUE(w->shareButtons[3]->isChecked());
    ASSERT_TRUE(w->sendAllowed()) << w->Label24->text().toStdString();
    resetDialogs();
    fakes().dialogs.answerNext(true);
    EXPECT_EQ(withdrawal::SendWithdrawalRequest(*w, {&database, forms.get<TForm78>(), forms.get<TForm79>(), nullptr, {}}),
              withdrawal::SendStatus::Stored)
        << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(orders, (QStringList{QStringLiteral("ETH-BTC"), QStringLiteral("LTC-BTC")}));
    const auto rows = requests();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Decipher(rows[1][1]), QStringLiteral("LTC"));
    // All the ETH left after the fee's ETH was sold, nothing less for the LTC fee.
    EXPECT_EQ(Decipher(rows[0][2]), MyFloatToStr(balance(QStringLiteral("ETH"))));
    EXPECT_LT(balance(QStringLiteral("ETH")), *Decimal::parse(u"4.2"));
}

// The claim's commit fails (a constraint checked only at the commit): the
// request is stored only by the rerun on the rebuilt connection, once, and
// when that fails too nothing is stored and the store says so; never
// "stored" for rows that are not.
TEST_F(WithdrawalRequestTest, AClaimWhoseCommitFailsIsNeverReportedStored) {
    rememberSeeded();
    const QString table = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
    const QString demo = investor::loginKey(QStringLiteral("demo"));
    // Every inserted request row adds a row whose reference is checked at
    // the commit, and never holds, on a connection that checks references.
    {
        QSqlQuery q(fixture->open());
        ASSERT_TRUE(q.exec(QStringLiteral("create table qz_commit_parent (id integer primary key)")));
        ASSERT_TRUE(q.exec(QStringLiteral("create table qz_commit_child (ref integer references qz_commit_parent(id) "
                                          "deferrable initially deferred)")));
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger qz_commit_check after insert on %1 "
                                          "begin insert into qz_commit_child (ref) values (-1); end")
                               .arg(table)));
    }
    const struct Case {
        const char* name;
        bool failsAgain;   // the rerun's commit fails too
        withdrawal::StoreStatus status;
    } cases[] = {
        {"the commit fails once", false, withdrawal::StoreStatus::Stored},
        {"the commit fails on every run", true, withdrawal::StoreStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const withdrawal::RequestInput in = ethRequest(QStringLiteral("0xmine"), QStringLiteral("19:30:00"));
        const db::ConnectionPtr connection = database.NewConnection();
        const auto checkReferences = [&connection] {
            QSqlDatabase h = connection->handle();
            EXPECT_TRUE(h.isOpen() || h.open());
            EXPECT_TRUE(QSqlQuery(h).exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        };
        checkReferences();
        int begins = 0;
        database.setStatementObserver([&](const QString& sql, int) {
            // The rerun's begin on the rebuilt connection.
            if (sql.startsWith(QLatin1String("BEGIN")) && ++begins == 2 && c.failsAgain) checkReferences();
        });
        const int rebuilds = database.rebuildCount();
        QString error;
        {
            withdrawal::RequestClaim claim(database, connection, QStringLiteral("FTWithdrawal"), demo, QStringLiteral("ETH"));
            ASSERT_EQ(claim.status(), withdrawal::StoreCheck::Free);
            EXPECT_EQ(claim.store({withdrawal::withdrawalRow(in), withdrawal::feeRow(in)}, &error), c.status)
                << error.toStdString();
        }
        database.setStatementObserver(nullptr);
        EXPECT_EQ(database.rebuildCount(), rebuilds + 1);
        const QList<QStringList> expected = c.status == withdrawal::StoreStatus::Stored
                                                ? QList<QStringList>{columns(withdrawal::withdrawalRow(in)),
                                                                     columns(withdrawal::feeRow(in))}
                                                : QList<QStringList>{};
        EXPECT_EQ(requests(), expected);
        QSqlQuery clear(fixture->open());
        clear.prepare(QStringLiteral("delete from %1 where c11 in (?,?)").arg(table));
        for (const withdrawal::RequestRow& r : {withdrawal::withdrawalRow(in), withdrawal::feeRow(in)}) clear.addBindValue(r[10]);
        ASSERT_TRUE(clear.exec());
    }
}

// One time limit over the exchange calls of a fee purchase: none starts
// past it, and a call it cuts short answers nothing. Before any order nothing
// is bought and nothing stored, and the investor reads only that the exchange
// did not answer in time; after an order left, nothing is stored, and the
// investor reads what the orders sent brought.
TEST_F(WithdrawalFeeOrdersTest, ACallKeptFromStartingPastThePurchasesTimeLimitStoresNothing) {
    using withdrawal::SendStatus;
    setFeeCurrency(QStringLiteral("LTC"));
    rememberSeeded();
    ProgramState& s = ProgramState::current();
    withdrawal::Submission sub = oneEthFromFreeTrading();
    const struct Case {
        const char* name;
        const char* limitMs;
        SendStatus status;
        int orders;   // orders the exchange received
        bool slowTickers = false;  // the tickers are answered long after the limit
    } cases[] = {
        {"no time at all", "0", SendStatus::OutOfTime, 0},
        // Its own answer came: what it brought is known and named.
        {"the first order outlasts the limit", "400", SendStatus::OutOfTime, 1},
        {"the limit passes inside the tickers read", "400", SendStatus::OutOfTime, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigWith config({{QStringLiteral("withdrawal/fee_purchase_ms"), QString::fromLatin1(c.limitMs)}});
        if (c.slowTickers)
            ex.setTrap(ex.path(QStringLiteral("markets/tickers")), testing_support::SandboxTrap::delay(3000));
        const int orders0 = ordersReceived();
        QStringList placed;
        const auto place = [&](const withdrawal::FeeOrder& o) {
            placed << o.caption;
            TQuillmontApi api;
            withdrawal::FeeOrderResult r;
            r.sent = {o.coin + QLatin1Char('-') + o.quote, QStringLiteral("SELL"), o.quantity, platform::ReadClocks()};
            api.Sell(kFtKey, fttest::kFtSecret, r.sent.market, QStringLiteral("MARKET"), o.quantity,
                     QStringLiteral("IMMEDIATE_OR_CANCEL"), QString());
            r.outcome = api.lastOrderOutcome();
            r.order = api.lastOrder();
            // The order window closes after the limit has passed.
            const auto* deadline = exchange::CallDeadline::current();
            EXPECT_NE(deadline, nullptr);
            QElapsedTimer waited;
            waited.start();
            while (deadline && !deadline->passed() && waited.elapsed() < QString::fromLatin1(c.limitMs).toInt() + 1000)
                QThread::msleep(20);
            return r;
        };
        const withdrawal::SubmissionOutcome out =
            withdrawal::submitRequest(database, *s.Investor.snapshot(), *s.Options.snapshot(), sub, place);
        ex.clearTraps();
        EXPECT_EQ(out.status, c.status) << out.answer.toStdString();
        EXPECT_EQ(ordersReceived(), orders0 + c.orders);
        EXPECT_EQ(placed.size(), c.orders);
        EXPECT_TRUE(out.answer.startsWith(withdrawal::kOutOfTime)) << out.answer.toStdString();
        if (c.orders == 0) EXPECT_EQ(out.answer, withdrawal::kOutOfTime);
        if (c.orders > 0)
            EXPECT_TRUE(out.answer.contains(QStringLiteral("What was already bought for the fee stays on your account: "
                                                           "0.02 ETH exchanged for")))
                << out.answer.toStdString();
        EXPECT_TRUE(requests().isEmpty());
    }
}
