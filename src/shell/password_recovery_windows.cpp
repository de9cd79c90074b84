/*
 * Walks an investor who forgot the password through four windows, one visible at a time, each
 * created by the one before it. A ChainEnv copied from window to window points to one shared
 * record, so the login found in the first window selects the credentials the later ones read and
 * the password the last one stores. In the first three windows a change of text starts a check,
 * and a match creates the next window and hands over to it through advanceTo. The second and third
 * windows read credentials off the window thread and compare the answer with the text it was asked
 * for. Cancelling or finishing empties the record and returns to the login window.
 */
#include "shell/password_recovery_windows.h"
#include "platform/named_waits.h"

#include "core/activity_log.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

namespace recovery {

namespace {

// Handed out by reference so that the chain can replace it. A QPointer turns null by itself when
// the window is destroyed, for example together with its parent, so CurrentChainWindow() does not
// return a dangling pointer.
QPointer<QWidget>& currentWindow() {
    static QPointer<QWidget> w;
    return w;
}

// Static storage keeps the address valid for the whole run, since each window's copy of the
// ChainEnv holds a plain pointer to this record.
RRecoveryPassword& ownRecord() {
    static RRecoveryPassword r;
    return r;
}

} // namespace

// Gathers plain pointers that the chain does not own. The record lives in the main window when
// there is one, and that window is also the parent of the chain's windows, so copies of this
// struct share one record.
ChainEnv ChainEnv::current() {
    ChainEnv env;
    env.state = &ProgramState::current();
    env.database = &db::Database::instance();
    TForm1* main = TForm1::instance();
    env.record = main ? &main->RecoveryPassword : &ownRecord();
    // TForm71 is looked up at each call, not when the struct is built.
    env.keyboard = [](bool isPasswd) { return TForm71::Ask(platform::forms().get<TForm71>(), isPasswd); };
    return env;
}

QString ChainEnv::investorsTable() const { return state ? state->DB.Investors : QString(); }

QWidget* CurrentChainWindow() { return currentWindow().data(); }

bool OpenPasswordRecovery(const ChainEnv& env) {
    // The keyboard is not required here: the windows test it before each use, and without it their
    // keyboard icons do nothing.
    if (!env.state || !env.database || !env.record) return false;
    // Nothing an earlier chain compared carries over.
    *env.record = RRecoveryPassword{};
    auto* w = new TForm14(env, TForm1::instance());
    currentWindow() = w;
    w->show();
    w->Edit1->clear();
    w->Edit2->setText(QStringLiteral("@"));
    return true;
}

} // namespace recovery

// ---------------------------------------------------------------- common frame

RecoveryWindowBase::RecoveryWindowBase(const QString& componentName, const QString& title, recovery::ChainEnv env,
                                       QWidget* parent)
    : platform::WindowBase(componentName, parent), env_(std::move(env)) {
    // Owned by the main window but a window of its own.
    setWindowFlag(Qt::Window, true);
    setClientSize(380, 280);
    column_ = new QVBoxLayout(body());
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(6);
    TitleLabel = new QLabel(title, body());
    TitleLabel->setObjectName(QStringLiteral("Label1"));
    TitleLabel->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    column_->addWidget(TitleLabel);
    setDraggable(TitleLabel);
}

// The field is disabled, so text reaches it through the icons alone. setText and clear still emit
// textChanged, and that signal is what starts the checks of the derived windows. The icons are not
// returned; a caller that needs them finds them by the object names it passed in.
QLineEdit* RecoveryWindowBase::addKeyboardField(const QString& caption, const QString& editName,
                                                const QString& keyName, const QString& clearName, bool masked) {
    auto* label = new QLabel(caption, body());
    column_->addWidget(label);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(body());
    edit->setObjectName(editName);
    edit->setEnabled(false);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        // Character 42 is the asterisk.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    row->addWidget(edit, 1);
    auto* key = platform::makePicture(keyName, QString::fromLatin1(platform::symbol::kKeyboard), body(),
                                      QStringLiteral("Keyboard"));
    auto* clear = platform::makePicture(clearName, QString::fromLatin1(platform::symbol::kClear), body(),
                                        QStringLiteral("Clear"));
    row->addWidget(key);
    row->addWidget(clear);
    column_->addLayout(row);
    connect(key, &platform::ClickLabel::clicked, this, [this, edit, masked] {
        if (!env_.keyboard) return;
        // The window's check of the entry reads off the window thread.
        edit->setText(env_.keyboard(masked));
    });
    connect(clear, &platform::ClickLabel::clicked, edit, &QLineEdit::clear);
    return edit;
}

// The record is emptied before the window ends, so nothing compared so far is left for a later
// chain. finish() merely schedules the deletion, so this object still exists while ReturnToLogin
// runs.
void RecoveryWindowBase::Cancel() {
    if (!cancelLog_.isEmpty()) platform::logActivity(cancelLog_);
    if (env_.record) *env_.record = RRecoveryPassword{};
    finish();
    recovery::ReturnToLogin();
}

// The old window closes before the next one shows, so two steps are not visible together. The
// successor must not be a child of this window, which is about to be deleted; the callers pass
// parentWidget() as its parent.
void RecoveryWindowBase::advanceTo(RecoveryWindowBase* next) {
    finish();
    recovery::currentWindow() = next;
    next->show();
}

void RecoveryWindowBase::finish() {
    // A window that ends after another one has become current must not erase the newer entry.
    if (recovery::CurrentChainWindow() == this) recovery::currentWindow() = nullptr;
    close();
    // Deletion waits for the event loop because this runs inside signals of the window's own
    // children, such as a caption's click or a field's textChanged. Deleting at once would destroy
    // the sender while it is still emitting.
    deleteLater();
}

void RecoveryWindowBase::addCommands(const QString& continueImage, const QString& continueLabel,
                                     platform::PictureLabel** image, platform::ClickLabel** label) {
    // The stretch pushes the row to the bottom, so this must be called after all fields have been
    // added; a widget added later would land below the commands.
    column_->addStretch(1);
    auto* row = new QHBoxLayout;
    // Both out pointers are needed for a "Continue" entry. The first three windows pass null and
    // get "Cancel" alone, because a matching text moves them on.
    if (image && label) {
        const platform::MenuEntry entry =
            platform::makeMenuEntry(body(), continueImage, continueLabel, QStringLiteral("Continue"), row);
        *image = entry.image;
        *label = entry.caption;
    }
    row->addStretch(1);
    const platform::MenuEntry cancel =
        platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Cancel"), row);
    Image17 = cancel.image;
    Label29 = cancel.caption;
    // The icon's click reaches the caption.
    connect(Label29, &platform::ClickLabel::clicked, this, &RecoveryWindowBase::Cancel);
    column_->addLayout(row);
}

// A missing database counts as no connection, so a caller that passes this test may dereference
// env_.database.
bool RecoveryWindowBase::guard() const { return env_.database && env_.database->CheckConnection() == 1; }

// ---------------------------------------------------------------- TForm14

TForm14::TForm14(recovery::ChainEnv env, QWidget* parent)
    : RecoveryWindowBase(QStringLiteral("Form14"), QStringLiteral("Recovery password"), std::move(env), parent) {
    cancelLog_ = QStringLiteral("Recovery password (Login, Mail) procedure cancelled");
    Edit1 = addKeyboardField(QStringLiteral("Login"), QStringLiteral("Edit1"), QStringLiteral("Image1"),
                             QStringLiteral("Image2"), false);
    // addKeyboardField returns just the edit, so its two icons are fetched by the names given
    // above.
    Image1 = findChild<platform::ClickLabel*>(QStringLiteral("Image1"));
    Image2 = findChild<platform::ClickLabel*>(QStringLiteral("Image2"));
    // The keyboard's login goes through the look-up, not straight into the field.
    Image1->disconnect(this);
    connect(Image1, &platform::ClickLabel::clicked, this, &TForm14::Image3Click);
    auto* mailCaption = new QLabel(QStringLiteral("E-mail"), body());
    column_->addWidget(mailCaption);
    Edit2 = new QLineEdit(QStringLiteral("@"), body());
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->installEventFilter(this);
    column_->addWidget(Edit2);
    addCommands({}, {}, nullptr, nullptr);
    // Connected last, after the "@" was set, so that building the window does not start a check.
    connect(Edit1, &QLineEdit::textChanged, this, &TForm14::ControlLoginMail);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm14::ControlLoginMail);
}

void TForm14::showEvent(QShowEvent* e) {
    RecoveryWindowBase::showEvent(e);
    // A spontaneous event comes from the window system, for example after a restore. Running
    // FormShow then would disable the address field again in the middle of an entry.
    if (!e->spontaneous()) FormShow();
}

bool TForm14::eventFilter(QObject* watched, QEvent* e) {
    // Entering the address field puts the caret before the pre-set "@".
    if (watched == Edit2 && e->type() == QEvent::FocusIn) {
        // With the pre-set "@" the position is 0, so typing "ann" gives "ann@" and the domain
        // follows after it. Without an "@" the result is -1 and the caret is left alone.
        const int at = Edit2->text().indexOf(QLatin1Char('@'));
        if (at >= 0) Edit2->setCursorPosition(at);
    }
    return RecoveryWindowBase::eventFilter(watched, e);
}

// The address stays locked until ApplyLogin has looked up a login.
void TForm14::FormShow() {
    Edit2->setEnabled(false);
    platform::logActivity(QStringLiteral("Open Recovery password (Login, Mail) window"));
}

void TForm14::Image3Click() {
    if (!env_.keyboard) return;
    const QString typed = env_.keyboard(false);
    // The login the investor confirmed is looked up as stored now.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    ApplyLogin(typed);
}

// The look-up comes before the field is set, because ControlLoginMail compares the field's key
// with the login in the record. It needs a non-null database, which OpenPasswordRecovery has
// checked.
void TForm14::ApplyLogin(const QString& typed) {
    lookup_ = recovery::LookUpLogin(*env_.database, env_.investorsTable(), *env_.record, typed);
    pocet = lookup_.pocet;
    c1 = lookup_.c1;
    c5 = lookup_.c5;
    {
        // Unblocked, setText would run ControlLoginMail and the call at the end would run it
        // again; with a matching address already typed, that would create two successor windows.
        const QSignalBlocker block(Edit1);
        Edit1->setText(typed);
    }
    Edit2->setEnabled(true);
    Edit2->setFocus();
    // Called directly so that an address entered before the login was corrected is checked without
    // being typed again.
    ControlLoginMail();
}

void TForm14::Image4Click() { Edit1->clear(); }

void TForm14::ControlLoginMail() {
    if (!guard()) return;
    // The login field changed since the look-up: its row is no longer known.
    if (investor::loginKey(Edit1->text()) != env_.record->login) {
        // This also happens when the clear icon empties the login: the row found earlier is
        // dropped, and a new look-up through the keyboard is needed before an address can match.
        lookup_ = {};
        pocet = 0;
    }
    if (!recovery::LoginMailMatches(lookup_, *env_.record, Edit2->text())) return;
    // From here on the chain's rows name the investor recovering.
    if (env_.state) activity::LogUnder(*env_.state, lookup_.investor);
    platform::logActivity(QStringLiteral("Recovery password (Login, Mail) procedure successfull"));
    // The parent is the main window and not this one, so the successor survives this window's
    // deletion.
    auto* next = new TForm15(env_, parentWidget());
    next->Edit1->clear();
    advanceTo(next);
}

// ---------------------------------------------------------------- TForm15

namespace {

// The read of the credentials stored now for a check of the chain, as its
// window starts it: everything taken on the window thread, the statement
// run off it on a connection of its own.
std::function<recovery::CredentialsRead()> credentialsRead(const recovery::ChainEnv& env) {
    // Table name and login are copied here. Reading them from the record inside the function would
    // race with the window thread, which may empty the record while the statement runs.
    return [database = env.database, table = env.investorsTable(), login = env.record->login] {
        const db::ConnectionPtr connection = database->NewConnection();
        recovery::CredentialsRead read = recovery::ReadCredentials(connection, table, login);
        // ReadCredentials receives the connection even when it is null; the test protects just the
        // close.
        if (connection) connection->close();
        return read;
    };
}

} // namespace

TForm15::TForm15(recovery::ChainEnv env, QWidget* parent)
    : RecoveryWindowBase(QStringLiteral("Form15"), QStringLiteral("Recovery password"), std::move(env), parent) {
    cancelLog_ = QStringLiteral("Recovery password (Secondary) procedure cancelled");
    Edit1 = addKeyboardField(QStringLiteral("Secondary password"), QStringLiteral("Edit1"), QStringLiteral("Image3"),
                             QStringLiteral("Image4"), true);
    addCommands({}, {}, nullptr, nullptr);
    // Created before the signal is connected, so the first change of the field finds a reader.
    checkRead_ = new workers::WindowRead(this, {188, QStringLiteral("Form15.TSecondaryPasswordRead.Execute")}, env_.database);
    checkRead_->setState(env_.state);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm15::ControlSecondaryPassword);
}

void TForm15::showEvent(QShowEvent* e) {
    RecoveryWindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TForm15::FormShow() { platform::logActivity(QStringLiteral("Show Recovery password (Secondary) window")); }

void TForm15::ControlSecondaryPassword() {
    // The password typed is compared with the one stored now, read off the
    // window thread: typing waits for nothing, and a change while a read is
    // on its way starts a newer one, whose answer alone decides.
    if (!guard()) {
        // Without a connection a read still on its way is dropped too, so its late answer cannot
        // decide about a text that has changed since.
        checkRead_->drop();
        return;
    }
    const QString typed = Edit1->text();
    checkRead_->start<recovery::CredentialsRead>(credentialsRead(env_), [this, typed](recovery::CredentialsRead& read) {
        decideSecondaryPassword(read, typed);
    });
}

// If "ab" was in the field when the read started and "abc" is there now, the answer for "ab" is
// ignored, and the read started for "abc" decides.
void TForm15::decideSecondaryPassword(const recovery::CredentialsRead& read, const QString& typed) {
    // The investor typed on since: this comparison is of a text no longer there.
    if (Edit1->text() != typed) return;
    const recovery::CheckStatus status = recovery::CheckSecondaryPassword(read, *env_.record, typed);
    if (status == recovery::CheckStatus::Failed) {
        // Never a match; the field empties for the password typed again.
        {
            // Clearing with signals on would start another read, this time for an empty text, just
            // as the error is being shown.
            const QSignalBlocker quiet(Edit1);
            Edit1->clear();
        }
        platform::ShowError(recovery::kSecondaryPasswordNotChecked);
        return;
    }
    // A mismatch ends here without a message: window and text stay, and the next change of the
    // field is checked again.
    if (status != recovery::CheckStatus::Match) return;
    platform::logActivity(QStringLiteral("Recovery password (Secondary) procedure successful"));
    auto* next = new TForm16(env_, parentWidget());
    next->Edit1->clear();
    advanceTo(next);
}

// ---------------------------------------------------------------- TForm16

TForm16::TForm16(recovery::ChainEnv env, QWidget* parent)
    : RecoveryWindowBase(QStringLiteral("Form16"), QStringLiteral("Security question and answer"), std::move(env),
                         parent) {
    cancelLog_ = QStringLiteral("Security question and answer procedure cancelled");
    Label2 = new QLabel(body());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    column_->addWidget(Label2);
    Edit1 = addKeyboardField(QStringLiteral("Answer"), QStringLiteral("Edit1"), QStringLiteral("Image3"),
                             QStringLiteral("Image4"), true);
    WrongLabel = new QLabel(QStringLiteral("Wrong answer. Cancel and start again"), body());
    WrongLabel->setObjectName(QStringLiteral("Label5"));
    WrongLabel->setStyleSheet(QStringLiteral("color: #ff5b5b;"));
    WrongLabel->hide();
    column_->addWidget(WrongLabel);
    addCommands({}, {}, nullptr, nullptr);
    // Question and answer have readers of their own, so dropping an answer check does not stop the
    // question from being read.
    questionRead_ = new workers::WindowRead(this, {189, QStringLiteral("Form16.TQuestionRead.Execute")}, env_.database);
    questionRead_->setState(env_.state);
    checkRead_ = new workers::WindowRead(this, {190, QStringLiteral("Form16.TAnswerRead.Execute")}, env_.database);
    checkRead_->setState(env_.state);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm16::ControlAnswer);
}

void TForm16::showEvent(QShowEvent* e) {
    RecoveryWindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TForm16::FormShow() {
    // Answers are refused until showQuestion has put a question on screen, which also holds when
    // the connection test below fails.
    answerKept_ = false;
    WrongLabel->hide();
    Label2->clear();
    checkRead_->drop();
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Open Security question and answer window"));
    // The question is read off the window thread; an answer is compared
    // once it shows.
    questionRead_->start<recovery::CredentialsRead>(credentialsRead(env_), [this](recovery::CredentialsRead& read) {
        showQuestion(read);
    });
}

// A failed read shows an error, and a read that finds nothing stored ends quietly. In both cases
// answerKept_ stays false, so ControlAnswer starts no check.
void TForm16::showQuestion(const recovery::CredentialsRead& read) {
    if (read.status == recovery::LookupStatus::Failed) {
        platform::ShowError(recovery::kQuestionNotRead);
        return;
    }
    if (read.status != recovery::LookupStatus::Done || !read.stored) return;
    Label2->setText(recovery::SecurityQuestionOf(read));
    answerKept_ = true;
}

void TForm16::ControlAnswer() {
    if (!answerKept_ || !guard()) {
        checkRead_->drop();
        return;
    }
    // The answer as stored now (another client may have changed it since the
    // question showed), read off the window thread; a change while a read
    // is on its way starts a newer one, whose answer alone decides.
    const QString typed = Edit1->text();
    checkRead_->start<recovery::CredentialsRead>(credentialsRead(env_), [this, typed](recovery::CredentialsRead& read) {
        decideAnswer(read, typed);
    });
}

void TForm16::decideAnswer(const recovery::CredentialsRead& read, const QString& typed) {
    // The investor typed on since, or an answer was compared already.
    if (Edit1->text() != typed || !answerKept_) return;
    const recovery::CheckStatus status = recovery::CheckAnswer(read, *env_.record, typed);
    // This return and the one for a failed read come before answerKept_ is cleared, so trouble
    // with the connection or the read does not use up the single attempt.
    if (status == recovery::CheckStatus::NoConnection) return;
    if (status == recovery::CheckStatus::Failed) {
        // An answer that could not be read is no match, and is no answer:
        // the field empties for it to be typed again.
        {
            const QSignalBlocker quiet(Edit1);
            Edit1->clear();
        }
        platform::ShowError(recovery::kAnswerNotChecked);
        return;
    }
    // Only the first answer after the showing is compared.
    answerKept_ = false;
    // From here a wrong answer is final for this showing: with answerKept_ false, later changes of
    // the field reach ControlAnswer but start no read.
    if (status != recovery::CheckStatus::Match) {
        WrongLabel->show();
        return;
    }
    // This window lives on until the event loop deletes it, and a late change of its field must
    // not start another check.
    disconnect(Edit1, &QLineEdit::textChanged, this, &TForm16::ControlAnswer);
    auto* next = new TForm17(env_, parentWidget());
    next->Edit1->clear();
    next->Edit2->clear();
    advanceTo(next);
}

// ---------------------------------------------------------------- TForm17

TForm17::TForm17(recovery::ChainEnv env, QWidget* parent)
    : RecoveryWindowBase(QStringLiteral("Form17"), QStringLiteral("Type new primary password"), std::move(env),
                         parent) {
    cancelLog_ = QStringLiteral("New primary password procedure cancelled");
    Edit1 = addKeyboardField(QStringLiteral("Password"), QStringLiteral("Edit1"), QStringLiteral("Image3"),
                             QStringLiteral("Image4"), true);
    Edit2 = addKeyboardField(QStringLiteral("Retype"), QStringLiteral("Edit2"), QStringLiteral("Image1"),
                             QStringLiteral("Image2"), true);
    addCommands(QStringLiteral("Image5"), QStringLiteral("Label3"), &Image5, &Label3);
    // The status is dropped here; it serves callers that invoke Continue directly.
    connect(Label3, &platform::ClickLabel::clicked, this, [this] { Continue(); });
}

void TForm17::showEvent(QShowEvent* e) {
    RecoveryWindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TForm17::FormShow() { platform::logActivity(QStringLiteral("Open New primary password window")); }

// Each failure except Changed leaves the window open with both fields as typed, so the investor
// can correct them and press "Continue" again.
recovery::StoreStatus TForm17::Continue() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    using recovery::StoreStatus;
    if (!guard()) {
        platform::ShowError(recovery::StoreMessage(StoreStatus::NoConnection));
        return StoreStatus::NoConnection;
    }
    const QStringList errors = recovery::NewPasswordErrors(Edit1->text(), Edit2->text());
    // Each error gets a message of its own, so two broken rules show two messages. A single one is
    // enough to return before anything is stored.
    for (const QString& e : errors) platform::ShowError(e);
    if (!errors.isEmpty()) return StoreStatus::Invalid;
    const StoreStatus status = recovery::StoreNewPrimaryPassword(*env_.database, env_.investorsTable(), *env_.record,
                                                                 Edit1->text(), Edit2->text());
    if (status != StoreStatus::Stored) {
        platform::ShowError(recovery::StoreMessage(status));
        // What the chain compared is no longer stored: it starts again.
        if (status == StoreStatus::Changed) {
            *env_.record = RRecoveryPassword{};
            finish();
            recovery::ReturnToLogin();
        }
        return status;
    }
    platform::logActivity(QStringLiteral("New primary password procedure successful"));
    // The message comes before the window ends, so the investor reads the result over the window
    // it belongs to and then sees the login.
    platform::ShowInfo(recovery::StoreMessage(status));
    *env_.record = RRecoveryPassword{};
    finish();
    recovery::ReturnToLogin();
    return status;
}
