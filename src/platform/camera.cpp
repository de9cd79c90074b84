/*
 * Runs a video capture device chosen by name and hands out its pictures and image properties,
 * taking them from Qt Multimedia or from a picture drawn on a timer. The caller chooses a device,
 * then a format, then switches capture on; a system device takes a new format only at its next
 * start. The newest picture is kept in last_, announced through imageAvailable and turned into
 * JPEG on request. Property calls for a system device go through RememberedProperties, which
 * passes them to the running device and answers from its own record while the device is off.
 */
#include "platform/camera.h"

#include "platform/config.h"

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QImageWriter>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <array>
#include <cmath>

namespace platform {

QString CameraFormatText(const CameraFormat& f) {
    // The interval counts units of 100 ns, so 10000000 of them make a second: 333333 gives
    // 10000000 / 333333 = 30, shown as "30Hz". The test for zero also keeps the division defined.
    QString text = QStringLiteral("%1x%2 ").arg(f.width).arg(f.height);
    if (f.frameInterval != 0) text += QString::number(10000000 / f.frameInterval) + QStringLiteral("Hz ");
    return text + QString::number(f.bitsPerPixel) + QStringLiteral("bpp");
}

int PreferredFormat(const QList<CameraFormat>& formats) {
    // The loop does not stop at a match, so a later one replaces an earlier one: for 320x240,
    // 640x480, 640x480 the answer is 2.
    int found = -1;
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].width == 640 && formats[i].height == 480) found = i;
    return found;
}

QStringList CameraPropertyCaptions() {
    // The settings panel reads these by property number, so a caption must stand at the position
    // of its enumerator and the list must have kCameraPropertyCount entries.
    return {QStringLiteral("Backlight compensation"), QStringLiteral("Brightness"), QStringLiteral("Color enable"),
            QStringLiteral("Contrast"),  QStringLiteral("Exposure"),   QStringLiteral("Focus"),
            QStringLiteral("Gain"),      QStringLiteral("Gamma"),      QStringLiteral("Hue"),
            QStringLiteral("Iris"),      QStringLiteral("Pan"),        QStringLiteral("Roll"),
            QStringLiteral("Saturation"), QStringLiteral("Sharpness"), QStringLiteral("Tilt"),
            QStringLiteral("White balance"), QStringLiteral("Zoom")};
}

Camera::~Camera() = default;

DeviceControls::~DeviceControls() = default;

// Needs controls_ to be set, which its callers check. The range is overwritten only for a
// supported property; range() hides an older one once the support is gone.
void RememberedProperties::learn(CameraProperty p) {
    Known& k = known(p);
    k.supported = controls_->isSupported(p);
    if (k.supported) k.range = controls_->range(p);
}

// Goes through the properties and lets a choice made here win over what the device reports.
// Without controls it only drops the pointer, so the record stays and can answer while the device
// is off. It may run twice for one start and then sends the same choices again.
void RememberedProperties::attach(DeviceControls* controls) {
    controls_ = controls;
    if (!controls_) return;
    for (int i = 0; i < kCameraPropertyCount; ++i) {
        const auto p = CameraProperty(i);
        Known& k = known(p);
        learn(p);
        if (!k.supported) continue;
        // The mode goes first, so that a chosen value reaches a device already switched to manual:
        // a white balance chosen as manual 4600 is sent as setAutomatic(false), then
        // setValue(4600). While automatic mode is chosen, the value stays in the record and is not
        // sent.
        if (k.modeChosen && k.range.automaticPossible) controls_->setAutomatic(p, k.automatic);
        if (k.valueChosen && !(k.modeChosen && k.automatic)) controls_->setValue(p, k.value);
        // Without a choice the device's own setting is recorded but not marked as chosen, so the
        // next start reads it afresh instead of forcing it on the device.
        if (!k.modeChosen) k.automatic = controls_->isAutomatic(p);
        if (!k.valueChosen) k.value = controls_->value(p);
    }
}

// Forgets the choices as well as the reports. The controls pointer is left as it is, so a change
// of device has to detach first.
void RememberedProperties::clear() {
    known_ = {};
}

// A running device is asked anew at each call, because its answer may differ once it has fully
// started. Otherwise the last report counts, which is false for a device that has not run since
// clear().
bool RememberedProperties::isSupported(CameraProperty p) {
    if (controls_) learn(p);
    return known(p).supported;
}

CameraRange RememberedProperties::range(CameraProperty p) {
    if (controls_) learn(p);
    return known(p).supported ? known(p).range : CameraRange{};
}

// Until a value is chosen, the live one is read and recorded; afterwards the choice is returned
// without asking the device. With the device off the recorded value is the answer, 0 if there was
// none.
int RememberedProperties::value(CameraProperty p) {
    Known& k = known(p);
    if (!k.valueChosen && controls_ && isSupported(p)) k.value = controls_->value(p);
    return k.value;
}

bool RememberedProperties::isAutomatic(CameraProperty p) {
    Known& k = known(p);
    if (!k.modeChosen && controls_ && isSupported(p)) k.automatic = controls_->isAutomatic(p);
    return k.automatic;
}

// The device is asked before the record changes, so a refused value leaves the earlier choice in
// force. With the device off the value is only recorded, and attach() sends it at the next start.
// It is not compared with the range here.
bool RememberedProperties::setValue(CameraProperty p, int value) {
    if (!isSupported(p)) return false;
    if (controls_ && !controls_->setValue(p, value)) return false;
    Known& k = known(p);
    k.value = value;
    k.valueChosen = true;
    return true;
}

// Works like setValue() with one more condition: the range must allow automatic control, even when
// the call asks for manual mode.
bool RememberedProperties::setAutomatic(CameraProperty p, bool automatic) {
    if (!isSupported(p) || !range(p).automaticPossible) return false;
    if (controls_ && !controls_->setAutomatic(p, automatic)) return false;
    Known& k = known(p);
    k.automatic = automatic;
    k.modeChosen = true;
    return true;
}

QByteArray Camera::currentJpeg(int quality) {
    const QImage image = currentImage();
    // Empty bytes are the answer both here and when the encoder fails below, so a caller needs
    // only one test.
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(quality);
    // JPEG holds no transparency, so the picture is brought to plain 24-bit RGB before it is
    // written.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) return {};
    return bytes;
}

QString SyntheticCameraName() { return QStringLiteral("Quillmont test camera"); }

namespace {

std::function<std::unique_ptr<Camera>()>& factory() {
    // A static inside the function is built at the first call, so it is ready even if a factory is
    // installed while other static objects are still being initialised.
    static std::function<std::unique_ptr<Camera>()> f;
    return f;
}

int index(CameraProperty p) { return int(p); }

int bitsOf(QVideoFrameFormat::PixelFormat f) {
    switch (f) {
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: return 16;
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: return 12;
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_XRGB8888:
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
    case QVideoFrameFormat::Format_RGBX8888:
    case QVideoFrameFormat::Format_RGBA8888: return 32;
    // Formats not listed above, compressed ones such as JPEG among them, are given as 24.
    default: return 24;
    }
}

// The image controls Qt Multimedia offers for a running camera: exposure
// compensation, white balance and zoom; the other properties are reported
// unsupported.
class QtCameraControls final : public DeviceControls {
public:
    // The pointer is borrowed: the camera must outlive these controls.
    explicit QtCameraControls(QCamera* camera) : qcam_(camera) {}
    bool isSupported(CameraProperty p) override {
        switch (p) {
        case CameraProperty::Exposure: return true;
        case CameraProperty::WhiteBalance: return qcam_->isWhiteBalanceModeSupported(QCamera::WhiteBalanceManual);
        // With equal limits there is nothing to set, and a slider would have no travel.
        case CameraProperty::Zoom: return qcam_->maximumZoomFactor() > qcam_->minimumZoomFactor();
        default: return false;
        }
    }
    CameraRange range(CameraProperty p) override {
        switch (p) {
        // The interface carries whole numbers, so exposure compensation is held in tenths: -20 to
        // 20 stands for -2.0 to 2.0. value() and setValue() must keep the same scale.
        case CameraProperty::Exposure: return {-20, 20, 1, 0, false, true};
        case CameraProperty::WhiteBalance:
            return {2000, 10000, 100, 5600, qcam_->isWhiteBalanceModeSupported(QCamera::WhiteBalanceAuto), true};
        case CameraProperty::Zoom:
            // Zoom is in tenths too: factors from 1.0 to 4.0 become 10 to 40, with the lowest
            // factor as the default.
            return {int(qcam_->minimumZoomFactor() * 10), int(qcam_->maximumZoomFactor() * 10), 1,
                    int(qcam_->minimumZoomFactor() * 10), false, true};
        default: return {};
        }
    }
    int value(CameraProperty p) override {
        switch (p) {
        // Rounded rather than cut off, because a float times 10 may come out just below the whole
        // number meant.
        case CameraProperty::Exposure: return int(std::lround(qcam_->exposureCompensation() * 10));
        case CameraProperty::WhiteBalance: return qcam_->colorTemperature();
        case CameraProperty::Zoom: return int(std::lround(qcam_->zoomFactor() * 10));
        default: return 0;
        }
    }
    bool isAutomatic(CameraProperty p) override {
        return p == CameraProperty::WhiteBalance && qcam_->whiteBalanceMode() == QCamera::WhiteBalanceAuto;
    }
    bool setValue(CameraProperty p, int v) override {
        switch (p) {
        case CameraProperty::Exposure: qcam_->setExposureCompensation(float(v) / 10.0f); return true;
        case CameraProperty::WhiteBalance: qcam_->setColorTemperature(v); return true;
        case CameraProperty::Zoom: qcam_->zoomTo(float(v) / 10.0f, -1); return true;
        default: return false;
        }
    }
    bool setAutomatic(CameraProperty p, bool on) override {
        if (p != CameraProperty::WhiteBalance) return false;
        qcam_->setWhiteBalanceMode(on ? QCamera::WhiteBalanceAuto : QCamera::WhiteBalanceManual);
        return true;
    }

private:
    QCamera* qcam_;
};

// The system's devices through Qt Multimedia, and the synthetic device when
// configured. A system device's image properties are remembered between its
// runs (RememberedProperties).
class SystemCamera final : public Camera {
public:
    SystemCamera() {
        // Read once, when the camera is made; a later change of the setting does not reach this
        // object.
        synthetic_ = Config::current().text(QStringLiteral("camera/synthetic_device"), QStringLiteral("off")) ==
                     QLatin1String("on");
        values_ = {};
        automatic_.fill(false);
        // Start values of the synthetic device, equal to the defaults its range() gives.
        values_[size_t(index(CameraProperty::Brightness))] = 128;
        values_[size_t(index(CameraProperty::Contrast))] = 50;
        values_[size_t(index(CameraProperty::WhiteBalance))] = 4600;
        automatic_[size_t(index(CameraProperty::WhiteBalance))] = true;
    }
    // Runs the ordered teardown of setActive() while the members still exist.
    ~SystemCamera() override { setActive(false); }

    QStringList deviceNames() override {
        // The list is kept so that setDeviceName() looks a name up among the same devices the
        // caller was shown.
        devices_ = QMediaDevices::videoInputs();
        QStringList names;
        for (const QCameraDevice& d : devices_) names << d.description();
        if (synthetic_) names << SyntheticCameraName();
        return names;
    }
    void setDeviceName(const QString& name) override {
        setActive(false);
        // Choosing the same device again keeps the properties chosen for it; another name starts
        // with an empty record. Capture is already off here, so the record holds no controls.
        if (name != device_) remembered_.clear();
        device_ = name;
        qtDevice_ = QCameraDevice();
        if (isSynthetic()) return;
        if (devices_.isEmpty()) devices_ = QMediaDevices::videoInputs();
        // The search does not stop at a match, so of several devices with the same description the
        // last is taken.
        for (const QCameraDevice& d : devices_)
            if (d.description() == name) qtDevice_ = d;
        // The empty name tells callers that no device was found, and it makes setActive(true)
        // return without starting.
        if (qtDevice_.isNull()) device_.clear();
    }
    QString deviceName() const override { return device_; }
    QList<CameraFormat> formats() override {
        if (isSynthetic())
            return {{320, 240, 333333, 24}, {640, 480, 333333, 24}};
        QList<CameraFormat> out;
        if (qtDevice_.isNull()) return out;
        for (const QCameraFormat& f : qtDevice_.videoFormats()) {
            const float rate = f.maxFrameRate();
            // Frames per second become an interval in units of 100 ns: a rate of 30 gives
            // llround(10000000 / 30) = 333333. A rate of 0 is stored as interval 0, which
            // CameraFormatText() leaves out.
            out << CameraFormat{f.resolution().width(), f.resolution().height(),
                                rate > 0 ? qint64(std::llround(10000000.0 / rate)) : 0, bitsOf(f.pixelFormat())};
        }
        return out;
    }
    void setFormat(const CameraFormat& format) override { format_ = format; }
    CameraFormat format() const override { return format_; }
    void setActive(bool on) override {
        // The order matters: the record lets go of the controls before they are destroyed, the
        // controls go before the camera they point to, and the session goes before the camera and
        // sink it joins. Parts that were not made are tolerated, so a second stop or a stop before
        // the first start is allowed.
        if (!on) {
            if (timer_) timer_->stop();
            remembered_.attach(nullptr);
            controls_.reset();
            if (qcam_) qcam_->stop();
            session_.reset();
            qcam_.reset();
            sink_.reset();
            active_ = false;
            last_ = QImage();
            return;
        }
        // A running camera is left alone, so a new format needs a stop before the start.
        if (active_ || device_.isEmpty()) return;
        if (isSynthetic()) {
            if (!timer_) {
                timer_ = std::make_unique<QTimer>();
                timer_->setInterval(100);
                QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { drawSynthetic(); });
            }
            // Set before the first drawing, because currentImage() gives nothing while active_ is
            // false and a receiver of the picture may ask for it. That picture is drawn at once
            // instead of after the timer's first 100 ms.
            active_ = true;
            drawSynthetic();
            timer_->start();
            return;
        }
        if (qtDevice_.isNull()) return;
        qcam_ = std::make_unique<QCamera>(qtDevice_);
        // Only the size is matched: the first format that has it is taken, and without one QCamera
        // keeps its own choice.
        for (const QCameraFormat& f : qtDevice_.videoFormats())
            if (f.resolution() == QSize(format_.width, format_.height)) {
                qcam_->setCameraFormat(f);
                break;
            }
        sink_ = std::make_unique<QVideoSink>();
        session_ = std::make_unique<QMediaCaptureSession>();
        session_->setCamera(qcam_.get());
        session_->setVideoSink(sink_.get());
        // The sink is also the context of the connection, so destroying it ends the delivery. A
        // frame that cannot be converted leaves last_ null and is not announced.
        QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(), [this](const QVideoFrame& frame) {
            last_ = frame.toImage();
            if (imageAvailable && !last_.isNull()) imageAvailable(last_);
        });
        controls_ = std::make_unique<QtCameraControls>(qcam_.get());
        // Some systems take the values only once the camera runs: given again then.
        QObject::connect(qcam_.get(), &QCamera::activeChanged, qcam_.get(), [this](bool running) {
            // A stop destroys controls_ before the camera, so a signal caused by the stop attaches
            // nothing.
            if (running && controls_) remembered_.attach(controls_.get());
        });
        qcam_->start();
        // Attached here as well, so that the properties can be asked as soon as setActive()
        // returns, whether or not activeChanged has come.
        remembered_.attach(controls_.get());
        active_ = true;
    }
    bool isActive() const override { return active_; }

    bool isSupported(CameraProperty p) override {
        if (isSynthetic())
            return p == CameraProperty::Brightness || p == CameraProperty::Contrast || p == CameraProperty::WhiteBalance;
        return remembered_.isSupported(p);
    }
    CameraRange range(CameraProperty p) override {
        if (isSynthetic()) {
            switch (p) {
            case CameraProperty::Brightness: return {0, 255, 1, 128, false, true};
            case CameraProperty::Contrast: return {0, 100, 1, 50, false, true};
            case CameraProperty::WhiteBalance: return {2800, 6500, 100, 4600, true, true};
            default: return {};
            }
        }
        return remembered_.range(p);
    }
    int value(CameraProperty p) override {
        if (isSynthetic()) return values_[size_t(index(p))];
        return remembered_.value(p);
    }
    bool isAutomatic(CameraProperty p) override {
        if (isSynthetic()) return automatic_[size_t(index(p))];
        return remembered_.isAutomatic(p);
    }
    bool setValue(CameraProperty p, int v) override {
        if (!isSynthetic()) return remembered_.setValue(p, v);
        if (!isSupported(p)) return false;
        values_[size_t(index(p))] = v;
        return true;
    }
    bool setAutomatic(CameraProperty p, bool on) override {
        if (!isSynthetic()) return remembered_.setAutomatic(p, on);
        if (!isSupported(p) || !range(p).automaticPossible) return false;
        automatic_[size_t(index(p))] = on;
        return true;
    }
    QImage currentImage() override { return active_ ? last_ : QImage(); }

private:
    // The setting counts as well as the name, so a system device that bears this name is not taken
    // for the synthetic one while the setting is off.
    bool isSynthetic() const { return synthetic_ && device_ == SyntheticCameraName(); }

    // A moving test picture: a gradient with a circle going round.
    void drawSynthetic() {
        const int w = format_.width > 0 ? format_.width : 640;
        const int h = format_.height > 0 ? format_.height : 480;
        QImage image(w, h, QImage::Format_RGB32);
        // Brightness 128 gives 0 and leaves the colours at 100 percent; 255 gives 127 and so 163
        // percent, 0 gives -128 and so 36 percent, which darkens them. The other stored values do
        // not change the picture.
        const int light = values_[size_t(index(CameraProperty::Brightness))] - 128;
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor(30, 60, 90).lighter(100 + light / 2));
        g.setColorAt(1, QColor(40, 160, 150).lighter(100 + light / 2));
        QPainter painter(&image);
        painter.fillRect(image.rect(), g);
        // Each picture moves the circle on by 0.15 radians, so a round takes about 42 pictures, or
        // 4.2 seconds at 100 ms each. At 640x480 the centre swings 160 and 120 pixels around the
        // middle with a radius of 60, so the circle stays inside the picture.
        const double angle = tick_++ * 0.15;
        const QPointF centre(w / 2.0 + std::cos(angle) * w / 4.0, h / 2.0 + std::sin(angle) * h / 4.0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(240, 200, 80));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, h / 8.0, h / 8.0);
        // Painting ends before the picture is shared with last_ and the receiver, so both get a
        // finished image.
        painter.end();
        last_ = image;
        if (imageAvailable) imageAvailable(last_);
    }

    bool synthetic_ = false;
    QList<QCameraDevice> devices_;
    QCameraDevice qtDevice_;
    QString device_;
    CameraFormat format_;
    bool active_ = false;
    QImage last_;
    // Not reset by a stop, so the circle goes on from where it was.
    int tick_ = 0;
    // These two arrays serve the synthetic device alone, indexed by property; the choices for a
    // system device are in remembered_.
    std::array<int, kCameraPropertyCount> values_{};
    std::array<bool, kCameraPropertyCount> automatic_{};
    std::unique_ptr<QTimer> timer_;
    RememberedProperties remembered_;
    std::unique_ptr<QtCameraControls> controls_;
    std::unique_ptr<QCamera> qcam_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QMediaCaptureSession> session_;
};

} // namespace

std::unique_ptr<Camera> makeCamera() {
    // An installed factory is asked at each call, and its result is returned as it is.
    if (factory()) return factory()();
    return std::make_unique<SystemCamera>();
}

void setCameraFactory(std::function<std::unique_ptr<Camera>()> f) { factory() = std::move(f); }

} // namespace platform
