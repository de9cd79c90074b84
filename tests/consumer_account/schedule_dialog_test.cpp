// The schedule dialogs write every change into the card's record at once.
#include "consumer_account/schedule.h"
#include "consumer_account/schedule_dialog.h"

#include "support/fake_seams.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QLabel>
#include <QTest>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace consumer_account;

namespace consumer_account {
// gtest finds this overload by argument-dependent lookup, so it has to stand in the namespace of
// RSchedule. A failed comparison then prints the seven fields with bars between them, and an empty
// field shows as two bars side by side: the defaults read 20270110|monthly|cancellation||false||.
void PrintTo(const RSchedule& s, std::ostream* os) {
    *os << QStringList{s.InitilaDate, s.Periodicity, s.Valid_value1, s.Valid_value2, s.Breakk, s.Break_start, s.Break_stop}
               .join(QLatin1Char('|'))
               .toStdString();
}
} // namespace consumer_account

// One dialog and one record go through all the stages, so each stage starts from what the stage
// before left; moving a block changes what the later ones check.
TEST(ScheduleDialog, RecordFollowsTheControlsFromDefaultsTemplateAndReset) {
    RSchedule record = OneOffSchedule();
    TForm95 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Schedule payment");
    // The dialog writes through this pointer while its controls change, so the record has to
    // outlive it; here it is declared first and destroyed last.
    dialog.record = &record;
    dialog.coin = [] { return QStringLiteral("BTC"); };
    QDate today(2027, 1, 10);
    // The date is captured by reference: assigning to it further down changes the server's day for
    // the next ScheduleFormat without a new hook.
    dialog.serverToday = [&today] { return std::optional<QDate>(today); };
    ASSERT_TRUE(dialog.ScheduleFormat());
    EXPECT_EQ(record, (RSchedule{"20270110", "monthly", "cancellation", "", "false", "", ""}));
    EXPECT_EQ(dialog.CurLabel->text(), "BTC");

    // January has a 31st, so the cut to the 28th is no month-length correction: 28 is the last day
    // found in every month. A picked day stays in its month, unlike the opening date, which moves
    // on to the next.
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
    // The record needs plain decimals: Qt's default number-to-text conversion would turn this
    // amount into 1e-06.
    dialog.NumberBox1->setValue(0.000001);
    EXPECT_EQ(record.Valid_value2, "0.000001");
    dialog.CheckBox1->setChecked(true);
    // Only the start is set, yet both ends of the break become 10 March, so the record holds a
    // one-day break and not one that ends before it starts.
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
    // A second call works as a reset: the half-year, the amount and the break chosen above all go
    // back to the defaults.
    ASSERT_TRUE(dialog.ScheduleFormat());
    EXPECT_EQ(record, (RSchedule{"20270201", "monthly", "cancellation", "", "false", "", ""}));

    // A template's schedule fills the dialog.
    const RSchedule stored{"20270215", "weekly", "date", "20271231", "true", "20270601", "20270605"};
    dialog.templateSchedule = [&stored] { return std::optional<RSchedule>(stored); };
    ASSERT_TRUE(dialog.ScheduleFormat());
    EXPECT_EQ(record, stored);

    // Without a server date nothing is shown and the record stays.
    dialog.serverToday = [] { return std::optional<QDate>(); };
    // Texts collected earlier are removed, so the message looked for below can only come from this
    // Run.
    testing_support::fakes().dialogs.clear();
    EXPECT_FALSE(dialog.Run());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains("Server date is not available. Try again later"));
    EXPECT_EQ(record, stored);

    TForm97 encash;
    EXPECT_EQ(encash.windowTitle(), "Schedule encashment");
}

// The encashment dialog as the investor clicks it: a press on a control
// (a radio button, a plain caption, the iteration box) never resets the
// choices; only a press on the background does.
TEST(ScheduleDialog, EncashmentChoicesByClicksSurviveUntilABackgroundClick) {
    RSchedule record = OneOffSchedule();
    TForm97 dialog;
    dialog.record = &record;
    dialog.serverToday = [] { return std::optional<QDate>(QDate(2027, 1, 10)); };
    ASSERT_TRUE(dialog.ScheduleFormat());
    dialog.show();
    // A null point stands for the centre of the widget. QPoint(0, 0) is null too, so this helper
    // cannot press the top left corner.
    const auto click = [](QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    };
    click(dialog.periodicity[1]);
    click(dialog.RadioButtonIteration);
    click(dialog.SpinEdit1);
    // Selecting everything first makes the typed 5 replace the number in the box; otherwise it
    // would join the digits already there, as in 15 for a box showing 1.
    QTest::keyClick(dialog.SpinEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.SpinEdit1, QStringLiteral("5"));
    const RSchedule chosen{"20270110", "weekly", "iteration", "5", "false", "", ""};
    EXPECT_EQ(record, chosen);

    QLabel* including = nullptr;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == QLatin1String("including")) including = l;
    ASSERT_NE(including, nullptr);
    // The casts give the list one element type, which a braced list in a range loop needs. The
    // record is compared after each press, so a failure names the control that changed it.
    for (QWidget* w : {static_cast<QWidget*>(including), static_cast<QWidget*>(dialog.SpinEdit1),
                       static_cast<QWidget*>(dialog.periodicity[1]), static_cast<QWidget*>(dialog.CurLabel)}) {
        click(w);
        EXPECT_EQ(record, chosen) << w->objectName().toStdString() << " " << w->metaObject()->className();
    }
    click(dialog.continueEntry.caption);
    EXPECT_EQ(record, chosen);

    // The empty stretch above the commands is background.
    dialog.show();
    QWidget* body = dialog.CheckBox1->parentWidget();
    // Both geometries are relative to the parent widget, so they compare only while the box and
    // the caption share one. With edges at 200 and 240 the press lands at y 220; the checks below
    // make sure that the gap is real and no child lies under the point.
    const int top = dialog.CheckBox1->geometry().bottom(), bottom = dialog.continueEntry.caption->geometry().top();
    ASSERT_GT(bottom - top, 4);
    const QPoint background(body->width() / 2, (top + bottom) / 2);
    ASSERT_EQ(body->childAt(background), nullptr);
    click(body, background);
    EXPECT_EQ(record, (RSchedule{"20270110", "monthly", "cancellation", "", "false", "", ""}));
}

// Periodicity and validity are two separate choices: whatever the order of
// the clicks (on the buttons or their captions), both dialogs show the
// choices made and the record holds exactly what they show.
TEST(ScheduleDialog, WhatIsStoredIsWhatTheScreenShowsWhateverTheOrderOfClicks) {
    // Count is a step of its own, typing 5 into the iteration box, and not the number of
    // enumerators.
    enum Step { Weekly, WeeklyCaption, Iteration, IterationCaption, Count };
    // Each order ends in the same choices, so one set of expectations serves them all. Count comes
    // after the iteration choice throughout, while the weekly click falls before, between or after
    // the two.
    const std::vector<std::vector<Step>> orders{
        {Weekly, Iteration, Count},
        {Iteration, Weekly, Count},
        {Iteration, Count, Weekly},
        {WeeklyCaption, IterationCaption, Count},
        {IterationCaption, Count, WeeklyCaption},
    };
    // The result goes straight to mouseClick, so the texts asked for must match the captions on
    // screen to the letter.
    const auto captionOf = [](QWidget& dialog, const QString& text) -> QWidget* {
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    };
    for (int kind = 0; kind < 2; ++kind) {
        for (size_t o = 0; o < orders.size(); ++o) {
            SCOPED_TRACE((kind == 0 ? "payment, order " : "encashment, order ") + std::to_string(o));
            RSchedule record = OneOffSchedule();
            std::unique_ptr<TScheduleDialog> dialog;
            if (kind == 0) dialog = std::make_unique<TForm95>();
            else dialog = std::make_unique<TForm97>();
            dialog->record = &record;
            dialog->serverToday = [] { return std::optional<QDate>(QDate(2027, 1, 10)); };
            ASSERT_TRUE(dialog->ScheduleFormat());
            dialog->show();
            // It opens on Monthly, until cancellation, and shows both.
            EXPECT_TRUE(dialog->periodicity[2]->isChecked());
            EXPECT_TRUE(dialog->RadioButtonCancel->isChecked());
            EXPECT_EQ(record, (RSchedule{"20270110", "monthly", "cancellation", "", "false", "", ""}));

            for (const Step step : orders[o]) {
                switch (step) {
                case Weekly: QTest::mouseClick(dialog->periodicity[1], Qt::LeftButton); break;
                case WeeklyCaption:
                    QTest::mouseClick(captionOf(*dialog, QStringLiteral("Weekly")), Qt::LeftButton);
                    break;
                case Iteration: QTest::mouseClick(dialog->RadioButtonIteration, Qt::LeftButton); break;
                case IterationCaption:
                    QTest::mouseClick(captionOf(*dialog, QStringLiteral("Until maximum of iteration of")),
                                      Qt::LeftButton);
                    break;
                case Count:
                    QTest::mouseClick(dialog->SpinEdit1, Qt::LeftButton);
                    QTest::keyClick(dialog->SpinEdit1, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(dialog->SpinEdit1, QStringLiteral("5"));
                    break;
                }
            }
            // Qt makes radio buttons under one parent exclusive by default, so without separate
            // groups one choice could uncheck the other. The buttons are therefore checked as well
            // as the record.
            EXPECT_TRUE(dialog->periodicity[1]->isChecked());
            EXPECT_TRUE(dialog->RadioButtonIteration->isChecked());
            EXPECT_EQ(dialog->SpinEdit1->value(), 5);
            EXPECT_EQ(record, (RSchedule{"20270110", "weekly", "iteration", "5", "false", "", ""}));
        }
    }
}

// The mouse passing over a caption shows it bold: the dialog keeps the size
// it was built for, whichever caption the mouse is over, and every control
// keeps the room its text needs.
TEST(ScheduleDialog, ACaptionUnderTheMouseLeavesTheDialogItsSize) {
    // The plain style has to come first: the glow style is set on the whole application and stays
    // on once applied.
    for (const bool glow : {false, true}) {
        if (glow) ASSERT_TRUE(platform::applyGlowStyle(*qApp));
        RSchedule record = OneOffSchedule();
        TForm95 dialog;
        dialog.record = &record;
        dialog.coin = [] { return QStringLiteral("USDT"); };
        dialog.serverToday = [] { return std::optional<QDate>(QDate(2026, 12, 12)); };
        ASSERT_TRUE(dialog.ScheduleFormat());
        dialog.show();
        // Layout requests are posted, not handled at once; they are delivered here so that the
        // size taken next is the settled one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize built = dialog.clientSize();
        ASSERT_EQ(dialog.body()->size(), built) << glow;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString() << " " << glow;
        for (platform::ClickLabel* caption : dialog.findChildren<platform::ClickLabel*>()) {
            if (caption->text().isEmpty()) continue;
            platform::CaptionHoverOn(caption);
            // Handling one layout request can post another for an enclosing widget, so several
            // passes run before the size is compared and a late growth is not missed.
            for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(dialog.body()->size(), built) << caption->text().toStdString() << " " << glow;
            // The caption goes back to normal before the next one is tried, so a change of size
            // can be put down to a single caption.
            platform::CaptionHoverOff(caption);
        }
    }
    // The style sheet belongs to the application and would otherwise carry over into the tests
    // that run after this one.
    qApp->setStyleSheet(QString());
}
