#pragma once
// The pages of the identity-verification wizard, hosted by the account
// settings window. A page moves the wizard on through the host's page
// selector; a page's "next step" moves on only while the database is
// reachable and its checks pass. Every page has the heading "Identity
// Verification", "Next step" and "About identity verification" (the help
// window, modal).
#include "platform/link.h"
#include "platform/window_base.h"

#include <QString>
#include <QWidget>
#include <functional>

class ProgramState;
class QBoxLayout;
class QLineEdit;
class TForm22;
struct RIdentityVerification;
namespace db { class Database; }

class VerificationPage : public QWidget {
public:
    VerificationPage(const QString& componentName, QWidget* parent);

    // The host's page selector (the settings window's Select_Frame).
    platform::Link<void(const QString& frame)> selectFrame{this, "selectFrame"};
    // Replaces the connection guard and the page's own checks (tests of the host).
    std::function<bool()> validate;

    // What the pages work with (the program's own unless the wiring sets others).
    db::Database* database = nullptr;
    ProgramState* state = nullptr;
    platform::Link<RIdentityVerification*> record{this, "record"};
    platform::Forms* forms = nullptr;   // the settings window and hub (icons)
    // Closes the settings window (the host) when the wizard cannot go on.
    platform::Link<void()> closeHost{this, "closeHost"};

    platform::MenuEntry NextCommand;   // "Next step"
    platform::MenuEntry AboutCommand;  // "About identity verification"
    TForm22* help = nullptr;

    // Opens the help window modally.
    void OpenHelp();

protected:
    // Moves to `next` when the connection guard and checks() pass.
    bool moveOnTo(const QString& next);
    // The page's checks: shows each failing check's message, in order.
    virtual bool checks() { return true; }
    // Stores what the checks accepted (runs after checks() passed).
    virtual void accepted() {}
    bool connected() const;
    db::Database& db() const;
    ProgramState& programState() const;
    // The heading (call first) and the two commands (call last).
    void addHeading(QBoxLayout* layout);
    void addCommands(QBoxLayout* layout, std::function<void()> next);
    // A one-line field whose text longer than 250 characters becomes "Max 250 chars".
    QLineEdit* textField(const QString& name);
    // A store of this run found the verification state (`stored`, c33 as it
    // is) moved on from "false": another window or client of the investor
    // sent a request meanwhile, or it was answered. The session's copy and
    // the icons follow the stored state, the investor reads what it is now,
    // and the settings window closes: this run can send no request.
    void stateMovedOn(const QString& stored);
    // Shows the messages as error boxes; true when there were none.
    static bool report(const QStringList& errors);
};
