/*
 * Builds a modal box from a picture, wrapped text and one or two buttons, and keeps one shared
 * list of the boxes on screen. The show handler places a box over its owner or the screen, then
 * moves it off the newest listed box if there is one, and only then lists it; the hide handler
 * takes it out again. ShowMessageBox searches the same list for a duplicate before it runs a new
 * box. The list has no lock, so all of this belongs on the GUI thread.
 */
#include "platform/message_box.h"

#include "platform/icons.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace platform {

namespace {

// The boxes showing now, in the order they were shown.
QList<QPointer<MessageBoxWindow>>& showingBoxes() {
    static QList<QPointer<MessageBoxWindow>> boxes;
    return boxes;
}

// Also drops destroyed and hidden boxes, so after a call the last entry can be used without a null
// check.
void forget(const MessageBoxWindow* box) {
    showingBoxes().removeIf([box](const QPointer<MessageBoxWindow>& b) { return !b || b == box || !b->isVisible(); });
}

} // namespace

MessageBoxWindow::MessageBoxWindow(std::optional<MessageKind> kind, const QString& text, bool question, QWidget* parent)
    : WindowBase(QStringLiteral("MessageBox"), parent), kind_(kind), question_(question) {
    setModal(true);
    // A teal edge marks the box against the windows behind it.
    body()->setStyleSheet(QStringLiteral("QFrame#qmBody { border: 1px solid #37bfbd; }"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    picture_ = new IconLabel(QStringLiteral("Picture"), QString(), body());
    const char* key = symbol::kQuestion;
    // Stays invalid for a question and for Information, whose pictures then get no colour set
    // here.
    QColor colour;
    if (kind) {
        switch (*kind) {
        case MessageKind::Information: key = symbol::kInformation; break;
        case MessageKind::Warning: key = symbol::kWarning; colour = toggleOnColor(); break;
        case MessageKind::Error: key = symbol::kError; colour = QColor(220, 50, 47); break;
        }
    }
    picture_->setIcon(QString::fromLatin1(key), 32);
    if (colour.isValid()) picture_->setIconColour(colour);
    row->addWidget(picture_, 0, Qt::AlignTop);
    text_ = new QLabel(text, body());
    text_->setObjectName(QStringLiteral("Text"));
    text_->setWordWrap(true);
    // Markup in a message is shown as typed, not rendered.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setMinimumWidth(260);
    text_->setMaximumWidth(520);
    row->addWidget(text_, 1);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(question ? QStringLiteral("Yes") : QStringLiteral("OK"), body());
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    if (question) {
        no_ = new QPushButton(QStringLiteral("No"), body());
        no_->setObjectName(QStringLiteral("No"));
        buttons->addWidget(no_);
        connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    }
    column->addLayout(buttons);
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

void MessageBoxWindow::showEvent(QShowEvent* e) {
    WindowBase::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore after minimising; the box
    // keeps its place and its list entry.
    if (e->spontaneous()) return;
    adjustSize();
    if (QWidget* owner = parentWidget()) {
        const QRect o = visibleGeometry(owner);
        const QRect mine = visibleGeometry(this);
        moveVisibleTo(this, o.center() - QPoint(mine.width() / 2, mine.height() / 2));
    } else {
        centreOnScreen();
    }
    // Without this, a box shown again could be stacked against itself.
    forget(this);
    if (!showingBoxes().isEmpty()) {
        const QRect newest = visibleGeometry(showingBoxes().last());
        const QRect mine = visibleGeometry(this);
        QPoint at = newest.topLeft() + QPoint(kStackStep, kStackStep);
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            // QRect::right() is left + width - 1, hence the + 1. On an area 1920 wide from 0, a
            // box 400 wide goes no further than x = 1520, so 1532 becomes 1520. The outer qMax
            // keeps the left edge visible when the box is wider than the area.
            at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - mine.width())));
            at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - mine.height())));
        }
        moveVisibleTo(this, at);
    }
    showingBoxes().append(this);
    ok_->setFocus();
}

void MessageBoxWindow::hideEvent(QHideEvent* e) {
    forget(this);
    WindowBase::hideEvent(e);
}

bool MessageBoxWindow::says(MessageKind kind, const QString& text) const {
    // An empty kind_ equals no kind.
    return !question_ && kind_ == kind && text_->text() == text;
}

bool ShowMessageBox(MessageKind kind, const QString& text, QWidget* owner) {
    for (const QPointer<MessageBoxWindow>& box : showingBoxes())
        if (box && box->isVisible() && box->says(kind, text)) return false;
    MessageBoxWindow box(kind, text, false, owner);
    box.exec();
    return true;
}

} // namespace platform
