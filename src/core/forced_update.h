#pragma once
// The forced update: when the service publishes a new version and forces it,
// the single running instance downloads the new setup over HTTPS, keeps it
// only when its detached signature verifies with the configured public key,
// and starts it when the program exits.
//
// Files, in the setup folder (the program's folder unless configured):
//   quillmont_setup.exe       the setup
//   quillmont_setup.exe.sig   its detached signature (Ed25519, or RSA-PSS
//                             over SHA-256), checked again before every start
#include <QByteArray>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace platform { class Config; }
struct ROptions;

namespace update {

// The [update] section of the configuration.
struct UpdateSettings {
    QString url;             // HTTPS address of the setup; the signature is at url + ".sig"
    QString publicKeyFile;   // PEM public key that signs the setup
    QString caFile;          // PEM authorities for the update host; empty: the system store
    QString folder;          // where the setup is kept
    qint64 maxBytes = 256LL * 1024 * 1024;
    int timeoutMs = 300000;

    static UpdateSettings fromConfig(const platform::Config& config);
    static QString setupFileName() { return QStringLiteral("quillmont_setup.exe"); }
    QString setupPath() const;
    QString signaturePath() const;   // setupPath() + ".sig"
    QString signatureUrl() const;    // url + ".sig"
};

// ------------------------------------------------------------ signature

enum class SignatureStatus { Valid, Invalid, NoKey, UnsupportedKey };

// Checks a detached signature of `data` with the PEM public key in
// `publicKeyFile`: Ed25519 keys verify the data itself, RSA keys a PSS
// signature over its SHA-256 digest (any salt length).
SignatureStatus VerifyDetachedSignature(const QByteArray& data, const QByteArray& signature,
                                        const QString& publicKeyFile);

// ------------------------------------------------------------ download

enum class DownloadStatus {
    Stored,          // setup and signature verified and saved
    Offline,         // no internet connection: nothing was requested
    NotConfigured,   // no update address (or not an HTTPS one)
    TransferFailed,  // connection, TLS or time-out failure
    HttpError,       // the host answered with a status other than 200
    TooLarge,        // larger than maxBytes
    BadSignature,    // missing or altered signature: the download was deleted
    NoPublicKey,     // the signing key cannot be read: the download was deleted
    SaveFailed       // the folder is not writable
};

struct DownloadResult {
    DownloadStatus status = DownloadStatus::TransferFailed;
    QString error;   // what went wrong, for "Error when downloading new version: " + error
};

// Downloads the setup and its signature, verifies them and saves both (each
// written to a temporary file then renamed over the old one). A download that
// does not verify never reaches the setup's name; an older setup that was
// there is left as it was.
DownloadResult DownloadSetup(const UpdateSettings& settings);

// ------------------------------------------------------------ the check

// True when the settings name another version than the running one and the
// forced-update switch deciphers to "tssOn".
bool IsForcedUpdateDue(const ROptions& options, const QString& runningVersion);

// When the settings name another version than the running one: the day one
// month after that version's release date (Options.Version_c3, day, month
// and year joined by "."), as a short date text of `locale`; an unreadable
// release date gives an empty text. The same version: "-1".
QString IsNewVersion(const ROptions& options, const QString& runningVersion, const QLocale& locale = QLocale());

// The parts of the forced update that belong to windows and processes.
// Empty members take their defaults.
struct UpdateHooks {
    std::function<int()> instanceCount;   // default: platform::CountOwnInstances
    std::function<void()> showNotice;     // default: show TForm100 and let it paint
    std::function<void()> hideNotice;     // default: close TForm100, let messages run
    std::function<void()> closeProgram;   // minimize the application, close the main window
};

enum class UpdateStatus {
    Downloaded,             // setup stored; the exit step starts it
    OtherInstanceRunning,   // no download; this instance closes without a setup
    Failed                  // message shown; NewVersionMark stays false
};

struct UpdateOutcome {
    UpdateStatus status = UpdateStatus::Failed;
    bool newVersionMark = false;   // the value for the main window's NewVersionMark
    DownloadStatus download = DownloadStatus::TransferFailed;
    QString error;
};

// The forced update. The single instance shows the notice, downloads and
// verifies the setup; on success (or when another instance runs) the mark is
// set and the program is closed. A failure shows "Error when downloading new
// version: " + the reason (an error box when the signature is refused) and
// leaves the mark false; the caller decides whether the program closes.
UpdateOutcome RunForcedUpdate(const UpdateSettings& settings, const UpdateHooks& hooks = {});

// The check of the start-up and of the heartbeat: runs the forced update
// when it is due; nullopt when it is not (the start goes on).
std::optional<UpdateOutcome> CheckNewVersion(const ROptions& options, const QString& runningVersion,
                                             const UpdateSettings& settings, const UpdateHooks& hooks = {});

// ------------------------------------------------------------ exit step

enum class LaunchStatus {
    NotMarked,              // no forced update in this run: nothing to start
    Started,                // the verified setup was started: end the process
    OtherInstanceRunning,   // another instance runs: end without the setup
    NotVerified,            // setup or signature missing or altered: deleted, not started
    StartFailed             // the setup could not be started: the process goes on
};

// The setup part of the exit step. Shows nothing (it may run on the
// shut-down worker's thread). The setup is verified once more right before
// it is started through platform::processLauncher().
LaunchStatus StartSetupAtExit(bool newVersionMark, const UpdateSettings& settings,
                              const std::function<int()>& instanceCount = {});

} // namespace update
