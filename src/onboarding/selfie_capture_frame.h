#pragma once
// The selfie and movement capture frame (TFrame167), hosted twice by the
// account settings window: Frame1671 for the verification (capture panel
// shown) and Frame1672 for the camera test (capture panel hidden).
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

class TFrame167 : public QWidget {
public:
    TFrame167(const QString& componentName, QWidget* parent = nullptr);

    // The camera component: Active false stops the camera picture.
    struct Camera {
        bool Active = false;
    } WCamera1;

    QWidget* Panel1 = nullptr;  // the capture panel
    QPushButton* cancelButton = nullptr;
    QPushButton* takeButton = nullptr;
    QPushButton* showButton = nullptr;
    QPushButton* finishButton = nullptr;
    QLabel* instruction = nullptr;
    QTabWidget* tabs = nullptr;  // "Camera" first
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // Prepares the capture page: instruction text, buttons reset, timers off,
    // the "Camera" tab active; logs "Verification - Camera window opened".
    // Listing and starting the cameras belongs to the capture itself.
    void FormShow();
};
