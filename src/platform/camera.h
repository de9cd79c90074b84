#pragma once
// Our own camera layer: the video capture devices by name, their formats,
// switching capture on and off, the picture for a preview, the image
// properties (support, value, range, default, automatic or manual control)
// and the current picture as a JPEG of a given quality.
//
// The program gets its camera from makeCamera(): the system's devices
// through Qt Multimedia (their image properties remembered between runs, see
// RememberedProperties), plus, when the configuration's
// [camera] synthetic_device is "on", a synthetic device with a moving test
// picture (for machines without a camera). Tests install their own with
// setCameraFactory.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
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

// The image controls of a running system device (Qt Multimedia's camera in
// the program): support, ranges and live values. A device reports them only
// while it runs, and every start opens it anew with its own defaults.
class DeviceControls {
public:
    virtual ~DeviceControls();
    virtual bool isSupported(CameraProperty p) = 0;
    virtual CameraRange range(CameraProperty p) = 0;
    virtual int value(CameraProperty p) = 0;
    virtual bool isAutomatic(CameraProperty p) = 0;
    virtual bool setValue(CameraProperty p, int value) = 0;
    virtual bool setAutomatic(CameraProperty p, bool automatic) = 0;
};

// What the camera layer keeps of a device's image properties between its
// runs: the support and ranges it last reported (answered while it is off)
// and the values and modes chosen for it (applied again at every start).
class RememberedProperties {
public:
    // The device runs with `controls` (nullptr: it stopped). On a start the
    // chosen values and modes go to the device and what it reports is taken in.
    void attach(DeviceControls* controls);
    // Another device: nothing is known of it yet.
    void clear();

    bool isSupported(CameraProperty p);
    CameraRange range(CameraProperty p);
    int value(CameraProperty p);
    bool isAutomatic(CameraProperty p);
    // Chosen while the device runs or while it is off (then applied at the
    // next start); false for a property the device does not support.
    bool setValue(CameraProperty p, int value);
    bool setAutomatic(CameraProperty p, bool automatic);

private:
    struct Known {
        bool supported = false;
        CameraRange range;
        int value = 0;
        bool automatic = false;
        bool valueChosen = false;
        bool modeChosen = false;
    };
    Known& known(CameraProperty p) { return known_[size_t(p)]; }
    void learn(CameraProperty p);
    std::array<Known, kCameraPropertyCount> known_{};
    DeviceControls* controls_ = nullptr;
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
