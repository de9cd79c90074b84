/*
 * Builds the page and sends each change two ways: out through the optional links, so that other
 * windows follow at once, and into the investor's stored options. The order and the switch share
 * storeChoice, which hands the write to the choice's own store along with a callback that puts the
 * control back on failure. The points per page go through Update_Individual_Option instead, which
 * waits for the write and returns its outcome. Both routes are gated by UpdateDB, which
 * ResetToDefaults sets to 0, so after a reset the controls store nothing until it is 1 again.
 */
#include "analytics/trading_chart_options_frame.h"
#include "platform/named_waits.h"

#include "core/choice_store.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "platform/seams.h"
#include "shell/individual_options.h"

#include <QBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

TFrame47::TFrame47(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame471"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Options"));
    column->addWidget(new QLabel(QStringLiteral("Order my automated trading portfolio by "), this));
    RadioButton1 = new QRadioButton(QStringLiteral("profit"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("date of trade"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton1->setChecked(true);
    column->addWidget(RadioButton1);
    column->addWidget(RadioButton2);
    // Both buttons share one slot, which reads the state of RadioButton1 rather than asking who
    // sent the signal. The signal is clicked, not toggled, so a setChecked() from code never
    // stores a choice.
    connect(RadioButton1, &QRadioButton::clicked, this, &TFrame47::RadioButtonClick);
    connect(RadioButton2, &QRadioButton::clicked, this, &TFrame47::RadioButtonClick);

    auto* satoshi = new QHBoxLayout;
    satoshi->addWidget(new QLabel(QStringLiteral("Automated trading"), this));
    ToggleSwitch2 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch2"), this, true);
    satoshi->addWidget(ToggleSwitch2);
    satoshi->addWidget(new QLabel(QStringLiteral("charts in SATOSHI"), this));
    satoshi->addStretch(1);
    column->addLayout(satoshi);
    connect(ToggleSwitch2, &QAbstractButton::clicked, this, &TFrame47::ToggleSwitch2Click);

    auto* points = new QHBoxLayout;
    points->addWidget(new QLabel(QStringLiteral("Points per page"), this));
    NumberBox1 = new QSpinBox(this);
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    // The box accepts more than the chart is given: a value outside 60 to 180 can stand here until
    // "Update" clamps it and writes the result back.
    NumberBox1->setRange(1, 1000);
    NumberBox1->setValue(60);
    points->addWidget(NumberBox1);
    update = platform::makeMenuEntry(this, QStringLiteral("Image28"), QStringLiteral("Label28"), QStringLiteral("Update"), points);
    connect(update.caption, &platform::ClickLabel::clicked, this, &TFrame47::Label28Click);
    orderStore_ = new workers::ChoiceStore(this, {184, QStringLiteral("Frame471.TOrderStore.Execute")});
    satoshiStore_ = new workers::ChoiceStore(this, {185, QStringLiteral("Frame471.TSatoshiStore.Execute")});
    // Without a state in the context the stores keep the one they were made with.
    if (ctx_.state) {
        orderStore_->setState(ctx_.state);
        satoshiStore_->setState(ctx_.state);
    }
    points->addStretch(1);
    column->addLayout(points);
    column->addStretch(1);
}

// Turns the outcome of the write into one value for the caller, so no DbError leaves this method.
// Every status other than NoConnection counts as Stored, and the error text is filled in only for
// Failed.
TFrame47::OptionWrite TFrame47::Update_Individual_Option(const QString& key, const QString& value, QString* error) {
    if (UpdateDB != 1) return OptionWrite::NotWriting;
    const QString investorKey = investor::investorKey(*ctx_.S().Investor.snapshot());
    try {
        return options::Update_Individual_Option(ctx_.D(), investorKey, key, value) == options::OptionStatus::NoConnection
                   ? OptionWrite::NoConnection
                   : OptionWrite::Stored;
    } catch (const db::DbError& e) {
        if (error) *error = db::WriteFailureText(e, e.message());
        return OptionWrite::Failed;
    }
}

bool TFrame47::storeChoice(workers::ChoiceStore* store, const QString& key, const QString& value,
                           std::function<void()> takeBack) {
    if (UpdateDB != 1) return false;
    // The key is formed here, before the hand-over, and captured by value: the write off the
    // window thread never reads the investor snapshot, and it stays with the investor who made the
    // choice. The UpdateDB check comes first, so the snapshot is dereferenced only while writing
    // is on.
    const QString investorKey = investor::investorKey(*ctx_.S().Investor.snapshot());
    return store->store(
               ctx_.D(),
               [investorKey, key, value](const db::ConnectionPtr& connection) {
                   options::writeOption(connection, investorKey, key, value);
               },
               [takeBack = std::move(takeBack)](workers::ChoiceStoreStatus status, const QString& error) {
                   if (status != workers::ChoiceStoreStatus::Failed) return;
                   takeBack();
                   platform::ShowError(error);
               }) == workers::ChoiceStoreStatus::Started;
}

void TFrame47::RadioButtonClick() {
    const bool profit = RadioButton1->isChecked();
    const auto reprint = [this] {
        if (reprintPortfolio) reprintPortfolio();
    };
    const bool started = storeChoice(orderStore_, QStringLiteral("OB"),
                                     profit ? QStringLiteral("by_profit") : QStringLiteral("by_date"), [this, profit, reprint] {
                                         // Taken back unless another order was chosen since.
                                         if (RadioButton1->isChecked() != profit) return;
                                         // Checking one button unchecks the other by Qt's
                                         // auto-exclusion, so both are silenced while the choice
                                         // is swapped back.
                                         const QSignalBlocker a(RadioButton1), b(RadioButton2);
                                         (profit ? RadioButton2 : RadioButton1)->setChecked(true);
                                         reprint();
                                     });
    // The portfolio in the order chosen, at once: its reload runs off the
    // window thread.
    if (started) reprint();
}

// Unlike the order, which is reprinted only when a store has started, the switch takes effect even
// while UpdateDB is not 1. If storing "on" fails, the switch and the link both go back to off, but
// only when the switch still stands at on; a later click wins.
void TFrame47::ToggleSwitch2Click() {
    const bool on = ToggleSwitch2->isChecked();
    if (applySatoshi) applySatoshi(on);
    storeChoice(satoshiStore_, QStringLiteral("TS2"), on ? QStringLiteral("tssON") : QStringLiteral("tssOFF"), [this, on] {
        if (ToggleSwitch2->isChecked() != on) return;
        {
            const QSignalBlocker quiet(ToggleSwitch2);
            ToggleSwitch2->setChecked(!on);
        }
        if (applySatoshi) applySatoshi(!on);
    });
}

void TFrame47::Label28Click() {
    // A command that writes.
    const platform::NamedWait wait(platform::WaitFor::Command);
    // The clamped number is shown, stored and applied alike, so the three cannot differ: 45
    // becomes 60, 500 becomes 180, and 100 stays.
    const int points = clampPointsPerPage(NumberBox1->value());
    NumberBox1->setValue(points);
    QString error;
    if (Update_Individual_Option(QStringLiteral("NB1"), QString::number(points), &error) == OptionWrite::Failed)
        platform::ShowError(error);
    if (applyPointsPerPage) applyPointsPerPage(points);
}

// UpdateDB is cleared before any control moves, so the defaults cannot overwrite the investor's
// stored options. The blocked signals mean nobody hears of the change, which is why applySatoshi
// is called by hand at the end.
void TFrame47::ResetToDefaults() {
    UpdateDB = 0;
    const QSignalBlocker a(RadioButton1), b(RadioButton2), c(ToggleSwitch2), d(NumberBox1);
    RadioButton1->setChecked(true);
    ToggleSwitch2->setChecked(true);
    NumberBox1->setValue(60);
    if (applySatoshi) applySatoshi(true);
}
