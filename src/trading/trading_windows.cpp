#include "trading/trading_windows.h"

#include "core/database.h"
#include "core/unlock_window.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"
#include "trading/daily_candle_frame.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"
#include "trading/order_progress_window.h"
#include "trading/order_window.h"
#include "trading/quick_trade_frame.h"
#include "trading/ticket_rules.h"
#include "trading/time_in_force_window.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

void registerTradingWindows(platform::Forms& forms, db::Database& database) {
    QPointer<TForm77> ft = forms.create<TForm77>();
    ft->setEnvironment(&forms, &database);
    forms.create<TForm142>();
    forms.create<TForm91>();
    forms.create<TForm107>();
    // Whoever opened them, the order windows refresh the free-trading
    // window's order lists (each list only while it is the active one).
    auto refreshLists = [ft] {
        if (!ft) return;
        ft->ShowOpenOrders();
        ft->ShowClosedOrders();
    };
    forms.create<TForm78>()->refreshFreeTradingOrders = refreshLists;
    forms.create<TForm79>()->refreshFreeTradingOrders = refreshLists;
    TForm80* holdings = forms.create<TForm80>();
    holdings->setEnvironment(&forms, &database);
    // Withdrawals from the holdings are unlocked by the free-trading window's switch.
    holdings->links.withdrawalsUnlocked = [ft] { return ft && ft->CheckBox16->isChecked(); };
    // The holdings window restarts the refresh timers the Balance command stopped.
    holdings->onClosed = [ft] {
        if (!ft) return;
        ft->startTimers();
    };
    // The fees window belongs to the hub's product activation; it is looked
    // up when the command runs, so creation order does not matter.
    ft->showFeesWindow = [&forms] {
        if (auto* fees = qobject_cast<QDialog*>(forms.byName(QStringLiteral("Form88")))) platform::ExecModal(fees);
    };
    database.registerWindow(db::ConnectionWindow::FreeTrading, connectionHooks(ft.data(), &TForm77::Image6, false));

    // The ticket's ask, bid and average price are drawn on the candle chart.
    ft->drawPriceLines = [ft](const trading::ticket::PriceLines& lines) {
        if (ft && ft->Chart) ft->Chart->setAskBid(lines.ask.toDouble(), lines.bid.toDouble());
    };
    // Every quick-trade frame shows the daily candles of its market in its third column.
    TFrame162::setDefaultDailyChartFiller([](QWidget* slot, const QString& market, const std::optional<TCandles>& candles) {
        if (!slot) return;
        auto* daily = slot->findChild<TFrame165*>(QString(), Qt::FindDirectChildrenOnly);
        if (!daily) {
            daily = new TFrame165(slot);
            daily->setObjectName(QStringLiteral("Frame1651"));
            if (!slot->layout()) {
                auto* layout = new QVBoxLayout(slot);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            slot->layout()->addWidget(daily);
        }
        daily->Market = market;
        daily->interval = QStringLiteral("DAY_1");
        daily->setTitle(market);
        daily->showCandles(market, candles);
    });

    // The unlock dialog sets the "Unlock withdrawals" box without running its
    // command, and restarts the refresh timers the window stopped before asking.
    unlock::RegisterBox(QStringLiteral("77"), [ft](bool checked) {
        if (!ft) return;
        const QSignalBlocker quiet(ft->CheckBox16);
        ft->CheckBox16->setChecked(checked);
    });
    unlock::SetTimersRestart([ft] {
        if (!ft) return;
        ft->startTimers();
    });
}
