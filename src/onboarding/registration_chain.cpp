/*
 * Ties the registration windows to the rest of the program and gives them a common frame. The free
 * functions work on one shared set of links and on the record being filled. Derived windows build
 * their controls through the add functions, which append to a single column, so the order of calls
 * is the order on screen. One flag decides what a close means: set by handOver, it passes the
 * registration on; left unset, the close wipes the passwords and goes back to the login window.
 */
#include "onboarding/registration_chain.h"

#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/consent_window.h"
#include "onboarding/inheritance_password_window.h"
#include "onboarding/personal_registration_window.h"
#include "onboarding/secondary_password_window.h"
#include "onboarding/security_question_window.h"
#include "platform/seams.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace registration {

namespace {
ChainLinks programChainLinks{"ChainLinks"};
} // namespace

ChainLinks& Links() { return programChainLinks; }

// A set `forms` link takes precedence; otherwise the lookup falls through to the program's own
// holder, so callers get a reference either way.
platform::Forms& ChainForms() { return Links().forms ? *Links().forms : platform::forms(); }

void ResetRecord() {
    if (Links().state) Links().state->NewInvestor = RInvestor{};
}

// Windows are looked up by type and skipped when the holder has none, so this can run at any stage
// of the chain. A new chain window with password fields must be added here by hand, as nothing
// registers itself.
void ForgetPasswords() {
    platform::Forms& forms = ChainForms();
    if (auto* w = forms.get<TForm2>()) w->ForgetPasswords();
    if (auto* w = forms.get<TForm10>()) w->ForgetPasswords();
    if (auto* w = forms.get<TForm60>()) w->ForgetPasswords();
    if (auto* w = forms.get<TForm11>()) w->ForgetPasswords();
    if (Links().state) Links().state->NewInvestor.SF_EXT.clear();
}

void CancelToLogin() {
    // The wipe comes first, so the passwords are gone before the login link runs code outside the
    // chain.
    ForgetPasswords();
    if (Links().returnToLogin) Links().returnToLogin();
}

void CopySanctionsAddress() {
    const QString url = Links().sanctionsUrl ? Links().sanctionsUrl() : QString();
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(url);
    platform::ShowInfo(QStringLiteral("Visit ") + url + QStringLiteral(" to list blocked countries. URL copied to clipboard"));
}

ChainWindow::ChainWindow(const QString& componentName, const QString& title, QWidget* parent, int width, int height)
    : platform::WindowBase(componentName, parent) {
    setWindowFlag(Qt::Window, true);
    setClientSize(width, height);
    column_ = new QVBoxLayout(body());
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(5);
    TitleLabel = new QLabel(title, body());
    TitleLabel->setObjectName(QStringLiteral("Label4"));
    TitleLabel->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    column_->addWidget(TitleLabel);
    // The row is created without a parent and stays out of the column until the first addCommand;
    // the missing parent is what marks it as not yet placed.
    commands_ = new QHBoxLayout;
}

namespace {

// The frame of the login card's fields.
const char* const kKeyboardFieldStyle =
    "background-color: #242930; border: 1px solid #37bfbd; border-radius: 3px; padding: 3px 5px; min-height: 16px;";

// Runs `open` when the field is clicked (press and release over it).
class FieldClick : public QObject {
public:
    // The filter is a child of the field it watches, so Qt deletes both together and the caller
    // need not keep a pointer.
    FieldClick(QWidget* field, std::function<void()> open) : QObject(field), open_(std::move(open)) {
        field->installEventFilter(this);
    }
    // Left-button presses and releases are swallowed, so the field's own mouse handling never sees
    // them. A press dragged off the field and released outside its rectangle does not count as a
    // click.
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* field = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            pressed_ = field->isEnabled();
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const bool click = pressed_ && field->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint());
            // Cleared before `open_` runs, because opening may show a modal window that handles
            // further events before it returns.
            pressed_ = false;
            if (click && open_) open_();
            return true;
        }
        // Qt sends a double click as press, release, double click, release. Swallowing the third
        // without setting `pressed_` makes the last release do nothing, so the field opens once.
        if (e->type() == QEvent::MouseButtonDblClick) return true;
        return false;
    }

private:
    std::function<void()> open_;
    bool pressed_ = false;
};

} // namespace

void ChainWindow::makeKeyboardField(QWidget* field, const QString& hint, std::function<void()> open) {
    // The class name becomes the style selector, for example "QLineEdit { ... }", which keeps the
    // frame off child widgets of other classes.
    field->setStyleSheet(QStringLiteral("%1 { %2 }")
                             .arg(QString::fromLatin1(field->metaObject()->className()),
                                  QString::fromLatin1(kKeyboardFieldStyle)));
    field->setToolTip(hint + QStringLiteral(": on-screen keyboard"));
    field->setCursor(Qt::PointingHandCursor);
    field->setFocusPolicy(Qt::NoFocus);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new FieldClick(field, std::move(open));
}

QLineEdit* ChainWindow::addKeyboardField(const QString& caption, const QString& name, bool masked, bool isPasswd,
                                         const std::function<void(const QString&)>& typed,
                                         const std::function<void()>& cleared) {
    column_->addWidget(new QLabel(caption, body()));
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit(body());
    edit->setObjectName(name);
    edit->setReadOnly(true);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    row->addWidget(edit, 1);
    auto* key = platform::makePicture(name + QStringLiteral("Keyboard"), QString::fromLatin1(platform::symbol::kKeyboard),
                                      body(), QStringLiteral("Keyboard"));
    auto* clear = platform::makePicture(name + QStringLiteral("Clear"), QString::fromLatin1(platform::symbol::kClear),
                                        body(), QStringLiteral("Clear"));
    row->addWidget(key);
    row->addWidget(clear);
    column_->addLayout(row);
    // Shared by the field and its keyboard picture. The link is read at click time, so it may be
    // set after the window was built. The returned text replaces the old one, even when it is
    // empty, and `typed` then receives the same text.
    const auto open = [edit, isPasswd, typed] {
        if (!Links().keyboard) return;
        const QString text = Links().keyboard(isPasswd);
        edit->setText(text);
        if (typed) typed(text);
    };
    QString hint = caption;
    // Cuts the caption at the first " (" for the tooltip: "Password (8 or more)" gives "Password",
    // while a caption without a bracket is kept whole.
    hint.truncate(caption.indexOf(QLatin1String(" (")) < 0 ? caption.size() : caption.indexOf(QLatin1String(" (")));
    makeKeyboardField(edit, hint, open);
    connect(key, &platform::ClickLabel::clicked, this, open);
    connect(clear, &platform::ClickLabel::clicked, this, [edit, cleared] {
        edit->clear();
        if (cleared) cleared();
    });
    return edit;
}

QLineEdit* ChainWindow::addEdit(const QString& caption, const QString& name) {
    column_->addWidget(new QLabel(caption, body()));
    auto* edit = new QLineEdit(body());
    edit->setObjectName(name);
    column_->addWidget(edit);
    return edit;
}

QLabel* ChainWindow::addText(const QString& text) {
    auto* l = new QLabel(text, body());
    l->setWordWrap(true);
    column_->addWidget(l);
    return l;
}

platform::MenuEntry ChainWindow::addCommand(const QString& caption, const QString& imageName,
                                            const QString& labelName) {
    // Only the first command finds the row without a parent. The stretch is therefore added once
    // and pushes the command rows to the bottom; controls added to the column later would land
    // below them.
    if (!commands_->parent()) {
        column_->addStretch(1);
        column_->addLayout(commands_);
    }
    return platform::makeMenuEntry(body(), imageName, labelName, caption, commands_);
}

void ChainWindow::newCommandRow() {
    if (!commands_->parent()) return;  // no row yet: the next command starts one
    commands_ = new QHBoxLayout;
    column_->addLayout(commands_);
}

// Compares the full label text and stops at the first match. Items that are layouts have no widget
// and are skipped. Without a match nothing happens and `w` gets no place in the column.
void ChainWindow::putBesideCaption(const QString& caption, QWidget* w) {
    for (int i = 0; i < column_->count(); ++i) {
        auto* label = qobject_cast<QLabel*>(column_->itemAt(i)->widget());
        if (!label || label->text() != caption) continue;
        auto* row = new QHBoxLayout;
        column_->removeWidget(label);
        // The new row takes the index the label has just left, so the controls around it keep
        // their order.
        column_->insertLayout(i, row);
        row->addWidget(label);
        row->addWidget(w);
        row->addStretch(1);
        return;
    }
}

bool ChainWindow::showAll(const QList<QPair<QString, bool>>& messages) {
    for (const auto& [text, information] : messages)
        platform::ShowMessage(information ? platform::MessageKind::Information : platform::MessageKind::Error, text);
    return messages.isEmpty();
}

void ChainWindow::handOver() {
    // Must be set before close(), because closeEvent reads it during that call.
    handedOver_ = true;
    close();
}

void ChainWindow::showEvent(QShowEvent* e) {
    // Windows can be shown again for a later registration, so each showing starts with a plain
    // close meaning cancel.
    handedOver_ = false;
    platform::WindowBase::showEvent(e);
}

void ChainWindow::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // The base class may refuse the close; the window then stays and nothing is cancelled.
    if (!e->isAccepted() || handedOver_) return;
    // Set before the cancel, so a second close event while returning to the login window does not
    // cancel again.
    handedOver_ = true;
    CancelToLogin();
}

// True only when a database is linked and its check returns exactly 1.
bool ChainWindow::guard() const { return Links().database && Links().database->CheckConnection() == 1; }

} // namespace registration
