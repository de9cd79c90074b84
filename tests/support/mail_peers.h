#pragma once
// Loopback mail servers for the mail tests: an SMTP server that offers (and
// insists on) STARTTLS, and an IMAP server with implicit TLS. Each runs its
// own event loop on its own thread, so the client's blocking transfers can
// run on the test thread. Both listen on 127.0.0.1 only and record what they
// were sent.
#include "support/tls_cert.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace testing_support {

struct CapturedMail {
    QString mailFrom;          // envelope sender, without the angle brackets
    QStringList rcptTo;        // envelope recipients
    QByteArray data;           // the complete message, dot-stuffing removed, CR LF line ends
    bool overTls = false;
    QString authUser;          // the account that authenticated, empty when none did
};

class SmtpPeer {
public:
    struct Options {
        bool offerStartTls = true;
        QString user;       // expected account; empty accepts any login
        QString password;
    };
    SmtpPeer(const TestCertificate& cert, const Options& options);
    explicit SmtpPeer(const TestCertificate& cert) : SmtpPeer(cert, Options{}) {}
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    quint16 port() const;
    QList<CapturedMail> mails() const;
    int connections() const;
    int tlsSessions() const;      // completed handshakes
    QStringList commands() const; // every command line received (AUTH payloads hidden)
    QStringList replies() const;  // every reply line sent

    // Holds the next mail transaction after its data has arrived: the
    // server answers it only after releaseHeld() (or when it ends), so the
    // client's send stays in flight meanwhile.
    void holdNextMail();
    bool waitUntilHeld(int ms = 30000) const;
    void releaseHeld();

    struct State;
private:
    std::shared_ptr<State> state_;
    struct Runner;
    std::unique_ptr<Runner> runner_;
};

class ImapPeer {
public:
    ImapPeer(const TestCertificate& cert, const QString& user, const QString& password);
    ~ImapPeer();
    ImapPeer(const ImapPeer&) = delete;
    ImapPeer& operator=(const ImapPeer&) = delete;

    quint16 port() const;
    // Creates (or refills) a mailbox with `count` messages, UIDs from `firstUid` on.
    void addMailbox(const QString& name, int count, quint32 firstUid = 1);
    QList<quint32> uids(const QString& mailbox) const;          // messages still present
    QList<quint32> deletedUids(const QString& mailbox) const;   // flagged \Deleted, ascending
    QList<quint32> expungedUids(const QString& mailbox) const;  // removed by EXPUNGE
    QStringList selected() const;                               // SELECT/EXAMINE arguments, in order
    int connections() const;
    int logins() const;         // successful logins
    int failedLogins() const;
    // Drops every open client connection (as a server restart would).
    void dropConnections();

    struct State;
private:
    std::shared_ptr<State> state_;
    struct Runner;
    std::unique_ptr<Runner> runner_;
};

} // namespace testing_support
