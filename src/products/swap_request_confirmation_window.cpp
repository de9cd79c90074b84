#include "products/swap_request_confirmation_window.h"

#include "platform/seams.h"

#include "core/confirmation_code_window.h"
#include "core/program_state.h"
#include "products/swap_balance_toolbar_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QShowEvent>

TForm111::TForm111(QWidget* parent) : platform::WindowBase(QStringLiteral("Form111"), parent) {
    setClientSize(480, 200);
    auto* column = new QVBoxLayout(body());
    auto* statement = new QHBoxLayout;
    CheckBox1 = new QCheckBox(body());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label1 = new platform::ClickLabel(QStringLiteral("Label1"), QStringLiteral("I agree and confirm swap balance request"), body());
    statement->addWidget(CheckBox1);
    statement->addWidget(Label1, 1);
    column->addLayout(statement);
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    ContinueEntry = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"), QStringLiteral("Continue"), commands);
    CancelEntry = platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Cancel"), commands);
    column->addLayout(commands);
    ContinueEntry.setEnabled(false);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { ContinueEntry.setEnabled(on); });
    connect(Label1, &platform::ClickLabel::clicked, this, [this] { CheckBox1->toggle(); });
    connect(ContinueEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Swap balance confirmation window #F111 - Continue command"));
        OK();
    });
    connect(CancelEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Swap balance confirmation window #F111 - Cancel command"));
        close();
    });
}

void TForm111::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Swap balance confirmation window #F111 opened"));
    CheckBox1->setChecked(false);
    ContinueEntry.setEnabled(false);
    centreOnScreen();
}

void TForm111::OK() {
    if (!CheckBox1->isChecked()) return;
    OpenCodeWindow(Form52, QStringLiteral("SB2"), sendCodeMail, Form58);
}

sbreq::Status TForm111::RequestConfirm() {
    if (!Form109) return sbreq::Status::Changed;
    db::Database& database = Form109->database();
    if (database.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection problem. The request was not confirmed"));
        return sbreq::Status::NoConnection;
    }
    ProgramState& state = Form109->programState();
    sbreq::Status s = sbreq::Status::Changed;
    try {
        s = sbreq::RequestConfirm(database.CON_4, state.DB.SBRequests, Form109->id_glob, state.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        platform::ShowError(QStringLiteral("Database error. The request was not confirmed"));
        return sbreq::Status::NoConnection;
    }
    Form109->Timer1Timer();
    close();
    QCoreApplication::processEvents();
    if (s == sbreq::Status::Stored) platform::ShowInfo(QStringLiteral("Request accepted"));
    else platform::ShowInfo(QStringLiteral("The request has changed meanwhile. Nothing was confirmed"));
    return s;
}
