// The one place where a command's outcome says which balances it moved: which
// balances a move concerns, that every follower alive learns it on the window
// thread (also a move published from a worker), and that a follower gone
// learns nothing.
#include "platform/balance_moves.h"
#include "support/threads.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::BalanceMove;

TEST(BalanceMoves, AMoveConcernsItsOwnAccountsCurrenciesOrEveryBalanceOfIt) {
    const BalanceMove order{QStringLiteral("ak-ft"), {QStringLiteral("ADA"), QStringLiteral("btc")}};
    const BalanceMove withdrawal{QStringLiteral("ak-ft"), {}};
    const BalanceMove nobody{QString(), {QStringLiteral("ADA")}};
    struct Case {
        const BalanceMove* move;
        const char* account;
        const char* currency;
        bool touches;
    };
    const Case cases[] = {
        {&order, "ak-ft", "ADA", true},   {&order, "ak-ft", "BTC", true},  // any letter case
        {&order, "ak-ft", "ETH", false},  {&order, "ak-ca", "ADA", false},  // another account's ADA
        {&withdrawal, "ak-ft", "SOL", true}, {&withdrawal, "ak-sf", "SOL", false},
        {&nobody, "", "ADA", false},  // no account names none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.currency);
        EXPECT_EQ(c.move->touches(QString::fromLatin1(c.account), QString::fromLatin1(c.currency)), c.touches);
    }
    EXPECT_EQ(order.movedOf(QStringLiteral("ak-ft"), {QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("ADA")}),
              (QStringList{QStringLiteral("BTC"), QStringLiteral("ADA")}));
    EXPECT_EQ(withdrawal.movedOf(QStringLiteral("ak-ft"), {QStringLiteral("BTC"), QString()}), QStringList{QStringLiteral("BTC")});
}

TEST(BalanceMoves, EveryFollowerAliveLearnsAMoveOnTheWindowThreadOnceItIsPublished) {
    QThread* window = QCoreApplication::instance()->thread();
    QStringList heard;  // window thread only
    QList<QThread*> heardOn;
    QObject desk;
    auto card = std::make_unique<QObject>();
    platform::followBalanceMoves(&desk, [&](const BalanceMove& m) {
        heard << QStringLiteral("desk ") + m.account;
        heardOn << QThread::currentThread();
    });
    platform::followBalanceMoves(card.get(), [&](const BalanceMove& m) {
        heard << QStringLiteral("card ") + m.account;
        heardOn << QThread::currentThread();
    });

    const quint64 before = platform::balanceMovesPublished();
    platform::balancesMoved({QStringLiteral("ak-ft"), {QStringLiteral("ADA")}});
    EXPECT_EQ(heard, (QStringList{QStringLiteral("desk ak-ft"), QStringLiteral("card ak-ft")}))
        << "the followers learn a move on the window thread at once, in the order they began to follow";

    // A follower gone learns nothing; a move without an account is no move.
    card.reset();
    heard.clear();
    platform::balancesMoved({QString(), {}});
    platform::balancesMoved({QStringLiteral("ak-sf"), {}});
    EXPECT_EQ(heard, QStringList{QStringLiteral("desk ak-sf")});

    // Published by a worker (a payment's store): handed to the window thread.
    heard.clear();
    heardOn.clear();
    QThread* worker = testing_support::startThread([] { platform::balancesMoved({QStringLiteral("ak-ca"), {}}); });
    ASSERT_TRUE(testing_support::joinThread(worker, 30000, true));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !heard.isEmpty(); }, 10000));
    EXPECT_EQ(heard, QStringList{QStringLiteral("desk ak-ca")});
    EXPECT_EQ(heardOn, QList<QThread*>{window});
    EXPECT_EQ(platform::balanceMovesPublished(), before + 3);
}

} // namespace
