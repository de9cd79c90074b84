/*
 * Turns one order row into the finished texts, colour and visibility flags of the payment details
 * window. ReadPaymentDetails fetches the row, deciphers its columns and lets typ pick between the
 * two sides of the payment; PaymentCode enciphers a time and an id into one text. Nothing is kept
 * between calls.
 */
#include "consumer_account/payment_details.h"

#include "consumer_account/history.h"
#include "consumer_account/schedule.h"
#include "core/cipher.h"

#include <QLocale>

namespace consumer_account {

QString UserTimeText(const QTime& time) {
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // QTime carries no zone, so the zone letter goes: "h:mm:ss AP t" becomes "h:mm:ss AP" once
    // trimmed.
    format.remove(QLatin1Char('t'));
    return time.toString(format.trimmed());
}

QString PaymentCode(const QTime& time, const QString& id) {
    return Encipher(UserTimeText(time) + QStringLiteral(", ID : ") + id);
}

PaymentDetails ReadPaymentDetails(const db::ConnectionPtr& connection, const QString& table, qint64 id,
                                  const QString& loginKey, const QString& referralCode, const QString& typ,
                                  const QString& tr) {
    PaymentDetails d;
    if (!connection) return d;
    db::Query q(connection, QStringLiteral("select c2,c3,c4,c5,c8,c9,c10,c13,c14,c15,c16,c17,c18,c20,c22,c23,c24,c25,"
                                           "c26,c27,c28,c30,c32,c33,c43,c44,c45,c46 from %1 where id=? and (c1=? or c19=?)")
                                .arg(table));
    // An investor without a code gets a placeholder, since an empty string would match rows whose
    // c19 is empty.
    q.bind(id).bind(loginKey).bind(referralCode.isEmpty() ? QStringLiteral("\x01") : referralCode);
    q.exec();
    if (!q.next()) return d;
    const QString key = XorKey();
    // Indexes count the select list, not the column names: 12 is c18, 24 is c43. A column added in
    // the middle shifts all later ones.
    const auto t = [&q, &key](int i) { return Decipher(q.text(i), key); };
    d.found = true;
    const QString coin = t(0), debited = t(1);
    d.name = t(21);
    d.partner = t(12);
    d.dateTime = t(4) + QStringLiteral(", ") + t(5);
    // c43 is compared as stored, because tr is enciphered too. On a match both amounts are shown,
    // such as "- 100 to -0.5" for typ "-".
    if (q.text(24) != tr) {
        d.currency = coin;
        // EUR and USD rows are shown to 2 decimals.
        d.amount = typ + ShownAmount(debited, coin);
    } else {
        d.amount = typ + QLatin1Char(' ') + t(25) + QStringLiteral(" to ") + typ + debited;
        d.currency = t(26) + QLatin1Char(' ') + t(27) + QStringLiteral(" to ") + coin;
    }
    // typ alone picks the side; the query does not tell which of its two owner conditions matched.
    const bool own = typ == QLatin1String("-");
    d.colour = own ? kLightRed : kLightGreen;
    d.addressCaption = own ? QStringLiteral("To address") : QStringLiteral("From address");
    d.address = own ? t(2) : t(22);
    d.tag = own ? t(3) : t(23);
    d.tagCaptionShown = !d.tag.isEmpty();
    d.state = t(6);
    for (int i = 0; i < 5; ++i) d.symbols[i] = t(7 + i);
    d.scheduleShown = t(13) != QLatin1String("once");
    if (d.scheduleShown) {
        // c28 is passed on as stored, while c24, c26 and c27 are deciphered first.
        d.firstPayment = QStringLiteral("First payment : ") + ShortDateOfIndex(q.text(20));
        d.period = QStringLiteral("Period : ") + t(14);
        const QString kind = t(15);
        d.validUntil = QStringLiteral("Valid until : ") + kind + QLatin1Char(' ') +
                       (kind == QLatin1String("date") ? ShortDateOfIndex(t(16)) : t(16));
        d.breakText = q.text(17) != tr ? QStringLiteral("Break : NO")
                                       : QStringLiteral("Break : from ") + ShortDateOfIndex(t(18)) + QStringLiteral(" to ") +
                                             ShortDateOfIndex(t(19));
    }
    return d;
}

} // namespace consumer_account
