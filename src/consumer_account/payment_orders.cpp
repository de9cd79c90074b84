/*
 * Builds, stores, lists, signs and deletes the order rows of payments and encashments. OrderRow
 * turns the card's values into columns; StorePayment adds the amount and balance checks and passes
 * on to StoreOrder, which does the writing in one transaction. Rows stored as "unsigned" then
 * wait: ForSignatureRows lists them, SignListed moves them to "pending" and DeleteUnsigned removes
 * them. Signing and deleting repeat the owner and the "unsigned" state in their SQL, so a row
 * changed by another client since the list was read is left alone. Marks such as c10 and c31 are
 * compared in enciphered form, which needs Encipher to give the same text for the same input.
 */
#include "consumer_account/payment_orders.h"

#include "consumer_account/encashment_card_rules.h"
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
    // Five places, filled by bindOwner in this order. The outer brackets keep the "or" together,
    // so callers can put "id=? and" in front and further conditions behind.
    return QStringLiteral("((c1=? and c31=?) or (c19=? and c31=?)) and c10=?");
}
void bindOwner(db::Query& q, const QString& loginKey, const QString& referralCode) {
    // An investor without a referral code is bound as the character \x01, because an empty text
    // would match encashment rows whose c19 is empty.
    q.bind(loginKey).bind(falseMark()).bind(referralCode.isEmpty() ? QStringLiteral("\x01") : referralCode)
        .bind(trueMark()).bind(unsignedMark());
}

// A payment, or an encashment whose payer still lets the code in c19 encash.
QString encashmentAllowedCondition(const QString& table) {
    // Two places, bound after those of the owner condition: the false mark, which lets a payment
    // through at once, then the true mark for the partner's c4. The subquery names the outer table
    // by its own name, so the statement around it must not give that table an alias.
    return QStringLiteral(" and (c31=? or exists (select 1 from %1 p where p.c3=%2.c1 and p.c2=%2.c19 and p.c4=?))")
        .arg(db::Schema::physicalName(QStringLiteral("Partners")), table);
}

QString dateText(const QString& index) {
    const auto d = DateOfIndex(index);
    // A text that is no valid day index is shown as it stands instead of as an empty date.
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
    // An unknown index gives an empty name, not an error. Indexes 1 and 4 share one text, so the
    // stored name does not tell those two kinds apart.
    default: return {};
    }
}

QString RecipientCodeOf(int paymentIndex, const QString& partnerCode) {
    // The partner's code is dropped for the other kinds even when the card still holds one, so
    // their c19 stays empty.
    return paymentIndex == 0 ? partnerCode : QString();
}

QString AmountText(const Decimal& value) {
    return MyFloatToStr(value);
}

void AppendScheduleColumns(RowValues& row, int first, const RSchedule& s) {
    const QString fields[7] = {s.InitilaDate, s.Periodicity, s.Valid_value1, s.Valid_value2,
                               s.Breakk,      s.Break_start, s.Break_stop};
    // The order of the fields is the column order: with first = 21, InitilaDate goes to c21 and
    // Break_stop to c27. Changing it would shift what forSignatureDetailsFromRow reads.
    for (int i = 0; i < 7; ++i) row.append({QStringLiteral("c%1").arg(first + i), E(fields[i])});
}

void AppendFiatColumns(RowValues& row, int first, bool fiat, const Decimal& quantity, const QString& mode,
                       const QString& currency, const QString& tr, const QString& fl) {
    // The marker is written as passed, since tr and fl are already in stored form, while the three
    // values after it are enciphered here. With first = 43 the mode lands in c45 and the currency
    // in c46.
    row.append({QStringLiteral("c%1").arg(first), fiat ? tr : fl});
    row.append({QStringLiteral("c%1").arg(first + 1), E(MyFloatToStr(quantity))});
    row.append({QStringLiteral("c%1").arg(first + 2), E(mode)});
    row.append({QStringLiteral("c%1").arg(first + 3), E(currency)});
}

RowValues OrderRow(const OrderValues& v, const ServerStamp& stamp, const QString& tr, const QString& fl) {
    // The debited amount includes the blockchain fee but not the service fee, which is kept apart
    // in c39. For an amount of 100 and a blockchain fee of 0.5, c3 holds "100.5", c41 "100" and
    // c47 "0.5".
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
    // The row key text joins login, date, time and the debited amount with underscores before it
    // is enciphered. It uses the same stamp as c8 and c9, so the three agree.
    add("c11", E(v.payerLogin + QLatin1Char('_') + stamp.date + QLatin1Char('_') + stamp.time + QLatin1Char('_') + c3));
    add("c12", E(QStringLiteral("---")));
    const char* symbolColumns[5] = {"c13", "c14", "c15", "c16", "c17"};
    for (int i = 0; i < 5; ++i) add(symbolColumns[i], E(v.symbols[i]));
    add("c18", E(v.recipientName));
    // Stored plain, unlike the name in c18, because the queries on c19 compare it with the plain
    // referral code.
    add("c19", v.recipientCode);
    add("c20", E(v.repeat ? QStringLiteral("repeat") : QStringLiteral("once")));
    AppendScheduleColumns(r, 21, s);
    // A plain number, not enciphered. A once-only order gets -1, which no yyyymmdd day can equal;
    // the schedule columns c21 to c27 are written for it all the same.
    add("c28", v.repeat ? s.InitilaDate.toLongLong() : qint64(-1));
    add("c29", stamp.dayIndex.toLongLong());
    add("c30", E(v.templateName));
    // The list, sign and delete queries look for the enciphered "true" in c31, so tr must be that
    // same text or an encashment would not be found by them.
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
    // Tested on the amount alone: an amount of 0 with a fee of 0.5 would still debit something,
    // yet it is no order.
    if (!(v.amount > Decimal())) return {StoreStatus::ZeroAmount, 0};
    // These cases skip the balance check but not the gate. Without a connection StoreOrder answers
    // NoConnection.
    if (v.repeat || !v.balance || !connection) return StoreOrder(connection, table, row, {}, gate);
    // The reserved sum is read inside the storing transaction, not before it. With a balance of
    // 100 and 30 reserved, 70 are free: an amount of 60 with fees of 1 and 2 needs 63 and is
    // stored, an amount of 68 needs 71 and gives OverBalance. Exactly 70 still fits.
    return StoreOrder(connection, table, row, [&] {
        const Decimal reserved =
            Reserved_Fast(connection, db::dialect::GuardedTable(connection->driver(), table), v.payerKey, v.coin);
        return v.amount + v.blockchainFee + v.serviceFee <= *v.balance - reserved ? StoreStatus::Stored
                                                                                   : StoreStatus::OverBalance;
    }, gate);
}

QString orderGateRefusal(const db::ConnectionPtr& connection, const RInvestor& investor, bool signature, bool guarded) {
    const gates::Guard guard = guarded ? gates::Guard::InTransaction : gates::Guard::None;
    // The gates are read from the tables one after the other and the first refusal wins, so their
    // order decides which text the investor sees when several apply.
    if (!gates::feePaidNow(connection, investor, guard)) return kFeeUnpaid;
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    if (const QString refusal = gates::productRefusalNow(connection, investor.login, tr, products::MenuProduct::CA, guard);
        !refusal.isEmpty())
        return refusal;
    if (gates::bannedNow(connection, investor.login, guard)) return gates::kBanned;
    // Only a signature depends on the administrator's switch; an order that is merely added for
    // signature can be stored while payments are off.
    if (signature && !gates::withdrawalsOnNow(connection, guard)) return kPaymentsDisabled;
    return {};
}

StoreResult StoreOrder(const db::ConnectionPtr& connection, const QString& table, const RowValues& row,
                       const std::function<StoreStatus()>& check, const OrderGate& gate) {
    // The result starts as Refused with id 0, so a path that sets nothing reports a failure.
    StoreResult out;
    if (!connection) {
        out.status = StoreStatus::NoConnection;
        return out;
    }
    try {
        qint64 id = 0;
        // Records why the transaction body gave up. It stays Stored when the insert or the update
        // itself fails, and the code after the transaction then leaves the result at Refused.
        StoreStatus refused = StoreStatus::Stored;
        const bool kept = db::InTransaction(connection, [&] {
            // The gate comes before the check, so a refused order does not get as far as the
            // balance reading. Its text is kept in the result, as Gated alone does not say which
            // gate it was.
            out.refusal = gate ? gates::refusalInTransaction([&] { return gate(connection); }) : QString();
            if (!out.refusal.isEmpty()) {
                refused = StoreStatus::Gated;
                return false;
            }
            refused = check ? check() : StoreStatus::Stored;
            if (refused != StoreStatus::Stored) return false;
            id = db::InsertRow(connection, table, row);
            if (id <= 0) return false;
            // The id is known only after the insert, so its copy in c36 needs a second statement.
            // If that does not hit exactly one row, returning false takes the insert back too, and
            // no row is left without its copy.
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
        // A time-out is told apart from other database errors, so the caller can tell a lock held
        // elsewhere from a refusal.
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
    // Whether there is a company is decided by the stored text of c118, before deciphering.
    // Positions count from the select list: 3 and 4 are c118 and c119, 1 and 2 are c3 and c4.
    if (!q.text(3).isEmpty()) return Decipher(q.text(3)) + QLatin1Char(' ') + Decipher(q.text(4));
    return Decipher(q.text(1)) + QLatin1Char(' ') + Decipher(q.text(2));
}

REncasher GetEncasher(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey) {
    if (!connection) return {};
    db::Query q(connection, QStringLiteral("select c1,c3,c4,c89,c118,c119 from %1 where c1=?").arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    // A missing row gives a company of one blank, the same text as two empty parts joined below.
    // Without a connection the company is empty instead, so callers should not test it for
    // emptiness to find out whether a row exists.
    if (!q.next()) return {{}, {}, QStringLiteral(" ")};
    return {Decipher(q.text(1)), Decipher(q.text(2)), Decipher(q.text(4)) + QLatin1Char(' ') + Decipher(q.text(5))};
}

QString PayerName(const RInvestor& investor) {
    // Both blanks are added whatever the parts hold, so an empty part leaves its blank in the
    // name.
    return Decipher(investor.name) + QLatin1Char(' ') + Decipher(investor.Surname) + QLatin1Char(' ') +
           Decipher(investor.Company.name);
}

SignGate SigningGate(const RInvestor& investor, const QString& tr, const QString& generalWith) {
    // The three values are compared in different forms: the fee flag and generalWith as plain
    // texts, IsVerified with the stored marker. The first closed gate is returned, so an unpaid
    // fee hides a missing verification.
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

namespace {

// The detail columns of a For signature row, from `first` on in a listing.
const QString kForSignatureDetailColumns =
    QStringLiteral("c20,c13,c14,c15,c16,c17,c43,c44,c46,c45,c21,c22,c23,c24,c25,c26,c27,c2");

// The offsets follow kForSignatureDetailColumns: 0 is c20, 1 to 5 are c13 to c17, 6 to 9 are c43,
// c44, c46 and c45, 10 to 16 are c21 to c27, and 17 is c2. A column added in the middle of that
// list shifts each number after it.
ForSignatureDetails forSignatureDetailsFromRow(const db::Query& q, int first, const QString& tr) {
    ForSignatureDetails d;
    d.found = true;
    auto t = [&q, first](int i) { return Decipher(q.text(first + i)); };
    const auto raw = [&q, first](int i) { return q.text(first + i); };
    d.lines = {QStringLiteral("Periodicity : ") + t(0),          QStringLiteral("Variable symbol : ") + t(1),
               QStringLiteral("Constant symbol : ") + t(2),      QStringLiteral("Specific symbol : ") + t(3),
               QStringLiteral("Message to recipient : ") + t(4), QStringLiteral("Payers reference : ") + t(5)};
    // The marker is compared as stored, while the line shows it deciphered. Currency (8) comes
    // before type (9) in the list, so that it can follow the quantity.
    if (raw(6) == tr)
        d.fiatLines = {QStringLiteral("Fiat format : ") + t(6), QStringLiteral("Fiat quantity : ") + t(7) + QLatin1Char(' ') + t(8),
                       QStringLiteral("Fiat type : ") + t(9)};
    if (t(0) != QLatin1String("once")) {
        // The last entry is an empty text when the schedule has no break, so a repeated order has
        // four lines either way.
        d.scheduleLines = {QStringLiteral("First payment : ") + dateText(t(10)),
                           QStringLiteral("Interval : ") + IntervalText(t(11)),
                           QStringLiteral("Valid until ") + ValidUntilText(t(12), t(13), t(17)),
                           raw(14) == tr ? QStringLiteral("From ") + dateText(t(15)) + QStringLiteral(" to ") +
                                               dateText(t(16))
                                         : QString()};
    }
    return d;
}

} // namespace

QList<ForSignatureRow> ForSignatureRows(const db::ConnectionPtr& connection, const QString& table,
                                        const QString& loginKey, const QString& referralCode,
                                        ForSignatureFilter filter) {
    QList<ForSignatureRow> out;
    if (!connection) return out;
    // Ten columns stand before the details, which is why the details are read from position 10
    // below. A column added here must move that number as well.
    const QString columns = QStringLiteral("id,c8,c18,c30,c41,c2,c39,c38,c1,c31,") + kForSignatureDetailColumns;
    db::Query q(connection);
    const QString payments = QStringLiteral("(c1=? and c10=? and c31=?)");
    const QString encashments = QStringLiteral("(c19=? and c10=? and c31=?)");
    QString where;
    if (filter == ForSignatureFilter::All) where = payments + QStringLiteral(" or ") + encashments;
    else where = filter == ForSignatureFilter::Payments ? payments : encashments;
    q.prepare(QStringLiteral("select %1 from %2 where %3 order by id").arg(columns, table, where));
    // The values are bound in the order the conditions stand in the text: three for payments, then
    // three for encashments. With the All filter both blocks run and bind six.
    if (filter != ForSignatureFilter::Encashments) q.bind(loginKey).bind(unsignedMark()).bind(falseMark());
    if (filter != ForSignatureFilter::Payments)
        q.bind(referralCode.isEmpty() ? QStringLiteral("\x01") : referralCode).bind(unsignedMark()).bind(trueMark());
    q.exec();
    while (q.next()) {
        ForSignatureRow r;
        r.id = q.value(0).toLongLong();
        r.date = Decipher(q.text(1));
        r.recipient = Decipher(q.text(2));
        // A template name is added to the recipient, as in "External payment - Rent"; without one
        // there is no dash.
        if (!q.text(3).isEmpty()) r.recipient += QStringLiteral(" - ") + Decipher(q.text(3));
        // The quantity is the amount without fees (c41), and the fee below is the service fee
        // only. The blockchain fee is not part of the listed row.
        r.quantity = Decipher(q.text(4)) + QLatin1Char(' ') + Decipher(q.text(5));
        r.fee = Decipher(q.text(6));
        r.coin = Decipher(q.text(7));
        r.c1 = q.text(8);
        r.c31 = q.text(9);
        r.details = forSignatureDetailsFromRow(q, 10, trueMark());
        out.append(r);
    }
    return out;
}

ForSignatureDetails DetailsOf(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                              const QString& referralCode, qint64 id, const QString& tr) {
    if (!connection) return {};
    // The owner condition also asks for "unsigned", so a row signed since it was listed comes back
    // with found false, just like a deleted one or one of another investor.
    db::Query q(connection, QStringLiteral("select %1 from %2 where id=? and ").arg(kForSignatureDetailColumns, table) +
                                ownerCondition());
    q.bind(id);
    bindOwner(q, loginKey, referralCode);
    q.exec();
    if (!q.next()) return {};
    return forSignatureDetailsFromRow(q, 0, tr);
}

SignAllResult SignListed(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                         const QString& referralCode, const QList<qint64>& ids, ForSignatureFilter filter) {
    SignAllResult r;
    if (!connection) return r;
    const auto work = [&] {
        // The work may be run a second time after a failed first try, so it starts from an empty
        // result; otherwise ids of the first run would be counted twice.
        r = {};
        for (qint64 id : ids) {
            // The conditions are part of the update itself, so there is no gap between testing a
            // row and signing it. The places are bound from left to right: new state, id, the five
            // of the owner condition, then the two of the partner condition.
            db::Query q(connection, QStringLiteral("update %1 set c10=? where id=? and ").arg(table) + ownerCondition() +
                                        encashmentAllowedCondition(table));
            q.bind(E(QStringLiteral("pending"))).bind(id);
            bindOwner(q, loginKey, referralCode);
            q.bind(falseMark()).bind(trueMark());
            q.exec();
            if (q.rowsAffected() == 1) {
                r.signedIds.append(id);
                continue;
            }
            // Not signed: why, as this transaction finds the row.
            db::Query row(connection, QStringLiteral("select c10, c31 from %1 where id=?").arg(table));
            row.bind(id);
            row.exec();
            // The order of the tests matters. A row that is gone has no state to read; one in
            // another state was signed meanwhile; one still unsigned failed on its partner if it
            // is an encashment, and has no known reason if it is a payment.
            if (!row.next()) r.deletedElsewhere.append(id);
            else if (row.text(0) != unsignedMark()) r.signedElsewhere.append(id);
            else if (row.text(1) == trueMark()) r.partnerRefused.append(id);
            else r.notSigned.append(id);
        }
        // What waits for a signature now that the list did not show came
        // after it was read: it stays unsigned.
        for (const ForSignatureRow& waiting : ForSignatureRows(connection, table, loginKey, referralCode, filter))
            if (!ids.contains(waiting.id)) ++r.addedSince;
        // True even when some ids were not signed, so that those which were are kept. Rows signed
        // above are "pending" by now and no longer listed, and refused ones are in ids, so neither
        // is counted as added.
        return true;
    };
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(connection, work);
    if (outcome == db::RerunOutcome::Committed) {
        r.status = SignAllStatus::Done;
        return r;
    }
    // Rolled back: nothing of it was signed.
    r = {};
    // The lists were emptied first because they describe changes that no longer exist; only the
    // reason for the failure is reported.
    r.status = outcome == db::RerunOutcome::Busy ? SignAllStatus::Busy : SignAllStatus::Failed;
    return r;
}

bool DeleteUnsigned(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                    const QString& referralCode, qint64 id) {
    if (!connection) return false;
    try {
        db::Query q(connection, QStringLiteral("delete from %1 where id=? and ").arg(table) + ownerCondition());
        q.bind(id);
        bindOwner(q, loginKey, referralCode);
        q.exec();
        // False covers a row that is gone, signed already or not the investor's, as well as a
        // database error; the caller cannot tell them apart.
        return q.rowsAffected() == 1;
    } catch (const std::exception&) {
        return false;
    }
}

SignAllText SignAllMessage(const SignAllResult& r) {
    const int listed = r.listed();
    const int done = int(r.signedIds.size());
    // "1 payment <one>" or "<n> payments <many>".
    const auto count = [](qsizetype n, const char* one, const char* many) {
        return n == 1 ? QStringLiteral("1 payment ") + QLatin1String(one)
                      : QString::number(n) + QStringLiteral(" payments ") + QLatin1String(many);
    };
    QStringList lines;
    // Everything signed is tested before nothing signed, so an empty list (0 of 0) reads "All
    // payments signed". With 5 listed, 3 signed, 1 signed elsewhere and 1 deleted, the first line
    // is "3 of 5 payments signed" and one line for each of the two reasons follows.
    lines << (done == listed ? kAllSigned
              : done == 0    ? QStringLiteral("No payment was signed")
                             : QStringLiteral("%1 of %2 payments signed").arg(done).arg(listed));
    if (!r.signedElsewhere.isEmpty())
        lines << count(r.signedElsewhere.size(), "was no longer waiting for signature: it was signed elsewhere meanwhile",
                       "were no longer waiting for signature: they were signed elsewhere meanwhile");
    if (!r.deletedElsewhere.isEmpty())
        lines << count(r.deletedElsewhere.size(), "was no longer waiting for signature: it was deleted elsewhere meanwhile",
                       "were no longer waiting for signature: they were deleted elsewhere meanwhile");
    if (!r.partnerRefused.isEmpty())
        lines << count(r.partnerRefused.size(), "was not signed:", "were not signed:") + QLatin1Char(' ') +
                     kPartnerNoLongerAllows;
    if (!r.notSigned.isEmpty()) lines << count(r.notSigned.size(), "could not be signed", "could not be signed");
    // These rows were never listed, so they count neither in the "of" number nor as an error, and
    // this line can follow "All payments signed".
    if (r.addedSince > 0)
        lines << count(r.addedSince, "added for signature meanwhile was not signed",
                       "added for signature meanwhile were not signed");
    // Rows signed or deleted elsewhere need nothing more from the investor and do not make the
    // message an error; rows left unsigned do.
    return {lines.join(QLatin1Char('\n')), !r.partnerRefused.isEmpty() || !r.notSigned.isEmpty()};
}

} // namespace consumer_account
