#pragma once
// What the camera pages share: the preview (the camera's picture at its
// format's size, centred in the panel) and the settings panel (the "Camera"
// and "Resoluton" lists, "Default values" and one row per image property
// with its caption, slider and "Auto" box).
#include "platform/camera.h"

#include <QComboBox>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace platform {

class CameraPreview : public QWidget {
public:
    explicit CameraPreview(QWidget* parent = nullptr);
    void showImage(const QImage& image);
    void clearImage();
    // The picture's size (the running format's).
    void setPictureSize(const QSize& size);
    // Where the picture is drawn: its size centred in the panel (offsets
    // rounded toward zero, negative when the panel is smaller).
    QRect destination() const;
    QImage image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage image_;
    QSize size_{640, 480};
};

// A list that refreshes itself before it drops down.
class DropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeDropDown;
    void showPopup() override {
        if (beforeDropDown) beforeDropDown();
        QComboBox::showPopup();
    }
};

class CameraSettingsPanel : public QWidget {
public:
    explicit CameraSettingsPanel(QWidget* parent = nullptr);

    struct Row {
        QLabel* caption = nullptr;
        QSlider* slider = nullptr;
        QCheckBox* automatic = nullptr;
    };

    DropDownList* ComboBoxCamera = nullptr;
    QComboBox* ComboBoxFormat = nullptr;     // "Resoluton"
    QPushButton* ButtonDefaultValues = nullptr;
    std::array<Row, kCameraPropertyCount> rows;

    // The camera the panel drives and the preview it feeds (not owned).
    void attach(Camera* camera, CameraPreview* preview);
    Camera* camera() const { return camera_; }
    // Told whether a format runs (the capture enables "Take a selfie" on it).
    std::function<void(bool running)> onRunning;

    // Refills the device list, keeping the chosen name when it is still there.
    void SetDevices();
    // The chosen device: its formats and properties; "Default values"
    // enabled exactly when a device is chosen.
    void ComboBoxCameraChange();
    // Camera off, the device set, the formats listed; the last 640 x 480
    // format is chosen and started.
    void SetFormats();
    // Starts the chosen format (nothing when none is chosen); the property
    // rows are filled before and again once it runs.
    void StartDevice();
    // The property rows from the device (nothing while they are being filled).
    void SetTrackBars();
    void DefaultValues();
    void Stop();

    // True while the property rows are being filled: their handlers do nothing.
    static bool TrackBarsSetting;

private:
    void InitTrackBar(Row& row);
    void SetTrackBar(Row& row, bool automatic, const CameraRange& range, int value);
    void running(bool on);

    Camera* camera_ = nullptr;
    CameraPreview* preview_ = nullptr;
    QList<CameraFormat> formats_;
    bool filling_ = false;
};

} // namespace platform
