// Mail sender, IMAP clean-up, outbox, confirmation codes and the composed
// code and notice mails, against loopback SMTP (STARTTLS) and IMAPS peers.
#include <gtest/gtest.h>

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/mail.h"
#include "core/investor.h"
#include "core/settings.h"
#include "support/threads.h"
#include "support/fake_seams.h"
#include "support/mail_peers.h"
#include "support/tls_cert.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using testing_support::CapturedMail;
using testing_support::ImapPeer;
using testing_support::SmtpPeer;

namespace {

// A message split for the checks below. Lookups must use lower-case names, since parseMail lowers
// each name before it stores the value. A header that occurs twice keeps its last value, and both
// fields stay empty when the raw text has no blank line to end the headers.
struct ParsedMail {
    QMap<QString, QString> headers;  // lower-case names, unfolded values
    QByteArray body;
};

// Cuts at the first CR LF CR LF: header lines come before it, the body after it. "Subject: Hi"
// becomes the key "subject" with the value "Hi". The outbox test also uses it on the parts of a
// multipart body, because each part has the same shape of headers, blank line and content.
ParsedMail parseMail(const QByteArray& raw) {
    ParsedMail p;
    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0) return p;
    QString last;
    for (const QByteArray& line : raw.left(split).split('\n')) {
        QString l = QString::fromUtf8(line);
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        // A line that begins with a space or tab continues the header above it. Its leading white
        // space is kept when it is appended, and decodeEncodedWords relies on such spaces to tell
        // one encoded word from the next. With no header read yet, the line falls through and is
        // treated as a header itself.
        if ((l.startsWith(QLatin1Char(' ')) || l.startsWith(QLatin1Char('\t'))) && !last.isEmpty()) {
            p.headers[last] += l;
            continue;
        }
        last = l.section(QLatin1Char(':'), 0, 0).toLower();
        // Taking everything from the first colon on keeps values whole that contain colons
        // themselves, such as the time of day in a Date header.
        p.headers[last] = l.section(QLatin1Char(':'), 1).trimmed();
    }
    // The 4 skips the CR LF CR LF, so the body starts at its first own character and keeps its
    // final line end.
    p.body = raw.mid(split + 4);
    return p;
}

// Undoes the transfer encoding byte by byte: "=3D" gives "=", and "=" right before CR LF is a soft
// line break that leaves no trace. The result is bytes and not text, because one UTF-8 character
// can be spread over several escapes, as in "=C3=AB"; the caller converts once all of them are
// joined.
QByteArray decodeQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') { out += in[i]; continue; }
        if (in.mid(i + 1, 2) == "\r\n") { i += 2; continue; }
        out += static_cast<char>(in.mid(i + 1, 2).toInt(nullptr, 16));
        // Two more characters are skipped here and the loop's own step passes the "=", three in
        // total for one escape.
        i += 2;
    }
    return out;
}

// Returns a header as it stands unless it starts with a Base64 encoded word in UTF-8. Each word
// loses the 10 characters of its prefix and the 2 of its "?=" ending. The bytes of all words are
// collected before the conversion to text, so a character whose bytes are divided between two
// words still decodes.
QString decodeEncodedWords(const QString& header) {
    if (!header.startsWith(QLatin1String("=?UTF-8?B?"))) return header;
    QByteArray utf8;
    for (QString word : header.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        word = word.mid(10);
        word.chop(2);
        utf8 += QByteArray::fromBase64(word.toLatin1());
    }
    return QString::fromUtf8(utf8);
}

// The application object's thread is the one that runs the tests, so any other thread counts as a
// worker. A QCoreApplication must exist when this is called.
bool OnWorkerThread() { return QThread::currentThread() != QCoreApplication::instance()->thread(); }

// A store that keeps what it is given and returns whatever answer the test has set, so a test can
// make storing fail. It has no lock: a test that lets a worker write to it has to join that worker
// before it reads the lists.
class RecordingStore : public MessageStore {
public:
    Status answer = Status::Stored;
    QList<Notice> notices;
    QList<TicketAcknowledgement> acks;
    QList<bool> onWindowThread;
    Status SendMessage(const Notice& n) override {
        notices << n;
        // Taken at the moment of the call, since the calling thread can't be told afterwards from
        // the notice itself.
        onWindowThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
        return answer;
    }
    Status StoreTicketAcknowledgement(const TicketAcknowledgement& a) override {
        acks << a;
        return answer;
    }
};

using testing_support::waitUntil;

// A point where a worker thread stops until the test lets it go on.
class Gate {
public:
    // On the worker: announces the arrival and waits for go().
    void pass() {
        // The mutex is held while arrived_ is set, and wait() releases it while the worker sleeps,
        // which lets waitForArrival() and go() get in. The predicate covers spurious wake-ups and
        // also a go() that came before pass(): open_ is then already true and the worker doesn't
        // stop.
        std::unique_lock l(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(l, [this] { return open_; });
    }
    bool waitForArrival(int ms = 30000) {
        std::unique_lock l(mutex_);
        // Gives false when no worker arrives in time, so a test fails after 30 seconds instead of
        // hanging.
        return changed_.wait_for(l, std::chrono::milliseconds(ms), [this] { return arrived_; });
    }
    void go() {
        std::lock_guard l(mutex_);
        // The gate is never closed again. Later calls of pass() run straight through, so a hook
        // that is called more than once on the worker stops it just the first time.
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

// The worker bookkeeping as the program keeps it: a count and a thread list.
struct Bookkeeping {
    // Atomic because tests read it without taking the mutex, which guards the thread set.
    std::atomic<int> count{0};
    std::mutex mutex;
    QSet<QThread*> threads;

    // The hooks keep a pointer to this object, so it has to live until the last worker has called
    // leave. A null thread is counted but not listed, which lets the two numbers differ.
    void install(MailHooks& hooks) {
        hooks.enter = [this](int, const QString&, QThread* t) {
            ++count;
            std::lock_guard l(mutex);
            if (t) threads.insert(t);
        };
        hooks.leave = [this](int, QThread* t) {
            {
                // The thread goes off the list before the count drops. Whoever sees the count at 0
                // can therefore rely on the list being empty too; in the reverse order a finished
                // worker could still be listed at that moment.
                std::lock_guard l(mutex);
                if (t) threads.remove(t);
            }
            --count;
        };
    }
    int listed() {
        std::lock_guard l(mutex);
        return static_cast<int>(threads.size());
    }
};

// Gives each test a fresh directory, certificate, transport and account. The ports stay unset
// until a test has started its peers and copied their port numbers into the account, and a test
// may change any other field before it sends.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        cert = testing_support::makeTestCertificate(dir.path());
        transport.smtpHost = QStringLiteral("127.0.0.1");
        // Makes the test certificate acceptable to the client. Tests that clear this field get a
        // failed TLS handshake from the same peers.
        transport.caFile = cert.caFile;
        transport.cleanupMailboxes = {QStringLiteral("Sent Mail"), QStringLiteral("Trash")};
        transport.timeoutSeconds = 15;
        account.user = QStringLiteral("sender@quillmont.test");
        // A space and a double quote have to be quoted or escaped in an IMAP LOGIN command, so a
        // login that passes the password on raw wouldn't match what the peer expects.
        account.password = QStringLiteral("pa ss\"word");
        account.imapHost = QStringLiteral("127.0.0.1");
    }
    // The shared cleaner outlives a single test. Dropping its connection here keeps the next test
    // from starting with a login to a peer that no longer exists.
    void TearDown() override { ImapCleaner::shared().disconnect(); }

    // The first value says whether the peer offers STARTTLS; the other two are the login it
    // accepts. Tests that need a refusal build their own options with false or another password.
    SmtpPeer::Options peerOptions() const { return {true, account.user, account.password}; }

    MailMessage message(const QString& body = QStringLiteral("Hello\r\n")) const {
        return {account.user, QStringLiteral("investor@example.test"), QStringLiteral("Test subject"), body, QString()};
    }

    // Runs Gmail and waits for the worker's outcome.
    SendOutcome gmailAndWait(TForm3& form, const QString& to, const QString& subject, const QString& body) {
        // The spy has to be connected before Gmail starts the worker, or the outcome of a fast
        // send could be missed.
        QSignalSpy spy(&form, &TForm3::mailDone);
        EXPECT_EQ(form.Gmail(account, to, subject, body, QString()), TForm3::HandOff::Started);
        if (!spy.wait(30000)) {
            // Records the failure without leaving the test, since this helper returns a value and
            // can't use an ASSERT. The caller then goes on with a default outcome.
            ADD_FAILURE() << "send worker did not finish";
            return {};
        }
        // Runs events still queued for this thread, so what the worker posted here has taken
        // effect before the caller looks at it.
        QCoreApplication::processEvents();
        return spy.first().first().value<SendOutcome>();
    }

    QTemporaryDir dir;
    testing_support::TestCertificate cert;
    MailTransport transport;
    MailAccount account;
};

// ------------------------------------------------------------ codes and masking

TEST(CodeMailMasking, MasksTheMiddleOfTheLocalPart) {
    // The first and last characters of the local part stay and each one between becomes a star:
    // "abcdefgh" has 8 characters and gets 6 stars. One or two characters leave nothing to mask.
    // The local part ends at the first "@", so "john.doe@a@b" keeps "@a@b"; without an "@", or
    // with nothing before it, the text comes back unchanged.
    const struct { const char* in; const char* out; } cases[] = {
        {"a@x.com", "a@x.com"},
        {"ab@x.com", "ab@x.com"},
        {"abc@x.com", "a*c@x.com"},
        {"abcdefgh@mail.example", "a******h@mail.example"},
        {"no-at-sign", "no-at-sign"},
        {"@x.com", "@x.com"},
        {"", ""},
        {"john.doe@a@b", "j******e@a@b"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeMail(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ConfirmationCodes, SixSecureDigitsComparedExactly) {
    auto& random = testing_support::fakes().random;
    // The draw is added to 100000: 0 gives 100000 and 899999 gives 999999. The 900000 possible
    // codes thus all have six digits and none starts with a zero. The captcha value below works
    // alike from 10000 with five digits.
    random.queue(0);
    EXPECT_EQ(NewConfirmationCode(), QStringLiteral("100000"));
    random.queue(899999);
    EXPECT_EQ(NewConfirmationCode(), QStringLiteral("999999"));
    const QString a = NewConfirmationCode();
    const QString b = NewConfirmationCode();
    EXPECT_EQ(a.size(), 6);
    EXPECT_NE(a, b);  // drawn, not derived from the clock

    random.queue(0);
    EXPECT_EQ(NewCaptchaValue(), QStringLiteral("10000"));
    EXPECT_EQ(NewCaptchaValue().size(), 5);

    EXPECT_TRUE(CodeMatches(QStringLiteral("123456"), QStringLiteral("123456")));
    EXPECT_FALSE(CodeMatches(QString(), QString()));  // before any code mail nothing matches
    EXPECT_FALSE(CodeMatches(QStringLiteral("12345"), QStringLiteral("123456")));
    // Codes are compared as text. As numbers, 0123456 and 123456 would be equal.
    EXPECT_FALSE(CodeMatches(QStringLiteral("0123456"), QStringLiteral("123456")));
}

TEST(MailSettings, AccountComesDecipheredFromTheServiceSettings) {
    ROptions o;
    // These text settings are stored enciphered, and MailAccountFrom has to decipher them before
    // use, the port numbers included. The delete flag and ThreadErrors are held in plain form.
    o.ml = Encipher(QStringLiteral("service@quillmont.test"));
    o.hs = Encipher(QStringLiteral("secret"));
    o.SMTP = Encipher(QStringLiteral("587"));
    o.IMAP = Encipher(QStringLiteral("993"));
    o.IMAPhost = Encipher(QStringLiteral("imap.quillmont.test"));
    o.IMAPdeleteMails = true;
    o.ThreadErrors = QStringLiteral("tssOn");
    const MailAccount a = MailAccountFrom(o);
    EXPECT_EQ(a.user, QStringLiteral("service@quillmont.test"));
    EXPECT_EQ(a.password, QStringLiteral("secret"));
    EXPECT_EQ(a.smtpPort, 587);
    EXPECT_EQ(a.imapPort, 993);
    EXPECT_EQ(a.imapHost, QStringLiteral("imap.quillmont.test"));
    EXPECT_TRUE(a.deleteAfterSend);
    EXPECT_TRUE(ReportsThreadErrors(o));
    o.ThreadErrors = QStringLiteral("tssOff");
    o.SMTP = Encipher(QStringLiteral("not a port"));
    EXPECT_FALSE(ReportsThreadErrors(o));
    EXPECT_EQ(MailAccountFrom(o).smtpPort, 0);  // SendMail then reports NotConfigured
}

TEST(MailSettings, RecipientAndTicketKeyComeFromTheStoredInvestor) {
    RInvestor inv;
    inv.id = Encipher(QStringLiteral("17"));
    inv.login = Encipher(QStringLiteral("ann"));
    inv.name = Encipher(QStringLiteral("Ann"));
    inv.Surname = Encipher(QStringLiteral("Lee"));
    inv.Mail = Encipher(QStringLiteral("ann@example.test"));
    const TicketInvestor t = TicketInvestorFrom(inv);
    EXPECT_EQ(t.mail.firstName, QStringLiteral("Ann"));
    EXPECT_EQ(t.mail.surname, QStringLiteral("Lee"));
    EXPECT_EQ(t.mail.address, QStringLiteral("ann@example.test"));
    // The key joins the deciphered id and login with an underscore, "17" and "ann" giving
    // "17_ann". The last check ties it to the stored form: enciphering the whole joined text must
    // equal investorKey, so neither side may change its separator or order alone.
    EXPECT_EQ(t.investorKey, QStringLiteral("17_ann"));
    // This field keeps the enciphered form, unlike the name fields in t.mail, which are readable
    // text for the mail.
    EXPECT_EQ(t.storedFirstName, inv.name);
    EXPECT_EQ(Encipher(t.investorKey), investor::investorKey(inv));
}

TEST(ComposedMails, CodeMailLinesAndSubjects) {
    const ComposedMail login = ComposeCodeMail(CodeMailKind::Login, QStringLiteral("Ann"), QStringLiteral("Lee"),
                                               QStringLiteral("482913"));
    EXPECT_EQ(login.subject, QStringLiteral("Quillmont login confirmation"));
    const QStringList lines = login.body.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 15);  // 14 lines, each ending in CR LF
    EXPECT_EQ(lines[0], QStringLiteral("Dear Ann Lee"));
    EXPECT_EQ(lines[4], QStringLiteral("          Code : 482913"));
    EXPECT_EQ(lines[6], QStringLiteral("Code is not transferable to another installation"));
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("The attacker knows your login and primary password.")));
    EXPECT_EQ(lines[10], QStringLiteral("After changing passwords, all previous logins will be terminated."));
    EXPECT_EQ(lines[12], QStringLiteral("Best regards"));
    EXPECT_EQ(lines[13], QStringLiteral("Quillmont team"));
    EXPECT_EQ(lines[14], QString());

    // These kinds share the layout of the login mail. What differs is the subject, the process
    // named at the end of the third line, and the tenth line, which speaks of the secondary
    // password as well.
    const struct { CodeMailKind kind; const char* subject; const char* x3End; } kinds[] = {
        {CodeMailKind::Withdrawal, "Quillmont withdrawal request", "during withdrawal process"},
        {CodeMailKind::SwapBalance, "Quillmont swap balance request", "during swap balance process"},
        {CodeMailKind::DepositDistribution, "Quillmont deposit distribution request",
         "during deposit distribution process"},
        {CodeMailKind::Signature, "Quillmont payment signature", "during signature process"},
    };
    for (const auto& k : kinds) {
        const ComposedMail m = ComposeCodeMail(k.kind, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"));
        EXPECT_EQ(m.subject, QString::fromLatin1(k.subject));
        const QStringList l = m.body.split(QStringLiteral("\r\n"));
        ASSERT_EQ(l.size(), 15);
        EXPECT_TRUE(l[2].endsWith(QString::fromLatin1(k.x3End))) << k.subject;
        EXPECT_TRUE(l[9].startsWith(QStringLiteral("The attacker knows your login, primary and secondary password.")));
    }
}

TEST(ComposedMails, NoticeBodies) {
    // The empty tag is passed on purpose: its line stays in the body as "Tag : " with nothing
    // after it. The currency goes in as "btc" and must come out in capitals on each line that
    // shows it.
    const ComposedMail m = ComposeWithDrawalConfirmation3(QStringLiteral("Ann"), QStringLiteral("Lee"),
                                                          QStringLiteral("bc1qaddr"), QString(), QStringLiteral("btc"),
                                                          QStringLiteral("0.5"), QStringLiteral("0.001"),
                                                          QStringLiteral("0.0002"));
    EXPECT_EQ(m.subject, QStringLiteral("Quillmont withdraw confirmation"));
    EXPECT_EQ(m.body, JoinMailLines({"Dear Ann Lee", "", "We received Your withdrawal request.", "", "Currency : BTC",
                                     "Quantity : 0.5 BTC", "Quillmont fee : 0.001 BTC", "Blockchain fee : 0.0002 BTC",
                                     "Your Address : bc1qaddr", "Tag : ", "State : pending", "",
                                     "Please, take note of the fees associated with transferring funds", "",
                                     "Best regards", "Quillmont team"}));
    const ComposedMail p = ComposePrimaryPasswordControl(QStringLiteral("Ann"), QStringLiteral("Lee"));
    EXPECT_EQ(p.subject, QStringLiteral("Quillmont primary password control"));
    // The space after the line break belongs to the text, as does the one before the line break in
    // the support mail below. Trimming the lines while composing would break both checks.
    EXPECT_TRUE(p.body.contains(QStringLiteral("\r\n For this reason, you have been logged out")));
    const ComposedMail s = ComposeSupportCenter(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("77"));
    EXPECT_EQ(s.subject, QStringLiteral("Quillmont request received"));
    EXPECT_TRUE(s.body.contains(QStringLiteral("by our support staff. \r\n")));
    EXPECT_TRUE(s.body.contains(QStringLiteral("Your ticket identification number is : #77\r\n")));
}

// ------------------------------------------------------------ SMTP

TEST_F(MailTest, CodeMailGoesThroughStartTlsWithSubjectBodyAndCode) {
    SmtpPeer smtp(cert, peerOptions());
    account.smtpPort = smtp.port();
    TForm3 form;
    form.setTransport(transport);
    // Entered on the calling thread, left on the calling and the send thread.
    std::mutex listsMutex;
    QList<int> entered, left;
    MailHooks hooks;
    hooks.mayRun = [] { return true; };
    hooks.enter = [&](int n, const QString&, QThread*) {
        std::lock_guard l(listsMutex);
        entered << n;
    };
    hooks.leave = [&](int n, QThread*) {
        std::lock_guard l(listsMutex);
        left << n;
    };
    form.setHooks(hooks);
    // Copies both lists under one lock, because the send worker may still be adding to them while
    // the test looks.
    const auto lists = [&] {
        std::lock_guard l(listsMutex);
        return std::pair{entered, left};
    };

    QString code2;
    QSignalSpy spy(&form, &TForm3::mailDone);
    const CodeMailResult r = Confirmation_Mail(
        form, account, {QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann.lee@example.test")},
        [&](const QString& c) { code2 = c; });
    EXPECT_EQ(r.handOff, TForm3::HandOff::Started);
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.first().first().value<SendOutcome>().send, SendStatus::Sent);
    EXPECT_EQ(code2, r.code);
    // The send worker leaves last, after its outcome was handed over.
    ASSERT_TRUE(waitUntil([&] { return lists().second.size() == 2; }));
    // 22 is entered for the calling thread's part and 23 for the send worker; the same 23 appears
    // in the "Process #23 error" dialog of a failed send.
    EXPECT_EQ(lists().first, (QList<int>{22, 23}));
    EXPECT_EQ(lists().second, (QList<int>{22, 23}));

    const QList<CapturedMail> mails = smtp.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].overTls);
    EXPECT_EQ(mails[0].authUser, account.user);
    EXPECT_EQ(mails[0].mailFrom, account.user);
    EXPECT_EQ(mails[0].rcptTo, QStringList{QStringLiteral("ann.lee@example.test")});
    const ParsedMail p = parseMail(mails[0].data);
    EXPECT_EQ(p.headers.value(QStringLiteral("subject")), QStringLiteral("Quillmont login confirmation"));
    EXPECT_EQ(p.headers.value(QStringLiteral("from")), account.user);
    EXPECT_EQ(p.headers.value(QStringLiteral("to")), QStringLiteral("ann.lee@example.test"));
    // This text is plain ASCII and is expected to arrive unencoded, so it is compared without the
    // quoted-printable step that the outbox test needs.
    EXPECT_EQ(QString::fromUtf8(p.body),
              ComposeCodeMail(CodeMailKind::Login, QStringLiteral("Ann"), QStringLiteral("Lee"), r.code).body);

    // Nothing about the mail was said before the connection was encrypted.
    const QStringList cmds = smtp.commands();
    const qsizetype tlsAt = cmds.indexOf(QStringLiteral("STARTTLS"));
    // Has to stop the test when STARTTLS is absent: with an index of -1 the loop below would check
    // nothing and pass.
    ASSERT_GE(tlsAt, 0);
    for (qsizetype i = 0; i < tlsAt; ++i) EXPECT_TRUE(cmds[i].startsWith(QStringLiteral("EHLO"))) << cmds[i].toStdString();
}

// Shut-down ends the program once the count is 0, so the count must cover
// the send worker from before it starts until after its last step: the
// check of the run flag on the worker thread, the failure report and the
// outcome.
TEST_F(MailTest, SendWorkerCountsFromBeforeItStartsUntilItsLastStep) {
    quint16 closedPort = 0;
    {
        // This peer lives just long enough to be given a free port. Once it is gone nothing
        // listens there, and the connection attempt is refused at once instead of running into the
        // 15 second timeout.
        SmtpPeer gone(cert);
        closedPort = gone.port();
    }
    account.smtpPort = closedPort;   // the send fails fast: no connection
    TForm3 form;
    form.setTransport(transport);
    Bookkeeping books;
    Gate beforeSend, atReport;
    MailHooks hooks;
    hooks.mayRun = [&] {
        // The run flag is also asked for on the calling thread. Stopping there would keep Gmail
        // from returning, and the test would never reach the line that opens the gate.
        if (!OnWorkerThread()) return true;
        beforeSend.pass();
        return true;
    };
    // Called after the send has failed and before the outcome is delivered, which makes it the
    // place to hold the worker near its end. The answer false keeps the error dialog away.
    hooks.reportErrors = [&] {
        atReport.pass();
        return false;
    };
    books.install(hooks);
    form.setHooks(hooks);

    QSignalSpy spy(&form, &TForm3::mailDone);
    ASSERT_EQ(form.Gmail(account, QStringLiteral("x@example.test"), QStringLiteral("s"), QStringLiteral("b"), QString()),
              TForm3::HandOff::Started);
    // Gmail has returned; the send worker has not decided to run yet.
    ASSERT_TRUE(beforeSend.waitForArrival());
    // The worker is held before its decision to run, yet it is already counted and listed.
    // Entering it from the new thread itself would leave a gap in which shut-down could see a
    // count of 0.
    EXPECT_EQ(books.count.load(), 1);
    EXPECT_EQ(books.listed(), 1);
    beforeSend.go();
    // The send has failed; the worker is about to report it.
    ASSERT_TRUE(atReport.waitForArrival());
    EXPECT_EQ(books.count.load(), 1);
    EXPECT_EQ(books.listed(), 1);
    atReport.go();
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.first().first().value<SendOutcome>().send, SendStatus::NoConnection);
    // The outcome is delivered before the worker leaves, so the count may still be 1 when the spy
    // returns and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return books.count.load() == 0; }));
    EXPECT_EQ(books.listed(), 0);
}

TEST_F(MailTest, LinesStartingWithADotArriveIntact) {
    SmtpPeer smtp(cert, peerOptions());
    account.smtpPort = smtp.port();
    // A line with a single dot ends the message in SMTP. The sender therefore doubles a leading
    // dot and the receiver takes one off again: "." travels as ".." and ".." as "...". Without the
    // doubling, the mail would end at the second line here.
    const QString body = JoinMailLines({".hidden", ".", "..", "end"});
    ASSERT_EQ(SendMail(message(body), account, transport), SendStatus::Sent);
    ASSERT_EQ(smtp.mails().size(), 1);
    EXPECT_EQ(QString::fromUtf8(parseMail(smtp.mails()[0].data).body), body);
}

TEST_F(MailTest, UntrustedCertificateGetsNoMailAndReportsProcess23WhenAsked) {
    SmtpPeer smtp(cert, peerOptions());
    account.smtpPort = smtp.port();
    MailTransport untrusting = transport;
    untrusting.caFile.clear();  // the system store does not know the test authority
    EXPECT_EQ(SendMail(message(), account, untrusting), SendStatus::TlsFailed);

    TForm3 form;
    form.setTransport(untrusting);
    for (bool report : {true, false}) {
        // The dialogs belong to the shared fakes, so the first round's error text would otherwise
        // still be there in the second round, which expects none.
        testing_support::fakes().dialogs.clear();
        MailHooks hooks;
        hooks.mayRun = [] { return true; };
        hooks.reportErrors = [report] { return report; };
        form.setHooks(hooks);
        const SendOutcome o = gmailAndWait(form, QStringLiteral("x@example.test"), QStringLiteral("s"), QStringLiteral("b"));
        EXPECT_EQ(o.send, SendStatus::TlsFailed);
        EXPECT_TRUE(o.failed());
        EXPECT_EQ(testing_support::fakes().dialogs.texts(),
                  report ? QStringList{QStringLiteral("Process #23 error")} : QStringList{});
    }
    EXPECT_TRUE(smtp.mails().isEmpty());
    EXPECT_EQ(smtp.tlsSessions(), 0);
}

TEST_F(MailTest, ServerWithoutStartTlsGetsNoMail) {
    // With false the peer doesn't offer STARTTLS. The sender must give up instead of going on in
    // plain text, so neither the password nor the addresses may show up among the commands.
    SmtpPeer smtp(cert, {false, account.user, account.password});
    account.smtpPort = smtp.port();
    EXPECT_EQ(SendMail(message(), account, transport), SendStatus::TlsFailed);
    EXPECT_TRUE(smtp.mails().isEmpty());
    for (const QString& c : smtp.commands()) {
        EXPECT_FALSE(c.startsWith(QStringLiteral("MAIL"))) << c.toStdString();
        EXPECT_FALSE(c.startsWith(QStringLiteral("AUTH"))) << c.toStdString();
    }
}

TEST_F(MailTest, RefusedLoginAndUnreachableServerAreReported) {
    SmtpPeer smtp(cert, {true, account.user, QStringLiteral("other")});
    account.smtpPort = smtp.port();
    EXPECT_EQ(SendMail(message(), account, transport), SendStatus::LoginRefused);
    EXPECT_TRUE(smtp.mails().isEmpty());

    quint16 closedPort = 0;
    {
        SmtpPeer gone(cert);
        closedPort = gone.port();
    }
    account.smtpPort = closedPort;
    EXPECT_EQ(SendMail(message(), account, transport), SendStatus::NoConnection);
}

TEST_F(MailTest, HeaderInjectionAndMissingAttachmentSendNothing) {
    SmtpPeer smtp(cert, peerOptions());
    account.smtpPort = smtp.port();
    MailMessage m = message();
    // A CR LF inside an address or subject would start a header line of its own, here a Bcc with
    // another recipient. Such a value is refused as a whole and not cleaned up.
    m.to = QStringLiteral("victim@example.test\r\nBcc: thief@example.test");
    EXPECT_EQ(SendMail(m, account, transport), SendStatus::InvalidMessage);
    // Starts again from a valid message each time, so that each refusal has one cause.
    m = message();
    m.subject = QStringLiteral("Hi\r\nBcc: thief@example.test");
    EXPECT_EQ(SendMail(m, account, transport), SendStatus::InvalidMessage);
    m = message();
    m.to.clear();
    EXPECT_EQ(SendMail(m, account, transport), SendStatus::InvalidMessage);
    m = message();
    m.attachment = dir.filePath(QStringLiteral("missing.jpeg"));
    EXPECT_EQ(SendMail(m, account, transport), SendStatus::AttachmentMissing);
    // All four refusals happen before a connection is opened; the server never learns of the
    // attempt.
    EXPECT_EQ(smtp.connections(), 0);
}

TEST_F(MailTest, NotRunningSendsNothingButTheCodeIsSet) {
    TForm3 form;
    form.setTransport(transport);
    MailHooks hooks;
    hooks.mayRun = [] { return false; };
    form.setHooks(hooks);
    QString code2;
    const CodeMailResult r = Withdrawal_Mail(form, account, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.test")},
                                             [&](const QString& c) { code2 = c; });
    // The code is handed to the callback even though no mail goes out. A caller can't take a set
    // code as a sign that the mail was started and has to look at handOff.
    EXPECT_EQ(r.handOff, TForm3::HandOff::NotRunning);
    EXPECT_EQ(code2, r.code);
    EXPECT_FALSE(code2.isEmpty());
}

// ------------------------------------------------------------ IMAP clean-up

TEST_F(MailTest, CleanupFlagsEveryMessageOfBothMailboxesAndKeepsTheConnection) {
    SmtpPeer smtp(cert, peerOptions());
    ImapPeer imap(cert, account.user, account.password);
    imap.addMailbox(QStringLiteral("Sent Mail"), 3);
    // The third value is the first UID, so these two messages get 10 and 11. Different numbers per
    // mailbox show that UIDs from one aren't used in the other. INBOX isn't in cleanupMailboxes
    // and has to stay untouched.
    imap.addMailbox(QStringLiteral("Trash"), 2, 10);
    imap.addMailbox(QStringLiteral("INBOX"), 2);
    account.smtpPort = smtp.port();
    account.imapPort = imap.port();
    account.deleteAfterSend = true;

    // A cleaner of its own, used for all three jobs, because it is the object that carries the
    // open connection from one mail to the next.
    ImapCleaner cleaner;
    SendOutcome o = RunSendJob(message(), account, transport, cleaner);
    EXPECT_EQ(o.send, SendStatus::Sent);
    EXPECT_EQ(o.cleanup, CleanupStatus::Cleaned);
    EXPECT_FALSE(o.failed());
    EXPECT_EQ(imap.deletedUids(QStringLiteral("Sent Mail")), (QList<quint32>{1, 2, 3}));
    EXPECT_EQ(imap.deletedUids(QStringLiteral("Trash")), (QList<quint32>{10, 11}));
    EXPECT_TRUE(imap.deletedUids(QStringLiteral("INBOX")).isEmpty());
    EXPECT_TRUE(imap.expungedUids(QStringLiteral("Sent Mail")).isEmpty());  // no expunge is asked for
    EXPECT_EQ(imap.uids(QStringLiteral("Sent Mail")).size(), 3);

    // The next mail reuses the logged-in connection and catches the new copy.
    imap.addMailbox(QStringLiteral("Sent Mail"), 1);
    o = RunSendJob(message(), account, transport, cleaner);
    EXPECT_EQ(o.cleanup, CleanupStatus::Cleaned);
    EXPECT_EQ(imap.deletedUids(QStringLiteral("Sent Mail")), (QList<quint32>{1, 2, 3, 4}));
    EXPECT_EQ(imap.connections(), 1);
    EXPECT_EQ(imap.logins(), 1);

    // A dropped connection is made again at the next clean-up.
    imap.dropConnections();
    imap.addMailbox(QStringLiteral("Trash"), 1);
    o = RunSendJob(message(), account, transport, cleaner);
    EXPECT_EQ(o.cleanup, CleanupStatus::Cleaned);
    EXPECT_EQ(imap.deletedUids(QStringLiteral("Trash")), (QList<quint32>{10, 11, 12}));
    // One login served the first two clean-ups; the second was needed after the drop. The job
    // itself still reports Cleaned, so callers don't notice the reconnect.
    EXPECT_EQ(imap.logins(), 2);
    EXPECT_EQ(smtp.mails().size(), 3);
}

TEST_F(MailTest, EmptyMailboxIsSelectedAndNothingDeleted) {
    ImapPeer imap(cert, account.user, account.password);
    imap.addMailbox(QStringLiteral("Sent Mail"), 0);
    imap.addMailbox(QStringLiteral("Trash"), 1);
    account.imapPort = imap.port();
    account.deleteAfterSend = true;
    ImapCleaner cleaner;
    EXPECT_EQ(cleaner.CleanUp(account, transport), CleanupStatus::Cleaned);
    // An empty mailbox counts as cleaned and doesn't stop the run: it is selected, nothing is
    // flagged, and the Trash after it is still handled.
    EXPECT_TRUE(imap.selected().contains(QStringLiteral("Sent Mail")));
    EXPECT_TRUE(imap.deletedUids(QStringLiteral("Sent Mail")).isEmpty());
    EXPECT_EQ(imap.deletedUids(QStringLiteral("Trash")), (QList<quint32>{1}));
}

TEST_F(MailTest, CleanupOffNeverContactsImapAndFailedLoginOnlySkipsIt) {
    SmtpPeer smtp(cert, peerOptions());
    ImapPeer imap(cert, account.user, account.password);
    imap.addMailbox(QStringLiteral("Sent Mail"), 2);
    imap.addMailbox(QStringLiteral("Trash"), 2);
    account.smtpPort = smtp.port();
    account.imapPort = imap.port();
    ImapCleaner cleaner;

    account.deleteAfterSend = false;
    SendOutcome o = RunSendJob(message(), account, transport, cleaner);
    EXPECT_EQ(o.cleanup, CleanupStatus::NotAsked);
    EXPECT_EQ(imap.connections(), 0);

    account.deleteAfterSend = true;
    MailAccount wrong = account;
    wrong.password = QStringLiteral("wrong");
    // A refused login gives the same status as a failed connection. The cleaner remains usable:
    // the job further down logs in through it with the right password.
    EXPECT_EQ(cleaner.CleanUp(wrong, transport), CleanupStatus::ConnectFailed);
    EXPECT_GE(imap.failedLogins(), 1);
    EXPECT_TRUE(imap.deletedUids(QStringLiteral("Trash")).isEmpty());

    // A missing mailbox after a good login is a failure of the worker.
    MailTransport other = transport;
    other.cleanupMailboxes = {QStringLiteral("Sent Mail"), QStringLiteral("No Such Box")};
    o = RunSendJob(message(), account, other, cleaner);
    EXPECT_EQ(o.send, SendStatus::Sent);
    EXPECT_EQ(o.cleanup, CleanupStatus::Failed);
    // The outcome counts as failed although the mail was sent. Code that wants to know whether the
    // mail went out has to look at send, not at failed().
    EXPECT_TRUE(o.failed());
}

TEST_F(MailTest, UntrustedImapServerIsSkippedSilently) {
    ImapPeer imap(cert, account.user, account.password);
    imap.addMailbox(QStringLiteral("Sent Mail"), 1);
    account.imapPort = imap.port();
    account.deleteAfterSend = true;
    MailTransport untrusting = transport;
    untrusting.caFile.clear();
    ImapCleaner cleaner;
    EXPECT_EQ(cleaner.CleanUp(account, untrusting), CleanupStatus::ConnectFailed);
    EXPECT_EQ(imap.logins(), 0);
}

// ------------------------------------------------------------ outbox

TEST_F(MailTest, OutboxHoldsOneParseableMessagePerMail) {
    // With no SMTP host and a directory set, mails are written as files instead of being sent.
    transport.smtpHost.clear();
    transport.outboxDir = dir.filePath(QStringLiteral("outbox"));
    account.deleteAfterSend = true;  // the outbox never touches the account's mailboxes
    ImapCleaner cleaner;

    const QString name = QStringLiteral("Zo\u00eb M\u00fcller");
    const ComposedMail code = ComposeCodeMail(CodeMailKind::Login, name, QStringLiteral("Lee"), QStringLiteral("654321"));
    MailMessage m{account.user, QStringLiteral("zoe@example.test"), QStringLiteral("Quillmont login confirmation \u2713"),
                  code.body, QString()};
    const SendOutcome o = RunSendJob(m, account, transport, cleaner);
    EXPECT_EQ(o.send, SendStatus::WrittenToOutbox);
    EXPECT_EQ(o.cleanup, CleanupStatus::NotAsked);

    QFile attachment(dir.filePath(QStringLiteral("statement.pdf")));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // 300 bytes run through all 256 values and on to 43, so zero bytes, line ends and bytes above
    // 127 must all survive the attachment's encoding.
    for (int i = 0; i < 300; ++i) bytes.append(static_cast<char>(i % 256));
    attachment.write(bytes);
    attachment.close();
    MailMessage withFile = message(QStringLiteral("See attached.\r\n"));
    withFile.attachment = attachment.fileName();
    EXPECT_EQ(SendMail(withFile, account, transport), SendStatus::WrittenToOutbox);

    const QStringList files = QDir(transport.outboxDir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    // The files hold codes and addresses, so neither the group nor other users may have read
    // permission.
    EXPECT_EQ(QFile::permissions(QDir(transport.outboxDir).filePath(files[0])) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    QList<ParsedMail> parsed;
    for (const QString& f : files) {
        QFile file(QDir(transport.outboxDir).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        parsed << parseMail(file.readAll());
    }
    // The file names aren't relied on to tell which mail was written first. The one with the
    // attachment is recognised by its multipart type, and the other is the code mail.
    const auto isCodeMail = [](const ParsedMail& p) { return !p.headers.value(QStringLiteral("content-type")).startsWith(QStringLiteral("multipart")); };
    const ParsedMail& first = isCodeMail(parsed[0]) ? parsed[0] : parsed[1];
    const ParsedMail& second = isCodeMail(parsed[0]) ? parsed[1] : parsed[0];

    for (const char* h : {"date", "from", "to", "subject", "message-id", "mime-version"})
        EXPECT_FALSE(first.headers.value(QString::fromLatin1(h)).isEmpty()) << h;
    EXPECT_EQ(decodeEncodedWords(first.headers.value(QStringLiteral("subject"))), m.subject);
    EXPECT_EQ(first.headers.value(QStringLiteral("content-transfer-encoding")), QStringLiteral("quoted-printable"));
    const QByteArray decoded = decodeQuotedPrintable(first.body);
    EXPECT_EQ(QString::fromUtf8(decoded), code.body);
    EXPECT_TRUE(decoded.contains("          Code : 654321\r\n"));
    // Splitting at the line feed leaves the CR on each line: 76 characters plus the CR make 77.
    for (const QByteArray& line : first.body.split('\n')) EXPECT_LE(line.size(), 77);

    const QString ct = second.headers.value(QStringLiteral("content-type"));
    const QString boundary = ct.section(QStringLiteral("boundary=\""), 1).section(QLatin1Char('"'), 0, 0);
    ASSERT_FALSE(boundary.isEmpty());
    const QByteArray sep = "--" + boundary.toLatin1();
    // Collects what lies between one separator and the next. The closing separator has none after
    // it and ends the loop, so three separators give two parts, the text and the file.
    const QList<QByteArray> sections = [&] {
        QList<QByteArray> out;
        qsizetype at = second.body.indexOf(sep);
        while (at >= 0) {
            const qsizetype next = second.body.indexOf(sep, at + sep.size());
            if (next < 0) break;
            // The 2 skips the CR LF after the separator. The part runs right up to the next
            // separator, so the line end before that one is counted as body, which is why "See
            // attached." is compared with its CR LF.
            out << second.body.mid(at + sep.size() + 2, next - at - sep.size() - 2);
            at = next;
        }
        return out;
    }();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(parseMail(sections[0]).body, "See attached.\r\n");
    const ParsedMail filePart = parseMail(sections[1]);
    // The file holds counting bytes and no PDF data, so the type has to come from the file name.
    EXPECT_EQ(filePart.headers.value(QStringLiteral("content-type")), QStringLiteral("application/pdf"));
    EXPECT_TRUE(filePart.headers.value(QStringLiteral("content-disposition")).contains(QStringLiteral("statement.pdf")));
    // The decoder skips characters outside the Base64 alphabet by default, so the line breaks in
    // the encoded part don't have to be removed first.
    EXPECT_EQ(QByteArray::fromBase64(filePart.body), bytes);
}

// ------------------------------------------------------------ notices

TEST_F(MailTest, NoticeMailStoresItsCopyFirstAndIsNotSentWhenTheCopyFails) {
    SmtpPeer smtp(cert, peerOptions());
    account.smtpPort = smtp.port();
    TForm3 form;
    form.setTransport(transport);
    MailHooks hooks;
    hooks.mayRun = [] { return true; };
    form.setHooks(hooks);
    RecordingStore store;
    NoticeMailer mailer{store, form, account};

    QSignalSpy spy(&form, &TForm3::mailDone);
    NoticeMailResult r = WithDrawalConfirmation4_Mail(mailer, QStringLiteral("17_ann"), QStringLiteral("Ann"),
                                                      QStringLiteral("Lee"), QStringLiteral("ann@example.test"),
                                                      QString(), QStringLiteral("addr"), QStringLiteral("tag"),
                                                      QStringLiteral("usdt"), QStringLiteral("10"));
    EXPECT_EQ(r.stored, MessageStore::Status::Stored);
    EXPECT_TRUE(r.mailHandedOff);
    ASSERT_TRUE(spy.wait(30000));
    ASSERT_EQ(store.notices.size(), 1);
    EXPECT_EQ(store.notices[0].recipient, QStringLiteral("17_ann"));
    EXPECT_EQ(store.notices[0].subject, QStringLiteral("Quillmont Consumer account monthly fee withdraw confirmation"));
    EXPECT_FALSE(store.notices[0].mayReply);
    ASSERT_EQ(smtp.mails().size(), 1);
    // The stored copy and the mail must carry the same text, so the investor reads the same notice
    // in both places.
    EXPECT_EQ(QString::fromUtf8(parseMail(smtp.mails()[0].data).body), store.notices[0].body);
    EXPECT_TRUE(store.notices[0].body.contains(QStringLiteral("Currency : USDT\r\nQuantity : 10\r\n")));

    store.answer = MessageStore::Status::Failed;
    r = PrimaryPasswordControl_Mail(mailer, QStringLiteral("17_ann"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                                    QStringLiteral("ann@example.test"), QString());
    EXPECT_EQ(r.stored, MessageStore::Status::Failed);
    EXPECT_FALSE(r.mailHandedOff);
    // A mail that isn't sent gives no signal to wait for. The pause gives a wrongly started worker
    // time to connect, and the count of 1 is the connection of the first mail.
    QTest::qWait(300);
    EXPECT_EQ(smtp.connections(), 1);
}

TEST_F(MailTest, NoticeFromAWorkerIsStoredOnTheWorkerItself) {
    transport.smtpHost.clear();
    transport.outboxDir = dir.filePath(QStringLiteral("outbox"));
    TForm3 form;
    form.setTransport(transport);
    MailHooks hooks;
    hooks.mayRun = [] { return true; };
    form.setHooks(hooks);
    RecordingStore store;
    NoticeMailer mailer{store, form, account};
    NoticeMailResult r;
    QSignalSpy spy(&form, &TForm3::mailDone);
    // The lambda writes to r and uses the mailer by reference, so the thread must be joined before
    // these locals go out of scope.
    QThread* worker = testing_support::startThread([&] {
        r = WithDrawalConfirmation3_Mail(mailer, QStringLiteral("1_a"), QStringLiteral("A"), QStringLiteral("B"),
                                         QStringLiteral("a@example.test"), QString(), QStringLiteral("x"), QString(),
                                         QStringLiteral("eth"), QStringLiteral("1"), QStringLiteral("0.1"),
                                         QStringLiteral("0.01"));
    });
    ASSERT_TRUE(spy.wait(30000));
    // Joining comes before the look at the store, as its lists have no lock of their own.
    ASSERT_TRUE(testing_support::joinThread(worker));
    ASSERT_EQ(store.onWindowThread.size(), 1);
    EXPECT_FALSE(store.onWindowThread[0]) << "the window thread waited for the copy";
    EXPECT_EQ(spy.first().first().value<SendOutcome>().send, SendStatus::WrittenToOutbox);
}

TEST_F(MailTest, SupportTicketAcknowledgementIsMailedAndStoredEvenWhenTheStoreFails) {
    SmtpPeer smtp(cert, peerOptions());
    account.smtpPort = smtp.port();
    TForm3 form;
    form.setTransport(transport);
    MailHooks hooks;
    hooks.mayRun = [] { return true; };
    form.setHooks(hooks);
    RecordingStore store;
    // Unlike the withdrawal and password notices, this mail doesn't depend on its copy: the send
    // is started and the failed store is just reported in the result.
    store.answer = MessageStore::Status::Failed;
    NoticeMailer mailer{store, form, account};
    TicketInvestor investor{{QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@example.test")},
                            QStringLiteral("17_ann"), QStringLiteral("1e03"), QStringLiteral("1d08")};
    QSignalSpy spy(&form, &TForm3::mailDone);
    const SupportCenterResult r = SupportCenter_Mail(mailer, investor, QStringLiteral("4711"));
    EXPECT_EQ(r.handOff, TForm3::HandOff::Started);
    EXPECT_EQ(r.stored, MessageStore::Status::Failed);
    ASSERT_TRUE(spy.wait(30000));
    ASSERT_EQ(smtp.mails().size(), 1);
    ASSERT_EQ(store.acks.size(), 1);
    EXPECT_EQ(store.acks[0].recipient, QStringLiteral("17_ann"));
    // The stored form of the name is passed through unchanged, while the mail itself uses the
    // readable name from the first group of fields.
    EXPECT_EQ(store.acks[0].storedFirstName, QStringLiteral("1e03"));
    EXPECT_EQ(store.acks[0].fixedC10, QStringLiteral("021847082302473f33113a0843"));
    EXPECT_EQ(parseMail(smtp.mails()[0].data).headers.value(QStringLiteral("subject")),
              QStringLiteral("Quillmont request received"));
}

} // namespace
