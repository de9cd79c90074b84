#pragma once
// The camera picture of the account settings' camera test: lists the
// cameras (Qt Multimedia), starts the chosen one with the chosen format and
// shows its picture; nothing is captured or stored. Without any camera the
// page says so and nothing else happens.
#include <QCameraDevice>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QCamera;
class QComboBox;
class QLabel;
class QMediaCaptureSession;
class QVBoxLayout;
class QVideoWidget;

class CameraTestView : public QWidget {
    Q_OBJECT
public:
    explicit CameraTestView(QWidget* parent = nullptr);
    ~CameraTestView() override;

    // Where the camera list comes from (the system's video inputs unless a
    // test gives its own).
    std::function<QList<QCameraDevice>()> devices;

    QComboBox* CameraList = nullptr;  // the cameras by description
    QComboBox* FormatList = nullptr;  // resolutions of the chosen camera
    QLabel* StatusLabel = nullptr;    // "No camera is available", errors

    // Lists the cameras and starts the first (or the one chosen before).
    void Start();
    // Switches the camera off (the page keeps its lists).
    void Stop();
    bool isActive() const;
    int cameraCount() const { return int(devices_.size()); }

    static QString noCameraText() { return QStringLiteral("No camera is available"); }

private:
    void startSelected();
    void fillFormats();
    QList<QCameraDevice> devices_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    QVideoWidget* video_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    bool filling_ = false;
};
