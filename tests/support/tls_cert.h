#pragma once
// A certificate authority and a server certificate for "localhost" and
// 127.0.0.1, made at test time, for the loopback peers (exchange, mail).
#include <QString>
#include <QByteArray>

namespace testing_support {

struct TestCertificate {
    QString caFile;     // PEM of the authority: what the client is told to trust
    QString certFile;   // PEM of the server certificate (signed by the authority)
    QString keyFile;    // PEM of the server's private key
    QByteArray caPem, certPem, keyPem;
};

// Writes the three PEM files into `dir`. The result is cached per process
// for the same dir. `hostName` becomes the certificate's DNS name.
TestCertificate makeTestCertificate(const QString& dir, const QString& hostName = QStringLiteral("localhost"));

}
