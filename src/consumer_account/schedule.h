#pragma once
// The rules of the schedule dialogs (TForm95 "Schedule payment", TForm97
// "Schedule encashment") over RSchedule, as plain functions: day indexes,
// the first-date rule, the defaults, the validity and break write-through,
// and the texts the lists show for a stored schedule.
#include "consumer_account/consumer_account_records.h"
#include "core/numeric.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace consumer_account {

inline const QString kServerDateMissing = QStringLiteral("Server date is not available. Try again later");

// yyyymmdd of a date; the date of a yyyymmdd text (nullopt when it is none).
QString DayIndexOf(const QDate& date);
std::optional<QDate> DateOfIndex(const QString& index);
// The short local date of a yyyymmdd text; the text itself when it is none.
QString ShortDateOfIndex(const QString& index);

// The first-date rule: a day of month after 28 becomes the 28th of the same
// month; a date before `today` becomes the first day from today whose day of
// month is at most 28.
QDate FirstDate(const QDate& picked, const QDate& today);

// The one-off state ("Only once").
RSchedule OneOffSchedule();
// The prepared dialog: first day from today, "monthly", "cancellation", no break.
RSchedule DefaultSchedule(const QDate& today);

// The stored periodicity values, in the order of the dialog's buttons, and
// their captions.
const QStringList& PeriodicityValues();
const QStringList& PeriodicityCaptions();

// Validity write-through.
void SetUntilCancellation(RSchedule& s);
void SetUntilDate(RSchedule& s, const QDate& date);
void SetUntilIteration(RSchedule& s, int count);          // clamped to 2..10,000,000
void SetUntilAmount(RSchedule& s, const Decimal& amount);  // "." and no exponent

// Break write-through: on takes both days (the end never before the start).
void SetBreak(RSchedule& s, bool on, const QDate& from, const QDate& to);
// The end rule of "Break to".
QDate BreakEnd(const QDate& from, const QDate& to);

// The For-signature details of a stored schedule (deciphered values):
// "Interval : ..." text of a periodicity, and "Valid until ..." text.
QString IntervalText(const QString& periodicity);
QString ValidUntilText(const QString& kind, const QString& limit, const QString& coin);
// The New payment card's line for the schedule being entered: the lines the
// lists show for a stored schedule ("First payment : " + short date,
// "Interval : ...", "Valid until ...", and "From ... to ..." only with a
// break), joined by ", ". `coin` is the card's coin (an amount limit's unit).
QString ScheduleSummary(const RSchedule& s, const QString& coin);

} // namespace consumer_account
