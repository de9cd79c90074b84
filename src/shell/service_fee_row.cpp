/*
 * Builds one fee order as an ordered list of column names and values that a caller can extend. The
 * texts made up here go through Encipher, while the login and the values taken from the options
 * are written just as their records hold them, and unused columns stay empty.
 */
#include "shell/service_fee_row.h"

#include "core/cipher.h"

QList<QPair<QString, QVariant>> ServiceFeeRow(const ROptions& options, const RInvestor& investor,
                                              const QString& coin, const Decimal& amount,
                                              const FeeRowStamp& stamp, const QString& description) {
    // Formatted once, so that the amount in c3 and the one inside c11 are the same text.
    const QString F = MyFloatToStr(amount);
    const QString e;  // empty columns
    QList<QPair<QString, QVariant>> row;
    auto put = [&row](int column, const QVariant& value) { row.append({QStringLiteral("c%1").arg(column), value}); };
    put(1, investor.login);
    put(2, Encipher(coin));
    put(3, Encipher(F));
    put(4, options.Default_Address);
    put(5, options.Default_Tag);
    put(6, e);
    put(7, e);
    put(8, Encipher(stamp.date));
    put(9, Encipher(stamp.time));
    put(10, Encipher(QStringLiteral("pending")));
    // The login is held enciphered, so it is made plain before the parts are joined and the whole
    // is enciphered: ann with amount 5 gives ann_date_time_5.
    put(11, Encipher(Decipher(investor.login) + QLatin1Char('_') + stamp.date + QLatin1Char('_') + stamp.time +
                     QLatin1Char('_') + F));
    put(12, Encipher(stamp.month + QLatin1Char('/') + stamp.year));
    put(13, Encipher(investor.MyReferalCode));
    put(14, e);
    put(15, e);
    put(16, Encipher(description + stamp.time + QStringLiteral(", ") + stamp.date));
    put(17, e);
    put(18, Encipher(QStringLiteral("Quillmont")));
    put(19, options.Quillmont_ReferalCode);
    put(20, Encipher(QStringLiteral("once")));
    for (int c = 21; c <= 27; ++c) put(c, e);
    put(28, QVariant(qlonglong(-1)));  // an integer column: -1 marks a once-only order
    bool ok = false;
    const qlonglong day = stamp.dayIndex.toLongLong(&ok);
    put(29, ok ? QVariant(day) : QVariant(0));
    put(30, Encipher(description));
    put(31, Encipher(QStringLiteral("false")));
    return row;
}
