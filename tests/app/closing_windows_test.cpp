// Closing a window never waits for its workers. A floating window of the
// screen layout closed by its own "Close" while its loop's pass waits at the
// exchange goes at once: the pass is still waiting when the window is gone,
// and when the exchange answers, the answer is dropped and the worker ends on
// its own. Reopening the screen layout frees the windows it had the same way,
// whatever their passes wait for. Were the window thread to wait for a worker
// instead, the exchange lets go of what it holds (so the test ends) and the
// case fails.
#include "journeys_fixture.h"

#include "analytics/candle_chart_window.h"
#include "analytics/meta_data_window.h"
#include "analytics/portfolio_window.h"
#include "analytics/rate_table_window.h"
#include "analytics/recommended_currencies_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "shell/utilities_toolbar_window.h"
#include "support/threads.h"

#include <QPointer>
#include <QThread>

#include <algorithm>

namespace apptest {
namespace {

using testing_support::click;
using testing_support::SandboxTrap;

// Every loop of the floating windows passes every 20 ms while this lives.
struct AllPassesQuick {
    const int five = FloatingWindow::FiveSeconds(), minute = FloatingWindow::Minute(), hour = FloatingWindow::Hour();
    AllPassesQuick() { FloatingWindow::SetPeriods(20, 20, 20); }
    ~AllPassesQuick() { FloatingWindow::SetPeriods(five, minute, hour); }
};

class ClosingWindows : public Journeys {
protected:
    // The exchange's reads the test holds are the windows' own, never a
    // refresh pass of the caches that came meanwhile.
    const FirstPassesOnly firstPassesOnly;

    // One kind of floating window: its command on the toolbar, the number its
    // loop's pass takes while it runs, what that pass reads first at the
    // exchange, what the window needs before its pass reads there, when its
    // one-off reads (its showing's, a market's addition) are over, its own
    // "Close", and what the investor does while the pass is held before he
    // closes it (a card shown whose reads the exchange holds as well). In an
    // order where what a window holds at the exchange holds none of the next
    // one's one-off reads.
    struct Kind {
        const char* name;
        std::function<platform::ClickLabel*(TForm145*)> command;
        int loop;
        std::function<QString(FloatingWindow*)> reads;
        std::function<void(FloatingWindow*)> prepare;
        std::function<bool(FloatingWindow*)> oneOffsDone;
        std::function<platform::ClickLabel*(FloatingWindow*)> close;
        std::function<void(FloatingWindow*)> whileHeld = {};
    };
    std::vector<Kind> kinds() {
        return {
            {"Chart", [](TForm145* t) { return t->Chart.caption; }, 14,
             [](FloatingWindow* w) {
                 return QStringLiteral("markets/") + qobject_cast<TForm144*>(w)->market().toLower() + QStringLiteral("/candles/*");
             },
             {}, [](FloatingWindow* w) { return qobject_cast<TForm144*>(w)->runningLoads() == 0; },
             [](FloatingWindow* w) { return qobject_cast<TForm144*>(w)->Close.caption; }},
            {"Portfolio", [](TForm145* t) { return t->Portfolio.caption; }, 19,
             [](FloatingWindow*) { return QStringLiteral("balances"); }, {},
             [](FloatingWindow* w) { return qobject_cast<TForm146*>(w)->runningPasses() == 0; },
             [](FloatingWindow* w) { return qobject_cast<TForm146*>(w)->Close.caption; }},
            {"Recommended currencies", [](TForm145* t) { return t->RecommendedPicture; }, 15,
             [](FloatingWindow*) { return QStringLiteral("currencies"); }, {},
             [](FloatingWindow* w) { return qobject_cast<TForm149*>(w)->runningPasses() == 0; },
             [](FloatingWindow* w) { return qobject_cast<TForm149*>(w)->Close.caption; }},
            {"ASK-BID table", [](TForm145* t) { return t->AskBid.caption; }, 18,
             [](FloatingWindow*) { return QStringLiteral("markets/tickers"); },
             [this](FloatingWindow* w) { addMarket(qobject_cast<TForm147*>(w), QStringLiteral("ETH-BTC")); },
             [](FloatingWindow*) { return workers::WindowReadsInFlight() == 0; },
             [](FloatingWindow* w) { return qobject_cast<TForm147*>(w)->Close.caption; }},
            {"Meta data", [](TForm145* t) { return t->MetaDataEntry.caption; }, 17,
             [](FloatingWindow*) { return QStringLiteral("markets/tickers"); }, {},
             [](FloatingWindow* w) { return qobject_cast<TForm148*>(w)->runningPasses() == 0; },
             [](FloatingWindow* w) { return qobject_cast<TForm148*>(w)->Close.caption; },
             // Its "Chart" card read (curve and point): the point held too; back to "Config".
             [](FloatingWindow* w) {
                 auto* meta = qobject_cast<TForm148*>(w);
                 ASSERT_TRUE(testing_support::clickTab(meta->PageControl1, 0));
                 ASSERT_TRUE(waitUntil([&] { return meta->runningPasses() > 0; }));
                 ASSERT_TRUE(testing_support::clickTab(meta->PageControl1, 1));
             }},
        };
    }

    // The window of `kind` its command on the toolbar opens, prepared for its
    // passes (null when none opened).
    FloatingWindow* open(TForm145* layout, const Kind& kind) {
        QList<FloatingWindow*> before;
        for (int k = 0; k < 5; ++k) before << layout->windows(static_cast<layout::Kind>(k));
        EXPECT_TRUE(click(kind.command(layout)));
        FloatingWindow* opened = nullptr;
        for (int k = 0; k < 5; ++k)
            for (FloatingWindow* w : layout->windows(static_cast<layout::Kind>(k)))
                if (!before.contains(w)) opened = w;
        if (opened && kind.prepare) kind.prepare(opened);
        return opened;
    }
    // Holds the exchange's answers to what `kind`'s pass reads (from now on)
    // until the loop's pass waits for one: the window's one-off reads over
    // first, a read of it asked afterwards is the loop's.
    bool holdPass(const Kind& kind, FloatingWindow* w) {
        if (!waitUntil([&] { return kind.oneOffsDone(w); }, 20000)) return false;
        SandboxTrap hold = SandboxTrap::hold();
        hold.method = "GET";
        const QString path = ex.path(kind.reads(w));
        const qsizetype armed = ex.requests().size();
        ex.setTrap(path, hold);
        const QString prefix = path.endsWith(QLatin1Char('*')) ? path.chopped(1) : path;
        return waitUntil(
            [&] {
                bool asked = false;
                const auto all = ex.requests();
                for (qsizetype i = armed; i < all.size() && !asked; ++i)
                    asked = path.endsWith(QLatin1Char('*')) ? all[i].path.startsWith(prefix) : all[i].path == path;
                return asked && !running->VlaknoList.at(kind.loop).isEmpty();
            },
            20000);
    }
    // Whether a worker of these threads still runs (its pass waits at the exchange).
    static bool stillRunning(const QList<QPointer<QThread>>& threads) {
        return std::any_of(threads.begin(), threads.end(), [](const QPointer<QThread>& t) { return t && t->isRunning(); });
    }
    // The exchange answers what it held; the workers end on their own and are freed.
    void answerAndEnd(const QList<QPointer<QThread>>& threads) {
        ex.clearTraps();
        ex.exchange().releaseHeld();
        EXPECT_TRUE(waitUntil([&] {
            return std::none_of(threads.begin(), threads.end(), [](const QPointer<QThread>& t) { return bool(t); });
        }, 20000)) << "a worker of a closed window did not end";
    }
};

TEST_F(ClosingWindows, AFloatingWindowClosesAtOnceWhileItsPassWaitsAtTheExchange) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    inScreenLayout([&](TForm145* layout) {
        const AllPassesQuick quick;
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(kind.name);
            const int before = layout->floatingWindowCount();
            const QPointer<FloatingWindow> w = open(layout, kind);
            ASSERT_TRUE(w && !HasFatalFailure());
            ASSERT_TRUE(holdPass(kind, w)) << "the window's pass did not reach the exchange / " << said();
            if (kind.whileHeld) ASSERT_NO_FATAL_FAILURE(kind.whileHeld(w));
            const QList<QPointer<QThread>> loops = w->workerThreads();
            const qsizetype said0 = fakes().dialogs.texts().size();
            {
                const testing_support::LetGoIfTheWindowWaits watch([this] { ex.exchange().releaseHeld(); });
                ASSERT_TRUE(click(kind.close(w)));
                ASSERT_TRUE(waitUntil([&] { return w.isNull(); }));
                EXPECT_FALSE(watch.waited()) << "closing the window waited for its worker";
            }
            EXPECT_TRUE(stillRunning(loops)) << "the window went only once its pass had ended";
            EXPECT_EQ(layout->floatingWindowCount(), before);
            answerAndEnd(loops);
            EXPECT_EQ(fakes().dialogs.texts().mid(said0), QStringList()) << "a late answer reached the investor";
        }
    });
}

TEST_F(ClosingWindows, ReopeningTheScreenLayoutFreesItsWindowsAtOnceWhileTheirPassesWaitAtTheExchange) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* utilities = platform::forms().get<TForm141>();
    ASSERT_TRUE(click(hub->utilities.caption));
    ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
    const AllPassesQuick quick;
    QList<QPointer<FloatingWindow>> opened;
    QList<QPointer<QThread>> loops;
    // One window of each kind, each with its loop's pass held at the
    // exchange; the toolbar's own "Close".
    onModal[QStringLiteral("Form145")] = [&](QDialog* dialog) {
        auto* layout = static_cast<TForm145*>(dialog);
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(kind.name);
            FloatingWindow* w = open(layout, kind);
            if (!w) continue;
            EXPECT_TRUE(holdPass(kind, w)) << "the window's pass did not reach the exchange / " << said();
            opened << w;
            loops << w->workerThreads();
        }
        // What the passes asked stays held; nothing asked from now on is (the
        // layout's opening reads what it restores).
        ex.clearTraps();
        EXPECT_TRUE(click(layout->CloseEntry.caption));
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(click(utilities->ScreenLayout.caption));
    ASSERT_EQ(opened.size(), 5) << said();
    // Opened again: the windows it had go as it shows.
    bool reopened = false;
    onModal[QStringLiteral("Form145")] = [&](QDialog* dialog) {
        reopened = true;
        auto* layout = static_cast<TForm145*>(dialog);
        EXPECT_TRUE(std::none_of(opened.begin(), opened.end(), [](const QPointer<FloatingWindow>& w) { return bool(w); }));
        EXPECT_TRUE(stillRunning(loops)) << "the layout opened again only once the passes had ended";
        answerAndEnd(loops);
        layout->Close_Layout();
        return int(QDialog::Rejected);
    };
    {
        const testing_support::LetGoIfTheWindowWaits watch([this] { ex.exchange().releaseHeld(); });
        ASSERT_TRUE(click(utilities->ScreenLayout.caption));
        EXPECT_FALSE(watch.waited()) << "opening the layout again waited for the passes of its windows";
    }
    onModal.erase(QStringLiteral("Form145"));
    EXPECT_TRUE(reopened) << said();
}

} // namespace
} // namespace apptest
