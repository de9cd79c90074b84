/*
 * Builds a row of picture-and-caption tiles and runs one command for each click. A command first
 * checks its conditions, where it has any, then logs itself and opens its window through the
 * shared window holder, where a window that is not found is passed over. ClosePriznak ties showing
 * and closing together: showing resets it to 0, the Close command sets it to 1, and the close
 * predicate reads it. An accepted close hands the screen back to the hub.
 */
#include "shell/utilities_toolbar_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "platform/seams.h"
#include "shell/accounts_overview_window.h"
#include "shell/calculator_window.h"
#include "shell/history_window.h"
#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QShowEvent>

namespace {
const QString kLogPrefix = QStringLiteral("Utilities toolbar - ");

void logCommand(const QString& command) {
    platform::logActivity(kLogPrefix + command + QStringLiteral(" command"));
}
} // namespace

TForm141::TForm141(QWidget* parent) : TForm141(ProgramState::current(), db::Database::instance(), parent) {}

TForm141::TForm141(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form141"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Utilities"));
    setOpeningLog(QStringLiteral("Utilities toolbar opened"));
    setClosePredicate([this] { return ClosePriznak == 1; });
    setClientSize(640, 121);
    build();
}

void TForm141::build() {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(8, 4, 8, 4);
    Label1 = new QLabel(QStringLiteral("Utilities"), body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    setDraggable(Label1);
    column->addWidget(Label1);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row, 1);
    const auto entry = [&](const char* image, const char* label, const QString& caption) {
        return platform::makeToolbarTile(body(), QString::fromLatin1(image), QString::fromLatin1(label), caption, row);
    };
    Calculator = entry("Image1", "Label12", QStringLiteral("Calculator"));
    AllAccounts = entry("Image2", "Label2", QStringLiteral("All accounts"));
    Fees = entry("Image14", "Label21", QStringLiteral("Fees & Mininamal withdrawals"));
    Questionnare = entry("Image17", "Label22", QStringLiteral("Questionnare"));
    ScreenLayout = entry("Image3", "Label3", QStringLiteral("Screen layout"));
    AddressBook = entry("Image4", "Label4", QStringLiteral("Address book"));
    History = entry("Image5", "Label5", QStringLiteral("History"));
    CloseEntry = entry("Image7", "Label15", QStringLiteral("Close"));

    // The calculator's picture logs and opens it; its caption only opens it.
    connect(Calculator.caption, &platform::ClickLabel::clicked, this, [this] {
        // Picture and caption both arrive through the caption's signal, so clickedThroughPicture()
        // is what tells them apart. Image1Click ends in Label12Click, so both ways open the window
        // identically.
        if (Calculator.caption->clickedThroughPicture()) Image1Click();
        else Label12Click();
    });
    connect(AllAccounts.caption, &platform::ClickLabel::clicked, this, &TForm141::AllAccountsClick);
    connect(Fees.caption, &platform::ClickLabel::clicked, this, &TForm141::FeesClick);
    connect(Questionnare.caption, &platform::ClickLabel::clicked, this, &TForm141::Image17Click);
    connect(ScreenLayout.caption, &platform::ClickLabel::clicked, this, &TForm141::ScreenLayoutClick);
    connect(AddressBook.caption, &platform::ClickLabel::clicked, this, &TForm141::AddressBookClick);
    connect(History.caption, &platform::ClickLabel::clicked, this, &TForm141::HistoryClick);
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, &TForm141::CloseClick);
}

bool TForm141::InvestorVerified() const {
    const QString tr = state_.sc.snapshot()->TR;
    // Without the isEmpty test, an empty TR and an empty IsVerified would compare equal and count
    // as verified.
    return !tr.isEmpty() && state_.Investor.snapshot()->IsVerified == tr;
}

void TForm141::showWindow(const QString& componentName) {
    if (QWidget* w = platform::forms().byName(componentName)) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void TForm141::Image1Click() {
    logCommand(QStringLiteral("Calculator"));
    // Opening is left to the unlogged handler, so one click gives one log line.
    Label12Click();
}

void TForm141::Label12Click() {
    if (auto* calculator = platform::forms().get<TForm108>()) {
        calculator->show();
        calculator->raise();
    }
}

void TForm141::AllAccountsClick() {
    // The checks come before the log, so a refused command leaves no line in it. The connection is
    // tested first, and without it the investor is not looked at.
    if (database_.CheckConnection() != 1 || !InvestorVerified()) return;
    logCommand(QStringLiteral("All accounts"));
    if (auto* overviewWindow = platform::forms().get<TForm143>()) {
        overviewWindow->show();
        overviewWindow->raise();
    }
}

void TForm141::FeesClick() {
    if (database_.CheckConnection() != 1) return;
    logCommand(QStringLiteral("Fees and minimal withdrawals"));
    showWindow(QStringLiteral("Form51"));
}

void TForm141::Image17Click() {
    if (database_.CheckConnection() != 1) return;
    logCommand(QStringLiteral("Questionnare"));
    // The command is already logged here, even when Form66 is not found or is not a dialog and
    // nothing opens.
    if (auto* w = qobject_cast<QDialog*>(platform::forms().byName(QStringLiteral("Form66")))) platform::ExecModal(w);
}

void TForm141::ScreenLayoutClick() {
    logCommand(QStringLiteral("Screen layout"));
    auto* layout = qobject_cast<QDialog*>(platform::forms().byName(QStringLiteral("Form145")));
    // Leaving before hide() keeps the toolbar on screen when there is no dialog to show in its
    // place.
    if (!layout) return;
    // Hiding is not closing: closeEvent does not run, so the hub is not brought back while the
    // dialog is open and ClosePriznak keeps its value.
    hide();
    platform::ExecModal(layout);
    // The screen layout brings the toolbar back when it closes; a log-out
    // meanwhile (ClosePriznak 1) leaves it closed.
    if (ClosePriznak == 0 && !isVisible()) {
        show();
        raise();
    }
}

void TForm141::AddressBookClick() {
    if (database_.CheckConnection() != 1 || !InvestorVerified()) return;
    logCommand(QStringLiteral("Address book"));
    showWindow(QStringLiteral("Form158"));
}

void TForm141::HistoryClick() {
    logCommand(QStringLiteral("History"));
    if (auto* history = platform::forms().get<TForm161>()) {
        history->show();
        history->raise();
    }
}

void TForm141::CloseClick() {
    logCommand(QStringLiteral("Close"));
    // Set before close(), because the predicate given in the constructor allows closing only at 1.
    ClosePriznak = 1;
    close();
}

void TForm141::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Skipping them keeps the toolbar where the user moved it and leaves ClosePriznak
    // alone.
    if (e->spontaneous()) return;
    ClosePriznak = 0;
    if (auto* hub = platform::forms().get<TForm73>()) {
        const QRect h = platform::visibleGeometry(hub);
        // Centres the toolbar on the hub and aligns their tops. A hub at left 100 and 800 wide
        // with a toolbar 640 wide gives 100 + 400 - 320 = 180; a hub at left 0 and 500 wide gives
        // -70, which becomes 0.
        int left = h.left() + h.width() / 2 - platform::visibleGeometry(this).width() / 2;
        if (left <= 0) left = 0;
        platform::moveVisibleTo(this, QPoint(left, h.top()));
    }
}

void TForm141::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // The base class may refuse the close by ignoring the event; the toolbar then stays, and the
    // hub must not appear beside it.
    if (!e->isAccepted()) return;
    if (auto* hub = platform::forms().get<TForm73>()) hub->ShowAgain();
}

void registerUtilityWindows(platform::Forms& forms, db::Database& database) {
    // The toolbar looks up the other windows when a command runs, not when it is built, so it does
    // not depend on the order of these calls.
    forms.create<TForm141>(ProgramState::current(), database);
    forms.create<TForm108>(ProgramState::current(), database);
    forms.create<TForm143>(ProgramState::current(), database);
}
