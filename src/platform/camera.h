#pragma once
// Our own camera layer: the video capture devices by name, their formats,
// switching capture on and off, the picture for a preview, the image
// properties (support, value, range, default, automatic or manual control)
// and the current picture as a JPEG of a given quality.
//
// The program gets its camera from makeCamera(): the system's devices
// through Qt Multimedia, plus, when the configuration's
// [camera] synthetic_device is "on", a synthetic device with a moving test
// picture (for machines without a camera). Tests install their own with
// setCameraFactory.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

struct CameraFormat {
    int width = 0;
    int height = 0;
    qint64 frameInterval = 0;  // in units of 100 ns; 0 when the device gives none
    int bitsPerPixel = 0;
    bool operator==(const CameraFormat&) const = default;
};

// "640x480 30Hz 24bpp"; without an interval "640x480 24bpp".
QString CameraFormatText(const CameraFormat& format);
// The position of the last 640 x 480 format; -1 when there is none.
int PreferredFormat(const QList<CameraFormat>& formats);

// The image properties, in the order of the settings rows.
enum class CameraProperty {
    BacklightCompensation, Brightness, ColorEnable, Contrast, Exposure, Focus, Gain, Gamma, Hue, Iris,
    Pan, Roll, Saturation, Sharpness, Tilt, WhiteBalance, Zoom,
};
constexpr int kCameraPropertyCount = 17;
// "Backlight compensation" ... "Zoom", in the same order.
QStringList CameraPropertyCaptions();

struct CameraRange {
    int minimum = 0, maximum = 0, step = 1, defaultValue = 0;
    bool automaticPossible = false, manualPossible = false;
};

class Camera {
public:
    virtual ~Camera();

    // The device names, in the devices' own order.
    virtual QStringList deviceNames() = 0;
    // Chooses a device by name (the camera is switched off first); an
    // unknown or empty name chooses none.
    virtual void setDeviceName(const QString& name) = 0;
    virtual QString deviceName() const = 0;
    // The chosen device's formats (none without a device).
    virtual QList<CameraFormat> formats() = 0;
    virtual void setFormat(const CameraFormat& format) = 0;
    virtual CameraFormat format() const = 0;
    // Capture on or off; on needs a device.
    virtual void setActive(bool on) = 0;
    virtual bool isActive() const = 0;

    virtual bool isSupported(CameraProperty p) = 0;
    virtual CameraRange range(CameraProperty p) = 0;
    virtual int value(CameraProperty p) = 0;
    virtual bool isAutomatic(CameraProperty p) = 0;
    // False when the device refused the value or mode.
    virtual bool setValue(CameraProperty p, int value) = 0;
    virtual bool setAutomatic(CameraProperty p, bool automatic) = 0;

    // The newest picture (null while off or before the first picture).
    virtual QImage currentImage() = 0;
    // The newest picture as JPEG bytes of `quality` (empty without a picture).
    QByteArray currentJpeg(int quality);

    // Called on the window thread with every new picture while active.
    std::function<void(const QImage&)> imageAvailable;
};

// The program's camera (see the top of this file).
std::unique_ptr<Camera> makeCamera();
// Replaces how makeCamera() makes cameras (nullptr: the program's own).
void setCameraFactory(std::function<std::unique_ptr<Camera>()> factory);

// The synthetic device's name.
QString SyntheticCameraName();

} // namespace platform
