#pragma once
// The sandbox exchange in-process: tests use it as their exchange. It runs
// on a thread of its own (the client under test makes synchronous calls on
// the test thread), serves HTTPS on 127.0.0.1 on a free port with a
// certificate made at test time, verifies every signature with the keys it was
// given and records every request.
//
//   testing_support::SandboxExchange ex;       // usually one per test suite
//   ex.start();
//   ex.addAccount("key-1", "secret-1", {{"BTC", "1.5"}, {"EUR", "100"}});
//   auto config = testing_support::testConfigWith(ex.configValues());
//   ... call the client ...
//   ex.requests().last().signatureValid;
//   ex.setTrap(ex.path("balances"), sandbox::Trap::answer(500));
//
// Market data comes from the checked-in data file
// (tools/sandbox_exchange/data/market_data.json); tests may change it.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QTimer;

#include "sandbox_exchange/sandbox_server.h"

#include <gtest/gtest.h>

namespace testing_support {

using SandboxRequest = sandbox::RecordedRequest;
using SandboxTrap = sandbox::Trap;

class SandboxExchange {
public:
    SandboxExchange();
    ~SandboxExchange();  // stops the server and its thread
    SandboxExchange(const SandboxExchange&) = delete;
    SandboxExchange& operator=(const SandboxExchange&) = delete;

    // Listens on a free port of 127.0.0.1 (no-op when running). Throws
    // std::runtime_error when the server cannot start.
    void start();
    void stop();
    bool running() const;

    quint16 port() const;
    QString baseUrl() const;   // "https://127.0.0.1:<port>"
    QString caFile() const;    // PEM of the authority that signed the server certificate
    // Path of an endpoint below the base path: path("balances") == "/v3/balances".
    QString path(const QString& relative) const;
    // Full URL of an endpoint: baseUrl() + path(relative).
    QString url(const QString& relative) const;
    // Configuration values ("exchange/<name>" -> value) that point the client
    // at this sandbox: every endpoint URL and the CA file. Use with
    // testConfigWith(); the section's other values stay as configured.
    QMap<QString, QString> configValues() const;

    // Accounts: balances are "."-decimal texts, total = available.
    void addAccount(const QString& key, const QString& secret, const QMap<QString, QString>& balances = {});
    // Every trap: see sandbox::Trap. `path` as path() gives it; "*" at the end matches a prefix.
    void setTrap(const QString& path, const SandboxTrap& trap);
    void clearTraps();
    // Every request received since start or the last reset/clearRequests, in order.
    QList<SandboxRequest> requests() const;
    SandboxRequest lastRequest() const;  // empty record when none
    // Whether a request to `relative` (as path() gives it) came at number
    // `from` or later.
    bool cameSince(const QString& relative, qsizetype from) const;
    // The requests since number `from` that ask the exchange to act
    // (anything but a read): method and path.
    QStringList writesSince(qsizetype from) const;
    void clearRequests();
    // Back to the data file's market data, no accounts, traps or records.
    void reset();

    // Everything else (balances, orders, deposits, withdrawals, tickers,
    // currencies, markets): the exchange state itself, thread-safe.
    sandbox::Exchange& exchange();

private:
    friend class UnforwardedRequest;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A read held on its way, by what it is rather than by its place in line:
// from arm() until stop(), the exchange holds every answer to GET `path` (its
// trap on that path), whichever part of the program asked. Each time some
// are held, `onHeld` runs on the test thread as a step of the test's own
// (the network's delay: the test moves the clock, another client acts; what
// it reads and writes itself is no window's wait, support/guard.h) and those
// held until then are let go; any asked later
// are held anew and go with the next turn. Arm it before the read it is for
// can be asked (before the step that asks it begins): that read is then held
// whatever other reads of the path come before it or beside it.
class HeldRead {
public:
    HeldRead(SandboxExchange& ex, QString path, std::function<void()> onHeld);
    ~HeldRead();
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;
    void arm();
    void stop();  // no more holding: the trap goes and what is held is let go
    bool released() const { return turns_ > 0; }
    int turns() const { return turns_; }   // how many times `onHeld` ran
    // Whether the exchange's request number `request` came while the read
    // was held (a read of `path` then was held).
    bool heldWhen(qsizetype request) const;

private:
    SandboxExchange& ex_;
    QString path_;
    std::function<void()> onHeld_;
    std::unique_ptr<QTimer> poll_;
    qsizetype from_ = -1;
    int turns_ = 0;
    bool armed_ = false;
    QList<std::pair<qsizetype, qsizetype>> heldSpans_;   // request numbers [from, to) of each turn
};

// A request held on its way and never forwarded: from arm() on, the next
// `method` request to `path` never reaches the exchange (nothing happens
// there) and waits; once it came, `whileHeld` runs on the exchange's thread
// (the client waits for its answer, on the test's thread when its call is
// made there), and then the client is answered 504, as a gateway answers
// that gave up on it.
class UnforwardedRequest {
public:
    UnforwardedRequest(SandboxExchange& ex, QByteArray method, QString path, std::function<void()> whileHeld);
    ~UnforwardedRequest();
    UnforwardedRequest(const UnforwardedRequest&) = delete;
    UnforwardedRequest& operator=(const UnforwardedRequest&) = delete;
    void arm();
    // Whether the request came, `whileHeld` ran and the request was let go.
    bool released() const { return released_.load(); }

private:
    void stopLooking();
    SandboxExchange& ex_;
    QByteArray method_;
    QString path_;
    std::function<void()> whileHeld_;
    QTimer* poll_ = nullptr;  // lives on the exchange's thread
    qsizetype from_ = -1;
    std::atomic<bool> released_{false};
};

// The checked-in market data file.
QString sandboxDataFile();

// A test suite sharing one sandbox exchange: started before the suite's
// first test and stopped after its last (each test resets it as it needs);
// the end puts the test configuration back.
class SandboxSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static inline SandboxExchange* sandbox = nullptr;
};

}  // namespace testing_support
