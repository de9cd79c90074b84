#pragma once
// The rules of the consumer account's History card (Card5) as plain
// functions: the statement that lists a period, coin and direction, the rows
// read once and deciphered, the running total, how an item is shown, the
// search test, the selection kept over a refresh, and the statement mail.
#include "core/database.h"
#include "core/numeric.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace consumer_account {

// The filter row's choices, as their texts.
inline const QString kPeriodDay = QStringLiteral("dd.mm.yyyy");
inline const QString kPeriodMonth = QStringLiteral("mm.yyyy");
inline const QString kPeriodYear = QStringLiteral("yyyy");
inline const QString kAllTransactions = QStringLiteral("all transactions");
inline const QString kDeposits = QStringLiteral("deposits");
inline const QString kWithdrawals = QStringLiteral("withdrawals");
inline const QString kAllCurrencies = QStringLiteral("all currencies");
inline const QString kStatementSubject = QStringLiteral("Quillmont consumer account statement");

// Light green and light red of the totals, amounts and details (colour
// numbers 9174884 and 9934847: blue, green, red from the high byte down).
QColor ColourOf(int tcolor);
inline constexpr int kLightGreen = 9174884;
inline constexpr int kLightRed = 9934847;

struct HistoryFilter {
    QString periodKind = kPeriodMonth;
    QDate date;
    QString direction = kAllTransactions;
    QString coin = kAllCurrencies;
};

// How the filter's date picker shows its date for a period kind: the day
// as "d/ M/ yyyy", a month by its name and year, a year alone.
QString PickerFormatOf(const QString& periodKind);

// The first and last day index (yyyymmdd) of the period: one day, the month
// from day 01 to day 31 (whatever its length), or the year.
struct DayRange {
    qint64 from = 0, to = 0;
};
DayRange DayRangeOf(const QString& periodKind, const QDate& date);

// The listing statement and its bound values.
struct HistoryQuery {
    QString sql;
    QVariantList values;
};
// `loginKey` the investor's login key as stored, `referralCode` his own code
// (plain). An empty code matches no row.
HistoryQuery Create_SQL_String(const QString& table, const HistoryFilter& filter, const QString& loginKey,
                               const QString& referralCode);

// "5.Mar": the day without a leading zero and the month's English short name;
// empty for a value that is no day index.
QString PrintDate(qint64 dayIndex);

// One listed row, deciphered once.
struct HistoryRow {
    qint64 id = 0;
    qint64 day = 0;            // c29
    bool incoming = false;     // c1 is not the investor's login key
    QString coin;              // c2
    QString debited;           // c3: amount and blockchain fee
    QString status;            // c10
    QString destination;       // c18
    QString name;              // c30
    QString amount;            // c41
    QString payerName;         // c42
    bool fiat = false;         // c43 is the "true" marker
    QString fiatAmount;        // c44
    QString fiatMode;          // c45
    QString fiatCurrency;      // c46
    QString search;            // lower-cased texts the search looks in
};
// Runs the query and reads its rows in query order (throws db::DbError).
QList<HistoryRow> LoadHistoryRows(const db::ConnectionPtr& connection, const HistoryQuery& query,
                                  const QString& loginKey, const QString& tr);

// Incoming rows add c41, the investor's own subtract c3; unreadable amounts count 0.
Decimal RunningTotal(const QList<HistoryRow>& rows);
QString TotalText(const Decimal& total);  // general number format
int TotalColour(const Decimal& total);    // green above 0, else red

// How an item is drawn.
struct HistoryItemView {
    QString amount;       // "-" + c3 for the investor's own rows, c41 else; EUR and USD to 2 decimals
    QString coin;
    int colour = kLightGreen;
    QString nameLine;     // c42 incoming, c18 outgoing
    QString secondLine;   // c30 outgoing, empty incoming
    bool fiatShown = false;
    QString fiatText;     // c44 + " " + c46 + " to "
    QString date;         // PrintDate
    QString status;
    qint64 id = 0;
};
HistoryItemView ItemViewOf(const HistoryRow& row);
// An amount text shown for `coin`: EUR and USD rounded to 2 decimals.
QString ShownAmount(const QString& amount, const QString& coin);

// The search: an empty text passes every row; otherwise the lower-cased
// text must occur in c3, c2, c18, c10 or the PrintDate text.
bool RowMatches(const HistoryRow& row, const QString& lowerFindText);

// The statement's body lines (1 to 14). `dateText` is the filter date in the
// short date format; `findText` is only reported.
struct StatementInput {
    QString firstName, surname;
    HistoryFilter filter;
    QString dateText;
    QString findText;
    QList<HistoryRow> rows;
};
QStringList StatementLines(const StatementInput& in);

} // namespace consumer_account
