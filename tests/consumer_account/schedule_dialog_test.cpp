// The schedule dialogs write every change into the card's record at once.
#include "consumer_account/schedule.h"
#include "consumer_account/schedule_dialog.h"

#include "support/fake_seams.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace consumer_account;

TEST(ScheduleDialog, RecordFollowsTheControlsFromDefaultsTemplateAndReset) {
    RSchedule record = OneOffSchedule();
    TForm95 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Schedule payment");
    dialog.record = &record;
    dialog.coin = [] { return QStringLiteral("BTC"); };
    QDate today(2027, 1, 10);
    dialog.serverToday = [&today] { return std::optional<QDate>(today); };
    ASSERT_TRUE(dialog.ScheduleFormat());
    EXPECT_EQ(record, (RSchedule{"20270110", "monthly", "cancellation", "", "false", "", ""}));
    EXPECT_EQ(dialog.CurLabel->text(), "BTC");

    dialog.DateTimePicker1->setDate(QDate(2027, 1, 31));
    EXPECT_EQ(dialog.DateTimePicker1->date(), QDate(2027, 1, 28));
    EXPECT_EQ(record.InitilaDate, "20270128");
    dialog.periodicity[4]->setChecked(true);
    EXPECT_EQ(record.Periodicity, "half_a_year");
    dialog.RadioButtonIteration->setChecked(true);
    dialog.SpinEdit1->setValue(7);
    EXPECT_EQ(record.Valid_value1, "iteration");
    EXPECT_EQ(record.Valid_value2, "7");
    EXPECT_FALSE(dialog.DateTimePicker2->isEnabled());
    dialog.RadioButtonAmount->setChecked(true);
    dialog.NumberBox1->setValue(0.000001);
    EXPECT_EQ(record.Valid_value2, "0.000001");
    dialog.CheckBox1->setChecked(true);
    dialog.BreakFrom->setDate(QDate(2027, 3, 10));
    EXPECT_EQ(record.Break_start, "20270310");
    EXPECT_EQ(record.Break_stop, "20270310");
    dialog.BreakTo->setDate(QDate(2027, 3, 1));  // never before the start
    EXPECT_EQ(dialog.BreakTo->date(), QDate(2027, 3, 10));
    dialog.BreakTo->setDate(QDate(2027, 3, 20));
    EXPECT_EQ(record.Break_stop, "20270320");
    EXPECT_EQ(record.Breakk, "true");

    // Reset on the 30th: the first day is the 1st of the next month.
    today = QDate(2027, 1, 30);
    ASSERT_TRUE(dialog.ScheduleFormat());
    EXPECT_EQ(record, (RSchedule{"20270201", "monthly", "cancellation", "", "false", "", ""}));

    // A template's schedule fills the dialog.
    const RSchedule stored{"20270215", "weekly", "date", "20271231", "true", "20270601", "20270605"};
    dialog.templateSchedule = [&stored] { return std::optional<RSchedule>(stored); };
    ASSERT_TRUE(dialog.ScheduleFormat());
    EXPECT_EQ(record, stored);

    // Without a server date nothing is shown and the record stays.
    dialog.serverToday = [] { return std::optional<QDate>(); };
    testing_support::fakes().dialogs.clear();
    EXPECT_FALSE(dialog.Run());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains("Server date is not available. Try again later"));
    EXPECT_EQ(record, stored);

    TForm97 encash;
    EXPECT_EQ(encash.windowTitle(), "Schedule encashment");
}
