#pragma once
// The mail sender of the client: one SMTP connection per mail (STARTTLS
// required, TLS 1.2 or later, certificate and host name verified), an
// optional clean-up of two mailboxes of the sending account over IMAPS, and,
// for the embedded demo set-up, an outbox folder that receives every mail as a
// complete RFC 5322 message instead of an SMTP server.
//
// The send path is a plain synchronous function (RunSendJob); TSendThread is
// the thin worker around it and TForm3::Gmail the fire-and-forget entry the
// windows call.
#include <QDateTime>
#include <mutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <optional>

namespace platform { class Config; }

// The sending account, as the service settings give it (deciphered for the
// call; the caller keeps none of it).
struct MailAccount {
    QString user;              // login name, also the sender address
    QString password;
    int smtpPort = 587;
    QString imapHost;
    int imapPort = 993;
    bool deleteAfterSend = false;  // empty the two clean-up mailboxes after each mail
};

// Installation values of the mail path ([mail] of the configuration).
struct MailTransport {
    QString smtpHost;          // empty: no SMTP; mails go to outboxDir
    QString outboxDir;         // folder of .eml files (used only without smtpHost)
    QString caFile;            // PEM authorities to trust; empty: the system store
    QStringList cleanupMailboxes;
    int timeoutSeconds = 60;

    static MailTransport fromConfig(const platform::Config& config);
};

struct MailMessage {
    QString from;
    QString to;
    QString subject;
    QString body;              // text lines, each ending in CR LF
    QString attachment;        // path of a file to attach, empty for none
};

enum class SendStatus {
    NotRunning,         // the run flag or the worker guard stopped it (nothing reported)
    Sent,               // accepted by the SMTP server
    WrittenToOutbox,    // written as an .eml file into the outbox folder
    NotConfigured,      // neither an SMTP host nor an outbox folder
    InvalidMessage,     // address or header text unusable (line breaks, no address)
    AttachmentMissing,  // the attachment cannot be read
    NoConnection,       // host unreachable, connection refused or timed out
    TlsFailed,          // no STARTTLS offered, handshake or certificate check failed
    LoginRefused,       // the server refused the account
    Refused,            // the server refused the mail or the transfer failed
    OutboxFailed,       // the outbox file could not be written
};
bool IsDelivered(SendStatus s);
QString ToString(SendStatus s);

enum class CleanupStatus {
    NotAsked,       // deleteAfterSend off (or the mail went to the outbox): no IMAP contact
    ConnectFailed,  // could not connect or log in: clean-up skipped silently
    Cleaned,        // every message of both mailboxes flagged deleted
    Failed,         // connected, but selecting or flagging failed
};

// Builds the complete message: headers (Date, From, To, Subject, Message-ID,
// MIME), a text/plain UTF-8 body and, when asked, the attachment as a second
// MIME part. Returns nullopt (with the status) when an address or the subject
// holds a line break or the attachment cannot be read.
std::optional<QByteArray> ComposeRfc5322(const MailMessage& message, const QDateTime& date,
                                         SendStatus* failure = nullptr);

// Sends one mail synchronously over SMTP (or writes it to the outbox).
SendStatus SendMail(const MailMessage& message, const MailAccount& account, const MailTransport& transport);

// The shared IMAP client (`Imap1`): connected on first use and then kept
// connected for later clean-ups; one clean-up at a time.
class ImapCleaner {
public:
    ImapCleaner();
    ~ImapCleaner();
    ImapCleaner(const ImapCleaner&) = delete;
    ImapCleaner& operator=(const ImapCleaner&) = delete;

    // Connects and logs in (when the account asks for clean-ups). True on success.
    bool IMAPConnect(const MailAccount& account, const MailTransport& transport);
    // Flags every message of each configured mailbox deleted (no expunge).
    CleanupStatus CleanUp(const MailAccount& account, const MailTransport& transport);
    // Drops the kept connection.
    void disconnect();

    static ImapCleaner& shared();

private:
    bool connectLocked(const MailAccount& account, const MailTransport& transport);
    bool command(const QString& url, const QString& request, QByteArray* answer);
    std::mutex mutex_;
    void* curl_ = nullptr;
    QString connectedKey_;   // host, port and user of the kept connection
};

struct SendOutcome {
    SendStatus send = SendStatus::NotConfigured;
    CleanupStatus cleanup = CleanupStatus::NotAsked;
    // True when the worker counts as failed (its error report is due): the
    // mail was not delivered, or the clean-up failed after connecting. A worker
    // that did not run has not failed.
    bool failed() const {
        return (send != SendStatus::NotRunning && !IsDelivered(send)) || cleanup == CleanupStatus::Failed;
    }
};

// The body of the send worker: send, then clean up when the account asks for
// it and the mail went through the account's server.
SendOutcome RunSendJob(const MailMessage& message, const MailAccount& account, const MailTransport& transport,
                       ImapCleaner& imap);

// What the mail worker needs of the program: the run flag and worker guard,
// the worker bookkeeping, and whether failures are reported. The main window
// installs them at start-up; the defaults only ask for an internet connection.
// `enter` takes the slot, counts the worker and lists its thread (nullptr:
// none); `leave` undoes all three, lowering the count last.
struct MailHooks {
    std::function<bool()> mayRun;                                // CanStart is 1 and ConnectionForThread passes
    std::function<bool()> reportErrors;                          // Options.ThreadErrors is "tssOn"
    std::function<void(int, const QString&, QThread*)> enter;    // process number, slot text, thread
    std::function<void(int, QThread*)> leave;                    // process number, thread
};

// One mail on its own thread (process number 23). Frees itself when done.
// TForm3::Gmail counts and lists it before it starts; run() releases both as
// its very last step, after the outcome and the failure report are handed
// over, so a count of 0 means no mail is in flight.
class TSendThread : public QThread {
    Q_OBJECT
public:
    static constexpr int ProcessNumber = 23;
    TSendThread(const MailMessage& message, const MailAccount& account, const MailTransport& transport,
                const MailHooks& hooks, ImapCleaner& imap);
signals:
    void done(SendOutcome outcome);
protected:
    void run() override;
    bool event(QEvent* e) override;
private:
    MailMessage message_;
    MailAccount account_;
    MailTransport transport_;
    MailHooks hooks_;
    ImapCleaner& imap_;
};

// The never-shown host of the sender.
class TForm3 : public QObject {
    Q_OBJECT
public:
    static constexpr int ProcessNumber = 22;
    enum class HandOff { Started, NotRunning };

    explicit TForm3(QObject* parent = nullptr);
    void setHooks(const MailHooks& hooks);
    void setTransport(const MailTransport& transport);  // default: from the current configuration
    MailTransport transport() const;
    MailHooks hooksCopy() const;  // the hooks in use

    // Sends one mail without waiting: starts a TSendThread. `account.user` and
    // `account.password` are the sending account (also the sender address).
    // The worker's outcome arrives later through mailDone.
    HandOff Gmail(const MailAccount& account, const QString& totarget, const QString& subject,
                  const QString& body, const QString& att);

signals:
    void mailDone(SendOutcome outcome);

private:
    mutable std::mutex mutex_;
    MailHooks hooks_;
    std::optional<MailTransport> transport_;
};

Q_DECLARE_METATYPE(SendOutcome)
