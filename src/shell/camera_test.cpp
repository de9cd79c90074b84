#include "shell/camera_test.h"

#include <QBoxLayout>
#include <QCamera>
#include <QCameraFormat>
#include <QComboBox>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoWidget>

CameraTestView::CameraTestView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CameraTest"));
    devices = [] { return QMediaDevices::videoInputs(); };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Camera"), this));
    CameraList = new QComboBox(this);
    CameraList->setObjectName(QStringLiteral("ComboBox1"));
    row->addWidget(CameraList, 1);
    row->addWidget(new QLabel(QStringLiteral("Format"), this));
    FormatList = new QComboBox(this);
    FormatList->setObjectName(QStringLiteral("ComboBox2"));
    row->addWidget(FormatList, 1);
    column_->addLayout(row);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setWordWrap(true);
    column_->addWidget(StatusLabel, 1);
    connect(CameraList, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        fillFormats();
        startSelected();
    });
    connect(FormatList, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) startSelected();
    });
}

CameraTestView::~CameraTestView() { Stop(); }

void CameraTestView::Start() {
    Stop();
    const QString chosen = CameraList->currentData().toString();
    devices_ = devices ? devices() : QList<QCameraDevice>{};
    filling_ = true;
    CameraList->clear();
    for (const QCameraDevice& d : devices_) CameraList->addItem(d.description(), QString::fromLatin1(d.id()));
    const int again = CameraList->findData(chosen);
    CameraList->setCurrentIndex(again >= 0 ? again : (devices_.isEmpty() ? -1 : 0));
    filling_ = false;
    fillFormats();
    if (devices_.isEmpty()) {
        CameraList->setEnabled(false);
        FormatList->setEnabled(false);
        if (video_) video_->hide();
        StatusLabel->setText(noCameraText());
        StatusLabel->show();
        return;
    }
    CameraList->setEnabled(true);
    FormatList->setEnabled(true);
    startSelected();
}

void CameraTestView::fillFormats() {
    filling_ = true;
    FormatList->clear();
    const int i = CameraList->currentIndex();
    if (i >= 0 && i < devices_.size()) {
        const QList<QCameraFormat> formats = devices_[i].videoFormats();
        for (int f = 0; f < formats.size(); ++f) {
            const QSize r = formats[f].resolution();
            FormatList->addItem(QStringLiteral("%1 x %2, %3 fps")
                                    .arg(r.width())
                                    .arg(r.height())
                                    .arg(qRound(formats[f].maxFrameRate())),
                                f);
        }
    }
    filling_ = false;
}

void CameraTestView::startSelected() {
    Stop();
    const int i = CameraList->currentIndex();
    if (i < 0 || i >= devices_.size()) return;
    const QCameraDevice device = devices_[i];
    if (!video_) {
        video_ = new QVideoWidget(this);
        video_->setObjectName(QStringLiteral("VideoWidget"));
        column_->insertWidget(1, video_, 4);
    }
    camera_ = std::make_unique<QCamera>(device);
    const int f = FormatList->currentData().isValid() ? FormatList->currentData().toInt() : -1;
    const QList<QCameraFormat> formats = device.videoFormats();
    if (f >= 0 && f < formats.size()) camera_->setCameraFormat(formats[f]);
    session_ = std::make_unique<QMediaCaptureSession>();
    session_->setCamera(camera_.get());
    session_->setVideoOutput(video_);
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
        if (error == QCamera::NoError) return;
        StatusLabel->setText(text.isEmpty() ? QStringLiteral("The camera can not be started") : text);
        StatusLabel->show();
    });
    StatusLabel->clear();
    StatusLabel->hide();
    video_->show();
    camera_->start();
}

void CameraTestView::Stop() {
    if (camera_) {
        camera_->disconnect(this);
        camera_->stop();
    }
    if (session_) {
        session_->setVideoOutput(nullptr);
        session_->setCamera(nullptr);
    }
    session_.reset();
    camera_.reset();
}

bool CameraTestView::isActive() const { return camera_ && camera_->isActive(); }
