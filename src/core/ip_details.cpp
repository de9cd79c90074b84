/*
 * Asks a geolocation service over HTTPS about the client's current connection and puts the answer,
 * enciphered, into the investor record's login location fields. IPDetails waits for the transfer
 * to end, and only a complete answer with HTTP status 200 reaches ApplyAnswer, so a failed or
 * refused look-up leaves the record unchanged. The record is changed in memory only; nothing here
 * writes to the database.
 */
#include "core/ip_details.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <curl/curl.h>

namespace geo {

namespace {

// libcurl may deliver the body in several pieces, so each is appended. Returning fewer bytes than
// were offered makes libcurl abort the transfer: with 1,000,000 bytes held, a piece of 50,000
// would pass 1,048,576 and is refused, and Fetch then reports no answer.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    auto* out = static_cast<QByteArray*>(target);
    const size_t n = size * count;
    // A geolocation answer is small; anything beyond 1 MB is not one.
    if (out->size() + qsizetype(n) > 1024 * 1024) return 0;
    out->append(data, qsizetype(n));
    return n;
}

// Releases the handle and the header list on every way out of Fetch. libcurl does not copy the
// list, so it has to live until the transfer is over.
struct Curl {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~Curl() {
        if (headers) curl_slist_free_all(headers);
        if (handle) curl_easy_cleanup(handle);
    }
};

} // namespace

Request RequestFromConfig() {
    const platform::Config& config = platform::Config::current();
    Request r;
    r.url = config.text(QStringLiteral("geolocation/url"), QStringLiteral("https://ipinfo.io/json")).trimmed();
    // A blank setting leaves caFile empty, which Fetch takes as the sign to keep libcurl's default
    // certificate authorities.
    if (!config.text(QStringLiteral("geolocation/ca_file"), QString()).trimmed().isEmpty())
        r.caFile = config.path(QStringLiteral("geolocation/ca_file"));
    r.timeoutMs = config.integer(QStringLiteral("geolocation/timeout_ms"), 10000);
    return r;
}

Answer Fetch(const Request& request) {
    Answer a;
    if (request.url.isEmpty()) return a;
    try {
        Curl c;
        if (!c.handle) return a;
        const QByteArray url = request.url.toUtf8();
        const QByteArray ca = QFile::encodeName(request.caFile);
        curl_easy_setopt(c.handle, CURLOPT_URL, url.constData());
        // Only HTTPS: the answer decides the recorded login location.
        curl_easy_setopt(c.handle, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(c.handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c.handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!request.caFile.isEmpty()) curl_easy_setopt(c.handle, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(c.handle, CURLOPT_NOSIGNAL, 1L);
        // A redirect is not followed; its 3xx status comes back as the answer, and IPDetails turns
        // it into Refused.
        curl_easy_setopt(c.handle, CURLOPT_FOLLOWLOCATION, 0L);
        // libcurl reads a timeout of 0 as no limit, so the floor of one second also keeps a zero
        // setting from waiting forever. A setting of 30000 gives 30 seconds in total but at most
        // 10 for connecting.
        const long total = qMax(1000, request.timeoutMs);
        curl_easy_setopt(c.handle, CURLOPT_TIMEOUT_MS, total);
        curl_easy_setopt(c.handle, CURLOPT_CONNECTTIMEOUT_MS, qMin(total, 10000L));
        c.headers = curl_slist_append(c.headers, "Accept: application/json, text/plain; q=0.9, text/html;q=0");
        c.headers = curl_slist_append(c.headers, "Accept-Charset: UTF-8, *;q=0.8");
        curl_easy_setopt(c.handle, CURLOPT_HTTPHEADER, c.headers);
        curl_easy_setopt(c.handle, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(c.handle, CURLOPT_WRITEDATA, &a.body);
        if (curl_easy_perform(c.handle) != CURLE_OK) {
            // Pieces may have arrived before the failure, and a partial body must not pass for an
            // answer.
            a.body.clear();
            return a;
        }
        curl_easy_getinfo(c.handle, CURLINFO_RESPONSE_CODE, &a.status);
        // Says only that a response arrived in full; a 404 sets it too, so callers must also check
        // the status.
        a.transferred = true;
    } catch (...) {
        a = Answer{};
    }
    return a;
}

void ApplyAnswer(RInvestor& investor, const QByteArray& body) {
    // A body that is not a JSON object counts as an empty one: all ten fields then become the
    // enciphered "N/A", replacing earlier values.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonObject o = doc.isObject() ? doc.object() : QJsonObject();
    investor.Date_of_Login = QLocale().toString(platform::Now(), QLocale::ShortFormat);
    const std::pair<const char*, QString RInvestor::*> keys[] = {
        {"ip", &RInvestor::ip_login},          {"hostname", &RInvestor::hostname_login},
        {"city", &RInvestor::city_login},      {"region", &RInvestor::region_login},
        {"country", &RInvestor::IP_Country_login}, {"loc", &RInvestor::loc_login},
        {"org", &RInvestor::org_login},        {"postal", &RInvestor::postal_login},
        {"timezone", &RInvestor::timezone_login}, {"readme", &RInvestor::readme_login},
    };
    for (const auto& [key, field] : keys) {
        QString value = QStringLiteral("N/A");
        const QString name = QString::fromLatin1(key);
        if (o.contains(name)) {
            const QJsonValue v = o.value(name);
            // A member that is not text is taken as its JSON text.
            if (v.isString()) value = v.toString();
            else if (v.isDouble()) value = QString::number(v.toDouble(), 'g', 17);
            else if (v.isBool()) value = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            else if (v.isNull()) value = QString();
            else if (v.isObject()) value = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
            else if (v.isArray()) value = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        }
        // A missing member is stored as "N/A" but a JSON null as empty text, both enciphered. A
        // numeric postal code 8000 becomes "8000".
        investor.*field = Encipher(value);
    }
}

Status IPDetails(ProgramState& state, const Request& request) {
    const Answer a = Fetch(request);
    if (!a.transferred) return Status::NoAnswer;
    if (a.status != 200) return Status::Refused;
    // The network wait is over before the update begins; only parsing and enciphering run inside
    // it.
    state.Investor.update([&](RInvestor& investor) { ApplyAnswer(investor, a.body); });
    return Status::Updated;
}

} // namespace geo
