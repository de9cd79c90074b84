// The exchange's clock as the client sees it: the HTTP dates it reads, the
// difference its answers give, the earliest creation an order sent at a time
// can have, what a step of the client's wall clock does to them, and the
// orders known before a send.
#include "exchange/exchange_clock.h"
#include "exchange/exchange_http.h"
#include "exchange/sent_orders.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The client's monotonic clock counts from this moment of its wall clock
// (while nobody steps it): a difference the clock gives is the exchange's
// time less the monotonic one, so the exchange's time less the wall time
// plus this.
constexpr qint64 kMonoStart = 1700000000000LL;
std::optional<qint64> diff(qint64 exchangeLessWallMs) { return exchangeLessWallMs + kMonoStart; }
// A reading of both clocks at the wall time `t`, the wall clock stepped by
// `stepMs` from where the monotonic one puts it.
platform::Instant on(const QDateTime& t, qint64 stepMs = 0) {
    return {t, t.toMSecsSinceEpoch() - stepMs - kMonoStart};
}
exchange::ClockBounds bounds(std::optional<qint64> lower, std::optional<qint64> upper) {
    exchange::ClockBounds b;
    if (lower) b.lowerMs = *lower + kMonoStart;
    if (upper) b.upperMs = *upper + kMonoStart;
    return b;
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

// An answer bounds the difference from both sides: its Date (whole seconds)
// less its arrival from below, its Date plus that second less the time its
// request left from above. The upper bound is the tightest the recent
// answers give, so an answer held on its way, however long, never lowers it;
// an answer without a time changes nothing.
TEST(ExchangeClock, AnAnswerBoundsTheDifferenceFromBothSidesAndALateOneNeverLowersTheUpper) {
    const exchange::ExchangeClock::Rules rules;
    const QDateTime left = utc(2026, 3, 1, 12, 0, 0, 400);
    // The exchange an hour ahead; its answers made 100 ms after the request left.
    const qint64 hour = 3600 * 1000;
    const auto answer = [&](const QDateTime& leftAt, qint64 transferBackMs) {
        const QDateTime made = leftAt.addMSecs(100 + hour);
        const QDateTime date = made.addMSecs(-made.time().msec());  // the header's whole second
        return exchange::DateReading(date, on(leftAt), on(leftAt.addMSecs(100 + transferBackMs)));
    };
    exchange::ExchangeClock clock;
    EXPECT_FALSE(clock.bounds(on(left), rules).upperMs.has_value());
    EXPECT_TRUE(clock.noteDate(answer(left, 50), rules));
    exchange::ClockBounds b = clock.bounds(on(left.addSecs(1)), rules);
    // 12:00:00.500 on the client, 13:00:00 in the header.
    EXPECT_EQ(b.lowerMs, diff(hour - 550));
    EXPECT_EQ(b.upperMs, diff(hour + 600));
    EXPECT_FALSE(b.disagree);
    // Answers held on their way 10 s and 21 s: taken, the upper bound stays.
    for (const qint64 heldMs : {qint64(10000), qint64(21000)}) {
        SCOPED_TRACE(heldMs);
        EXPECT_TRUE(clock.noteDate(answer(left.addSecs(5), heldMs), rules));
        b = clock.bounds(on(left.addSecs(30)), rules);
        EXPECT_EQ(b.upperMs, diff(hour + 600));
        EXPECT_EQ(b.lowerMs, diff(hour - 550));
        EXPECT_FALSE(b.disagree);
    }
    // A later answer made at 13:00:07.900, 100 ms after its request left,
    // tightens the upper bound to 200 ms above the difference.
    EXPECT_TRUE(clock.noteDate(answer(left.addMSecs(7400), 0), rules));
    EXPECT_EQ(clock.bounds(on(left.addSecs(30)), rules).upperMs, diff(hour + 200));
    EXPECT_FALSE(exchange::DateReading(QDateTime(), on(left), on(left)).isValid());
    EXPECT_FALSE(exchange::DateReading(left, platform::Instant(), on(left)).isValid());
    EXPECT_FALSE(clock.noteDate(exchange::DateReading(QDateTime(), on(left), on(left)), rules));
}

// A Date header that runs behind the exchange's own order times (or far
// ahead of them) is not taken, or dropped when the order times come after
// it: the order times stand, and the clock says that recent answers
// disagreed, for the memory's length. A Date outside the bounds by less than
// the tolerance is not taken either, without a disagreement. Readings older
// than the memory no longer count.
TEST(ExchangeClock, TheExchangesOwnOrderTimesOutweighADateThatContradictsThem) {
    const exchange::ExchangeClock::Rules rules;  // 3 s, 10 minutes
    const QDateTime t = utc(2026, 3, 1, 12, 0, 0);
    const auto date = [&](qint64 behindMs, const QDateTime& at) {
        // The same clocks, the answer made and arrived at `at`, its Date moved back.
        const QDateTime d = at.addMSecs(-behindMs);
        return exchange::DateReading(d.addMSecs(-d.time().msec()), on(at), on(at));
    };
    const struct Case {
        const char* name;
        qint64 behindMs;
        bool ordersFirst;  // the order times before the Date, else after it
        bool taken;        // the Date counts
        bool disagree;
    } cases[] = {
        {"an honest Date", 0, true, true, false},
        {"an honest Date, then the orders", 0, false, true, false},
        {"30 s behind, the orders known", 30000, true, false, true},
        {"30 s behind, the orders later", 30000, false, false, true},
        {"an hour behind, the orders later", 3600000, false, false, true},
        {"a day ahead, the orders known", -86400000, true, false, true},
        {"2 s behind (within the tolerance), the orders known", 2000, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exchange::ExchangeClock clock;
        // This client's own order, created 40 ms after its request left and
        // answered 80 ms after, and an order a list named.
        const auto orders = [&] {
            clock.noteOrder(exchange::PlacedOrderReading(t.addMSecs(40), on(t), on(t.addMSecs(80))), rules);
            clock.noteOrder(exchange::SeenOrderReading(t.addMSecs(-16000), on(t.addSecs(1))), rules);
        };
        if (c.ordersFirst) orders();
        const bool taken = clock.noteDate(date(c.behindMs, t.addSecs(2)), rules);
        if (c.ordersFirst) {
            EXPECT_EQ(taken, c.taken);
        } else {
            orders();
        }
        const exchange::ClockBounds b = clock.bounds(on(t.addSecs(3)), rules);
        EXPECT_EQ(b.disagree, c.disagree);
        // The orders' bounds stand: created 40 ms after the send, answered 80 ms after.
        EXPECT_EQ(b.upperMs, diff(40));
        EXPECT_EQ(b.lowerMs, diff(c.taken ? 0 : -40));
        // Ten minutes on, what disagreed no longer counts, nor the old readings.
        const exchange::ClockBounds later = clock.bounds(on(t.addSecs(3 + 600 + 5)), rules);
        EXPECT_FALSE(later.disagree);
        EXPECT_FALSE(later.upperMs.has_value());
        EXPECT_FALSE(later.lowerMs.has_value());
    }
    // Two order readings an hour apart disagree.
    exchange::ExchangeClock orders;
    orders.noteOrder(exchange::PlacedOrderReading(t.addMSecs(40), on(t), on(t.addMSecs(80))), rules);
    orders.noteOrder(exchange::PlacedOrderReading(t.addSecs(3610), on(t.addSecs(10)), on(t.addSecs(11))), rules);
    EXPECT_TRUE(orders.bounds(on(t.addSecs(12)), rules).disagree);
}

// A step of the client's wall clock, forward or back, by more than the
// tolerance: the readings before it no longer count and, while they are
// recent (on the monotonic clock, whatever the wall clock says) and no
// reading after it gives an upper bound, the clock disagrees. A time before
// the step (a send, the end of its call) is never placed by what comes after
// it; a reading whose request left before it and whose answer came after is
// not taken. New readings bound the clock again for what comes after the
// step: by the same difference, for the monotonic clock never moved. A step
// within the tolerance is none.
TEST(ExchangeClock, AStepOfTheWallClockPlacesNothingAcrossItUntilNewReadingsBoundTheClock) {
    const exchange::ExchangeClock::Rules rules;  // 3 s, 10 minutes
    const QDateTime t = utc(2026, 3, 1, 12, 0, 0);
    // The client's clocks at the world's time `w`, its wall clock stepped by `stepS`.
    const auto at = [](const QDateTime& w, qint64 stepS) { return on(w.addSecs(stepS), 1000 * stepS); };
    // An honest Date: the answer made as it arrived, on the world's time.
    const auto honest = [](const platform::Instant& left, const platform::Instant& arrived) {
        const QDateTime made = QDateTime::fromMSecsSinceEpoch(arrived.monoMs + kMonoStart, QTimeZone::utc());
        return exchange::DateReading(made.addMSecs(-made.time().msec()), left, arrived);
    };
    for (const qint64 stepS : {700, -700, 1300}) {
        SCOPED_TRACE(stepS);
        exchange::ExchangeClock clock;
        ASSERT_TRUE(clock.noteDate(honest(at(t, 0), at(t, 0)), rules));
        const exchange::ClockBounds before = clock.bounds(at(t.addSecs(1), 0), rules);
        ASSERT_EQ(before.upperMs, diff(1000));
        ASSERT_FALSE(before.disagree);
        // An order sent and ended before the step.
        const platform::Instant sent = at(t.addSecs(2), 0), ended = at(t.addSecs(4), 0);
        EXPECT_EQ(exchange::EarliestCreation(sent, before, 3), t);
        // The wall clock is stepped; five seconds passed.
        const platform::Instant now = at(t.addSecs(5), stepS);
        exchange::ClockBounds after = clock.bounds(now, rules);
        EXPECT_FALSE(after.upperMs.has_value());
        EXPECT_TRUE(after.disagree);
        EXPECT_FALSE(after.place(sent));
        EXPECT_FALSE(exchange::EarliestCreation(sent, after, 3).isValid());
        // The call's answer came across the step: not taken.
        EXPECT_FALSE(clock.noteDate(honest(at(t.addSecs(3), 0), now), rules));
        EXPECT_TRUE(clock.bounds(now, rules).disagree);
        // A new reading after the step bounds the clock again, as before it.
        EXPECT_TRUE(clock.noteDate(honest(at(t.addSecs(6), stepS), at(t.addSecs(6), stepS)), rules));
        after = clock.bounds(at(t.addSecs(7), stepS), rules);
        EXPECT_EQ(after.upperMs, diff(1000));
        EXPECT_FALSE(after.disagree);
        // An order sent after the step is placed; the one before still is not.
        const platform::Instant sentAfter = at(t.addMSecs(6500), stepS);
        EXPECT_EQ(exchange::EarliestCreation(sentAfter, after, 3), t.addMSecs(4500));
        EXPECT_EQ(exchange::LatestCreation(sentAfter.later(200), after), t.addMSecs(7700));
        EXPECT_FALSE(exchange::EarliestCreation(sent, after, 3).isValid());
        EXPECT_FALSE(exchange::LatestCreation(ended, after).isValid());
        EXPECT_EQ(exchange::ExchangeNow(after), t.addSecs(8));
    }
    // Without a reading after it, the step disagrees while the readings
    // before it are recent on the monotonic clock: the wall clock put ahead
    // past the memory, or set back, changes nothing; ten minutes passed do.
    for (const qint64 stepS : {700, -700}) {
        SCOPED_TRACE(stepS);
        exchange::ExchangeClock clock;
        ASSERT_TRUE(clock.noteDate(honest(at(t, 0), at(t, 0)), rules));
        EXPECT_TRUE(clock.bounds(at(t.addSecs(590), stepS), rules).disagree);
        const exchange::ClockBounds fresh = clock.bounds(at(t.addSecs(605), stepS), rules);
        EXPECT_FALSE(fresh.disagree);
        EXPECT_FALSE(fresh.upperMs.has_value());
        // A send after the step is then as a fresh client's: nothing places it.
        EXPECT_FALSE(exchange::EarliestCreation(at(t.addSecs(606), stepS), fresh, 3).isValid());
    }
    // A step within the tolerance is none: the readings count, the send is placed.
    exchange::ExchangeClock clock;
    ASSERT_TRUE(clock.noteDate(honest(at(t, 0), at(t, 0)), rules));
    const exchange::ClockBounds small = clock.bounds(on(t.addMSecs(7500), 2500), rules);
    EXPECT_EQ(small.upperMs, diff(1000));
    EXPECT_FALSE(small.disagree);
    EXPECT_EQ(exchange::EarliestCreation(at(t.addSecs(2), 0), small, 3), t);
    // An order this client placed across a step is no reading either.
    clock.noteOrder(exchange::PlacedOrderReading(t.addSecs(9), at(t.addSecs(8), 0), at(t.addSecs(10), 700)), rules);
    EXPECT_TRUE(clock.bounds(at(t.addSecs(11), 700), rules).disagree);
}

// The send moved by the upper bound, less the tolerance; without an upper
// bound, nothing (a lower bound alone places nothing). The end of the
// order's call moved by the upper bound; without either, no end. A negative
// tolerance counts as none.
TEST(ExchangeClock, TheSendAndTheCallsEndArePlacedByTheUpperBound) {
    const QDateTime sent = utc(2026, 3, 1, 12, 0, 0, 250);
    const struct Case {
        const char* name;
        exchange::ClockBounds bounds;
        int toleranceS;
        QDateTime earliest;
    } cases[] = {
        {"the same clocks", bounds(-400, 0), 3, utc(2026, 3, 1, 11, 59, 57, 250)},
        {"the exchange an hour ahead", bounds(3599000, 3600000), 3, utc(2026, 3, 1, 12, 59, 57, 250)},
        {"the exchange an hour behind", bounds(-3601000, -3600000), 3, utc(2026, 3, 1, 10, 59, 57, 250)},
        {"a late answer: a low lower bound counts for nothing", bounds(-21000, 700), 3,
         utc(2026, 3, 1, 11, 59, 57, 950)},
        {"no tolerance", bounds(-1000, -250), 0, utc(2026, 3, 1, 12, 0, 0)},
        {"a negative tolerance", bounds(-1000, 0), -5, sent},
        {"no time from the exchange", bounds(std::nullopt, std::nullopt), 3, {}},
        {"only a lower bound", bounds(-5000, std::nullopt), 3, {}},
        {"no time, no tolerance", bounds(std::nullopt, std::nullopt), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange::EarliestCreation(on(sent), c.bounds, c.toleranceS), c.earliest);
    }
    // A send in local time is the same instant.
    EXPECT_EQ(exchange::EarliestCreation(on(sent.toLocalTime()), bounds(0, 0), 0), sent);
    EXPECT_FALSE(exchange::EarliestCreation(platform::Instant(), bounds(0, 0), 0).isValid());
    const QDateTime ended = sent.addMSecs(300);
    EXPECT_EQ(exchange::LatestCreation(on(ended), bounds(-400, 700)), utc(2026, 3, 1, 12, 0, 1, 250));
    EXPECT_EQ(exchange::LatestCreation(on(ended.toLocalTime()), bounds(0, 3600000)), utc(2026, 3, 1, 13, 0, 0, 550));
    EXPECT_FALSE(exchange::LatestCreation(on(ended), bounds(-400, std::nullopt)).isValid());
    EXPECT_FALSE(exchange::LatestCreation(platform::Instant(), bounds(-400, 700)).isValid());
}

// An exchange that sends no Date header, the client's wall clock 620 s slow
// and steady: the wall clock is no bound on the exchange's, so while no
// recent reading bounds the difference from above, nothing places a send, a
// call's end or the exchange's now, and an order a list named (a lower bound
// alone) changes nothing. An order this client placed, created between its
// request leaving and its answer arriving, places them by the exchange's own
// time, whatever the wall clock reads, for the memory's length.
TEST(ExchangeClock, WithoutADateOnlyAnOrderThisClientPlacedPlacesTheSend) {
    const exchange::ExchangeClock::Rules rules;  // 3 s, 10 minutes
    const QDateTime t = utc(2026, 3, 1, 12, 0, 0);  // the client's wall clock
    const qint64 slowMs = 620000;                    // the exchange's clock less it
    const QDateTime onExchange = t.addMSecs(slowMs);
    const auto placed = [&](const exchange::ExchangeClock& clock, const platform::Instant& sent,
                            const platform::Instant& now) {
        const exchange::ClockBounds b = clock.bounds(now, rules);
        return std::pair{exchange::EarliestCreation(sent, b, 3), exchange::LatestCreation(sent.later(300), b)};
    };
    exchange::ExchangeClock clock;
    // No answer carried a Date: no reading at all.
    EXPECT_FALSE(clock.noteDate(exchange::DateReading(QDateTime(), on(t), on(t.addMSecs(80))), rules));
    const platform::Instant sent = on(t.addSecs(30));
    auto [earliest, latest] = placed(clock, sent, on(t.addSecs(31)));
    EXPECT_FALSE(earliest.isValid());
    EXPECT_FALSE(latest.isValid());
    EXPECT_FALSE(exchange::ExchangeNow(clock.bounds(on(t.addSecs(31)), rules)).isValid());
    // The look-up's list named an identical order of another client, created
    // 140 s before the send on the exchange's clock: a lower bound only.
    clock.noteOrder(exchange::SeenOrderReading(onExchange.addSecs(30 - 140), on(t.addSecs(32))), rules);
    const exchange::ClockBounds seen = clock.bounds(on(t.addSecs(33)), rules);
    EXPECT_TRUE(seen.lowerMs.has_value());
    EXPECT_FALSE(seen.disagree);
    EXPECT_FALSE(exchange::EarliestCreation(sent, seen, 3).isValid());
    EXPECT_FALSE(exchange::ExchangeNow(seen).isValid());
    // An order this client placed: created 40 ms after its request left,
    // answered 80 ms after. The next send is placed by it, on the exchange's
    // clock, less the tolerance; so is the end of its call.
    clock.noteOrder(exchange::PlacedOrderReading(onExchange.addSecs(40).addMSecs(40), on(t.addSecs(40)),
                                                 on(t.addSecs(40).addMSecs(80))),
                    rules);
    const platform::Instant next = on(t.addSecs(100));
    std::tie(earliest, latest) = placed(clock, next, on(t.addSecs(101)));
    EXPECT_EQ(earliest, onExchange.addSecs(100 - 3).addMSecs(40));
    EXPECT_EQ(latest, onExchange.addSecs(100).addMSecs(340));
    EXPECT_EQ(exchange::ExchangeNow(clock.bounds(on(t.addSecs(101)), rules)), onExchange.addSecs(101).addMSecs(40));
    // Ten minutes on, that order no longer counts: nothing places a send again.
    std::tie(earliest, latest) = placed(clock, on(t.addSecs(700)), on(t.addSecs(701)));
    EXPECT_FALSE(earliest.isValid());
    EXPECT_FALSE(latest.isValid());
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
