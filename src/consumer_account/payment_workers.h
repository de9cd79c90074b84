#pragma once
// The workers that store an order of the New payment and New encashment
// cards: TMake_SignatureThread (43) and TMake_EncasheSignatureThread (42),
// "Sign now" after the mailed code, status "pending"; TAdd_To_SignatureThread
// (45) and TEncash_Add_To_SignatureThread (44), "Add for signature", status
// "unsigned". Each asks its question on the window thread, takes the card's
// values at "Yes", stores the row with its id copy on a private connection
// (the server clock read there; an encashment only while its partner still
// allows it, checked inside the inserting transaction), and only then says so
// and resets the card; any failure gives its error box (the partner's refusal
// its own text) and leaves the card as it was.
#include "consumer_account/payment_orders.h"
#include "core/numeric.h"
#include "core/worker.h"

#include <functional>
#include <optional>

namespace consumer_account {

struct OrderHooks {
    // On the window thread after "Yes", before `take`: why the card's figures
    // may not be stored now (a shared read they come from fails, the fees
    // changed since the command); non-empty: nothing is stored and the
    // investor reads it (StoreStatus::FiguresRefused).
    std::function<QString()> refusal;
    // On the window thread after "Yes": the card's values (nullopt: no
    // partner or coin chosen).
    std::function<std::optional<OrderValues>()> take;
    // On the window thread after the row was stored: the card's reset with
    // the coin's reserved balance read anew (payments; zero for encashments).
    std::function<void(const Decimal& reserved)> reset;
};

class TOrderThread : public workers::Worker {
public:
    // Process number and slot text of the kind's worker for the mode.
    static workers::WorkerId IdOf(OrderKind kind, OrderMode mode);
    TOrderThread(OrderKind kind, OrderMode mode, OrderHooks hooks,
                 workers::WorkerEnv env = workers::WorkerEnv::current());
    // The outcome for tests: stored id (0 when nothing was stored).
    qint64 storedId() const { return storedId_.load(); }

protected:
    void Execute() override;

private:
    // The row stored on a private connection; `reserved` gets the payer's
    // reserved sum of the coin after a stored payment.
    StoreResult store(OrderValues& v, Decimal& reserved);

    OrderKind kind_;
    OrderMode mode_;
    OrderHooks hooks_;
    std::atomic<qint64> storedId_{0};
};

class TMake_SignatureThread final : public TOrderThread {
public:
    static workers::WorkerId Id();
    explicit TMake_SignatureThread(OrderHooks hooks, workers::WorkerEnv env = workers::WorkerEnv::current());
};

class TAdd_To_SignatureThread final : public TOrderThread {
public:
    static workers::WorkerId Id();
    explicit TAdd_To_SignatureThread(OrderHooks hooks, workers::WorkerEnv env = workers::WorkerEnv::current());
};

class TMake_EncasheSignatureThread final : public TOrderThread {
public:
    explicit TMake_EncasheSignatureThread(OrderHooks hooks, workers::WorkerEnv env = workers::WorkerEnv::current())
        : TOrderThread(OrderKind::Encashment, OrderMode::SignNow, std::move(hooks), env) {}
};

class TEncash_Add_To_SignatureThread final : public TOrderThread {
public:
    explicit TEncash_Add_To_SignatureThread(OrderHooks hooks, workers::WorkerEnv env = workers::WorkerEnv::current())
        : TOrderThread(OrderKind::Encashment, OrderMode::ForSignature, std::move(hooks), env) {}
};

// The server stamp from "dd.mm.yyyy" and "hh:nn:ss" (empty dayIndex when the
// date is not of that form).
ServerStamp StampOf(const QString& date, const QString& time);

} // namespace consumer_account
