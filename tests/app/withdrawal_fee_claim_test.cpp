// A free-trading withdrawal whose fee is bought on the account while other
// clients of the same investor act: the demo investor withdraws 25 % of his
// LTC (Free trading, the LTC market, "Deposit - Withdraw", Withdraw, the
// mailed code, the withdrawal window, "Send withdrawal request", Yes), and the
// exchange's record of what it received shows which orders went out.
//
// - Another client of the demo investor sends the same request first: its
//   request is claimed before its fee order, so the investor's Yes during
//   that order waits for it, reads that a request of LTC is pending and
//   sends no order.
// - Another client sells LTC on the same account while the investor's fee
//   order runs: the fee stored is what the investor's own order brought, as
//   the exchange answered for that order, not the account's change.
// - A fee order whose answer is lost after a stored request's fee order of
//   the same quantity: its look-up never takes the earlier order for it.
// - The balance read after the fee order finds less of the coin than typed:
//   the request is stored for what is left and says so, or, with nothing
//   left, nothing is stored.
// - A fee order's look-up waits for the exchange off the window thread.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/investor.h"
#include "core/schema.h"
#include "exchange/quillmont_api.h"
#include "funds/withdrawal_fee.h"
#include "funds/withdrawal_request.h"
#include "funds/withdrawal_submission.h"
#include "funds/withdrawal_window.h"
#include "shell/product_menu_windows.h"
#include "support/threads.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"
#include "trading/order_lists.h"
#include "trading/order_outcome.h"
#include "trading/order_window.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace apptest {
namespace {

const QString kWithdrawalColumns = QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12");
const QString kDestination = QStringLiteral("LdemoExternalLitecoinAddress0001");

QStringList columns(const withdrawal::RequestRow& row) { return QStringList(row.begin(), row.end()); }

class WithdrawalFeeClaim : public Journeys {
protected:
    QString table() const { return db::Schema::physicalName(QStringLiteral("FTWithdrawal")); }
    // The request rows stored after the id `after`, each column as stored.
    QList<StoredRow> rowsAfter(qint64 after) {
        return testing_support::storedRows(fixture.open(), table(), kWithdrawalColumns, QStringLiteral("id > ?"), {after});
    }

    // The demo investor, signed in, withdraws 25 % of his free-trading LTC
    // to an external address (Free trading, Balance, the LTC row, Withdraw,
    // the mailed code): `beforeSend` runs in the withdrawal window once the
    // share is chosen, then "Send withdrawal request" (the question is
    // answered Yes).
    void withdrawLtcFromFreeTrading(const std::function<void(WithdrawalWindow*)>& beforeSend) {
        withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
            EXPECT_TRUE(click(w->external.caption));
            EXPECT_TRUE(retype(w->Edit1, kDestination));
            EXPECT_TRUE(click(w->shareButtons[0]));
            EXPECT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
            shown = {w->Label26->text(), w->Label13->text(), w->Label6->text(), w->amount()};
            if (beforeSend) beforeSend(w);
            EXPECT_TRUE(click(w->send.caption));
        });
    }

    // A case of a table starts afresh on the free-trading account `ft`: five
    // minutes on, 20 LTC to withdraw, no earlier fee order left unresolved.
    void startCase(const testing_support::DemoSandboxAccount& ft) {
        fakes().clock.advance(300);
        ex.exchange().setBalance(ft.key, QStringLiteral("LTC"), Decimal(20), Decimal(20));
        platform::forms().get<TForm78>()->unresolved.clear();
    }

    // The fee lines of the withdrawal window when Send ran.
    struct Shown {
        QString serviceFee, blockchainFee, total;
        Decimal amount;
    } shown;

    // The investor withdraws 2 LTC from his free-trading account to an
    // external address ("Send withdrawal request", Yes).
    void withdrawTwoLtc() {
        withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
            EXPECT_TRUE(click(w->external.caption));
            EXPECT_TRUE(retype(w->Edit1, kDestination));
            EXPECT_TRUE(retype(w->NumberBox1, QStringLiteral("2")));
            EXPECT_EQ(w->amount(), Decimal(2));
            shown = {w->Label26->text(), w->Label13->text(), w->Label6->text(), w->amount()};
            EXPECT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
            EXPECT_TRUE(click(w->send.caption));
        });
    }

    // The program's configuration from now on, with `changes`.
    static void configureWith(const QMap<QString, QString>& changes) {
        QMap<QString, QString> values;
        const platform::Config& config = platform::Config::current();
        for (const QString& k : config.keys()) values.insert(k, config.text(k));
        for (auto it = changes.begin(); it != changes.end(); ++it) values.insert(it.key(), it.value());
        platform::Config::setCurrent(platform::Config::fromValues(values, config.baseDir()));
    }
};

// An order as its POST body sent it.
exchange::SentOrder sentOf(const testing_support::SandboxRequest& order) {
    const QJsonObject body = QJsonDocument::fromJson(order.body).object();
    return {body.value(QStringLiteral("marketSymbol")).toString(), body.value(QStringLiteral("direction")).toString(),
            body.value(QStringLiteral("quantity")).toString(), {}};
}

// What an order brought, as the exchange answered for it.
Decimal brought(const testing_support::SandboxRequest& order) {
    const QJsonObject o = QJsonDocument::fromJson(order.answer).object();
    const Decimal proceeds = *Decimal::parse(o.value(QStringLiteral("proceeds")).toString());
    const Decimal commission = *Decimal::parse(o.value(QStringLiteral("commission")).toString());
    return o.value(QStringLiteral("direction")).toString() == QLatin1String("SELL")
               ? proceeds - commission
               : *Decimal::parse(o.value(QStringLiteral("fillQuantity")).toString());
}

} // namespace

// Client A of the demo investor sends the same request first; its fee order
// goes out while the investor, in this client, answers Yes. The investor's
// request waits for A's claim, then finds A's request pending: he reads that
// answer, and the exchange received A's order only. A's two rows are the
// only ones stored, and A's fee is what A's own order brought.
TEST_F(WithdrawalFeeClaim, ASecondClientAnsweringYesDuringTheFirstOnesOrderSendsNoOrderAndReadsPending) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const qint64 seeded = maxId(table());
    const RInvestor investor = *running->Investor.snapshot();
    const ROptions options = *running->Options.snapshot();
    const qsizetype requests0 = ex.requests().size();

    // A waits inside its first fee order, its request claimed, until this
    // client's send has begun its own claim; then A's order goes out.
    std::mutex m;
    std::condition_variable changed;
    bool aInOrder = false, bClaims = false;
    const std::chrono::milliseconds limit(testing_support::stepLimitMs() / 2);
    withdrawal::SubmissionOutcome a;
    QStringList aOrders;
    db::Database own;   // client A's connections, opened on A's thread
    fixture.configure(own);
    QThread* clientA = nullptr;
    std::atomic<bool> sendClicked{false};
    QThread* const windowThread = QThread::currentThread();
    database().setStatementObserver([&](const QString& sql, int) {
        if (!sendClicked || QThread::currentThread() != windowThread || !sql.startsWith(QLatin1String("BEGIN"))) return;
        std::lock_guard l(m);
        bClaims = true;
        changed.notify_all();
    });
    withdrawLtcFromFreeTrading([&](WithdrawalWindow* w) {
        withdrawal::Submission sub;
        sub.product = QStringLiteral("FT");
        sub.coin = w->Coin;
        sub.amount = shown.amount;
        sub.serviceFee = shown.serviceFee;
        sub.blockchainFee = shown.blockchainFee;
        sub.total = shown.total;
        sub.address = kDestination;
        sub.ak = investor.AK_FT_ReadTrade;
        sub.sc = investor.SC_FT_ReadTrade;
        clientA = testing_support::startThread([&, sub] {
            own.OpenWorkingConnections();
            const ApiKeyPair pair = UnwrapKeyPair(investor.prefix, sub.ak, sub.sc);
            const withdrawal::PlaceFeeOrder place = [&](const withdrawal::FeeOrder& o) {
                {
                    std::unique_lock l(m);
                    aInOrder = true;
                    changed.notify_all();
                    if (!changed.wait_for(l, limit, [&] { return bClaims; }))
                        ADD_FAILURE() << "the investor's send never began its claim while A's order waited";
                }
                TQuillmontApi api;
                withdrawal::FeeOrderResult r;
                const QString market = o.coin + QLatin1Char('-') + o.quote;
                if (o.sell)
                    api.Sell(pair.key, pair.secret, market, QStringLiteral("MARKET"), o.quantity,
                             QStringLiteral("IMMEDIATE_OR_CANCEL"), QString());
                else
                    api.Buy(pair.key, pair.secret, market, QStringLiteral("MARKET"), o.quantity,
                            QStringLiteral("IMMEDIATE_OR_CANCEL"), QString());
                r.outcome = api.lastOrderOutcome();
                r.order = api.lastOrder();
                aOrders << o.caption + QLatin1Char(' ') + market;
                return r;
            };
            a = withdrawal::submitRequest(own, investor, options, sub, place);
            own.releaseConnections();
        });
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard l(m);
            return aInOrder;
        }, 20000)) << "client A never reached its fee order";
        sendClicked = true;
    });
    database().setStatementObserver(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(clientA, nullptr);
    ASSERT_TRUE(testing_support::joinThread(clientA, 30000));

    ASSERT_EQ(a.status, withdrawal::SendStatus::Stored) << a.answer.toStdString();
    EXPECT_EQ(aOrders, QStringList{QStringLiteral("SELL LTC LTC-BTC")});
    EXPECT_TRUE(fakes().dialogs.texts().contains(trading::pendingWithdrawalText())) << said();
    EXPECT_FALSE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();
    // The exchange received A's order and nothing of the investor's.
    const auto orders = ordersSince(requests0);
    ASSERT_EQ(orders.size(), 1) << said();
    EXPECT_EQ(QJsonDocument::fromJson(orders[0].body).object().value(QStringLiteral("marketSymbol")).toString(),
              QStringLiteral("LTC-BTC"));
    // A's request, both rows as A stored them, each column text; its fee what its order brought.
    const QList<StoredRow> rows = rowsAfter(seeded);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], testing_support::storedTexts(columns(withdrawal::withdrawalRow(a.stored))));
    EXPECT_EQ(rows[1], testing_support::storedTexts(columns(withdrawal::feeRow(a.stored))));
    EXPECT_EQ(a.stored.fee, withdrawal::reducedFee(brought(orders[0]), QStringLiteral("FT")));
}

// While the investor's fee order (SELL LTC for BTC) runs, another client of
// his sells LTC for BTC on the same account. The fee row carries what the
// investor's own order brought, as the exchange answered for it, not the
// BTC the account gained meanwhile.
TEST_F(WithdrawalFeeClaim, TheFeeIsWhatItsOwnOrderBroughtWhileAnotherClientSellsOnTheAccount) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const qint64 seeded = maxId(table());
    const qsizetype requests0 = ex.requests().size();
    const testing_support::DemoSandboxAccount ft = testing_support::demoSandboxAccount(1);
    const Decimal btc0 = ex.exchange().available(ft.key, QStringLiteral("BTC"));
    onModal[QStringLiteral("Form78")] = [&](QDialog* d) {
        auto* order = static_cast<OrderWindow*>(d);
        EXPECT_TRUE(waitUntil([order] { return order->sent(); }, 10000));
        TQuillmontApi other;
        EXPECT_TRUE(other.Sell(ft.key, ft.secret, QStringLiteral("LTC-BTC"), QStringLiteral("MARKET"), QStringLiteral("2"),
                               QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
        return int(QDialog::Accepted);
    };
    withdrawLtcFromFreeTrading({});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();

    const auto orders = ordersSince(requests0);
    ASSERT_EQ(orders.size(), 2) << said();  // the investor's fee order, then the other client's sale
    const Decimal own = brought(orders[0]);
    const Decimal gained = ex.exchange().available(ft.key, QStringLiteral("BTC")) - btc0;
    ASSERT_GT(gained, own);  // the account gained the other sale too
    const QList<StoredRow> rows = rowsAfter(seeded);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].value(2).type, QStringLiteral("text"));
    EXPECT_EQ(Decipher(rows[1].value(2).value), MyFloatToStr(withdrawal::reducedFee(own, QStringLiteral("FT"))));
    EXPECT_EQ(Decipher(rows[1].value(1).value), QStringLiteral("BTC"));
    EXPECT_EQ(Decipher(rows[0].value(3).value), kDestination);
}

// The exchange answers the investor's second fee order only after 20
// seconds, while another investor's client stores a request. The purchase
// makes no exchange call past its time limit (the second order's own time
// limit is cut to what is left), so the claim ends in time for the other
// client's write, which waited for it, to be stored. What the investor's
// orders brought is then unknown: nothing of his request is stored, and he
// reads which orders were sent and for what quantity. The order windows'
// activity rows, logged while the claim held the database, are stored in
// order with the times they were logged at, not with the clock the claim
// froze.
TEST_F(WithdrawalFeeClaim, AnotherClientsWriteDuringASlowFeePurchaseIsStoredAndTheOrderWindowsRowsKeepTheirTimes) {
    // The fee coin is ETH: SELL LTC for BTC, then BUY ETH with it.
    run(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()),
        {Encipher(QStringLiteral("ETH")), QStringLiteral("M_E9")});
    {
        QMap<QString, QString> values;
        const platform::Config& config = platform::Config::current();
        for (const QString& k : config.keys()) values.insert(k, config.text(k));
        values.insert(QStringLiteral("withdrawal/fee_purchase_ms"), QStringLiteral("9000"));
        values.insert(QStringLiteral("withdrawal/fee_purchase_reserve_ms"), QStringLiteral("5000"));
        platform::Config::setCurrent(platform::Config::fromValues(values, config.baseDir()));
    }
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    // The service's clock and the PC's, as the claim begins.
    const QDateTime t0(QDate(2026, 5, 4), QTime(10, 20, 30));
    fakes().clock.set(t0);
    {
        QSqlDatabase d = fixture.open();
        devdb::WriteClock(d, t0);
    }
    const QString logTable = db::Schema::physicalName(QStringLiteral("LogTable"));
    const qint64 seeded = maxId(table()), logged = maxId(logTable);
    const qsizetype requests0 = ex.requests().size();

    // Another investor's client: a thread and connections of its own.
    db::Database other;
    fixture.configure(other);
    other.setTimeoutMs(16000);
    withdrawal::StoreStatus otherStored = withdrawal::StoreStatus::NoConnection;
    QThread* otherClient = nullptr;
    onModal[QStringLiteral("Form78")] = [&](QDialog* d) {
        auto* order = static_cast<OrderWindow*>(d);
        EXPECT_TRUE(waitUntil([order] { return order->sent(); }, 10000));
        otherClient = testing_support::startThread([&] {
            other.OpenWorkingConnections();
            withdrawal::RequestInput in;
            in.loginKey = investor::loginKey(QStringLiteral("payer"));
            in.login = QStringLiteral("payer");
            in.coin = QStringLiteral("ADA");
            in.feeCurrency = QStringLiteral("ETH");
            in.amount = Decimal(10);
            in.fee = Decimal(1);
            in.address = QStringLiteral("addr-of-payer");
            in.serverDate = QStringLiteral("04.05.2026");
            in.serverTime = QStringLiteral("10:20:31");
            otherStored = withdrawal::storeRequestRows(other, other.CON_4, QStringLiteral("SBWithdrawal"),
                                                       {withdrawal::withdrawalRow(in), withdrawal::feeRow(in)});
            other.releaseConnections();
        });
        // A minute and a half passes on the PC; the next order's answer comes late.
        fakes().clock.advance(90);
        nextOrderMeets(testing_support::SandboxTrap::delay(20000));
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
        return int(QDialog::Accepted);
    };
    onModal[QStringLiteral("Form79")] = [&](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
        return int(QDialog::Accepted);
    };
    withdrawLtcFromFreeTrading({});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(otherClient, nullptr);
    ASSERT_TRUE(testing_support::joinThread(otherClient, 60000));
    EXPECT_EQ(otherStored, withdrawal::StoreStatus::Stored);

    // Both orders went out; the investor reads them, and nothing is stored.
    const auto orders = ordersSince(requests0);
    ASSERT_EQ(orders.size(), 2) << said();
    QList<exchange::SentOrder> sent;
    for (const auto& o : orders) sent << sentOf(o);
    EXPECT_EQ(sent[0].market + QLatin1Char(' ') + sent[1].market, QStringLiteral("LTC-BTC ETH-BTC"));
    // The late order is named as sent; what the first one brought, known
    // from its own answer, is named as kept.
    const QStringList told = fakes().dialogs.texts().filter(withdrawal::feeUnknownText({sent[1]}));
    ASSERT_EQ(told.size(), 1) << said();
    EXPECT_TRUE(told[0].contains(QStringLiteral("What was already bought for the fee stays on your account: ") +
                                 sent[0].quantity + QStringLiteral(" LTC exchanged for")))
        << said();
    EXPECT_FALSE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();
    EXPECT_TRUE(rowsAfter(seeded).isEmpty());

    // The order windows' rows: in the order logged, each at its own time.
    // The rows kept while the claim held are written by a worker once it
    // ended, which may still be writing them when the investor reads the
    // answer: they are read once both are there.
    QStringList rows;
    const auto readRows = [&] {
        rows.clear();
        for (const StoredRow& r : testing_support::storedRows(fixture.open(), logTable, QStringLiteral("c8,c6,c7,c10"),
                                                              QStringLiteral("id > ?"), {logged})) {
            const QString sentence = Decipher(r.value(0).value);
            if (sentence != QLatin1String("Sell window opened") && sentence != QLatin1String("Buy window opened"))
                continue;
            rows << QStringList{sentence, Decipher(r.value(1).value), Decipher(r.value(2).value), r.value(2).type,
                                r.value(3).value, r.value(3).type}
                        .join(QLatin1Char('|'));
        }
        return rows.size() >= 2;
    };
    EXPECT_TRUE(waitUntil(readRows, testing_support::stepLimitMs())) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Sell window opened|04.05.2026|10:20:30|text|2026|integer"),
                                 QStringLiteral("Buy window opened|04.05.2026|10:22:00|text|2026|integer")}));
}

// The exchange takes the investor's fee order (SELL LTC for BTC) and
// answers it as not closed yet, with no figures, and no read of the order by
// its id answers within the purchase's time limit. What it brought is not
// known: nothing is stored, and he reads the order as sent, never that the
// fee could not be bought. Send again asks first, naming that order as it
// now stands; No sends nothing. Send once more and Yes: the request goes
// with the fee its new order brought, each column stored as text.
TEST_F(WithdrawalFeeClaim, AFeeOrderNotClosedInTimeIsUnknownAndTheNextSendAsksFirst) {
    configureWith({{QStringLiteral("withdrawal/fee_purchase_ms"),
                    QString::number(4000 * std::clamp(testing_support::stepLimitMs() / 40000, 1, 4))}});
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const qint64 seeded = maxId(table());
    const qsizetype requests0 = ex.requests().size();
    // The order's answer: open, nothing filled yet.
    testing_support::SandboxTrap open = testing_support::SandboxTrap::rewrite(
        {{QStringLiteral("status"), QStringLiteral("OPEN")}, {QStringLiteral("fillQuantity"), QStringLiteral("0")},
         {QStringLiteral("proceeds"), QStringLiteral("0")}, {QStringLiteral("commission"), QStringLiteral("0")}});
    open.times = 1;
    // Once the order is answered, every read of it by its id fails.
    bool readsFail = true;
    onModal[QStringLiteral("Form78")] = [&](QDialog* d) {
        auto* order = static_cast<OrderWindow*>(d);
        EXPECT_TRUE(waitUntil([order] { return order->sent(); }, 10000));
        if (readsFail && !order->placedOrder().ID.isEmpty()) {
            testing_support::SandboxTrap byId = testing_support::SandboxTrap::answer(503);
            byId.method = "GET";
            ex.setTrap(ex.path(QStringLiteral("orders/") + order->placedOrder().ID), byId);
        }
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
        return int(QDialog::Accepted);
    };
    withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
        ASSERT_TRUE(click(w->external.caption));
        ASSERT_TRUE(retype(w->Edit1, kDestination));
        ASSERT_TRUE(click(w->shareButtons[0]));
        ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        ex.setTrap(ex.path(QStringLiteral("orders")), open);
        const qsizetype told0 = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(w->send.caption));
        ex.clearTraps();
        readsFail = false;
        const auto first = ordersSince(requests0);
        ASSERT_EQ(first.size(), 1) << said();
        const exchange::SentOrder sent = sentOf(first[0]);
        EXPECT_EQ(fakes().dialogs.texts().mid(told0), QStringList{withdrawal::feeUnknownText({sent})}) << said();
        EXPECT_TRUE(fakes().dialogs.texts().mid(told0).value(0).contains(trading::describeOrder(sent))) << said();
        EXPECT_TRUE(rowsAfter(seeded).isEmpty());
        ASSERT_TRUE(w->isVisible());

        // Send again, once the balance the fee order moved is read again
        // (Send waits for it): asked about the earlier order first; No.
        ASSERT_TRUE(testing_support::waitForWindowReads());
        ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        const qsizetype asked0 = fakes().dialogs.questions().size();
        const qsizetype told1 = fakes().dialogs.texts().size();
        fakes().dialogs.answerNext(false);
        ASSERT_TRUE(click(w->send.caption));
        const QStringList asked = fakes().dialogs.questions().mid(asked0);
        ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(asked[0].contains(trading::describeOrder(sent))) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].endsWith(QStringLiteral("Are You sure You want to place another order on LTC-BTC ???")))
            << asked[0].toStdString();
        EXPECT_EQ(fakes().dialogs.texts().size(), told1) << said();
        EXPECT_EQ(ordersSince(requests0).size(), 1) << said();
        EXPECT_TRUE(rowsAfter(seeded).isEmpty());
        ASSERT_TRUE(w->isVisible());

        // Once more, and Yes (asked again unless the look-up found the
        // earlier order, which the question then named as placed): the request goes.
        ASSERT_TRUE(click(w->send.caption));
        EXPECT_TRUE(fakes().dialogs.questions().constLast().startsWith(QStringLiteral("Are You sure You want to withdraw ")))
            << fakes().dialogs.questions().join(QLatin1Char('|')).toStdString();
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();
    const auto orders = ordersSince(requests0);
    ASSERT_EQ(orders.size(), 2) << said();
    const QList<StoredRow> rows = rowsAfter(seeded);
    ASSERT_EQ(rows.size(), 2);
    for (const StoredRow& row : rows)
        for (const Stored& column : row) EXPECT_EQ(column.type, QStringLiteral("text"));
    EXPECT_EQ(Decipher(rows[0].value(3).value), kDestination);
    EXPECT_EQ(Decipher(rows[1].value(1).value), QStringLiteral("BTC"));
    EXPECT_EQ(Decipher(rows[1].value(2).value), MyFloatToStr(withdrawal::reducedFee(brought(orders[1]), QStringLiteral("FT"))));
}

// The investor withdraws 2 LTC; once the service has dealt with that request
// he withdraws 2 LTC again, and again: each fee order is the same SELL of the
// same quantity as the stored request's. The later fee orders are lost
// (their POST dropped, or answered 503) and the exchange placed nothing: the
// look-up never takes the stored request's fee order for them, so nothing is
// stored and the investor reads the order as sent. So also in a fresh client
// (the program restarted a minute and a half later), which knows none of his
// orders: the stored request's fee order was created before the send, on
// the exchange's clock (half a minute ahead of the client's, which only the
// exchange's answers tell).
TEST_F(WithdrawalFeeClaim, AFeeOrderLostAfterAStoredOneOfTheSameQuantityStoresNothingAndNamesTheOrder) {
    using testing_support::SandboxTrap;
    answersFromTheStart([&] { ex.exchange().setClock([] { return platform::Now().toUTC().addSecs(30); }); });
    ASSERT_FALSE(HasFatalFailure());
    fakes().clock.advance(0);  // the client's clock moves only as the test moves it
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    // The SELL window sends as it shows and closes itself.
    onModal[QStringLiteral("Form78")] = [](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
        return int(QDialog::Accepted);
    };
    const auto feeOrderSince = [&](qsizetype from) {
        const auto orders = ordersSince(from);
        EXPECT_EQ(orders.size(), 1) << said();
        if (orders.isEmpty()) return exchange::SentOrder();
        const QJsonObject body = QJsonDocument::fromJson(orders[0].body).object();
        return exchange::SentOrder{body.value(QStringLiteral("marketSymbol")).toString(),
                                   body.value(QStringLiteral("direction")).toString(),
                                   body.value(QStringLiteral("quantity")).toString(), {}};
    };
    const qint64 seeded = maxId(table());
    const qsizetype requests0 = ex.requests().size();
    const qsizetype said0 = fakes().dialogs.texts().size();
    ASSERT_NO_FATAL_FAILURE(withdrawTwoLtc());
    ASSERT_TRUE(saysSince(said0, QStringLiteral("Withdrawal request sent"))) << said();
    const exchange::SentOrder stored = feeOrderSince(requests0);
    ASSERT_EQ(stored.market + QLatin1Char(' ') + stored.direction, QStringLiteral("LTC-BTC SELL"));
    ASSERT_EQ(rowsAfter(seeded).size(), 2);
    // The service has dealt with the request: the coin is free again.
    run(QStringLiteral("update %1 set c10=? where id > ?").arg(table()), {Encipher(QStringLiteral("completed")), seeded});

    const struct Case {
        const char* name;
        SandboxTrap answer;
        bool restart = false;  // in a fresh client, 90 s after the stored request's fee order
    } cases[] = {
        {"the POST dropped", SandboxTrap::drop()},
        {"answered 503, nothing placed", SandboxTrap::answer(503)},
        {"a fresh client, answered 503, nothing placed", SandboxTrap::answer(503), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restart) {
            fakes().clock.advance(90);
            signInAs(QStringLiteral("demo"), devdb::Demo().password);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_FALSE(exchange::ExchangeCaches::current().knownOrders.knows(
                keys[1], QJsonDocument::fromJson(ordersSince(requests0).first().answer).object().value(QStringLiteral("id")).toString()))
                << "not a fresh client";
        }
        const qint64 before = maxId(table());
        const qsizetype requests1 = ex.requests().size();
        const qsizetype said1 = fakes().dialogs.texts().size();
        const qsizetype held = ex.exchange().closedOrders(keys[1]).size() + ex.exchange().openOrders(keys[1]).size();
        nextOrderMeets(c.answer);
        ASSERT_NO_FATAL_FAILURE(withdrawTwoLtc());
        const exchange::SentOrder sent = feeOrderSince(requests1);
        ASSERT_EQ(sent, stored);
        EXPECT_EQ(ex.exchange().closedOrders(keys[1]).size() + ex.exchange().openOrders(keys[1]).size(), held);
        const QStringList told = fakes().dialogs.texts().mid(said1);
        EXPECT_EQ(told.filter(withdrawal::feeUnknownText({sent})).size(), 1) << said();
        EXPECT_FALSE(told.contains(QStringLiteral("Withdrawal request sent"))) << said();
        EXPECT_TRUE(rowsAfter(before).isEmpty());
        ex.clearTraps();
    }
}

// The investor withdraws 2 LTC; once his fee order (SELL LTC for BTC) went
// out, the balance read that caps the amount finds less LTC: another client
// of his sold or sent it meanwhile, or the exchange's list leaves the coin
// out. With none left, or no more than the blockchain fee, no request that
// sends nothing is stored (it would hold the coin as pending), no mail goes
// out, and he reads that nothing is left to withdraw and what the fee order
// brought, which stays on the account. With 1.5 LTC left, the request is
// stored for 1.5 LTC and the final message names 1.5 LTC, not the 2 typed.
// The mail has one form, capped or not: "Quantity" is what the request
// sends without its fees (the amount stored less the blockchain fee: 2 LTC
// when nothing is capped) and the blockchain fee is listed once, as its own line.
TEST_F(WithdrawalFeeClaim, TheBalanceAfterTheFeeOrderCapsTheRequestAndWithNothingLeftNothingIsStored) {
    using testing_support::SandboxTrap;
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const testing_support::DemoSandboxAccount ft = testing_support::demoSandboxAccount(1);
    const QString ltc = QStringLiteral("LTC");
    const struct Case {
        const char* name;
        std::function<void()> afterOrder;  // once the fee order went out
        std::optional<Decimal> left;       // the request stored for this much, capped; none: nothing stored
        bool capped = true;                // else stored as asked: 2 LTC and the blockchain fee
    } cases[] = {
        {"the balance list without LTC",
         [&] {
             SandboxTrap withoutLtc =
                 SandboxTrap::answer(200, R"([{"currencySymbol":"BTC","total":"1.5","available":"1.5"}])");
             withoutLtc.method = "GET";
             ex.setTrap(ex.path(QStringLiteral("balances")), withoutLtc);
         },
         std::nullopt},
        {"0 LTC available", [&] { ex.exchange().setBalance(ft.key, ltc, Decimal(), Decimal()); }, std::nullopt},
        {"only the blockchain fee available",
         [&] {
             const Decimal fee = withdrawal::lineValue(shown.blockchainFee);
             ex.exchange().setBalance(ft.key, ltc, fee, fee);
         },
         std::nullopt},
        {"1.5 LTC available, 2 typed",
         [&] { ex.exchange().setBalance(ft.key, ltc, *Decimal::parse(u"1.5"), *Decimal::parse(u"1.5")); },
         *Decimal::parse(u"1.5")},
        {"20 LTC available, 2 typed", [] {}, Decimal(2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ex.exchange().setBalance(ft.key, ltc, Decimal(20), Decimal(20));
        const qint64 before = maxId(table());
        const qsizetype requests1 = ex.requests().size();
        const qsizetype said1 = fakes().dialogs.texts().size();
        const qsizetype mails1 = confirmationMails().size();
        onModal[QStringLiteral("Form78")] = [&](QDialog* d) {
            auto* order = static_cast<OrderWindow*>(d);
            EXPECT_TRUE(waitUntil([order] { return order->sent(); }, 10000));
            c.afterOrder();
            EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
            return int(QDialog::Accepted);
        };
        ASSERT_NO_FATAL_FAILURE(withdrawTwoLtc());
        ex.clearTraps();
        const auto orders = ordersSince(requests1);
        ASSERT_EQ(orders.size(), 1) << said();
        const QStringList told = fakes().dialogs.texts().mid(said1);
        const QList<StoredRow> rows = rowsAfter(before);
        if (!c.left) {
            // What the fee order brought, from its own answer.
            const QJsonObject answer = QJsonDocument::fromJson(orders[0].answer).object();
            const withdrawal::Conversion sold{
                *Decimal::parse(answer.value(QStringLiteral("fillQuantity")).toString()), ltc, brought(orders[0]),
                QStringLiteral("BTC")};
            EXPECT_EQ(told, QStringList{withdrawal::withFeeKept(withdrawal::nothingLeftText(ltc), {sold})}) << said();
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(confirmationMails().size(), mails1);
            continue;
        }
        // Stored for what is left (or as asked), each column as text; told that amount.
        const Decimal blockchainFee = withdrawal::lineValue(shown.blockchainFee);
        ASSERT_GT(blockchainFee, Decimal());
        const Decimal stored = c.capped ? *c.left : *c.left + blockchainFee;
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].value(2).type, QStringLiteral("text"));
        EXPECT_EQ(Decipher(rows[0].value(2).value), MyFloatToStr(stored));
        if (c.capped) {
            EXPECT_EQ(told, QStringList{withdrawal::sentCappedText(*c.left, ltc)}) << said();
            EXPECT_TRUE(told.value(0).contains(QStringLiteral(" 1.5 LTC"))) << said();
        } else {
            EXPECT_EQ(told, QStringList{QStringLiteral("Withdrawal request sent")}) << said();
        }
        // The mail: what the request sends without its fees, and each fee once.
        ASSERT_TRUE(waitUntil([&] { return confirmationMails().size() == mails1 + 1; }, 20000));
        const QString mail = confirmationMails().constLast();
        const QString quantity = MyFloatToStr(stored - blockchainFee);
        EXPECT_TRUE(mail.contains(QStringLiteral("\r\nQuantity : ") + quantity + QStringLiteral(" LTC\r\n"))) << mail.toStdString();
        EXPECT_EQ(mail.count(QStringLiteral("Blockchain fee : ") + shown.blockchainFee + QStringLiteral(" LTC\r\n")), 1)
            << mail.toStdString();
        EXPECT_EQ(mail.count(QStringLiteral("Quillmont fee : ") + shown.serviceFee + QStringLiteral(" LTC\r\n")), 1)
            << mail.toStdString();
        if (c.capped) EXPECT_FALSE(mail.contains(QStringLiteral("Quantity : 1.5 LTC"))) << mail.toStdString();
        else EXPECT_TRUE(mail.contains(QStringLiteral("Quantity : 2 LTC\r\n"))) << mail.toStdString();
        // The service pays it out: the next case may request LTC again.
        QSqlQuery paid(fixture.open());
        paid.prepare(QStringLiteral("update %1 set c10=? where id > ?").arg(table()));
        paid.addBindValue(Encipher(QStringLiteral("closed")));
        paid.addBindValue(before);
        ASSERT_TRUE(paid.exec());
    }
}

// Another client of the demo investor sells the service fee's LTC on the
// free-trading account; 8 s or 16 s later the investor's own fee order (the
// same SELL) is answered 503 without being placed, and its look-up meets:
// - its list of open orders made at once and held on its way 10 s or 21 s,
//   well inside the time limit;
// - every answer's Date 30 s or an hour behind (a proxy), after honest ones;
// - or the order is placed and its answer names the other client's order,
//   that answer's own Date an hour behind.
// The other client's order is never taken for his: nothing is stored, no
// mail goes out, and he reads the order as sent. With every answer's Date a
// day ahead, the order the exchange places and answers is his own: the
// request is stored with the fee it brought.
TEST_F(WithdrawalFeeClaim, AFeeOrdersLookUpNeverTakesAnotherClientsOrderForALateAnswerOrAMovedDate) {
    using testing_support::SandboxTrap;
    fakes().clock.advance(0);  // the client's clock moves only as the test moves it
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const testing_support::DemoSandboxAccount ft = testing_support::demoSandboxAccount(1);
    const QString openOrders = ex.path(QStringLiteral("orders/open"));
    const struct Case {
        const char* name;
        int heldS;             // the look-up's open orders held this long on their way (0: not held)
        int otherBeforeS;      // the other client's order this long before the investor's
        qint64 shiftMs;        // every answer's Date moved this far
        qint64 answerShiftMs;  // the order placed, its answer naming the other order, its Date moved this far
        bool stored;
    } cases[] = {
        {"the look-up's open orders held 10 s, the other order 8 s before", 10, 8, 0, 0, false},
        {"the look-up's open orders held 21 s, the other order 16 s before", 21, 16, 0, 0, false},
        {"every Date 30 s behind", 0, 16, -30000, 0, false},
        {"every Date an hour behind", 0, 16, -3600000, 0, false},
        {"the answer names the other order 18 s before, its Date an hour behind", 0, 18, 0, -3600000, false},
        {"every Date a day ahead: the order placed and answered", 0, 16, 86400000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase(ft);
        const qint64 before = maxId(table());
        const qsizetype requests1 = ex.requests().size();
        const qsizetype said1 = fakes().dialogs.texts().size();
        const qsizetype mails1 = confirmationMails().size();
        // Once the fee order's window has closed, the look-up's list of open
        // orders is held on its way; the network lets it go heldS later.
        testing_support::HeldRead lookUp(ex, openOrders, [&] { fakes().clock.advance(c.heldS); });
        onModal[QStringLiteral("Form78")] = [&](QDialog* d) {
            EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
            if (c.heldS > 0) lookUp.arm();
            return int(QDialog::Accepted);
        };
        withdrawLtcFromFreeTrading([&](WithdrawalWindow*) {
            exchange::ExchangeCaches its;
            TQuillmontApi other;
            other.useCaches(&its);
            ASSERT_TRUE(other.Sell(ft.key, ft.secret, QStringLiteral("LTC-BTC"), QStringLiteral("MARKET"), shown.serviceFee,
                                   QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
            const TPlacedOrder others = other.lastOrder();
            ASSERT_FALSE(others.ID.isEmpty());
            fakes().clock.advance(c.otherBeforeS);
            ex.exchange().setDateShift(c.shiftMs);
            if (c.stored) return;
            SandboxTrap lost = SandboxTrap::answer(503);
            if (c.answerShiftMs != 0) {
                // The investor's order placed, its answer the other order's.
                lost = SandboxTrap::rewrite({{QStringLiteral("id"), others.ID},
                                             {QStringLiteral("createdAt"), sandbox::timeText(others.createdAt)},
                                             {QStringLiteral("fillQuantity"), others.FillQuantity},
                                             {QStringLiteral("proceeds"), others.Proceeds},
                                             {QStringLiteral("commission"), others.Commission}});
                lost.dateShiftMs = c.answerShiftMs;
            }
            nextOrderMeets(lost);
        });
        lookUp.stop();
        ex.clearTraps();
        ex.exchange().releaseHeld();
        ex.exchange().setDateShift(0);
        onModal.erase(QStringLiteral("Form78"));
        ASSERT_FALSE(HasFatalFailure());
        if (c.heldS > 0) {
            EXPECT_TRUE(lookUp.released()) << "the look-up's list was not held / " << said();
        }
        // The other client's order, then the investor's.
        const auto orders = ordersSince(requests1);
        ASSERT_EQ(orders.size(), 2) << said();
        const QStringList told = fakes().dialogs.texts().mid(said1);
        const QList<StoredRow> rows = rowsAfter(before);
        if (!c.stored) {
            EXPECT_EQ(told, QStringList{withdrawal::feeUnknownText({sentOf(orders[1])})}) << said();
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(confirmationMails().size(), mails1);
            continue;
        }
        EXPECT_EQ(orders[1].status, 201);
        EXPECT_EQ(told, QStringList{QStringLiteral("Withdrawal request sent")}) << said();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(Decipher(rows[1].value(2).value),
                  MyFloatToStr(withdrawal::reducedFee(brought(orders[1]), QStringLiteral("FT"))));
    }
}

// The exchange places the investor's fee order but answers it with an error,
// so the order is looked up on the account, and the exchange answers the
// look-up's list of open orders only after two seconds. Meanwhile the window
// thread runs its events (a timer of it ticks; the windows paint) while the
// busy window blocks input; then the order is found and the request stored
// with what it brought.
TEST_F(WithdrawalFeeClaim, AFeeOrdersLookUpWaitsForTheExchangeOffTheWindowThread) {
    using testing_support::SandboxTrap;
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const qint64 seeded = maxId(table());
    const qsizetype requests0 = ex.requests().size();
    constexpr int kLateMs = 2000;
    const QString openOrders = ex.path(QStringLiteral("orders/open"));
    const auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // From the end of the order window on, until the balance read after the
    // look-up: the requests from this one on are the look-up's.
    std::optional<qsizetype> lookUpFrom;
    onModal[QStringLiteral("Form78")] = [&](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
        SandboxTrap late = SandboxTrap::delay(kLateMs);
        late.method = "GET";
        ex.setTrap(openOrders, late);
        lookUpFrom = ex.requests().size();
        return int(QDialog::Accepted);
    };
    // Ticks of a window-thread timer while a list of open orders asked for
    // by the look-up is not answered yet.
    int ticksWhileLookUpWaits = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!lookUpFrom) return;
        const auto all = ex.requests();
        bool waiting = false;
        for (qsizetype i = *lookUpFrom; i < all.size(); ++i) {
            if (all[i].path == ex.path(QStringLiteral("balances"))) return;  // past the look-up
            if (all[i].method == "GET" && all[i].path == openOrders && nowMs() < all[i].receivedMs + kLateMs - 50)
                waiting = true;
        }
        if (waiting) ++ticksWhileLookUpWaits;
    });
    withdrawLtcFromFreeTrading([&](WithdrawalWindow*) {
        nextOrderMeets(SandboxTrap::statusAfter(500));
        ticks.start();
    });
    ticks.stop();
    ex.clearTraps();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(ticksWhileLookUpWaits, 0) << "the window thread ran nothing while the look-up waited";
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();
    const auto orders = ordersSince(requests0);
    ASSERT_EQ(orders.size(), 1) << said();
    EXPECT_EQ(orders[0].status, 500);
    const QList<StoredRow> rows = rowsAfter(seeded);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Decipher(rows[1].value(1).value), QStringLiteral("BTC"));
    // The fee is what the order found brought, as the exchange records it.
    const QJsonObject found =
        ex.exchange().closedOrders(testing_support::demoSandboxAccount(1).key).first().toObject();
    const Decimal own = *Decimal::parse(found.value(QStringLiteral("proceeds")).toString()) -
                        *Decimal::parse(found.value(QStringLiteral("commission")).toString());
    EXPECT_EQ(Decipher(rows[1].value(2).value), MyFloatToStr(withdrawal::reducedFee(own, QStringLiteral("FT"))));
}

// The client's wall clock is stepped 700 s forward or back, as a time
// service or the investor setting it steps it (the exchange's clock does
// not move, and time passes as ever):
// - while the fee order's POST is held on its way and never reaches the
//   exchange (then answered 504), another client of the investor having sold
//   the same quantity of LTC on the account 35 s before;
// - or between a fee order that the exchange never placed (answered 503)
//   and the next Send, that other client's identical SELL where a look-up
//   measuring the send on the clock before the step and the exchange's clock
//   against the one after it would look: 701 s before the lost order (the
//   step forward), 699 s after it (back).
// The other client's order is never taken for his: nothing is stored, no
// mail goes out, he reads the order as sent, and the next Send asks first,
// naming the earlier order as one that may have been placed; No sends nothing.
TEST_F(WithdrawalFeeClaim, AStepOfTheWallClockNeverTakesAnotherClientsOrderForTheFeeOrder) {
    using testing_support::SandboxTrap;
    fakes().clock.advance(0);  // the client's clock moves only as the test moves it
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const testing_support::DemoSandboxAccount ft = testing_support::demoSandboxAccount(1);
    const struct Case {
        const char* name;
        qint64 stepS;
        bool held;  // the step while the fee order is held, else after it was lost
    } cases[] = {
        {"+700 s while the fee order is held on its way", 700, true},
        {"-700 s while the fee order is held on its way", -700, true},
        {"+700 s after a lost fee order, before the next Send", 700, false},
        {"-700 s after a lost fee order, before the next Send", -700, false},
    };
    onModal[QStringLiteral("Form78")] = [](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
        return int(QDialog::Accepted);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase(ft);
        const qint64 before = maxId(table());
        const qsizetype requests1 = ex.requests().size();
        const qsizetype mails1 = confirmationMails().size();
        testing_support::UnforwardedRequest post(ex, "POST", ex.path(QStringLiteral("orders")),
                                                 [&] { fakes().clock.step(c.stepS); });
        withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
            ASSERT_TRUE(click(w->external.caption));
            ASSERT_TRUE(retype(w->Edit1, kDestination));
            ASSERT_TRUE(click(w->shareButtons[0]));
            ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
            // Another client of the investor sells what the fee order will sell.
            const auto otherSells = [&] {
                exchange::ExchangeCaches its;
                TQuillmontApi other;
                other.useCaches(&its);
                ASSERT_TRUE(other.Sell(ft.key, ft.secret, QStringLiteral("LTC-BTC"), QStringLiteral("MARKET"),
                                       w->Label26->text(), QStringLiteral("IMMEDIATE_OR_CANCEL"), QString()));
                ASSERT_EQ(other.lastOrderOutcome(), exchange::OrderOutcome::Placed);
            };
            if (c.held || c.stepS > 0) {
                ASSERT_NO_FATAL_FAILURE(otherSells());
                fakes().clock.advance(c.held ? 35 : 701);
            }
            if (c.held) {
                post.arm();
            } else {
                nextOrderMeets(SandboxTrap::answer(503));
            }
            const qsizetype told0 = fakes().dialogs.texts().size();
            ASSERT_TRUE(click(w->send.caption));
            ex.clearTraps();
            if (c.held) {
                EXPECT_TRUE(post.released()) << "the fee order was not held / " << said();
            }
            // The other client's order (unless it comes later), then the investor's.
            const auto orders = ordersSince(requests1);
            ASSERT_EQ(orders.size(), c.held || c.stepS > 0 ? 2 : 1) << said();
            const exchange::SentOrder sent = sentOf(orders.last());
            EXPECT_EQ(orders.last().status, c.held ? 504 : 503);
            EXPECT_EQ(fakes().dialogs.texts().mid(told0), QStringList{withdrawal::feeUnknownText({sent})}) << said();
            EXPECT_TRUE(rowsAfter(before).isEmpty());
            ASSERT_TRUE(w->isVisible());
            if (!c.held) {
                if (c.stepS < 0) {
                    fakes().clock.advance(699);
                    ASSERT_NO_FATAL_FAILURE(otherSells());
                }
                fakes().clock.step(c.stepS);
            }

            // Send again, once the balance the fee order moved is read again
            // (Send waits for it): asked about the earlier order first, as one
            // that may have been placed; No.
            ASSERT_TRUE(testing_support::waitForWindowReads());
            ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
            const qsizetype asked0 = fakes().dialogs.questions().size();
            const qsizetype told1 = fakes().dialogs.texts().size();
            const qsizetype requests2 = ex.requests().size();
            fakes().dialogs.answerNext(false);
            ASSERT_TRUE(click(w->send.caption));
            const QStringList asked = fakes().dialogs.questions().mid(asked0);
            ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(asked[0].startsWith(QStringLiteral("The order ") + trading::describeOrder(sent) +
                                            QStringLiteral(" sent before may have been placed")))
                << asked[0].toStdString();
            EXPECT_FALSE(asked[0].contains(QStringLiteral("placed after all"))) << asked[0].toStdString();
            EXPECT_EQ(fakes().dialogs.texts().size(), told1) << said();
            EXPECT_TRUE(ordersSince(requests2).isEmpty()) << said();
            fakes().dialogs.dropAnswers();
        });
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(rowsAfter(before).isEmpty());
        EXPECT_EQ(confirmationMails().size(), mails1);
    }
    onModal.erase(QStringLiteral("Form78"));
}

} // namespace apptest
