/*
 * Edits one schedule record in place, writing each change as it is made instead of when the window
 * closes. Run calls ScheduleFormat, which needs the current day, sets the defaults and lays a
 * template over them if there is one, and then opens the window modally. After that the fields'
 * change signals lead to firstDateChanged, chooseValidity, writeValidity and writeBreak, which
 * apply the shared schedule rules and write through rec(). Where a handler corrects a date field
 * itself, a signal blocker keeps the correction from calling handlers again.
 */
#include "consumer_account/schedule_dialog.h"

#include "consumer_account/schedule.h"
#include "platform/seams.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace consumer_account {

namespace {
QString sdText(const char* s) { return QString::fromLatin1(s); }
QDateEdit* picker(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(sdText(name));
    d->setCalendarPopup(true);
    return d;
}
} // namespace

// Builds and connects the fields but gives them no schedule. ScheduleFormat has to run before the
// window is used, as Run makes sure.
TScheduleDialog::TScheduleDialog(const QString& componentName, const QString& caption, const QString& logName,
                                 QWidget* parent)
    : platform::WindowBase(componentName, parent, platform::WindowFrame::Framed), logName_(logName) {
    setWindowTitle(caption);
    setOpeningLog(logName + sdText(" window opened"));
    setClientSize(464, 661);
    setModal(true);
    auto* layout = new QVBoxLayout(body());

    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(new QLabel(sdText("First payment date"), body()));
    DateTimePicker1 = picker(body(), "DateTimePicker1");
    firstRow->addWidget(DateTimePicker1);
    firstRow->addWidget(new QLabel(sdText("<29"), body()));
    firstRow->addStretch(1);
    layout->addLayout(firstRow);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { firstDateChanged(); });

    layout->addWidget(new QLabel(sdText("Periodicity"), body()));
    // Periodicity and validity are two choices: each group is exclusive
    // within itself only.
    auto* periodicityGroup = new QButtonGroup(this);
    auto* validityGroup = new QButtonGroup(this);
    // The index ties button, caption and stored value together: button 0 is named
    // RadioButtonPeriod1 and stands for "dayly". ScheduleFormat relies on the same order when it
    // checks button 2 for "monthly".
    for (int i = 0; i < 6; ++i) {
        auto* row = new QHBoxLayout;
        periodicity[i] = new QRadioButton(body());
        periodicityGroup->addButton(periodicity[i]);
        periodicity[i]->setObjectName(QStringLiteral("RadioButtonPeriod%1").arg(i + 1));
        periodicity[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* caption = new platform::ClickLabel(QStringLiteral("LabelPeriod%1").arg(i + 1),
                                                 PeriodicityCaptions()[i], body());
        caption->setMinimumWidth(platform::reservedCaptionWidth(caption));
        row->addWidget(periodicity[i]);
        row->addWidget(caption);
        row->addStretch(1);
        layout->addLayout(row);
        QRadioButton* b = periodicity[i];
        const QString value = PeriodicityValues()[i];
        connect(b, &QRadioButton::toggled, this, [this, value](bool on) {
            // Both buttons signal when the choice moves, the one losing its check too. Writing
            // only on the checked one makes the order of the two signals irrelevant.
            if (on) rec().Periodicity = value;
        });
        connect(caption, &platform::ClickLabel::clicked, this, [b] { b->setChecked(true); });
    }

    layout->addWidget(new QLabel(sdText("Valid until date"), body()));
    // Each kind on a line of its own: a caption shares its line only with its
    // own field, so the widest caption and the widest field never add up.
    const auto kind = [this, layout, validityGroup](QRadioButton*& button, const char* name, const char* text) {
        button = new QRadioButton(body());
        button->setObjectName(sdText(name));
        validityGroup->addButton(button);
        // As wide as its indicator: no part of it that a press passes on.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* caption = new platform::ClickLabel(sdText(name) + sdText("Caption"), sdText(text), body());
        // As wide as its bold look under the mouse: hovering resizes nothing.
        caption->setMinimumWidth(platform::reservedCaptionWidth(caption));
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addWidget(caption);
        layout->addLayout(row);
        QRadioButton* b = button;
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (on) chooseValidity(b);
        });
        connect(caption, &platform::ClickLabel::clicked, this, [b] { b->setChecked(true); });
        // The row is handed back so that the caller can put the kind's own field behind the
        // caption.
        return row;
    };
    kind(RadioButtonCancel, "RadioButton7", "Until cancellation")->addStretch(1);
    QHBoxLayout* dateRow = kind(RadioButtonDate, "RadioButton8", "Until date");
    DateTimePicker2 = picker(body(), "DateTimePicker2");
    dateRow->addWidget(DateTimePicker2);
    dateRow->addStretch(1);
    QHBoxLayout* iterationRow = kind(RadioButtonIteration, "RadioButton9", "Until maximum of iteration of");
    SpinEdit1 = new QSpinBox(body());
    SpinEdit1->setObjectName(sdText("SpinEdit1"));
    // The same bounds as SetUntilIteration uses, so the number shown is the number stored.
    SpinEdit1->setRange(2, 10000000);
    iterationRow->addWidget(SpinEdit1);
    iterationRow->addWidget(new QLabel(sdText("including"), body()));
    iterationRow->addStretch(1);
    QHBoxLayout* amountRow = kind(RadioButtonAmount, "RadioButton10", "Until maximum amount of");
    NumberBox1 = new QDoubleSpinBox(body());
    NumberBox1->setObjectName(sdText("NumberBox1"));
    // Eight places, as many as SetUntilAmount keeps, so rounding there drops nothing the investor
    // sees.
    NumberBox1->setDecimals(8);
    NumberBox1->setRange(0, 1e12);
    amountRow->addWidget(NumberBox1);
    CurLabel = new QLabel(sdText("Cur"), body());
    // Room for a coin's code, also while none is named: a press there is
    // never a press on the background.
    CurLabel->setMinimumWidth(CurLabel->fontMetrics().horizontalAdvance(sdText("MATIC")));
    amountRow->addWidget(CurLabel);
    amountRow->addStretch(1);
    // All three fields share one handler that looks at the checked button, so a change in a field
    // whose kind is not chosen leaves the chosen limit in the record.
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, [this] { writeValidity(); });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { writeValidity(); });
    connect(NumberBox1, &QDoubleSpinBox::valueChanged, this, [this] { writeValidity(); });

    auto* breakRow = new QHBoxLayout;
    CheckBox1 = new QCheckBox(body());
    CheckBox1->setObjectName(sdText("CheckBox1"));
    auto* breakCaption = new platform::ClickLabel(sdText("Label10"), sdText("Break"), body());
    breakCaption->setMinimumWidth(platform::reservedCaptionWidth(breakCaption));
    BreakFrom = picker(body(), "DateTimePicker3");
    BreakTo = picker(body(), "DateTimePicker4");
    breakRow->addWidget(CheckBox1);
    breakRow->addWidget(breakCaption);
    breakRow->addStretch(1);
    layout->addLayout(breakRow);
    // The break's dates on a line of their own, so the dialog keeps its width.
    auto* breakDates = new QHBoxLayout;
    breakDates->addWidget(new QLabel(sdText("Break from"), body()));
    breakDates->addWidget(BreakFrom);
    breakDates->addWidget(new QLabel(sdText("Break to"), body()));
    breakDates->addWidget(BreakTo);
    breakDates->addWidget(new QLabel(sdText("including"), body()));
    breakDates->addStretch(1);
    layout->addLayout(breakDates);
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { writeBreak(); });
    connect(breakCaption, &platform::ClickLabel::clicked, this, [this] { CheckBox1->toggle(); });
    // Moving the start always pulls the end to the same day, even an end that was later. Code that
    // sets both must set the start first. The blocker saves a second write from the end's own
    // handler.
    connect(BreakFrom, &QDateEdit::dateChanged, this, [this] {
        const QSignalBlocker block(BreakTo);
        BreakTo->setDate(BreakFrom->date());
        writeBreak();
    });
    // An end before the start is put back to the start, in the field as well as in the record.
    connect(BreakTo, &QDateEdit::dateChanged, this, [this] {
        const QDate end = BreakEnd(BreakFrom->date(), BreakTo->date());
        if (end != BreakTo->date()) {
            const QSignalBlocker block(BreakTo);
            BreakTo->setDate(end);
        }
        writeBreak();
    });

    layout->addStretch(1);
    auto* commands = new QHBoxLayout;
    continueEntry = platform::makeMenuEntry(body(), sdText("Image1"), sdText("Label11"), sdText("Continue"), commands);
    resetEntry = platform::makeMenuEntry(body(), sdText("Image2"), sdText("Label12"), sdText("Reset"), commands);
    commands->addStretch(1);
    layout->addLayout(commands);
    // Only closes, since the record already holds every change; closing the window in another way
    // keeps the changes just the same.
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(logName_ + sdText(" - Continue command"));
        close();
    });
    // Goes back to the template where one is given, not merely to the plain defaults.
    connect(resetEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(logName_ + sdText(" - Reset command"));
        ScheduleFormat();
    });
}

// Looked up anew at each write, so a caller may set record after construction. It must stay alive
// while the dialog can write to it; without one, the dialog's own record takes the values.
RSchedule& TScheduleDialog::rec() { return record ? *record : own_; }

// Sets all defaults first and the template second, so a template value that cannot be used leaves
// a sensible default in most fields. Returns false before touching any field when the day is not
// known.
bool TScheduleDialog::ScheduleFormat() {
    // Only a missing hook falls back to the local clock; a hook that gives no date makes the
    // format fail.
    const std::optional<QDate> today = serverToday ? serverToday() : std::optional<QDate>(platform::Now().date());
    if (!today || !today->isValid()) return false;
    // Must be set before the first picker changes, because firstDateChanged measures the picked
    // date against it.
    today_ = *today;
    CurLabel->setText(coin ? coin() : QString());
    DateTimePicker1->setDate(today_);
    // Called directly because setDate sends no signal when the field already shows that day, as on
    // a repeated reset, and the record would then not be written.
    firstDateChanged();
    DateTimePicker2->setDate(today_.addMonths(12));
    {
        // Both days are set without signals; the writeBreak further down stores them in one go,
        // once the check box is off.
        const QSignalBlocker a(BreakFrom), b(BreakTo);
        BreakFrom->setDate(today_);
        BreakTo->setDate(today_);
    }
    SpinEdit1->setValue(2);
    periodicity[2]->setChecked(true);
    // Written directly for the same reason: checking a button that is already checked sends no
    // toggled signal.
    rec().Periodicity = PeriodicityValues()[2];
    RadioButtonCancel->setChecked(true);
    chooseValidity(RadioButtonCancel);
    CheckBox1->setChecked(false);
    writeBreak();

    const std::optional<RSchedule> t = templateSchedule ? templateSchedule() : std::nullopt;
    if (t) {
        // A template's date can lie in the past by now. With a template of 5 March and today 20
        // March, the first payment becomes 20 March.
        if (const auto d = DateOfIndex(t->InitilaDate)) {
            DateTimePicker1->setDate(*d);
            firstDateChanged();
        }
        // An unknown code gives -1 and leaves "monthly" checked.
        const int p = PeriodicityValues().indexOf(t->Periodicity);
        if (p >= 0) periodicity[p]->setChecked(true);
        if (t->Valid_value1 == QLatin1String("date")) {
            RadioButtonDate->setChecked(true);
            if (const auto d = DateOfIndex(t->Valid_value2)) DateTimePicker2->setDate(*d);
        } else if (t->Valid_value1 == QLatin1String("iteration")) {
            RadioButtonIteration->setChecked(true);
            // The box holds the value to its own range, so a stored 1 would show as 2.
            SpinEdit1->setValue(MyStrToInt(t->Valid_value2));
        } else if (t->Valid_value1 == QLatin1String("amount")) {
            RadioButtonAmount->setChecked(true);
            // If the text cannot be parsed, the field stays as it was and the rest of the template
            // is still applied.
            try {
                NumberBox1->setValue(MyStrToFloat(t->Valid_value2).toDouble());
            } catch (...) {
            }
        }
        // The setters above signal only on a real change, so the limit is written once more from
        // what the fields now show.
        writeValidity();
        if (t->Breakk == QLatin1String("true")) {
            CheckBox1->setChecked(true);
            // The start goes first because its handler moves the end along. For a break of 10 to
            // 20 May both fields show 10 May after this line and the next one sets the 20th; the
            // other way round the end would finish on the 10th.
            if (const auto d = DateOfIndex(t->Break_start)) BreakFrom->setDate(*d);
            if (const auto d = DateOfIndex(t->Break_stop)) BreakTo->setDate(*d);
            writeBreak();
        }
    }
    return true;
}

// True means that the window was opened and closed again, not that the investor chose "Continue".
// Without a day nothing opens and a message says why.
bool TScheduleDialog::Run() {
    if (!ScheduleFormat()) {
        platform::ShowInfo(kServerDateMissing);
        return false;
    }
    centreOnScreen();
    platform::ExecModal(this);
    return true;
}

// Shows the corrected date in the field and stores that same date, so the investor sees any shift,
// for instance from the 31st to the 28th.
void TScheduleDialog::firstDateChanged() {
    const QDate d = FirstDate(DateTimePicker1->date(), today_);
    if (d != DateTimePicker1->date()) {
        const QSignalBlocker block(DateTimePicker1);
        DateTimePicker1->setDate(d);
    }
    rec().InitilaDate = DayIndexOf(d);
}

// The argument only decides which field is enabled. What gets stored comes from the checked
// button, so the button must be checked before this is called.
void TScheduleDialog::chooseValidity(QRadioButton* kind) {
    DateTimePicker2->setEnabled(kind == RadioButtonDate);
    SpinEdit1->setEnabled(kind == RadioButtonIteration);
    NumberBox1->setEnabled(kind == RadioButtonAmount);
    writeValidity();
}

// Cancellation is also the result when no button is checked. An amount that cannot be turned into
// a Decimal is stored as zero.
void TScheduleDialog::writeValidity() {
    RSchedule& s = rec();
    if (RadioButtonDate->isChecked()) SetUntilDate(s, DateTimePicker2->date());
    else if (RadioButtonIteration->isChecked()) SetUntilIteration(s, SpinEdit1->value());
    else if (RadioButtonAmount->isChecked())
        SetUntilAmount(s, Decimal::fromDouble(NumberBox1->value(), 15).value_or(Decimal()));
    else SetUntilCancellation(s);
}

// Switching the break off clears its days in the record but leaves them in the disabled fields, so
// switching it on again brings them back.
void TScheduleDialog::writeBreak() {
    const bool on = CheckBox1->isChecked();
    BreakFrom->setEnabled(on);
    BreakTo->setEnabled(on);
    SetBreak(rec(), on, BreakFrom->date(), BreakTo->date());
}

TForm95::TForm95(QWidget* parent)
    : TScheduleDialog(sdText("Form95"), sdText("Schedule payment"), sdText("Consumer account - Schedule payment"), parent) {}

TForm97::TForm97(QWidget* parent)
    : TScheduleDialog(sdText("Form97"), sdText("Schedule encashment"), sdText("Consumer account - Schedule Encashment"), parent) {}

// Gives this dialog a second way to reset: a press on its bare background does the same as
// "Reset", though without the log entry.
void TForm97::mousePressEvent(QMouseEvent* e) {
    // Only a press on the background itself resets: a press that a control
    // passed on (a radio button beside its indicator, a caption) is no
    // click on the background.
    QWidget* under = childAt(e->position().toPoint());
    // No child at the point, or the body panel itself, both count as background. The event goes on
    // to the base class in either case.
    if (!under || under == body()) ScheduleFormat();
    TScheduleDialog::mousePressEvent(e);
}

} // namespace consumer_account
