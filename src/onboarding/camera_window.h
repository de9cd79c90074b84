#pragma once
// The camera window (TForm59): the camera's picture with "Take a selfie" and
// "Show a selfie" on its camera card and the camera settings on its settings
// card, switched by the side commands "Camera" and "Settings"; "Close" turns
// the camera off. A picture taken here is only shown, never saved or stored.
// Created at start-up like every window; no command of the program opens it.
#include "platform/window_base.h"

#include <QImage>
#include <memory>

class QStackedWidget;
class TForm25;

namespace platform {
class Camera;
class CameraPreview;
class CameraSettingsPanel;
}

class TForm59 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm59(QWidget* parent = nullptr);
    ~TForm59() override;

    platform::MenuEntry cameraEntry, settingsEntry, closeEntry;  // the side panel
    platform::MenuEntry Take, Show;                              // the camera card's bar
    QStackedWidget* Cards = nullptr;
    QWidget* CameraCard = nullptr;
    platform::CameraPreview* PanelCenter = nullptr;
    platform::CameraSettingsPanel* Settings = nullptr;
    QImage snapshot;  // the picture taken

    void Label4Click();    // Camera
    void Label28Click();   // Settings
    void Label140Click();  // Close
    void Label5Click();    // Take a selfie
    void Label6Click();    // Show a selfie
    platform::Camera* camera() const { return camera_.get(); }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void cameraOff();
    std::unique_ptr<platform::Camera> camera_;
    TForm25* preview_ = nullptr;
};
