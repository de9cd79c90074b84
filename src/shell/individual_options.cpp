/*
 * Keeps an investor's options as key and value rows in one table, the key in plain text and the
 * value enciphered, and turns such rows into settings. Reading deciphers each value and yields
 * rows in the form interpretOptions takes, which itself needs no database. Writing looks for the
 * key and investor first, then updates or inserts; Update_Individual_Option puts a connection
 * check in front of that.
 */
#include "shell/individual_options.h"

#include "core/cipher.h"
#include "core/numeric.h"
#include "core/schema.h"

namespace options {

QString individualOptionsTable() { return db::Schema::physicalName(QStringLiteral("IndividualOptions")); }

QList<OptionRow> readOptions(const db::ConnectionPtr& connection, const QString& investorKey) {
    // Ordering by id fixes the sequence interpretOptions sees: of two FT_ML_Start rows, the one
    // with the higher id wins.
    db::Query q(connection, QStringLiteral("select c1, c2 from %1 where c4=? order by id").arg(individualOptionsTable()));
    q.bind(investorKey);
    q.exec();
    QList<OptionRow> rows;
    while (q.next()) rows.append({q.text(0), Decipher(q.text(1))});
    return rows;
}

OptionStatus writeOption(const db::ConnectionPtr& connection, const QString& investorKey, const QString& key,
                         const QString& plainValue) {
    const QString table = individualOptionsTable();
    const QString v = Encipher(plainValue);
    db::Query find(connection, QStringLiteral("select id from %1 where c1=? and c4=?").arg(table));
    find.bind(key).bind(investorKey);
    find.exec();
    const bool exists = find.next();
    // Its read ends before the write: a write that begins inside a read
    // would fail at once, rather than wait, while another client holds the
    // write lock.
    find.close();
    if (exists) {
        // Matches on key and investor rather than on the id found, so duplicate rows all take the
        // new value.
        db::Query up(connection, QStringLiteral("update %1 set c2=? where c1=? and c4=?").arg(table));
        up.bind(v).bind(key).bind(investorKey);
        up.exec();
        return OptionStatus::Updated;
    }
    db::Query ins(connection, QStringLiteral("insert into %1 (c1,c2,c4) values(?,?,?)").arg(table));
    ins.bind(key).bind(v).bind(investorKey);
    ins.exec();
    return OptionStatus::Inserted;
}

OptionStatus Update_Individual_Option(db::Database& database, const QString& investorKey, const QString& key,
                                      const QString& plainValue) {
    // Any result but 1 returns before CON_4 is used, so nothing is written.
    if (database.CheckConnection() != 1) return OptionStatus::NoConnection;
    return writeOption(database.CON_4, investorKey, key, plainValue);
}

// A setting without a row keeps its LoadedOptions default. Automated trading rows are collected
// whole, in input order, duplicates included.
LoadedOptions interpretOptions(const QList<OptionRow>& rows) {
    LoadedOptions o;
    for (const OptionRow& r : rows) {
        if (r.key == QLatin1String("FT_ML_Start")) o.ftMainLayerStart = r.value;
        else if (r.key == QLatin1String("FT_ML_Stop")) o.ftMainLayerEnd = r.value;
        else if (r.key == QLatin1String("F73.TS1")) o.mainToolbar = r.value;
        else if (r.key == QLatin1String("OB") || r.key == QLatin1String("NB1") || r.key == QLatin1String("TS2") ||
                 r.key == QLatin1String("TS3"))
            o.automatedTrading.append(r);
        // Chart-layer rows ("TA_L" + index) belong to the free-trading window.
    }
    return o;
}

// Blanks around the number are trimmed, so " 25 " gives 25; text that MyStrToInt rejects with
// ConversionError gives the fallback.
int percentOr(const QString& text, int fallback) {
    try {
        return MyStrToInt(text.trimmed());
    } catch (const ConversionError&) {
        return fallback;
    }
}

} // namespace options
