#include "shell/monthly_fee.h"
#include "exchange/coin_helpers.h"
#include "core/transaction.h"

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/keys.h"
#include "core/message_store.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"
#include "core/worker.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "shell/activation.h"
#include "shell/service_fee_row.h"


namespace monthlyfee {

namespace {
std::optional<int> storedNumber(const QString& stored) {
    const QString plain = Decipher(stored).trimmed();
    if (plain.isEmpty()) return std::nullopt;
    bool ok = false;
    const int v = plain.toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}
} // namespace

bool isCurrent(const QString& storedMonth, const QString& storedYear, int serverYear, int serverMonth) {
    const auto month = storedNumber(storedMonth);
    const auto year = storedNumber(storedYear);
    if (!month || !year) return false;
    return *year * 12 + *month >= serverYear * 12 + serverMonth;
}

Stamp readStamp(db::Database& database, const db::ConnectionPtr& connection) {
    Stamp s;
    const serverclock::ClockParts parts = serverclock::ClockFromRows(serverclock::ReadSettingsRows(connection));
    Q_UNUSED(database);
    s.date = serverclock::DateText(parts).value_or(QString());
    s.time = serverclock::TimeText(parts).value_or(QString());
    s.day = parts.day;
    s.month = parts.month;
    s.year = parts.year;
    return s;
}

QPair<int, int> serverYearMonth(const db::ConnectionPtr& connection) {
    const serverclock::ClockParts parts = serverclock::ClockFromRows(serverclock::ReadSettingsRows(connection));
    return {MyStrToInt(parts.year), MyStrToInt(parts.month)};
}

QList<QPair<QString, QVariant>> feeRequestRow(const ROptions& options, const RInvestor& investor, const QString& coin,
                                              const Decimal& amount, const Stamp& stamp, const QString& address,
                                              const QString& tag) {
    QList<QPair<QString, QVariant>> row = ServiceFeeRow(
        options, investor, coin, amount,
        {stamp.date, stamp.time, stamp.month, stamp.year, DateToIndex2(stamp.year, stamp.month, stamp.day)},
        QStringLiteral("Daily solutions monthly fee "));
    row.append({QStringLiteral("c32"), Encipher(address)});
    row.append({QStringLiteral("c33"), Encipher(tag)});
    row.append({QStringLiteral("c52"), Encipher(QStringLiteral("true"))});
    return row;
}

bool hasPendingFeeOrder(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                        const Stamp& stamp) {
    // Only a pending monthly-fee order (c52 marks it) of this month counts:
    // an activation fee queued this month is no monthly fee.
    db::Query q(connection, QStringLiteral("select id from %1 where c1=? and c10=? and c12=? and c52=?").arg(table));
    q.bind(loginKey)
        .bind(Encipher(QStringLiteral("pending")))
        .bind(Encipher(stamp.month + QLatin1Char('/') + stamp.year))
        .bind(Encipher(QStringLiteral("true")));
    q.exec();
    return q.next();
}

bool monthRequested(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                    const Stamp& stamp) {
    db::Query q(connection, QStringLiteral("select c166,c167 from %1 where c1=?").arg(table));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return false;
    const int year = MyStrToInt(stamp.year), month = MyStrToInt(stamp.month);
    return year > 0 && month > 0 && isCurrent(q.text(0), q.text(1), year, month);
}

WriteOutcome writeRequest(db::Database& database, const db::ConnectionPtr& connection, const QString& loginKey,
                          const Stamp& stamp, const std::optional<QList<QPair<QString, QVariant>>>& row,
                          qint64* rowId) {
    if (!connection || loginKey.isEmpty()) return WriteOutcome::Failed;
    const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const QString marksTable = db::FeeViewName();
    bool pending = false;
    bool requested = false;
    qint64 id = 0;
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(database, connection, [&] {
        // Another client of the investor may have asked for this month's fee
        // since the caller looked: its order may still be pending, or the
        // service may have executed it already, which only the month marks
        // then tell. Both are read here, where the order is written.
        pending = row && hasPendingFeeOrder(connection, db::dialect::GuardedTable(connection->driver(), orders),
                                            loginKey, stamp);
        requested = monthRequested(connection, db::dialect::GuardedTable(connection->driver(), marksTable), loginKey,
                                   stamp);
        if (requested && !pending) return false;   // asked already: nothing to write
        if (!requested) {
            db::Query marks(connection, QStringLiteral("update %1 set c166=?, c167=? where c1=?").arg(marksTable));
            marks.bind(Encipher(stamp.month)).bind(Encipher(stamp.year)).bind(loginKey);
            marks.exec();
            marks.close();
        }
        id = row && !pending ? db::InsertRow(connection, orders, *row) : 0;
        return true;
    });
    if (outcome == db::RerunOutcome::RolledBack && requested) return WriteOutcome::AlreadyRequested;
    if (outcome != db::RerunOutcome::Committed) return WriteOutcome::Failed;
    if (pending) return WriteOutcome::AlreadyPending;
    if (rowId) *rowId = id;
    return WriteOutcome::Written;
}

RequestResult requestFee(const RequestEnv& env, const db::ConnectionPtr& connection) {
    ProgramState& state = *env.state;
    RequestResult r;
    // At most one request until the fee-requested check clears the flag again.
    bool ask = false;
    state.Investor.update([&](RInvestor& inv) {
        ask = inv.CA_IsFeeRequest == QLatin1String("false");
        if (ask) inv.CA_IsFeeRequest = QStringLiteral("true");
    });
    if (!ask) {
        r.status = RequestStatus::AlreadyAsked;
        return r;
    }
    const auto options = state.Options.snapshot();
    const auto investor = state.Investor.snapshot();
    const QString coin = Decipher(options->FeeCurrency);
    const QString coinUpper = coin.toUpper();
    const Decimal fiat = activation::numberOr0(Decipher(options->CA_FeeQuantity));
    // Prices whose last read failed are not current: no fee is worked out of
    // them (the list keeps the last answer's, however old).
    if (env.caches->TickersState.get().failing()) {
        r.status = RequestStatus::NoPrice;
        return r;
    }
    const std::optional<Decimal> amount =
        activation::CALCULATE_Ammount(*options, *investor, *env.caches->TickerList.snapshot(), coin, fiat);
    r.amount = amount.value_or(Decimal());
    if (!amount || r.amount <= Decimal()) {
        r.status = RequestStatus::NoPrice;
        r.amount = Decimal();
        return r;
    }
    const ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
    TQuillmontApi api;
    // A balance or an address the exchange did not give is neither a balance
    // of 0 nor an account without an address: this request does nothing, and
    // a later one (after the next fee-requested check) asks again.
    const Decimal available = api.GetBalance_fast(pair.key, pair.secret, coinUpper).Available;
    if (api.lastStatus() != exchange::CallStatus::Ok) {
        r.status = RequestStatus::BalanceNotRead;
        return r;
    }
    if (available < r.amount) {
        r.status = RequestStatus::InsufficientBalance;
        return r;
    }
    const Stamp stamp = readStamp(*env.database, connection);
    if (!stamp.complete()) {
        r.status = RequestStatus::NoServerClock;
        return r;
    }
    const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    bool pending = false;
    std::optional<QList<QPair<QString, QVariant>>> row;
    try {
        pending = hasPendingFeeOrder(connection, orders, investor->login, stamp);
    } catch (const db::DbError&) {
        r.status = RequestStatus::Failed;
        return r;
    }
    if (!pending) {
        const TAddress address = api.GetAddresses(pair.key, pair.secret).GetAddress(coin);
        // An address of a coin whose type was not read, or without the tag its
        // coin needs, is no address to store an order with.
        if (api.lastStatus() != exchange::CallStatus::Ok || !IdentityNotRead(address, coin).isEmpty()) {
            r.status = RequestStatus::AddressNotRead;
            return r;
        }
        row = feeRequestRow(*options, *investor, coin, r.amount, stamp, address.cryptoAddress, address.cryptoAddressTag);
    }
    // The month marks and the fee order are stored together or not at all: a
    // month marked as requested without its order would keep the products
    // limited until the next month.
    const WriteOutcome written = writeRequest(*env.database, connection, investor->login, stamp, row, &r.rowId);
    if (written == WriteOutcome::Failed) {
        r.status = RequestStatus::Failed;
        return r;
    }
    if (written == WriteOutcome::AlreadyPending) pending = true;
    // Asked for already (by this investor's other client): the fee is as far
    // on as if this request had been the one, so the products open as they
    // would have; the fee-paid check tells what became of it.
    const bool requested = written == WriteOutcome::AlreadyRequested && !pending;
    state.Investor.update([](RInvestor& inv) { inv.CA_IsFeePaid = QStringLiteral("true"); });
    if (env.hideFeeWarning) workers::RunOnWindowThread(env.hideFeeWarning);
    if (pending) {
        r.status = RequestStatus::AlreadyPending;
        return r;
    }
    if (requested) {
        r.status = RequestStatus::AlreadyRequested;
        return r;
    }
    r.status = RequestStatus::Requested;
    if (env.mailer) {
        MessagesTable store(*env.database);
        const NoticeMailer mailer{store, *env.mailer, MailAccountFrom(*options)};
        WithDrawalConfirmation4_Mail(mailer, Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login),
                                     Decipher(investor->name), Decipher(investor->Surname), Decipher(investor->Mail),
                                     QString(), Decipher(options->Default_Address), Decipher(options->Default_Tag),
                                     coin, r.amount.toString());
    }
    return r;
}

} // namespace monthlyfee
