#include "support/sandbox_exchange.h"
#include "platform/window_thread.h"

#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>
#include <stdexcept>

#include "platform/seams.h"
#include "support/fake_seams.h"
#include "support/guard.h"
#include "support/test_config.h"
#include "support/tls_cert.h"

namespace testing_support {

QString sandboxDataFile() { return QStringLiteral(QM_SANDBOX_DATA); }

// stop() leaves the exchange, the folder and the certificate alone, so a later start() serves the
// same state under the same certificate, though the port may differ.
struct SandboxExchange::Impl {
    sandbox::Exchange exchange;
    QTemporaryDir dir;
    TestCertificate cert;
    QThread thread;
    platform::HandOffTarget* context = nullptr;   // lives on the server thread
    sandbox::Server* server = nullptr;  // created, run and deleted on the server thread
    quint16 port = 0;
    QString basePath = QStringLiteral("/v3");
};

SandboxExchange::SandboxExchange() : d(std::make_unique<Impl>()) {
    // The loader reports failure as text, and an empty string means success. Throwing here leaves
    // no thread behind, as only start() starts one.
    const QString e = d->exchange.loadMarketDataFile(sandboxDataFile());
    if (!e.isEmpty()) throw std::runtime_error(e.toStdString());
    // Timestamps follow the test's time, which a step of the client's wall
    // clock does not move.
    d->exchange.setClock([] { return fakes().clock.unstepped().toUTC(); });
}

// Destroying a QThread that still runs aborts the program, so the thread is ended before Impl
// goes.
SandboxExchange::~SandboxExchange() { stop(); }

void SandboxExchange::start() {
    if (d->server) return;
    if (!d->dir.isValid()) throw std::runtime_error("sandbox exchange: no temporary folder");
    if (d->cert.caFile.isEmpty()) d->cert = makeTestCertificate(d->dir.path(), QStringLiteral("localhost"));
    d->thread.setObjectName(QStringLiteral("sandbox-exchange"));
    d->thread.start();
    // RunOn() needs an object living on the server thread to hand work to. It is made here and
    // moved there.
    d->context = new platform::HandOffTarget;
    d->context->moveToThread(&d->thread);
    QString error;
    // The lambda writes to the local `error`, which is read straight afterwards, so this relies on
    // RunOn() returning only once the lambda has run.
    platform::RunOn(d->context, [this, &error] {
        d->server = new sandbox::Server(d->exchange);
        error = d->server->start(d->cert.certPem, d->cert.keyPem, 0);
        if (error.isEmpty()) {
            d->port = d->server->port();
        } else {
            delete d->server;
            d->server = nullptr;
        }
    });
    if (!error.isEmpty()) {
        // The thread runs although no server exists, so stop() is still needed to end it and let a
        // later start() begin afresh.
        stop();
        throw std::runtime_error("sandbox exchange: " + error.toStdString());
    }
}

void SandboxExchange::stop() {
    // Tests the thread and not the server, so that cleanup also works after a failed start, when
    // the server is null. A second call does nothing.
    if (!d->thread.isRunning()) return;
    platform::RunOn(d->context, [this] {
        delete d->server;
        d->server = nullptr;
    });
    d->thread.quit();
    d->thread.wait();
    delete d->context;  // its thread has finished
    d->context = nullptr;
    d->port = 0;
}

bool SandboxExchange::running() const { return d->server != nullptr; }
quint16 SandboxExchange::port() const { return d->port; }
QString SandboxExchange::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(d->port); }
QString SandboxExchange::caFile() const { return d->cert.caFile; }
// With the default base path, "orders/open" becomes "/v3/orders/open", the form in which requests
// are recorded and traps are matched here.
QString SandboxExchange::path(const QString& relative) const { return d->basePath + QLatin1Char('/') + relative; }
QString SandboxExchange::url(const QString& relative) const { return baseUrl() + path(relative); }

// Call after start(): before it the port is 0 and the CA file is empty. The key
// "exchange/open_orders", for example, maps to the base URL followed by "/v3/orders/open".
QMap<QString, QString> SandboxExchange::configValues() const {
    // [exchange] keys of the client configuration -> sandbox paths.
    static const QList<QPair<const char*, const char*>> endpoints = {
        {"orders", "orders"},
        {"order_cancel", "orders/"},
        {"markets", "markets"},
        {"account", "account"},
        {"balances", "balances"},
        {"market_prefix", "markets/"},
        {"addresses", "addresses"},
        {"currencies", "currencies"},
        {"withdrawals", "withdrawals"},
        {"open_orders", "orders/open"},
        {"open_deposits", "deposits/open"},
        {"closed_orders", "orders/closed"},
        {"account_volume", "account/volume"},
        {"closed_deposits", "deposits/closed"},
        {"tickers", "markets/tickers"},
        {"open_withdrawals", "withdrawals/open"},
        {"market_summaries", "markets/summaries"},
        {"closed_withdrawals", "withdrawals/closed"},
    };
    QMap<QString, QString> out;
    for (const auto& e : endpoints) out.insert(QStringLiteral("exchange/") + QLatin1String(e.first), url(QLatin1String(e.second)));
    out.insert(QStringLiteral("exchange/ca_file"), caFile());
    return out;
}

void SandboxExchange::addAccount(const QString& key, const QString& secret, const QMap<QString, QString>& balances) {
    d->exchange.addAccount(key, secret, balances);
}

void SandboxExchange::setTrap(const QString& path, const SandboxTrap& trap) { d->exchange.setTrap(path, trap); }
void SandboxExchange::clearTraps() { d->exchange.clearTraps(); }
QList<SandboxRequest> SandboxExchange::requests() const { return d->exchange.requests(); }

SandboxRequest SandboxExchange::lastRequest() const {
    const auto all = d->exchange.requests();
    return all.isEmpty() ? SandboxRequest{} : all.last();
}

// `from` is an index into requests(), usually its size noted earlier. An index at or past the end
// gives false, which also happens when clearRequests() has shortened the record since.
bool SandboxExchange::cameSince(const QString& relative, qsizetype from) const {
    const auto all = requests();
    for (qsizetype i = from; i < all.size(); ++i)
        if (all[i].path == path(relative)) return true;
    return false;
}

// Lists each request other than a GET as method and full path, such as "POST /v3/orders", in
// recorded order.
QStringList SandboxExchange::writesSince(qsizetype from) const {
    QStringList out;
    const auto all = requests();
    for (qsizetype i = from; i < all.size(); ++i)
        if (all[i].method != "GET") out << QString::fromLatin1(all[i].method) + QLatin1Char(' ') + all[i].path;
    return out;
}

void SandboxExchange::clearRequests() { d->exchange.clearRequests(); }
void SandboxExchange::reset() { d->exchange.reset(); }
sandbox::Exchange& SandboxExchange::exchange() { return d->exchange; }

void SandboxSuite::SetUpTestSuite() {
    sandbox = new SandboxExchange;
    sandbox->start();
}

void SandboxSuite::TearDownTestSuite() {
    delete sandbox;
    sandbox = nullptr;
    platform::Config::setCurrent(testConfig());
}

HeldRead::HeldRead(SandboxExchange& ex, QString path, std::function<void()> onHeld)
    : ex_(ex), path_(std::move(path)), onHeld_(std::move(onHeld)), poll_(std::make_unique<QTimer>()) {
    // Each tick searches the record from from_ on for a GET of path_. If the batch closes with
    // from_ at 4 and `recorded` at 7, requests 4 to 6 form the span {4, 7} and the next search
    // begins at 7.
    QObject::connect(poll_.get(), &QTimer::timeout, [this] {
        const QList<SandboxRequest> all = ex_.requests();
        bool held = false;
        for (qsizetype i = from_; i < all.size() && !held; ++i)
            held = all[i].method == "GET" && all[i].path == path_;
        if (!held) return;
        // Every answer held until now goes in this turn, made before the
        // clock moves; a read that comes meanwhile waits for the next one.
        const sandbox::Exchange::HeldBatch batch = ex_.exchange().closeHeldBatch();
        if (onHeld_) {
            // The test's own turn, on an event some loop of the program
            // delivers (a busy window's, a modal run's).
            const Step turn(QStringLiteral("the turn of the read held at ") + path_);
            onHeld_();
        }
        // Released only after onHeld_ has returned, so the client cannot receive these answers
        // during the callback.
        batch.release();
        heldSpans_.append({from_, batch.recorded});
        from_ = batch.recorded;
        ++turns_;
    });
}

HeldRead::~HeldRead() {
    if (armed_) stop();
}

void HeldRead::arm() {
    SandboxTrap held = SandboxTrap::holdInTransit();
    held.method = "GET";
    // Counted before the trap is set, so a request the trap holds cannot have an index below
    // from_.
    from_ = ex_.requests().size();
    ex_.setTrap(path_, held);
    armed_ = true;
    poll_->start(5);
}

void HeldRead::stop() {
    poll_->stop();
    if (!armed_) return;
    armed_ = false;
    // The trap goes first, so that no new read is held by it. The batch closed next frees reads
    // that arrived after the last tick, which would otherwise stay unanswered.
    ex_.exchange().clearTrap(path_);
    const sandbox::Exchange::HeldBatch rest = ex_.exchange().closeHeldBatch();
    rest.release();
    heldSpans_.append({from_, rest.recorded});
}

// Spans are half-open and stay recorded when arm() is called again. Only the index is compared, so
// the caller must pass one that belongs to a read of path_.
bool HeldRead::heldWhen(qsizetype request) const {
    for (const auto& [from, to] : heldSpans_)
        if (from <= request && request < to) return true;
    return false;
}

UnforwardedRequest::UnforwardedRequest(SandboxExchange& ex, QByteArray method, QString path,
                                       std::function<void()> whileHeld)
    : ex_(ex), method_(std::move(method)), path_(std::move(path)), whileHeld_(std::move(whileHeld)) {}

UnforwardedRequest::~UnforwardedRequest() {
    // The timer's callback uses this object from the exchange's thread, so it is removed before
    // released_ is read and the members go.
    stopLooking();
    // A request held and not let go does not outlive the test's look at it.
    if (from_ >= 0 && !released_) ex_.exchange().releaseHeld();
}

// A QTimer has to be stopped on the thread it lives on, so the deletion is handed over. Running
// there also means it cannot overlap a tick.
void UnforwardedRequest::stopLooking() {
    if (!poll_ || !ex_.d->context) return;
    platform::RunOn(ex_.d->context, [this] {
        delete poll_;
        poll_ = nullptr;
    });
}

// The exchange must be started, as the timer is created through its context. An earlier timer is
// removed first, because its ticks read from_, which is about to change.
void UnforwardedRequest::arm() {
    stopLooking();
    SandboxTrap held = SandboxTrap::holdUnforwarded();
    held.method = method_;
    held.times = 1;
    from_ = ex_.requests().size();
    released_ = false;
    ex_.setTrap(path_, held);
    // Looked for on the exchange's thread: the test's thread may be the one
    // waiting for the answer.
    platform::RunOn(ex_.d->context, [this] {
        poll_ = new QTimer;
        poll_->setInterval(5);
        QObject::connect(poll_, &QTimer::timeout, poll_, [this] {
            const QList<SandboxRequest> all = ex_.requests();
            for (qsizetype i = from_; i < all.size(); ++i) {
                if (all[i].method != method_ || all[i].path != path_) continue;
                // Stopped before the callback, so one arm() leads to one call of whileHeld_. That
                // call runs on the exchange's thread, not the test's, and the request is let go
                // when it returns.
                poll_->stop();
                if (whileHeld_) whileHeld_();
                ex_.exchange().releaseHeld();
                released_ = true;
                return;
            }
        });
        poll_->start();
    });
}

}  // namespace testing_support
