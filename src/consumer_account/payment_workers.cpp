#include "consumer_account/payment_workers.h"

#include "consumer_account/service_fee.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "exchange/coin_helpers.h"
#include "platform/seams.h"

namespace consumer_account {

ServerStamp StampOf(const QString& date, const QString& time) {
    ServerStamp s{date, time, {}};
    const QStringList parts = date.split(QLatin1Char('.'));
    if (parts.size() == 3 && parts[0].size() == 2 && parts[1].size() == 2 && parts[2].size() == 4)
        s.dayIndex = parts[2] + parts[1] + parts[0];
    return s;
}

TOrderThread::TOrderThread(workers::WorkerId id, OrderKind kind, OrderMode mode, OrderHooks hooks, workers::WorkerEnv env)
    : workers::Worker(std::move(id), env), kind_(kind), mode_(mode), hooks_(std::move(hooks)) {}

void TOrderThread::Execute() {
    const OrderWording wording = WordingOf(kind_, mode_);
    bool yes = false;
    std::optional<OrderValues> values;
    workers::RunOnWindowThread([&] {
        yes = platform::Ask(wording.question);
        if (yes && hooks_.take) values = hooks_.take();
    });
    if (!yes) return;
    const auto fail = [&wording] { workers::RunOnWindowThread([&] { platform::ShowError(wording.error); }); };
    if (!values) {
        fail();
        return;
    }
    try {
        ProgramState& state = env_.S();
        const db::ConnectionPtr c = NewConnection();
        if (!c) {
            fail();
            return;
        }
        const ServerStamp stamp = StampOf(serverclock::ServerDate_2(env_.Db(), c), serverclock::ServerTime_2(env_.Db(), c));
        if (stamp.dayIndex.isEmpty()) {
            fail();
            return;
        }
        const auto investor = state.Investor.snapshot();
        const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
        OrderValues& v = *values;
        v.fullName = GetFullName(c, investors, v.payerKey);
        if (kind_ == OrderKind::Payment) {
            const ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
            if (!pair.isEmpty()) {
                const RAddress own = PrintAddress(pair.key, pair.secret, v.coin);
                v.fromAddress = own.Address;
                v.fromTag = own.Tag;
            }
        }
        const auto sc = state.sc.snapshot();
        const QString tr = sc->TR.isEmpty() ? Encipher(QStringLiteral("true")) : sc->TR;
        const QString fl = sc->FL.isEmpty() ? Encipher(QStringLiteral("false")) : sc->FL;
        const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
        const StoreResult stored = StoreOrder(c, table, OrderRow(v, stamp, tr, fl));
        if (stored.status != StoreStatus::Stored) {
            fail();
            return;
        }
        storedId_.store(stored.id);
        Decimal reserved;
        try {
            reserved = ReservedSum(c, table, v.payerKey, v.coin);
        } catch (const db::DbError&) {
        }
        workers::RunOnWindowThread([&] {
            platform::ShowInfo(wording.information);
            if (hooks_.reset) hooks_.reset(reserved);
        });
    } catch (const workers::Stopping&) {
        throw;
    } catch (...) {
        fail();
    }
}

workers::WorkerId TMake_SignatureThread::Id() {
    return workers::WorkerId(43, QStringLiteral("Form94.TMake_SignatureThread.Execute"));
}
TMake_SignatureThread::TMake_SignatureThread(OrderHooks hooks, workers::WorkerEnv env)
    : TOrderThread(Id(), OrderKind::Payment, OrderMode::SignNow, std::move(hooks), env) {}

workers::WorkerId TAdd_To_SignatureThread::Id() {
    return workers::WorkerId(45, QStringLiteral("Form94.TAdd_To_SignatureThread.Execute"));
}
TAdd_To_SignatureThread::TAdd_To_SignatureThread(OrderHooks hooks, workers::WorkerEnv env)
    : TOrderThread(Id(), OrderKind::Payment, OrderMode::ForSignature, std::move(hooks), env) {}

} // namespace consumer_account
