#pragma once
// A loopback HTTPS peer that answers every request with one JSON body (e.g.
// the geolocation service). It runs its own event loop on its own thread, so
// the client's blocking transfers can run on the test thread; it listens on
// 127.0.0.1 only and records the last request it was sent.
#include "support/tls_cert.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace testing_support {

class HttpsJsonPeer {
public:
    explicit HttpsJsonPeer(const TestCertificate& cert, QByteArray body = {}, int status = 200);
    ~HttpsJsonPeer();
    HttpsJsonPeer(const HttpsJsonPeer&) = delete;
    HttpsJsonPeer& operator=(const HttpsJsonPeer&) = delete;

    // The status and body of the following answers.
    void answer(int status, const QByteArray& body);
    // The head of the last request received (empty before the first).
    QByteArray lastRequest() const;
    // https://localhost:<port>/json
    QString url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}
