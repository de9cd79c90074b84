#pragma once
// The rules of the "Standing orders" (Card4) and "Standing encashments"
// (Card8) cards as plain functions: the repeating rows still to be executed,
// their grid cells, the thirteen details lines, and deleting one by id and
// owner while it is still waiting.
#include "core/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace consumer_account {

enum class StandingKind { Orders, Encashments };

inline const QString kStandingOrderDeleted = QStringLiteral("Standing order deleted. Next payment canceled");
inline const QString kStandingEncashmentDeleted = QStringLiteral("Standing encashment deleted. Next payment canceled");
inline const QString kStandingOrderNotDeleted =
    QStringLiteral("Standing order was not deleted: it has been started, closed or removed meanwhile");
inline const QString kStandingEncashmentNotDeleted =
    QStringLiteral("Standing encashment was not deleted: it has been started, closed or removed meanwhile");

// The details of a listed row (every value deciphered).
struct StandingDetails {
    bool found = false;
    QStringList lines;          // lines 1..6: the five symbols and the periodicity
    QStringList scheduleLines;  // lines 7..10, empty for a once-only row
    QStringList fiatLines;      // lines 11..13, empty without the fiat format
};

// One grid row: id (hidden), next execution day, party (and template name),
// amount and coin; its details read with it.
struct StandingRow {
    qint64 id = 0;
    QString nextDay;   // short date of c28
    QString party;     // "to : " + c18 / "from : " + c40, then " - " + c30 when named
    QString amount;    // c41 + " " + c2
    StandingDetails details;
};

// The investor's repeating rows of the kind, neither "started" nor "closed",
// by id. Orders: payments he pays (c1). Encashments: those he draws or
// that are drawn from him (c1 or c19 his own code). Fee charges, whose c28 may
// hold the enciphered -1, are never listed. `tr` the stored "true" marker.
QList<StandingRow> StandingRows(const db::ConnectionPtr& connection, const QString& table, StandingKind kind,
                                const QString& loginKey, const QString& referralCode, const QString& tr);

// The details of one row, while it is one the card lists.
StandingDetails StandingDetailsOf(const db::ConnectionPtr& connection, const QString& table, StandingKind kind,
                                  const QString& loginKey, const QString& referralCode, qint64 id, const QString& tr);

enum class StandingDelete { Deleted, NotDeleted, NoConnection, Refused };
// Deletes the row while it is one the card lists: the investor's, of the
// kind, repeating, neither "started" nor "closed".
StandingDelete DeleteStanding(const db::ConnectionPtr& connection, const QString& table, StandingKind kind,
                              const QString& loginKey, const QString& referralCode, qint64 id, const QString& tr);
QString MessageOf(StandingKind kind, StandingDelete status);

} // namespace consumer_account
