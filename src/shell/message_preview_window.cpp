/*
 * Shows the picture attached to one message and lets the user copy or save it. The id is set
 * before showing; showEvent then runs FormShow, which loads the stored text, decodes it into
 * bytes_ and builds picture_ from them. Copying uses the decoded picture_, while saving writes
 * bytes_ unchanged, so the file is not encoded anew.
 */
#include "shell/message_preview_window.h"

#include "core/database.h"
#include "core/memo_text.h"
#include "core/program_state.h"
#include "shell/messages.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>
#include <QWheelEvent>

TFrame150::TFrame150(QWidget* parent) : QScrollArea(parent) { setObjectName(QStringLiteral("Frame150")); }

void TFrame150::scrollStep(bool down) {
    QScrollBar* bar = verticalScrollBar();
    if (down) {
        if (bar->value() < bar->maximum() - 15) bar->setValue(bar->value() + 15);
    } else if (bar->value() > 15) {
        bar->setValue(bar->value() - 15);
    }
}

void TFrame150::wheelEvent(QWheelEvent* e) {
    // Qt reports a negative y when the wheel turns toward the user, which means down here. One
    // event moves one step, however large its angle.
    scrollStep(e->angleDelta().y() < 0);
    // Accepting the event keeps it from being passed on to the parent widget.
    e->accept();
}

TForm35::TForm35(db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form35"), parent), database_(database) {
    setWindowTitle(QStringLiteral("Attachment preview"));
    setOpeningLog(QStringLiteral("Messages - Attachment preview window opened"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    auto add = [&](const QString& name, const QString& text) {
        const platform::MenuEntry e = platform::makeMenuEntry(body(), QStringLiteral("Icon") + name, name, text);
        e.image->setFollowsCaption(true);
        strip->addWidget(e.image);
        strip->addWidget(e.caption);
        return e.caption;
    };
    auto* closeCmd = add(QStringLiteral("Label1"), QStringLiteral("Close"));
    auto* copyCmd = add(QStringLiteral("Label2"), QStringLiteral("Copy to clipboard"));
    auto* saveCmd = add(QStringLiteral("Label3"), QStringLiteral("Save attachment"));
    strip->addWidget(new QLabel(QStringLiteral("Use mouse wheel to scroll down and up"), body()));
    strip->addStretch(1);
    column->addLayout(strip);
    Frame = new TFrame150(body());
    // Created without a parent because setWidget below makes the frame its owner.
    Image1 = new QLabel;
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Frame->setWidget(Image1);
    column->addWidget(Frame, 1);
    connect(closeCmd, &platform::ClickLabel::clicked, this, &QWidget::close);
    connect(copyCmd, &platform::ClickLabel::clicked, this, &TForm35::CopyToClipboard);
    connect(saveCmd, &platform::ClickLabel::clicked, this, &TForm35::save);
}

void TForm35::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TForm35::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // Only an accepted close resets the scrolling, so a refused one leaves the view where it was.
    // The next picture then starts at its top.
    if (e->isAccepted()) Frame->verticalScrollBar()->setValue(0);
}

bool TForm35::FormShow() {
    // Emptied first, so that after a failed load neither copying nor saving can hand out the
    // picture of an earlier message.
    picture_ = QImage();
    bytes_.clear();
    if (database_.CheckConnection() != 1) return false;
    try {
        // Only a message the investor sent or received.
        const QString too = investor::investorKey(*ProgramState::current().Investor.snapshot());
        const std::optional<QString> text = messages::loadAttachment(database_.CON_4, id, too);
        if (text && !text->isEmpty()) {
            bytes_ = FromBase64Lines(*text);
            picture_.loadFromData(bytes_);
        }
    } catch (const db::DbError&) {
        return false;
    }
    // Data that could not be decoded leaves picture_ null but bytes_ filled: copying then does
    // nothing, while saving still writes the bytes.
    if (picture_.isNull()) return false;
    Image1->setPixmap(QPixmap::fromImage(picture_));
    // The scroll area does not resize its widget by default, so the label must be given the
    // picture's size by hand.
    Image1->resize(picture_.size());
    // A picture 500 pixels high gives a window height of 541. From 768 on the height stays at 768
    // and the frame scrolls.
    const int height = picture_.height() >= 768 ? 768 : picture_.height() + 41;
    setClientSize(picture_.width() + 31, height);
    return true;
}

void TForm35::CopyToClipboard() {
    if (picture_.isNull()) return;
    platform::logActivity(QStringLiteral("Messages - Attachment copied to clipboard"));
    QGuiApplication::clipboard()->setImage(picture_);
}

bool TForm35::SaveTo(const QString& path) {
    if (bytes_.isEmpty() || path.isEmpty()) return false;
    QFile f(path);
    // A short write counts as a failure, and the log line is written only on success. Opening with
    // WriteOnly empties a file that already exists.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes_) != bytes_.size()) return false;
    platform::logActivity(QStringLiteral("Messages - Attachment saved"));
    return true;
}

void TForm35::save() {
    QString path = platform::ChooseFile(platform::FileChoice::Save, QStringLiteral("Save attachment"),
                                        QStringLiteral("JPEG (*.jpeg)"));
    if (path.isEmpty()) return;
    if (!path.contains(QLatin1Char('.'))) path += QStringLiteral(".jpeg");
    if (!SaveTo(path)) platform::ShowError(QStringLiteral("Attachment has not been saved"));
}
