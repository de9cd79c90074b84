/*
 * Takes a name, a referral code and the encash choice for a new partner and writes them as a
 * request to the database. The fields start empty, or prefilled from e4 and e5 while bothside is
 * 1, and each change of their text passes through limit. Insert checks the connection and the
 * code, writes the row, refreshes Form93 and closes the window. After a refusal or a database
 * error the window stays open with its entries, so the user can correct them and send again.
 */
#include "products/new_partner_request_window.h"
#include "platform/named_waits.h"

#include "platform/seams.h"

#include "core/busy_window.h"
#include "core/database.h"
#include "core/program_state.h"
#include "products/dialog_parts.h"
#include "products/partner_links.h"
#include "products/partner_request_store.h"
#include "products/partners_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QShowEvent>

TForm92::TForm92(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form92"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("New Quillmont partner"));
    setClientSize(520, 300);
    auto* column = new QVBoxLayout(body());
    parts::addTitle(body(), column, QStringLiteral("Label1"), QStringLiteral("New Quillmont partner"));
    // Builds one captioned row and hands its three widgets back through the reference parameters.
    // The connects further down use those pointers, so both calls have to come before them.
    auto field = [&](const char* caption, const char* edit, const char* paste, const char* clear, QLineEdit*& box,
                     platform::ClickLabel*& pasteIcon, platform::ClickLabel*& clearIcon) {
        auto* l = new QLabel(QString::fromLatin1(caption), body());
        column->addWidget(l);
        auto* row = new QHBoxLayout;
        box = new QLineEdit(body());
        box->setObjectName(QString::fromLatin1(edit));
        pasteIcon = new platform::ClickLabel(QString::fromLatin1(paste), QStringLiteral("Paste"), body());
        pasteIcon->setToolTip(QStringLiteral("Paste from clipboard"));
        clearIcon = new platform::ClickLabel(QString::fromLatin1(clear), QStringLiteral("Clear"), body());
        clearIcon->setToolTip(QStringLiteral("Clear"));
        row->addWidget(box, 1);
        row->addWidget(pasteIcon);
        row->addWidget(clearIcon);
        column->addLayout(row);
    };
    field("Name", "Edit4", "Image1", "Image3", Edit4, Image1, Image3);
    field("Referal code", "Edit5", "Image2", "Image4", Edit5, Image2, Image4);
    auto* encash = new QHBoxLayout;
    CheckBox1 = new QCheckBox(body());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label3 = new platform::ClickLabel(QStringLiteral("Label3"), QStringLiteral("Can encash"), body());
    encash->addWidget(CheckBox1);
    encash->addWidget(Label3, 1);
    column->addLayout(encash);
    Label2 = new QLabel(QStringLiteral("Quillmont partner can withdraw funds from Your account and will see Your name, surname "
                                       "and company  in case of company account"),
                        body());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->hide();
    column->addWidget(Label2);
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    SendEntry = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"), QStringLiteral("Send request"), commands);
    CancelEntry = platform::makeMenuEntry(body(), QStringLiteral("Image5"), QStringLiteral("Label33"), QStringLiteral("Cancel"), commands);
    column->addLayout(commands);

    // The notice follows the box through toggled, so a click on the box and one on the Label3
    // caption have the same effect.
    connect(CheckBox1, &QCheckBox::toggled, Label2, &QWidget::setVisible);
    connect(Label3, &platform::ClickLabel::clicked, CheckBox1, &QCheckBox::toggle);
    // textChanged also fires for setText, so pasted and prefilled texts are held to the limit as
    // well as typed ones.
    connect(Edit4, &QLineEdit::textChanged, this, [this] { limit(Edit4); });
    connect(Edit5, &QLineEdit::textChanged, this, [this] { limit(Edit5); });
    connect(Image1, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("New Quillmont partner - Past name from clipboard command"));
        // setText replaces the whole field; the clipboard text is not inserted at the cursor.
        Edit4->setText(QGuiApplication::clipboard()->text());
    });
    connect(Image2, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("New Quillmont partner - Paste referal code from clipboard command"));
        Edit5->setText(QGuiApplication::clipboard()->text());
    });
    connect(Image3, &platform::ClickLabel::clicked, Edit4, &QLineEdit::clear);
    connect(Image4, &platform::ClickLabel::clicked, Edit5, &QLineEdit::clear);
    // The caption logs; its picture sends without a log line.
    connect(SendEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logFromCaption(SendEntry.caption, QStringLiteral("New Quillmont partner - Send request command"));
        Insert();
    });
    connect(CancelEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("New Quillmont partner - Cancel command"));
        close();
    });
}

// Uses the program's current state and shared database; the other constructor accepts any pair.
TForm92::TForm92(QWidget* parent) : TForm92(ProgramState::current(), db::Database::instance(), parent) {}

void TForm92::limit(QLineEdit* box) {
    // 255 characters pass; at 256 the whole field is emptied, not cut. clear() fires textChanged
    // again, and that nested call returns here because the size is then 0.
    if (box->text().size() < 256) return;
    box->clear();
    platform::ShowInfo(QStringLiteral("Max 255 characters"));
}

void TForm92::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restoring a minimized window also sends a show event, a spontaneous one, which must not wipe
    // what was typed.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("New Quillmont partner window opened"));
    centreOnScreen();
    // The window can be shown again with its old texts still in it, so without a prefill both
    // fields are emptied explicitly.
    Edit4->setText(bothside == 1 ? e4 : QString());
    Edit5->setText(bothside == 1 ? e5 : QString());
    CheckBox1->setChecked(false);
    // setChecked(false) emits toggled only when the box was checked, so the notice is hidden here
    // without relying on that signal.
    Label2->hide();
    Edit4->setFocus();
    if (Form58) Form58->close();
}

// Returns Stored only after the row is written. The connection is tested first because the lookup
// and the write both use CON_4.
TForm92::SendStatus TForm92::Insert() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (database_.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection problem. Request was not sent"));
        return SendStatus::NoConnection;
    }
    // The texts are copied once, so the code that is looked up is the very one written, whatever
    // happens to the fields meanwhile.
    const QString name = Edit4->text();
    const QString code = Edit5->text();
    // One snapshot supplies both the login and the investor's own referral code, so the row can
    // not mix two states of the investor.
    const auto investor = state_.Investor.snapshot();
    const auto sc = state_.sc.snapshot();
    try {
        const db::ConnectionPtr c = database_.CON_4;
        // The code is looked up first; the refusals then follow in their order.
        const bool exists = partnerreq::CodeExists(c, state_.DB.Investors, code);
        const QStringList errors = partners::NewRequestErrors(name, code, exists);
        // All messages are shown before any return, so the user may see several problems at once.
        for (const QString& e : errors) platform::ShowError(e);
        // These two tests stop the write, while errors only feeds the messages; a new kind of
        // refusal needs its own return here. An empty name with an unknown code gives EmptyField,
        // since that test comes first.
        if (name.isEmpty() || code.isEmpty()) return SendStatus::EmptyField;
        if (!exists) return SendStatus::UnknownCode;
        partnerreq::Insert(c, state_.DB.PartnersRequests,
                           {name, code, investor->login, CheckBox1->isChecked() ? sc->TR : sc->FL, investor->MyReferalCode, c6});
    } catch (const db::DbError& e) {
        // Covers the code lookup as well as the write: a DbError from either one ends as Failed.
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Database error. Request was not sent")));
        return SendStatus::Failed;
    }
    // Reached only once the row is stored, so a failed attempt keeps the prefill mark. Form93 may
    // be null; otherwise it is started again before the message appears.
    bothside = 0;
    if (Form93) Form93->Start();
    platform::ShowInfo(QStringLiteral("New Quillmont partner request sended. Wait for confirmation."));
    close();
    return SendStatus::Stored;
}
