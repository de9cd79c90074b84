/*
 * Turns one mail into a complete message, gives it to an SMTP server through libcurl or drops it
 * into a folder, and may then flag mailbox messages as deleted over IMAP. TForm3::Gmail copies
 * hooks and transport and starts a TSendThread, whose run() calls RunSendJob: SendMail first, then
 * ImapCleaner::CleanUp. The outcome returns through the window thread as done and is passed on as
 * mailDone. Workers share one ImapCleaner, whose mutex guards its kept connection; TForm3 has its
 * own mutex for hooks and transport. The enter hook must precede start(), and leave must follow
 * all other work.
 */
#include "core/mail.h"

#include "platform/config.h"
#include "platform/seams.h"
#include "platform/thread_sanitizer.h"
#include "platform/window_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <algorithm>
#include <mutex>

namespace {

// Several workers can get here at once, and libcurl's global set-up must be complete before the
// first handle is made; call_once makes latecomers wait for it.
void ml_ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---------------------------------------------------------------- composing

bool ml_hasLineBreakOrControl(const QString& s) {
    // A CR or LF inside a header value would end that header and begin another, so everything
    // below 0x20 and DEL counts, the tab included.
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// A single mailbox address usable on an SMTP envelope and in a header.
bool ml_usableAddress(const QString& a) {
    // Exactly one @ with text on both sides: "a@b" passes, "Ann <a@b>" does not. The $ also
    // matches before a final line feed, so the control character check is needed beside the
    // pattern.
    static const QRegularExpression re(QStringLiteral(R"(^[^\s<>(),;:"@]+@[^\s<>(),;:"@]+$)"));
    return !ml_hasLineBreakOrControl(a) && re.match(a).hasMatch();
}

bool ml_isAscii(const QByteArray& b) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    return std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// RFC 2047 encoded words for a header value that is not plain ASCII.
QByteArray ml_headerText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (ml_isAscii(utf8)) return utf8;
    QByteArray out;
    // Whole characters per word, at most 45 bytes each (60 Base64 characters).
    QByteArray chunk;
    // Encoded words are joined by a folded line break. Decoders drop the white space between
    // neighbouring encoded words, so the pieces read as one text again.
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        // Both halves of a surrogate pair are converted together; converted alone, each half would
        // turn into a replacement character.
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray ch = text.mid(i, n).toUtf8();
        // 45 bytes become 60 Base64 characters, and with the 12 characters of framing a word is 72
        // long, under the limit of 75. Twenty characters of 3 bytes each give one word of 15
        // characters and one of 5.
        if (chunk.size() + ch.size() > 45) flush();
        chunk += ch;
        i += n;
    }
    flush();
    return out;
}

QByteArray ml_rfc5322Date(const QDateTime& dt) {
    // Fixed English names, because the header format demands them whatever language the PC uses.
    static const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = dt.date();
    const QTime t = dt.time();
    const int off = dt.offsetFromUtc() / 60;
    // The sign is split off so that hours and minutes are both computed from a positive number: an
    // offset of -12600 seconds is -210 minutes and prints as -0330.
    const int aoff = off < 0 ? -off : off;
    return QString::asprintf("%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", days[d.dayOfWeek() - 1], d.day(),
                             months[d.month() - 1], d.year(), t.hour(), t.minute(), t.second(),
                             off < 0 ? '-' : '+', aoff / 60, aoff % 60)
        .toLatin1();
}

QByteArray ml_randomHex(int bytes) {
    QByteArray raw;
    // A byte yields two hex digits, so a request for 4 bytes returns 8 characters.
    for (int i = 0; i < bytes; ++i) raw.append(static_cast<char>(platform::RandomBelow(256)));
    return raw.toHex();
}

// Lines of the text with CR LF endings (bare LF or CR become CR LF).
QByteArray ml_crlfText(const QString& text) {
    QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a CR LF pair is skipped here; otherwise one line break would come out as
            // two.
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Expects the CR LF text of ml_crlfText. Lines are encoded one at a time, so real line breaks stay
// literal and a "=" at a line end marks a break that the reader removes again.
QByteArray ml_quotedPrintable(const QByteArray& crlf) {
    QByteArray out;
    const QList<QByteArray> lines = crlf.split('\n');
    for (qsizetype li = 0; li < lines.size(); ++li) {
        QByteArray line = lines[li];
        // Splitting gives one piece more than there are breaks. The last piece therefore gets no
        // CR LF, and a text ending in a break ends with an empty piece.
        const bool hadBreak = li + 1 < lines.size();
        if (line.endsWith('\r')) line.chop(1);
        QByteArray enc;
        int col = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            QByteArray piece;
            // A space or tab at the end of a line is written as =20 or =09, because mail servers
            // may strip trailing white space. The "=" itself is encoded since it introduces the
            // codes.
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
                piece = QByteArray(1, static_cast<char>(c));
            else
                piece = "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
            // The soft break adds one "=", which makes 76 characters at most. At column 72 a
            // three-character code still fits; at 73 it moves whole to the next line, so no code
            // is cut in two.
            if (col + piece.size() > 75) {
                enc += "=\r\n";
                col = 0;
            }
            enc += piece;
            col += static_cast<int>(piece.size());
        }
        out += enc;
        if (hadBreak) out += "\r\n";
    }
    return out;
}

QByteArray ml_textPart(const QString& body, QByteArray* encodingHeader) {
    const QByteArray crlf = ml_crlfText(body);
    bool plain = ml_isAscii(crlf);
    if (plain) {
        // SMTP permits 998 characters on a line besides the CR LF. A longer one is sent
        // quoted-printable even if it is pure ASCII, since the soft breaks shorten it. The size
        // counted here includes the CR.
        for (const QByteArray& l : crlf.split('\n'))
            if (l.size() > 990) { plain = false; break; }
    }
    if (plain) {
        *encodingHeader = "7bit";
        return crlf;
    }
    *encodingHeader = "quoted-printable";
    return ml_quotedPrintable(crlf);
}

QByteArray ml_base64Lines(const QByteArray& data) {
    const QByteArray b = data.toBase64();
    QByteArray out;
    // The last line also ends in CR LF, so the boundary that follows starts on a line of its own.
    // 200 bytes give 268 characters: three lines of 76 and one of 40.
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

QByteArray ml_contentTypeFor(const QString& fileName) {
    // Goes by the last extension alone, in either case, without looking at the content; "a.b.PDF"
    // counts as pdf.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return "image/jpeg";
    if (ext == QLatin1String("png")) return "image/png";
    if (ext == QLatin1String("pdf")) return "application/pdf";
    if (ext == QLatin1String("txt")) return "text/plain";
    return "application/octet-stream";
}

// A file name for a MIME parameter: plain ASCII quoted, anything else as RFC 2231.
QByteArray ml_fileNameParam(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    // Quotes and backslashes would need escaping inside the quoted form, so such names take the
    // percent-encoded form as well.
    bool simple = ml_isAscii(utf8) && !utf8.contains('"') && !utf8.contains('\\') && !ml_hasLineBreakOrControl(name);
    if (simple) return "filename=\"" + utf8 + "\"";
    // A name such as "Plan ü.pdf" becomes filename*=UTF-8''Plan%20%C3%BC.pdf.
    return "filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

// ---------------------------------------------------------------- curl helpers

struct ml_Upload {
    // The message and how far libcurl has read it. The object must stay in place until the
    // transfer has ended, because libcurl holds a bare pointer to it.
    QByteArray data;
    qsizetype pos = 0;
};

size_t ml_readUpload(char* buffer, size_t size, size_t nitems, void* user) {
    auto* u = static_cast<ml_Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * nitems);
    // Hands out what fits and moves on. With room for 65536, a message of 100000 bytes goes out as
    // 65536, then 34464, then 0, which tells libcurl that the data has ended.
    const qsizetype n = std::min(room, u->data.size() - u->pos);
    if (n > 0) {
        memcpy(buffer, u->data.constData() + u->pos, static_cast<size_t>(n));
        u->pos += n;
    }
    return static_cast<size_t>(n);
}

// An answer can arrive in several pieces, so they are appended. Returning any other count than the
// one received would make libcurl abort the transfer.
size_t ml_collect(char* data, size_t size, size_t nmemb, void* user) {
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * nmemb));
    return size * nmemb;
}

void ml_setTls(CURL* c, const MailTransport& t) {
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate carries the name of the host; the line before it
    // covers only the chain of authorities.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl copies string options, so the temporary file name may end with this statement.
    if (!t.caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(t.caFile).constData());
    // Keeps libcurl from using signals for its timeouts, which would not be usable in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Connecting may take at most 30 seconds of the total: a limit of 60 gives 30, a limit of 10
    // gives 10.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::min(t.timeoutSeconds, 30)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(t.timeoutSeconds));
}

SendStatus ml_statusOf(CURLcode rc) {
    switch (rc) {
    case CURLE_OK: return SendStatus::Sent;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
        return SendStatus::NoConnection;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return SendStatus::TlsFailed;
    case CURLE_LOGIN_DENIED:
        return SendStatus::LoginRefused;
    // Whatever has no group of its own lands here, such as a rejected recipient or a connection
    // lost while sending.
    default:
        return SendStatus::Refused;
    }
}

QString ml_hostForUrl(const QString& host) {
    // The colons of a bare IPv6 address would be read as the start of a port, so "::1" becomes
    // "[::1]". An address already in brackets is left alone.
    return host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')) ? QLatin1Char('[') + host + QLatin1Char(']')
                                                                             : host;
}

SendStatus ml_writeOutbox(const QByteArray& message, const QString& dir) {
    if (!QDir().mkpath(dir)) return SendStatus::OutboxFailed;
    // The time down to milliseconds sorts the files by age, and eight random hex digits keep apart
    // mails written in the same millisecond.
    const QString name = platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QLatin1Char('-') +
                         QString::fromLatin1(ml_randomHex(4)) + QStringLiteral(".eml");
    const QString path = QDir(dir).filePath(name);
    // QSaveFile writes to a temporary file and gives it the final name in commit(), so a reader of
    // the folder does not meet a half-written .eml. Leaving early discards the temporary file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return SendStatus::OutboxFailed;
    // The mails carry confirmation codes: readable by the owner only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(message) != message.size() || !f.commit()) return SendStatus::OutboxFailed;
    return SendStatus::WrittenToOutbox;
}

} // namespace

// ==================================================================== public

MailTransport MailTransport::fromConfig(const platform::Config& config) {
    MailTransport t;
    t.smtpHost = config.text(QStringLiteral("mail/smtp_host"), QString()).trimmed();
    // The raw text is tested before the path is built, so an unset value leaves the field empty,
    // which is what SendMail and ml_setTls test for.
    if (!config.text(QStringLiteral("mail/outbox"), QString()).trimmed().isEmpty())
        t.outboxDir = config.path(QStringLiteral("mail/outbox"));
    if (!config.text(QStringLiteral("mail/ca_file"), QString()).trimmed().isEmpty())
        t.caFile = config.path(QStringLiteral("mail/ca_file"));
    for (const char* key : {"mail/cleanup_mailbox1", "mail/cleanup_mailbox2"}) {
        const QString m = config.text(QString::fromLatin1(key), QString()).trimmed();
        if (!m.isEmpty()) t.cleanupMailboxes << m;
    }
    // The lower bound matters because libcurl takes a timeout of 0 as no limit at all, and a
    // worker could then hang.
    t.timeoutSeconds = std::max(5, config.integer(QStringLiteral("mail/timeout"), 60));
    return t;
}

// A mail in the outbox counts as delivered, so SendOutcome::failed() does not treat the demo
// set-up as an error.
bool IsDelivered(SendStatus s) { return s == SendStatus::Sent || s == SendStatus::WrittenToOutbox; }

QString ToString(SendStatus s) {
    switch (s) {
    case SendStatus::NotRunning: return QStringLiteral("not running");
    case SendStatus::Sent: return QStringLiteral("sent");
    case SendStatus::WrittenToOutbox: return QStringLiteral("written to outbox");
    case SendStatus::NotConfigured: return QStringLiteral("not configured");
    case SendStatus::InvalidMessage: return QStringLiteral("invalid message");
    case SendStatus::AttachmentMissing: return QStringLiteral("attachment missing");
    case SendStatus::NoConnection: return QStringLiteral("no connection");
    case SendStatus::TlsFailed: return QStringLiteral("TLS failed");
    case SendStatus::LoginRefused: return QStringLiteral("login refused");
    case SendStatus::Refused: return QStringLiteral("refused");
    case SendStatus::OutboxFailed: return QStringLiteral("outbox failed");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new status is left out.
    return QString();
}

// Checks everything that can fail before the first header is written, so the caller gets either a
// whole message or a status. The failure pointer may be null.
std::optional<QByteArray> ComposeRfc5322(const MailMessage& m, const QDateTime& date, SendStatus* failure) {
    auto fail = [&](SendStatus s) -> std::optional<QByteArray> {
        if (failure) *failure = s;
        return std::nullopt;
    };
    if (!ml_usableAddress(m.from) || !ml_usableAddress(m.to) || ml_hasLineBreakOrControl(m.subject))
        return fail(SendStatus::InvalidMessage);

    QByteArray attachment;
    if (!m.attachment.isEmpty()) {
        QFile f(m.attachment);
        if (!f.open(QIODevice::ReadOnly)) return fail(SendStatus::AttachmentMissing);
        attachment = f.readAll();
        // readAll() returns what it got before a read error, so without this check a truncated
        // attachment would be sent.
        if (f.error() != QFileDevice::NoError) return fail(SendStatus::AttachmentMissing);
    }

    // The address check has already ensured a single @, so this is the whole domain.
    const QString domain = m.from.section(QLatin1Char('@'), 1);
    QByteArray out;
    out += "Date: " + ml_rfc5322Date(date) + "\r\n";
    out += "From: " + m.from.toUtf8() + "\r\n";
    out += "To: " + m.to.toUtf8() + "\r\n";
    out += "Subject: " + ml_headerText(m.subject) + "\r\n";
    out += "Message-ID: <" + QByteArray::number(date.toSecsSinceEpoch()) + "." + ml_randomHex(8) + "@" +
           domain.toUtf8() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    QByteArray encoding;
    const QByteArray text = ml_textPart(m.body, &encoding);
    if (m.attachment.isEmpty()) {
        out += "Content-Type: text/plain; charset=UTF-8\r\n";
        out += "Content-Transfer-Encoding: " + encoding + "\r\n\r\n";
        out += text;
        // An empty body needs no extra break, because the blank line after the headers already
        // ends in CR LF.
        if (!out.endsWith("\r\n")) out += "\r\n";
        return out;
    }
    // Quoted-printable and Base64 cannot produce "=_", so those parts cannot contain the boundary.
    // For 7bit text the 24 random digits make a match practically impossible.
    const QByteArray boundary = "=_qm_" + ml_randomHex(12);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: " + encoding + "\r\n\r\n";
    out += text;
    // A boundary is recognised only at the start of a line, so the text must end in a break first.
    if (!out.endsWith("\r\n")) out += "\r\n";
    // The bare file name goes into the mail, not the folder it lies in.
    const QString fileName = QFileInfo(m.attachment).fileName();
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + ml_contentTypeFor(fileName) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; " + ml_fileNameParam(fileName) + "\r\n\r\n";
    out += ml_base64Lines(attachment);
    out += "--" + boundary + "--\r\n";
    return out;
}

// Composes first, so a bad address or a missing attachment is reported before any connection is
// made. An SMTP host takes precedence over the outbox folder when both are set.
SendStatus SendMail(const MailMessage& message, const MailAccount& account, const MailTransport& transport) {
    if (transport.smtpHost.isEmpty() && transport.outboxDir.isEmpty()) return SendStatus::NotConfigured;
    SendStatus failure = SendStatus::InvalidMessage;
    const std::optional<QByteArray> composed = ComposeRfc5322(message, platform::Now(), &failure);
    if (!composed) return failure;
    if (transport.smtpHost.isEmpty()) return ml_writeOutbox(*composed, transport.outboxDir);
    // The port is checked after the outbox branch, since writing a file needs none.
    if (account.smtpPort <= 0 || account.smtpPort > 65535) return SendStatus::NotConfigured;

    ml_ensureCurl();
    CURL* c = curl_easy_init();
    if (!c) return SendStatus::Refused;
    const QByteArray url =
        QStringLiteral("smtp://%1:%2").arg(ml_hostForUrl(transport.smtpHost)).arg(account.smtpPort).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    ml_setTls(c, transport);
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    // Without a user name libcurl does not try to log in. The strings are copied by libcurl.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + message.from.toUtf8() + ">";
    const QByteArray to = "<" + message.to.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    // Unlike strings, the recipient list is not copied by libcurl, so it may be freed only after
    // the transfer.
    curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    ml_Upload upload{*composed, 0};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ml_readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // With the size known in advance, a server that supports it can refuse an oversized mail
    // before the data is sent.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    // Blocks until the server has answered or the time limit is reached. libcurl doubles leading
    // dots and adds the end mark, so the message goes in unchanged.
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    return ml_statusOf(rc);
}

// ---------------------------------------------------------------- IMAP

ImapCleaner::ImapCleaner() = default;

ImapCleaner::~ImapCleaner() { disconnect(); }

ImapCleaner& ImapCleaner::shared() {
    static ImapCleaner instance;
    return instance;
}

void ImapCleaner::disconnect() {
    // The mutex is not recursive: code that already holds it, such as connectLocked, must clean up
    // the handle itself instead of calling disconnect().
    std::lock_guard l(mutex_);
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
    connectedKey_.clear();
}

// Runs one IMAP request on the kept handle, selecting the mailbox named in the URL path, if there
// is one. The caller holds mutex_ and has made sure that curl_ is set. The connection stays open
// for the next command.
bool ImapCleaner::command(const QString& url, const QString& request, QByteArray* answer) {
    CURL* c = static_cast<CURL*>(curl_);
    QByteArray sink;
    // ml_collect needs a real buffer, so an answer nobody asked for goes into a local one.
    QByteArray* target = answer ? answer : &sink;
    target->clear();
    const QByteArray u = url.toUtf8();
    const QByteArray r = request.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &ml_collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, target);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    // The handle outlives the local buffer, so the pointer to it is taken back.
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    return rc == CURLE_OK;
}

namespace {
QString ml_imapBase(const MailAccount& a) {
    return QStringLiteral("imaps://%1:%2").arg(ml_hostForUrl(a.imapHost)).arg(a.imapPort);
}
QString ml_imapKey(const MailAccount& a) {
    // Line feeds keep the three fields from running together. The password is not part of the key,
    // so a change of password alone does not cause a reconnect.
    return a.imapHost + QLatin1Char('\n') + QString::number(a.imapPort) + QLatin1Char('\n') + a.user;
}
} // namespace

// The caller holds mutex_. The old connection is dropped first, so after a failure curl_ is null
// and the key is empty, and the next clean-up connects anew.
bool ImapCleaner::connectLocked(const MailAccount& account, const MailTransport& transport) {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
    connectedKey_.clear();
    if (account.imapHost.isEmpty() || account.imapPort <= 0 || account.imapPort > 65535) return false;
    ml_ensureCurl();
    CURL* c = curl_easy_init();
    if (!c) return false;
    // Stored before the login is tried, because command() works on the member.
    curl_ = c;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "imaps");
    ml_setTls(c, transport);
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    // A URL without a mailbox makes libcurl connect and log in without selecting one, so NOOP
    // tests just the account.
    if (!command(ml_imapBase(account) + QLatin1Char('/'), QStringLiteral("NOOP"), nullptr)) {
        curl_easy_cleanup(c);
        curl_ = nullptr;
        return false;
    }
    connectedKey_ = ml_imapKey(account);
    return true;
}

bool ImapCleaner::IMAPConnect(const MailAccount& account, const MailTransport& transport) {
    if (!account.deleteAfterSend) return false;
    // Replaces a kept connection even if it belongs to the same account; CleanUp is the one that
    // reuses it.
    std::lock_guard l(mutex_);
    return connectLocked(account, transport);
}

CleanupStatus ImapCleaner::CleanUp(const MailAccount& account, const MailTransport& transport) {
    // Answered before the lock is taken, so accounts without clean-up do not wait for another
    // worker's clean-up.
    if (!account.deleteAfterSend) return CleanupStatus::NotAsked;
    std::lock_guard l(mutex_);
    if (!curl_ || connectedKey_ != ml_imapKey(account)) {
        if (!connectLocked(account, transport)) return CleanupStatus::ConnectFailed;
    }
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& mailbox : transport.cleanupMailboxes) {
        // The slash is encoded too, so it stays part of the mailbox name: "A/B c" becomes
        // "A%2FB%20c".
        const QString url = ml_imapBase(account) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(mailbox));
        QByteArray answer;
        if (!command(url, QStringLiteral("UID SEARCH ALL"), &answer)) {
            connectLocked(account, transport);  // start afresh next time
            return CleanupStatus::Failed;
        }
        QList<qulonglong> uids;
        for (const QByteArray& line : answer.split('\n')) {
            const QString l2 = QString::fromLatin1(line).trimmed();
            if (!l2.startsWith(QLatin1String("* SEARCH"), Qt::CaseInsensitive)) continue;
            // The 8 characters of "* SEARCH" are cut off: "* SEARCH 4 9 12" leaves 4, 9 and 12. An
            // empty mailbox leaves no numbers, and the loop below does nothing.
            const QStringList parts = l2.mid(8).split(space, Qt::SkipEmptyParts);
            for (const QString& p : parts) {
                bool ok = false;
                const qulonglong uid = p.toULongLong(&ok);
                if (ok && uid > 0) uids << uid;
            }
        }
        // Highest first, as the messages are walked from the last to the first.
        std::sort(uids.begin(), uids.end(), std::greater<>());
        // Batches of 200 keep the command lines short: 450 messages take three commands of 200,
        // 200 and 50. Batches already flagged stay so if a later one fails.
        for (qsizetype i = 0; i < uids.size(); i += 200) {
            QStringList set;
            for (qsizetype j = i; j < std::min(uids.size(), i + 200); ++j) set << QString::number(uids[j]);
            // UIDs stay valid while other clients remove messages, which plain sequence numbers do
            // not. SILENT spares the server from listing the changed flags.
            if (!command(url, QStringLiteral("UID STORE %1 +FLAGS.SILENT (\\Deleted)").arg(set.join(QLatin1Char(','))),
                         nullptr)) {
                // The result is not needed: if this login fails too, curl_ stays null and the next
                // CleanUp tries again.
                connectLocked(account, transport);
                return CleanupStatus::Failed;
            }
        }
    }
    return CleanupStatus::Cleaned;
}

SendOutcome RunSendJob(const MailMessage& message, const MailAccount& account, const MailTransport& transport,
                       ImapCleaner& imap) {
    SendOutcome o;
    o.send = SendMail(message, account, transport);
    // A mail kept in the outbox never passed through the account: nothing to clean.
    if (o.send == SendStatus::Sent) o.cleanup = imap.CleanUp(account, transport);
    return o;
}

// ---------------------------------------------------------------- workers

TSendThread::TSendThread(const MailMessage& message, const MailAccount& account, const MailTransport& transport,
                         const MailHooks& hooks, ImapCleaner& imap)
    : message_(message), account_(account), transport_(transport), hooks_(hooks), imap_(imap) {
    // Lets a SendOutcome travel through queued signals. The thread keeps copies of everything
    // except the cleaner, which must outlive it.
    qRegisterMetaType<SendOutcome>();
}

void TSendThread::run() {
    QM_MARK_THREAD_END(this);
    SendOutcome outcome;
    // Set explicitly, because the default NotConfigured would count as a failure.
    outcome.send = SendStatus::NotRunning;
    // Asked again on the worker itself, since the state may have changed after Gmail started it.
    // An unset hook means yes.
    if (!hooks_.mayRun || hooks_.mayRun()) {
        outcome = RunSendJob(message_, account_, transport_, imap_);
        if (outcome.failed() && hooks_.reportErrors && hooks_.reportErrors())
            platform::PostToWindowThread([] { platform::ShowError(QStringLiteral("Process #23 error")); });
    }
    // The outcome is announced on the window thread (the thread object lives
    // there), so what this thread did is handed over with it.
    platform::PostToWindowThread([self = QPointer<TSendThread>(this), outcome] {
        // The pointer turns null if the thread object is deleted before this call runs; the
        // outcome is then dropped.
        if (self) emit self->done(outcome);
    });
    // The slot, the count and the list entry taken by Gmail go last, whatever
    // happened: shut-down waits for them, and nothing of the program is
    // touched after them.
    if (hooks_.leave) hooks_.leave(ProcessNumber, this);
}

bool TSendThread::event(QEvent* e) {
    // Before the event is read at all: the events after the end of run()
    // (the queued finished, the deferred deletion) are built by the thread
    // that ran it or after it, and see everything run() did.
    QM_HANDOFF_ACQUIRE(this);
    return QThread::event(e);
}

TForm3::TForm3(QObject* parent) : QObject(parent) {}

void TForm3::setHooks(const MailHooks& hooks) {
    std::lock_guard l(mutex_);
    hooks_ = hooks;
}

void TForm3::setTransport(const MailTransport& transport) {
    std::lock_guard l(mutex_);
    transport_ = transport;
}

MailTransport TForm3::transport() const {
    std::lock_guard l(mutex_);
    // Until setTransport is called, the configuration is consulted for each mail, not once at
    // start-up.
    return transport_ ? *transport_ : MailTransport::fromConfig(platform::Config::current());
}

MailHooks TForm3::hooksCopy() const {
    std::lock_guard l(mutex_);
    // The caller gets a copy and runs the hooks without the mutex, so a hook may itself call into
    // this object without a deadlock.
    MailHooks h = hooks_;
    if (!h.mayRun) h.mayRun = [] { return platform::IsOnline(); };
    return h;
}

TForm3::HandOff TForm3::Gmail(const MailAccount& account, const QString& totarget, const QString& subject,
                              const QString& body, const QString& att) {
    const MailHooks h = hooksCopy();
    if (!h.mayRun()) return HandOff::NotRunning;
    if (h.enter) h.enter(ProcessNumber, QStringLiteral("Form3.Gmail"), nullptr);
    HandOff result = HandOff::NotRunning;
    // Asked a second time now that the hand-off is counted, to notice a stop that fell between the
    // first check and enter.
    if (h.mayRun()) {
        // The login name serves as the sender, so it must be a full mail address or composing
        // fails.
        MailMessage m{account.user, totarget, subject, body, att};
        auto* t = new TSendThread(m, account, transport(), h, ImapCleaner::shared());
        // Owned by the window thread, so it is freed there whichever thread sent it.
        if (QCoreApplication* app = QCoreApplication::instance()) t->moveToThread(app->thread());
        connect(t, &TSendThread::done, this, &TForm3::mailDone);
        // Arranged before start(), as a quick worker could otherwise finish first. After start()
        // the pointer is not used again, because the thread may already be gone.
        platform::DeleteLaterWhenFinished(t);
        // Counted and listed before it starts, while this hand-off still
        // counts itself: the count never drops to 0 between the two.
        if (h.enter) h.enter(TSendThread::ProcessNumber, QStringLiteral("Form3.TSendThread"), t);
        t->start();
        result = HandOff::Started;
    }
    // Both results of the second check pass here, so the enter above is matched by one leave.
    if (h.leave) h.leave(ProcessNumber, nullptr);
    return result;
}
