/*
 * Shows the camera's pictures and lets the user choose device, format and image properties. A
 * change of device stops the camera, refills the format list and starts capture when a preferred
 * format exists; a change of format restarts it. Pictures go straight from the camera's callback
 * to the preview, while the property rows are read back from the camera after each start or change
 * of mode. Two flags tell the panel's own updates from the user's: filling_ for the lists and
 * TrackBarsSetting for the rows.
 */
#include "platform/camera_panel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace platform {

// Static, so one flag serves all panels. It is true only while SetTrackBars() writes to the rows.
bool CameraSettingsPanel::TrackBarsSetting = false;

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PanelCenter"));
    // Qt then does not clear the background before painting, so paintEvent() has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

void CameraPreview::showImage(const QImage& image) {
    image_ = image;
    update();
}

void CameraPreview::clearImage() {
    image_ = QImage();
    update();
}

void CameraPreview::setPictureSize(const QSize& size) {
    // An invalid or empty size is ignored and the earlier one stays in use.
    if (size.isValid() && !size.isEmpty()) size_ = size;
    update();
}

QRect CameraPreview::destination() const {
    // The picture is centred at its chosen size, not fitted to the widget. A 640x480 picture in a
    // 320x240 widget starts at -160, -120, so its middle part shows.
    return QRect((width() - size_.width()) / 2, (height() - size_.height()) / 2, size_.width(), size_.height());
}

void CameraPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 24, 28));
    if (!image_.isNull()) p.drawImage(destination(), image_);
}

CameraSettingsPanel::CameraSettingsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CameraSettings"));
    auto* column = new QVBoxLayout(this);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Camera"), this), 0, 0);
    ComboBoxCamera = new DropDownList(this);
    ComboBoxCamera->setObjectName(QStringLiteral("ComboBoxCamera"));
    lists->addWidget(ComboBoxCamera, 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("Resoluton"), this), 1, 0);
    ComboBoxFormat = new QComboBox(this);
    ComboBoxFormat->setObjectName(QStringLiteral("ComboBoxFormat"));
    ComboBoxFormat->setEnabled(false);
    lists->addWidget(ComboBoxFormat, 1, 1);
    ButtonDefaultValues = new QPushButton(QStringLiteral("Default values"), this);
    ButtonDefaultValues->setObjectName(QStringLiteral("ButtonDefaultValues"));
    ButtonDefaultValues->setEnabled(false);
    lists->addWidget(ButtonDefaultValues, 2, 1, Qt::AlignLeft);
    column->addLayout(lists);
    auto* grid = new QGridLayout;
    const QStringList captions = CameraPropertyCaptions();
    for (int i = 0; i < kCameraPropertyCount; ++i) {
        Row& r = rows[size_t(i)];
        r.caption = new QLabel(captions[i], this);
        r.slider = new QSlider(Qt::Horizontal, this);
        // Object names count from 1 while the rows count from 0: row 0 has TrackBar1 and
        // CheckBox1.
        r.slider->setObjectName(QStringLiteral("TrackBar%1").arg(i + 1));
        r.automatic = new QCheckBox(QStringLiteral("Auto"), this);
        r.automatic->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        grid->addWidget(r.caption, i, 0);
        grid->addWidget(r.slider, i, 1);
        grid->addWidget(r.automatic, i, 2);
        const auto p = CameraProperty(i);
        connect(r.slider, &QSlider::valueChanged, this, [this, p](int v) {
            // Setting a slider from the program also emits valueChanged; without this test,
            // reading the camera's values would write them back as the user's choices.
            if (TrackBarsSetting || !camera_) return;
            camera_->setValue(p, v);
        });
        // The clicked signal comes from the user and not from setChecked(). The rows are read
        // again afterwards, because the slider is enabled only outside automatic mode and a
        // refused mode must not stay ticked.
        connect(r.automatic, &QCheckBox::clicked, this, [this, p](bool on) {
            if (TrackBarsSetting || !camera_) return;
            camera_->setAutomatic(p, on);
            SetTrackBars();
        });
        InitTrackBar(r);
    }
    column->addLayout(grid);
    column->addStretch(1);
    // The devices are listed again each time the list is about to open, so one plugged in
    // meanwhile appears.
    ComboBoxCamera->beforeDropDown = [this] { SetDevices(); };
    connect(ComboBoxCamera, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) ComboBoxCameraChange();
    });
    connect(ComboBoxFormat, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) StartDevice();
    });
    connect(ButtonDefaultValues, &QPushButton::clicked, this, [this] { DefaultValues(); });
}

void CameraSettingsPanel::attach(Camera* camera, CameraPreview* preview) {
    camera_ = camera;
    preview_ = preview;
    // The callback captures this panel, so the camera must not deliver pictures after the panel is
    // gone. The preview is looked up at each picture and may be null.
    if (camera_)
        camera_->imageAvailable = [this](const QImage& image) {
            if (preview_) preview_->showImage(image);
        };
}

void CameraSettingsPanel::SetDevices() {
    if (!camera_) return;
    const QString remembered = ComboBoxCamera->currentText();
    const QStringList names = camera_->deviceNames();
    // While the list is rebuilt its index changes several times; the flag keeps those changes from
    // stopping and reopening the device. The earlier choice is found again by name, since its
    // position may have moved.
    filling_ = true;
    ComboBoxCamera->clear();
    ComboBoxCamera->addItems(names);
    const int again = names.indexOf(remembered);
    ComboBoxCamera->setCurrentIndex(again >= 0 ? again : (names.isEmpty() ? -1 : 0));
    filling_ = false;
}

void CameraSettingsPanel::ComboBoxCameraChange() {
    SetFormats();
    // Needed when the device has no preferred format: StartDevice() has not run then, and the rows
    // would still show the previous device.
    SetTrackBars();
    ButtonDefaultValues->setEnabled(camera_ && !camera_->deviceName().isEmpty());
}

void CameraSettingsPanel::running(bool on) {
    if (onRunning) onRunning(on);
}

void CameraSettingsPanel::SetFormats() {
    // Reported before anything else, so a listener hears that capture ended even when there is no
    // camera.
    running(false);
    if (!camera_) return;
    camera_->setActive(false);
    if (preview_) preview_->clearImage();
    camera_->setDeviceName(ComboBoxCamera->currentText());
    filling_ = true;
    ComboBoxFormat->clear();
    const bool device = !camera_->deviceName().isEmpty();
    ComboBoxFormat->setEnabled(device);
    formats_ = device ? camera_->formats() : QList<CameraFormat>{};
    for (const CameraFormat& f : formats_) ComboBoxFormat->addItem(CameraFormatText(f));
    const int preferred = PreferredFormat(formats_);
    // Without a 640x480 format this is -1: nothing is selected and the camera stays off until the
    // user picks a format.
    ComboBoxFormat->setCurrentIndex(preferred);
    filling_ = false;
    // Called directly, because filling_ held back the signal that would have started the device.
    if (preferred >= 0) StartDevice();
}

void CameraSettingsPanel::StartDevice() {
    SetTrackBars();
    const int i = ComboBoxFormat->currentIndex();
    // The index is also the position in formats_, so the list and formats_ have to be filled
    // together.
    if (!camera_ || i < 0 || i >= formats_.size()) return;
    // The camera ignores a start while it runs and takes its format at the start, so it is
    // switched off first.
    camera_->setActive(false);
    camera_->setFormat(formats_[i]);
    camera_->setActive(true);
    if (preview_) preview_->setPictureSize(QSize(formats_[i].width, formats_[i].height));
    // A device reports its properties fully once it runs.
    SetTrackBars();
    running(camera_->isActive());
}

void CameraSettingsPanel::InitTrackBar(Row& r) {
    r.caption->setEnabled(false);
    r.slider->setEnabled(false);
    r.automatic->setEnabled(false);
}

void CameraSettingsPanel::SetTrackBar(Row& r, bool automatic, const CameraRange& range, int value) {
    r.automatic->setChecked(automatic);
    // The range comes before the value, because QSlider limits a value to its current range: 4600
    // set on the default range of 0 to 99 would become 99.
    r.slider->setRange(range.minimum, range.maximum);
    r.slider->setPageStep(range.step);
    const int span = range.maximum - range.minimum;
    // Keeps the marks to about 25: 0 to 255 in steps of 1 gives 255 / 25 = 10, while 40 steps of 1
    // give 40 / 25 = 1. A step of 0 is tested first, so there is no division by it.
    r.slider->setTickInterval(range.step > 0 && span / range.step > 25 ? span / 25 : 1);
    r.slider->setValue(value);
    r.caption->setEnabled(true);
    // The box can be changed only when both modes exist; otherwise it just shows the mode in use.
    r.automatic->setEnabled(range.automaticPossible && range.manualPossible);
    r.slider->setEnabled(!r.automatic->isChecked());
}

void CameraSettingsPanel::SetTrackBars() {
    if (TrackBarsSetting) return;
    TrackBarsSetting = true;
    // Clears the flag on each way out, the early return below included; a flag left set would stop
    // the sliders from reaching the camera.
    struct Reset {
        ~Reset() { CameraSettingsPanel::TrackBarsSetting = false; }
    } reset;
    // Disables the rows first, so those of unsupported properties stay disabled after the loop.
    for (Row& r : rows) InitTrackBar(r);
    if (!camera_ || camera_->deviceName().isEmpty()) return;
    for (int i = 0; i < kCameraPropertyCount; ++i) {
        const auto p = CameraProperty(i);
        if (!camera_->isSupported(p)) continue;
        SetTrackBar(rows[size_t(i)], camera_->isAutomatic(p), camera_->range(p), camera_->value(p));
    }
}

void CameraSettingsPanel::DefaultValues() {
    if (camera_) {
        for (int i = 0; i < kCameraPropertyCount; ++i) {
            const auto p = CameraProperty(i);
            // Only values are sent here; the sliders follow when SetTrackBars() reads the camera
            // again.
            if (camera_->isSupported(p)) camera_->setValue(p, camera_->range(p).defaultValue);
        }
    }
    SetTrackBars();
}

void CameraSettingsPanel::Stop() {
    // The camera stops before the preview is cleared, so no late picture fills it again. The
    // chosen device and format stay in the lists.
    if (camera_) camera_->setActive(false);
    if (preview_) preview_->clearImage();
    running(false);
}

} // namespace platform
