/*
 * Drives the camera page that takes a selfie, records five head-movement frames and sends them
 * with the wizard's record. "Finish verification" starts Timer1, which hands over to Timer2;
 * Timer2 fills Movement and then calls FinishVerification, which stores everything through
 * UpdateVerificationData. The selfie travels through a file: SavePhoto writes it and the upload
 * reads it back by ProfilePhotoPath. FormShow must run before the commands, since it creates the
 * camera and resets what an earlier visit left.
 */
#include "onboarding/selfie_capture_frame.h"

#include "core/busy_window.h"
#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/identity_checks.h"
#include "onboarding/photo_preview_window.h"
#include "onboarding/verification_decision.h"
#include "platform/camera_panel.h"
#include "platform/seams.h"
#include "platform/named_waits.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

namespace {

// Gives a null image for empty bytes and for bytes that don't decode, so callers need only test
// isNull().
QImage fromJpeg(const QByteArray& bytes) { return bytes.isEmpty() ? QImage() : QImage::fromData(bytes, "JPG"); }

// Falls back to a hidden folder in the home directory when the platform names no writable data
// location.
QString defaultPhotoFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.quillmont");
    return base + QStringLiteral("/profile-photos");
}

} // namespace

// The default also covers a lost connection. Stored and Moved would land there too, but
// FinishVerification deals with both before asking for a text.
QString TFrame167::UploadRefusal(verification::UploadStatus status) {
    switch (status) {
    case verification::UploadStatus::NoSelfie:
        return QStringLiteral("Your selfie could not be saved. Please, take a selfie again");
    case verification::UploadStatus::NoFrames:
        return QStringLiteral("The pictures of Your head movement could not be taken. Please, check the camera and "
                              "finish verification again");
    case verification::UploadStatus::Busy:
        return db::BusyText();
    default:
        return QStringLiteral("Your identity verification request could not be sent. Please, try again");
    }
}

QString TFrame167::InstructionText() {
    return QStringLiteral("Look into the camera and take clear selfie of Your face next to government ID in Your left");
}

QString TFrame167::CountdownText() {
    return QStringLiteral("Put Your hand with ID document down, do not move your shoulders and turn your head "
                          "clockwise during the countdown");
}

TFrame167::TFrame167(const QString& componentName, QWidget* parent) : QWidget(parent) {
    setObjectName(componentName);
    auto* column = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setTabPosition(QTabWidget::South);
    auto* cameraTab = new QWidget(tabs);
    auto* cameraColumn = new QVBoxLayout(cameraTab);
    PanelCenter = new platform::CameraPreview(cameraTab);
    // A layout on the preview itself lets the countdown panel float centred over the picture.
    auto* overlay = new QGridLayout(PanelCenter);
    CountdownPanel = new QWidget(PanelCenter);
    CountdownPanel->setObjectName(QStringLiteral("CountdownPanel"));
    CountdownPanel->setStyleSheet(QStringLiteral("background-color: rgb(55, 191, 189); color: black;"));
    auto* countdown = new QVBoxLayout(CountdownPanel);
    countdownText = new QLabel(CountdownPanel);
    countdownText->setWordWrap(true);
    countdown->addWidget(countdownText);
    ProgressBar1 = new QProgressBar(CountdownPanel);
    // The bar's value doubles as the frame counter: 5 to 1 are frames still to take, 0 means done.
    // Changing this range also means changing Label9Click, Timer2Timer and the size of Movement.
    ProgressBar1->setRange(0, 5);
    ProgressBar1->setTextVisible(false);
    countdown->addWidget(ProgressBar1);
    CountdownPanel->setMaximumWidth(420);
    CountdownPanel->hide();
    overlay->addWidget(CountdownPanel, 0, 0, Qt::AlignCenter);
    cameraColumn->addWidget(PanelCenter, 1);
    Panel1 = new QWidget(cameraTab);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bar = new QVBoxLayout(Panel1);
    instruction = new QLabel(InstructionText(), Panel1);
    instruction->setObjectName(QStringLiteral("Instruction"));
    instruction->setWordWrap(true);
    bar->addWidget(instruction);
    auto* commands = new QHBoxLayout;
    Take = platform::makeMenuEntry(Panel1, QStringLiteral("Image5"), QStringLiteral("Label5"),
                                   QStringLiteral("Take a selfie"), commands);
    Show = platform::makeMenuEntry(Panel1, QStringLiteral("Image6"), QStringLiteral("Label6"),
                                   QStringLiteral("Show a selfie"), commands);
    Finish = platform::makeMenuEntry(Panel1, QStringLiteral("Image9"), QStringLiteral("Label9"),
                                     QStringLiteral("Finish verification"), commands);
    Cancel = platform::makeMenuEntry(Panel1, QStringLiteral("Image140"), QStringLiteral("Label140"),
                                     QStringLiteral("Cancel"), commands);
    commands->addStretch(1);
    // Each command keeps its place while hidden (Finish before the first
    // picture, Take and Cancel during the countdown): none moves under the mouse.
    for (const platform::MenuEntry* e : {&Take, &Show, &Finish, &Cancel}) {
        platform::keepPlaceWhenHidden(e->image);
        platform::keepPlaceWhenHidden(e->caption);
    }
    bar->addLayout(commands);
    cameraColumn->addWidget(Panel1);
    Settings = new platform::CameraSettingsPanel(tabs);
    tabs->addTab(cameraTab, QStringLiteral("Camera"));
    tabs->addTab(Settings, QStringLiteral("Settings"));
    column->addWidget(tabs, 1);

    connect(Take.caption, &platform::ClickLabel::clicked, this, [this] { Label5Click(); });
    connect(Show.caption, &platform::ClickLabel::clicked, this, [this] { Label6Click(); });
    connect(Finish.caption, &platform::ClickLabel::clicked, this, [this] { Label9Click(); });
    connect(Cancel.caption, &platform::ClickLabel::clicked, this, [this] { Label140Click(); });
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    // "Take" follows the camera's running state as the settings panel reports it, so it stays
    // disabled until a picture can be expected.
    Settings->onRunning = [this](bool on) { Take.setEnabled(on); };
    Take.setEnabled(false);
    Show.setEnabled(false);
    Finish.setVisible(false);
}

// Capture is halted here because camera_ is destroyed with the members, before the QWidget base
// deletes the child panels and timers.
TFrame167::~TFrame167() {
    Timer1->stop();
    Timer2->stop();
    if (camera_) camera_->setActive(false);
}

// Timer1 covers the lead-in and Timer2 the frames; both must be asked to know whether a run is in
// progress.
bool TFrame167::countdownRunning() const { return Timer1->isActive() || Timer2->isActive(); }

// Brings the page to its starting state on every visit. The camera object is made on the first one
// and kept, so the settings panel is attached just once.
void TFrame167::FormShow() {
    if (!camera_) {
        camera_ = platform::makeCamera();
        Settings->attach(camera_.get(), PanelCenter);
    }
    Settings->SetTrackBars();
    countdownText->setText(CountdownText());
    Take.setEnabled(false);
    platform::logActivity(QStringLiteral("Verification - Camera window opened"));
    Take.setVisible(true);
    Show.setEnabled(false);
    Finish.setVisible(false);
    Cancel.setVisible(true);
    CountdownPanel->hide();
    // A countdown left over from an earlier visit must not go on to send a request.
    Timer1->stop();
    Timer2->stop();
    tabs->setCurrentIndex(0);
    // Forgetting both picture and path makes the investor take a new selfie; "Show" and "Finish"
    // were turned off above to match.
    snapshot = QImage();
    ProfilePhotoPath.clear();
    // The device list has to be filled before the selected camera is applied.
    Settings->SetDevices();
    Settings->ComboBoxCameraChange();
}

// A failed grab returns before snapshot is touched, so an earlier selfie and its file survive it.
void TFrame167::Label5Click() {
    if (!camera_ || !Take.isEnabled()) return;
    platform::logActivity(QStringLiteral("Verification - Camera - Take selfie command"));
    const QImage picture = fromJpeg(camera_->currentJpeg(100));
    if (picture.isNull()) return;
    snapshot = picture;
    // The result is not used: a failed save shows its own box and leaves ProfilePhotoPath empty,
    // while the picture can still be shown.
    SavePhoto();
    Finish.setVisible(true);
    Show.setEnabled(true);
}

// Writes the selfie to one fixed file name, so a retake replaces the earlier file.
// ProfilePhotoPath is set only after every byte was accepted; an empty path therefore means there
// is no usable file.
bool TFrame167::SavePhoto() {
    // Cleared first, so that a failure below can't leave the path pointing to the previous selfie
    // as if it were this one.
    ProfilePhotoPath.clear();
    if (snapshot.isNull()) return false;
    const QString folder = context.photoFolder.isEmpty() ? defaultPhotoFolder() : context.photoFolder;
    QDir dir;
    if (!dir.mkpath(folder)) {
        platform::ShowError(QStringLiteral("Failed to create directory: ") + folder + QStringLiteral("."));
        return false;
    }
    // The folder is narrowed to its owner before the picture is written into it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = QDir(folder).filePath(QStringLiteral("photo1.jpeg"));
    const QByteArray bytes = verification::Jpeg(snapshot);
    QFile file(path);
    // A short write counts as failure, as does a picture that gave no JPEG bytes.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        platform::ShowError(QStringLiteral("Failed to save the selfie: ") + file.errorString() + QStringLiteral("."));
        return false;
    }
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ProfilePhotoPath = path;
    return true;
}

void TFrame167::Label6Click() {
    if (!Show.isEnabled() || snapshot.isNull()) return;
    platform::logActivity(QStringLiteral("Verification - Camera - Show selfie command"));
    // Made on first use and then reused; as a child of this frame it is deleted with it.
    if (!preview) preview = new TForm25(this);
    const platform::CameraFormat f = camera_ ? camera_->format() : platform::CameraFormat{};
    preview->ShowPicture(snapshot, QSize(f.width, f.height));
    platform::ExecModal(preview);
}

// Starts the countdown. The guard ignores clicks before a selfie exists and during a run, which
// would otherwise restart the timing halfway.
void TFrame167::Label9Click() {
    if (Finish.caption->isHidden() || countdownRunning()) return;
    Cancel.setVisible(false);
    // Frames of an earlier run are dropped, so they can't be mixed with the new ones.
    for (QImage& m : Movement) m = QImage();
    Take.setVisible(false);
    CountdownPanel->show();
    Timer2->stop();
    Timer1->start();
    // Full bar: five frames to go.
    ProgressBar1->setValue(5);
}

// Timer1 repeats by nature, so stopping it makes it a single 5-second delay. The first frame comes
// one Timer2 interval later, about 6 seconds after the click.
void TFrame167::Timer1Timer() {
    Timer1->stop();
    Timer2->start();
}

// Takes one frame per tick and counts the bar down, so slots fill from the back. At value 5 the
// frame goes to Movement[4], at value 1 to Movement[0]; the latest frame is thus the first in the
// array. The sixth tick finds 0 and ends the run, about 11 seconds after the click.
void TFrame167::Timer2Timer() {
    if (ProgressBar1->value() > 0) {
        const int index = ProgressBar1->value();
        // A frame that can't be had leaves a null image in its slot and the countdown goes on.
        Movement[size_t(index - 1)] = camera_ ? fromJpeg(camera_->currentJpeg(100)) : QImage();
        ProgressBar1->setValue(index - 1);
        return;
    }
    // Stopped before the upload and its message boxes, so that no further tick enters here while
    // they are open.
    Timer2->stop();
    CountdownPanel->hide();
    // The countdown's end finishes the verification the investor started: a
    // command that writes (the pictures and the request stored).
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!context.database || context.database->CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Verification - Camera - Finish verification command"));
    FinishVerification();
}

// Turns the camera off, uploads, then either closes the host window or returns to the preview for
// another try. Stored and Moved both close it; every other status keeps the selfie and restarts
// the camera.
void TFrame167::FinishVerification() {
    CountdownPanel->hide();
    if (camera_) camera_->setActive(false);
    verification::UploadStatus status;
    {
        // The inner block ends the busy scope before any message box is shown.
        BusyScope busy(context.forms ? context.forms->get<TForm58>() : nullptr);
        status = UpdateVerificationData();
    }
    if (status == verification::UploadStatus::Moved) {
        // A request was sent from another window or client meanwhile (or
        // already answered): nothing of this run was stored, and the wizard
        // cannot send another. The investor reads the state as it is.
        const auto investor = context.state->Investor.snapshot();
        platform::ShowInfo(verification::stateNowText(investor->IsVerified, context.state->sc.snapshot()->TR));
        if (context.closeHost) context.closeHost();
        return;
    }
    if (status != verification::UploadStatus::Stored) {
        platform::ShowError(UploadRefusal(status));
        backToPreview();
        return;
    }
    platform::ShowInfo(QStringLiteral("We turned off Your camera. Your identity verification request has been sent. "
                                      "Please, wait for answer. Thank You"));
    if (context.closeHost) context.closeHost();
}

// Undoes what Label9Click and the upload changed: the hidden commands return, "Finish" only if a
// selfie is held, and the camera starts again.
void TFrame167::backToPreview() {
    Take.setVisible(true);
    Cancel.setVisible(true);
    Finish.setVisible(!snapshot.isNull());
    Settings->StartDevice();
}

// Collects the upload, stores it and updates the session only according to the outcome. Nothing in
// the wizard's record or the session changes unless the status is Stored or Moved.
verification::UploadStatus TFrame167::UpdateVerificationData() {
    using verification::UploadStatus;
    if (!context.database || !context.state || !context.record) return UploadStatus::NoConnection;
    if (context.database->CheckConnection() != 1) return UploadStatus::NoConnection;
    verification::UploadData data;
    // Without a saved or readable file selfieJpeg stays empty and is passed on like that;
    // UploadVerification's status decides what follows.
    if (!ProfilePhotoPath.isEmpty()) {
        QFile file(ProfilePhotoPath);
        if (file.open(QIODevice::ReadOnly)) data.selfieJpeg = file.readAll();
    }
    data.movement = Movement;
    // Works on a copy: the wizard's own record gets the selfie path only once the upload is
    // stored.
    data.record = *context.record;
    data.record.Selfie = ProfilePhotoPath;
    data.today = identity::DateText(platform::Now().date());
    data.depositMarker = context.state->sc.snapshot()->TR;
    // Held from before the upload, so the result can be matched to the investor it was sent for.
    const QString login = context.state->Investor.snapshot()->login;
    QString now;
    const UploadStatus status = verification::UploadVerification(*context.database, login, data, &now);
    const QString tr = context.state->sc.snapshot()->TR;
    if (status == UploadStatus::Moved) {
        // The session's copy follows the state found, and so do the icons.
        verification::FollowStoredState(*context.state, context.forms, login, now);
        return status;
    }
    if (status != UploadStatus::Stored) return status;
    context.record->Selfie = ProfilePhotoPath;
    context.state->Investor.update([&](RInvestor& r) {
        // Applied only if the same investor is still the current one.
        if (r.login == login) verification::ApplyUpload(r, data);
    });
    if (context.forms) verification::ShowStateIcons(*context.forms, context.state->Investor.snapshot()->IsVerified, tr);
    return status;
}

// The host is closed last, after the camera is off and the investor has read the message.
void TFrame167::Label140Click() {
    platform::logActivity(QStringLiteral("Verification - Camera - Cancel command"));
    CameraOff();
    platform::ShowInfo(QStringLiteral("We turned off Your camera. Your identity verification request has been canceled."));
    if (context.closeHost) context.closeHost();
}

// Usable with or without a countdown. A running one is cut short, its frames are dropped and the
// commands it hid come back; the camera is stopped either way.
void TFrame167::CameraOff() {
    if (countdownRunning()) {
        Timer1->stop();
        Timer2->stop();
        CountdownPanel->hide();
        Take.setVisible(true);
        Cancel.setVisible(true);
        for (QImage& m : Movement) m = QImage();
    }
    Settings->Stop();
}
