#include "consumer_account/payment_orders.h"

#include "consumer_account/schedule.h"
#include "consumer_account/service_fee.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "shell/command_gates.h"

#include <QLocale>

namespace consumer_account {

namespace {

QString E(const QString& text) { return Encipher(text); }

QString unsignedMark() { return E(QStringLiteral("unsigned")); }
QString falseMark() { return E(QStringLiteral("false")); }
QString trueMark() { return E(QStringLiteral("true")); }

// The owner condition of a statement by id: an own payment or an encashment
// the investor set up, still unsigned.
QString ownerCondition() {
    return QStringLiteral("((c1=? and c31=?) or (c19=? and c31=?)) and c10=?");
}
void bindOwner(db::Query& q, const QString& loginKey, const QString& referralCode) {
    q.bind(loginKey).bind(falseMark()).bind(referralCode.isEmpty() ? QStringLiteral("\x01") : referralCode)
        .bind(trueMark()).bind(unsignedMark());
}

// A payment, or an encashment whose payer still lets the code in c19 encash.
QString encashmentAllowedCondition(const QString& table) {
    return QStringLiteral(" and (c31=? or exists (select 1 from %1 p where p.c3=%2.c1 and p.c2=%2.c19 and p.c4=?))")
        .arg(db::Schema::physicalName(QStringLiteral("Partners")), table);
}

QString dateText(const QString& index) {
    const auto d = DateOfIndex(index);
    return d ? QLocale().toString(*d, QLocale::ShortFormat) : index;
}

} // namespace

OrderWording WordingOf(OrderKind kind, OrderMode mode) {
    if (kind == OrderKind::Payment) {
        if (mode == OrderMode::SignNow)
            return {QStringLiteral("Are You sure You want to sign payment ???"), QStringLiteral("Payment signed"),
                    QStringLiteral("Process #43 error")};
        return {QStringLiteral("Are You sure You want to send payment for signature ???"),
                QStringLiteral("Payment sent for signature"), QStringLiteral("Process #45 error")};
    }
    if (mode == OrderMode::SignNow)
        return {QStringLiteral("Are You sure You want to sign encashment ???"), QStringLiteral("Encashment signed"),
                QStringLiteral("Process #42 error")};
    return {QStringLiteral("Are You sure You want to send encashment for signature ???"),
            QStringLiteral("Encashment sent for signature"), QStringLiteral("Process #44 error")};
}

QString RecipientNameOf(int paymentIndex, const QString& partnerName) {
    switch (paymentIndex) {
    case 0: return partnerName;
    case 1: return QStringLiteral("External payment");
    case 2: return QStringLiteral("Swap balance deposit");
    case 3: return QStringLiteral("Deposit distribution deposit");
    case 4: return QStringLiteral("External payment");
    case 5: return QStringLiteral("Free trading deposit");
    default: return {};
    }
}

QString RecipientCodeOf(int paymentIndex, const QString& partnerCode) {
    return paymentIndex == 0 ? partnerCode : QString();
}

QString AmountText(const Decimal& value) {
    return MyFloatToStr(value);
}

void AppendScheduleColumns(RowValues& row, int first, const RSchedule& s) {
    const QString fields[7] = {s.InitilaDate, s.Periodicity, s.Valid_value1, s.Valid_value2,
                               s.Breakk,      s.Break_start, s.Break_stop};
    for (int i = 0; i < 7; ++i) row.append({QStringLiteral("c%1").arg(first + i), E(fields[i])});
}

void AppendFiatColumns(RowValues& row, int first, bool fiat, const Decimal& quantity, const QString& mode,
                       const QString& currency, const QString& tr, const QString& fl) {
    row.append({QStringLiteral("c%1").arg(first), fiat ? tr : fl});
    row.append({QStringLiteral("c%1").arg(first + 1), E(MyFloatToStr(quantity))});
    row.append({QStringLiteral("c%1").arg(first + 2), E(mode)});
    row.append({QStringLiteral("c%1").arg(first + 3), E(currency)});
}

RowValues OrderRow(const OrderValues& v, const ServerStamp& stamp, const QString& tr, const QString& fl) {
    const Decimal debited = v.amount + v.blockchainFee;
    const QString c3 = AmountText(debited);
    const RSchedule& s = v.schedule;
    RowValues r;
    auto add = [&r](const char* column, const QVariant& value) { r.append({QString::fromLatin1(column), value}); };
    add("c1", v.payerKey);
    add("c2", E(v.coin));
    add("c3", E(c3));
    add("c4", E(v.toAddress));
    add("c5", E(v.toTag));
    add("c6", QString(""));
    add("c7", QString(""));
    add("c8", E(stamp.date));
    add("c9", E(stamp.time));
    add("c10", E(v.mode == OrderMode::SignNow ? QStringLiteral("pending") : QStringLiteral("unsigned")));
    add("c11", E(v.payerLogin + QLatin1Char('_') + stamp.date + QLatin1Char('_') + stamp.time + QLatin1Char('_') + c3));
    add("c12", E(QStringLiteral("---")));
    const char* symbolColumns[5] = {"c13", "c14", "c15", "c16", "c17"};
    for (int i = 0; i < 5; ++i) add(symbolColumns[i], E(v.symbols[i]));
    add("c18", E(v.recipientName));
    add("c19", v.recipientCode);
    add("c20", E(v.repeat ? QStringLiteral("repeat") : QStringLiteral("once")));
    AppendScheduleColumns(r, 21, s);
    add("c28", v.repeat ? s.InitilaDate.toLongLong() : qint64(-1));
    add("c29", stamp.dayIndex.toLongLong());
    add("c30", E(v.templateName));
    add("c31", v.kind == OrderKind::Encashment ? tr : E(QStringLiteral("false")));
    add("c32", E(v.fromAddress));
    add("c33", E(v.fromTag));
    add("c38", E(v.coin));
    add("c39", E(AmountText(v.serviceFee)));
    add("c40", E(v.payerName));
    add("c41", E(AmountText(v.amount)));
    add("c42", E(v.fullName));
    AppendFiatColumns(r, 43, v.fiat, v.fiatQuantity, v.fiatMode, v.fiatCurrency, tr, fl);
    add("c47", E(AmountText(v.blockchainFee)));
    return r;
}

StoreResult StorePayment(const db::ConnectionPtr& connection, const QString& table, const RowValues& row,
                         const OrderValues& v, const OrderGate& gate) {
    if (!(v.amount > Decimal())) return {StoreStatus::ZeroAmount, 0};
    if (v.repeat || !v.balance || !connection) return StoreOrder(connection, table, row, {}, gate);
    return StoreOrder(connection, table, row, [&] {
        const Decimal reserved =
            Reserved_Fast(connection, db::dialect::GuardedTable(connection->driver(), table), v.payerKey, v.coin);
        return v.amount + v.blockchainFee + v.serviceFee <= *v.balance - reserved ? StoreStatus::Stored
                                                                                   : StoreStatus::OverBalance;
    }, gate);
}

QString orderGateRefusal(const db::ConnectionPtr& connection, const RInvestor& investor, bool signature, bool guarded) {
    const gates::Guard guard = guarded ? gates::Guard::InTransaction : gates::Guard::None;
    if (!gates::feePaidNow(connection, investor, guard)) return kFeeUnpaid;
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    if (const QString refusal = gates::productRefusalNow(connection, investor.login, tr, products::MenuProduct::CA, guard);
        !refusal.isEmpty())
        return refusal;
    if (gates::bannedNow(connection, investor.login, guard)) return gates::kBanned;
    if (signature && !gates::withdrawalsOnNow(connection, guard)) return kPaymentsDisabled;
    return {};
}

StoreResult StoreOrder(const db::ConnectionPtr& connection, const QString& table, const RowValues& row,
                       const std::function<StoreStatus()>& check, const OrderGate& gate) {
    StoreResult out;
    if (!connection) {
        out.status = StoreStatus::NoConnection;
        return out;
    }
    try {
        qint64 id = 0;
        StoreStatus refused = StoreStatus::Stored;
        const bool kept = db::InTransaction(connection, [&] {
            out.refusal = gate ? gates::refusalInTransaction([&] { return gate(connection); }) : QString();
            if (!out.refusal.isEmpty()) {
                refused = StoreStatus::Gated;
                return false;
            }
            refused = check ? check() : StoreStatus::Stored;
            if (refused != StoreStatus::Stored) return false;
            id = db::InsertRow(connection, table, row);
            if (id <= 0) return false;
            db::Query u(connection, QStringLiteral("update %1 set c36=? where id=?").arg(table));
            u.bind(id).bind(id);
            u.exec();
            return u.rowsAffected() == 1;
        });
        if (kept) {
            out.status = StoreStatus::Stored;
            out.id = id;
        } else if (refused != StoreStatus::Stored) {
            out.status = refused;
        }
    } catch (const db::DbError& e) {
        out.status = e.timedOut() ? StoreStatus::Busy : StoreStatus::Refused;
    } catch (const std::exception&) {
        out.status = StoreStatus::Refused;
    }
    return out;
}

QString GetFullName(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey) {
    if (!connection) return {};
    db::Query q(connection, QStringLiteral("select c1,c3,c4,c118,c119 from %1 where c1=?").arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return {};
    if (!q.text(3).isEmpty()) return Decipher(q.text(3)) + QLatin1Char(' ') + Decipher(q.text(4));
    return Decipher(q.text(1)) + QLatin1Char(' ') + Decipher(q.text(2));
}

REncasher GetEncasher(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey) {
    if (!connection) return {};
    db::Query q(connection, QStringLiteral("select c1,c3,c4,c89,c118,c119 from %1 where c1=?").arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return {{}, {}, QStringLiteral(" ")};
    return {Decipher(q.text(1)), Decipher(q.text(2)), Decipher(q.text(4)) + QLatin1Char(' ') + Decipher(q.text(5))};
}

QString PayerName(const RInvestor& investor) {
    return Decipher(investor.name) + QLatin1Char(' ') + Decipher(investor.Surname) + QLatin1Char(' ') +
           Decipher(investor.Company.name);
}

SignGate SigningGate(const RInvestor& investor, const QString& tr, const QString& generalWith) {
    if (investor.CA_IsFeePaid == QLatin1String("false")) return SignGate::FeeUnpaid;
    if (investor.IsVerified != tr) return SignGate::NotVerified;
    if (generalWith != QLatin1String("tssOn")) return SignGate::PaymentsDisabled;
    return SignGate::Open;
}

QString MessageOf(SignGate gate) {
    switch (gate) {
    case SignGate::FeeUnpaid: return kFeeUnpaid;
    case SignGate::NotVerified: return kNotVerified;
    case SignGate::PaymentsDisabled: return kPaymentsDisabled;
    case SignGate::Open: break;
    }
    return {};
}

QList<ForSignatureRow> ForSignatureRows(const db::ConnectionPtr& connection, const QString& table,
                                        const QString& loginKey, const QString& referralCode,
                                        ForSignatureFilter filter) {
    QList<ForSignatureRow> out;
    if (!connection) return out;
    const QString columns = QStringLiteral("id,c8,c18,c30,c41,c2,c39,c38,c1,c31");
    db::Query q(connection);
    const QString payments = QStringLiteral("(c1=? and c10=? and c31=?)");
    const QString encashments = QStringLiteral("(c19=? and c10=? and c31=?)");
    QString where;
    if (filter == ForSignatureFilter::All) where = payments + QStringLiteral(" or ") + encashments;
    else where = filter == ForSignatureFilter::Payments ? payments : encashments;
    q.prepare(QStringLiteral("select %1 from %2 where %3 order by id").arg(columns, table, where));
    if (filter != ForSignatureFilter::Encashments) q.bind(loginKey).bind(unsignedMark()).bind(falseMark());
    if (filter != ForSignatureFilter::Payments)
        q.bind(referralCode.isEmpty() ? QStringLiteral("\x01") : referralCode).bind(unsignedMark()).bind(trueMark());
    q.exec();
    while (q.next()) {
        ForSignatureRow r;
        r.id = q.value(0).toLongLong();
        r.date = Decipher(q.text(1));
        r.recipient = Decipher(q.text(2));
        if (!q.text(3).isEmpty()) r.recipient += QStringLiteral(" - ") + Decipher(q.text(3));
        r.quantity = Decipher(q.text(4)) + QLatin1Char(' ') + Decipher(q.text(5));
        r.fee = Decipher(q.text(6));
        r.coin = Decipher(q.text(7));
        r.c1 = q.text(8);
        r.c31 = q.text(9);
        out.append(r);
    }
    return out;
}

ForSignatureDetails DetailsOf(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                              const QString& referralCode, qint64 id, const QString& tr) {
    ForSignatureDetails d;
    if (!connection) return d;
    db::Query q(connection, QStringLiteral("select c20,c13,c14,c15,c16,c17,c43,c44,c46,c45,c21,c22,c23,c24,c25,c26,c27,c2 "
                                           "from %1 where id=? and ")
                                .arg(table) +
                                ownerCondition());
    q.bind(id);
    bindOwner(q, loginKey, referralCode);
    q.exec();
    if (!q.next()) return d;
    d.found = true;
    auto t = [&q](int i) { return Decipher(q.text(i)); };
    d.lines = {QStringLiteral("Periodicity : ") + t(0),          QStringLiteral("Variable symbol : ") + t(1),
               QStringLiteral("Constant symbol : ") + t(2),      QStringLiteral("Specific symbol : ") + t(3),
               QStringLiteral("Message to recipient : ") + t(4), QStringLiteral("Payers reference : ") + t(5)};
    if (q.text(6) == tr)
        d.fiatLines = {QStringLiteral("Fiat format : ") + t(6), QStringLiteral("Fiat quantity : ") + t(7) + QLatin1Char(' ') + t(8),
                       QStringLiteral("Fiat type : ") + t(9)};
    if (t(0) != QLatin1String("once")) {
        d.scheduleLines = {QStringLiteral("First payment : ") + dateText(t(10)),
                           QStringLiteral("Interval : ") + IntervalText(t(11)),
                           QStringLiteral("Valid until ") + ValidUntilText(t(12), t(13), t(17)),
                           q.text(14) == tr ? QStringLiteral("From ") + dateText(t(15)) + QStringLiteral(" to ") +
                                                  dateText(t(16))
                                            : QString()};
    }
    return d;
}

QList<qint64> SignListed(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                         const QString& referralCode, const QList<qint64>& ids) {
    QList<qint64> changed;
    if (!connection) return changed;
    for (qint64 id : ids) {
        try {
            db::Query q(connection, QStringLiteral("update %1 set c10=? where id=? and ").arg(table) + ownerCondition() +
                                        encashmentAllowedCondition(table));
            q.bind(E(QStringLiteral("pending"))).bind(id);
            bindOwner(q, loginKey, referralCode);
            q.bind(falseMark()).bind(trueMark());
            q.exec();
            if (q.rowsAffected() == 1) changed.append(id);
        } catch (const std::exception&) {
        }
    }
    return changed;
}

bool DeleteUnsigned(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                    const QString& referralCode, qint64 id) {
    if (!connection) return false;
    try {
        db::Query q(connection, QStringLiteral("delete from %1 where id=? and ").arg(table) + ownerCondition());
        q.bind(id);
        bindOwner(q, loginKey, referralCode);
        q.exec();
        return q.rowsAffected() == 1;
    } catch (const std::exception&) {
        return false;
    }
}

QString SignAllMessage(int listed, int changed, int addedSince) {
    QString text = changed == listed ? kAllSigned
                                     : QStringLiteral("%1 of %2 payments could not be signed").arg(listed - changed).arg(listed);
    if (addedSince == 1) text += QStringLiteral("\n1 payment added for signature meanwhile was not signed");
    else if (addedSince > 1)
        text += QStringLiteral("\n%1 payments added for signature meanwhile were not signed").arg(addedSince);
    return text;
}

} // namespace consumer_account
