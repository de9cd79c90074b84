#pragma once
// The HTTPS transport of the exchange client (libcurl). One easy handle per
// thread is kept and reused, so consecutive requests of a thread share the
// connection (and its TLS session) to the exchange.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/seams.h"

#include <chrono>
#include <functional>

namespace exchange {

using Header = QPair<QByteArray, QByteArray>;

struct HttpSettings {
    QString caFile;              // PEM bundle to trust; empty: the system store
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000;
    qsizetype maxAnswerBytes = 64 * 1024 * 1024;  // a longer answer is a transport failure
};

struct HttpRequest {
    QByteArray method = "GET";   // GET, POST or DELETE
    QByteArray url;
    // Header lines in wire order; an empty value is sent as an empty header.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;             // POST only
};

struct HttpResponse {
    bool delivered = false;      // false: no HTTP answer (no route, TLS, time-out...)
    long status = 0;
    QByteArray body;
    QString error;               // transport error text when not delivered
    // The request may have reached the peer: always when delivered; after a
    // failure once the connection stood and the transfer began (a time-out
    // or a connection lost while sending or waiting for the answer). False
    // only when it certainly never left (no route, no connection, TLS
    // handshake refused, a header that cannot be sent).
    bool sent = false;
    // The answer's Date header (UTC, whole seconds): when the peer made the
    // answer, on its clock. Invalid when it carried none that can be read.
    QDateTime date;
    // This client's clocks (platform::ReadClocks) just before the request
    // left and once the call ended (its answer arrived, or the client
    // stopped waiting): the peer made any answer in between.
    platform::Instant leftAt, arrivedAt;
};

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"; also the two obsolete forms
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994") as UTC;
// invalid for anything else.
QDateTime HttpDate(const QByteArray& text);

// Sends the request and waits for the answer. Never throws. HTTPS only; TLS
// certificate and host-name verification stay on; redirects are not followed.
HttpResponse Perform(const HttpRequest& request, const HttpSettings& settings);

// One time limit over every exchange call the calling thread makes while it
// lives: the fee purchase of a withdrawal request, whose claim holds the
// request's lock (on SQLite the database's write lock) until it ends. A call
// that would begin past it is not sent (Perform answers undelivered at once),
// and each call's own time limits are cut to what is left. Of two nested
// limits the earlier holds.
class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds limit);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    bool passed() const { return left().count() <= 0; }
    std::chrono::milliseconds left() const;
    // Calls of the thread it kept from being sent so far.
    int callsStopped() const { return stopped_; }
    // Requests that change something at the exchange (POST, DELETE) that the
    // thread began under it so far: an order that began may have been placed
    // even when its answer never came.
    int changesBegun() const { return changes_; }

    // The calling thread's innermost limit (nullptr when none).
    static CallDeadline* current();

    // Runs `step` through `runner`, which may run it on another thread and
    // returns once it has ended (runWhileBusy, off the window thread): its
    // calls are under the calling thread's limit as if made here, and what
    // they were kept from or began counts here. No runner: runs it here.
    using Runner = std::function<void(const std::function<void()>&)>;
    static void runElsewhere(const Runner& runner, const std::function<void()>& step);

private:
    friend HttpResponse Perform(const HttpRequest& request, const HttpSettings& settings);
    explicit CallDeadline(std::chrono::steady_clock::time_point end);
    std::chrono::steady_clock::time_point end_;
    CallDeadline* outer_ = nullptr;
    int stopped_ = 0;
    int changes_ = 0;
};

// Replaces the network for the calling thread (benchmarks measure the client's
// own cost with it); an empty function restores libcurl. Returns the previous one.
using Transport = std::function<HttpResponse(const HttpRequest&, const HttpSettings&)>;
Transport SetThreadTransport(Transport transport);

} // namespace exchange
