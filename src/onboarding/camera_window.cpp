/*
 * Runs a camera preview from which the user can take one picture and look at it. Two cards share
 * the window: the preview with its commands, and a settings panel that drives the camera through
 * the pointer given to it by attach(). The camera is made at the first showing and kept for later
 * ones; closing the window stops it without destroying it. Label5Click() fills `snapshot`, which
 * Label6Click() then passes to a modal preview window. Whether those two commands work depends on
 * their enabled state, which the panel's onRunning callback and the opening of the window control.
 */
#include "onboarding/camera_window.h"
#include "platform/named_waits.h"

#include "onboarding/photo_preview_window.h"
#include "platform/camera.h"
#include "platform/camera_panel.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>
#include <QStackedWidget>

TForm59::TForm59(QWidget* parent) : platform::WindowBase(QStringLiteral("Form59"), parent) {
    setClientSize(904, 583);
    auto* row = new QHBoxLayout(body());
    auto* side = new QVBoxLayout;
    side->setContentsMargins(8, 12, 8, 12);
    cameraEntry = platform::makeMenuEntry(body(), QStringLiteral("Image4"), QStringLiteral("Label4"),
                                          QStringLiteral("Camera"), side);
    settingsEntry = platform::makeMenuEntry(body(), QStringLiteral("Image28"), QStringLiteral("Label28"),
                                            QStringLiteral("Settings"), side);
    side->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image140"), QStringLiteral("Label140"),
                                         QStringLiteral("Close"), side);
    row->addLayout(side);

    Cards = new QStackedWidget(body());
    Cards->setObjectName(QStringLiteral("CardPanel1"));
    CameraCard = new QWidget(Cards);
    CameraCard->setObjectName(QStringLiteral("Card1"));
    auto* cameraColumn = new QVBoxLayout(CameraCard);
    PanelCenter = new platform::CameraPreview(CameraCard);
    cameraColumn->addWidget(PanelCenter, 1);
    auto* bar = new QHBoxLayout;
    Take = platform::makeMenuEntry(CameraCard, QStringLiteral("Image5"), QStringLiteral("Label5"),
                                   QStringLiteral("Take a selfie"), bar);
    Show = platform::makeMenuEntry(CameraCard, QStringLiteral("Image6"), QStringLiteral("Label6"),
                                   QStringLiteral("Show a selfie"), bar);
    bar->addStretch(1);
    cameraColumn->addLayout(bar);
    Settings = new platform::CameraSettingsPanel(Cards);
    Cards->addWidget(CameraCard);
    Cards->addWidget(Settings);
    row->addWidget(Cards, 1);

    connect(cameraEntry.caption, &platform::ClickLabel::clicked, this, [this] { Label4Click(); });
    connect(settingsEntry.caption, &platform::ClickLabel::clicked, this, [this] { Label28Click(); });
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, [this] { Label140Click(); });
    connect(Take.caption, &platform::ClickLabel::clicked, this, [this] { Label5Click(); });
    connect(Show.caption, &platform::ClickLabel::clicked, this, [this] { Label6Click(); });
    // The take command follows the running state reported by the panel, so it stays disabled until
    // a camera delivers.
    Settings->onRunning = [this](bool on) { Take.setEnabled(on); };
    Take.setEnabled(false);
    Show.setEnabled(false);
    // The property rows start disabled; the camera itself is made at the first showing.
    Settings->SetTrackBars();
}

// Stopping belongs in the destructor body: right after it camera_ is destroyed, while the settings
// panel that was attached to it lives on until the base class deletes the child widgets.
TForm59::~TForm59() { cameraOff(); }

void TForm59::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    Take.setEnabled(false);
    platform::logActivity(QStringLiteral("Camera window opened"));
    platform::RunEvents();
    // A picture from an earlier opening stays in `snapshot`, but this keeps it from being shown
    // until a new one is taken.
    Show.setEnabled(false);
    Label4Click();
    // The panel has to be attached before the device calls below, and once is enough because the
    // camera outlives a close.
    if (!camera_) {
        camera_ = platform::makeCamera();
        Settings->attach(camera_.get(), PanelCenter);
    }
    Settings->SetDevices();
    Settings->ComboBoxCameraChange();
}

void TForm59::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // If the base class refuses the close, the window stays open and so the camera must keep
    // running.
    if (!e->isAccepted()) return;
    cameraOff();
    platform::RunEvents();
}

void TForm59::cameraOff() {
    if (camera_) Settings->Stop();
}

void TForm59::Label4Click() { Cards->setCurrentWidget(CameraCard); }

void TForm59::Label28Click() { Cards->setCurrentWidget(Settings); }

void TForm59::Label140Click() {
    platform::logActivity(QStringLiteral("Camera - Close command"));
    // An accepted close() reaches closeEvent(), which calls cameraOff() again, so Settings->Stop()
    // must bear being called twice in a row.
    cameraOff();
    close();
}

void TForm59::Label5Click() {
    if (!camera_ || !Take.isEnabled()) return;
    platform::logActivity(QStringLiteral("Camera - Take selfie command"));
    const QByteArray jpeg = camera_->currentJpeg(100);
    const QImage picture = jpeg.isEmpty() ? QImage() : QImage::fromData(jpeg, "JPG");
    // An empty or undecodable frame leaves the previous picture and the state of the show command
    // as they were.
    if (picture.isNull()) return;
    snapshot = picture;
    Show.setEnabled(true);
}

void TForm59::Label6Click() {
    if (!Show.isEnabled() || snapshot.isNull()) return;
    platform::logActivity(QStringLiteral("Camera - Show selfie command"));
    // The preview window is made at first use and reused; as a child of this window it is deleted
    // along with it.
    if (!preview_) preview_ = new TForm25(this);
    // If there is no camera, a default-constructed format supplies the size.
    const platform::CameraFormat f = camera_ ? camera_->format() : platform::CameraFormat{};
    preview_->ShowPicture(snapshot, QSize(f.width, f.height));
    platform::ExecModal(preview_);
}
