// The forced update against a loopback HTTPS update host: the signed setup is
// kept and started at the exit of a single instance; an unsigned or altered
// one is deleted, never started, and the user is told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <mutex>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>

#include <atomic>
#include <map>
#include <thread>

#include "core/cipher.h"
#include "core/forced_update.h"
#include "core/settings.h"
#include "platform/process_launcher.h"
#include "support/fake_seams.h"
#include "support/tls_cert.h"

namespace forced_update_test {

using testing_support::fakes;

// A tiny HTTPS file server on 127.0.0.1 (its own thread, blocking OpenSSL):
// GET of a published path answers 200 with the body, anything else 404.
class UpdateHost {
public:
    // Port 0 in the zeroed address lets the kernel pick a free port, so several hosts can run side
    // by side. The socket is listening before the constructor returns, so a client may connect at
    // once, even before the thread reaches its first accept.
    explicit UpdateHost(const testing_support::TestCertificate& cert) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(ctx_, QFile::encodeName(cert.certFile).constData());
        SSL_CTX_use_PrivateKey_file(ctx_, QFile::encodeName(cert.keyFile).constData(), SSL_FILETYPE_PEM);
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The port the kernel chose is known only after bind, so it is read back here and turned
        // into host byte order for url().
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 8);
        // Started last because run() uses ctx_ and fd_. By the constructor body every member is
        // initialised, including mutex_ and files_, which are declared after thread_.
        thread_ = std::thread([this] { run(); });
    }
    // The order matters: the thread uses fd_ and ctx_ until it ends, so both are released after
    // the join. An idle thread sees stop_ within one 50 ms poll; a connection already being served
    // is finished first.
    ~UpdateHost() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    // Publishing a path again replaces its body. The lock is the one serve() takes, so a test can
    // publish while the host runs.
    void publish(const QString& path, const QByteArray& body) {
        std::lock_guard lock(mutex_);
        files_[path] = body;
    }
    // Returns a copy taken under the lock, in order of arrival. Paths answered with 404 are listed
    // too.
    QStringList requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The path follows the port directly and must therefore begin with a slash.
    QString url(const QString& path) const { return QStringLiteral("https://localhost:%1%2").arg(port_).arg(path); }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // Waiting at most 50 ms here instead of blocking in accept is what lets the loop look
            // at stop_ again; a timeout (0) and an error (-1) both just go round.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            // Limits each wait for client data to 5 seconds. Without it a client that connects and
            // stays silent would hold this single thread, and the join in the destructor with it.
            timeval tv{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, client);
            // A client that rejects the certificate fails the handshake, so it is dropped here and
            // leaves no entry in requests_.
            if (SSL_accept(ssl) == 1) serve(ssl);
            SSL_free(ssl);
            ::close(client);
        }
    }
    void serve(SSL* ssl) {
        QByteArray head;
        char buf[4096];
        // A request may arrive in several pieces, so reading goes on until the blank line that
        // ends the headers. The size test stops a header that has no end once 64 KiB have been
        // collected.
        while (!head.contains("\r\n\r\n") && head.size() < 65536) {
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            head.append(buf, n);
        }
        // "GET /a.exe HTTP/1.1" splits into three words, of which the second is the path. The
        // method is not looked at, and a line without a space gives an empty path.
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
        QByteArray answer;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the lookup, so a test can also see requests for files that were not
            // published.
            requests_ << path;
            const auto it = files_.find(path);
            if (it != files_.end())
                answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                         QByteArray::number(it->second.size()) + "\r\nConnection: close\r\n\r\n" + it->second;
            else
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        // Runs after the lock is released, so a slow client does not hold up publish() or
        // requests(). A client that hangs up in the middle of the body makes SSL_write fail and
        // ends the loop.
        for (qsizetype sent = 0; sent < answer.size();) {
            const int n = SSL_write(ssl, answer.constData() + sent, int(answer.size() - sent));
            if (n <= 0) return;
            sent += n;
        }
        // Sends the TLS close notification, by which the client can tell a finished answer from a
        // connection that was cut off.
        SSL_shutdown(ssl);
    }

    SSL_CTX* ctx_ = nullptr;
    int fd_ = -1;
    quint16 port_ = 0;
    // Written by the destroying thread and read by the server thread without the mutex, hence
    // atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards files_ and requests_, which the test thread and the server thread share; mutable so
    // that requests() can stay const.
    mutable std::mutex mutex_;
    std::map<QString, QByteArray> files_;
    QStringList requests_;
};

// A signing key of the publisher; the public half is written to a PEM file.
class SigningKey {
public:
    // RsaPss and RsaPkcs1 generate the same sort of key; they differ in the padding that sign()
    // selects.
    enum Kind { Ed25519, RsaPss, RsaPkcs1 };
    explicit SigningKey(Kind kind) : kind_(kind) {
        // The key size goes through a variadic call that reads a size_t, so the cast is needed: a
        // plain int could be read with the wrong width.
        key_ = kind == Ed25519 ? EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")
                               : EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048));
    }
    ~SigningKey() { EVP_PKEY_free(key_); }
    // Returns the path it was given, so the call can be used directly as a settings value. The
    // bytes from BIO_get_mem_data still belong to the BIO, which is why the file is written before
    // BIO_free.
    QString writePublic(const QString& path) const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key_);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(data, n);
        BIO_free(bio);
        return path;
    }
    // Makes a detached signature: the result holds the signature alone, without the data.
    QByteArray sign(const QByteArray& data) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_PKEY_CTX* pctx = nullptr;
        if (kind_ == Ed25519) {
            // Ed25519 hashes internally, so the digest must be null; naming one here would make
            // the initialisation fail.
            EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        } else {
            // Without further settings an RSA key signs with PKCS#1 v1.5 padding, which is what
            // RsaPkcs1 wants. pctx belongs to ctx and is freed with it.
            EVP_DigestSignInit(ctx, &pctx, EVP_sha256(), nullptr, key_);
            if (kind_ == RsaPss) {
                // The PSS padding must be set before the salt length, which is accepted only in
                // that mode. The salt is as long as the digest, 32 bytes for SHA-256.
                EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING);
                EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST);
            }
        }
        size_t len = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
        // The first call, with a null buffer, asks for the largest possible length; the second
        // signs and sets the length used. Ed25519 gives 64 bytes, a 2048-bit RSA key 256.
        EVP_DigestSign(ctx, nullptr, &len, in, size_t(data.size()));
        QByteArray sig(qsizetype(len), '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len, in, size_t(data.size()));
        sig.resize(qsizetype(len));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    Kind kind_;
    EVP_PKEY* key_ = nullptr;
};

// Stands in for the real launcher: it notes the program and the working folder, runs nothing and
// returns answer, so a test can play a failed start. The arguments are not recorded.
class RecordingLauncher final : public platform::ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList&, const QString& workingDirectory) override {
        started << program;
        folders << workingDirectory;
        return answer;
    }
    QStringList started, folders;
    bool answer = true;
};

// Doubles as the base of the signature's path, which is this one with ".sig" appended.
const QString kSetupPath = QStringLiteral("/quillmont_setup.exe");
const QString kPrefix = QStringLiteral("Error when downloading new version: ");

class ForcedUpdateTest : public ::testing::Test {
protected:
    // Certificate and signing key are made once for the suite; host, launcher, folder and events
    // are new for each test. The certificate is made inside certDir, so that directory has to last
    // until the final host has loaded its files.
    static void SetUpTestSuite() {
        certDir = new QTemporaryDir;
        cert = testing_support::makeTestCertificate(certDir->path());
        key = new SigningKey(SigningKey::Ed25519);
    }
    static void TearDownTestSuite() {
        delete key;
        delete certDir;
    }
    void SetUp() override {
        platform::setProcessLauncher(&launcher);
        // The host must be up before settings.url is filled in, since its port is not known
        // earlier. The program folder is merely named here, not created.
        host = std::make_unique<UpdateHost>(cert);
        settings.url = host->url(kSetupPath);
        settings.caFile = cert.caFile;
        settings.publicKeyFile = key->writePublic(dir.filePath("update_key.pem"));
        settings.folder = dir.filePath("program");
        settings.timeoutMs = 10000;
    }
    // The launcher is a member of the fixture and is destroyed right after this, so the global
    // pointer to it has to be withdrawn first.
    void TearDown() override { platform::setProcessLauncher(nullptr); }

    // The two files are published in separate steps, so call this while no download is running; a
    // client in between could get a new setup with an old signature.
    void publishSigned(const QByteArray& setup) {
        host->publish(kSetupPath, setup);
        host->publish(kSetupPath + ".sig", key->sign(setup));
    }
    // The callbacks capture the fixture and append to events, so the list shows the order in which
    // they were called. The returned hooks must not outlive the test.
    update::UpdateHooks hooks(int instances) {
        update::UpdateHooks h;
        h.instanceCount = [instances] { return instances; };
        h.showNotice = [this] { events << "show"; };
        h.hideNotice = [this] { events << "hide"; };
        h.closeProgram = [this] { events << "close"; };
        return h;
    }
    // Files in the setup folder (temporary files included).
    QStringList folderFiles() const { return QDir(settings.folder).entryList(QDir::Files | QDir::Hidden); }

    static inline QTemporaryDir* certDir = nullptr;
    static inline testing_support::TestCertificate cert;
    static inline SigningKey* key = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<UpdateHost> host;
    update::UpdateSettings settings;
    RecordingLauncher launcher;
    QStringList events;
};

} // namespace forced_update_test

using forced_update_test::ForcedUpdateTest;
using forced_update_test::SigningKey;
using forced_update_test::UpdateHost;
using forced_update_test::kPrefix;
using forced_update_test::kSetupPath;
using testing_support::fakes;

TEST(ForcedUpdateSignature, AcceptsOnlyAnUnalteredSignatureOfTheConfiguredKey) {
    QTemporaryDir dir;
    // The length is given because the data contains a zero byte: 20 characters of text and 3
    // binary bytes make 23. Without it the array would end before the zero.
    const QByteArray data("setup program bytes \x00\x01\x02", 23);
    SigningKey ed(SigningKey::Ed25519), other(SigningKey::Ed25519), pss(SigningKey::RsaPss), pkcs1(SigningKey::RsaPkcs1);
    const QString edKey = ed.writePublic(dir.filePath("ed.pem"));
    const QString pssKey = pss.writePublic(dir.filePath("pss.pem"));
    const QString pkcs1Key = pkcs1.writePublic(dir.filePath("pkcs1.pem"));
    QFile garbage(dir.filePath("garbage.pem"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Has the PEM frame but no key inside, so the file opens and the parsing is what fails.
    garbage.write("-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    garbage.close();

    QByteArray flipped = ed.sign(data);
    // Changes one bit; the length stays at 64, so the signature is refused for its content and not
    // its size.
    flipped[5] = char(flipped[5] ^ 0x01);
    QByteArray alteredData = data;
    alteredData[0] = 'S';
    using update::SignatureStatus;
    struct Case { const char* what; QByteArray data, sig; QString key; SignatureStatus want; };
    // Two kinds of refusal are kept apart: Invalid means a usable key did not confirm the
    // signature, NoKey that there was no key to check with. The last three cases carry a good
    // signature and still must give NoKey.
    const Case cases[] = {
        {"Ed25519 signature", data, ed.sign(data), edKey, SignatureStatus::Valid},
        {"RSA-PSS over SHA-256", data, pss.sign(data), pssKey, SignatureStatus::Valid},
        {"altered data", alteredData, ed.sign(data), edKey, SignatureStatus::Invalid},
        {"altered signature", data, flipped, edKey, SignatureStatus::Invalid},
        {"truncated signature", data, ed.sign(data).left(63), edKey, SignatureStatus::Invalid},
        {"empty signature", data, QByteArray(), edKey, SignatureStatus::Invalid},
        {"another publisher's key", data, other.sign(data), edKey, SignatureStatus::Invalid},
        {"RSA without PSS padding", data, pkcs1.sign(data), pkcs1Key, SignatureStatus::Invalid},
        {"no key configured", data, ed.sign(data), QString(), SignatureStatus::NoKey},
        {"missing key file", data, ed.sign(data), dir.filePath("none.pem"), SignatureStatus::NoKey},
        {"unreadable key file", data, ed.sign(data), garbage.fileName(), SignatureStatus::NoKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update::VerifyDetachedSignature(c.data, c.sig, c.key), c.want) << c.what;
}

TEST(ForcedUpdateSignature, IsDueOnlyForAnotherVersionWithTheSwitchOn) {
    ROptions o;
    o.Version_c2 = QStringLiteral("2023.11.3");
    // The switch is compared in its enciphered form, so the test has to pass it through Encipher
    // as well.
    o.ForceNewVersion = Encipher(QStringLiteral("tssOn"));
    EXPECT_TRUE(update::IsForcedUpdateDue(o, QStringLiteral("2023.11.2")));
    EXPECT_FALSE(update::IsForcedUpdateDue(o, QStringLiteral("2023.11.3")));
    o.ForceNewVersion = Encipher(QStringLiteral("tssOff"));
    EXPECT_FALSE(update::IsForcedUpdateDue(o, QStringLiteral("2023.11.2")));
    o.ForceNewVersion = QStringLiteral("tssOn");  // stored in clear: not the enciphered switch
    EXPECT_FALSE(update::IsForcedUpdateDue(o, QStringLiteral("2023.11.2")));
    // Not due: the check does nothing at all.
    EXPECT_FALSE(update::CheckNewVersion(o, QStringLiteral("2023.11.2"), update::UpdateSettings{}).has_value());
    // The settings passed above are empty, so an attempted update would have had a failure to
    // report; the absence of a dialog shows that none was tried.
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
}

TEST(NewVersion, OneMonthAfterTheReleaseOfAnotherVersion) {
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* published;
        const char* released;
        QString expected;
    };
    // The expected value is the release date plus one calendar month, in the locale's short
    // format. 31.1.2026 gives 28.2.2026 because February has no 31st. A date that cannot be read
    // gives an empty string, and "-1" means that the published version equals the running one,
    // "0.1".
    const Case cases[] = {
        {"2026.2.0", "1.1.2026", german.toString(QDate(2026, 2, 1), QLocale::ShortFormat)},
        {"2026.2.0", "31.1.2026", german.toString(QDate(2026, 2, 28), QLocale::ShortFormat)},   // end of month
        {"2026.2.0", "15.12.2025", german.toString(QDate(2026, 1, 15), QLocale::ShortFormat)},  // into the next year
        {"2026.2.0", "30.2.2026", QString()},                                                   // no such day
        {"2026.2.0", "", QString()},
        {"2026.2.0", "1/1/2026", QString()},
        {"0.1", "1.1.2026", QStringLiteral("-1")},   // the running version
    };
    for (const Case& c : cases) {
        ROptions o;
        o.Version_c2 = QString::fromLatin1(c.published);
        o.Version_c3 = QString::fromLatin1(c.released);
        EXPECT_EQ(update::IsNewVersion(o, QStringLiteral("0.1"), german), c.expected) << c.released;
    }
}

TEST_F(ForcedUpdateTest, SignedSetupIsKeptAndStartedAtExitOfTheOnlyInstance) {
    // 21 bytes of script and 300000 of filler, far more than one TLS record holds, so the body has
    // to be put together from many reads.
    const QByteArray setup = QByteArray("#!/bin/sh\necho setup\n") + QByteArray(300000, 'x');
    publishSigned(setup);

    ROptions o;
    o.Version_c2 = QStringLiteral("2023.11.3");
    o.ForceNewVersion = Encipher(QStringLiteral("tssOn"));
    const auto outcome = update::CheckNewVersion(o, QStringLiteral("2023.11.2"), settings, hooks(1));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->status, update::UpdateStatus::Downloaded);
    EXPECT_TRUE(outcome->newVersionMark);
    // The notice is taken down before the program is asked to close.
    EXPECT_EQ(events, QStringList({"show", "hide", "close"}));
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    // One request for each file, the setup before its signature.
    EXPECT_EQ(host->requests(), QStringList({kSetupPath, kSetupPath + ".sig"}));

    QFile stored(settings.setupPath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), setup);
    // Only the setup and its signature: no temporary file is left behind.
    EXPECT_EQ(folderFiles(), QStringList({"quillmont_setup.exe", "quillmont_setup.exe.sig"}));

    // The file is checked again at this point, as the test with a setup changed on disk shows; a
    // stored setup is not started on the strength of the earlier download.
    EXPECT_EQ(update::StartSetupAtExit(true, settings, [] { return 1; }), update::LaunchStatus::Started);
    EXPECT_EQ(launcher.started, QStringList{settings.setupPath()});
    EXPECT_EQ(launcher.folders, QStringList{settings.folder});
    EXPECT_TRUE(QFile::permissions(settings.setupPath()) & QFileDevice::ExeOwner);

    // The launcher's failure leaves the process running (the caller decides).
    launcher.answer = false;
    EXPECT_EQ(update::StartSetupAtExit(true, settings, [] { return 1; }), update::LaunchStatus::StartFailed);
    // Without the mark nothing is started, even with a setup present.
    launcher.started.clear();
    EXPECT_EQ(update::StartSetupAtExit(false, settings, [] { return 1; }), update::LaunchStatus::NotMarked);
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(ForcedUpdateTest, WithASecondInstanceNothingIsDownloadedOrStarted) {
    publishSigned("setup");
    const auto outcome = update::RunForcedUpdate(settings, hooks(2));
    EXPECT_EQ(outcome.status, update::UpdateStatus::OtherInstanceRunning);
    EXPECT_TRUE(outcome.newVersionMark);           // this instance closes
    EXPECT_EQ(events, QStringList{"close"});       // no notice
    // No request at all means the instances are counted before the host is contacted.
    EXPECT_TRUE(host->requests().isEmpty());
    EXPECT_FALSE(QFile::exists(settings.setupPath()));

    // A setup from an earlier run is not started while another instance runs.
    ASSERT_EQ(update::DownloadSetup(settings).status, update::DownloadStatus::Stored);
    EXPECT_EQ(update::StartSetupAtExit(true, settings, [] { return 2; }), update::LaunchStatus::OtherInstanceRunning);
    EXPECT_TRUE(launcher.started.isEmpty());
    // Another running instance is no reason to delete the setup; it stays for a later exit.
    EXPECT_TRUE(QFile::exists(settings.setupPath()));
}

TEST_F(ForcedUpdateTest, UnsignedOrAlteredDownloadIsDeletedNeverStartedAndTheUserIsTold) {
    const QByteArray setup("the new setup");
    QByteArray tampered = setup;
    tampered[0] = 'T';
    SigningKey stranger(SigningKey::Ed25519);
    // A missing optional leaves the .sig path unpublished, so the host answers 404; an empty array
    // is published and answered with 200 and no bytes. Both must end as BadSignature.
    struct Case { const char* what; QByteArray served; std::optional<QByteArray> signature; };
    const Case cases[] = {
        {"no signature published", setup, std::nullopt},
        {"setup altered after signing", tampered, key->sign(setup)},
        {"signed by another key", setup, stranger.sign(setup)},
        {"empty signature", setup, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case, so the .sig of the case before cannot be found by the next
        // one.
        UpdateHost peer(cert);
        peer.publish(kSetupPath, c.served);
        if (c.signature) peer.publish(kSetupPath + ".sig", *c.signature);
        settings.url = peer.url(kSetupPath);
        // Dialogs and events pile up over the loop, so both are emptied before the counts below
        // are taken.
        fakes().dialogs.clear();
        events.clear();

        const auto outcome = update::RunForcedUpdate(settings, hooks(1));
        EXPECT_EQ(outcome.status, update::UpdateStatus::Failed);
        EXPECT_EQ(outcome.download, update::DownloadStatus::BadSignature);
        EXPECT_FALSE(outcome.newVersionMark);
        EXPECT_EQ(events, QStringList({"show", "hide"}));  // the program is not closed by the update
        const auto shown = fakes().dialogs.messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
        EXPECT_TRUE(shown[0].text.startsWith(kPrefix)) << qPrintable(shown[0].text);
        EXPECT_TRUE(shown[0].text.contains("not signed")) << qPrintable(shown[0].text);
        EXPECT_TRUE(folderFiles().isEmpty()) << qPrintable(folderFiles().join(","));

        // The mark is passed as true although the outcome said false, so the refusal has to come
        // from the check of the files and not from the mark.
        EXPECT_EQ(update::StartSetupAtExit(true, settings, [] { return 1; }), update::LaunchStatus::NotVerified);
        EXPECT_TRUE(launcher.started.isEmpty());
    }
}

TEST_F(ForcedUpdateTest, SetupChangedOnDiskIsDeletedAtExitInsteadOfStarted) {
    publishSigned("the new setup");
    ASSERT_EQ(update::DownloadSetup(settings).status, update::DownloadStatus::Stored);
    QFile f(settings.setupPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The .sig on disk still belongs to the shorter original, so the signature no longer matches.
    // The appended text is not run: the launcher in this fixture just records.
    f.write("\nrm -rf ~\n");
    f.close();
    EXPECT_EQ(update::StartSetupAtExit(true, settings, [] { return 1; }), update::LaunchStatus::NotVerified);
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_FALSE(QFile::exists(settings.setupPath()));
}

TEST_F(ForcedUpdateTest, OfflineNothingIsDownloaded) {
    publishSigned("setup");
    // The host itself is still running and would answer, so the empty request list shows that the
    // connection is tested before the transfer begins.
    fakes().internet.setOnline(false);
    const auto outcome = update::RunForcedUpdate(settings, hooks(1));
    EXPECT_EQ(outcome.status, update::UpdateStatus::Failed);
    EXPECT_EQ(outcome.download, update::DownloadStatus::Offline);
    EXPECT_FALSE(outcome.newVersionMark);
    EXPECT_TRUE(host->requests().isEmpty());
    EXPECT_FALSE(QFile::exists(settings.setupPath()));
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{kPrefix + "no internet connection"});
}

TEST_F(ForcedUpdateTest, TransferFailuresKeepTheOlderSetupAndNameTheCause) {
    // An older verified setup stays as it was whatever the new download does.
    publishSigned("older setup");
    ASSERT_EQ(update::DownloadSetup(settings).status, update::DownloadStatus::Stored);
    // The newer setup is correctly signed, so each failure below comes from the case's own change.
    // Its 4096 bytes are also what exceeds the 1000-byte limit.
    publishSigned(QByteArray(4096, 'n'));

    using update::DownloadStatus;
    struct Case { const char* what; std::function<void(update::UpdateSettings&)> change; DownloadStatus want; };
    const Case cases[] = {
        {"not published", [&](auto& s) { s.url = host->url("/missing.exe"); }, DownloadStatus::HttpError},
        {"larger than allowed", [](auto& s) { s.maxBytes = 1000; }, DownloadStatus::TooLarge},
        {"host certificate not trusted", [](auto& s) { s.caFile.clear(); }, DownloadStatus::TransferFailed},
        {"plain HTTP refused", [&](auto& s) { s.url.replace("https:", "http:"); }, DownloadStatus::NotConfigured},
        {"no address", [](auto& s) { s.url.clear(); }, DownloadStatus::NotConfigured},
        {"no signing key", [&](auto& s) { s.publicKeyFile = dir.filePath("none.pem"); }, DownloadStatus::NoPublicKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each change is made to a copy, so the cases do not add up and settings still points to
        // the older setup.
        update::UpdateSettings s = settings;
        c.change(s);
        const update::DownloadResult r = update::DownloadSetup(s);
        EXPECT_EQ(r.status, c.want);
        EXPECT_FALSE(r.error.isEmpty());
        QFile f(settings.setupPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("older setup"));
        // Shows both that the older signature is still there and that the failed download left no
        // temporary file. The list compares equal because entryList sorts by name.
        EXPECT_EQ(folderFiles(), QStringList({"quillmont_setup.exe", "quillmont_setup.exe.sig"}));
    }
    // Without a usable signing key nothing is even requested.
    const qsizetype before = host->requests().size();
    update::UpdateSettings keyless = settings;
    keyless.publicKeyFile.clear();
    EXPECT_EQ(update::DownloadSetup(keyless).status, DownloadStatus::NoPublicKey);
    EXPECT_EQ(host->requests().size(), before);

    // A failed transfer is a plain message box with the reason.
    settings.url = host->url("/missing.exe");
    const auto outcome = update::RunForcedUpdate(settings, hooks(1));
    EXPECT_FALSE(outcome.newVersionMark);
    const auto shown = fakes().dialogs.messages();
    // One box in total: the direct DownloadSetup calls above return their error in the result and
    // show nothing, while RunForcedUpdate tells the user.
    ASSERT_EQ(shown.size(), 1);
    // A transfer that fails is shown as Information, whereas a bad signature is shown as Error in
    // the test of altered downloads.
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Information);
    EXPECT_TRUE(shown[0].text.startsWith(kPrefix + "the update host answered")) << qPrintable(shown[0].text);
}
