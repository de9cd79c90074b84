/*
 * Fetches a new setup over HTTPS, checks its detached signature and starts it at exit, in two
 * steps that can lie far apart in one run. CheckNewVersion asks IsForcedUpdateDue and hands over
 * to RunForcedUpdate, where DownloadSetup brings setup and signature into memory, verifies them
 * and only then writes both to the folder. The outcome's newVersionMark has to reach
 * StartSetupAtExit, which reads the two files back, verifies them again and launches the setup.
 * Both steps need the same UpdateSettings, because folder, size limit and key are taken from it
 * each time.
 */
#include "core/forced_update.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/download_notice_window.h"
#include "core/settings.h"
#include "platform/config.h"
#include "platform/process_launcher.h"
#include "platform/process_scan.h"
#include "platform/seams.h"
#include "platform/window_base.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <mutex>

namespace update {

namespace {

const QString kUpdateErrorPrefix = QStringLiteral("Error when downloading new version: ");
// A detached signature is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxSignatureBytes = 64 * 1024;

// Passed to updateCollect through CURLOPT_WRITEDATA. It can live on the stack of updateGet because
// curl_easy_perform returns only when the transfer is over.
struct UpdateSink {
    QByteArray data;
    qint64 limit = 0;
    bool overLimit = false;
};

// libcurl calls this for each piece of the body and takes a return value other than the piece's
// size as a failure. The flag is needed because the resulting write error alone would not say that
// size was the reason. With a limit of 65536 and 60000 bytes held, a piece of 6000 is refused
// whole, since 66000 is over the limit.
size_t updateCollect(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<UpdateSink*>(target);
    const size_t n = size * count;
    if (sink->data.size() + qint64(n) > sink->limit) {
        sink->overLimit = true;
        return 0;  // aborts the transfer
    }
    sink->data.append(data, qsizetype(n));
    return n;
}

// The status starts as TransferFailed, so an early return only has to fill in the error. Stored
// means here that the body arrived complete in memory, not that it is on disk; body stays empty
// for the other results.
struct UpdateFetch {
    DownloadStatus status = DownloadStatus::TransferFailed;
    QString error;
    QByteArray body;
};

// One HTTPS GET into memory, at most `limit` bytes, certificate and host checked.
UpdateFetch updateGet(const QString& url, const QString& caFile, qint64 limit, int timeoutMs) {
    // The global set-up of libcurl must run once, before the first handle; call_once keeps that
    // true when two threads arrive together.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    UpdateFetch result;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.error = QStringLiteral("the transfer could not be prepared");
        return result;
    }
    UpdateSink sink;
    sink.limit = limit;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caBytes = QFile::encodeName(caFile);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    // Restricts the handle itself to HTTPS, in addition to the scheme test in DownloadSetup, which
    // looks only at the setup's address.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host in the URL; VERIFYPEER alone would
    // accept a valid certificate issued for another host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caBytes.constData());
    // Keeps libcurl from using signals for time-outs, which do not mix with a program that has
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed: its 3xx status reaches the test for 200 below and ends as
    // HttpError, so the configured address must serve the file directly.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // Stops early when the host announces too large a size; updateCollect covers replies that
    // announce none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    // The whole transfer gets at least one second and the connection at most 15 of them. A
    // timeoutMs of 300000 gives 300000 and 15000; a timeoutMs of 200 gives 1000 for both.
    const long total = qMax(1000, timeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, qMin(total, 15000L));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &updateCollect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(c);
    // Must come before the general rc test: a transfer stopped by updateCollect also has an rc
    // other than CURLE_OK and would be reported as TransferFailed.
    if (sink.overLimit || rc == CURLE_FILESIZE_EXCEEDED) {
        result.status = DownloadStatus::TooLarge;
        result.error = QStringLiteral("%1 is larger than the allowed %2 bytes").arg(url).arg(limit);
        return result;
    }
    if (rc != CURLE_OK) {
        // libcurl does not fill the buffer for every failure, so an empty one falls back to the
        // general text for the code.
        result.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        return result;
    }
    long httpStatus = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &httpStatus);
    // libcurl counts a 404 page as a successful transfer, so without this test an error page would
    // be passed on as the setup.
    if (httpStatus != 200) {
        result.status = DownloadStatus::HttpError;
        result.error = QStringLiteral("the update host answered %1 with HTTP status %2").arg(url).arg(httpStatus);
        return result;
    }
    result.status = DownloadStatus::Stored;
    result.body = std::move(sink.data);
    return result;
}

// Writes `data` to a temporary file in the target's folder and renames it
// over `path`; the old file stays when anything fails.
bool updateSave(const QString& path, const QByteArray& data, QString* error) {
    // A short write counts as a failure too. Returning without a successful commit lets the
    // QSaveFile destructor discard the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = QStringLiteral("%1 could not be saved: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

// Reads a whole file, with `ok` true only when all of it was read. The size is tested before
// reading, so an oversized file is never loaded. An empty file is a success here; an empty
// signature is turned down later by VerifyDetachedSignature.
QByteArray updateReadAll(const QString& path, qint64 limit, bool* ok) {
    QFile f(path);
    *ok = false;
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit) return {};
    QByteArray data = f.readAll();
    *ok = data.size() == f.size();
    return data;
}

} // namespace

// ------------------------------------------------------------ settings

UpdateSettings UpdateSettings::fromConfig(const platform::Config& config) {
    UpdateSettings s;
    s.url = config.text(QStringLiteral("update/url"), QString()).trimmed();
    // The path is asked for only when the entry has text, so a blank entry leaves the field empty.
    // Other code relies on that: an empty publicKeyFile means NoKey, and an empty caFile leaves
    // libcurl's own authorities in use.
    if (!config.text(QStringLiteral("update/public_key"), QString()).trimmed().isEmpty())
        s.publicKeyFile = config.path(QStringLiteral("update/public_key"));
    if (!config.text(QStringLiteral("update/ca_file"), QString()).trimmed().isEmpty())
        s.caFile = config.path(QStringLiteral("update/ca_file"));
    if (!config.text(QStringLiteral("update/folder"), QString()).trimmed().isEmpty())
        s.folder = config.path(QStringLiteral("update/folder"));
    else
        s.folder = QCoreApplication::applicationDirPath();
    const qint64 maxMb = config.integer(QStringLiteral("update/max_megabytes"), 256);
    // Zero or a negative number is raised to 1, so the limit is at least 1048576 bytes; the
    // default of 256 gives 268435456.
    s.maxBytes = qMax<qint64>(1, maxMb) * 1024 * 1024;
    s.timeoutMs = config.integer(QStringLiteral("update/timeout_ms"), 300000);
    return s;
}

// DownloadSetup writes and StartSetupAtExit reads through these same functions, so a change of
// name or folder stays in step on both sides.
QString UpdateSettings::setupPath() const { return QDir(folder).filePath(setupFileName()); }
QString UpdateSettings::signaturePath() const { return setupPath() + QStringLiteral(".sig"); }
QString UpdateSettings::signatureUrl() const { return url + QStringLiteral(".sig"); }

// ------------------------------------------------------------ signature

SignatureStatus VerifyDetachedSignature(const QByteArray& data, const QByteArray& signature,
                                        const QString& publicKeyFile) {
    // The key is dealt with before the signature, and DownloadSetup depends on this order: its
    // trial call with empty data and an empty signature returns NoKey exactly when no key can be
    // loaded.
    if (publicKeyFile.isEmpty()) return SignatureStatus::NoKey;
    QFile keyFile(publicKeyFile);
    if (!keyFile.open(QIODevice::ReadOnly)) return SignatureStatus::NoKey;
    const QByteArray pem = keyFile.read(64 * 1024);
    // The BIO reads straight from the bytes of `pem` without copying them, so `pem` has to be
    // declared first and outlive it.
    std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    if (!bio) return SignatureStatus::NoKey;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                       EVP_PKEY_free);
    if (!key) return SignatureStatus::NoKey;
    if (signature.isEmpty()) return SignatureStatus::Invalid;

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx) return SignatureStatus::Invalid;
    const int type = EVP_PKEY_get_base_id(key.get());
    if (type == EVP_PKEY_ED25519) {
        // Ed25519 does its own hashing, so the digest argument must be null; naming one makes the
        // initialisation fail. It also works only with the one-shot EVP_DigestVerify used below.
        if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return SignatureStatus::Invalid;
    } else if (type == EVP_PKEY_RSA || type == EVP_PKEY_RSA_PSS) {
        // This context belongs to `ctx` and is freed with it, so it must not be freed here.
        EVP_PKEY_CTX* pctx = nullptr;
        if (EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1) return SignatureStatus::Invalid;
        // OpenSSL defaults to the older PKCS #1 v1.5 padding for plain RSA keys, so PSS has to be
        // asked for. The automatic salt length is read from the signature itself.
        if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) != 1 ||
            EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_AUTO) != 1)
            return SignatureStatus::Invalid;
    } else {
        return SignatureStatus::UnsupportedKey;
    }
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                    size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                                    size_t(data.size()));
    // EVP_DigestVerify returns 1 for a match, 0 for a mismatch and possibly a negative number for
    // an error, so a plain truth test would take some errors for a match.
    return ok == 1 ? SignatureStatus::Valid : SignatureStatus::Invalid;
}

// ------------------------------------------------------------ download

DownloadResult DownloadSetup(const UpdateSettings& settings) {
    // The tests run from cheap to costly, and files are written only after the signature has
    // verified in memory. Each early return leaves the folder as it was.
    DownloadResult r;
    const QUrl url(settings.url);
    if (settings.url.isEmpty() || !url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        r.status = DownloadStatus::NotConfigured;
        r.error = QStringLiteral("no HTTPS address of the new version is configured");
        return r;
    }
    if (!platform::IsOnline()) {
        r.status = DownloadStatus::Offline;
        r.error = QStringLiteral("no internet connection");
        return r;
    }
    const QString noKey = QStringLiteral("the update signing key %1 cannot be read, so a new version cannot be "
                                         "checked; nothing is kept or started")
                              .arg(QDir::toNativeSeparators(settings.publicKeyFile));
    // Without a usable key no download could ever be kept: do not fetch one.
    if (VerifyDetachedSignature({}, {}, settings.publicKeyFile) == SignatureStatus::NoKey) {
        r.status = DownloadStatus::NoPublicKey;
        r.error = noKey;
        return r;
    }
    const UpdateFetch setup = updateGet(settings.url, settings.caFile, settings.maxBytes, settings.timeoutMs);
    if (setup.status != DownloadStatus::Stored) {
        r.status = setup.status;
        r.error = setup.error;
        return r;
    }
    const UpdateFetch signature = updateGet(settings.signatureUrl(), settings.caFile, kMaxSignatureBytes, settings.timeoutMs);
    const QString refused =
        QStringLiteral("the downloaded setup is not signed by Quillmont (%1) and was deleted; it will not be started");
    // Whatever stopped the signature request, a time-out and a 404 included, is reported as
    // BadSignature, so RunForcedUpdate shows an error box and not the plain message of a failed
    // setup transfer.
    if (signature.status != DownloadStatus::Stored) {
        r.status = DownloadStatus::BadSignature;
        r.error = refused.arg(QStringLiteral("no signature: ") + signature.error);
        return r;
    }
    switch (VerifyDetachedSignature(setup.body, signature.body, settings.publicKeyFile)) {
    case SignatureStatus::Valid:
        break;
    case SignatureStatus::Invalid:
        r.status = DownloadStatus::BadSignature;
        r.error = refused.arg(QStringLiteral("the signature does not match"));
        return r;
    // The key was readable before the transfer, but it is read from disk again here and may have
    // gone since. A key that is neither Ed25519 nor RSA also ends here.
    case SignatureStatus::NoKey:
    case SignatureStatus::UnsupportedKey:
        r.status = DownloadStatus::NoPublicKey;
        r.error = noKey;
        return r;
    }
    // The signature first: a setup on disk is never newer than its signature.
    if (!QDir().mkpath(settings.folder) || !updateSave(settings.signaturePath(), signature.body, &r.error) ||
        !updateSave(settings.setupPath(), setup.body, &r.error)) {
        // updateSave fills in the error itself, so an empty text means that mkpath was the step
        // that failed.
        if (r.error.isEmpty()) r.error = QStringLiteral("the folder %1 cannot be created").arg(settings.folder);
        r.status = DownloadStatus::SaveFailed;
        return r;
    }
    r.status = DownloadStatus::Stored;
    r.error.clear();
    return r;
}

// ------------------------------------------------------------ the check

bool IsForcedUpdateDue(const ROptions& options, const QString& runningVersion) {
    // Plain inequality of the two texts, with no notion of newer or older: a published version
    // lower than the running one counts as different too.
    if (options.Version_c2 == runningVersion) return false;
    return Decipher(options.ForceNewVersion) == QLatin1String("tssOn");
}

QString IsNewVersion(const ROptions& options, const QString& runningVersion, const QLocale& locale) {
    if (options.Version_c2 == runningVersion) return QStringLiteral("-1");
    // Day, month and year joined by "." (read as dd/mm/yyyy).
    const QStringList parts = options.Version_c3.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3) return {};
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        // toInt would accept a sign, so "+5" or "-5" has to be turned away separately.
        if (!ok || parts[i].trimmed().startsWith(QLatin1Char('-')) || parts[i].trimmed().startsWith(QLatin1Char('+')))
            return {};
    }
    const QDate released(values[2], values[1], values[0]);
    if (!released.isValid() || values[2] < 1) return {};
    // addMonths falls back to the last day of a shorter month: "31.1.2023" gives 28 February 2023.
    return locale.toString(released.addMonths(1), QLocale::ShortFormat);
}

// The notice is closed before a message box appears, and a failed download returns before the mark
// is set and closeProgram is called.
UpdateOutcome RunForcedUpdate(const UpdateSettings& settings, const UpdateHooks& hooks) {
    UpdateOutcome outcome;
    const int instances = hooks.instanceCount ? hooks.instanceCount() : platform::CountOwnInstances();
    // Any count other than exactly 1 takes the branch without a download, a count of 0 included.
    if (instances == 1) {
        if (hooks.showNotice) {
            hooks.showNotice();
        } else if (auto* notice = platform::forms().get<TForm100>()) {
            notice->show();
            // DownloadSetup blocks this thread until the transfers end, so the notice has to be
            // painted now or it would stay blank meanwhile.
            notice->repaint();
            platform::RunEvents();
        }
        const DownloadResult result = DownloadSetup(settings);
        if (hooks.hideNotice) {
            hooks.hideNotice();
        } else if (auto* notice = platform::forms().get<TForm100>()) {
            notice->close();
            platform::RunEvents();
        }
        outcome.download = result.status;
        if (result.status != DownloadStatus::Stored) {
            outcome.status = UpdateStatus::Failed;
            outcome.error = result.error;
            const QString text = kUpdateErrorPrefix + result.error;
            if (result.status == DownloadStatus::BadSignature || result.status == DownloadStatus::NoPublicKey)
                platform::ShowError(text);
            else
                platform::ShowInfo(text);
            return outcome;
        }
        outcome.status = UpdateStatus::Downloaded;
    } else {
        // Nothing was requested here, so outcome.download keeps its initial TransferFailed; read
        // it only when status is not OtherInstanceRunning.
        outcome.status = UpdateStatus::OtherInstanceRunning;
    }
    outcome.newVersionMark = true;
    // This hook has no default: when it is empty, closing the program is left to the caller.
    if (hooks.closeProgram) hooks.closeProgram();
    return outcome;
}

std::optional<UpdateOutcome> CheckNewVersion(const ROptions& options, const QString& runningVersion,
                                             const UpdateSettings& settings, const UpdateHooks& hooks) {
    if (!IsForcedUpdateDue(options, runningVersion)) return std::nullopt;
    return RunForcedUpdate(settings, hooks);
}

// ------------------------------------------------------------ exit step

LaunchStatus StartSetupAtExit(bool newVersionMark, const UpdateSettings& settings,
                              const std::function<int()>& instanceCount) {
    if (!newVersionMark) return LaunchStatus::NotMarked;
    // Counted afresh, because instances may have started or ended since RunForcedUpdate set the
    // mark.
    const int instances = instanceCount ? instanceCount() : platform::CountOwnInstances();
    if (instances != 1) return LaunchStatus::OtherInstanceRunning;

    const QString setupPath = settings.setupPath();
    bool setupRead = false, signatureRead = false;
    const QByteArray setup = updateReadAll(setupPath, settings.maxBytes, &setupRead);
    const QByteArray signature = updateReadAll(settings.signaturePath(), kMaxSignatureBytes, &signatureRead);
    // The read flags are tested first, so a missing, oversized or partly read file is never passed
    // on for verification.
    if (!setupRead || !signatureRead ||
        VerifyDetachedSignature(setup, signature, settings.publicKeyFile) != SignatureStatus::Valid) {
        // Never leave an unverifiable program where the next exit would find it.
        if (QFileInfo::exists(setupPath)) QFile::remove(setupPath);
        return LaunchStatus::NotVerified;
    }
    // Files are normally created without the right to execute, and on Unix-like systems the start
    // would then fail. Existing permissions are kept and two are added.
    QFile::setPermissions(setupPath, QFile::permissions(setupPath) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    const bool started = platform::processLauncher().startDetached(setupPath, {}, settings.folder);
    return started ? LaunchStatus::Started : LaunchStatus::StartFailed;
}

} // namespace update
