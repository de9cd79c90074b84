/*
 * Builds and drives a window with a menu on the left and a stack of pages on the right. Each menu
 * command first asks ctx_.connected() and does nothing without it, then prepares its page and
 * shows it through Select_Frame, which also controls the timer of Frame411. Withdrawal takes a
 * longer way: the CheckBox1 handler, Withdraw and ShowWithdrawalPage test the rules of atopt
 * against snapshots of the shared program state. Steps that belong to other windows run through
 * callbacks such as openReferral, openWithdrawalCode and restoreRefresh, and are skipped while
 * these are not set.
 */
#include "analytics/automated_trading_options_window.h"
#include "platform/named_waits.h"

#include "analytics/at_deposit_page.h"
#include "analytics/at_deposit_preview_page.h"
#include "analytics/at_withdrawal_preview_page.h"
#include "analytics/at_withdrawal_request_page.h"
#include "analytics/automated_trading.h"
#include "analytics/automated_trading_options.h"
#include "analytics/coin_list_page.h"
#include "analytics/initial_investment_page.h"
#include "analytics/strategy_page.h"
#include "analytics/trading_chart_options_frame.h"
#include "core/cipher.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>

TForm102::TForm102(QWidget* parent) : platform::WindowBase(QStringLiteral("Form102"), parent) { build(); }

// ctx_ is filled in the initialiser list because build() hands it to every page it creates;
// setting it after build() would come too late for them.
TForm102::TForm102(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form102"), parent), ctx_{&state, &database} {
    build();
}

// Creates the menu in display order, then the pages. Widgets get a parent here, so Qt deletes them
// with the window and the member pointers own nothing.
void TForm102::build() {
    setWindowTitle(QStringLiteral("Automated trading options"));
    setClientSize(624, 440);
    auto* row = new QHBoxLayout(body());
    auto* menuPanel = new QWidget(body());
    menuPanel->setFixedWidth(188);
    auto* menu = new QVBoxLayout(menuPanel);
    menu->setContentsMargins(4, 4, 4, 4);
    // Makes one menu line and ties its caption to a member function. The lambda captures by
    // reference and must stay local to build(), while the click handler inside it outlives build()
    // and so copies the caption, log text and command.
    auto entry = [&](const QString& image, const QString& label, const QString& text, const QString& log,
                     void (TForm102::*command)(), bool indented = false, const QString& iconKey = {}) {
        auto* line = new QHBoxLayout;
        if (indented) line->addSpacing(24);
        platform::MenuEntry e = platform::makeMenuEntry(menuPanel, image, label, text, line, iconKey);
        line->addStretch(1);
        menu->addLayout(line);
        // The caption logs; the picture runs the command without a log line.
        connect(e.caption, &platform::ClickLabel::clicked, this, [this, caption = e.caption, log, command] {
            platform::logFromCaption(caption, log);
            (this->*command)();
        });
        return e;
    };
    const QString prefix = QStringLiteral("Automated trading option - ");
    strategy = entry(QStringLiteral("Image1"), QStringLiteral("Label1"), QStringLiteral("Investment strategy"),
                     prefix + QStringLiteral("Investment strategy card active"), &TForm102::Strategy);
    initialInvestment = entry(QStringLiteral("Image3"), QStringLiteral("Label3"), QStringLiteral("Initial investment"),
                              prefix + QStringLiteral("initial investment card active"), &TForm102::InitialInvestment);
    individualOptions = entry(QStringLiteral("Image4"), QStringLiteral("Label4"), QStringLiteral("Options"),
                              prefix + QStringLiteral("Options card active"), &TForm102::IndividualOptions);
    cryptocurrencies = entry(QStringLiteral("Image5"), QStringLiteral("Label5"), QStringLiteral("Cryptocurrencies"),
                             prefix + QStringLiteral("Cryptocurrencies card active"), &TForm102::Cryptocurrencies);
    deposit = entry(QStringLiteral("Image6"), QStringLiteral("Label6"), QStringLiteral("Deposit"),
                    prefix + QStringLiteral("Deposit card active"), &TForm102::Deposit);
    depositPreview = entry(QStringLiteral("Image7"), QStringLiteral("Label7"), QStringLiteral("Preview"),
                           prefix + QStringLiteral("Deposit preview card active"), &TForm102::DepositPreview, true);
    withdraw = entry(QStringLiteral("Image8"), QStringLiteral("Label8"), QStringLiteral("Withdraw"),
                     prefix + QStringLiteral("Withdraw card active"), &TForm102::Withdraw);
    withdrawalPreview = entry(QStringLiteral("Image2"), QStringLiteral("Label2"), QStringLiteral("Preview"),
                              prefix + QStringLiteral("Wothdraw preview card active"), &TForm102::WithdrawalPreview, true);
    CheckBox1 = new QCheckBox(QStringLiteral("Unlock withdrawals"), menuPanel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    menu->addWidget(CheckBox1);
    // clicked comes from the user's click and not from setChecked(), so the handler can untick the
    // box without calling itself again.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm102::CheckBox1MouseUp);
    referral = entry(QStringLiteral("Image9"), QStringLiteral("Label9"), QStringLiteral("Referal program"),
                     prefix + QStringLiteral("Referal program active"), &TForm102::ReferralProgram);
    menu->addStretch(1);
    closeCommand = platform::makeMenuEntry(menuPanel, QStringLiteral("Image10"), QStringLiteral("Label10"),
                                           QStringLiteral("Close"), menu);
    // Going through QWidget::close makes this entry run closeEvent just as the window frame's
    // close button does.
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    row->addWidget(menuPanel);

    pages = new QStackedWidget(body());
    // Stands for "no page chosen". As the first widget added to the stack it is also the current
    // one until a command selects a page.
    blank_ = new QWidget(pages);
    pages->addWidget(blank_);
    Frame411 = new TFrame41(ctx_, pages);
    Frame421 = new TFrame42(ctx_, pages);
    Frame471 = new TFrame47(ctx_, pages);
    Frame631 = new TFrame63(ctx_, pages);
    Frame381 = new TFrame38(ctx_, pages);
    Frame401 = new TFrame40(ctx_, pages);
    Frame461 = new TFrame46(ctx_, pages);
    Frame441 = new TFrame44(ctx_, pages);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame411, Frame421, Frame471, Frame631, Frame381, Frame401, Frame461, Frame441})
        pages->addWidget(w);
    Frame461->showPreview = [this] { Image2Click(); };
    // Asked at the moment of the call, so the page sees the present state of the box and not the
    // state it had when the page opened.
    Frame461->unlockHolds = [this] { return CheckBox1->isChecked(); };
    row->addWidget(pages, 1);
}

// Gives nullptr while the blank page shows, so callers never take the placeholder for a real page.
QWidget* TForm102::currentPage() const {
    QWidget* w = pages->currentWidget();
    return w == blank_ ? nullptr : w;
}

// Looks the page up by name, ignoring case: "Frame381" and "frame381" give the same page. An
// unknown name leaves the blank page showing and returns false.
bool TForm102::Select_Frame(const QString& frame) {
    const QString name = frame.toLower();
    const QList<QPair<QString, QWidget*>> named = {
        {QStringLiteral("frame411"), Frame411}, {QStringLiteral("frame421"), Frame421},
        {QStringLiteral("frame471"), Frame471}, {QStringLiteral("frame631"), Frame631},
        {QStringLiteral("frame381"), Frame381}, {QStringLiteral("frame401"), Frame401},
        {QStringLiteral("frame461"), Frame461}, {QStringLiteral("frame441"), Frame441}};
    QWidget* page = nullptr;
    for (const auto& [pageName, candidate] : named)
        if (pageName == name) page = candidate;
    // The page shown already stays shown (not hidden and shown again).
    if (!page || pages->currentWidget() != page) pages->setCurrentWidget(blank_);
    // Stopped on each call, before the early return, so the timer does not run on behind another
    // page or the blank one; Frame411 gets its Timer1Timer call again at the end.
    Frame411->Timer1->stop();
    if (!page) return false;
    atopt::setPageBackground(page);
    // The label's own text goes in as the previous value, so an investor without a tier keeps the
    // line already shown. It is set before the page becomes current, so the old text does not
    // appear first.
    if (page == Frame381) {
        ProgramState& s = ctx_.S();
        Frame381->Label5->setText(
            atopt::MinimumDepositLine(*s.Investor.snapshot(), s.sc.snapshot()->TR, Frame381->Label5->text()));
    }
    pages->setCurrentWidget(page);
    if (page == Frame411) Frame411->Timer1Timer();
    return true;
}

void TForm102::Strategy() {
    if (!ctx_.connected()) return;
    Select_Frame(QStringLiteral("frame411"));
}

// Loads before selecting, so the page comes up with its values already in place.
void TForm102::InitialInvestment() {
    if (!ctx_.connected()) return;
    Frame421->LoadData();
    Select_Frame(QStringLiteral("frame421"));
}

void TForm102::IndividualOptions() {
    if (!ctx_.connected()) return;
    Frame471->UpdateDB = 1;
    Select_Frame(QStringLiteral("frame471"));
}

void TForm102::Cryptocurrencies() {
    if (!ctx_.connected()) return;
    Frame631->moves.rows->opening();  // the page opened (also chosen again while it shows)
    Frame631->Load_CryptoCurrencies();
    Select_Frame(QStringLiteral("frame631"));
}

// Opens only when the stored DepositEnabled equals the true marker exactly; any other value, an
// empty one included, gives the message instead.
void TForm102::Deposit() {
    if (!ctx_.connected()) return;
    ProgramState& s = ctx_.S();
    if (s.Investor.snapshot()->DepositEnabled != s.sc.snapshot()->TR) {
        platform::ShowInfo(kDepositWhileRunning);
        return;
    }
    Frame381->FillCrypto();
    Select_Frame(QStringLiteral("frame381"));
    Frame381->TabSheet3Show();
}

void TForm102::DepositPreview() {
    if (!ctx_.connected()) return;
    Frame401->moves.rows->opening();  // the page opened (also chosen again while it shows)
    Frame401->Print_Deposits();
    Select_Frame(QStringLiteral("frame401"));
}

void TForm102::WithdrawalPreview() {
    if (!ctx_.connected()) return;
    Frame441->moves.rows->opening();  // the page opened (also chosen again while it shows)
    Frame441->Print_Withdrawals();
    Select_Frame(QStringLiteral("frame441"));
}

void TForm102::ReferralProgram() {
    if (!ctx_.connected()) return;
    if (openReferral) openReferral();
}

// openedUnlocked is set before the page is shown, so the page can already rely on it while it
// opens. Withdraw passes true when CheckBox1 is ticked.
void TForm102::ShowWithdrawalPage(bool unlocked) {
    Frame461->openedUnlocked = unlocked;
    Select_Frame(QStringLiteral("frame461"));
    Frame461->Label6->setText(QStringLiteral("We use ") + Decipher(ctx_.S().Options.snapshot()->FeeCurrency) +
                              QStringLiteral(" as preferred withdrawal cryptocurrency"));
}

// Runs the gates in order: banned investor, fresh switches, known date, minimum period, general
// switch. The first three end the command at once; the last two only clear a flag.
void TForm102::Withdraw() {
    // The withdrawal's gates are read as the command acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (!ctx_.connected()) return;
    ProgramState& s = ctx_.S();
    const auto investor = s.Investor.snapshot();
    if (investor->Banned) {
        platform::ShowInfo(QStringLiteral("You are from banned country. Can not continue"));
        return;
    }
    try {
        // Read from the database at each attempt, so a switch changed while the program runs takes
        // effect. A failed read ends the command rather than going on with the values held in
        // memory.
        const atopt::WithdrawalSwitches switches = atopt::ReadWithdrawalSwitches(ctx_.D().CON_4);
        s.Options.update([&](ROptions& o) {
            // A key missing from the table leaves the value held so far untouched.
            if (switches.forceMinPeriod) o.ForceMinPeriod = *switches.forceMinPeriod;
            if (switches.generalWith) o.GeneralWith = *switches.generalWith;
        });
    } catch (const db::DbError&) {
        return;
    }
    // Must be taken after the update above; an earlier snapshot would still carry the old
    // switches.
    const auto options = s.Options.snapshot();
    const QString storedDate = Decipher(investor->Date_of_Identity_Verification);
    const QString months = Decipher(options->NB2);
    const atopt::Period period =
        atopt::MinimumPeriod(Decipher(options->ForceMinPeriod), storedDate, months, platform::Now().date());
    // Leaving here without a date also guarantees that the dereference of period.earliest in the
    // message further down is valid.
    if (!period.earliest) {
        platform::ShowInfo(QStringLiteral("The date of Your identity verification is not known. Can not withdraw"));
        return;
    }
    // Collects the result instead of returning, so a user stopped by both the period and the
    // general switch sees both messages. With 3 months and a verification on the 15th, the 14th of
    // the third month after is too early and the 15th passes.
    bool allowed = true;
    if (period.gate == atopt::PeriodGate::NoPeriod) {
        platform::ShowInfo(at::kUnknownPeriod);
        allowed = false;
    } else if (period.gate != atopt::PeriodGate::Open) {
        platform::ShowInfo(QStringLiteral("Too early for withdraw. Minimum ") + months +
                           QStringLiteral(" months from date of identity verification ") + storedDate +
                           QStringLiteral(". Possible ") + QLocale().toString(*period.earliest, QLocale::ShortFormat));
        allowed = false;
    }
    // Only the exact "tssOn" lets withdrawals through, so an empty or unknown value keeps them
    // closed. The minimum-period switch works the other way round: there "tssOn" is what turns the
    // restriction on.
    if (Decipher(options->GeneralWith) != QLatin1String("tssOn")) {
        platform::ShowInfo(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later"));
        allowed = false;
    }
    if (!allowed) return;
    // A ticked box leads straight to the page; otherwise the code step comes first, and nothing
    // opens if its callback is not set.
    if (CheckBox1->isChecked()) ShowWithdrawalPage(true);
    else if (openWithdrawalCode) openWithdrawalCode();
}

// Runs after the click has already changed the box, so isChecked() is the new state and every
// refusal has to take the tick back.
void TForm102::CheckBox1MouseUp() {
    if (!ctx_.connected()) {
        CheckBox1->setChecked(false);
        return;
    }
    ProgramState& s = ctx_.S();
    const auto investor = s.Investor.snapshot();
    if (investor->IsVerified != s.sc.snapshot()->TR) {
        CheckBox1->setChecked(false);
        platform::ShowInfo(QStringLiteral("Only for verified users"));
        return;
    }
    // Unticking only locks again, so it needs no period check and no dialog.
    if (!CheckBox1->isChecked()) return;
    platform::RunEvents();
    // Uses the options held in memory, without a database read; Withdraw reads the switches afresh
    // before it relies on them.
    const auto options = s.Options.snapshot();
    const QString months = Decipher(options->NB2);
    const atopt::Period period = atopt::MinimumPeriod(Decipher(options->ForceMinPeriod),
                                                      Decipher(investor->Date_of_Identity_Verification), months,
                                                      platform::Now().date());
    if (period.gate != atopt::PeriodGate::Open) {
        CheckBox1->setChecked(false);
        platform::ShowInfo(period.gate == atopt::PeriodGate::NoPeriod
                               ? at::kUnknownPeriod
                               : QStringLiteral("Too early for withdraw. Minimum ") + months +
                                     QStringLiteral(" months from date of automated trading start."));
        return;
    }
    // Without a dialog to confirm the unlock the tick is removed, since Withdraw and Frame461 both
    // take a ticked box as unlocked.
    if (openUnlockDialog) openUnlockDialog();
    else CheckBox1->setChecked(false);
}

void TForm102::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): the page and the coin chosen stay.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Automated trading option window #F102 opened"));
    // Set at each real opening from the current investor; Withdraw tests Banned again for itself.
    withdraw.setEnabled(!ctx_.S().Investor.snapshot()->Banned);
    Strategy();
}

// The base class may refuse the close. The window then stays open, so the timer must keep running
// and restoreRefresh must not be called yet.
void TForm102::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (!e->isAccepted()) return;
    Frame411->Timer1->stop();
    if (restoreRefresh) restoreRefresh(AfterClose == QLatin1String("tssOn"));
}
