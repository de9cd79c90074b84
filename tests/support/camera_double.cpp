/*
 * Stands in for a real camera, so that code asking the platform for one gets pictures and
 * properties from a table of devices held in memory. Once installed, the factory builds a camera
 * with its own copy of the table; choosing a device loads that device's defaults, and switching on
 * delivers a first image and lets pictures be taken.
 */
#include "support/camera_double.h"

using platform::CameraFormat;
using platform::CameraProperty;
using platform::CameraRange;

namespace testing_support {

CameraDoubleDevice CameraDouble::StandardDevice() {
    CameraDoubleDevice d;
    d.formats = {{320, 240, 333333, 24}, {640, 480, 333333, 24}, {640, 480, 0, 24}, {1280, 720, 666666, 16}};
    d.properties[CameraProperty::Brightness] = {0, 255, 1, 128, true, true};
    d.properties[CameraProperty::Gain] = {0, 100, 1, 10, true, false};
    d.properties[CameraProperty::Zoom] = {10, 40, 1, 10, false, true};
    return d;
}

CameraDouble::CameraDouble() { devices.insert(QStringLiteral("Test camera"), StandardDevice()); }

void CameraDouble::setDeviceName(const QString& name) {
    // Switched off first, so a new device never inherits the running state and has to be activated
    // again.
    setActive(false);
    device_ = devices.contains(name) ? name : QString();
    values_.clear();
    automatic_.clear();
    for (auto it = devices.value(device_).properties.cbegin(); it != devices.value(device_).properties.cend(); ++it) {
        values_[it.key()] = it.value().defaultValue;
        // Starts automatic only where manual control is impossible; a property offering both
        // starts manual.
        automatic_[it.key()] = it.value().automaticPossible && !it.value().manualPossible;
    }
}

QList<CameraFormat> CameraDouble::formats() { return devices.value(device_).formats; }

void CameraDouble::setActive(bool on) {
    // Without a chosen device the camera stays off, whatever is asked.
    active_ = on && !device_.isEmpty();
    if (active_ && imageAvailable) imageAvailable(QImage(format_.width, format_.height, QImage::Format_RGB32));
}

bool CameraDouble::isSupported(CameraProperty p) {
    if (propertiesOnlyWhileActive && !active_) return false;
    return devices.value(device_).properties.contains(p);
}

// Unlike isSupported(), this answers while the camera is off too; an unknown property gives a
// default-made range.
CameraRange CameraDouble::range(CameraProperty p) { return devices.value(device_).properties.value(p); }

bool CameraDouble::setValue(CameraProperty p, int v) {
    if (!isSupported(p)) return false;
    values_[p] = v;
    return true;
}

bool CameraDouble::setAutomatic(CameraProperty p, bool on) {
    if (!isSupported(p) || !range(p).automaticPossible) return false;
    automatic_[p] = on;
    return true;
}

QImage CameraDouble::currentImage() {
    if (!active_) return {};
    // Counted only while active; the count sets the red, so pictures can be told apart.
    ++taken_;
    QImage image(format_.width > 0 ? format_.width : 640, format_.height > 0 ? format_.height : 480,
                 QImage::Format_RGB32);
    image.fill(QColor(redOf(taken_), 120, 200));
    return image;
}

void CameraDouble::install(QMap<QString, CameraDoubleDevice> list) {
    platform::setCameraFactory([list] {
        auto camera = std::make_unique<CameraDouble>();
        // Replaces the constructor's standard device, which is then present only if the list holds
        // it.
        camera->devices = list;
        return std::unique_ptr<platform::Camera>(std::move(camera));
    });
}

void CameraDouble::uninstall() { platform::setCameraFactory(nullptr); }

} // namespace testing_support
