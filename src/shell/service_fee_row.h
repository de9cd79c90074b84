#pragma once
// The common part of a service-fee order in the consumer-account orders
// table: the columns c1..c31 shared by the product-activation fee and the
// monthly fee. Callers append the columns only their order carries.
#include "core/investor.h"
#include "core/numeric.h"
#include "core/settings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The server clock as the fee row carries it (plain texts); `dayIndex` is the
// server day index written as a number into c29 (0 when it is not a number).
struct FeeRowStamp {
    QString date, time, month, year, dayIndex;
};

// Columns c1..c31 of a service-fee order of `amount` of `coin`, pending, once,
// to the default address. `description` (e.g. "Product activation fee ") goes
// into c30 and, followed by the time and date, into c16. The amount is written
// with "." whatever the user's locale. c28 (the integer -1 of a once-only
// order) and c29 (the server day index) are integers, the rest text.
QList<QPair<QString, QVariant>> ServiceFeeRow(const ROptions& options, const RInvestor& investor,
                                              const QString& coin, const Decimal& amount,
                                              const FeeRowStamp& stamp, const QString& description);
