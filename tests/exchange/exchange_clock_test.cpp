// The exchange's clock as the client sees it: the HTTP dates it reads, the
// difference its answers give, the earliest creation an order sent at a time
// can have, and the orders known before a send.
#include "exchange/exchange_clock.h"
#include "exchange/exchange_http.h"
#include "exchange/sent_orders.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The three forms an HTTP server may send; anything else is no time.
TEST(ExchangeClock, AnHttpDateIsReadInItsThreeFormsAndNothingElse) {
    const QDateTime sunday = utc(1994, 11, 6, 8, 49, 37);
    const struct Case {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", sunday},
        {"  Sun,  06 Nov 1994 08:49:37 GMT ", sunday},
        {"Sunday, 06-Nov-94 08:49:37 GMT", sunday},
        {"Sun Nov  6 08:49:37 1994", sunday},
        {"Thu, 31 Dec 2026 23:59:59 GMT", utc(2026, 12, 31, 23, 59, 59)},
        {"Mon, 01-Jan-26 00:00:00 GMT", utc(2026, 1, 1, 0, 0, 0)},
        {"", {}},
        {"Sun, 06 Nov 1994 08:49:37 CET", {}},
        {"Sun, 06 Nov 1994 08:49 GMT", {}},
        {"Sun, 31 Feb 1994 08:49:37 GMT", {}},
        {"Sun, 06 Nov 1994 24:00:00 GMT", {}},
        {"Sun, 06 Foo 1994 08:49:37 GMT", {}},
        {"Sun, 6x Nov 1994 08:49:37 GMT", {}},
        {"Sun, 06 Nov 94 08:49:37 GMT", {}},
        {"1994-11-06T08:49:37Z", {}},
        {"Sun Nov  6 08:49:37", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime read = exchange::HttpDate(QByteArray(c.text));
        EXPECT_EQ(read.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(read, c.expected);
            EXPECT_EQ(read.timeSpec(), Qt::UTC);
        }
    }
}

// The latest answer with a time sets the difference, whichever way the
// clocks are apart; an answer without a time changes nothing.
TEST(ExchangeClock, TheLatestAnswerWithATimeSetsTheDifference) {
    exchange::ExchangeClock clock;
    EXPECT_FALSE(clock.offsetMs().has_value());
    const QDateTime client = utc(2026, 3, 1, 12, 0, 0, 400);
    clock.note(utc(2026, 3, 1, 13, 0, 0), client);  // an hour ahead, the header's whole second
    EXPECT_EQ(clock.offsetMs(), std::optional<qint64>(3600 * 1000 - 400));
    clock.note(QDateTime(), client);
    clock.note(utc(2026, 3, 1, 13, 0, 0), QDateTime());
    EXPECT_EQ(clock.offsetMs(), std::optional<qint64>(3600 * 1000 - 400));
    clock.note(utc(2026, 3, 1, 11, 59, 30), client.addSecs(5));  // half a minute behind
    EXPECT_EQ(clock.offsetMs(), std::optional<qint64>(-35400));
}

// The send on the exchange's clock less the tolerance; without any time from
// the exchange, the send less the margin. Negative seconds count as none.
TEST(ExchangeClock, TheEarliestCreationIsTheSendOnTheExchangesClockLessTheTolerance) {
    const QDateTime sent = utc(2026, 3, 1, 12, 0, 0, 250);
    const struct Case {
        const char* name;
        std::optional<qint64> offsetMs;
        int toleranceS, marginS;
        QDateTime expected;
    } cases[] = {
        {"the same clocks", 0, 3, 120, utc(2026, 3, 1, 11, 59, 57, 250)},
        {"the exchange an hour ahead", 3600 * 1000, 3, 120, utc(2026, 3, 1, 12, 59, 57, 250)},
        {"the exchange an hour behind", -3600 * 1000, 3, 120, utc(2026, 3, 1, 10, 59, 57, 250)},
        {"no tolerance", -250, 0, 120, utc(2026, 3, 1, 12, 0, 0)},
        {"a negative tolerance", 0, -5, 120, sent},
        {"no time from the exchange", std::nullopt, 3, 120, utc(2026, 3, 1, 11, 58, 0, 250)},
        {"no time, a negative margin", std::nullopt, 3, -1, sent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange::EarliestCreation(sent, c.offsetMs, c.toleranceS, c.marginS), c.expected);
    }
    // A send in local time is the same instant.
    EXPECT_EQ(exchange::EarliestCreation(sent.toLocalTime(), 0, 0, 0), sent);
}

// An id known before a mark was known "before"; one that became known after
// it, or on another account, was not; knowing it again keeps when it first was.
TEST(ExchangeClock, AnOrderKnownBeforeAMarkIsToldFromOneKnownAfter) {
    exchange::KnownOrders known;
    known.add(QStringLiteral("key-1"), QStringLiteral("a"));
    known.add(QStringLiteral("key-1"), QString());
    const quint64 mark = known.mark();
    known.add(QStringLiteral("key-1"), QStringLiteral("b"));
    known.add(QStringLiteral("key-1"), QStringLiteral("a"));
    known.add(QStringLiteral("key-2"), QStringLiteral("c"));
    EXPECT_TRUE(known.knewBefore(QStringLiteral("key-1"), QStringLiteral("a"), mark));
    EXPECT_FALSE(known.knewBefore(QStringLiteral("key-1"), QStringLiteral("b"), mark));
    EXPECT_TRUE(known.knows(QStringLiteral("key-1"), QStringLiteral("b")));
    EXPECT_FALSE(known.knewBefore(QStringLiteral("key-2"), QStringLiteral("a"), mark));
    EXPECT_FALSE(known.knewBefore(QStringLiteral("key-3"), QStringLiteral("a"), mark));
    EXPECT_TRUE(known.knewBefore(QStringLiteral("key-2"), QStringLiteral("c"), known.mark()));
}

} // namespace
