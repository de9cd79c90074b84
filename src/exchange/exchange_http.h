#pragma once
// The HTTPS transport of the exchange client (libcurl). One easy handle per
// thread is kept and reused, so consecutive requests of a thread share the
// connection (and its TLS session) to the exchange.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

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
};

// Sends the request and waits for the answer. Never throws. HTTPS only; TLS
// certificate and host-name verification stay on; redirects are not followed.
HttpResponse Perform(const HttpRequest& request, const HttpSettings& settings);

// Replaces the network for the calling thread (benchmarks measure the client's
// own cost with it); an empty function restores libcurl. Returns the previous one.
using Transport = std::function<HttpResponse(const HttpRequest&, const HttpSettings&)>;
Transport SetThreadTransport(Transport transport);

} // namespace exchange
