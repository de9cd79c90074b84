// The message boxes of the real dialog seam when several open at once: many
// workers report while a box shows, and each report runs its box inside the
// one before.
#include "platform/message_box.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QList<MessageBoxWindow*> showingBoxes(const QString& text) {
    QList<MessageBoxWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<MessageBoxWindow*>(w); box && box->isVisible() && box->textLabel()->text() == text)
            out << box;
    return out;
}

// Runs `step` inside the loop of the box that opens next (or of the box
// showing, when none opens).
void inTheNextLoop(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

} // namespace

TEST(StackedMessageBoxes, AReportStillShowingShowsOnceAndBoxesOpenedMeanwhileStandApart) {
    const QString report = QStringLiteral("Process #67 error"), other = QStringLiteral("Process #8 error");
    // A box the test fails to close ends the test with a failure, not a hang.
    std::string step = "the first report";
    QTimer guard;
    guard.setInterval(10000);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "a box was still open at: " << step;
        for (const QString& t : {report, other})
            for (MessageBoxWindow* box : showingBoxes(t)) box->reject();
    });
    guard.start();

    int sameReportBoxes = 1;
    MessageBoxWindow* firstBox = nullptr;
    QRect first, second;
    bool bothShowing = false;
    inTheNextLoop([&] {
        ASSERT_EQ(showingBoxes(report).size(), 1);
        firstBox = showingBoxes(report).first();
        first = visibleGeometry(firstBox);
        step = "the same report again";
        // A second box of the same report would run this in its own loop.
        inTheNextLoop([&] {
            const QList<MessageBoxWindow*> same = showingBoxes(report);
            sameReportBoxes = qMax(sameReportBoxes, int(same.size()));
            for (MessageBoxWindow* box : same)
                if (box != firstBox) box->reject();
        });
        EXPECT_FALSE(ShowMessageBox(MessageKind::Error, report, nullptr));

        step = "another report";
        inTheNextLoop([&] {
            const QList<MessageBoxWindow*> boxes = showingBoxes(other);
            ASSERT_EQ(boxes.size(), 1);
            second = visibleGeometry(boxes.first());
            bothShowing = showingBoxes(report).size() == 1;
            boxes.first()->okButton()->click();
        });
        EXPECT_TRUE(ShowMessageBox(MessageKind::Error, other, nullptr));
        step = "closing the first report";
        for (MessageBoxWindow* box : showingBoxes(report)) box->okButton()->click();
    });
    EXPECT_TRUE(ShowMessageBox(MessageKind::Error, report, nullptr));
    EXPECT_EQ(sameReportBoxes, 1);
    EXPECT_TRUE(bothShowing);
    // The later box stands down and to the right: the edges of the first
    // stay in sight.
    EXPECT_GE(second.left() - first.left(), MessageBoxWindow::kStackStep / 2) << first.topLeft().x() << " " << second.topLeft().x();
    EXPECT_GE(second.top() - first.top(), MessageBoxWindow::kStackStep / 2) << first.topLeft().y() << " " << second.topLeft().y();

    // Once closed, the same report shows again, where a single box shows.
    step = "the report after its box closed";
    QRect again;
    inTheNextLoop([&] {
        const QList<MessageBoxWindow*> boxes = showingBoxes(report);
        ASSERT_EQ(boxes.size(), 1);
        again = visibleGeometry(boxes.first());
        boxes.first()->okButton()->click();
    });
    EXPECT_TRUE(ShowMessageBox(MessageKind::Error, report, nullptr));
    EXPECT_EQ(again.topLeft(), first.topLeft());
    guard.stop();
}
