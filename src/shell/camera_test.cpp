/*
 * Puts a camera preview and its settings panel on two tabs and switches the camera on and off.
 * Start() may be called repeatedly: it stops what runs, creates and attaches the camera on first
 * use, then lets the panel set its track bars, list the devices and apply the selected one, in
 * that order.
 */
#include "shell/camera_test.h"

#include "platform/camera_panel.h"

#include <QBoxLayout>
#include <QTabWidget>

CameraTestView::CameraTestView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CameraTest"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabWidget(this);
    tabs->setTabPosition(QTabWidget::South);
    Preview = new platform::CameraPreview(tabs);
    Settings = new platform::CameraSettingsPanel(tabs);
    tabs->addTab(Preview, QStringLiteral("Camera"));
    tabs->addTab(Settings, QStringLiteral("Settings"));
    column->addWidget(tabs, 1);
}

// Stopping here works because the child widgets and camera_ still exist while the destructor body
// runs.
CameraTestView::~CameraTestView() { Stop(); }

void CameraTestView::Start() {
    Stop();
    if (!camera_) {
        camera_ = platform::makeCamera();
        Settings->attach(camera_.get(), Preview);
    }
    tabs->setCurrentIndex(0);
    Settings->SetTrackBars();
    Settings->SetDevices();
    Settings->ComboBoxCameraChange();
}

void CameraTestView::Stop() {
    // Before the first Start() no camera is attached to the panel, so there is nothing to stop.
    if (camera_) Settings->Stop();
}

bool CameraTestView::isActive() const { return camera_ && camera_->isActive(); }

int CameraTestView::cameraCount() const { return Settings->ComboBoxCamera->count(); }
