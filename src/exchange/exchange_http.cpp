/*
 * Sends one HTTPS request through libcurl and reports the outcome as a value, with transport
 * failures put in its error text. Perform is the way in: it cuts the time limits to the calling
 * thread's innermost CallDeadline, reads the client's clocks on both sides of the call, and hands
 * the request to the thread's replacement transport or else to performTimed. There, collect and
 * collectHeader gather the body and the Date line while the transfer runs, and HttpDate parses
 * that line afterwards. The curl handle, the transport and the chain of deadlines are
 * thread-local, so threads share only the one-time libcurl set-up.
 */
#include "exchange/exchange_http.h"

#include "platform/fill_reads.h"
#include "platform/seams.h"
#include <QUrl>

#include <curl/curl.h>


#include <algorithm>
#include <mutex>

namespace exchange {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The thread's handle; cleaned up when the thread ends.
struct ThreadHandle {
    CURL* handle = nullptr;
    ~ThreadHandle() {
        if (handle) curl_easy_cleanup(handle);
    }
    // The reset also drops every option of the previous call, so performTimed has to set all it
    // needs each time. Null when libcurl cannot make a handle; the next call then tries again.
    CURL* get() {
        if (!handle) {
            globalInit();
            handle = curl_easy_init();
        } else {
            curl_easy_reset(handle);  // keeps the connection and session caches
        }
        return handle;
    }
};

struct Sink {
    QByteArray body;
    qsizetype limit = 0;
};

// Any return value other than the number of bytes offered makes libcurl fail the transfer. The
// limit itself is still allowed: with a limit of 100 and 60 bytes held, a block of 40 is taken and
// one of 41 aborts.
size_t collect(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<Sink*>(target);
    const size_t n = size * count;
    if (sink->body.size() + static_cast<qsizetype>(n) > sink->limit) return 0;  // aborts the transfer
    sink->body.append(data, static_cast<qsizetype>(n));
    return n;
}

// The Date header of the final answer (an interim answer's headers come first).
size_t collectHeader(char* data, size_t size, size_t count, void* target) {
    auto* date = static_cast<QByteArray*>(target);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    // A status line opens each block of headers, so a Date from an interim answer is forgotten
    // here before the next block is read.
    if (line.startsWith("HTTP/")) date->clear();
    else if (line.size() > 5 && qstrnicmp(line.constData(), "date:", 5) == 0) *date = line.mid(5).trimmed();
    return n;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool add(const QByteArray& line) {
        // On failure the append returns null and leaves the old list intact; keeping `list`
        // unchanged lets the destructor still free it.
        curl_slist* next = curl_slist_append(list, line.constData());
        if (!next) return false;
        list = next;
        return true;
    }
};

bool headerSafe(const QByteArray& text) {
    // Header names and values never carry line breaks or NULs (no header injection).
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

thread_local Transport threadTransport;
// Head of a chain linked through outer_. It points at objects owned by their scopes, so nested
// deadlines must end in reverse order, on the thread that made them.
thread_local CallDeadline* threadDeadline = nullptr;

} // namespace

CallDeadline::CallDeadline(std::chrono::milliseconds limit)
    : end_(std::chrono::steady_clock::now() + limit), outer_(threadDeadline) {
    // An inner limit can only shorten the time: 30 s asked for inside an outer limit with 5 s left
    // ends with the outer one.
    if (outer_ && outer_->end_ < end_) end_ = outer_->end_;
    threadDeadline = this;
}

CallDeadline::CallDeadline(std::chrono::steady_clock::time_point end) : end_(end), outer_(threadDeadline) {
    if (outer_ && outer_->end_ < end_) end_ = outer_->end_;
    threadDeadline = this;
}

CallDeadline::~CallDeadline() { threadDeadline = outer_; }

void CallDeadline::runElsewhere(const Runner& runner, const std::function<void()>& step) {
    CallDeadline* here = threadDeadline;
    if (!runner) {
        step();
        return;
    }
    if (!here) {
        runner(step);
        return;
    }
    // Counted by the thread that runs the step, added here once it ended.
    const std::chrono::steady_clock::time_point end = here->end_;
    int stopped = 0, changes = 0;
    // The step's deadline is a separate object, so its counts reach `here` once, even if the
    // runner uses this same thread. The lambda writes to locals by reference, which is why the
    // runner must not return before the step has ended.
    runner([&] {
        CallDeadline there(end);
        step();
        stopped = there.stopped_;
        changes = there.changes_;
    });
    here->stopped_ += stopped;
    here->changes_ += changes;
}

std::chrono::milliseconds CallDeadline::left() const {
    // The cast cuts towards zero, so less than a whole millisecond left already reads as 0, which
    // passed() and Perform treat as run out. Negative once the end has gone by.
    return std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
}

CallDeadline* CallDeadline::current() { return threadDeadline; }

Transport SetThreadTransport(Transport transport) {
    Transport previous = std::move(threadTransport);
    threadTransport = std::move(transport);
    return previous;
}

namespace {
HttpResponse performTimed(const HttpRequest& request, const HttpSettings& settings);
}

HttpResponse Perform(const HttpRequest& request, const HttpSettings& given) {
    if (!platform::fillRunning().isEmpty() || !platform::followPassRunning().isEmpty() || platform::waitWouldBeKept())
        platform::noteRead(QStringLiteral("an exchange call: ") + QString::fromLatin1(request.method) + QLatin1Char(' ') +
                           QUrl::fromEncoded(request.url).path());
    HttpSettings settings = given;
    if (CallDeadline* deadline = threadDeadline) {
        const long left = static_cast<long>(deadline->left().count());
        if (left <= 0) {
            ++deadline->stopped_;
            HttpResponse stopped;
            stopped.error = QStringLiteral("Not sent: the time for these exchange calls has run out");
            return stopped;
        }
        // To libcurl a time-out of 0 means its own default or no limit at all, so a setting of 0
        // or less is replaced by what is left rather than compared with it. With 12000 ms left, a
        // limit of 30000 becomes 12000 and one of 10000 stays.
        settings.timeoutMs = settings.timeoutMs > 0 ? std::min(settings.timeoutMs, left) : left;
        settings.connectTimeoutMs = settings.connectTimeoutMs > 0 ? std::min(settings.connectTimeoutMs, left) : left;
        // Counted before the call is made, so a change whose call then fails is still counted.
        if (request.method == "POST" || request.method == "DELETE") ++deadline->changes_;
    }
    // When the request left and when its call ended, on this client's
    // clocks: an answer's Date is judged between the two.
    const platform::Instant leftAt = platform::ReadClocks();
    HttpResponse response = threadTransport ? threadTransport(request, settings) : performTimed(request, settings);
    response.leftAt = leftAt;
    response.arrivedAt = platform::ReadClocks();
    return response;
}

namespace {
HttpResponse performTimed(const HttpRequest& request, const HttpSettings& settings) {
    HttpResponse response;
    static thread_local ThreadHandle thread;
    CURL* curl = thread.get();
    if (!curl) {
        response.error = QStringLiteral("HTTP client could not be initialised");
        return response;
    }

    // libcurl does not copy this list, so it has to live until the transfer is over; the
    // destructor frees it on every return path.
    HeaderList headers;
    for (const auto& h : request.headers) {
        if (!headerSafe(h.first) || !headerSafe(h.second)) {
            response.error = QStringLiteral("Invalid header %1").arg(QString::fromLatin1(h.first));
            return response;
        }
        // "Name;" is libcurl's form of a header with an empty value.
        const QByteArray line = h.second.isEmpty() ? h.first + ';' : h.first + ": " + h.second;
        if (!headers.add(line)) {
            response.error = QStringLiteral("Out of memory");
            return response;
        }
    }
    // A name with a bare colon tells libcurl to leave out the header it would add by itself,
    // unlike the "Name;" form above, which sends an empty one.
    if (request.method == "POST") headers.add("Expect:");  // no 100-continue round trip

    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");  // keys never travel in clear
    // Keeps libcurl from using signals for its time-outs, which does not go together with several
    // threads making calls.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = settings.caFile.toLocal8Bit();
    if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    Sink sink;
    sink.limit = settings.maxAnswerBytes;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    QByteArray date;
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &date);
    if (request.method == "POST") {
        // A POST moves money: never on a reused connection, which libcurl
        // would silently send again if that connection died unanswered.
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets a body holding NUL bytes go out whole. The body itself is not
        // copied by libcurl, so `request` must stay unchanged until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
    } else if (request.method == "DELETE") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else {
        // Any method other than POST and DELETE goes out as a GET, and `request.body` is then
        // ignored.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(curl);
    // The handle outlives this call, while the header list and the error buffer do not, so it must
    // not keep pointers to them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // The transfer phase began (connection and TLS done): from then on any
    // byte of the request may have reached the peer.
    curl_off_t pretransfer = 0;
    // When the time cannot be read, the request counts as sent: the doubt falls on the side of
    // "may have reached the peer".
    if (curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK) pretransfer = 1;
    response.sent = rc == CURLE_OK || pretransfer > 0;
    // Status, body and date stay at their defaults after a failure, even if part of an answer had
    // come in.
    if (rc != CURLE_OK) {
        response.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        return response;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    response.body = std::move(sink.body);
    response.date = HttpDate(date);
    // Delivered means an HTTP answer came, whatever its status: a 404, a 500 or an unfollowed
    // redirect ends here too.
    response.delivered = true;
    return response;
}
} // namespace

namespace {
int httpMonth(const QByteArray& name) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (name == months[i]) return i + 1;
    return 0;
}
// Digits only, at most `width` of them; -1 otherwise.
int httpDigits(const QByteArray& text, int width) {
    if (text.isEmpty() || text.size() > width) return -1;
    int v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}
QTime httpTime(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(':');
    // Each part needs two characters, so "8:49:37" is refused. A part that is not a number becomes
    // -1 and makes the QTime invalid, as does a second of 60.
    if (parts.size() != 3 || parts[0].size() != 2 || parts[1].size() != 2 || parts[2].size() != 2) return {};
    return QTime(httpDigits(parts[0], 2), httpDigits(parts[1], 2), httpDigits(parts[2], 2));
}
} // namespace

QDateTime HttpDate(const QByteArray& text) {
    // The form is told by the number of words. Runs of spaces are collapsed first, so the padded
    // day in "Nov  6" still gives five words. The weekday is not checked against the date.
    QList<QByteArray> words;
    for (const QByteArray& w : text.simplified().split(' '))
        if (!w.isEmpty()) words << w;
    int day = -1, month = 0, year = -1;
    QTime time;
    if (words.size() == 6 && words[0].endsWith(',') && words[5] == "GMT") {
        // Sun, 06 Nov 1994 08:49:37 GMT
        day = httpDigits(words[1], 2);
        month = httpMonth(words[2]);
        year = words[3].size() == 4 ? httpDigits(words[3], 4) : -1;
        time = httpTime(words[4]);
    } else if (words.size() == 4 && words[0].endsWith(',') && words[3] == "GMT") {
        // Sunday, 06-Nov-94 08:49:37 GMT
        const QList<QByteArray> parts = words[1].split('-');
        if (parts.size() == 3 && parts[2].size() == 2) {
            day = httpDigits(parts[0], 2);
            month = httpMonth(parts[1]);
            const int yy = httpDigits(parts[2], 2);
            // Two-digit years split at 70: 94 gives 1994, 69 gives 2069 and 70 gives 1970.
            year = yy < 0 ? -1 : (yy < 70 ? 2000 + yy : 1900 + yy);
        }
        time = httpTime(words[2]);
    } else if (words.size() == 5) {
        // Sun Nov  6 08:49:37 1994
        month = httpMonth(words[1]);
        day = httpDigits(words[2], 2);
        time = httpTime(words[3]);
        year = words[4].size() == 4 ? httpDigits(words[4], 4) : -1;
    }
    // The starting values -1 and 0 fail this test, so text matching none of the forms ends here; a
    // day the month lacks, such as 31 Feb, is caught by QDate below.
    if (day < 1 || month < 1 || year < 0 || !time.isValid()) return {};
    const QDate date(year, month, day);
    if (!date.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

} // namespace exchange
