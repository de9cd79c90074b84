/*
 * Holds the schedule rules as functions without shared mutable state: dates go to and from
 * yyyymmdd text, the first date is kept to an allowed day, and a schedule's validity and break are
 * written and put into words. Each setter writes all the fields of its group together, so nothing
 * of an earlier choice is left behind. The text functions read back the same codes that the
 * setters store.
 */
#include "consumer_account/schedule.h"

#include <QLocale>

namespace consumer_account {

QString DayIndexOf(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// The digit check does not make a date by itself: "20240230" has eight digits but names no
// calendar day, so it gives nullopt as well.
std::optional<QDate> DateOfIndex(const QString& index) {
    const QString t = index.trimmed();
    if (t.size() != 8) return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit()) return std::nullopt;
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString ShortDateOfIndex(const QString& index) {
    const auto d = DateOfIndex(index);
    return d ? QLocale().toString(*d, QLocale::ShortFormat) : index;
}

// Days up to 28 exist in every month, so a repeated date never falls on a missing day. With today
// 10 March, a pick of 31 March gives 28 March. With today 30 January, the same day picked would
// clamp to 28 January, which is past, so the result is 1 February. An invalid pick counts as
// today; an invalid today sets no lower bound.
QDate FirstDate(const QDate& picked, const QDate& today) {
    QDate d = picked.isValid() ? picked : today;
    if (today.isValid() && d < today) d = today;
    if (d.day() > 28) {
        // The 28th of this month is past once a later day was picked from
        // today: move to the 1st of the next month.
        const QDate clamped(d.year(), d.month(), 28);
        d = (today.isValid() && clamped < today) ? QDate(d.year(), d.month(), 1).addMonths(1) : clamped;
    }
    return d;
}

RSchedule OneOffSchedule() {
    return RSchedule{};
}

// Today goes through the first-date rule too, so a dialog prepared on the 30th starts on the 1st
// of the next month.
RSchedule DefaultSchedule(const QDate& today) {
    RSchedule s;
    s.InitilaDate = DayIndexOf(FirstDate(today, today));
    s.Periodicity = QStringLiteral("monthly");
    SetUntilCancellation(s);
    SetBreak(s, false, {}, {});
    return s;
}

// The position links a value to its caption and to the dialog's button, so both lists must keep
// the same order. The spelling "dayly" is the stored code, and changing it would stop stored
// schedules from matching.
const QStringList& PeriodicityValues() {
    static const QStringList v{QStringLiteral("dayly"),     QStringLiteral("weekly"),      QStringLiteral("monthly"),
                               QStringLiteral("quarterly"), QStringLiteral("half_a_year"), QStringLiteral("yearly")};
    return v;
}

const QStringList& PeriodicityCaptions() {
    static const QStringList v{QStringLiteral("Dayly"),     QStringLiteral("Weekly"),      QStringLiteral("Monthly"),
                               QStringLiteral("Quarterly"), QStringLiteral("Half a year"), QStringLiteral("Yearly")};
    return v;
}

void SetUntilCancellation(RSchedule& s) {
    s.Valid_value1 = QStringLiteral("cancellation");
    s.Valid_value2.clear();
}

void SetUntilDate(RSchedule& s, const QDate& date) {
    s.Valid_value1 = QStringLiteral("date");
    s.Valid_value2 = DayIndexOf(date);
}

// A count of 1 is stored as "2", and anything above the upper bound as that bound.
void SetUntilIteration(RSchedule& s, int count) {
    s.Valid_value1 = QStringLiteral("iteration");
    s.Valid_value2 = QString::number(qBound(2, count, 10000000));
}

void SetUntilAmount(RSchedule& s, const Decimal& amount) {
    s.Valid_value1 = QStringLiteral("amount");
    s.Valid_value2 = MyFloatToStr(amount.roundTo(8));
}

void SetBreak(RSchedule& s, bool on, const QDate& from, const QDate& to) {
    // With the break off both days are ignored, so callers may pass empty dates.
    if (!on) {
        s.Breakk = QStringLiteral("false");
        s.Break_start.clear();
        s.Break_stop.clear();
        return;
    }
    s.Breakk = QStringLiteral("true");
    s.Break_start = DayIndexOf(from);
    s.Break_stop = DayIndexOf(BreakEnd(from, to));
}

// For a start of 10 May, an end of 3 May or an invalid end gives 10 May, a break of one day.
QDate BreakEnd(const QDate& from, const QDate& to) {
    return (!to.isValid() || to < from) ? from : to;
}

// An unknown code gives an empty text; only "half_a_year" reads differently from its code.
QString IntervalText(const QString& periodicity) {
    const int i = PeriodicityValues().indexOf(periodicity);
    if (i < 0) return {};
    return periodicity == QLatin1String("half_a_year") ? QStringLiteral("half a year") : periodicity;
}

// A date limit that cannot be parsed is shown as stored, and an unknown kind gives an empty text.
QString ValidUntilText(const QString& kind, const QString& limit, const QString& coin) {
    if (kind == QLatin1String("cancellation")) return QStringLiteral("cancellation");
    if (kind == QLatin1String("date")) {
        const auto d = DateOfIndex(limit);
        return QStringLiteral("date : ") + (d ? QLocale().toString(*d, QLocale::ShortFormat) : limit);
    }
    if (kind == QLatin1String("iteration")) return QStringLiteral("max iteration : ") + limit;
    if (kind == QLatin1String("amount")) return QStringLiteral("max amount : ") + limit + QLatin1Char(' ') + coin;
    return {};
}

QString ScheduleSummary(const RSchedule& s, const QString& coin) {
    QStringList lines{QStringLiteral("First payment : ") + ShortDateOfIndex(s.InitilaDate),
                      QStringLiteral("Interval : ") + IntervalText(s.Periodicity),
                      QStringLiteral("Valid until ") + ValidUntilText(s.Valid_value1, s.Valid_value2, coin)};
    if (s.Breakk == QLatin1String("true"))
        lines << QStringLiteral("From ") + ShortDateOfIndex(s.Break_start) + QStringLiteral(" to ") +
                     ShortDateOfIndex(s.Break_stop);
    return lines.join(QStringLiteral(", "));
}

} // namespace consumer_account
