#pragma once
// The rules of the payment details window (TForm96) as plain functions: one
// order row read by id and owner, turned into the texts and colours the
// window shows, and the payment code.
#include "core/database.h"

#include <QString>
#include <QTime>

namespace consumer_account {

struct PaymentDetails {
    bool found = false;
    QString name;            // c30
    QString partner;         // c18
    QString dateTime;        // c8 + ", " + c9
    QString amount;
    QString currency;
    int colour = 0;          // light red for the investor's own rows, light green else
    QString addressCaption;  // "To address" / "From address"
    QString address, tag;
    bool tagCaptionShown = false;
    QString state;           // c10
    QString symbols[5];      // c13..c17
    bool scheduleShown = false;
    QString firstPayment, period, validUntil, breakText;
};

// The row `id` when it is the investor's (c1 his login key) or addressed to
// him (c19 his own code); `typ` is "-" for his own rows and empty else.
PaymentDetails ReadPaymentDetails(const db::ConnectionPtr& connection, const QString& table, qint64 id,
                                  const QString& loginKey, const QString& referralCode, const QString& typ,
                                  const QString& tr);

// The payment code: the enciphered time of day in the user's time format,
// ", ID : " and the id.
QString PaymentCode(const QTime& time, const QString& id);
// The time of day in the user's time format (without a time zone).
QString UserTimeText(const QTime& time);

} // namespace consumer_account
