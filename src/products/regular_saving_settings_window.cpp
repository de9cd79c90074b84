/*
 * Builds a three-tab window around one plan panel and ties closing to a successful store. The plan
 * panel is created first because its list stands beside the tabs while its portfolio part goes
 * inside one of them. A show that does not come from the window system resets the stored flag,
 * loads the plan and fills the transfer instructions at once; a later switch to the Deposit tab
 * requests them without blocking. Label41 links the two panels: its text is the currency the
 * deposit panel is filled for.
 */
#include "products/regular_saving_settings_window.h"

#include "core/database.h"
#include "funds/deposit_entry.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "platform/named_waits.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>

TForm72::TForm72(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form72"), parent), state_(state), database_(database) {
    setClientSize(984, 588);
    setWindowTitle(QStringLiteral("Regular savings configuration"));
    // Asked when the window is about to close. While stored_ is false the request is refused, so
    // stored_ has to be set before close() is called.
    setClosePredicate([this] { return stored_; });

    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Regular savings configuration"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    auto* description = new QLabel(
        QStringLiteral("Regular savings is the next Quillmont investment product.  It is based on regular deposits fiat "
                       "currencies which are divided into cryptocurrencies by equal shares. Please, select 5 "
                       "cryptocurrencies You want to regular buy. You can change it in the future.  If cryptocurrency "
                       "is delisted, balance is transfered to Quillmont default cryptocurrency "),
        body());
    description->setObjectName(QStringLiteral("DescriptionLabel"));
    description->setWordWrap(true);
    column->addWidget(description);

    auto* row = new QHBoxLayout;
    plan = new RegularSavingPlanPanel(state_, database_, {1, false, false, QStringLiteral("Plan")}, body());
    plan->currencyLabel->setObjectName(QStringLiteral("Label41"));
    // An alias, not a second label: text set through Label41 shows in the plan panel, and the
    // deposit panel's Fill and FillLater take their currency from it.
    Label41 = plan->currencyLabel;
    row->addWidget(plan->listPart, 3);
    PageControl1 = new QTabWidget(body());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    portfolioTab = new QWidget(PageControl1);
    auto* portfolioColumn = new QVBoxLayout(portfolioTab);
    portfolioColumn->addWidget(plan->portfolioPart);
    depositTab = new QWidget(PageControl1);
    auto* depositColumn = new QVBoxLayout(depositTab);
    depositPanel = new RegularSavingDepositPanel(
        {QStringLiteral("SWIFT BIC code "), QStringLiteral("Try again later. Product configuration is not complete"),
         false, QStringLiteral("Plan")},
        depositTab);
    depositPanel->gate = funds::depositGate(database_, gates::DepositGates{QStringLiteral("RS"), true, false});
    depositPanel->database = &database_;
    depositColumn->addWidget(depositPanel);
    feesTab = new QWidget(PageControl1);
    fees.build(feesTab, QStringLiteral("Plan"));
    PageControl1->addTab(portfolioTab, QStringLiteral("Portfolio"));
    PageControl1->addTab(depositTab, QStringLiteral("Deposit"));
    PageControl1->addTab(feesTab, QStringLiteral("Fees"));
    row->addWidget(PageControl1, 2);
    column->addLayout(row, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image5"), QStringLiteral("Label5"),
                                         QStringLiteral("Close"), bottom);
    column->addLayout(bottom);

    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, [this] { Bye(); });
    // A tab chosen reads nothing on the window thread: the instructions and
    // the minimum are read off it.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is looked up rather than written as a number, so the test still holds if the
        // tabs are reordered.
        if (index != PageControl1->indexOf(depositTab)) return;
        depositPanel->FillLater(state_, Label41->text());
        if (!state_.Investor.snapshot()->AK_RS_ROnly.isEmpty()) plan->MinAmountLater();
    });
}

TForm72::TForm72(QWidget* parent) : TForm72(ProgramState::current(), db::Database::instance(), parent) {}

void TForm72::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Going on would reload the plan over the user's edits.
    if (e->spontaneous()) return;
    stored_ = false;
    centreOnScreen();
    closeEntry.setVisible(false);
    {
        // Without the blocker, choosing the tab would emit currentChanged and start the background
        // reads, although Fill_IBAN fills the same tab at the end of this method.
        const QSignalBlocker quiet(PageControl1);
        PageControl1->setCurrentWidget(depositTab);
    }
    const auto investor = state_.Investor.snapshot();
    fees.fill(*state_.Options.snapshot());
    depositPanel->FillFrom(*investor);
    plan->Reset();
    closeEntry.setVisible(true);
    LoadSettings();
    plan->MinAmount();
    Fill_IBAN();
}

bool TForm72::LoadSettings() { return plan->LoadPlan(false); }

void TForm72::Fill_IBAN() {
    // Unlike the tab handler, this fills before it returns, and the minimum follows under the same
    // condition on AK_RS_ROnly.
    depositPanel->Fill(state_, Label41->text());
    if (!state_.Investor.snapshot()->AK_RS_ROnly.isEmpty()) plan->MinAmount();
}

void TForm72::Bye() {
    // A command that writes the plan (and reads it again when it changed meanwhile).
    const platform::NamedWait wait(platform::WaitFor::Command);
    // A plan that was not stored leaves stored_ false and the window open for correction.
    if (!plan->Store()) return;
    // This must come before close(), because the close predicate reads it.
    stored_ = true;
    close();
}
