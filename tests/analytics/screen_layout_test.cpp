// The screen-layout toolbar: the saved layout (one transaction), the
// toolbar's lists and counters, and the ask-bid table with its worker,
// offscreen against the sandbox exchange and the seeded demo database.
#include "analytics/candle_chart_window.h"
#include "analytics/meta_data_window.h"
#include "analytics/rate_table_window.h"
#include "platform/read_state.h"
#include "analytics/screen_layout.h"
#include "analytics/screen_layout_toolbar_window.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "core/worker.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/held_statement.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSpinBox>
#include <QTabWidget>
#include <qcustomplot.h>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <QSqlQuery>
#include <QTableWidget>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace layout_test {

TEST(RateFormat, FiatFourDecimalsOthersTwelveInGroupsOfFour) {
    const struct { const char* rate; const char* quote; const char* text; } cases[] = {
        {"0.03551234", "BTC", "0.0355  1234  0000"},
        {"0.000000123456789", "ETH", "0.0000  0012  3457"},
        {"42000.5", "USD", "42000.5000"},
        {"0.91234", "EUR", "0.9123"},
        {"3", "EUR", "3.0000"},
        {"", "BTC", ""},
        {"n/a", "USD", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rates::FormatRate(QString::fromLatin1(c.rate), QString::fromLatin1(c.quote)), QString::fromLatin1(c.text)) << c.rate;
    EXPECT_EQ(rates::QuoteOf("ETH-BTC"), QStringLiteral("BTC"));
    EXPECT_EQ(rates::QuoteOf("USD-EUR"), QStringLiteral("EUR"));
    EXPECT_EQ(layout::BoolOf("-1"), std::optional<bool>(true));
    EXPECT_EQ(layout::BoolOf("0"), std::optional<bool>(false));
    EXPECT_EQ(layout::BoolOf("yes"), std::nullopt);
}

// The ask-bid note names what is missing: the kind alone when every market
// lacks it, else each kind with its markets; the prices when both are.
TEST(RateNote, NamesWhatWasMissing) {
    // A row by its market and which figures are current ('c'), kept ('k') or never read ('-').
    const auto row = [](const char* market, char ask, char bid) {
        rates::RCrypto c{QString::fromLatin1(market), rates::QuoteOf(QString::fromLatin1(market))};
        c.ask = ask == '-' ? QString() : QStringLiteral("1");
        c.bid = bid == '-' ? QString() : QStringLiteral("1");
        c.askCurrent = ask == 'c';
        c.bidCurrent = bid == 'c';
        return c;
    };
    const struct {
        rates::TCryptoList rows;
        const char* what;
    } cases[] = {
        {{row("ETH-BTC", 'c', 'c'), row("LTC-BTC", 'c', 'c')}, ""},
        {{row("ETH-BTC", 'k', 'k'), row("LTC-BTC", 'k', '-')}, "The prices"},   // the read failed
        {{row("ETH-BTC", 'k', 'c'), row("LTC-BTC", 'k', 'c'), row("ADA-BTC", '-', 'c')}, "The asks"},
        {{row("ETH-BTC", 'c', 'k'), row("LTC-BTC", 'c', 'k')}, "The bids"},
        {{row("ETH-BTC", 'k', 'c'), row("LTC-BTC", 'c', 'c'), row("ADA-BTC", 'k', 'c')}, "The asks of ETH-BTC, ADA-BTC"},
        {{row("ETH-BTC", 'k', 'c'), row("ETH-BTC", 'k', 'c'), row("LTC-BTC", 'c', 'c')}, "The asks of ETH-BTC"},
        {{row("XRP-BTC", 'k', 'k'), row("LTC-BTC", 'c', 'k'), row("ETH-BTC", 'c', 'c')},
         "The prices of XRP-BTC and the bids of LTC-BTC"},
        {{row("XRP-BTC", 'k', 'c'), row("LTC-BTC", 'c', 'k')}, "The asks of XRP-BTC and the bids of LTC-BTC"},
    };
    for (const auto& c : cases) EXPECT_EQ(rates::NotCurrentWhat(c.rows), QString::fromLatin1(c.what)) << c.what;
}

TEST(MetaDataCurve, OnlyListedCoinsOfLettersAndDigitsReachTheQuotedStatement) {
    const QStringList coins = {"ADA", "ETH", "USDT", "ETH;drop", "ET H", "X\"Y"};
    const struct { const char* coin; bool allowed; } cases[] = {
        {"ETH", true}, {"USDT", true}, {"LTC", false},   // not in the list
        {"", false}, {"eth", false}, {"ETH;drop", false}, {"ET H", false}, {"X\"Y", false},
    };
    for (const auto& c : cases) {
        const auto sql = metadata::CurveStatement(QString::fromLatin1(c.coin), coins);
        EXPECT_EQ(sql.has_value(), c.allowed) << c.coin;
        if (sql) {
            EXPECT_TRUE(sql->contains(QStringLiteral("\"Krivka_%1\"").arg(QString::fromLatin1(c.coin)))) << sql->toStdString();
            EXPECT_TRUE(sql->endsWith(QLatin1String("xx % ? = 0"))) << sql->toStdString();
        }
    }
}

TEST(MetaDataCurve, CoinAxisValuesGroupThousandsAndShowOnlyTheDecimalsThereAre) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct { double value; const char* text; } cases[] = {
        {8000, "8,000"}, {1234567.5, "1,234,567.5"}, {0.123456789, "0.12345679"}, {0, "0"}, {-2500.25, "-2,500.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(metadata::AxisValue(c.value), QString::fromLatin1(c.text)) << c.value;
    QLocale::setDefault(before);
}

TEST(MetaDataCurve, PositionIsTheCoinsUsdPriceAgainstBtcs) {
    TTickers tickers;
    tickers.Add(TTicker{"BTC-USD", {}, {}, exchange::FigureOf("40000.5")});
    tickers.Add(TTicker{"ETH-BTC", {}, {}, exchange::FigureOf("0.0000123")});
    const auto btc = metadata::CurrentPosition("btc", tickers);
    ASSERT_TRUE(btc);
    EXPECT_EQ(btc->x.toString(), "40000.5");
    EXPECT_EQ(btc->y.toString(), "40000.5");   // on the diagonal
    const auto eth = metadata::CurrentPosition("ETH", tickers);
    ASSERT_TRUE(eth);
    EXPECT_EQ(eth->y.toString(), "0.492006");   // 0.49200615 to 6 decimals
    // A price the answer lacks gives no point, never one at 0.
    EXPECT_FALSE(metadata::CurrentPosition("XRP", tickers));   // no market against BTC
    EXPECT_FALSE(metadata::CurrentPosition("ETH", TTickers()));
    TTickers noAsk;
    noAsk.Add(TTicker{"BTC-USD", {}, exchange::FigureOf("40000"), {}});
    EXPECT_FALSE(metadata::CurrentPosition("BTC", noAsk));
}

class ScreenLayout : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        testing_support::configureSandboxClient(*sandbox, *fixture);
        ASSERT_TRUE(fixture->connectClient(database, state));
        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(demo);
        state.Investor.replace(*demo);
        login = demo->login;
        // Layouts of the seed are not part of these cases.
        db::Query q(database.CON_4, QStringLiteral("delete from %1").arg(state.DB.Layouts));
        q.exec();
        state.DBMarketList.replace({RDBMarket{"ETH-BTC", "ETH", "BTC"}, RDBMarket{"LTC-BTC", "LTC", "BTC"},
                                    RDBMarket{"BTC-EUR", "BTC", "EUR"}});
    }
    void TearDown() override {
        toolbar.reset();
        // One-off passes end their bookkeeping on the program state after the
        // window has let them go: the state outlives them.
        testing_support::waitUntil([&] { return state.PocetVlaken.load() == 0; });
        FloatingWindow::SetPeriods(5000, 60000, 3600000);
        workers::SetTiming({});
        testing_support::fakes().internet.setOnline(true);
        database.releaseConnections();
        fixture.reset();
    }
    QList<layout::Row> saved(layout::Kind kind) { return layout::Load(database.CON_4, state.DB.Layouts, login, kind).rows; }
    TForm145& bar() {
        if (!toolbar) toolbar = std::make_unique<TForm145>(state, database);
        return *toolbar;
    }
    QStringList messages() {
        QStringList out;
        for (const auto& m : testing_support::fakes().dialogs.messages()) out << m.text;
        testing_support::fakes().dialogs.clear();
        return out;
    }
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    QString login;
    std::unique_ptr<TForm145> toolbar;
};

TEST_F(ScreenLayout, SaveReplacesTheLayoutInOneTransactionAndKeepsItOnFailure) {
    layout::Row chart{layout::Kind::Chart, 0, "1", 120, 40,
                      {"BTC", "ETH", "HOUR_1", "CandleStick", "Medium", "-1", "0", "-1"}};
    QStringList fifteen;
    for (int i = 0; i < 15; ++i) fifteen << QStringLiteral("C%1-BTC").arg(i);
    layout::Row big{layout::Kind::RateTable, 0, "1", 10, 20, fifteen};
    layout::Row small{layout::Kind::RateTable, 0, "2", 30, 40, {"ETH-BTC", "LTC-BTC", "BTC-EUR"}};
    layout::Row recommended{layout::Kind::Recommended, 0, "1", 0, 0, {"RB2"}};
    ASSERT_EQ(layout::Save(database.CON_4, state.DB.Layouts, login, {chart, big, small, recommended}), layout::SaveStatus::Stored);

    const auto charts = saved(layout::Kind::Chart);
    ASSERT_EQ(charts.size(), 1);
    EXPECT_EQ(charts[0].top, 120);
    EXPECT_EQ(charts[0].left, 40);
    EXPECT_EQ(charts[0].values.mid(0, 8), chart.values);
    const auto tables = saved(layout::Kind::RateTable);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].values, fifteen);   // c6 to c20
    EXPECT_EQ(tables[1].values.mid(0, 3), small.values);
    EXPECT_TRUE(tables[1].values.mid(3).join("").isEmpty());   // c9 to c20 empty
    EXPECT_LT(tables[0].id, tables[1].id);
    // Stored: c1 the login key as it is, the rest enciphered, empty stays empty.
    {
        QSqlQuery q(fixture->open());
        ASSERT_TRUE(q.exec(QStringLiteral("select c1, c2, c6, c9 from %1 where id=%2").arg(state.DB.Layouts).arg(tables[1].id)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), login);
        EXPECT_EQ(q.value(1).toString(), Encipher("ratetable"));
        EXPECT_EQ(q.value(2).toString(), Encipher("ETH-BTC"));
        EXPECT_TRUE(q.value(3).toString().isEmpty());
    }

    // A failing insert rolls the whole save back: the old layout stays.
    {
        QSqlQuery q(fixture->open());
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger refuse before insert on %1 when new.c2='%2' begin select raise(abort, 'refused'); end")
                               .arg(state.DB.Layouts, Encipher("portfolio"))));
    }
    layout::Row pie{layout::Kind::Portfolio, 0, "1", 0, 0, {}};
    EXPECT_EQ(layout::Save(database.CON_4, state.DB.Layouts, login, {pie}), layout::SaveStatus::Failed);
    EXPECT_EQ(saved(layout::Kind::RateTable).size(), 2);
    EXPECT_EQ(saved(layout::Kind::Chart).size(), 1);

    // Saving nothing clears the layout.
    EXPECT_EQ(layout::Save(database.CON_4, state.DB.Layouts, login, {}), layout::SaveStatus::Stored);
    for (layout::Kind k : layout::kLoadOrder) EXPECT_TRUE(saved(k).isEmpty());
}

TEST_F(ScreenLayout, ToolbarSavesLoadsAndNumbersWindows) {
    TForm145& t = bar();
    TTickers none;
    auto* first = qobject_cast<TForm147*>(t.NewWindow(layout::Kind::RateTable));
    auto* second = qobject_cast<TForm147*>(t.NewWindow(layout::Kind::RateTable));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, "1");
    EXPECT_EQ(second->id, "2");
    for (const char* m : {"ETH-BTC", "LTC-BTC", "BTC-EUR"}) first->Add_fast(m, none);
    first->RefreshTable();
    first->move(100, 200);
    t.Save.caption->click();
    EXPECT_EQ(messages(), QStringList{"Layout saved"});

    // Showing the toolbar again closes the windows and loads the saved ones.
    QPointer<TForm147> gone = second;
    t.show();
    EXPECT_TRUE(gone.isNull());
    const auto tables = t.windows(layout::Kind::RateTable);
    ASSERT_EQ(tables.size(), 2);
    auto* loaded = qobject_cast<TForm147*>(tables[0]);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->StringGrid1->rowCount(), 3);
    EXPECT_EQ(loaded->ComboBox2->count(), 3);
    EXPECT_EQ(loaded->pos(), QPoint(100, 200));
    // Loaded windows take their row numbers; a new one the highest + 1.
    const int highest = tables[1]->id.toInt();
    EXPECT_GT(highest, tables[0]->id.toInt());
    FloatingWindow* next = t.NewWindow(layout::Kind::RateTable);
    EXPECT_EQ(next->id.toInt(), highest + 1);

    // Delete asks first; "No" keeps it, "Yes" deletes; open windows stay.
    testing_support::fakes().dialogs.answerNext(false);
    t.Delete.caption->click();
    EXPECT_EQ(saved(layout::Kind::RateTable).size(), 2);
    messages();
    testing_support::fakes().dialogs.answerNext(true);
    t.Delete.caption->click();
    EXPECT_EQ(messages(), QStringList{"Layout deleted"});
    EXPECT_TRUE(saved(layout::Kind::RateTable).isEmpty());
    EXPECT_EQ(t.floatingWindowCount(), 3);

    // Only "Close" closes the toolbar.
    t.close();
    EXPECT_TRUE(t.isVisible());
    t.CloseEntry.caption->click();
    EXPECT_FALSE(t.isVisible());
}

TEST_F(ScreenLayout, TheToolbarsBoxesOpenOverTheToolbar) {
    // A box opens over the active window. The window opened last is the
    // active one; where no window manager activates the toolbar on a click,
    // its commands make it active themselves.
    TForm145& t = bar();
    t.show();
    FloatingWindow* table = t.NewWindow(layout::Kind::RateTable);
    ASSERT_TRUE(table);
    const struct { const char* what; platform::ClickLabel* caption; } commands[] = {
        {"Save  layout", t.Save.caption}, {"Delete  layout", t.Delete.caption},
    };
    for (const auto& c : commands) {
        QApplication::setActiveWindow(table);
        QWidget* activeAtBox = nullptr;
        testing_support::fakes().dialogs.answerNext(false);
        c.caption->click();
        activeAtBox = QApplication::activeWindow();
        EXPECT_EQ(activeAtBox, &t) << c.what;
    }
    messages();
}

TEST_F(ScreenLayout, RateTablesRefreshTheirOwnMarketsAndStopWhenClosed) {
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(20, 20, 20);
    TForm145& t = bar();
    TTickers none;
    QList<QPointer<TForm147>> windows;
    const char* markets[] = {"ETH-BTC", "LTC-BTC", "BTC-EUR"};
    for (const char* m : markets) {
        auto* w = qobject_cast<TForm147*>(t.NewWindow(layout::Kind::RateTable));
        ASSERT_TRUE(w);
        w->Add_fast(m, none);   // no prices yet
        w->RefreshTable();
        windows << w;
    }
    auto priced = [&](TForm147* w) { return w->StringGrid1->item(0, 1) && !w->StringGrid1->item(0, 1)->text().isEmpty(); };
    ASSERT_TRUE(testing_support::waitUntil([&] { return priced(windows[0]) && priced(windows[2]); }));
    EXPECT_TRUE(windows[2]->StringGrid1->item(0, 1)->text().contains(QLatin1Char('.')) ||
                windows[2]->StringGrid1->item(0, 1)->text().contains(QLatin1Char(',')));

    // Closing the second leaves the others refreshing their own markets.
    windows[1]->Close.caption->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return windows[1].isNull(); }));
    EXPECT_EQ(t.windows(layout::Kind::RateTable).size(), 2);
    windows[0]->StringGrid1->item(0, 1)->setText("stale");
    windows[2]->StringGrid1->item(0, 1)->setText("stale");
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return windows[0]->StringGrid1->item(0, 1)->text() != "stale" && windows[2]->StringGrid1->item(0, 1)->text() != "stale";
    }));
    EXPECT_EQ(windows[0]->StringGrid1->item(0, 0)->text(), "ETH-BTC");
    EXPECT_EQ(windows[2]->StringGrid1->item(0, 0)->text(), "BTC-EUR");

    // A window opened offline starts refreshing when the connection returns.
    testing_support::fakes().internet.setOnline(false);
    auto* offline = qobject_cast<TForm147*>(t.NewWindow(layout::Kind::RateTable));
    offline->Add_fast("ETH-BTC", none);
    offline->RefreshTable();
    testing_support::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(priced(offline));
    testing_support::fakes().internet.setOnline(true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return priced(offline); }));

    // Log-out closes every window; their workers end at once.
    t.Close_Layout();
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_TRUE(windows[2].isNull());
    EXPECT_EQ(t.floatingWindowCount(), 0);
}

// Prices the exchange does not give: the table keeps those read before,
// marked, and says since when; it says nothing once they are read again.
TEST_F(ScreenLayout, ARateTableWhosePricesCannotBeReadSaysSo) {
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(20, 20, 20);
    TForm145& t = bar();
    auto* w = qobject_cast<TForm147*>(t.NewWindow(layout::Kind::RateTable));
    ASSERT_TRUE(w);
    w->Add_fast("ETH-BTC", TTickers());
    w->RefreshTable();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->StringGrid1->item(0, 1) && !w->StringGrid1->item(0, 1)->text().isEmpty(); }));
    EXPECT_TRUE(w->pricesNote->isHidden());
    const QString ask = w->StringGrid1->item(0, 1)->text(), bid = w->StringGrid1->item(0, 2)->text();
    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::answer(500));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !w->pricesNote->isHidden(); }));
    EXPECT_TRUE(w->pricesNote->text().startsWith(QStringLiteral("The prices could not be read; shown as read at ")))
        << w->pricesNote->text().toStdString();
    EXPECT_EQ(w->StringGrid1->item(0, 1)->text(), ask);
    EXPECT_EQ(w->StringGrid1->item(0, 2)->text(), bid);
    for (int column : {1, 2})
        EXPECT_EQ(platform::cellState(w->StringGrid1->item(0, column)), platform::FigureState::NotCurrent) << column;
    sandbox->clearTraps();
    EXPECT_TRUE(testing_support::waitUntil([&] { return w->pricesNote->isHidden(); }));
    for (int column : {1, 2})
        EXPECT_EQ(platform::cellState(w->StringGrid1->item(0, column)), platform::FigureState::Current) << column;
    t.Close_Layout();
}

TEST_F(ScreenLayout, ClosingARateTableWhosePassAwaitsTheExchangeLeavesItsFreedMembersAlone) {
    // The pass's answer arrives while the window is being freed: the call it
    // hands to the window thread must find the window ending and do nothing
    // (an address-sanitizer build reports the use after free otherwise).
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(20, 20, 20);
    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::delay(150));
    TForm145& t = bar();
    TTickers none;
    auto askedForTickers = [&] {
        for (const auto& r : sandbox->requests())
            if (r.path == sandbox->path("markets/tickers")) return true;
        return false;
    };
    for (int round = 0; round < 4; ++round) {
        sandbox->clearRequests();
        QPointer<TForm147> w = qobject_cast<TForm147*>(t.NewWindow(layout::Kind::RateTable));
        ASSERT_TRUE(w);
        w->Add_fast("ETH-BTC", none);
        w->RefreshTable();
        ASSERT_TRUE(testing_support::waitUntil(askedForTickers));
        if (round % 2 == 0) {
            t.Close_Layout();
        } else {
            w->Close.caption->click();
            ASSERT_TRUE(testing_support::waitUntil([&] { return w.isNull(); }));
        }
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(t.floatingWindowCount(), 0);
    }
    sandbox->clearTraps();
}

TEST_F(ScreenLayout, MetaDataDrawsTheDensityOfTheCurveAndTheCurrentPointAndComesBackFromTheLayout) {
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(20, 20, 20);
    // The statement itself: density 1 every point, density 10 xx = 1, 10, 20, ...
    {
        auto second = database.NewConnection6();
        ASSERT_TRUE(second);
        {   // a curve of every whole xx 1..240
            db::Query make(second, QStringLiteral("create table Krivka_TST (xx integer, yy varchar(40))"));
            make.exec();
            for (int x = 1; x <= 240; ++x) {
                db::Query add(second, QStringLiteral("insert into Krivka_TST (xx, yy) values (?, ?)"));
                add.bindAll({x, QString::number(x * 2)});
                add.exec();
            }
        }
        const QStringList coins = {"TST"};
        const auto all = metadata::ReadCurve(second, "TST", coins, 1);
        ASSERT_EQ(all.status, metadata::CurveStatus::Read);
        EXPECT_EQ(all.points.size(), 240);
        const auto tenth = metadata::ReadCurve(second, "TST", coins, 10);
        ASSERT_EQ(tenth.points.size(), 25);
        EXPECT_EQ(tenth.points[0].label, "1");
        EXPECT_EQ(tenth.points[1].label, "10");
        EXPECT_EQ(metadata::ReadCurve(second, "TST", coins, 0).points.size(), 240);   // bound to 1..100
        EXPECT_EQ(metadata::ReadCurve(second, "TST\" --", coins, 1).status, metadata::CurveStatus::Refused);
    }

    TForm145& t = bar();
    auto* w = qobject_cast<TForm148*>(t.NewWindow(layout::Kind::MetaData));
    ASSERT_TRUE(w);
    ASSERT_GT(w->ComboBox1->count(), 0);
    EXPECT_EQ(w->ComboBox3->currentText(), "Medium");
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    w->ComboBox1->setCurrentText("ETH");
    w->NumberBox1->setValue(10);
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    // The demo curve spans the BTC price every 1000 dollars: the current
    // point lies inside the drawn range, near the curve.
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->Series1->data()->size() == 241 && w->Series2->data()->size() == 1; }));
    EXPECT_EQ(w->Chart1->yAxis->label(), "ETH-USD");
    const QCPGraphData now = *w->Series2->data()->at(0);
    EXPECT_GT(now.key, 0.0);
    EXPECT_TRUE(w->Chart1->xAxis->range().contains(now.key));
    EXPECT_TRUE(w->Chart1->yAxis->range().contains(now.value));
    EXPECT_TRUE(w->Chart1->xAxis->range().contains(w->Series1->data()->at(1)->key));
    EXPECT_EQ(w->LayoutValues(), (QStringList{"ETH", "Medium", "10"}));
    // In every size the axis labels stand apart: side by side below, one
    // above the other on the left.
    auto apart = [](QCPAxis* axis) {
        const QFontMetrics metrics(axis->tickLabelFont());
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        const bool across = axis->orientation() == Qt::Horizontal;
        for (int i = 1; i < ticks.size(); ++i) {
            const double distance = std::abs(axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1]));
            const double needed = across ? (metrics.horizontalAdvance(labels[i - 1]) + metrics.horizontalAdvance(labels[i])) / 2.0
                                         : metrics.height();
            if (distance < needed) return false;
        }
        return ticks.size() >= 2;
    };
    for (const char* size : {"Small", "Medium", "Large"}) {
        w->ComboBox3->setCurrentText(size);
        QApplication::processEvents();
        w->Chart1->replot();
        EXPECT_TRUE(apart(w->Chart1->xAxis)) << size << ": " << w->Chart1->xAxis->tickVectorLabels().toList().join(' ').toStdString();
        EXPECT_TRUE(apart(w->Chart1->yAxis)) << size << ": " << w->Chart1->yAxis->tickVectorLabels().toList().join(' ').toStdString();
    }
    w->ComboBox3->setCurrentText("Medium");

    // Saved and loaded: the coin, the size and the density come back; a coin
    // the list does not offer keeps the list's choice.
    w->ComboBox3->setCurrentText("Large");
    w->NumberBox1->setValue(1);
    messages();
    t.Save.caption->click();
    EXPECT_EQ(messages(), QStringList{"Layout saved"});
    {
        db::Query q(database.CON_4, QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8) values (?,?,?,?,?,?,?,?)").arg(state.DB.Layouts));
        q.bindAll({login, Encipher("metadata"), Encipher("7"), Encipher("0"), Encipher("0"), Encipher("NOPE\"; x"),
                   Encipher("Small"), Encipher("3")});
        q.exec();
    }
    t.Close_Layout();
    t.Load_Layout();
    const auto loaded = t.windows(layout::Kind::MetaData);
    ASSERT_EQ(loaded.size(), 2);
    auto* back = qobject_cast<TForm148*>(loaded[0]);
    EXPECT_EQ(back->LayoutValues(), (QStringList{"ETH", "Large", "1"}));
    EXPECT_EQ(back->PageControl1->currentWidget(), back->TabSheet1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return back->Series1->data()->size() == 241; }));
    auto* unknown = qobject_cast<TForm148*>(loaded[1]);
    EXPECT_EQ(unknown->ComboBox1->currentText(), unknown->ComboBox1->itemText(0));
    EXPECT_EQ(unknown->LayoutValues().mid(1), (QStringList{"Small", "3"}));
    t.Close_Layout();
    EXPECT_EQ(t.floatingWindowCount(), 0);
}

// A current position at prices the exchange does not give is no point at 0:
// the point of the coin shown stays, drawn as not current, another coin shows
// none; the note under the chart says so until the prices are read again.
TEST_F(ScreenLayout, MetaDataKeepsOnlyItsCoinsPointWhenThePricesCannotBeRead) {
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(20, 20, 20);
    TForm145& t = bar();
    auto* w = qobject_cast<TForm148*>(t.NewWindow(layout::Kind::MetaData));
    ASSERT_TRUE(w);
    ASSERT_GT(w->ComboBox1->count(), 1);
    w->ComboBox1->setCurrentText("ETH");
    ASSERT_EQ(w->ComboBox1->currentText(), "ETH");
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->Series2->data()->size() == 1; }));
    const double key = w->Series2->data()->at(0)->key, value = w->Series2->data()->at(0)->value;
    EXPECT_TRUE(w->positionNote->isHidden());
    EXPECT_FALSE(w->positionNotCurrent());

    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::answer(500));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !w->positionNote->isHidden(); }));
    ASSERT_EQ(w->Series2->data()->size(), 1);
    EXPECT_EQ(w->Series2->data()->at(0)->key, key);
    EXPECT_EQ(w->Series2->data()->at(0)->value, value);
    EXPECT_TRUE(w->positionNotCurrent());
    EXPECT_TRUE(w->positionNote->text().startsWith("The current position could not be read; shown as read at "))
        << w->positionNote->text().toStdString();

    // Another coin while the prices cannot be read: no point of the coin before.
    const QString other = w->ComboBox1->itemText(w->ComboBox1->currentIndex() == 0 ? 1 : 0);
    w->ComboBox1->setCurrentText(other);
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->Series2->data()->isEmpty(); }));
    EXPECT_EQ(w->Chart1->yAxis->label(), other.toUpper() + "-USD");
    EXPECT_EQ(w->positionNote->text(), "The current position could not be read.");

    sandbox->clearTraps();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w->Series2->data()->size() == 1 && w->positionNote->isHidden(); }));
    EXPECT_FALSE(w->positionNotCurrent());
    t.Close_Layout();
}

// Recommended coins worked out of prices the exchange does not give are no
// list without coins: the rows of the view shown stay and the note says
// since when; a switch to the other view shows none while the prices cannot
// be read.
TEST_F(ScreenLayout, RecommendedCurrenciesKeepTheirViewsRowsWhenThePricesCannotBeRead) {
    exchange::ExchangeCaches caches;
    caches.MarketList.replace(TQuillmontApi().GetMarkets());  // the markets the exchange lists
    TForm149 w(state, database, caches);
    w.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.runningPasses() == 0; }));
    const int rows = w.StringGrid3->rowCount();
    ASSERT_GT(rows, 0);
    const QString fee = w.StringGrid3->item(0, 1)->text();
    EXPECT_TRUE(w.pricesNote->isHidden());

    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::answer(500));
    w.Timer();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.runningPasses() == 0; }));
    EXPECT_EQ(w.StringGrid3->rowCount(), rows);
    EXPECT_EQ(w.StringGrid3->item(0, 1)->text(), fee);
    EXPECT_TRUE(w.StringGrid3->isVisibleTo(&w));
    EXPECT_TRUE(w.pricesNote->text().startsWith("The prices could not be read; shown as read at "))
        << w.pricesNote->text().toStdString();

    w.RadioButton2->click();  // the bank currency's view
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.runningPasses() == 0; }));
    EXPECT_EQ(w.StringGrid3->rowCount(), 0);
    EXPECT_FALSE(w.StringGrid3->isVisibleTo(&w));
    EXPECT_EQ(w.pricesNote->text(), "The prices could not be read.");

    // Shown anew while they cannot be read: nothing listed, and the note says so.
    sandbox->clearTraps();
    w.Timer();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.runningPasses() == 0; }));
    EXPECT_GT(w.StringGrid3->rowCount(), 0);
    EXPECT_TRUE(w.pricesNote->isHidden());
    w.hide();
    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::answer(500));
    w.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.runningPasses() == 0; }));
    EXPECT_EQ(w.StringGrid3->rowCount(), 0);
    EXPECT_EQ(w.pricesNote->text(), "The prices could not be read.");
    sandbox->clearTraps();
}

TEST_F(ScreenLayout, RateTableShowsEveryPriceWhole) {
    TForm147 w(state, database);
    w.show();
    w.CryptoList << rates::RCrypto{"ETH-BTC", "BTC", "12345.035512345678", "12345.035512345678"}
                 << rates::RCrypto{"BTC-USD", "USD", "92046.12", "91954"};
    w.RefreshTable();
    QApplication::processEvents();
    const QRect view = w.StringGrid1->viewport()->rect();
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 3; ++c) {
            const QTableWidgetItem* item = w.StringGrid1->item(row, c);
            ASSERT_TRUE(item);
            const QRect box = w.StringGrid1->visualItemRect(item);
            EXPECT_TRUE(view.contains(box)) << row << "," << c;
            EXPECT_GE(box.width(), QFontMetrics(item->font()).horizontalAdvance(item->text())) << item->text().toStdString();
        }
    EXPECT_EQ(w.StringGrid1->item(0, 2)->text(), QStringLiteral("12345.0355  1234  5678"));
}

// Two reads of the tickers on their way (a market's first read, a pass):
// the one that began first and ends last leaves the figures of the later one
// as they are; a market it alone read takes its figures.
TEST_F(ScreenLayout, ARateTableReadEndingAfterALaterOneKeepsTheLaterFigures) {
    TForm147 w(state, database);
    w.show();
    w.CryptoList << rates::RCrypto{"ETH-BTC", "BTC"} << rates::RCrypto{"BTC-USD", "USD"};
    w.RefreshTable();
    const quint64 earlier = w.beginRead();
    const quint64 later = w.beginRead();
    w.ApplyRates({rates::RCrypto{"ETH-BTC", "BTC", "0.0500", "0.0490"}}, true, later);
    w.ApplyRates({rates::RCrypto{"ETH-BTC", "BTC", "0.0400", "0.0390"}, rates::RCrypto{"BTC-USD", "USD", "92046.12", "91954"}},
                 true, earlier);
    EXPECT_EQ(w.CryptoList[0].ask, "0.0500");
    EXPECT_EQ(w.CryptoList[1].ask, "92046.12");
    // A read that failed and ended late marks nothing the later one read.
    w.ApplyRates({rates::RCrypto{"ETH-BTC", "BTC"}}, false, earlier);
    EXPECT_EQ(platform::cellState(w.StringGrid1->item(0, 1)), platform::FigureState::Current);
}

TEST_F(ScreenLayout, AddRefusesTheSixteenthMarket) {
    TForm147 w(state, database);
    w.show();
    ASSERT_GT(w.ComboBox1->count(), 0);
    w.Add.caption->click();
    EXPECT_EQ(messages(), QStringList{"New market added"});
    EXPECT_EQ(w.StringGrid1->rowCount(), 1);
    // Its figures are read off the window thread.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(w.StringGrid1->item(0, 1) && !w.StringGrid1->item(0, 1)->text().isEmpty());
    TTickers none;
    for (int i = 0; i < 14; ++i) w.Add_fast("ETH-BTC", none);
    w.Add.caption->click();
    EXPECT_EQ(messages(), QStringList{"Can not add more than 15 markets"});
    EXPECT_EQ(w.CryptoList.size(), 15);
    EXPECT_EQ(w.LayoutValues().size(), 15);
    // Deleting the markets one by one hides the grid and the delete command;
    // a deleted market leaves none chosen, and Delete then deletes nothing.
    w.DeleteSelected.caption->click();
    EXPECT_EQ(w.CryptoList.size(), 14);
    EXPECT_EQ(w.ComboBox2->currentIndex(), -1);
    w.DeleteSelected.caption->click();
    EXPECT_EQ(w.CryptoList.size(), 14);
    for (int i = 0; i < 14; ++i) {
        w.ComboBox2->setCurrentIndex(0);
        w.DeleteSelected.caption->click();
    }
    EXPECT_TRUE(w.CryptoList.isEmpty());
    EXPECT_FALSE(w.StringGrid1->isVisible());
    EXPECT_FALSE(w.DeleteSelected.caption->isVisible());
}

} // namespace layout_test

namespace layout_test {

CandlePoint candle(double time, double open, double close) {
    CandlePoint p;
    p.time = time;
    p.open = open;
    p.close = close;
    p.high = qMax(open, close);
    p.low = qMin(open, close);
    return p;
}

TEST(Candles, MergeAppendsOnlyNewerCandlesAndMovesTheLastToThePrice) {
    QList<CandlePoint> shown{candle(1, 1, 2), candle(2, 2, 3), candle(3, 3, 4)};
    // The chart's last candle is matched by its start time; 4 and 5 are newer, the one at 4.5 opens at 0.
    EXPECT_EQ(candles::Merge(shown, {candle(2, 2, 3), candle(3, 3, 4.5), candle(4, 4.5, 5), candle(4.5, 0, 1), candle(5, 5, 7)}), 2);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.last().time, 5);
    EXPECT_EQ(shown.last().close, 7);
    // The same answer again appends nothing; the price widens the last candle.
    EXPECT_EQ(candles::Merge(shown, {candle(4, 4.5, 5), candle(5, 5, 9)}), 0);
    EXPECT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.last().high, 9);
    // No match, an empty answer or an empty chart: nothing is appended.
    EXPECT_EQ(candles::Merge(shown, {candle(100, 1, 1)}), 0);
    EXPECT_EQ(candles::Merge(shown, {}), 0);
    QList<CandlePoint> none;
    EXPECT_EQ(candles::Merge(none, {candle(1, 1, 1)}), 0);
    EXPECT_TRUE(none.isEmpty());
    // At most 300 candles.
    QList<CandlePoint> full, fresh;
    for (int i = 0; i < 300; ++i) full << candle(i, 1, 1);
    for (int i = 299; i < 310; ++i) fresh << candle(i, 1, 1);
    EXPECT_EQ(candles::Merge(full, fresh), 10);
    EXPECT_EQ(full.size(), 300);
    EXPECT_EQ(full.first().time, 10);

    const struct { double price; const char* quote; const char* text; } prices[] = {
        {0.5, "USD", "0.5000"}, {12345.67891, "EUR", "12345.6789"}, {0.03551234, "BTC", "0.03551234"}, {2, "ETH", "2.00000000"},
    };
    for (const auto& p : prices)
        EXPECT_EQ(candles::FormatPrice(p.price, p.quote), QString::fromLatin1(p.text).replace(QLatin1Char('.'), DecimalSeparator()))
            << p.text;
    // View fitting: the 31 newest; wheel up on 31 candles changes nothing; wheel down never below the start.
    EXPECT_EQ(candles::SizeRange(100), qMakePair(69, 99));
    EXPECT_EQ(candles::SizeRange(5), qMakePair(0, 4));
    EXPECT_EQ(candles::SizeRange(0), qMakePair(0, -1));
    EXPECT_EQ(candles::WheelUp(69, 99), qMakePair(69, 99));
    EXPECT_EQ(candles::WheelUp(20, 99), qMakePair(30, 99));
    EXPECT_EQ(candles::WheelDown(5, 99), qMakePair(5, 99));
    EXPECT_EQ(candles::WheelDown(30, 99), qMakePair(20, 99));
}

TEST_F(ScreenLayout, CandleChartLoadsFollowsAndIsRestoredFromTheLayout) {
    TForm145& t = bar();
    auto* chart = qobject_cast<TForm144*>(t.NewWindow(layout::Kind::Chart));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->PageControl1->currentWidget(), chart->TabSheet2);   // opens on "Config"
    EXPECT_EQ(chart->market(), "ETH-BTC");
    chart->PageControl1->setCurrentWidget(chart->TabSheet1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return chart->runningLoads() == 0; }));
    ASSERT_GT(chart->candles().size(), 30);
    EXPECT_LE(chart->candles().size(), candles::kMaxCandles);
    EXPECT_EQ(chart->view().second - chart->view().first, 30);
    EXPECT_TRUE(chart->Enabled.load());

    // A pass with one newer candle appends it once.
    TCandles answer;
    QDateTime start = QDateTime::fromSecsSinceEpoch(qint64(chart->candles().last().time), Qt::UTC);
    for (int i = 0; i < 2; ++i) {
        const QDateTime at = start.addSecs(3600 * i);
        answer.Add(TCandle{at.toString("yyyy-MM-ddTHH:mm:ssZ"), exchange::FigureOf("0.03"), exchange::FigureOf("0.031"),
                           exchange::FigureOf("0.029"), exchange::FigureOf("0.0305"), exchange::FigureOf("1"), "1"});
    }
    const int before = int(chart->candles().size());
    workers::FigureReads& reads = workers::FigureReads::of(chart);
    chart->ApplyPass(reads.started(), "ETH-BTC", chart->ComboBox2->currentText(), answer);
    chart->ApplyPass(reads.started(), "ETH-BTC", chart->ComboBox2->currentText(), answer);
    EXPECT_EQ(chart->candles().size(), qMin(before + 1, candles::kMaxCandles));
    EXPECT_TRUE(chart->Title->text().endsWith(" ETH-BTC"));
    // "Config" stops the refresh.
    chart->PageControl1->setCurrentWidget(chart->TabSheet2);
    EXPECT_FALSE(chart->Enabled.load());

    // Saved and restored with its settings; "DAY_1" labels are dates.
    chart->ComboBox2->setCurrentText("DAY_1");
    chart->CheckBox3->setChecked(true);
    chart->move(50, 60);
    t.Save_Layout();
    t.show();
    const auto charts = t.windows(layout::Kind::Chart);
    ASSERT_EQ(charts.size(), 1);
    auto* back = qobject_cast<TForm144*>(charts[0]);
    ASSERT_TRUE(testing_support::waitUntil([&] { return back->runningLoads() == 0; }));
    EXPECT_EQ(back->ComboBox2->currentText(), "DAY_1");
    EXPECT_TRUE(back->CheckBox3->isChecked());
    EXPECT_EQ(back->pos(), QPoint(50, 60));
    EXPECT_EQ(back->PageControl1->currentWidget(), back->TabSheet1);
    ASSERT_FALSE(back->candles().isEmpty());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d$").match(back->candles().last().label).hasMatch())
        << back->candles().last().label.toStdString();

    // BTC against BTC never queries and stays empty.
    auto* btc = qobject_cast<TForm144*>(t.NewWindow(layout::Kind::Chart));
    btc->ComboBox4->setCurrentText("BTC");
    btc->ComboBox1->addItem("BTC");
    btc->ComboBox1->setCurrentText("BTC");
    btc->PageControl1->setCurrentWidget(btc->TabSheet1);
    EXPECT_EQ(btc->runningLoads(), 0);
    EXPECT_TRUE(btc->candles().isEmpty());
}

// Hourly candles of ETH-BTC from 1 December 2026, oldest first, the last one
// closing at `last`; `without` names a price the last one lacks.
static QJsonArray hourlyCandles(int n, const QString& last, const QString& without = {}) {
    QJsonArray out;
    const QDateTime start(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        QJsonObject c{{"startsAt", start.addSecs(3600 * i).toString("yyyy-MM-ddTHH:mm:ssZ")},
                      {"open", "0.0300"}, {"high", "0.0500"}, {"low", "0.0200"},
                      {"close", i + 1 == n ? last : QStringLiteral("0.0310")}, {"volume", "12"}, {"quoteVolume", "0.4"}};
        if (i + 1 == n && !without.isEmpty()) c.remove(without);
        out.append(c);
    }
    return out;
}

// The chart's candles read failing (500), then answered with a last candle
// that lacks its close: the chart draws nothing of either, keeps its candles
// and its title's last price, marked not current, and says why and since
// when; the first whole answer after them is drawn whole and current.
TEST_F(ScreenLayout, ACandleChartKeepsItsLastPriceMarkedWhileItsCandlesAreNotReadWhole) {
    struct StandingClock {
        StandingClock() { testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30))); }
        ~StandingClock() { testing_support::fakes().clock.reset(); }
    } clock;
    workers::SetTiming({5, 20, 5});
    FloatingWindow::SetPeriods(20, 20, 20);
    ASSERT_TRUE(sandbox->exchange().setCandles("ETH-BTC", "HOUR_1", hourlyCandles(40, "0.0359206")));
    TForm145& t = bar();
    auto* chart = qobject_cast<TForm144*>(t.NewWindow(layout::Kind::Chart));
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->ComboBox2->currentText(), "HOUR_1");
    chart->PageControl1->setCurrentWidget(chart->TabSheet1);
    const QString title = candles::FormatPrice(0.0359206, "BTC") + " ETH-BTC";
    ASSERT_TRUE(testing_support::waitUntil([&] { return chart->runningLoads() == 0 && chart->Title->text() == title; }))
        << chart->Title->text().toStdString();
    EXPECT_EQ(platform::figureState(chart->Title), platform::FigureState::Current);
    EXPECT_TRUE(chart->CandlesNote->isHidden());
    const QList<CandlePoint> drawn = chart->candles();
    ASSERT_EQ(drawn.size(), 40);
    const QString readAt = "19:30:00";

    const auto keptMarked = [&](const QString& note) {
        EXPECT_EQ(chart->Title->text(), title);
        EXPECT_EQ(platform::figureState(chart->Title), platform::FigureState::NotCurrent);
        EXPECT_FALSE(chart->CandlesNote->isHidden());
        EXPECT_EQ(chart->CandlesNote->text(), note);
        ASSERT_EQ(chart->candles().size(), drawn.size());
        EXPECT_EQ(chart->candles().last().close, drawn.last().close);
        EXPECT_EQ(chart->candles().last().low, drawn.last().low) << "a candle run down to 0";
    };
    {
        SCOPED_TRACE("the read fails");
        sandbox->setTrap(sandbox->path("markets/eth-btc/candles/*"), testing_support::SandboxTrap::answer(500));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !chart->CandlesNote->isHidden(); }));
        keptMarked("The candles could not be read; shown as read at " + readAt + ".");
    }
    {
        SCOPED_TRACE("the last candle lacks its close");
        ASSERT_TRUE(sandbox->exchange().setCandles("ETH-BTC", "HOUR_1", hourlyCandles(41, "0.04", "close")));
        sandbox->clearTraps();
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return chart->CandlesNote->text().startsWith("The candle prices could not be read"); }));
        keptMarked("The candle prices could not be read; shown as read at " + readAt + ".");
    }
    {
        SCOPED_TRACE("whole again");
        ASSERT_TRUE(sandbox->exchange().setCandles("ETH-BTC", "HOUR_1", hourlyCandles(42, "0.0361")));
        ASSERT_TRUE(testing_support::waitUntil([&] { return chart->CandlesNote->isHidden(); }));
        EXPECT_EQ(chart->Title->text(), candles::FormatPrice(0.0361, "BTC") + " ETH-BTC");
        EXPECT_EQ(platform::figureState(chart->Title), platform::FigureState::Current);
        ASSERT_EQ(chart->candles().size(), 42) << "drawn whole, not merged into the candles kept";
        for (const CandlePoint& p : chart->candles()) EXPECT_GT(p.low, 0);
        EXPECT_DOUBLE_EQ(chart->candles().last().close, 0.0361);
        EXPECT_DOUBLE_EQ(chart->candles()[39].close, 0.031) << "the close an old answer drew";
    }
}

TEST_F(ScreenLayout, ARestoredChartLoadsItsCandlesOnceOffTheWindowThread) {
    // The charts' own refresh passes (which ask for candles too) stay away.
    workers::SetTiming({600000, 600000, 600000});
    const QStringList settings = {"BTC", "ETH", "HOUR_1", "CandleStick", "Medium", "-1", "-1", "0"};
    ASSERT_EQ(layout::Save(database.CON_4, state.DB.Layouts, login,
                           {layout::Row{layout::Kind::Chart, 0, "1", 10, 10, settings},
                            layout::Row{layout::Kind::Chart, 0, "2", 10, 500, settings}}),
              layout::SaveStatus::Stored);
    auto candleRequests = [&] {
        int n = 0;
        for (const auto& r : sandbox->requests()) n += r.path.contains(QLatin1String("/candles/")) ? 1 : 0;
        return n;
    };
    // The exchange answers late: showing the toolbar restores the charts
    // without waiting for their candles.
    sandbox->setTrap(sandbox->path("markets/eth-btc/candles/*"), testing_support::SandboxTrap::delay(800));
    sandbox->clearRequests();
    TForm145& t = bar();
    t.show();
    const auto charts = t.windows(layout::Kind::Chart);
    ASSERT_EQ(charts.size(), 2);
    for (FloatingWindow* w : charts) {
        auto* chart = qobject_cast<TForm144*>(w);
        EXPECT_EQ(chart->PageControl1->currentWidget(), chart->TabSheet1);
        EXPECT_TRUE(chart->candles().isEmpty()) << "loaded on the window thread";
    }
    for (FloatingWindow* w : charts) {
        auto* chart = qobject_cast<TForm144*>(w);
        ASSERT_TRUE(testing_support::waitUntil([&] { return chart->runningLoads() == 0; }));
        EXPECT_GT(chart->candles().size(), 30);
        EXPECT_TRUE(chart->Title->text().endsWith(" ETH-BTC")) << chart->Title->text().toStdString();
    }
    EXPECT_EQ(candleRequests(), 2) << "one load per restored chart";
    sandbox->clearTraps();
}

} // namespace layout_test

#include "analytics/recommended_currencies_window.h"
#include "exchange/exchange_caches.h"

namespace layout_test {

TEST(Recommended, StrictBoundsAndBothViews) {
    TCurrencies list;
    auto coin = [&](const char* symbol, const char* fee, const char* confirmations) {
        TCurrency c;
        c.Symbol = symbol;
        c.TxFee = exchange::FigureOf(fee);
        c.MinConfirmations = confirmations;
        list.Add(c);
    };
    TTickers tickers;
    auto ticker = [&](const char* market, const char* bid, const char* ask) {
        tickers.Add(TTicker{market, exchange::FigureOf(bid), exchange::FigureOf(bid), exchange::FigureOf(ask), {}});
    };
    ticker("BTC-EUR", "80000", "80100");
    coin("BTC", "0.0001", "2");
    coin("GOOD", "0.01", "10");          // fiat fee 0.0798, minimum 0.3192, spread 0.99 %
    ticker("GOOD-BTC", "0.0001", "0.000101");
    coin("WIDE", "0.01", "10");          // spread exactly 10 %
    ticker("WIDE-BTC", "0.00009", "0.0001");
    coin("SLOW", "0.01", "500");         // 500 confirmations
    ticker("SLOW-BTC", "0.0001", "0.000101");
    coin("NOMARKET", "0.01", "10");
    coin("CHEAP", "0.0001", "10");       // fiat fee 0.000798: too small
    ticker("CHEAP-BTC", "0.0001", "0.000101");
    coin("TINY", "0.1", "10");           // bid exactly 0.00001 (fiat fee 0.0798, spread 0.99 %)
    ticker("TINY-BTC", "0.00001", "0.0000101");
    coin("EXTREME", "100000000000000000", "10");   // a fee beyond every number range
    ticker("EXTREME-BTC", "0.0001", "0.000101");

    // The markets the exchange lists: every ticker's (NOMARKET has none).
    TMarkets markets;
    for (const TTicker& t : tickers) markets.Add(TMarket{{}, {}, {}, t.Symbol});
    const exchange::Listing listed(markets);

    const auto coins = recommended::Rows(list, tickers, listed, "eur", true);
    ASSERT_TRUE(coins);
    ASSERT_EQ(coins->size(), 1);
    EXPECT_EQ(coins->at(0).coin, "GOOD");
    EXPECT_EQ(coins->at(0).fee, "0.0100  0000");
    EXPECT_EQ(coins->at(0).minimum, "0.0400  0000");
    EXPECT_EQ(coins->at(0).spread, "0.99");
    const auto bank = recommended::Rows(list, tickers, listed, "EUR", false);
    ASSERT_TRUE(bank);
    ASSERT_EQ(bank->size(), 1);
    EXPECT_EQ(bank->at(0).fee, "0.0798");
    EXPECT_EQ(bank->at(0).minimum, "0.3192");
    // No market of BTC in the bank currency: read, and nothing qualifies.
    const auto chf = recommended::Rows(list, tickers, listed, "CHF", true);
    ASSERT_TRUE(chf);
    EXPECT_TRUE(chf->isEmpty());

    // A figure the answers lacked is no list, never a shorter one.
    const struct {
        const char* name;
        std::function<void(TCurrencies&, TTickers&)> lack;
    } lacking[] = {
        {"the bank currency's bid", [](TCurrencies&, TTickers& t) { t[0].BidRate.reset(); }},
        {"a listed market's ask", [](TCurrencies&, TTickers& t) { t[1].AskRate.reset(); }},
        {"a listed market's bid", [](TCurrencies&, TTickers& t) { t[1].BidRate.reset(); }},
        {"a listed market's ticker", [](TCurrencies&, TTickers& t) { t.Items().removeAt(1); }},
        {"a coin's fee", [](TCurrencies& c, TTickers&) { c[1].TxFee.reset(); }},
        {"a coin's confirmations", [](TCurrencies& c, TTickers&) { c[1].MinConfirmations.clear(); }},
    };
    for (const auto& c : lacking) {
        SCOPED_TRACE(c.name);
        TCurrencies partialList = list;
        TTickers partialTickers = tickers;
        c.lack(partialList, partialTickers);
        EXPECT_FALSE(recommended::Rows(partialList, partialTickers, listed, "EUR", true));
    }
    // Markets not read yet: a missing ticker cannot be told from a market not listed.
    EXPECT_FALSE(recommended::Rows(list, tickers, exchange::Listing(), "EUR", true));
}

TEST(Recommended, EveryBoundIsStrict) {
    // Figures inside every bound, then each bound reached exactly (left out)
    // and just missed (listed).
    const recommended::Figures inside{*Decimal::parse(u"0.1"), *Decimal::parse(u"0.4"), *Decimal::parse(u"0.0001"),
                                      *Decimal::parse(u"0.000101"), Decimal(1), Decimal(10)};
    const struct {
        const char* what;
        Decimal recommended::Figures::*field;
        const char* value;
        bool listed;
    } cases[] = {
        {"fiat fee 0.01", &recommended::Figures::fiatFee, "0.01", false},
        {"fiat fee above 0.01", &recommended::Figures::fiatFee, "0.010001", true},
        {"fiat fee 0.5", &recommended::Figures::fiatFee, "0.5", false},
        {"fiat fee below 0.5", &recommended::Figures::fiatFee, "0.4999", true},
        {"fiat minimum 10", &recommended::Figures::fiatMinimum, "10", false},
        {"fiat minimum below 10", &recommended::Figures::fiatMinimum, "9.999", true},
        {"bid 0.00001", &recommended::Figures::bid, "0.00001", false},
        {"bid above 0.00001", &recommended::Figures::bid, "0.0000101", true},
        {"no ask", &recommended::Figures::ask, "0", false},
        {"spread 10 %", &recommended::Figures::spread, "10", false},
        {"spread below 10 %", &recommended::Figures::spread, "9.99", true},
        {"500 confirmations", &recommended::Figures::confirmations, "500", false},
        {"499 confirmations", &recommended::Figures::confirmations, "499", true},
    };
    EXPECT_TRUE(recommended::Listed(inside));
    for (const auto& c : cases) {
        recommended::Figures f = inside;
        f.*c.field = *Decimal::parse(QString::fromLatin1(c.value));
        EXPECT_EQ(recommended::Listed(f), c.listed) << c.what;
    }
}

TEST_F(ScreenLayout, RecommendedWindowListsFromTheCachesAndRestoresItsView) {
    // In the program's look (bold headers).
    ASSERT_TRUE(platform::applyGlowStyle(*qApp));
    const std::unique_ptr<void, void (*)(void*)> plainLook(qApp, [](void*) { qApp->setStyleSheet(QString()); });
    exchange::ExchangeCaches caches;
    caches.MarketList.replace(TQuillmontApi().GetMarkets());  // the markets the exchange lists
    ASSERT_GT(caches.MarketList.snapshot()->Count(), 1);
    TForm149 w(state, database, caches);
    w.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.runningPasses() == 0; }));
    EXPECT_EQ(w.RadioButton2->text(), "in EUR");
    auto listed = [](const TForm149& window) {
        QStringList out;
        for (int r = 0; r < window.StringGrid3->rowCount(); ++r) out << window.StringGrid3->item(r, 0)->text();
        return out;
    };
    // The sandbox's cheap coins (row 1 is ATOM); its coin with a spread of exactly 10 % (FIL),
    // the one with exactly 500 confirmations (KAVA) and BTC are not listed.
    const QStringList cheap{"BCH", "ATOM", "XTZ", "NEAR"};
    EXPECT_TRUE(w.StringGrid3->isVisibleTo(&w));
    // Every header is wide enough for its text, and every column lies inside the grid.
    QApplication::processEvents();
    QHeaderView* header = w.StringGrid3->horizontalHeader();
    for (int c = 0; c < 4; ++c) {
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), w.StringGrid3->viewport()->width()) << c;
    }
    EXPECT_EQ(listed(w), cheap);
    EXPECT_EQ(w.StringGrid3->item(1, 1)->text(), "0.0500  0000");
    // The row the investor selects, by a click or by keys, is selected again after the next pass.
    ASSERT_TRUE(testing_support::clickRow(w.StringGrid3, 0));
    ASSERT_TRUE(testing_support::key(w.StringGrid3, Qt::Key_Down));
    ASSERT_TRUE(testing_support::key(w.StringGrid3, Qt::Key_Down));
    w.RadioButton2->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return w.runningPasses() == 0; }));
    EXPECT_EQ(listed(w), cheap);
    EXPECT_EQ(w.StringGrid3->currentRow(), 2);
    EXPECT_EQ(w.StringGrid3->item(1, 1)->text(), "0.3858");   // 0.05 ATOM at 0.00009 BTC, BTC at 85957 EUR
    EXPECT_EQ(w.LayoutValues(), QStringList{"RB2"});

    // The same coins for an investor whose bank currency is USD.
    RInvestor dollars = *state.Investor.snapshot();
    dollars.BankCurrency = Encipher("USD");
    state.Investor.replace(dollars);
    TForm149 usd(state, database, caches);
    usd.Restore({"RB2"});
    usd.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return usd.runningPasses() == 0; }));
    EXPECT_EQ(usd.RadioButton2->text(), "in USD");
    EXPECT_EQ(listed(usd), cheap);
    EXPECT_EQ(usd.StringGrid3->item(1, 1)->text(), "0.4128");
    // Anything but "RB1" restores the bank-currency view.
    for (const QString& saved : {QString("RB1"), QString("RB7"), QString()}) {
        w.Restore({saved});
        EXPECT_EQ(w.RadioButton1->isChecked(), saved == "RB1") << saved.toStdString();
    }
}

} // namespace layout_test

namespace layout_test {


// A chart's read started before the investor changed what the chart shows
// (the meta-data coin, the candles' interval) answers only after the read
// of his new choice has shown: the chart keeps what that newer read showed.
TEST_F(ScreenLayout, AChartsLateAnswerNeverReplacesTheNewerOne) {
    struct Case {
        const char* name;
        std::function<void(TForm145&)> run;
    };
    const Case cases[] = {
        {"meta data: the coin changed while its curve and point were read",
         [&](TForm145& t) {
             // No hourly or minute pass of the window's own: the tab's passes alone.
             workers::SetTiming({600000, 600000, 600000});
             FloatingWindow::SetPeriods(600000, 600000, 600000);
             {   // the curve of TST: 240 points, every tenth drawn
                 auto second = database.NewConnection6();
                 ASSERT_TRUE(second);
                 db::Query make(second, QStringLiteral("create table Krivka_TST (xx integer, yy varchar(40))"));
                 make.exec();
                 for (int x = 1; x <= 240; ++x) {
                     db::Query add(second, QStringLiteral("insert into Krivka_TST (xx, yy) values (?, ?)"));
                     add.bindAll({x, QString::number(x * 3)});
                     add.exec();
                 }
             }
             auto* w = qobject_cast<TForm148*>(t.NewWindow(layout::Kind::MetaData));
             ASSERT_TRUE(w);
             w->ComboBox1->setCurrentText("ETH");
             ASSERT_EQ(w->ComboBox1->currentText(), "ETH");
             w->ComboBox1->addItem("TST");
             w->NumberBox1->setValue(10);
             w->PageControl1->setCurrentWidget(w->TabSheet1);
             ASSERT_TRUE(testing_support::waitUntil([&] {
                 return w->runningPasses() == 0 && w->Series1->data()->size() == 241 && w->Series2->data()->size() == 1;
             }));
             // The tab shown again reads ETH's curve, held; then TST chosen and read.
             testing_support::HeldStatement older(database, db::CurveTableName("ETH"), false);
             older.arm();
             testing_support::handled([&] { return w->TabSheet1Show(); });
             ASSERT_TRUE(testing_support::waitUntil([&] { return older.held(); }));
             w->ComboBox1->setCurrentText("TST");
             testing_support::handled([&] { return w->TabSheet1Show(); });
             // TST has no market: its point is none, on TST's axis.
             ASSERT_TRUE(testing_support::waitUntil([&] {
                 return w->runningPasses() == 1 && w->Series1->data()->size() == 25 && w->Series2->data()->isEmpty();
             }));
             EXPECT_EQ(w->Chart1->yAxis->label(), "TST-USD");
             older.release();
             ASSERT_TRUE(testing_support::waitUntil([&] { return w->runningPasses() == 0; }));
             EXPECT_EQ(w->Series1->data()->size(), 25) << "ETH's curve drawn under TST";
             EXPECT_TRUE(w->Series2->data()->isEmpty()) << "ETH's point drawn under TST";
             EXPECT_EQ(w->Chart1->yAxis->label(), "TST-USD");
         }},
        {"meta data: the coin changed while its point was read",
         [&](TForm145& t) {
             workers::SetTiming({600000, 600000, 600000});
             FloatingWindow::SetPeriods(600000, 600000, 600000);
             auto* w = qobject_cast<TForm148*>(t.NewWindow(layout::Kind::MetaData));
             ASSERT_TRUE(w);
             w->ComboBox1->setCurrentText("ETH");
             ASSERT_EQ(w->ComboBox1->currentText(), "ETH");
             w->PageControl1->setCurrentWidget(w->TabSheet1);
             ASSERT_TRUE(testing_support::waitUntil([&] { return w->runningPasses() == 0 && w->Series2->data()->size() == 1; }));
             // The tab shown again reads ETH's point, held by the exchange...
             testing_support::SandboxTrap hold = testing_support::SandboxTrap::hold();
             hold.method = "GET";
             const qsizetype armed = sandbox->requests().size();
             sandbox->setTrap(sandbox->path("markets/tickers"), hold);
             testing_support::handled([&] { return w->TabSheet1Show(); });
             ASSERT_TRUE(testing_support::waitUntil([&] { return sandbox->cameSince("markets/tickers", armed); }));
             sandbox->clearTraps();
             // ... while another coin is chosen and read: a coin with no market, no point.
             w->ComboBox1->addItem("TST");
             w->ComboBox1->setCurrentText("TST");
             testing_support::handled([&] { return w->TabSheet1Show(); });
             ASSERT_TRUE(testing_support::waitUntil([&] { return w->runningPasses() == 1 && w->Series2->data()->isEmpty(); }));
             EXPECT_EQ(w->Chart1->yAxis->label(), "TST-USD");
             sandbox->exchange().releaseHeld();
             ASSERT_TRUE(testing_support::waitUntil([&] { return w->runningPasses() == 0; }));
             EXPECT_TRUE(w->Series2->data()->isEmpty()) << "ETH's point drawn under TST";
             EXPECT_EQ(w->Chart1->yAxis->label(), "TST-USD");
         }},
        {"candle chart: the interval changed while a pass read the candles",
         [&](TForm145& t) {
             workers::SetTiming({5, 20, 5});
             FloatingWindow::SetPeriods(20, 20, 20);
             ASSERT_TRUE(sandbox->exchange().setCandles("ETH-BTC", "HOUR_1", hourlyCandles(40, "0.0359206")));
             ASSERT_TRUE(sandbox->exchange().setCandles("ETH-BTC", "DAY_1", hourlyCandles(30, "0.0412")));
             auto* chart = qobject_cast<TForm144*>(t.NewWindow(layout::Kind::Chart));
             ASSERT_TRUE(chart);
             ASSERT_EQ(chart->ComboBox2->currentText(), "HOUR_1");
             chart->PageControl1->setCurrentWidget(chart->TabSheet1);
             const QString hourly = candles::FormatPrice(0.0359206, "BTC") + " ETH-BTC";
             ASSERT_TRUE(testing_support::waitUntil([&] { return chart->runningLoads() == 0 && chart->Title->text() == hourly; }));
             const auto candleReadsSince = [&](qsizetype from) {
                 const auto all = sandbox->requests();
                 int n = 0;
                 for (qsizetype i = from; i < all.size(); ++i) n += all[i].path.contains(QLatin1String("/candles/")) ? 1 : 0;
                 return n;
             };
             // A pass of the hourly candles is held by the exchange...
             testing_support::SandboxTrap hold = testing_support::SandboxTrap::hold();
             hold.method = "GET";
             const qsizetype armed = sandbox->requests().size();
             sandbox->setTrap(sandbox->path("markets/eth-btc/candles/*"), hold);
             ASSERT_TRUE(testing_support::waitUntil([&] { return candleReadsSince(armed) > 0; }));
             sandbox->clearTraps();
             // ... while the investor chooses daily candles, which load.
             chart->PageControl1->setCurrentWidget(chart->TabSheet2);
             chart->ComboBox2->setCurrentText("DAY_1");
             chart->PageControl1->setCurrentWidget(chart->TabSheet1);
             const QString daily = candles::FormatPrice(0.0412, "BTC") + " ETH-BTC";
             ASSERT_TRUE(testing_support::waitUntil([&] { return chart->runningLoads() == 0 && chart->Title->text() == daily; }));
             ASSERT_EQ(chart->candles().size(), 30);
             // The hourly answer lands; the passes after it read daily candles.
             const qsizetype released = sandbox->requests().size();
             sandbox->exchange().releaseHeld();
             // (the loop applies a pass before it asks again)
             ASSERT_TRUE(testing_support::waitUntil([&] { return candleReadsSince(released) > 0; }));
             EXPECT_EQ(chart->candles().size(), 30) << "hourly candles merged into the daily chart";
             for (const CandlePoint& p : chart->candles()) EXPECT_DOUBLE_EQ(p.close, p.time == chart->candles().last().time ? 0.0412 : 0.031);
             EXPECT_EQ(chart->Title->text(), daily);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm145& t = bar();
        c.run(t);
        t.Close_Layout();
        FloatingWindow::SetPeriods(5000, 60000, 3600000);
        workers::SetTiming({});
    }
}

} // namespace layout_test
