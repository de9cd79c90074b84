// A desk's read that answers after the investor chose another market shows
// nothing of it: the free-trading timer's daily information of the market
// the desk showed before a click, and the selection a list refresh made
// before the quote was stepped. Each read is held by the exchange until the
// investor has chosen; once it answers, the desk shows the market he chose,
// with its own figures, and trades it.
#include "journeys_fixture.h"

#include "products/account_cards.h"
#include "products/deposit_distribution_window.h"
#include "shell/product_menu_windows.h"
#include "trading/candle_chart.h"
#include "trading/free_trading_chart.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace apptest {
namespace {

using testing_support::SandboxTrap;

class DeskLateAnswers : public Journeys {
protected:
    void TearDown() override {
        // A step that failed while an answer was held: the exchange lets it go.
        ex.clearTraps();
        ex.exchange().releaseHeld();
        Journeys::TearDown();
    }
    // The summary path of a market ("markets/ada-btc/summary").
    static QString summaryOf(const QString& market) {
        return QStringLiteral("markets/") + market.toLower() + QStringLiteral("/summary");
    }
    // The coin of a list row.
    static QString coinAt(QListWidget* list, int row) { return list->item(row)->data(Qt::UserRole).toString(); }

    // Free trading from the Daily solutions menu, once it lists `markets` markets.
    TForm77* openFreeTrading(int markets) {
        // From the hub alone (a product run modally leaves its menu showing).
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != hub && w != main) w->hide();
        if (!hub->isVisible()) hub->show();
        settle();
        auto* daily = platform::forms().get<TForm133>();
        auto* ft = platform::forms().get<TForm77>();
        openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading);
        EXPECT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() == markets; }, 20000))
            << ft->ControlList1->count() << " markets / " << said();
        settle();
        return ft;
    }
};

// What the free-trading desk shows of its market.
QStringList shownBy(const TForm77* ft) {
    return {ft->Label1->text(),   ft->InfoHigh->text(), ft->InfoLow->text(), ft->InfoVolume->text(),
            ft->InfoChange->text(), ft->Label36->text(), ft->Label45->text(), ft->Label20->text(),
            ft->Label22->text(),  ft->Label23->text()};
}

// The timer's daily information of the market shown, held while the investor
// clicks another market: its answer is dropped, and the desk keeps the figures
// the click read for the market clicked.
TEST_F(DeskLateAnswers, TheTimersDailyInformationOfTheMarketLeftIsNotShown) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    TForm77* ft = openFreeTrading(8);
    ASSERT_FALSE(HasFatalFailure());
    const QString left = ft->MarketName;
    // Another market that trades (its prices are read too): Polkadot.
    const QString chosen = QStringLiteral("DOT");
    int row = -1;
    for (int r = 0; r < ft->ControlList1->count() && row < 0; ++r)
        if (coinAt(ft->ControlList1, r) == chosen) row = r;
    ASSERT_GE(row, 0) << "no DOT market listed";
    ASSERT_NE(chosen, ft->marketBaseCurrency.toUpper());

    const qsizetype from = ex.requests().size();
    hold(summaryOf(left));
    timerStarts(ft->Timer2);
    ASSERT_TRUE(arrived(summaryOf(left), from)) << "the timer read no daily information of " << left.toStdString();
    ASSERT_TRUE(testing_support::clickRow(ft->ControlList1, row));
    const QString market = chosen.toUpper() + QLatin1Char('-') + ft->ComboBox4->currentText();
    ASSERT_EQ(ft->MarketName.toUpper(), market);
    const QStringList clicked = shownBy(ft);
    ASSERT_EQ(clicked.first(), market);

    ASSERT_NO_FATAL_FAILURE(release());
    EXPECT_EQ(shownBy(ft), clicked) << "the desk shows the daily information of " << left.toStdString();
    EXPECT_EQ(ft->Chart->DBChart1->title(), market);
}

// One desk as the investor reaches it.
struct Desk {
    QComboBox* quote;
    platform::ClickLabel* nextQuote;
    QTimer* listTimer;
    QWidget* ticket;
    std::function<QString()> market;      // the desk's market (MarketName)
    std::function<bool()> pending;        // a refresh's selection waits for its reads
    std::function<QStringList()> shown;   // what it shows of its market, its name first
    QString selectionRead;                // what its selection reads first for a market ("%1": the market)
};

// A list refresh finds the desk's market gone and selects another; while
// that selection's read is held, the investor steps the quote to a list of as
// many markets, the one selected among them, so that the list keeps its
// selection and the desk names the new quote's first market. The held answer
// is dropped: the desk shows the market of the new quote, reads its selection
// and trades it. Free trading and the Trader card of the deposit-distribution
// account.
TEST_F(DeskLateAnswers, ARefreshsSelectionIsNotShownAfterTheQuoteStepped) {
    // The markets recommended to the demo (a EUR investor): ADA, LTC and XRP
    // for BTC; ADA and LTC for ETH.
    const QString markets = db::Schema::physicalName(QStringLiteral("Markets"));
    const QString yes = Encipher(QStringLiteral("true")), no = Encipher(QStringLiteral("false"));
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c11=? where c3='BTC'").arg(markets), {no}));
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c11=? where c3='BTC' and c2 in ('ADA','LTC','XRP')").arg(markets), {yes}));
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());

    const auto check = [&](const Desk& d) {
        ASSERT_EQ(d.quote->currentText(), QStringLiteral("BTC"));
        ASSERT_EQ(d.market().toUpper(), QStringLiteral("ADA-BTC"));
        // ADA-BTC leaves the list: the refresh selects LTC-BTC, first then.
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c11=? where c1='ADA-BTC'").arg(markets), {no}));
        const QString selected = QStringLiteral("LTC-BTC");
        const QString held = d.selectionRead.arg(selected.toLower());
        const qsizetype from = ex.requests().size();
        hold(held);
        timerStarts(d.listTimer);
        ASSERT_TRUE(waitUntil(d.pending, 10000)) << "no selection on the refreshed list";
        ASSERT_EQ(d.market().toUpper(), selected);
        ASSERT_TRUE(arrived(held, from)) << "the selection read nothing of " << selected.toStdString();
        ASSERT_TRUE(click(d.nextQuote));
        ASSERT_EQ(d.quote->currentText(), QStringLiteral("ETH"));
        ASSERT_EQ(d.market().toUpper(), QStringLiteral("ADA-ETH"));
        const QStringList shown = d.shown();
        ASSERT_EQ(shown.first(), QStringLiteral("ADA-ETH"));

        ASSERT_NO_FATAL_FAILURE(release());
        EXPECT_EQ(d.shown(), shown) << "the desk shows the selection of " << selected.toStdString();
        EXPECT_EQ(d.market().toUpper(), QStringLiteral("ADA-ETH"));
        EXPECT_FALSE(d.pending());
        EXPECT_TRUE(d.ticket->isEnabled()) << "the desk does not trade the market it shows";
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c11=? where c1='ADA-BTC'").arg(markets), {yes}));
    };

    {
        SCOPED_TRACE("the Trader card");
        bool ran = false;
        onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
            ran = true;
            TFrame162* f = openTraderCard(d, 2);
            EXPECT_EQ(f->ControlList1->count(), 3);
            EXPECT_TRUE(TFrame162::hasDefaultDailyChartFiller());
            check({f->ComboBox4, f->Image27, f->Timer2, f->Ticket, [f] { return f->MarketName; },
                   [f] { return f->selectionPending(); },
                   [f] {
                       return QStringList{f->Label1->text(), f->Label61->text(), f->Label20->text(), f->Label22->text(),
                                          f->Ticket->Label45->text()};
                   },
                   QStringLiteral("markets/%1/candles/TRADE/DAY_1/recent")});
            return int(QDialog::Rejected);
        };
        onDistributionToolbar([&](TForm121* toolbar) { EXPECT_TRUE(click(toolbar->BalanceEntry.caption)); });
        onModal.erase(QStringLiteral("Form126"));
        EXPECT_TRUE(ran) << said();
    }
    {
        SCOPED_TRACE("free trading");
        TForm77* ft = openFreeTrading(3);
        ASSERT_FALSE(HasFatalFailure());
        check({ft->ComboBox4, ft->Image27, ft->Timer2, ft->Ticket, [ft] { return ft->MarketName; },
               [ft] { return ft->selectionPending(); }, [ft] { return shownBy(ft); }, QStringLiteral("markets/%1/summary")});
    }
}

} // namespace
} // namespace apptest
