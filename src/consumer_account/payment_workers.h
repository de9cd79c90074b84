#pragma once
// The workers that store a payment order of the New payment card:
// TMake_SignatureThread (43, "Sign now" after the mailed code, status
// "pending") and TAdd_To_SignatureThread (45, "Add for signature", status
// "unsigned"). Each asks its question on the window thread, takes the card's
// values at "Yes", stores the row with its id copy on a private connection
// (the server clock read there), and only then says so and resets the card;
// any failure gives its error box and leaves the card as it was.
#include "consumer_account/payment_orders.h"
#include "core/worker.h"

#include <functional>
#include <optional>

namespace consumer_account {

struct OrderHooks {
    // On the window thread after "Yes": the card's values (nullopt: no
    // partner or coin chosen).
    std::function<std::optional<OrderValues>()> take;
    // On the window thread after the row was stored: the card's reset with
    // the coin's reserved balance read anew.
    std::function<void(const Decimal& reserved)> reset;
};

class TOrderThread : public workers::Worker {
public:
    TOrderThread(workers::WorkerId id, OrderKind kind, OrderMode mode, OrderHooks hooks,
                 workers::WorkerEnv env = workers::WorkerEnv::current());
    // The outcome for tests: stored id (0 when nothing was stored).
    qint64 storedId() const { return storedId_.load(); }

protected:
    void Execute() override;

private:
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

// The server stamp from "dd.mm.yyyy" and "hh:nn:ss" (empty dayIndex when the
// date is not of that form).
ServerStamp StampOf(const QString& date, const QString& time);

} // namespace consumer_account
