/*
 * Serves one settable JSON body and status over TLS on a loopback port. A listener living on a
 * private thread passes each incoming descriptor to Impl::accept, which sets up a TLS socket,
 * gathers bytes until the request head is complete, writes the answer and disconnects. Body,
 * status and last request are shared between that thread and the test's under one mutex. The
 * thread must run before the listener is made on it, and the listener must be deleted there before
 * the loop is told to quit.
 */
#include "support/https_json_peer.h"
#include "platform/window_thread.h"

#include <QMetaObject>
#include <mutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <functional>

namespace testing_support {

namespace {
class JsonListener : public QTcpServer {
public:
    std::function<void(qintptr)> onIncoming;
protected:
    void incomingConnection(qintptr fd) override { onIncoming(fd); }
};
} // namespace

struct HttpsJsonPeer::Impl {
    TestCertificate cert;
    QThread thread;
    platform::HandOffTarget* ctx = nullptr;
    QTcpServer* server = nullptr;
    quint16 port = 0;
    mutable std::mutex mutex;
    int status = 200;
    QByteArray body;
    QByteArray last;

    void accept(qintptr fd) {
        // The listener is the parent, so a socket still open when the peer is destroyed goes with
        // it.
        auto* s = new QSslSocket(server);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(cert.certPem));
        conf.setPrivateKey(QSslKey(cert.keyPem, QSsl::Ec));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        s->setSslConfiguration(conf);
        QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QIODevice::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            // A head may arrive in pieces, so nothing is answered before its blank line. A request
            // body is not waited for.
            if (!buffer->contains("\r\n\r\n")) return;
            QByteArray answerBody;
            int answerStatus;
            {
                // Copied under the lock, so that a concurrent answer() cannot mix the status of
                // one answer with the body of another.
                std::lock_guard l(mutex);
                last = *buffer;
                answerBody = body;
                answerStatus = status;
            }
            const QByteArray reason = answerStatus == 200 ? QByteArrayLiteral("OK") : QByteArrayLiteral("X");
            s->write("HTTP/1.1 " + QByteArray::number(answerStatus) + ' ' + reason +
                     "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(answerBody.size()) +
                     "\r\nConnection: close\r\n\r\n" + answerBody);
            s->disconnectFromHost();
        });
        s->startServerEncryption();
    }
};

HttpsJsonPeer::HttpsJsonPeer(const TestCertificate& cert, QByteArray body, int status) : d_(std::make_unique<Impl>()) {
    d_->cert = cert;
    d_->body = std::move(body);
    d_->status = status;
    d_->thread.start();
    d_->ctx = new platform::HandOffTarget;
    d_->ctx->moveToThread(&d_->thread);
    Impl* d = d_.get();
    platform::RunOn(d->ctx, [d] {
        auto* listener = new JsonListener;
        listener->onIncoming = [d](qintptr fd) { d->accept(fd); };
        d->server = listener;
        // Port 0 lets the system pick a free one, which url() then reports.
        d->server->listen(QHostAddress::LocalHost, 0);
        d->port = d->server->serverPort();
    });
}

HttpsJsonPeer::~HttpsJsonPeer() {
    Impl* d = d_.get();
    // Needs the thread's event loop still running, hence before quit().
    platform::RunOn(d->ctx, [d] { delete d->server; });
    d->thread.quit();
    d->thread.wait();
    delete d->ctx;
}

void HttpsJsonPeer::answer(int status, const QByteArray& body) {
    std::lock_guard l(d_->mutex);
    d_->status = status;
    d_->body = body;
}

QByteArray HttpsJsonPeer::lastRequest() const {
    std::lock_guard l(d_->mutex);
    return d_->last;
}

QString HttpsJsonPeer::url() const { return QStringLiteral("https://localhost:%1/json").arg(d_->port); }

}
