// The market list both trading desks share, on plain controls over the
// seeded markets: opening, search and its "not found" reset, the quote and
// mode rings with the desk's hooks in order, the desk's market kept selected
// over a reload of the same size and its row as listed now handed to the
// desk at each step that keeps it, a failing read kept quiet or handed to
// the desk's guard, and the desk's market as the list's current row
// whoever changes the list (no desk can set it otherwise).
#include "free_trading_fixture.h"

#include "trading/market_list.h"
#include "trading/market_list_panel.h"
#include "trading/quick_trade_frame.h"
#include "platform/named_waits.h"
#include "platform/window_thread.h"
#include "support/threads.h"
#include "support/window_input.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <optional>
#include <type_traits>
#include <utility>

using namespace fttest;
using testing_support::fakes;

class MarketListPanelTest : public FreeTradingFixture {
protected:
    void SetUp() override {
        FreeTradingFixture::SetUp();
        build({});
    }
    void build(bool keepListOnError) {
        panel.reset();
        column = std::make_unique<QWidget>();
        tabs = trading::buildMarketListControls(column.get(), c, trading::MarketListLook::TextCaptions);
        trading::MarketListHost host;
        host.connected = [this] { return database.CheckConnection() == 1; };
        host.connection = [this] { return database.CON_4; };
        host.guard = [this](const std::function<void()>& step) {
            try {
                step();
            } catch (const db::DbError&) {
                hooks << QStringLiteral("error");
            }
        };
        // The desk's hooks, once the panel has set its market (the list's current row).
        host.selectFirst = [this] {
            hooks << QStringLiteral("select ") + sel.MarketName;
            hookReads();
        };
        host.select = [this] {
            hooks << QStringLiteral("chose ") + sel.MarketName;
            hookReads();
        };
        host.noMarket = [this](const QString& quote) { hooks << QStringLiteral("none of ") + quote; };
        // The desk's market kept: the tests that follow its row record what
        // the desk is handed.
        host.kept = [this] {
            const RDBMarket row = panel->currentRow();
            if (keptRecorded) hooks << QStringLiteral("kept %1 %2 %3").arg(sel.MarketName, row.c5, row.c4);
            hookReads();
        };
        // As the desks read the list again (the search, the mode ring): the
        // read begins now and answers when the test lets it (answerListRead).
        if (readsLikeTheDesks) host.readList = [this] { listRead = panel->beginRefresh(); };
        host.keepListOnError = keepListOnError;
        panel = std::make_unique<trading::MarketListPanel>(sel, c, std::move(host));
        panel->reset(true);
    }
    // A desk hook that reads the database on the window thread (the guard's
    // tests: where the desk's choice of a market reaches).
    void hookReads() {
        if (!hooksRead) return;
        db::Query q(database.CON_4, QStringLiteral("select 1"));
        q.exec();
    }
    // The list read begun last answers: read now, applied as the desk applies it.
    bool answerListRead() {
        if (!listRead) return false;
        const trading::MarketListPanel::ListRefresh refresh = *std::exchange(listRead, std::nullopt);
        return panel->applyRefresh(refresh, trading::MarketListPanel::readRefresh(database, refresh));
    }
    QStringList shown() const {
        QStringList out;
        for (const RDBMarket& r : panel->shownRows()) out << r.c2;
        return out;
    }

    trading::MarketSelection sel;
    trading::MarketListControls c;
    std::unique_ptr<QWidget> column;
    QTabWidget* tabs = nullptr;
    std::unique_ptr<trading::MarketListPanel> panel;
    QStringList hooks;
    bool keptRecorded = false;
    bool hooksRead = false;  // the hooks read on the window thread (hookReads)
    bool readsLikeTheDesks = false;  // the host reads the list again off the window thread
    std::optional<trading::MarketListPanel::ListRefresh> listRead;  // begun, not answered yet
};

TEST_F(MarketListPanelTest, OpensOnTheFirstRowAndSearchesWithItsReset) {
    const auto first = panel->open();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->c2, QStringLiteral("ADA"));
    EXPECT_EQ(hooks, QStringList{QStringLiteral("select ADA-BTC")});
    EXPECT_EQ(c.ControlList1->currentRow(), 0);
    EXPECT_EQ(sel.ControlListCount, c.ControlList1->count());
    EXPECT_EQ(tabs->count(), 3);

    c.Edit1->setText(QStringLiteral("dO"));
    c.Image20->click();
    EXPECT_EQ(shown(), (QStringList{"DOGE", "DOT"}));
    EXPECT_EQ(sel.MarketName, QStringLiteral("DOGE-BTC"));
    c.Edit1->setText(QStringLiteral("zz"));
    emit c.Edit1->returnPressed();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Cryptocurrency not found")});
    EXPECT_EQ(c.Edit1->text(), QString());
    EXPECT_EQ(shown().size(), 8);
    // Nothing found chose no other market: the desk keeps DOGE, listed again.
    EXPECT_EQ(panel->currentRow().c2, QStringLiteral("DOGE"));
    EXPECT_EQ(sel.MarketName, QStringLiteral("DOGE-BTC"));

    // The investor's row is the desk's market.
    c.ControlList1->setCurrentRow(3);
    const QString chosen = panel->currentRow().c2;
    EXPECT_EQ(hooks.last(), QStringLiteral("chose ") + chosen + QStringLiteral("-BTC"));
    // A reload of the same size keeps the row and runs no selection anew.
    hooks.clear();
    EXPECT_TRUE(panel->Print_Markets());
    EXPECT_EQ(c.ControlList1->currentRow(), 3);
    EXPECT_TRUE(hooks.isEmpty());

    // Rows of the same number in another order: the desk's market stays the
    // selected row, wherever it is now.
    const QString markets = db::Schema::physicalName(QStringLiteral("Markets"));
    QSqlQuery rename(fixture->open());
    ASSERT_TRUE(rename.exec(QStringLiteral("UPDATE %1 SET c2='AAA' WHERE c2='%2' AND c3='BTC'").arg(markets, shown().last())));
    EXPECT_TRUE(panel->Print_Markets());
    EXPECT_EQ(panel->currentRow().c2, chosen);
    EXPECT_EQ(c.ControlList1->currentRow(), 4);
    EXPECT_EQ(sel.ControlListPosition, 4);
    EXPECT_TRUE(hooks.isEmpty());
    // The desk's market no longer listed: the row at its place is selected anew.
    ASSERT_TRUE(rename.exec(QStringLiteral("UPDATE %1 SET c2='ZZZ' WHERE c2='%2' AND c3='BTC'").arg(markets, chosen)));
    EXPECT_TRUE(panel->Print_Markets());
    EXPECT_EQ(c.ControlList1->currentRow(), 4);
    EXPECT_EQ(hooks, QStringList{QStringLiteral("select ") + panel->currentRow().c2 + QStringLiteral("-BTC")});
    EXPECT_EQ(sel.marketBaseCurrency, panel->currentRow().c2);
}

// "Search ..." is the box's placeholder: clicked and typed into, the box
// holds what was typed and searches that.
TEST_F(MarketListPanelTest, TheSearchBoxHoldsWhatIsTyped) {
    panel->open();
    EXPECT_EQ(c.Edit1->text(), QString());
    EXPECT_EQ(c.Edit1->placeholderText(), trading::kSearchPlaceholder);
    auto* layout = new QVBoxLayout(column.get());
    layout->addWidget(tabs);
    column->resize(400, 120);
    column->show();
    ASSERT_TRUE(testing_support::clickTab(tabs, 1));
    ASSERT_TRUE(testing_support::click(c.Edit1));
    ASSERT_TRUE(testing_support::type(c.Edit1, QStringLiteral("dot")));
    ASSERT_TRUE(testing_support::key(c.Edit1, Qt::Key_Return));
    EXPECT_EQ(c.Edit1->text(), QStringLiteral("dot"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("DOT")});
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty()) << fakes().dialogs.texts().join('|').toStdString();
    // Cleared: every market again, the placeholder shown.
    c.Image22->click();
    EXPECT_EQ(c.Edit1->text(), QString());
    EXPECT_EQ(shown().size(), 8);
}

TEST_F(MarketListPanelTest, RingsRunTheDeskHooksAroundTheNewList) {
    // The mode ring reads the list as the desks do: off the window thread.
    readsLikeTheDesks = true;
    build(false);
    panel->open();
    c.Edit1->setText(QStringLiteral("et"));
    testing_support::handled([&] { return panel->Image20Click(); });
    ASSERT_EQ(shown(), QStringList{QStringLiteral("ETH")});
    hooks.clear();
    c.Image27->click();  // next of BTC: the search is reset, the list read for ETH
    EXPECT_EQ(c.Label93->text(), QStringLiteral("ETH"));
    EXPECT_EQ(c.Edit1->text(), QString());
    EXPECT_EQ(shown(), (QStringList{"ADA", "LTC"}));
    EXPECT_EQ(hooks, QStringList{QStringLiteral("select ADA-ETH")});
    EXPECT_EQ(sel.MarketName, QStringLiteral("ADA-ETH"));
    EXPECT_EQ(c.ControlList1->currentRow(), 0);
    c.Image47->click();
    EXPECT_EQ(c.Label93->text(), QStringLiteral("BTC"));

    c.Image48->click();  // next mode
    EXPECT_EQ(c.Label21->text(), QStringLiteral("Withdrawable"));
    c.Image49->click();
    c.Image49->click();
    EXPECT_EQ(c.Label21->text(), QStringLiteral("All"));
    EXPECT_EQ(c.ComboBox1->currentIndex(), int(trading::ListMode::All));
}

// A quote that lists no market (USD for the demo's EUR list) leaves none
// chosen, never the market of the quote before; the next list read selects
// its first row anew.
TEST_F(MarketListPanelTest, AQuoteWithoutMarketsLeavesNoneChosen) {
    readsLikeTheDesks = true;  // the mode ring reads as the desks' does
    build(false);
    panel->open();
    c.Image47->click();  // previous of BTC: USD
    ASSERT_EQ(c.Label93->text(), QStringLiteral("USD"));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(hooks.last(), QStringLiteral("none of USD"));
    EXPECT_TRUE(sel.marketBaseCurrency.isEmpty());
    EXPECT_TRUE(sel.MarketName.isEmpty());
    EXPECT_EQ(sel.ControlListCount, -1);
    c.Image48->click();  // the mode "Withdrawable": USD lists markets now
    ASSERT_TRUE(answerListRead());
    EXPECT_EQ(hooks.last(), QStringLiteral("select BTC-USD"));
}

TEST_F(MarketListPanelTest, AFailingReadKeepsTheListOrGoesToTheGuard) {
    readsLikeTheDesks = true;  // the mode ring reads as the desks' does
    build(false);
    panel->open();
    const QStringList before = shown();
    QSqlQuery drop(fixture->open());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE ") + db::Schema::physicalName(QStringLiteral("Markets"))));
    hooks.clear();
    // The mode ring's read (off the window thread, as the desks read it) fails:
    // the list stays as it was.
    c.Image48->click();
    EXPECT_FALSE(answerListRead());
    EXPECT_TRUE(hooks.isEmpty());
    EXPECT_EQ(shown(), before);
    readsLikeTheDesks = false;

    build(true);
    hooks.clear();
    EXPECT_FALSE(panel->Print_Markets());
    c.Image20->click();
    EXPECT_TRUE(hooks.isEmpty());
    EXPECT_TRUE(shown().isEmpty());  // a new panel that never read
}

// A new quote whose list cannot be read never names the old rows with it:
// the previous quote stays (ring, caption, selection and the desk's captions),
// whether the desk keeps failing reads quiet or hands them to its guard.
TEST_F(MarketListPanelTest, AQuoteWhoseListCannotBeReadLeavesThePreviousQuote) {
    const QString markets = db::Schema::physicalName(QStringLiteral("Markets"));
    for (const bool keepListOnError : {false, true}) {
        SCOPED_TRACE(keepListOnError);
        build(keepListOnError);
        ASSERT_TRUE(panel->open());
        const QStringList before = shown();
        QSqlQuery gone(fixture->open());
        ASSERT_TRUE(gone.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(markets)));
        hooks.clear();
        c.Image27->click();  // next quote: ETH
        EXPECT_EQ(c.Label93->text(), QStringLiteral("BTC"));
        EXPECT_EQ(c.ComboBox4->currentText(), QStringLiteral("BTC"));
        EXPECT_EQ(sel.marketQuoteCurrency, QStringLiteral("BTC"));
        EXPECT_EQ(sel.MarketName, QStringLiteral("ADA-BTC"));
        EXPECT_EQ(shown(), before);
        // The desk keeps its market: no hook but the guard's.
        EXPECT_EQ(hooks, keepListOnError ? QStringList() : QStringList{QStringLiteral("error")});

        // Opening on a quote that cannot be read shows no rows of another.
        c.Image27->click();
        panel->reset(false);
        c.ComboBox4->setCurrentIndex(1);
        if (keepListOnError) {
            EXPECT_FALSE(panel->open());
        } else {
            EXPECT_THROW(panel->open(), db::DbError);
        }
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_EQ(c.ControlList1->count(), 0);
        EXPECT_TRUE(sel.MarketName.isEmpty()) << "a market of a list not read";
        EXPECT_EQ(hooks.last(), QStringLiteral("none of "));
        QSqlQuery back(fixture->open());
        ASSERT_TRUE(back.exec(QStringLiteral("ALTER TABLE %1_gone RENAME TO %1").arg(markets)));
    }
}

// A step that lists the desk's market again keeps it and hands the desk its
// row as listed now (MarketListHost::kept), which the service changed
// meanwhile: set offline, online again with a new minimum, the minimum
// raised once more. The search, its reset and the quote's list read again
// each keep ADA-BTC, the first row. The search and its reset filter the rows
// read at once and read the list again as the desks do (off the window
// thread): its answer hands the desk the row as listed now.
TEST_F(MarketListPanelTest, AStepThatKeepsTheMarketHandsTheDeskItsRowAsListedNow) {
    keptRecorded = true;
    readsLikeTheDesks = true;
    build(false);
    ASSERT_TRUE(panel->open());
    ASSERT_EQ(sel.MarketName, QStringLiteral("ADA-BTC"));
    const QString markets = db::Schema::physicalName(QStringLiteral("Markets"));
    const struct Step {
        const char* name;
        const char* status;
        const char* minimum;
        std::function<void()> run;
    } steps[] = {
        {"a search that lists it", "OFFLINE", "10",
         [&] {
             c.Edit1->setText(QStringLiteral("ad"));
             c.Image20->click();
         }},
        {"the search reset", "online", "500", [&] { c.Image22->click(); }},
        {"the quote's list read again", "online", "750", [&] { testing_support::handled([&] { return panel->ComboBox4Change(); }); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QSqlQuery change(fixture->open());
        ASSERT_TRUE(change.prepare(QStringLiteral("UPDATE %1 SET c5=?, c4=? WHERE c1='ADA-BTC'").arg(markets)));
        change.addBindValue(QString::fromLatin1(step.status));
        change.addBindValue(QString::fromLatin1(step.minimum));
        ASSERT_TRUE(change.exec());
        hooks.clear();
        step.run();
        if (listRead) EXPECT_TRUE(answerListRead());
        EXPECT_EQ(sel.MarketName, QStringLiteral("ADA-BTC"));
        // Kept at each turn (never selected anew), and last handed the row as listed now.
        ASSERT_FALSE(hooks.isEmpty());
        for (const QString& hook : std::as_const(hooks)) EXPECT_TRUE(hook.startsWith(QStringLiteral("kept ADA-BTC "))) << hook.toStdString();
        EXPECT_EQ(hooks.last(), QStringLiteral("kept ADA-BTC %1 %2").arg(QString::fromLatin1(step.status),
                                                                         QString::fromLatin1(step.minimum)));
    }
}

// A desk's market is the list's current row, set by the panel alone: no desk
// (and no window written later that shows the list) can assign it, so every
// change of its market passes through the panel; a change of the list's rows
// made by other code than the panel is followed too: its current row
// removed, or the list emptied, leaves the desk no market.
template <class Desk>
constexpr bool marketAssignable() {
    using D = Desk&;
    return std::is_assignable_v<decltype((std::declval<D>().marketQuoteCurrency)), QString> ||
           std::is_assignable_v<decltype((std::declval<D>().marketBaseCurrency)), QString> ||
           std::is_assignable_v<decltype((std::declval<D>().MarketName)), QString> ||
           std::is_assignable_v<decltype((std::declval<D>().ControlListPosition)), int> ||
           std::is_assignable_v<decltype((std::declval<D>().ControlListCount)), int> ||
           std::is_copy_assignable_v<trading::MarketSelection>;
}
static_assert(!marketAssignable<trading::MarketSelection>());
static_assert(!marketAssignable<TForm77>());
static_assert(!marketAssignable<TFrame162>());

TEST_F(MarketListPanelTest, TheDesksMarketIsTheListsCurrentRowWhoeverChangesTheList) {
    ASSERT_TRUE(panel->open());
    ASSERT_EQ(sel.MarketName, QStringLiteral("ADA-BTC"));
    // Other code removes the current row: no market, the desk is told once.
    hooks.clear();
    delete c.ControlList1->takeItem(0);
    ASSERT_TRUE(waitUntil([&] { return !hooks.isEmpty(); }, 2000));
    EXPECT_EQ(hooks, QStringList{QStringLiteral("none of ")});
    EXPECT_TRUE(sel.MarketName.isEmpty());
    EXPECT_TRUE(sel.marketBaseCurrency.isEmpty());
    EXPECT_TRUE(panel->currentRow().c2.isEmpty());
    // A reload lists them again: its first row.
    EXPECT_TRUE(panel->Print_Markets());
    EXPECT_EQ(hooks.last(), QStringLiteral("select ADA-BTC"));
    // The list emptied by other code.
    hooks.clear();
    c.ControlList1->clear();
    ASSERT_TRUE(waitUntil([&] { return !hooks.isEmpty(); }, 2000));
    EXPECT_EQ(hooks, QStringList{QStringLiteral("none of ")});
    EXPECT_TRUE(sel.MarketName.isEmpty());
}

// The desk's choice of a market (its named wait, platform::WaitFor::MarketChoice)
// covers the investor's choice of a row or of a quote and nothing else that
// changes the list: a desk hook that read on the window thread at a list
// pass, a search or its reset would be kept, naming the event that ran it.
TEST_F(MarketListPanelTest, TheDesksMarketChoiceCoversTheInvestorsChoiceOfARowOrAQuoteOnly) {
    readsLikeTheDesks = true;
    build(false);
    auto* layout = new QVBoxLayout(column.get());
    layout->addWidget(c.ControlList1, 1);
    layout->addWidget(tabs);
    column->resize(320, 480);
    column->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    ASSERT_TRUE(panel->open());
    hooksRead = true;
    keptRecorded = true;
    const QString read = QStringLiteral(": a database statement: select 1");
    // The list read again by a pass off the window thread, its answer handed over.
    const auto listPass = [this] {
        const std::optional<trading::MarketListPanel::ListRefresh> refresh = panel->beginRefresh();
        ASSERT_TRUE(refresh);
        bool applied = false;
        QThread* pass = testing_support::startThread([&] {
            const trading::MarketListPanel::RefreshRows answer = trading::MarketListPanel::readRefresh(database, *refresh);
            platform::PostToWindowThread([&, answer] {
                panel->applyRefresh(*refresh, answer);
                applied = true;
            });
        });
        pass->setObjectName(QStringLiteral("TListPass"));
        EXPECT_TRUE(waitUntil([&] { return applied; }, 10000));
        EXPECT_TRUE(testing_support::joinThread(pass));
    };
    const struct Case {
        const char* name;
        std::function<void()> act;
        QString keptFrom;  // the event the hook's read is kept in; empty: none kept
    } cases[] = {
        {"the investor's click on a row", [&] { testing_support::clickRow(c.ControlList1, 2); }, {}},
        {"the quote ring", [&] { testing_support::click(c.Image27); }, {}},
        {"a list pass", listPass, QStringLiteral("a hand-off from TListPass")},
        {"a search",
         [&] {
             testing_support::clickTab(tabs, 1);
             testing_support::retype(c.Edit1, QStringLiteral("a"));
             testing_support::key(c.Edit1, Qt::Key_Return);
         },
         QStringLiteral("a KeyPress to ListTabs.")},
        {"the search's reset", [&] { testing_support::click(c.Image22); }, QStringLiteral("a MouseButtonRelease to ListTabs.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platform::takeReadsOutsideNamedWaits();
        hooks.clear();
        k.act();
        EXPECT_FALSE(hooks.isEmpty()) << "no hook of the desk ran";
        const QStringList kept = platform::takeReadsOutsideNamedWaits();
        if (k.keptFrom.isEmpty()) {
            EXPECT_EQ(kept, QStringList{});
            continue;
        }
        EXPECT_FALSE(kept.isEmpty());
        for (const QString& line : kept) {
            EXPECT_TRUE(line.startsWith(k.keptFrom)) << line.toStdString();
            EXPECT_TRUE(line.endsWith(read)) << line.toStdString();
        }
    }
    hooksRead = false;
    keptRecorded = false;
}
