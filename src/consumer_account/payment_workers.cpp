/*
 * Carries one confirmed order from a card into a stored row without holding up the window. Execute
 * asks the question and takes the card's values on the window thread, store does the look-ups and
 * the insert on its own connection, and a second call on the window thread reports the outcome.
 * The refusal text, the values and the reserved sum pass between these steps as locals of Execute,
 * and the card is reached only through the hooks. Kind and mode, fixed at construction, choose the
 * worker's id, the wording, the look-ups and the gate.
 */
#include "consumer_account/payment_workers.h"

#include "platform/balance_moves.h"

#include "consumer_account/encashment_card_rules.h"
#include "consumer_account/service_fee.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "exchange/coin_helpers.h"
#include "platform/seams.h"

namespace consumer_account {

// Reorders the three date parts into a text that sorts by day: "05.03.2024" gives "20240305". Any
// other shape leaves dayIndex empty, which store takes as no server date and so stores nothing.
ServerStamp StampOf(const QString& date, const QString& time) {
    ServerStamp s{date, time, {}};
    const QStringList parts = date.split(QLatin1Char('.'));
    if (parts.size() == 3 && parts[0].size() == 2 && parts[1].size() == 2 && parts[2].size() == 4)
        s.dayIndex = parts[2] + parts[1] + parts[0];
    return s;
}

// Static, because the constructor needs the result for its base class before kind_ and mode_ are
// set.
workers::WorkerId TOrderThread::IdOf(OrderKind kind, OrderMode mode) {
    const bool signNow = mode == OrderMode::SignNow;
    if (kind == OrderKind::Payment)
        return signNow ? workers::WorkerId(43, QStringLiteral("Form94.TMake_SignatureThread.Execute"))
                       : workers::WorkerId(45, QStringLiteral("Form94.TAdd_To_SignatureThread.Execute"));
    return signNow ? workers::WorkerId(42, QStringLiteral("Form94.TMake_EncasheSignatureThread.Execut"))
                   : workers::WorkerId(44, QStringLiteral("Form94.TEncash_Add_To_SignatureThread.Execute"));
}

TOrderThread::TOrderThread(OrderKind kind, OrderMode mode, OrderHooks hooks, workers::WorkerEnv env)
    : workers::Worker(IdOf(kind, mode), env), kind_(kind), mode_(mode), hooks_(std::move(hooks)) {}

void TOrderThread::Execute() {
    const OrderWording wording = WordingOf(kind_, mode_);
    bool yes = false;
    std::optional<OrderValues> values;
    QString refused;
    // The lambda fills the locals by reference and they are read straight after, so this relies on
    // the call returning only once the lambda has run. The refusal is asked before the values are
    // taken, and a refusal leaves them untaken.
    workers::RunOnWindowThread([&] {
        yes = platform::Ask(wording.question);
        if (yes && hooks_.refusal) refused = hooks_.refusal();
        if (yes && refused.isEmpty() && hooks_.take) values = hooks_.take();
    });
    // A "No" ends here silently: no message is shown and the card is not reset.
    if (!yes) return;
    // This default result stands when the card gave no values; it is the same one store returns
    // when it has no connection or no server time.
    StoreResult stored;
    Decimal reserved;
    if (!refused.isEmpty()) {
        stored = {StoreStatus::FiguresRefused, 0, refused};
    } else if (values) {
        try {
            stored = store(*values, reserved);
        } catch (const workers::Stopping&) {
            // A stop request has to pass the catch-all below, or it would be reported to the
            // investor as a failed order.
            throw;
        } catch (...) {
            stored = {};
        }
    }
    if (stored.status == StoreStatus::Stored) storedId_.store(stored.id);
    workers::RunOnWindowThread([&] {
        const StoreMessage message = MessageOf(stored, kind_, mode_);
        // Leaving here skips the reset, so the investor keeps the entries and can try again.
        if (message.error) {
            platform::ShowError(message.text);
            return;
        }
        // The order stored moves the coin's money on the consumer account
        // (its reserved balance now, the balance once the service carries it
        // out): every window showing it reads it again.
        if (stored.status == StoreStatus::Stored && values)
            platform::balancesMoved({env_.S().Investor.snapshot()->AK_CA_ReadTrade, {values->coin}});
        platform::ShowInfo(message.text);
        if (hooks_.reset) hooks_.reset(reserved);
    });
}

// Fills the names and addresses into the caller's values, then builds the row from them. The
// look-ups must therefore all come before OrderRow.
StoreResult TOrderThread::store(OrderValues& v, Decimal& reserved) {
    // No order of no amount, whatever the card showed: refused before any look-up.
    if (!(v.amount > Decimal())) return {StoreStatus::ZeroAmount, 0};
    ProgramState& state = env_.S();
    const db::ConnectionPtr c = NewConnection();
    if (!c) return {};
    const ServerStamp stamp = StampOf(serverclock::ServerDate_2(env_.Db(), c), serverclock::ServerTime_2(env_.Db(), c));
    if (stamp.dayIndex.isEmpty() || stamp.time.isEmpty()) return {};
    // One snapshot serves the keys, the login and the gate, so they all belong to the same
    // investor data.
    const auto investor = state.Investor.snapshot();
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    if (kind_ == OrderKind::Payment) {
        v.fullName = GetFullName(c, investors, v.payerKey);
        const ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
        // With no key pair the address look-up is skipped and v keeps the address and tag it
        // arrived with.
        if (!pair.isEmpty()) {
            // An address list not read is no account without an address: the
            // order is not stored without its address.
            const std::optional<RAddress> own = ReadAddress(pair.key, pair.secret, v.coin);
            if (!own) return {StoreStatus::AddressNotRead, 0};
            v.fromAddress = own->Address;
            v.fromTag = own->Tag;
        }
    } else {
        // The investor's own name, the partner's and the partner's deposit address.
        const EncashLookups l = ReadEncashLookups(c, investors, investor->login, v.payerKey, v.coin);
        if (!l.addressRead) return {StoreStatus::AddressNotRead, 0};
        v.recipientName = l.recipientName;
        v.fullName = l.fullName;
        v.fromAddress = l.fromAddress;
        v.fromTag = l.fromTag;
    }
    const auto sc = state.sc.snapshot();
    // The row's flags are written enciphered; the shared copies are used when present, otherwise
    // they are made here.
    const QString tr = sc->TR.isEmpty() ? Encipher(QStringLiteral("true")) : sc->TR;
    const QString fl = sc->FL.isEmpty() ? Encipher(QStringLiteral("false")) : sc->FL;
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const RowValues row = OrderRow(v, stamp, tr, fl);
    // The gates the card and the signature checked, read again in the storing
    // transaction: they may have turned since (another client, the service).
    const OrderGate gate = [investor, signature = mode_ == OrderMode::SignNow](const db::ConnectionPtr& connection) {
        return orderGateRefusal(connection, *investor, signature, true);
    };
    if (kind_ == OrderKind::Encashment)
        return StoreEncashment(c, table, db::Schema::physicalName(QStringLiteral("Partners")), row, v, tr, gate);
    const StoreResult stored = StorePayment(c, table, row, v, gate);
    if (stored.status == StoreStatus::Stored) {
        // The row is already stored at this point, so a database error while reading the reserved
        // sum must not turn success into failure; the sum then stays zero.
        try {
            reserved = Reserved_Fast(c, table, v.payerKey, v.coin);
        } catch (const db::DbError&) {
        }
    }
    return stored;
}

// Uses the same table as the constructor, so the id can be had without building a worker and
// cannot differ from it.
workers::WorkerId TMake_SignatureThread::Id() { return IdOf(OrderKind::Payment, OrderMode::SignNow); }
TMake_SignatureThread::TMake_SignatureThread(OrderHooks hooks, workers::WorkerEnv env)
    : TOrderThread(OrderKind::Payment, OrderMode::SignNow, std::move(hooks), env) {}

workers::WorkerId TAdd_To_SignatureThread::Id() { return IdOf(OrderKind::Payment, OrderMode::ForSignature); }
TAdd_To_SignatureThread::TAdd_To_SignatureThread(OrderHooks hooks, workers::WorkerEnv env)
    : TOrderThread(OrderKind::Payment, OrderMode::ForSignature, std::move(hooks), env) {}

} // namespace consumer_account
