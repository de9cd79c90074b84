/*
 * Shows an investor's referral terms in a read-only window. Both constructors run the same build,
 * which lays out value labels that are still empty. A showing the program itself starts goes
 * through showEvent into FormShow, which fills them from the investor and option snapshots, the
 * two discount links and the database. Without a connected context the window still opens, but
 * FormShow leaves it as built.
 */
#include "analytics/referral_program_window.h"

#include "analytics/automated_trading.h"
#include "analytics/automated_trading_options.h"
#include "core/cipher.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPlainTextEdit>

TForm69::TForm69(QWidget* parent) : platform::WindowBase(QStringLiteral("Form69"), parent) { build(); }

TForm69::TForm69(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form69"), parent), ctx_{&state, &database} {
    build();
}

void TForm69::build() {
    setWindowTitle(QStringLiteral("Referal program"));
    setClientSize(520, 420);
    auto* column = new QVBoxLayout(body());
    atopt::addHeading(body(), column, QStringLiteral("Referal program"));
    auto* grid = new QGridLayout;
    const char* captions[] = {"Monthly Fee :", "Final Share :", "New investor referal discount :",
                              "New investors inviting discount :"};
    // Pointers to the member labels, in the order of the captions: index 1 joins "Final Share :",
    // share and the object name Value2. A further row needs its entry at the same place in both
    // arrays and a higher loop bound.
    QLabel** values[] = {&fee, &share, &referred, &inviting};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), body()), i, 0);
        *values[i] = new QLabel(body());
        (*values[i])->setObjectName(QStringLiteral("Value%1").arg(i + 1));
        grid->addWidget(*values[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    myReferal = new QLabel(QStringLiteral("My referal : "), body());
    myReferal->setObjectName(QStringLiteral("LabelReferal"));
    column->addWidget(myReferal);
    column->addWidget(new QLabel(QStringLiteral("List of invited investors"), body()));
    invited = new QPlainTextEdit(body());
    invited->setObjectName(QStringLiteral("Memo1"));
    invited->setReadOnly(true);
    column->addWidget(invited, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"), QStringLiteral("Close"), bottom);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    column->addLayout(bottom);
}

void TForm69::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what it shows stays.
    if (e->spontaneous()) return;
    centreOnScreen();
    FormShow();
}

void TForm69::FormShow() {
    if (!ctx_.connected()) return;
    platform::logActivity(QStringLiteral("Referal program for Automated trading window opened"));
    invited->clear();
    ProgramState& s = ctx_.S();
    const auto investor = s.Investor.snapshot();
    const auto options = s.Options.snapshot();
    const QString feeText = Decipher(options->Fees);
    const Decimal F = at::AmountOf(feeText);
    const Decimal D = discount ? discount(investor->WhoIsReferal) : Decimal();
    const Decimal I = invitingDiscount ? invitingDiscount(investor->MyReferalCode) : Decimal();
    referred->setText(MyFloatToStr(atopt::DiscountPercent(feeText, D)) + QStringLiteral(" %"));
    inviting->setText(MyFloatToStr(atopt::DiscountPercent(feeText, I)) + QStringLiteral(" %"));
    fee->setText(MyFloatToStr(F - D) + QStringLiteral(" % BTC eqv."));
    share->setText(Decipher(options->Share) + QStringLiteral(" %"));
    // These reads come after the figures, so a DbError leaves those standing. If the referrer's
    // line throws, the list is not read either and stays cleared.
    try {
        if (const auto line = atopt::ReferrerLine(ctx_.D().CON_4, s.DB.Investors, investor->WhoIsReferal, s.sc.snapshot()->TR))
            myReferal->setText(*line);
        const QStringList lines = atopt::InvitedLines(ctx_.D().CON_4, s.DB.Investors, investor->MyReferalCode);
        if (!lines.isEmpty()) invited->setPlainText(lines.join(QLatin1Char('\n')));
    } catch (const db::DbError&) {
    }
    QTextCursor c = invited->textCursor();
    c.movePosition(QTextCursor::Start);
    invited->setTextCursor(c);
}
