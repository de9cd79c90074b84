/*
 * Turns order card values into template rows, and stored rows back into records, display lines and
 * card fills. SaveTemplate inserts one set of columns and completes the row with a second set
 * inside one transaction; both reads take the same column list and pass each row through tplOf,
 * which deciphers it. DetailsOf, PaymentFillOf and EncashFillOf then work on the record alone,
 * without the database. Words stored as text, such as "once" and "false", tie writing and reading
 * together: a change on one side must be made on the other.
 */
#include "consumer_account/templates.h"

#include "consumer_account/schedule.h"
#include "core/cipher.h"
#include "core/schema.h"
#include "core/transaction.h"

#include <QLocale>

namespace consumer_account {

namespace {

QString tplE(const QString& text) { return Encipher(text); }
QString tplL(const char* text) { return QString::fromLatin1(text); }

QString tplDate(const QString& index) {
    const auto d = DateOfIndex(index);
    return d ? QLocale().toString(*d, QLocale::ShortFormat) : QString();
}

// A stored number that cannot be read becomes a default Decimal, so one bad text does not stop the
// card from being filled.
Decimal tplNumber(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const std::exception&) {
        return {};
    }
}

// The columns every read takes, in this order.
const char* kTemplateColumns = "id,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20,c21,c22,c23,c24,c25,"
                       "c26,c27,c28,c29";

// Expects the columns in kTemplateColumns order. With id at index 0, index n is column cn, and a
// column added or moved in that list shifts what is read here.
RTemplate tplOf(const db::Query& q, TemplateKind kind) {
    auto t = [&q](int column) { return Decipher(q.text(column)); };  // column index = cN
    RTemplate r;
    r.id = q.value(0).toLongLong();
    if (kind == TemplateKind::Encashment) r.login = t(1);
    r.name = t(15);
    r.QuillmontPartner = t(13);
    // Taken as stored, without Decipher, unlike its neighbours: TemplateInsertColumns enciphers
    // c14, so ReferalCode holds the enciphered code.
    r.ReferalCode = q.text(14);
    r.Amount = t(3);
    r.Currency = t(2);
    r.VarSymbol = t(8);
    r.ConSymbol = t(9);
    r.SpecSymbol = t(10);
    r.RecMessage = t(11);
    r.Reference = t(12);
    r.Address = t(4);
    r.Tag = t(5);
    r.FundsTransferMethodId = t(6);
    r.ClientWithdrawalId = t(7);
    r.Periodicity = t(16);
    // Filled by position, so c17 to c23 must follow the field order of RSchedule.
    r.Scheduler = {t(17), t(18), t(19), t(20), t(21), t(22), t(23)};
    if (kind == TemplateKind::Payment) {
        r.IsExternalPayment = t(24);
        // Throws ConversionError when c25 is not a whole number; the two readers below turn that
        // into a DbError.
        r.ComboBox10_ItemIndex = MyStrToInt(t(25));
    }
    r.FiatFormatActive = t(26);
    r.FiatQuantity = t(27);
    r.FiatType = t(28);
    r.FiatCurrency = t(29);
    return r;
}

} // namespace

QString TemplateTableOf(TemplateKind kind) {
    return db::Schema::physicalName(kind == TemplateKind::Payment ? tplL("CATemplates") : tplL("CAEncashTemplates"));
}

RowValues TemplateInsertColumns(TemplateKind kind, const TemplateValues& v) {
    RowValues r;
    auto add = [&r](const char* column, const QVariant& value) { r.append({tplL(column), value}); };
    // The login key is already in its stored form and is not enciphered again; the reads and the
    // delete compare c1 with the same key.
    add("c1", v.loginKey);
    add("c2", tplE(v.coin));
    add("c3", tplE(AmountText(v.amount)));
    add("c4", tplE(v.address));
    add("c5", tplE(v.tag));
    add("c6", QString(""));
    add("c7", QString(""));
    const char* texts[5] = {"c8", "c9", "c10", "c11", "c12"};
    // texts[0] goes to c8 and texts[4] to c12, the order in which tplOf reads the three symbols,
    // the message and the reference.
    for (int i = 0; i < 5; ++i) add(texts[i], tplE(v.texts[i]));
    add("c13", tplE(v.partnerName));
    add("c14", tplE(v.partnerCode));
    add("c15", tplE(v.name));
    // Encashments get c16 from the update instead, so each kind writes it once.
    if (kind == TemplateKind::Payment) add("c16", tplE(v.repeat ? tplL("repeat") : tplL("once")));
    return r;
}

RowValues TemplateUpdateColumns(TemplateKind kind, const TemplateValues& v, const QString& tr, const QString& fl) {
    RowValues r;
    auto add = [&r](const char* column, const QVariant& value) { r.append({tplL(column), value}); };
    if (kind == TemplateKind::Encashment) add("c16", tplE(v.repeat ? tplL("repeat") : tplL("once")));
    const RSchedule& s = v.schedule;
    AppendScheduleColumns(r, 17, s);
    if (kind == TemplateKind::Payment) {
        add("c24", tplE(v.external ? tplL("true") : tplL("false")));
        add("c25", tplE(QString::number(v.paymentIndex)));
    }
    AppendFiatColumns(r, 26, v.fiat, v.fiatQuantity, v.fiatMode, v.fiatCurrency, tr, fl);
    return r;
}

TemplateSave SaveTemplate(const db::ConnectionPtr& connection, const QString& table, TemplateKind kind,
                          const TemplateValues& v, const QString& tr, const QString& fl, qint64* id) {
    // Tested before the connection, so an empty name is reported even when there is no database.
    if (v.name.isEmpty()) return TemplateSave::EmptyName;
    if (!connection) return TemplateSave::NoConnection;
    const RowValues insert = TemplateInsertColumns(kind, v);
    const RowValues update = TemplateUpdateColumns(kind, v, tr, fl);
    try {
        qint64 newId = 0;
        const bool kept = db::InTransaction(connection, [&] {
            newId = db::InsertRow(connection, table, insert);
            // Without a usable id the update could not find the new row; returning false gives the
            // insert up.
            if (newId <= 0) return false;
            QStringList sets;
            for (const auto& [column, value] : update) sets << column + QStringLiteral("=?");
            db::Query u(connection, QStringLiteral("update %1 set %2 where id=?").arg(table, sets.join(QLatin1Char(','))));
            // Values are bound in the order the sets were listed, with the id last: 13 columns for
            // a payment, c17 to c29, make 14 bindings.
            for (const auto& [column, value] : update) u.bind(value);
            u.bind(newId);
            u.exec();
            // Exactly one row must have been completed; otherwise the half-filled insert is not
            // kept.
            return u.rowsAffected() == 1;
        });
        if (!kept) return TemplateSave::Failed;
        if (id) *id = newId;
        return TemplateSave::Saved;
    } catch (const std::exception&) {
        return TemplateSave::Failed;
    }
}

QString MessageOf(TemplateSave status) {
    switch (status) {
    case TemplateSave::Saved: return kTemplateSaved;
    case TemplateSave::EmptyName: return kTemplateNameEmpty;
    case TemplateSave::Failed: return kTemplateNotSaved;
    case TemplateSave::NoConnection: break;
    }
    return {};
}

TTemplateList LoadTemplateList(const db::ConnectionPtr& connection, const QString& table, TemplateKind kind,
                               const QString& loginKey) {
    TTemplateList out;
    if (!connection) return out;
    // Id order matters beyond looks: TemplateAtBoxIndex turns a box position into a place in this
    // list.
    db::Query q(connection, QStringLiteral("select %1 from %2 where c1=? order by id").arg(tplL(kTemplateColumns), table));
    q.bind(loginKey);
    q.exec();
    while (q.next()) {
        try {
            out.append(tplOf(q, kind));
        } catch (const ConversionError& e) {
            // One unreadable row fails the whole read: callers get no partial list and see it as a
            // database failure.
            throw db::DbError(QString::fromUtf8(e.what()));
        }
    }
    return out;
}

std::optional<RTemplate> TemplateById(const db::ConnectionPtr& connection, const QString& table, TemplateKind kind,
                                      const QString& loginKey, qint64 id) {
    if (!connection) return std::nullopt;
    db::Query q(connection, QStringLiteral("select %1 from %2 where id=? and c1=?").arg(tplL(kTemplateColumns), table));
    q.bind(id).bind(loginKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    try {
        return tplOf(q, kind);
    } catch (const ConversionError& e) {
        throw db::DbError(QString::fromUtf8(e.what()));
    }
}

bool DeleteTemplate(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey, qint64 id) {
    if (!connection) return false;
    db::Query q(connection, QStringLiteral("delete from %1 where id=? and c1=?").arg(table));
    q.bind(id).bind(loginKey);
    q.exec();
    return q.rowsAffected() == 1;
}

QStringList TemplateCells(const RTemplate& t) {
    return {QString::number(t.id), t.name, t.QuillmontPartner, t.Amount + QLatin1Char(' ') + t.Currency};
}

TemplateDetails DetailsOf(const RTemplate& t) {
    TemplateDetails d;
    d.lines = {QStringLiteral("Variable symbol : ") + t.VarSymbol,  QStringLiteral("Constant symbol : ") + t.ConSymbol,
               QStringLiteral("Specific symbol : ") + t.SpecSymbol, QStringLiteral("Message to recipient : ") + t.RecMessage,
               QStringLiteral("Payers reference : ") + t.Reference, QStringLiteral("Periodicity : ") + t.Periodicity};
    // Anything but "once" counts as repeating, an empty text included.
    if (t.Periodicity != QLatin1String("once")) {
        const RSchedule& s = t.Scheduler;
        // Without a break the fourth entry is an empty string, so the schedule block keeps its
        // four places.
        d.scheduleLines = {QStringLiteral("First payment : ") + tplDate(s.InitilaDate),
                           QStringLiteral("Interval : ") + IntervalText(s.Periodicity),
                           QStringLiteral("Valid until ") + ValidUntilText(s.Valid_value1, s.Valid_value2, t.Currency),
                           s.Breakk == QLatin1String("true")
                               ? QStringLiteral("From ") + tplDate(s.Break_start) + QStringLiteral(" to ") + tplDate(s.Break_stop)
                               : QString()};
    }
    if (t.FiatFormatActive == QLatin1String("true"))
        d.fiatLines = {QStringLiteral("Fiat format : ") + t.FiatFormatActive,
                       QStringLiteral("Fiat quantity : ") + t.FiatQuantity + QLatin1Char(' ') + t.FiatCurrency,
                       QStringLiteral("Fiat type : ") + t.FiatType};
    return d;
}

PaymentTemplateFill PaymentFillOf(const RTemplate& t, const QString& bankCurrency) {
    PaymentTemplateFill f;
    f.fiat = t.FiatFormatActive == QLatin1String("true");
    if (f.fiat) {
        // Only "change" is kept; any other stored mode fills the card as "calc".
        f.fiatMode = t.FiatType == QLatin1String("change") ? tplL("change") : tplL("calc");
        f.fiatQuantity = tplNumber(t.FiatQuantity);
        f.fiatCurrency = t.FiatCurrency;
    } else {
        f.fiatMode = tplL("calc");
        f.fiatCurrency = bankCurrency;
    }
    f.paymentIndex = t.ComboBox10_ItemIndex;
    // Needs the exact text "false"; with "true" or nothing stored the name stays empty and the
    // card leaves its partner box alone.
    if (t.IsExternalPayment == QLatin1String("false")) f.partnerName = t.QuillmontPartner;
    f.coin = t.Currency;
    f.amount = tplNumber(t.Amount);
    const QString texts[5] = {t.VarSymbol, t.ConSymbol, t.SpecSymbol, t.RecMessage, t.Reference};
    for (int i = 0; i < 5; ++i) f.texts[i] = texts[i];
    f.templateName = t.name;
    f.repeat = t.Periodicity != QLatin1String("once");
    f.schedule = t.Scheduler;
    return f;
}

EncashTemplateFill EncashFillOf(const RTemplate& t, const QString& bankCurrency) {
    const PaymentTemplateFill p = PaymentFillOf(t, bankCurrency);
    EncashTemplateFill f;
    f.fiat = p.fiat;
    f.fiatMode = p.fiatMode;
    f.fiatQuantity = p.fiatQuantity;
    f.fiatCurrency = p.fiatCurrency;
    // Taken from the template and not from p: tplOf leaves IsExternalPayment unset for
    // encashments, so p.partnerName is empty for them.
    f.encasherName = t.QuillmontPartner;
    f.coin = p.coin;
    f.amount = p.amount;
    for (int i = 0; i < 5; ++i) f.texts[i] = p.texts[i];
    f.templateName = p.templateName;
    f.repeat = p.repeat;
    f.schedule = p.schedule;
    return f;
}

std::optional<RTemplate> TemplateAtBoxIndex(const TTemplateList& list, int boxIndex) {
    // Position 0 is the blank entry, so with 3 templates 1 to 3 are valid and 3 gives list[2]; 0,
    // -1 and 4 give nothing.
    if (boxIndex < 1 || boxIndex > list.size()) return std::nullopt;
    return list[boxIndex - 1];
}

} // namespace consumer_account
