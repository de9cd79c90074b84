// The exchange's times as the investor's windows show them, with the
// service's time-zone difference ("M_E13") added: every window that lists
// exchange times, reached as the investor reaches it (hub menus, the
// windows' own commands, modal toolbars), on a program started with the
// difference stored in the settings. The difference is a one- or
// two-character value, positive or negative, crossing midnight both ways;
// or one that names no whole hours ("2.5"): every row is listed all the same,
// with the exchange's own time marked " UTC", the market's figures are
// there, and the investor was told once, at the start.
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_window.h"
#include "core/cipher.h"
#include "core/schema.h"
#include "core/settings.h"
#include "devdb/seed.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/partner_account_window.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "sandbox_exchange/sandbox_server.h"
#include "shell/product_menu_windows.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"
#include "trading/quick_trade_frame.h"

#include <QLocale>
#include <QTimeZone>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>

#include <map>
#include <string>

namespace apptest {
namespace {

// The moments of the entries the exchange lists: the sandbox writes "now"
// (open deposits, the market summary) from the test clock.
const QDateTime kNow(QDate(2026, 12, 12), QTime(12, 25, 31), QTimeZone::utc());
const QDateTime kEarly(QDate(2026, 12, 11), QTime(0, 17, 43), QTimeZone::utc());
const QDateTime kLate(QDate(2026, 12, 11), QTime(22, 52, 19), QTimeZone::utc());

// An exchange instant as a window shows it with `hours` added: the user's
// short date, the hour without a leading zero, then minutes, seconds and
// milliseconds as the exchange wrote them.
QString shownAt(const QDateTime& utc, int hours) {
    const QDateTime t = utc.addSecs(3600 * qint64(hours));
    return QLocale().toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(t.time().hour()) +
           t.toString(QStringLiteral(":mm:ss.zzz"));
}

QStringList column(const QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

// The stored setting and the hours the windows add for it (none, the
// exchange's own time marked as UTC, when it names no whole hours).
struct Setting {
    const char* stored;
    int hours;
    bool whole = true;
};
void PrintTo(const Setting& s, std::ostream* os) {
    *os << '"' << s.stored << "\" (" << (s.whole ? std::to_string(s.hours) + " hours)" : std::string("UTC)"));
}

class ExchangeTimes : public Journeys, public ::testing::WithParamInterface<Setting> {
protected:
    void SetUp() override {
        fakes().clock.set(kNow);
        // The service's setting, enciphered as it stores it; the program reads it at its start.
        QSqlQuery q(fixture.open());
        ASSERT_TRUE(q.prepare(QStringLiteral("update %1 set c2=? where c1='M_E13'").arg(db::SettingsTableName())));
        q.addBindValue(Encipher(QString::fromLatin1(GetParam().stored)));
        ASSERT_TRUE(q.exec());
        ASSERT_EQ(q.numRowsAffected(), 1);
        ASSERT_NO_FATAL_FAILURE(Journeys::SetUp());
    }

    // The entries with known times on the demo's accounts (1 free trading,
    // 2 consumer account, 3 swap balance, 4 deposit distribution, 5 safe
    // box, 6 regular saving), beside their starting state.
    void addEntries() {
        sandbox::Exchange& exchange = ex.exchange();
        for (int account : {1, 2, 3, 4, 5}) {
            sandbox::OrderSeed open;
            open.market = QStringLiteral("ETH-BTC");
            open.quantity = Decimal(3);
            open.limit = *Decimal::parse(QStringLiteral("0.031"));
            open.createdAt = kLate;
            ASSERT_FALSE(exchange.addOrder(keys[account], open).isEmpty()) << account;
        }
        sandbox::OrderSeed closed;
        closed.market = QStringLiteral("LTC-BTC");
        closed.quantity = closed.fill = Decimal(2);
        closed.limit = *Decimal::parse(QStringLiteral("0.0011"));
        closed.createdAt = kEarly;
        closed.closedAt = kLate;
        ASSERT_FALSE(exchange.addOrder(keys[1], closed).isEmpty());
        for (int account : {1, 4, 5, 6})
            ASSERT_FALSE(exchange.addDeposit(keys[account], QStringLiteral("EUR"), Decimal(25), true, 6, kEarly).isEmpty());
        for (int account : {1, 3, 4, 5})
            ASSERT_FALSE(exchange.addDeposit(keys[account], QStringLiteral("LTC"), Decimal(1), false, 1).isEmpty());
        // The sandbox completes a withdrawal at its clock's time.
        fakes().clock.set(kLate);
        for (int account : {1, 4, 5, 6})
            ASSERT_FALSE(exchange.addWithdrawal(keys[account], QStringLiteral("EUR"), Decimal(10),
                                                QStringLiteral("bank transfer"), QStringLiteral("COMPLETED"))
                             .isEmpty());
        fakes().clock.set(kNow);
    }

    // Waits for a list the window loads; its texts are then taken as shown.
    void listed(const std::string& name, const std::function<bool()>& loaded, const std::function<QStringList()>& texts,
                const std::source_location& where = std::source_location::current()) {
        EXPECT_TRUE(waitUntil(loaded, 20000, where)) << name << " did not load / " << said();
        seen[name] = texts();
    }

    // The Trader card's open orders (the quick-trade frame of `window`).
    void traderOrders(const std::string& name, QWidget* window) {
        auto* frame = window->findChild<TFrame162*>();
        ASSERT_NE(frame, nullptr) << name;
        listed(name, [frame] { return frame->StringGrid1->rowCount() > 0; },
               [frame] { return column(frame->StringGrid1, 0); });
    }

    // The cards of an account window: the lists each of its entries shows.
    void accountLists(const std::string& product, PartnerAccountWindow* window, bool openOrders) {
        using account::Entry;
        account::AccountCards* cards = window->cards;
        ASSERT_TRUE(click(window->entry(Entry::Trader).caption));
        traderOrders(product + ": trader open orders", window);
        if (openOrders) {
            ASSERT_TRUE(click(window->entry(Entry::OpenOrders).caption));
            listed(product + ": open orders", [cards] { return cards->loadsRunning() == 0 && cards->ordersGrid->rowCount() > 0; },
                   [cards] { return column(cards->ordersGrid, 0); });
        }
        ASSERT_TRUE(click(window->entry(Entry::Deposits).caption));
        depositAndWithdrawalLists(product, cards, [&] { return click(window->entry(Entry::Withdrawals).caption); });
    }

    // The deposits card is showing; `toWithdrawals` brings the withdrawals card.
    void depositAndWithdrawalLists(const std::string& product, account::AccountCards* cards,
                                   const std::function<bool()>& toWithdrawals) {
        const auto done = [cards](QTableWidget* grid) {
            return [cards, grid] { return cards->loadsRunning() == 0 && grid && grid->rowCount() > 0; };
        };
        listed(product + ": open deposits", done(cards->openDepositsGrid), [cards] { return column(cards->openDepositsGrid, 0); });
        if (QTableWidget* closed = cards->closedDepositsGrid) {
            listed(product + ": closed deposits, updated at", done(closed), [closed] { return column(closed, 0); });
            seen[product + ": closed deposits, completed at"] = column(closed, 1);
        }
        // Open withdrawals carry no time yet (their completion column stays empty).
        if (!cards->closedWithdrawalsGrid) return;
        ASSERT_TRUE(toWithdrawals());
        listed(product + ": closed withdrawals", done(cards->closedWithdrawalsGrid),
               [cards] { return column(cards->closedWithdrawalsGrid, 0); });
    }

    std::map<std::string, QStringList> seen;  // list -> the times it showed
};

TEST_P(ExchangeTimes, EveryWindowShowsTheExchangeTimesWithTheDifference) {
    ASSERT_NO_FATAL_FAILURE(addEntries());
    // The password with the safe-box extension opens the safe box too.
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7")));
    auto* daily = platform::forms().get<TForm133>();

    // Free trading: its open and closed orders and the market's summary, then
    // its Balance command: the holdings window's deposits and withdrawals.
    auto* ft = platform::forms().get<TForm77>();
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
    listed("free trading: open orders", [ft] { return ft->isVisible() && ft->StringGrid1->rowCount() > 0; },
           [ft] { return column(ft->StringGrid1, 0); });
    ASSERT_TRUE(clickTab(ft->OrdersPages, 1));
    listed("free trading: closed orders", [ft] { return ft->StringGrid2->rowCount() > 0; },
           [ft] { return column(ft->StringGrid2, 0); });
    ASSERT_TRUE(clickTab(ft->PageControl1, ft->PageControl1->count() - 1));  // "Info"
    listed("free trading: market summary", [ft] { return !ft->InfoUpdatedAt->text().isEmpty(); },
           [ft] { return QStringList{ft->InfoUpdatedAt->text()}; });
    // The market's 24-hour figures beside it.
    for (const QLabel* figure : {ft->InfoHigh, ft->InfoLow}) {
        const auto value = [&]() -> std::optional<Decimal> {
            try {
                return MyStrToFloat(figure->text());
            } catch (const ConversionError&) {
                return std::nullopt;
            }
        }();
        EXPECT_TRUE(value && *value > Decimal()) << figure->objectName().toStdString() << " reads '"
                                                 << figure->text().toStdString() << "'";
    }
    onModal[QStringLiteral("Form80")] = [this](QDialog* d) {
        auto* holdings = static_cast<TForm80*>(d);
        [&] {
            ASSERT_TRUE(clickTab(holdings->PageControl1, 1));  // "Deposits"
            QTableWidget* closed = holdings->ClosedDepositsGrid;
            listed("holdings: closed deposits, updated at", [closed] { return closed->rowCount() > 0; },
                   [closed] { return column(closed, 0); });
            seen["holdings: closed deposits, completed at"] = column(closed, 1);
            listed("holdings: open deposits", [holdings] { return holdings->OpenDepositsGrid->rowCount() > 0; },
                   [holdings] { return column(holdings->OpenDepositsGrid, 0); });
            ASSERT_TRUE(clickTab(holdings->PageControl1, 2));  // "Withdrawals"
            listed("holdings: closed withdrawals", [holdings] { return holdings->ClosedWithdrawalsGrid->rowCount() > 0; },
                   [holdings] { return column(holdings->ClosedWithdrawalsGrid, 0); });
        }();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(click(ft->balance.caption));
    ASSERT_TRUE(ranModally.contains(QStringLiteral("Form80"))) << said();
    ASSERT_TRUE(click(ft->closeEntry.caption));

    // The consumer account's Trader card.
    auto* ca = platform::forms().get<TForm94>();
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->consumerAccount));
    ASSERT_TRUE(waitUntil([ca] { return ca->isVisible(); }, 20000)) << said();
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Trader).caption));
    traderOrders("consumer account: trader open orders", ca);
    ASSERT_TRUE(click(ca->Label140));  // "Close"

    // The safe box: its Trader card, deposits and withdrawals.
    auto* box = platform::forms().get<TForm136>();
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
    ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->cards->loadsRunning() == 0; }, 20000)) << said();
    ASSERT_TRUE(click(box->menu.find(QStringLiteral("Trader")).caption));
    traderOrders("safe box: trader open orders", box);
    ASSERT_TRUE(click(box->menu.find(QStringLiteral("Deposits")).caption));
    depositAndWithdrawalLists("safe box", box->cards,
                              [box] { return click(box->menu.find(QStringLiteral("Withdrawals")).caption); });
    ASSERT_TRUE(click(box->Label53));  // "Close"

    // The swap-balance account, from its toolbar's "My balance".
    if (daily->isVisible()) ASSERT_TRUE(click(daily->closeCommand.caption));  // back to the hub
    auto* business = platform::forms().get<TForm134>();
    onModal[QStringLiteral("Form112")] = [this](QDialog* d) {
        accountLists("swap balance", static_cast<PartnerAccountWindow*>(d), true);
        return int(QDialog::Rejected);
    };
    onModal[QStringLiteral("Form109")] = [](QDialog* d) {
        auto* toolbar = static_cast<TForm109*>(d);
        EXPECT_TRUE(click(toolbar->commands.find(QStringLiteral("My balance")).caption));
        if (toolbar->isVisible()) click(toolbar->closeCommand);
        return int(QDialog::Rejected);
    };
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::businessSolutions, business, business->swapBalance));
    ASSERT_TRUE(ranModally.contains(QStringLiteral("Form112"))) << said();

    // The deposit-distribution account, from its toolbar's "My balance".
    onModal[QStringLiteral("Form126")] = [this](QDialog* d) {
        accountLists("deposit distribution", static_cast<PartnerAccountWindow*>(d), true);
        return int(QDialog::Rejected);
    };
    onModal[QStringLiteral("Form121")] = [this](QDialog* d) {
        auto* toolbar = static_cast<TForm121*>(d);
        EXPECT_TRUE(waitUntil([toolbar] { return toolbar->BalanceEntry.caption->isEnabled(); }, 20000)) << said();
        EXPECT_TRUE(click(toolbar->BalanceEntry.caption));
        if (toolbar->isVisible()) click(toolbar->CloseEntry.caption);
        return int(QDialog::Rejected);
    };
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::businessSolutions, business, business->depositDistribution));
    ASSERT_TRUE(ranModally.contains(QStringLiteral("Form126"))) << said();

    // Regular saving: the previews of its deposits and withdrawals.
    if (business->isVisible()) ASSERT_TRUE(click(business->closeCommand.caption));  // back to the hub
    auto* investment = platform::forms().get<TForm132>();
    auto* rs = platform::forms().get<TForm74>();
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
    ASSERT_TRUE(waitUntil([rs] { return rs->isVisible(); }, 20000)) << said();
    ASSERT_TRUE(click(rs->depositPreviewEntry.caption));
    for (const QString& prefix : {QStringLiteral("Updated at : "), QStringLiteral("Completed at : ")}) {
        const std::string name = "regular saving: deposits, " + prefix.chopped(3).toLower().toStdString();
        listed(name, [rs] { return rs->TreeView1->topLevelItemCount() > 0; }, [rs, prefix] {
            QStringList out;
            for (int i = 0; i < rs->TreeView1->topLevelItemCount(); ++i)
                for (int c = 0; c < rs->TreeView1->topLevelItem(i)->childCount(); ++c)
                    if (const QString t = rs->TreeView1->topLevelItem(i)->child(c)->text(0); t.startsWith(prefix))
                        out << t.mid(prefix.size());
            return out;
        });
    }
    ASSERT_TRUE(click(rs->withdrawalPreviewEntry.caption));
    // (Its "created at" column stays empty: the closed withdrawals carry no creation time.)
    listed("regular saving: withdrawals, completed at", [rs] { return rs->withdrawalsGrid->rowCount() > 0; },
           [rs] { return column(rs->withdrawalsGrid, 3); });
    ASSERT_TRUE(click(rs->closeEntry.caption));

    // Each list shows its entry's time with the difference added.
    const struct {
        const char* list;
        QDateTime at;
    } shown[] = {
        {"free trading: open orders", kLate},
        {"free trading: closed orders", kEarly},
        {"free trading: market summary", kNow},
        {"holdings: closed deposits, updated at", kEarly},
        {"holdings: closed deposits, completed at", kEarly},
        {"holdings: open deposits", kNow},
        {"holdings: closed withdrawals", kLate},
        {"consumer account: trader open orders", kLate},
        {"safe box: trader open orders", kLate},
        {"safe box: open deposits", kNow},
        {"safe box: closed deposits, updated at", kEarly},
        {"safe box: closed deposits, completed at", kEarly},
        {"safe box: closed withdrawals", kLate},
        {"swap balance: trader open orders", kLate},
        {"swap balance: open orders", kLate},
        {"swap balance: open deposits", kNow},
        {"deposit distribution: trader open orders", kLate},
        {"deposit distribution: open orders", kLate},
        {"deposit distribution: open deposits", kNow},
        {"deposit distribution: closed deposits, updated at", kEarly},
        {"deposit distribution: closed deposits, completed at", kEarly},
        {"deposit distribution: closed withdrawals", kLate},
        {"regular saving: deposits, updated at", kEarly},
        {"regular saving: deposits, completed at", kEarly},
        {"regular saving: withdrawals, completed at", kLate},
    };
    ASSERT_EQ(seen.size(), std::size(shown));
    const Setting setting = GetParam();
    const int hours = setting.hours;
    for (const auto& s : shown) {
        const QString expected = setting.whole ? shownAt(s.at, hours) : shownAt(s.at, 0) + QStringLiteral(" UTC");
        const QStringList& texts = seen.at(s.list);
        EXPECT_TRUE(texts.contains(expected))
            << s.list << ": no " << expected.toStdString() << " (" << s.at.toString(Qt::ISODate).toStdString()
            << " with " << hours << " hours) among " << texts.join(QStringLiteral(" | ")).toStdString();
    }
    // Told once, at the start, when the difference names no whole hours.
    EXPECT_EQ(fakes().dialogs.texts().count(settings::kTimeZoneNotWholeHours), setting.whole ? 0 : 1) << said();
}

INSTANTIATE_TEST_SUITE_P(Settings, ExchangeTimes,
                         ::testing::Values(Setting{"2", 2}, Setting{"10", 10}, Setting{"-1", -1},
                                           Setting{"2.5", 0, false}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             const QString stored = QString::fromLatin1(info.param.stored);
                             if (!info.param.whole) return "NoWholeHours" + QString(stored).replace(u'.', u'_').toStdString();
                             return stored.startsWith(QLatin1Char('-')) ? "Minus" + stored.mid(1).toStdString()
                                                                        : "Plus" + stored.toStdString();
                         });

} // namespace
} // namespace apptest
