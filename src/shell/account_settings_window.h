#pragma once
// The account settings window TForm7 (caption "Options"): a side menu and a
// stack of pages (profile, check of the current passwords, new passwords,
// PIN, About, the identity-verification wizard and the camera test). The
// rules are in shell/account_settings.h; the verification pages belong to
// the registration subsystem, which hands them over at start-up
// (SetVerificationPagesFactory).
#include "platform/link.h"
#include "platform/window_base.h"
#include "shell/account_settings.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>

class CameraTestView;
class QGridLayout;
class ProgramState;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

// The verification pages a host gets from the registration subsystem (the
// host keeps them as its member "verification", made when the pages are).
struct SettingsVerificationPages : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    // By page name: "frame231", "frame651", "frame261", "frame1661", "frame1671".
    QHash<QString, QWidget*> pages;
    // Resets or fills a page before it comes to the front.
    platform::Link<void(const QString& frame)> beforeFront{this, "beforeFront"};
    // Loads a page after it came to the front (the questionnaire).
    platform::Link<void(const QString& frame)> afterFront{this, "afterFront"};
    // Selects the ID type Passport on the ID-document page.
    platform::Link<void()> selectPassport{this, "selectPassport"};
    // Switches the capture frame's camera off.
    platform::Link<void()> cameraOff{this, "cameraOff"};
};
using VerificationPagesFactory =
    std::function<SettingsVerificationPages(QWidget* parent, std::function<void(const QString& frame)> selectFrame)>;
void SetVerificationPagesFactory(VerificationPagesFactory factory);
bool HasVerificationPagesFactory();

// Profile page (TFrame8).
class TFrame8 : public QWidget {
    Q_OBJECT
public:
    explicit TFrame8(QWidget* parent = nullptr);
    QLabel* Lines[7] = {};         // name/company, surname/registration, login, mail, mobile, address, country
    QLabel* ReferalCode = nullptr;
    QLabel* Photo = nullptr;
    QLabel* CopyConfirmation = nullptr;
    platform::MenuEntry NewPhoto, Update, Cancel, CopyCode;
    QString ProfilePhotoPath;
    QImage ShownPhoto;
    void showPhoto(const QImage& image);
};

// Check of the current passwords and answer (TFrame12).
class TFrame12 : public QWidget {
    Q_OBJECT
public:
    explicit TFrame12(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;  // primary password
    QLineEdit* Edit2 = nullptr;  // secondary password
    QLineEdit* Edit3 = nullptr;  // security answer
    QPlainTextEdit* Memo1 = nullptr;  // the question, read-only
};

// New passwords, question and answer (TFrame13).
class TFrame13 : public QWidget {
    Q_OBJECT
public:
    explicit TFrame13(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;  // primary
    QLineEdit* Edit2 = nullptr;  // primary retype
    QLineEdit* Edit3 = nullptr;  // secondary
    QLineEdit* Edit4 = nullptr;  // secondary retype
    QLineEdit* Edit5 = nullptr;  // question
    QLineEdit* Edit6 = nullptr;  // answer
    platform::MenuEntry ChangePassword;
    QList<QLineEdit*> fields() const { return {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}; }
};

// PIN (TFrame70).
class TFrame70 : public QWidget {
    Q_OBJECT
public:
    explicit TFrame70(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;   // the PIN, typed with the digit buttons
    QLabel* NoPinLabel = nullptr;  // "You have no PIN"
    QList<platform::ClickLabel*> Digits;  // "0".."9"
    platform::ClickLabel* ClearKey = nullptr;
    platform::MenuEntry Update;  // Label28
};

// About (TFrame32).
class TFrame32 : public QWidget {
    Q_OBJECT
public:
    explicit TFrame32(QWidget* parent = nullptr);
    // The running version (the main window copies its own at every showing).
    QLabel* Label9 = nullptr;
};

namespace workers { class WindowRead; }

class TForm7 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm7(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm7() override;

    static QString caption() { return QStringLiteral("Options"); }

    QStackedWidget* Pages = nullptr;
    TFrame8* Frame81 = nullptr;
    TFrame12* Frame121 = nullptr;
    TFrame13* Frame131 = nullptr;
    TFrame70* Frame701 = nullptr;
    TFrame32* Frame321 = nullptr;
    CameraTestView* Frame1672 = nullptr;  // the camera test page

    // Side menu, top to bottom.
    platform::MenuEntry Profile, ChangePinEntry, ChangePasswordEntry, IdentityEntry, CameraEntry, AboutEntry, CloseEntry;
    // Verification status icons (hint "Verify account").
    platform::ClickLabel* Image12 = nullptr;  // request
    platform::ClickLabel* Image4 = nullptr;   // verified
    platform::ClickLabel* Image17 = nullptr;  // waiting

    // The keyboard (TForm71 unless a test gives its own) and the picture
    // file chooser (a file dialog unless a test gives its own).
    std::function<QString(bool isPasswd)> keyboard;
    std::function<QString()> choosePhotoFile;

    // Page selection by page name; an unknown name leaves no page in front.
    void Select_Frame(const QString& frame);
    QString currentFrame() const;

    void FormShow();
    void InvestorDetails();
    void ChangePasswords();
    void ChangePIN();
    void IdentityVerification();
    // The hub's "Verify account": shows the window, then the verification command.
    void VerifyAccount();

    // Side menu commands.
    void Label9Click();  // Profile
    void Label8Click();  // Change PIN code
    void Label7Click();  // Change password
    void Label3Click();  // Identity verification
    void Label1Click();  // Camera test
    void Label2Click();  // About Quillmont
    void Label4Click();  // Close

    // Page commands.
    void OpenProfilePhoto();
    account_settings::PhotoStatus UploadProfilePhoto();
    void CancelProfilePhoto();
    void CopyReferalCode();
    // Compares the typed passwords and answer with those stored now (read off
    // the window thread once all three are typed; the newest read alone
    // decides, while the fields still hold what it compared); a match keeps
    // what was read (`checked()`), the credentials "Change password" writes
    // over, and moves on to the new passwords' page.
    void ControlCurrentPasswords();
    const std::optional<investor::Credentials>& checked() const { return checked_; }
    account_settings::WriteStatus UpdatePassword();
    account_settings::WriteStatus UpdatePin();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void ensureVerificationPages();
    void camerasOff();
    bool guard();
    void setQuestionnaireEntry(bool enabled);
    QLineEdit* keyboardField(QWidget* page, QGridLayout* grid, int row, const QString& caption,
                             const QString& name, bool masked);
    void fieldChanged(QLineEdit* field);
    // The check page with the security question as stored now, its
    // secondary-password and answer fields emptied.
    void showCheckPage();
    void decideCurrentPasswords(account_settings::WriteStatus read, const investor::Credentials& stored,
                                const QString& login, const QStringList& typed);

    ProgramState& state_;
    db::Database& database_;
    QHash<QString, QWidget*> byName_;
    std::unique_ptr<SettingsVerificationPages> verification_;  // once the pages are made
    bool verificationLoaded_ = false;
    QString current_;
    std::optional<investor::Credentials> checked_;  // as the check page read them at its match
    // The cards' reads off the window thread: the question the check page
    // shows, whether a PIN is stored.
    workers::WindowRead* questionRead_ = nullptr;
    workers::WindowRead* pinRead_ = nullptr;
    // The check page's comparison of the typed passwords with the stored ones.
    workers::WindowRead* passwordsRead_ = nullptr;
};

// Creates the account settings window in `forms`.
void registerAccountSettingsWindow(platform::Forms& forms, db::Database& database);
