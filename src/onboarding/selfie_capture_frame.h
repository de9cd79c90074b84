#pragma once
// The selfie and movement capture (TFrame167), the last step of identity
// verification (Frame1671 of the account settings window): the camera's
// picture, "Take a selfie", "Show a selfie", "Finish verification" (a
// countdown, then five frames a second apart) and "Cancel"; then the upload
// of everything the wizard collected with the state "waiting".
#include "platform/link.h"
#include "onboarding/verification_upload.h"
#include "platform/camera.h"
#include "platform/window_base.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class ProgramState;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;
class TForm25;

namespace platform {
class CameraPreview;
class CameraSettingsPanel;
}

class TFrame167 : public QWidget {
public:
    TFrame167(const QString& componentName, QWidget* parent = nullptr);
    ~TFrame167() override;

    // What the capture works with, filled by the wiring.
    struct Context : platform::LinkGroup {
        using LinkGroup::LinkGroup;
        platform::Link<db::Database*> database{this, "database"};
        platform::Link<ProgramState*> state{this, "state"};
        platform::Link<RIdentityVerification*> record{this, "record"};  // the wizard's data
        platform::Link<platform::Forms*> forms{this, "forms"};  // the settings window and hub (icons), the busy window
        platform::Link<void()> closeHost{this, "closeHost"};  // closes the settings window
        QString photoFolder;                      // where the selfie is saved (a per-user folder by default)
    } context{this, "context"};

    QTabWidget* tabs = nullptr;  // "Camera", "Settings"
    platform::CameraPreview* PanelCenter = nullptr;
    platform::CameraSettingsPanel* Settings = nullptr;
    QWidget* Panel1 = nullptr;  // the command bar
    QLabel* instruction = nullptr;
    QWidget* CountdownPanel = nullptr;
    QLabel* countdownText = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    platform::MenuEntry Take, Show, Finish, Cancel;
    QTimer* Timer1 = nullptr;  // 5 s before the frames
    QTimer* Timer2 = nullptr;  // one frame a second
    TForm25* preview = nullptr;

    QImage snapshot;                   // the selfie taken
    QString ProfilePhotoPath;          // the saved selfie file (empty when not saved)
    std::array<QImage, 5> Movement;    // indexes 1..5

    static QString InstructionText();
    // What an upload that stored nothing says (the error box).
    static QString UploadRefusal(verification::UploadStatus status);
    static QString CountdownText();

    // Prepares the page and starts the camera (the last 640 x 480 format).
    void FormShow();
    void Label5Click();    // Take a selfie
    void Label6Click();    // Show a selfie
    void Label9Click();    // Finish verification
    void Label140Click();  // Cancel
    void Timer1Timer();
    void Timer2Timer();
    // Saves the selfie into the photo folder (readable by its owner only).
    bool SavePhoto();
    void FinishVerification();
    verification::UploadStatus UpdateVerificationData();
    // Leaving the page: the countdown stops and the camera goes off.
    void CameraOff();
    platform::Camera* camera() const { return camera_.get(); }
    bool countdownRunning() const;

private:
    void backToPreview();
    std::unique_ptr<platform::Camera> camera_;
};
