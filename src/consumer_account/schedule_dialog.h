#pragma once
// The schedule dialogs of the consumer account's order cards: TForm95
// "Schedule payment" and its twin TForm97 "Schedule encashment". Every
// change of a control is written into the card's RSchedule at once, so the
// record always equals what the dialog shows; the rules are schedule.h's.
#include "consumer_account/consumer_account_records.h"
#include "platform/window_base.h"

#include <QDate>

#include <functional>
#include <optional>

class QCheckBox;
class QDateEdit;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace consumer_account {

class TScheduleDialog : public platform::WindowBase {
    Q_OBJECT
public:
    TScheduleDialog(const QString& componentName, const QString& caption, const QString& logName,
                    QWidget* parent = nullptr);

    // What the dialog works on, set by the window that owns the card.
    RSchedule* record = nullptr;
    std::function<QString()> coin;                             // the card's coin box
    std::function<std::optional<RSchedule>()> templateSchedule;  // the selected template's, if any
    std::function<std::optional<QDate>()> serverToday;        // nullopt: no server date

    // Prepares the dialog (defaults, then the template) and shows it
    // modally. Without a server date it says so and shows nothing; returns
    // whether the dialog was shown.
    bool Run();
    // Steps 1 to 7: false without a server date.
    bool ScheduleFormat();

    QDateEdit* DateTimePicker1 = nullptr;  // first payment date
    QRadioButton* periodicity[6] = {};
    QRadioButton *RadioButtonCancel = nullptr, *RadioButtonDate = nullptr, *RadioButtonIteration = nullptr,
                 *RadioButtonAmount = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;  // until date
    QSpinBox* SpinEdit1 = nullptr;         // iteration
    QDoubleSpinBox* NumberBox1 = nullptr;  // amount
    QLabel* CurLabel = nullptr;
    QCheckBox* CheckBox1 = nullptr;        // break
    QDateEdit *BreakFrom = nullptr, *BreakTo = nullptr;
    platform::MenuEntry continueEntry, resetEntry;

private:
    void firstDateChanged();
    void chooseValidity(QRadioButton* kind);
    void writeValidity();
    void writeBreak();
    RSchedule& rec();

    QString logName_;
    QDate today_;
    bool preparing_ = false;
    RSchedule own_;
};

class TForm95 final : public TScheduleDialog {
    Q_OBJECT
public:
    explicit TForm95(QWidget* parent = nullptr);
};

class TForm97 final : public TScheduleDialog {
    Q_OBJECT
public:
    explicit TForm97(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;  // a click on the background resets
};

} // namespace consumer_account
