#pragma once
// The account settings' camera test: the camera's picture on the "Camera"
// tab and the camera settings (device, resolution, image properties) on the
// "Settings" tab, with the same camera layer and settings panel as the
// verification's capture page; nothing is captured or stored. Without any
// camera the lists stay empty and disabled and nothing else happens.
#include "platform/camera.h"

#include <QWidget>
#include <memory>

class QTabWidget;

namespace platform {
class CameraPreview;
class CameraSettingsPanel;
}

class CameraTestView : public QWidget {
public:
    explicit CameraTestView(QWidget* parent = nullptr);
    ~CameraTestView() override;

    QTabWidget* tabs = nullptr;                  // "Camera", "Settings"
    platform::CameraPreview* Preview = nullptr;
    platform::CameraSettingsPanel* Settings = nullptr;

    // Lists the cameras and starts the chosen (or first) one with its last
    // 640 x 480 format; logs nothing (the host logs the opening).
    void Start();
    // Switches the camera off (the page keeps its lists).
    void Stop();
    bool isActive() const;
    int cameraCount() const;

private:
    std::unique_ptr<platform::Camera> camera_;
};
