/*
 * Common base of the wizard's pages: it supplies the heading, the commands and the limited text
 * fields, and decides when the wizard may advance. A derived page fills in checks() and
 * accepted(), and moveOnTo runs them in order before it asks the host for the next page. When the
 * stored state has changed under the run, stateMovedOn ends it instead.
 */
#include "onboarding/verification_page.h"

#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/identity_checks.h"
#include "onboarding/verification_decision.h"
#include "onboarding/verification_help_window.h"
#include "platform/seams.h"
#include "platform/named_waits.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

VerificationPage::VerificationPage(const QString& componentName, QWidget* parent) : QWidget(parent) {
    setObjectName(componentName);
}

db::Database& VerificationPage::db() const { return database ? *database : db::Database::instance(); }

ProgramState& VerificationPage::programState() const { return state ? *state : ProgramState::current(); }

bool VerificationPage::connected() const { return db().CheckConnection() == 1; }

// A set validate stands in for the whole sequence, so accepted() does not run then. The result
// tells that the step passed; it is true even when no selectFrame is linked.
bool VerificationPage::moveOnTo(const QString& next) {
    if (validate) {
        if (!validate()) return false;
    } else {
        // The guard comes first: without a connection checks() is not run and shows no messages.
        if (!connected() || !checks()) return false;
        accepted();
    }
    if (selectFrame) selectFrame(next);
    return true;
}

bool VerificationPage::report(const QStringList& errors) {
    for (const QString& e : errors) platform::ShowError(e);
    return errors.isEmpty();
}

void VerificationPage::OpenHelp() {
    // Created at the first opening and reused afterwards; as a child of the page it is destroyed
    // with it.
    if (!help) help = new TForm22(this);
    platform::ExecModal(help);
}

void VerificationPage::addHeading(QBoxLayout* layout) {
    auto* heading = new QLabel(QStringLiteral("Identity Verification"), this);
    heading->setObjectName(QStringLiteral("Heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    layout->addWidget(heading);
}

void VerificationPage::addCommands(QBoxLayout* layout, std::function<void()> next) {
    auto* row = new QHBoxLayout;
    AboutCommand = platform::makeMenuEntry(this, QStringLiteral("ImageAbout"), QStringLiteral("LabelAbout"),
                                           QStringLiteral("About identity verification"), row);
    row->addStretch(1);
    NextCommand = platform::makeMenuEntry(this, QStringLiteral("ImageNext"), QStringLiteral("LabelNext"),
                                          QStringLiteral("Next step"), row);
    layout->addLayout(row);
    connect(AboutCommand.caption, &platform::ClickLabel::clicked, this, [this] { OpenHelp(); });
    // "Next step" checks and stores the step: a command that writes.
    connect(NextCommand.caption, &platform::ClickLabel::clicked, this, [next] {
        const platform::NamedWait wait(platform::WaitFor::Command);
        next();
    });
}

QLineEdit* VerificationPage::textField(const QString& name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        // setText emits textChanged again. With 251 characters the first pass puts in the short
        // notice text, the second finds it unchanged and the recursion ends there.
        const QString limited = identity::LimitedText(text);
        if (limited != text) edit->setText(limited);
    });
    return edit;
}

void VerificationPage::stateMovedOn(const QString& stored) {
    ProgramState& session = programState();
    // The session and icons are brought up to date before the message, and the host is closed
    // last, since it is the window holding this page.
    verification::FollowStoredState(session, forms ? forms : &platform::forms(), session.Investor.snapshot()->login,
                                    stored);
    platform::ShowInfo(verification::stateNowText(stored, session.sc.snapshot()->TR));
    if (closeHost) closeHost();
}
