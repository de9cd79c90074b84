#pragma once
// What the windows of the registration chain share: the links to the rest of
// the program (filled by the composition root at start-up, by tests with
// their own), the common frame of a chain window, and the ways back to the
// login window. Every way out of the chain (a cancel, the end, a failure)
// goes back through `returnToLogin` or `finished`.
#include "platform/link.h"
#include "platform/window_base.h"

#include <QByteArray>
#include <functional>
#include <optional>

class ProgramState;
class QBoxLayout;
class QLineEdit;
class QVBoxLayout;
class TForm3;
namespace db { class Database; }

namespace registration {

// The program's one instance is Links(); other instances are values.
struct ChainLinks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    platform::Link<ProgramState*> state{this, "state"};
    platform::Link<db::Database*> database{this, "database"};
    // Shows the on-screen keyboard modally (masked when `isPasswd`) and returns its text.
    platform::Link<QString(bool isPasswd)> keyboard{this, "keyboard"};
    // The program's mail sender.
    platform::Link<TForm3*()> sender{this, "sender"};
    // The location of the registering connection: the body of a status-200
    // answer, nothing otherwise.
    platform::Link<std::optional<QByteArray>()> fetchLocation{this, "fetchLocation"};
    // Back to the login window with a fresh login period (cancels).
    platform::Link<void()> returnToLogin{this, "returnToLogin"};
    // Back to the login window after the new row, its login timer off.
    platform::Link<void()> finished{this, "finished"};
    // The owner of the windows created on demand (the main window).
    platform::Link<QWidget*> owner{this, "owner"};
    // The sanctions-programme page of the message (the configuration's).
    platform::Link<QString()> sanctionsUrl{this, "sanctionsUrl"};
    // The holder of the chain's windows (default: the program's).
    platform::Link<platform::Forms*> forms{this, "forms"};
};
ChainLinks& Links();
platform::Forms& ChainForms();

// Starts a registration: empties the record the chain fills, so nothing of an
// earlier registration (or of the program choice made before) lands in the new row.
void ResetRecord();
// Empties every password field of the chain's windows and the record's
// reversible form of the safe-box extension: called when the chain ends or
// is cancelled.
void ForgetPasswords();
// Cancel: forget the passwords, then back to the login window (fresh period).
void CancelToLogin();

// "Active sanctions program": the configured address to the clipboard and the message.
void CopySanctionsAddress();

// The frame of a chain window: a title, a column for the controls, keyboard fields.
class ChainWindow : public platform::WindowBase {
    Q_OBJECT
public:
    ChainWindow(const QString& componentName, const QString& title, QWidget* parent, int width = 460,
                int height = 420);
    QLabel* TitleLabel = nullptr;

protected:
    // Closes the window passing the registration on (no return to the login
    // window). Any other close of a shown chain window is a cancel.
    void handOver();
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // A field filled only from the on-screen keyboard, framed like the login
    // card's: a click on the field or on its keyboard picture opens the
    // keyboard, its clear picture empties it; it takes no typing.
    QLineEdit* addKeyboardField(const QString& caption, const QString& name, bool masked, bool isPasswd,
                                const std::function<void(const QString&)>& typed,
                                const std::function<void()>& cleared);
    QLineEdit* addEdit(const QString& caption, const QString& name);
    QLabel* addText(const QString& text);
    // A command entry (picture + caption) in the bottom row.
    platform::MenuEntry addCommand(const QString& caption, const QString& imageName, const QString& labelName);
    // The commands added from now on go into a new row under the last one.
    void newCommandRow();
    // Puts `w` on the line of the field caption reading `caption`, after it.
    void putBesideCaption(const QString& caption, QWidget* w);
    // Makes `field` look and act as a keyboard field: framed, the hint, the
    // pointing hand, no keyboard focus; a click on it runs `open`.
    void makeKeyboardField(QWidget* field, const QString& hint, std::function<void()> open);
    // Shows the messages in order; true when there was none.
    static bool showAll(const QList<QPair<QString, bool>>& messages);
    bool guard() const;

    QVBoxLayout* column_ = nullptr;
    QBoxLayout* commands_ = nullptr;

private:
    bool handedOver_ = false;
};

} // namespace registration
