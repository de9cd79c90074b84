// The end of the investor's session (a log-out): every dialog but the ones
// that stay ends, and what a window waited to run is forgotten before
// anything closes.
#include "platform/modal_runs.h"
#include "platform/session_end.h"
#include "platform/window_base.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Forgetting : platform::WindowBase {
    using platform::WindowBase::WindowBase;
    void forgetSession() override { forgot = true; }
    bool forgot = false;
};

} // namespace

// In order: every window forgets (shown or not); the modal runs end with the
// windows shown during them; the caller's own closes run; every dialog still
// showing ends, a window whose close refuses is hidden, and one that a close
// handler showed ends too. The login window and a window it owns stay.
TEST(SessionEnd, EveryDialogButTheOnesThatStayEnds) {
    platform::WindowBase login(QStringLiteral("FormLogin"));
    platform::WindowBase owned(QStringLiteral("FormOwned"), &login);
    Forgetting hidden(QStringLiteral("FormHidden")), refusing(QStringLiteral("FormRefusing"));
    Forgetting toolbar(QStringLiteral("FormToolbar")), opened(QStringLiteral("FormOpened"));
    platform::WindowBase plain(QStringLiteral("FormPlain")), shownByClose(QStringLiteral("FormShownByClose"));
    QDialog other;
    refusing.setClosePredicate([] { return false; });
    QObject::connect(&plain, &QDialog::finished, [&] { shownByClose.show(); });
    for (QWidget* w : QList<QWidget*>{&login, &owned, &refusing, &plain, &other}) w->show();
    const auto stays = [&login](const QWidget* w) { return platform::OwnedBy(w, &login); };

    bool forgotFirst = false, runsEndedFirst = false, ownClosesRan = false;
    QTimer::singleShot(0, &toolbar, [&] {
        opened.show();
        platform::EndSession(stays, [&] {
            ownClosesRan = true;
            forgotFirst = hidden.forgot && refusing.forgot && toolbar.forgot && opened.forgot;
            runsEndedFirst = !toolbar.isVisible() && !opened.isVisible() && refusing.isVisible() && plain.isVisible();
        });
    });
    toolbar.exec();
    EXPECT_TRUE(ownClosesRan);
    EXPECT_TRUE(forgotFirst) << "a window forgot only after the closes began";
    EXPECT_TRUE(runsEndedFirst) << "the runs and their windows end before the caller's closes, the rest after";
    for (QWidget* w : QList<QWidget*>{&toolbar, &opened, &refusing, &plain, &shownByClose, &other})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(owned.isVisible());
    EXPECT_TRUE(platform::ModalRunWindows().isEmpty());
}
