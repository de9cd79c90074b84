/*
 * Plays an SMTP and an IMAP server on loopback ports for mail tests. Each peer owns a loop whose
 * thread runs the listener and its sockets; an accepted connection gets a session object that cuts
 * the input into lines and answers them one by one. SMTP sessions begin in plain text and upgrade
 * on STARTTLS, while IMAP sessions are encrypted from the first byte. Sessions record what
 * happened in a State shared with the test's thread under a mutex, and the accessors return copies
 * of it. A held SMTP mail blocks the peer thread, so it must be released before the loop can stop.
 */
#include "support/mail_peers.h"
#include "platform/window_thread.h"

#include <QHostAddress>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace testing_support {

namespace mail_peer_detail {

class MpListener : public QTcpServer {
public:
    std::function<void(qintptr)> onIncoming;
protected:
    // Passes the raw descriptor on, so that a QSslSocket can be built on it where QTcpServer
    // itself would make a plain QTcpSocket. An empty onIncoming would throw here, so it has to be
    // set before listen().
    void incomingConnection(qintptr fd) override { onIncoming(fd); }
};

// A server on its own thread with its own event loop.
class MpLoop {
public:
    // Calls `setup` before listen(), so the connection handler is in place when the first client
    // arrives. `ok` and the port are used right after RunOn, which therefore has to return only
    // once the work on the peer thread is done. Throws when no port could be opened.
    void start(const std::function<void(MpListener*)>& setup) {
        thread_.start();
        ctx_ = new platform::HandOffTarget;
        ctx_->moveToThread(&thread_);
        bool ok = false;
        platform::RunOn(ctx_, [&] {
            server_ = new MpListener;
            setup(server_);
            ok = server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        });
        if (!ok) throw std::runtime_error("loopback mail peer cannot listen");
    }
    void run(const std::function<void()>& f) { platform::RunOn(ctx_, f); }
    // The listener is deleted on the thread it lives on, together with the sockets that are its
    // children. That hand-off needs a running event loop, so it comes before quit(). A second call
    // finds no target and returns.
    void stop() {
        if (!ctx_) return;
        run([this] { delete server_; server_ = nullptr; });
        thread_.quit();
        thread_.wait();
        // The thread has ended by now, so nothing can still be delivered to the target while it is
        // deleted here.
        delete ctx_;
        ctx_ = nullptr;
    }
    MpListener* server() const { return server_; }
    quint16 port() const { return port_; }
private:
    QThread thread_;
    platform::HandOffTarget* ctx_ = nullptr;
    MpListener* server_ = nullptr;
    quint16 port_ = 0;
};

// Makes the socket but does not start TLS: the IMAP peer does so at once, the SMTP peer only on
// STARTTLS. Returns null when the descriptor cannot be taken over. Once disconnected the socket
// deletes itself, and its session goes with it.
QSslSocket* mpAcceptTls(MpListener* server, qintptr fd, const TestCertificate& cert) {
    auto* s = new QSslSocket(server);
    if (!s->setSocketDescriptor(fd)) {
        delete s;
        return nullptr;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(cert.certPem));
    conf.setPrivateKey(QSslKey(cert.keyPem, QSsl::Ec));
    // The client is not asked for a certificate of its own.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    s->setSslConfiguration(conf);
    QObject::connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
    return s;
}

// Splits off complete CR LF (or LF) terminated lines from the buffer.
bool mpTakeLine(QByteArray& buffer, QByteArray* line) {
    // With "NOOP\r\nQU" in the buffer the line is "NOOP" and "QU" stays until the rest of it
    // arrives. Without a line feed the buffer is left as it is.
    const qsizetype nl = buffer.indexOf('\n');
    if (nl < 0) return false;
    *line = buffer.left(nl);
    if (line->endsWith('\r')) line->chop(1);
    buffer.remove(0, nl + 1);
    return true;
}

QString mpAngleAddress(const QString& arg) {
    const qsizetype lt = arg.indexOf(QLatin1Char('<'));
    const qsizetype gt = arg.indexOf(QLatin1Char('>'), lt + 1);
    if (lt < 0 || gt < 0) return arg.section(QLatin1Char(' '), 0, 0);
    return arg.mid(lt + 1, gt - lt - 1);
}

} // namespace mail_peer_detail
using namespace mail_peer_detail;

// =================================================================== SMTP

struct SmtpPeer::State {
    // Guards the records and the hold flags. `cert` and `options` are filled in before the loop
    // starts and only read afterwards, so the sessions read them without it.
    mutable std::mutex mutex;
    TestCertificate cert;
    Options options;
    QList<CapturedMail> mails;
    QStringList commands, replies;
    int connections = 0;
    int tlsSessions = 0;
    // holdNextMail(): armed, then held while the transaction waits.
    bool holdArmed = false;
    // True only while the peer thread waits inside a transaction; waitUntilHeld() watches it.
    bool held = false;
    std::condition_variable holdChanged;
};

struct SmtpPeer::Runner {
    MpLoop loop;
};

namespace mail_peer_detail {

// One SMTP connection. It lives on the peer thread and is touched only there, so its own members
// need no lock; what goes through `st` does. The same line means different things by mode: mail
// text after DATA, an answer to an AUTH prompt, or otherwise a command.
struct MpSmtpSession {
    std::shared_ptr<SmtpPeer::State> st;
    QSslSocket* s = nullptr;
    QByteArray buffer;
    bool tls = false;
    // Set from STARTTLS until the handshake is done; meanwhile onReadyRead() takes no lines.
    bool upgrading = false;
    bool inData = false;
    QByteArray data;
    // What the next line is expected to carry; None means a command.
    enum class Auth { None, PlainWait, LoginUser, LoginPass } auth = Auth::None;
    QString loginUser;
    QString authedUser;
    bool authed = false;
    CapturedMail current;

    // Records the reply before writing it, so a test whose client has read a reply also finds it
    // in replies(). A reply of several lines is recorded line by line. `text` must bring its own
    // line ends, and the caller must not hold the mutex, which is taken here and is not recursive.
    void reply(const QByteArray& text) {
        {
            std::lock_guard l(st->mutex);
            for (const QByteArray& line : text.split('\n'))
                if (!line.isEmpty()) st->replies << QString::fromUtf8(line).trimmed();
        }
        s->write(text);
    }

    void checkCredentials(const QString& user, const QString& password) {
        // With no user set in the options, whatever credentials are sent are accepted.
        const bool ok = st->options.user.isEmpty() ||
                        (user == st->options.user && password == st->options.password);
        if (ok) {
            authed = true;
            authedUser = user;
            reply("235 2.7.0 Authentication successful\r\n");
        } else {
            reply("535 5.7.8 Authentication credentials invalid\r\n");
        }
    }

    void plainResponse(const QByteArray& b64) {
        // The decoded response is three fields parted by NUL bytes: "\0ann\0pw" splits into "",
        // "ann" and "pw". The first, the identity to act as, is not looked at.
        const QList<QByteArray> parts = QByteArray::fromBase64(b64).split('\0');
        if (parts.size() != 3) {
            reply("501 5.5.2 Cannot decode response\r\n");
            return;
        }
        checkCredentials(QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2]));
    }

    void onLine(const QByteArray& line) {
        // Tested before anything else, because mail text may look like a command: a body line
        // "QUIT" must not end the session.
        if (inData) {
            if (line == ".") {
                inData = false;
                current.data = data;
                current.overTls = tls;
                current.authUser = authedUser;
                {
                    // The mail is stored before the wait, so mails() already shows it while the
                    // client has no reply yet.
                    std::unique_lock l(st->mutex);
                    st->mails << current;
                    if (st->holdArmed) {
                        // The peer's own thread waits; the client waits for the reply.
                        st->held = true;
                        st->holdChanged.notify_all();
                        // Waiting gives up the mutex, so the accessors and releaseHeld() can still
                        // take it. The flag that armed the hold is off when the wait ends, so the
                        // next mail passes unless holdNextMail() is called again. Other
                        // connections of this peer stand still meanwhile, as they share the
                        // thread.
                        st->holdChanged.wait(l, [this] { return !st->holdArmed; });
                        st->held = false;
                    }
                }
                current = CapturedMail{};
                data.clear();
                reply("250 2.0.0 OK queued\r\n");
            } else {
                // A client doubles a leading dot to tell it from the end mark, so one dot is taken
                // off again: "..x" is stored as ".x". The line end cut off by mpTakeLine is put
                // back as CR LF, even if the client sent a bare LF.
                data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
            }
            return;
        }
        if (auth != Auth::None) {
            // Reset before the line is judged, so that a cancelled or failed exchange falls back
            // to commands. Only the user name step of LOGIN sets it again, to wait for the
            // password.
            const Auth a = auth;
            auth = Auth::None;
            {
                std::lock_guard l(st->mutex);
                // The response itself stays out of commands(); only its place in the order is
                // recorded.
                st->commands << QStringLiteral("<auth data>");
            }
            if (line == "*") { reply("501 5.7.0 Authentication cancelled\r\n"); return; }
            if (a == Auth::PlainWait) plainResponse(line);
            else if (a == Auth::LoginUser) {
                loginUser = QString::fromUtf8(QByteArray::fromBase64(line));
                auth = Auth::LoginPass;
                reply("334 UGFzc3dvcmQ6\r\n");
            } else {
                checkCredentials(loginUser, QString::fromUtf8(QByteArray::fromBase64(line)));
            }
            return;
        }
        const QString text = QString::fromUtf8(line);
        const QString verb = text.section(QLatin1Char(' '), 0, 0).toUpper();
        const QString arg = text.section(QLatin1Char(' '), 1);
        {
            std::lock_guard l(st->mutex);
            // An initial response would carry credentials, so "AUTH PLAIN <response>" is recorded
            // as "AUTH PLAIN".
            st->commands << (verb == QLatin1String("AUTH") ? QStringLiteral("AUTH ") + arg.section(QLatin1Char(' '), 0, 0)
                                                           : text);
        }
        if (verb == QLatin1String("EHLO")) {
            // STARTTLS is offered only before encryption and AUTH only after it, so a client has
            // to send EHLO again after the upgrade to learn of AUTH.
            QList<QByteArray> lines{"localhost greets you"};
            if (!tls && st->options.offerStartTls) lines << "STARTTLS";
            if (tls) lines << "AUTH PLAIN LOGIN";
            lines << "8BITMIME";
            // A hyphen after the code says that more lines follow, a space marks the last. Under
            // TLS this gives "250-localhost greets you", "250-AUTH PLAIN LOGIN", "250 8BITMIME".
            QByteArray out;
            for (qsizetype i = 0; i < lines.size(); ++i)
                out += "250" + QByteArray(i + 1 < lines.size() ? "-" : " ") + lines[i] + "\r\n";
            reply(out);
        } else if (verb == QLatin1String("HELO")) {
            reply("250 localhost\r\n");
        } else if (verb == QLatin1String("STARTTLS")) {
            if (tls || !st->options.offerStartTls) { reply("502 5.5.1 STARTTLS not available\r\n"); return; }
            reply("220 2.0.0 Ready to start TLS\r\n");
            // Pushes the plain text reply out before the socket turns to TLS, as the client waits
            // for it before starting the handshake.
            s->flush();
            buffer.clear();  // nothing sent before the handshake may be taken as a command
            // Also ends the loop in onReadyRead() that called this method.
            upgrading = true;
            s->startServerEncryption();
        } else if (verb == QLatin1String("AUTH")) {
            if (!tls) { reply("538 5.7.11 Encryption required for requested authentication mechanism\r\n"); return; }
            const QString mech = arg.section(QLatin1Char(' '), 0, 0).toUpper();
            const QString initial = arg.section(QLatin1Char(' '), 1);
            if (mech == QLatin1String("PLAIN")) {
                // The credentials may come along with the command or in a line of their own after
                // the prompt; both ways end in plainResponse().
                if (!initial.isEmpty()) plainResponse(initial.toLatin1());
                else { auth = Auth::PlainWait; reply("334 \r\n"); }
            } else if (mech == QLatin1String("LOGIN")) {
                // The initial response of LOGIN is the user name, so only the password is still to
                // be asked for.
                if (!initial.isEmpty()) {
                    loginUser = QString::fromUtf8(QByteArray::fromBase64(initial.toLatin1()));
                    auth = Auth::LoginPass;
                    reply("334 UGFzc3dvcmQ6\r\n");
                } else { auth = Auth::LoginUser; reply("334 VXNlcm5hbWU6\r\n"); }
            } else {
                reply("504 5.5.4 Unrecognized authentication type\r\n");
            }
        } else if (verb == QLatin1String("MAIL")) {
            if (!tls) { reply("530 5.7.0 Must issue a STARTTLS command first\r\n"); return; }
            // A login is demanded only when the options name a user.
            if (!st->options.user.isEmpty() && !authed) { reply("530 5.7.0 Authentication required\r\n"); return; }
            // A new MAIL starts over: recipients left from an unfinished transaction are dropped.
            current = CapturedMail{};
            current.mailFrom = mpAngleAddress(arg);
            reply("250 2.1.0 OK\r\n");
        } else if (verb == QLatin1String("RCPT")) {
            if (!tls) { reply("530 5.7.0 Must issue a STARTTLS command first\r\n"); return; }
            // Null means that no MAIL was accepted. The empty sender "<>" is not null and passes.
            if (current.mailFrom.isNull()) { reply("503 5.5.1 Need MAIL first\r\n"); return; }
            current.rcptTo << mpAngleAddress(arg);
            reply("250 2.1.5 OK\r\n");
        } else if (verb == QLatin1String("DATA")) {
            if (!tls) { reply("530 5.7.0 Must issue a STARTTLS command first\r\n"); return; }
            if (current.rcptTo.isEmpty()) { reply("503 5.5.1 Need RCPT first\r\n"); return; }
            inData = true;
            data.clear();
            reply("354 End data with <CR><LF>.<CR><LF>\r\n");
        } else if (verb == QLatin1String("RSET")) {
            // Forgets sender and recipients, but the login and the encryption stay.
            current = CapturedMail{};
            reply("250 2.0.0 OK\r\n");
        } else if (verb == QLatin1String("NOOP")) {
            reply("250 2.0.0 OK\r\n");
        } else if (verb == QLatin1String("QUIT")) {
            reply("221 2.0.0 Bye\r\n");
            s->disconnectFromHost();
        } else {
            reply("502 5.5.2 Command not recognized\r\n");
        }
    }

    void onReadyRead() {
        // One read may bring half a line or several commands. Whole lines are handled in order and
        // the remainder waits in the buffer.
        buffer += s->readAll();
        QByteArray line;
        while (!upgrading && mpTakeLine(buffer, &line)) onLine(line);
    }
};

} // namespace mail_peer_detail

SmtpPeer::SmtpPeer(const TestCertificate& cert, const Options& options)
    : state_(std::make_shared<State>()), runner_(std::make_unique<Runner>()) {
    state_->cert = cert;
    state_->options = options;
    // The handlers hold the state by shared pointer, so it lives as long as a session still uses
    // it.
    auto st = state_;
    runner_->loop.start([st](MpListener* server) {
        server->onIncoming = [st, server](qintptr fd) {
            QSslSocket* s = mpAcceptTls(server, fd, st->cert);
            if (!s) return;
            {
                std::lock_guard l(st->mutex);
                ++st->connections;
            }
            auto* session = new MpSmtpSession;
            session->st = st;
            session->s = s;
            // The session belongs to its socket: it is freed when the socket is destroyed, whether
            // after a disconnect or with the listener. The other handlers have the socket as their
            // context and so end with it.
            QObject::connect(s, &QObject::destroyed, [session] { delete session; });
            QObject::connect(s, &QIODevice::readyRead, s, [session] { session->onReadyRead(); });
            QObject::connect(s, &QSslSocket::encrypted, s, [session] {
                // Both flags change before the last call here, which takes up commands that may
                // have arrived with the end of the handshake.
                session->tls = true;
                session->upgrading = false;
                {
                    std::lock_guard l(session->st->mutex);
                    ++session->st->tlsSessions;
                }
                session->onReadyRead();
            });
            QObject::connect(s, &QAbstractSocket::errorOccurred, s, [s](QAbstractSocket::SocketError) {
                // Ends a connection that an error, such as a failed handshake, left open.
                if (s->state() != QAbstractSocket::UnconnectedState) s->abort();
            });
            // SMTP starts with the server's greeting, here still in plain text.
            session->reply("220 localhost ESMTP loopback test peer\r\n");
        };
    });
}

SmtpPeer::~SmtpPeer() {
    // A held mail blocks the peer thread, and stop() needs that thread to delete the listener.
    // Without the release the destructor would wait for ever.
    releaseHeld();
    runner_->loop.stop();
}

quint16 SmtpPeer::port() const { return runner_->loop.port(); }

void SmtpPeer::holdNextMail() {
    std::lock_guard l(state_->mutex);
    state_->holdArmed = true;
}

// Returns false when no mail got to the hold within `ms`. A mail held before the call counts,
// since the flag is tested before waiting.
bool SmtpPeer::waitUntilHeld(int ms) const {
    std::unique_lock l(state_->mutex);
    return state_->holdChanged.wait_for(l, std::chrono::milliseconds(ms), [this] { return state_->held; });
}

// Also takes back a hold that no mail has reached yet.
void SmtpPeer::releaseHeld() {
    std::lock_guard l(state_->mutex);
    state_->holdArmed = false;
    state_->holdChanged.notify_all();
}

// The copy is made while the lock is held, so the list cannot change under it.
QList<CapturedMail> SmtpPeer::mails() const { std::lock_guard l(state_->mutex); return state_->mails; }
// Counts accepted sockets, including those that never get as far as TLS.
int SmtpPeer::connections() const { std::lock_guard l(state_->mutex); return state_->connections; }
int SmtpPeer::tlsSessions() const { std::lock_guard l(state_->mutex); return state_->tlsSessions; }
QStringList SmtpPeer::commands() const { std::lock_guard l(state_->mutex); return state_->commands; }
QStringList SmtpPeer::replies() const { std::lock_guard l(state_->mutex); return state_->replies; }

// =================================================================== IMAP

namespace mail_peer_detail {
struct MpImapMessage {
    quint32 uid = 0;
    QSet<QString> flags;
};
// Messages stand in ascending order of uid, since addMailbox() appends and hands out rising
// numbers. So the last one has the highest uid, and a message's sequence number is its index plus
// one.
struct MpMailbox {
    QList<MpImapMessage> messages;
    quint32 nextUid = 1;
    // In the order of removal, which within one command is from the highest uid down.
    QList<quint32> expunged;
};
} // namespace mail_peer_detail

struct ImapPeer::State {
    mutable std::mutex mutex;
    TestCertificate cert;
    QString user, password;
    QMap<QString, MpMailbox> boxes;
    // Names as asked for by SELECT or EXAMINE, unknown mailboxes included.
    QStringList selected;
    int connections = 0;
    int logins = 0;
    int failedLogins = 0;
};

struct ImapPeer::Runner {
    MpLoop loop;
    // A socket that has deleted itself leaves a null pointer here, which dropConnections() skips.
    QList<QPointer<QSslSocket>> sockets;  // touched only on the peer thread
};

namespace mail_peer_detail {

// Tokens of an IMAP command: atoms, quoted strings (unescaped) and
// parenthesised lists (kept whole).
QStringList mpImapTokens(const QString& text) {
    // The text `a1 STORE 1:2 +FLAGS (\Deleted \Seen)` gives five tokens, the last being the whole
    // list with its parentheses. An empty quoted string still counts as a token, whereas extra
    // spaces give none.
    QStringList out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char(' ')) { ++i; continue; }
        if (text[i] == QLatin1Char('"')) {
            QString tok;
            ++i;
            while (i < text.size() && text[i] != QLatin1Char('"')) {
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the string.
                if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) ++i;
                tok += text[i++];
            }
            // Steps over the closing quote. If that is missing, the string runs to the end of the
            // text and the outer loop ends.
            ++i;
            out << tok;
        } else if (text[i] == QLatin1Char('(')) {
            const qsizetype start = i;
            int depth = 0;
            // Counts the depth so that a list inside a list does not end the token early; an
            // unclosed one runs to the end of the text.
            do {
                if (text[i] == QLatin1Char('(')) ++depth;
                else if (text[i] == QLatin1Char(')')) --depth;
                ++i;
            } while (i < text.size() && depth > 0);
            out << text.mid(start, i - start);
        } else {
            const qsizetype start = i;
            while (i < text.size() && text[i] != QLatin1Char(' ')) ++i;
            out << text.mid(start, i - start);
        }
    }
    return out;
}

// Numbers of a sequence set ("1:*", "5,3,1", "2:4") with "*" standing for `max`.
QList<quint32> mpSequenceSet(const QString& set, quint32 max) {
    QList<quint32> out;
    // Text that is not a number becomes 0, which matches no message, as uids and sequence numbers
    // start at 1.
    auto num = [max](const QString& s) { return s == QLatin1String("*") ? max : s.toUInt(); };
    for (const QString& part : set.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.contains(QLatin1Char(':'))) {
            quint32 a = num(part.section(QLatin1Char(':'), 0, 0));
            quint32 b = num(part.section(QLatin1Char(':'), 1, 1));
            // The ends of a range may come in either order. With `max` 3, "5:*" is read as 3 to 5.
            if (a > b) std::swap(a, b);
            // The test for 0 also ends a range reaching the highest quint32: there `v` wraps to 0,
            // which `v <= b` alone would let through for ever. A range starting at 0 gives
            // nothing.
            for (quint32 v = a; v <= b && v != 0; ++v) out << v;
        } else {
            out << num(part);
        }
    }
    return out;
}

// One IMAP connection, used on the peer thread only. store(), search(), fetch() and box() work on
// the shared mailboxes and count on onLine() holding the mutex; locking it again in them would
// deadlock.
struct MpImapSession {
    std::shared_ptr<ImapPeer::State> st;
    QSslSocket* s = nullptr;
    QByteArray buffer;
    bool loggedIn = false;
    QString mailbox;  // selected, empty when none

    void send(const QString& text) { s->write(text.toUtf8() + "\r\n"); }

    // Looks the mailbox up by name each time. The name is set only after SELECT found it in the
    // map, so the lookup adds no new entry.
    MpMailbox* box() { return mailbox.isEmpty() ? nullptr : &st->boxes[mailbox]; }

    QString resolve(const QString& name) const {
        // INBOX is matched in any case; other names must match exactly.
        if (name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0) return QStringLiteral("INBOX");
        return name;
    }

    // Expects the message set, the operation and the flags as the three arguments.
    void store(const QString& tag, const QStringList& args, bool byUid) {
        MpMailbox* b = box();
        if (!b || args.size() < 3) { send(tag + QStringLiteral(" BAD STORE needs a selected mailbox and arguments")); return; }
        const QString op = args[1].toUpper();
        const bool silent = op.endsWith(QLatin1String(".SILENT"));
        QString flagsText = args[2];
        flagsText.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        const QStringList flags = flagsText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The value of "*": the highest uid, or the number of messages when counting by sequence
        // number. An empty mailbox gives 0, which matches nothing.
        const quint32 max = byUid ? (b->messages.isEmpty() ? 0 : b->messages.last().uid) : quint32(b->messages.size());
        const QList<quint32> ids = mpSequenceSet(args[0], max);
        for (qsizetype i = 0; i < b->messages.size(); ++i) {
            MpImapMessage& m = b->messages[i];
            const quint32 id = byUid ? m.uid : quint32(i + 1);
            if (!ids.contains(id)) continue;
            // Compared by the start, so "+FLAGS.SILENT" adds flags too. An operation with neither
            // sign replaces the whole set.
            if (op.startsWith(QLatin1String("+FLAGS"))) for (const QString& f : flags) m.flags.insert(f);
            else if (op.startsWith(QLatin1String("-FLAGS"))) for (const QString& f : flags) m.flags.remove(f);
            else m.flags = QSet<QString>(flags.begin(), flags.end());
            if (!silent) {
                QStringList fl(m.flags.begin(), m.flags.end());
                // Starts with the sequence number even for UID STORE and carries the uid beside
                // it.
                send(QStringLiteral("* %1 FETCH (UID %2 FLAGS (%3))").arg(i + 1).arg(m.uid).arg(fl.join(QLatin1Char(' '))));
            }
        }
        send(tag + QStringLiteral(" OK STORE completed"));
    }

    // Takes no criteria: the answer lists every message of the mailbox, by uid or by sequence
    // number.
    void search(const QString& tag, bool byUid) {
        MpMailbox* b = box();
        if (!b) { send(tag + QStringLiteral(" BAD No mailbox selected")); return; }
        QString line = QStringLiteral("* SEARCH");
        for (qsizetype i = 0; i < b->messages.size(); ++i)
            line += QLatin1Char(' ') + QString::number(byUid ? b->messages[i].uid : quint32(i + 1));
        send(line);
        send(tag + QStringLiteral(" OK SEARCH completed"));
    }

    // Answers with the uid alone, whatever items the client asked for.
    void fetch(const QString& tag, const QStringList& args, bool byUid) {
        MpMailbox* b = box();
        if (!b || args.isEmpty()) { send(tag + QStringLiteral(" BAD FETCH")); return; }
        const quint32 max = byUid ? (b->messages.isEmpty() ? 0 : b->messages.last().uid) : quint32(b->messages.size());
        const QList<quint32> ids = mpSequenceSet(args[0], max);
        for (qsizetype i = 0; i < b->messages.size(); ++i) {
            const quint32 id = byUid ? b->messages[i].uid : quint32(i + 1);
            if (ids.contains(id)) send(QStringLiteral("* %1 FETCH (UID %2)").arg(i + 1).arg(b->messages[i].uid));
        }
        send(tag + QStringLiteral(" OK FETCH completed"));
    }

    void onLine(const QByteArray& raw) {
        const QStringList tokens = mpImapTokens(QString::fromUtf8(raw));
        if (tokens.size() < 2) { send(QStringLiteral("* BAD Missing tag or command")); return; }
        const QString tag = tokens[0];
        QString cmd = tokens[1].toUpper();
        QStringList args = tokens.mid(2);
        bool byUid = false;
        // The prefix moves the real command one place on: "a2 UID STORE 5 +FLAGS (\Seen)" becomes
        // STORE with `byUid` set and "5" as its first argument.
        if (cmd == QLatin1String("UID") && !args.isEmpty()) {
            byUid = true;
            cmd = args.takeFirst().toUpper();
        }
        // Held until the command is done, so a test never sees one half carried out.
        std::lock_guard l(st->mutex);
        if (cmd == QLatin1String("CAPABILITY")) {
            send(QStringLiteral("* CAPABILITY IMAP4rev1"));
            send(tag + QStringLiteral(" OK CAPABILITY completed"));
        } else if (cmd == QLatin1String("NOOP")) {
            send(tag + QStringLiteral(" OK NOOP completed"));
        } else if (cmd == QLatin1String("LOGOUT")) {
            send(QStringLiteral("* BYE Logging out"));
            send(tag + QStringLiteral(" OK LOGOUT completed"));
            s->disconnectFromHost();
        } else if (cmd == QLatin1String("LOGIN")) {
            if (args.size() == 2 && args[0] == st->user && args[1] == st->password) {
                loggedIn = true;
                ++st->logins;
                send(tag + QStringLiteral(" OK LOGIN completed"));
            } else {
                ++st->failedLogins;
                send(tag + QStringLiteral(" NO [AUTHENTICATIONFAILED] Invalid credentials"));
            }
        } else if (!loggedIn) {
            // The commands above are answered without a login; those below are reached only after
            // one.
            send(tag + QStringLiteral(" BAD Log in first"));
        } else if (cmd == QLatin1String("SELECT") || cmd == QLatin1String("EXAMINE")) {
            const QString name = args.isEmpty() ? QString() : resolve(args[0]);
            // Noted before the name is checked, so that a test also sees attempts at missing
            // mailboxes.
            st->selected << name;
            if (!st->boxes.contains(name)) {
                // A failed selection leaves none selected, not the one before.
                mailbox.clear();
                send(tag + QStringLiteral(" NO [NONEXISTENT] Unknown mailbox"));
                return;
            }
            mailbox = name;
            const MpMailbox& b = st->boxes[name];
            send(QStringLiteral("* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)"));
            send(QStringLiteral("* %1 EXISTS").arg(b.messages.size()));
            send(QStringLiteral("* 0 RECENT"));
            send(QStringLiteral("* OK [UIDVALIDITY 7] UIDs valid"));
            send(QStringLiteral("* OK [UIDNEXT %1] Predicted next UID").arg(b.nextUid));
            send(tag + (cmd == QLatin1String("SELECT") ? QStringLiteral(" OK [READ-WRITE] SELECT completed")
                                                        : QStringLiteral(" OK [READ-ONLY] EXAMINE completed")));
        } else if (cmd == QLatin1String("STATUS")) {
            const QString name = args.isEmpty() ? QString() : resolve(args[0]);
            if (!st->boxes.contains(name)) { send(tag + QStringLiteral(" NO Unknown mailbox")); return; }
            send(QStringLiteral("* STATUS \"%1\" (MESSAGES %2)").arg(name).arg(st->boxes[name].messages.size()));
            send(tag + QStringLiteral(" OK STATUS completed"));
        } else if (cmd == QLatin1String("SEARCH")) {
            search(tag, byUid);
        } else if (cmd == QLatin1String("STORE")) {
            store(tag, args, byUid);
        } else if (cmd == QLatin1String("FETCH")) {
            fetch(tag, args, byUid);
        } else if (cmd == QLatin1String("EXPUNGE") || cmd == QLatin1String("CLOSE")) {
            MpMailbox* b = box();
            if (!b) { send(tag + QStringLiteral(" BAD No mailbox selected")); return; }
            // Goes from the end, so a removal does not shift the messages still to be checked, and
            // each number sent is right for a client that applies them in turn. With 2 and 4 of
            // four messages flagged, it sends 4, then 2. CLOSE removes them without these lines.
            for (qsizetype i = b->messages.size() - 1; i >= 0; --i) {
                if (!b->messages[i].flags.contains(QStringLiteral("\\Deleted"))) continue;
                b->expunged << b->messages[i].uid;
                if (cmd == QLatin1String("EXPUNGE")) send(QStringLiteral("* %1 EXPUNGE").arg(i + 1));
                b->messages.removeAt(i);
            }
            if (cmd == QLatin1String("CLOSE")) mailbox.clear();
            send(tag + QStringLiteral(" OK ") + cmd + QStringLiteral(" completed"));
        } else {
            send(tag + QStringLiteral(" BAD Unknown command"));
        }
    }

    void onReadyRead() {
        buffer += s->readAll();
        QByteArray line;
        while (mpTakeLine(buffer, &line)) onLine(line);
    }
};

} // namespace mail_peer_detail

ImapPeer::ImapPeer(const TestCertificate& cert, const QString& user, const QString& password)
    : state_(std::make_shared<State>()), runner_(std::make_unique<Runner>()) {
    state_->cert = cert;
    state_->user = user;
    state_->password = password;
    auto st = state_;
    // The handler uses this plain pointer on the peer thread; the destructor stops the loop before
    // the Runner is freed.
    Runner* runner = runner_.get();
    runner_->loop.start([st, runner](MpListener* server) {
        server->onIncoming = [st, server, runner](qintptr fd) {
            QSslSocket* s = mpAcceptTls(server, fd, st->cert);
            if (!s) return;
            {
                std::lock_guard l(st->mutex);
                ++st->connections;
            }
            runner->sockets << s;
            auto* session = new MpImapSession;
            session->st = st;
            session->s = s;
            QObject::connect(s, &QObject::destroyed, [session] { delete session; });
            QObject::connect(s, &QIODevice::readyRead, s, [session] { session->onReadyRead(); });
            QObject::connect(s, &QSslSocket::encrypted, s, [session] {
                // The greeting waits for the end of the handshake, as the client expects it inside
                // TLS.
                session->send(QStringLiteral("* OK IMAP4rev1 loopback test peer ready"));
            });
            QObject::connect(s, &QAbstractSocket::errorOccurred, s, [s](QAbstractSocket::SocketError) {
                if (s->state() != QAbstractSocket::UnconnectedState) s->abort();
            });
            s->startServerEncryption();
        };
    });
}

ImapPeer::~ImapPeer() { runner_->loop.stop(); }

quint16 ImapPeer::port() const { return runner_->loop.port(); }

// Adds to a mailbox that already exists, and uids never go back: a count of 3 from uid 10 gives
// 10, 11 and 12, and a later call with `firstUid` 1 goes on at 13.
void ImapPeer::addMailbox(const QString& name, int count, quint32 firstUid) {
    std::lock_guard l(state_->mutex);
    MpMailbox& b = state_->boxes[name];
    b.nextUid = std::max(b.nextUid, firstUid);
    for (int i = 0; i < count; ++i) b.messages << MpImapMessage{b.nextUid++, {}};
}

QList<quint32> ImapPeer::uids(const QString& mailbox) const {
    std::lock_guard l(state_->mutex);
    QList<quint32> out;
    // An unknown name yields an empty mailbox and so an empty list, without adding it to the map.
    for (const MpImapMessage& m : state_->boxes.value(mailbox).messages) out << m.uid;
    return out;
}

// Messages flagged as deleted but still present. Once expunged they leave this list and appear in
// expungedUids().
QList<quint32> ImapPeer::deletedUids(const QString& mailbox) const {
    std::lock_guard l(state_->mutex);
    QList<quint32> out;
    for (const MpImapMessage& m : state_->boxes.value(mailbox).messages)
        if (m.flags.contains(QStringLiteral("\\Deleted"))) out << m.uid;
    return out;
}

QList<quint32> ImapPeer::expungedUids(const QString& mailbox) const {
    std::lock_guard l(state_->mutex);
    return state_->boxes.value(mailbox).expunged;
}

QStringList ImapPeer::selected() const { std::lock_guard l(state_->mutex); return state_->selected; }
int ImapPeer::connections() const { std::lock_guard l(state_->mutex); return state_->connections; }
int ImapPeer::logins() const { std::lock_guard l(state_->mutex); return state_->logins; }
int ImapPeer::failedLogins() const { std::lock_guard l(state_->mutex); return state_->failedLogins; }

// Cuts the connections from the server's side, on the thread the sockets live on. The listener
// stays open, so a client can connect again at once.
void ImapPeer::dropConnections() {
    Runner* runner = runner_.get();
    runner_->loop.run([runner] {
        for (const QPointer<QSslSocket>& s : runner->sockets)
            if (s) s->abort();
        runner->sockets.clear();
    });
}

} // namespace testing_support
