#pragma once
// A camera for tests: devices, formats and properties as the test sets them,
// and known pictures (each picture a plain colour whose red part counts the
// pictures taken: 10, 20, 30, ...). Installed with install(), which makes
// platform::makeCamera() hand out cameras sharing this double's devices.
#include "platform/camera.h"

#include <QMap>
#include <memory>

namespace testing_support {

struct CameraDoubleDevice {
    QList<platform::CameraFormat> formats;
    QMap<platform::CameraProperty, platform::CameraRange> properties;  // the supported ones
};

class CameraDouble final : public platform::Camera {
public:
    // A device that, like some system cameras, reports its properties only
    // while it runs.
    bool propertiesOnlyWhileActive = false;
    // One device "Test camera" with 640 x 480 twice (30 Hz and without an
    // interval) between 320 x 240 and 1280 x 720, and three properties:
    // Brightness auto and manual, Gain auto only, Zoom manual only.
    CameraDouble();
    static CameraDoubleDevice StandardDevice();

    QMap<QString, CameraDoubleDevice> devices;

    QStringList deviceNames() override { return devices.keys(); }
    void setDeviceName(const QString& name) override;
    QString deviceName() const override { return device_; }
    QList<platform::CameraFormat> formats() override;
    void setFormat(const platform::CameraFormat& format) override { format_ = format; }
    platform::CameraFormat format() const override { return format_; }
    void setActive(bool on) override;
    bool isActive() const override { return active_; }
    bool isSupported(platform::CameraProperty p) override;
    platform::CameraRange range(platform::CameraProperty p) override;
    int value(platform::CameraProperty p) override { return values_.value(p); }
    bool isAutomatic(platform::CameraProperty p) override { return automatic_.value(p); }
    bool setValue(platform::CameraProperty p, int v) override;
    bool setAutomatic(platform::CameraProperty p, bool on) override;
    QImage currentImage() override;

    int picturesTaken() const { return taken_; }
    // The red part of the n-th picture taken (1-based).
    static int redOf(int n) { return (10 * n) % 256; }

    // Makes platform::makeCamera() hand out cameras with `devices` (none:
    // no device at all); uninstall() restores the program's own.
    static void install(QMap<QString, CameraDoubleDevice> devices);
    static void uninstall();

private:
    QString device_;
    platform::CameraFormat format_;
    bool active_ = false;
    int taken_ = 0;
    QMap<platform::CameraProperty, int> values_;
    QMap<platform::CameraProperty, bool> automatic_;
};

} // namespace testing_support
