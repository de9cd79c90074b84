// The quick-trade frame against the sandbox exchange, as each host opens it:
// the opening steps and their refusals, requests signed with the host's pair,
// open orders of every market with cancel, the market order, per-member
// logs, the self-stop, the monthly-fee stop, a failing market query and the
// host's closing.
#include "free_trading_fixture.h"

#include "core/busy_window.h"
#include "trading/order_progress_window.h"
#include "trading/order_window.h"
#include "trading/daily_candle_frame.h"
#include "trading/quick_trade_frame.h"
#include "support/window_input.h"

#include <QBoxLayout>

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace fttest;
using testing_support::fakes;

namespace {

// Each test drives one TFrame162 the way a host would: the fixture gives it a second sandbox
// account, open() configures it for a member name and runs the opening steps, and the test then
// clicks, types or calls the timer handlers by hand. Results are read from the frame's widgets,
// the requests the exchange recorded, the log and the recorded dialogs. Modal windows never wait
// for a user, because a handler set in SetUp steps the order window and answers for it. Reads
// finish off the window thread, so landed() has to run before their results are checked.
const QString kCaKey = QStringLiteral("ca-key-0002");
const QString kCaSecret = QStringLiteral("ca-secret-0002");

Decimal qdec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

} // namespace

// The hooks given to the frame read and count through the fixture's own fields, so a test can
// change cardActive after opening and the next tick sees it, without configuring the frame again.
class QuickTradeFrameTest : public FreeTradingFixture {
protected:
    // The order matters: the account and its orders must be on the exchange, and the investor must
    // hold the wrapped keys, before any test calls open(), which passes those keys on.
    void SetUp() override {
        FreeTradingFixture::SetUp();
        ex.addAccount(kCaKey, kCaSecret, {{"BTC", "0.05"}, {"ETH", "1"}, {"EUR", "2400"}});
        // The three orders lie in different markets and none is in ADA-BTC, the market the frame
        // opens with, so a list limited to the chosen market would come out empty. The LTC order
        // is half filled, 1 of 2, to give a fill other than 0.
        const QByteArray orders = R"({"openOrders": [
            {"market": "ETH-BTC", "direction": "BUY", "type": "LIMIT", "quantity": "1", "fill": "0", "limit": "0.03", "daysAgo": 2},
            {"market": "LTC-BTC", "direction": "SELL", "type": "LIMIT", "quantity": "2", "fill": "1", "limit": "0.002", "daysAgo": 1},
            {"market": "BTC-EUR", "direction": "SELL", "type": "LIMIT", "quantity": "0.01", "fill": "0", "limit": "99000", "daysAgo": 1}]})";
        // An empty string is what counts as loaded here; any text returned stops the setup.
        ASSERT_EQ(ex.exchange().loadAccountState(kCaKey, QJsonDocument::fromJson(orders).object()), QString());
        state.Options.update([](ROptions& o) { o.TradeTimeLock = 30; });
        setInvestor([](RInvestor& r) {
            // One hour (3,600,000 ms) before the fake clock, far past the 30 second lock, so the
            // lock does not refuse the order a test places.
            r.TradeTimeStamp = fakes().clock.read().later(-3600000);
            // The investor holds the pair wrapped with its own prefix. The tests compare the
            // Api-Key header with the plain kCaKey, so they also prove the frame unwraps it before
            // signing.
            r.AK_CA_ReadTrade = WrapKey(r.prefix, kCaKey);
            r.SC_CA_ReadTrade = WrapKey(r.prefix, kCaSecret);
        });
        // Stands in for running a modal window. The order window is shown and given the single
        // tick on which it sends, then Accepted is returned whatever its own result is. The pop-up
        // is not run; only its text is kept for the test.
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            modals << d->objectName();
            if (auto* w = qobject_cast<OrderWindow*>(d)) {
                testing_support::asOpening([&] { return w->FormShow(); });
                testing_support::handled([&] { return w->Timer1Timer(); });
            }
            if (auto* p = qobject_cast<TForm107*>(d)) popupText = p->Label2->text();
            return int(QDialog::Accepted);
        });
        frame = std::make_unique<TFrame162>();
        frame->setEnvironment(&forms, &database);
        frame->traderCardActive = [this] { return cardActive; };
        frame->hostBalanceCard = [this] { ++balanceCards; };
    }
    // The frame goes first: it was given pointers to the forms and the database, and its hooks
    // capture this fixture, so it must not outlive what the base class takes down.
    void TearDown() override {
        frame.reset();
        FreeTradingFixture::TearDown();
    }
    // Plays the host's part and returns whether the opening went through. The investor is read
    // afresh at each call, so a setInvestor() made before it counts. Without a gate the host
    // itself has no reason to refuse. Calling it again reuses the same frame under another member
    // name.
    bool open(const QString& member, std::function<QString()> gate = {}) {
        frame->configure(member);
        const auto inv = state.Investor.snapshot();
        TraderCardOpening o;
        o.database = &database;
        o.hostGate = std::move(gate);
        o.ak = inv->AK_CA_ReadTrade;
        o.sc = inv->SC_CA_ReadTrade;
        // The host shows its Trader card: the frame shows.
        o.showCard = [this] {
            ++cardsShown;
            frame->show();
        };
        const bool opened = openTraderCard(*frame, o);
        // Runs after a refusal too, so a test that expects nothing to happen looks only once
        // pending reads are in.
        landed();
        return opened;
    }
    // Keeps the requests whose signature the exchange examined, which leaves out the public market
    // reads. It says nothing of whether the signature was valid; the status of the answer shows
    // that.
    QList<testing_support::SandboxRequest> signedRequests() const {
        QList<testing_support::SandboxRequest> out;
        for (const auto& r : ex.requests())
            if (r.signatureChecked) out << r;
        return out;
    }

    std::unique_ptr<TFrame162> frame;
    bool cardActive = true;
    int balanceCards = 0, cardsShown = 0;
    QString popupText;
};

TEST_F(QuickTradeFrameTest, OpensWithTheHostsPairAndListsOrdersOfEveryMarket) {
    QStringList charted;
    // The default filler is static and must be in place before open(), since the first market is
    // charted during the opening. Only calls for this frame's daily slot are noted.
    TFrame162::setDefaultDailyChartFiller([&](QWidget* slot, const QString& market, const std::optional<TCandles>&) {
        if (slot == frame->DailySlot) charted << market;
    });
    ASSERT_TRUE(open(QStringLiteral("Frame1591")));
    // Taken back at once, because the filler captures local variables by reference and would
    // otherwise outlive them in later tests.
    TFrame162::setDefaultDailyChartFiller(nullptr);
    // value(0) gives an empty string when nothing was charted, so the check fails cleanly instead
    // of reading past the end of the list.
    EXPECT_EQ(charted.value(0), QStringLiteral("ADA-BTC"));
    EXPECT_EQ(cardsShown, 1);
    EXPECT_EQ(frame->Priznak_Glob, QStringLiteral("form112"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Swap balance - Trader card active")));
    EXPECT_TRUE(frame->Timer1->isActive());
    EXPECT_TRUE(frame->Timer2->isActive());
    EXPECT_EQ(frame->marketQuoteCurrency, QStringLiteral("BTC"));
    EXPECT_EQ(frame->ControlList1->currentRow(), 0);
    EXPECT_EQ(frame->MarketName, QStringLiteral("ADA-BTC"));
    EXPECT_EQ(frame->Label1->text(), QStringLiteral("ADA-BTC"));
    EXPECT_EQ(frame->Ticket->Label42->text(), QStringLiteral("BTC"));  // the quote alone for this member
    EXPECT_EQ(frame->Ticket->Label44->text(), FormatFixed(qdec("0.05"), 8));
    EXPECT_EQ(frame->Ticket->TimeInForce, QStringLiteral("IMMEDIATE_OR_CANCEL"));
    // Every signed request carries the host's key.
    const auto requests = signedRequests();
    ASSERT_FALSE(requests.isEmpty());
    for (const auto& r : requests) EXPECT_EQ(QString::fromLatin1(r.header("Api-Key")), kCaKey) << r.path.toStdString();
    // Open orders of every market, six columns.
    ASSERT_EQ(frame->StringGrid1->rowCount(), 3);
    EXPECT_EQ(frame->StringGrid1->columnCount(), 6);
    QStringList markets;
    for (int r = 0; r < 3; ++r) markets << frame->StringGrid1->item(r, 1)->text();
    EXPECT_EQ(markets, (QStringList{QStringLiteral("ETH-BTC"), QStringLiteral("LTC-BTC"), QStringLiteral("BTC-EUR")}));
    // Row 1 is the LTC order: 1 filled of 2 gives 50 %.
    EXPECT_EQ(frame->StringGrid1->item(1, 5)->text(), QStringLiteral("50 %"));
    EXPECT_EQ(frame->OpenOrder_UUID.Count(), 3);

    // Cancel the selected order; the refresh log of this member.
    frame->StringGrid1->setCurrentCell(1, 0);
    // OpenOrder_UUID runs parallel to the grid rows, so index 1 is the order selected in row 1. It
    // is copied before the click because the cancel reloads both lists.
    const QString uuid = frame->OpenOrder_UUID[1];
    frame->cancelEntry.caption->click();
    landed();
    EXPECT_EQ(frame->StringGrid1->rowCount(), 2);
    EXPECT_TRUE(ex.exchange().openOrders(kCaKey).size() == 2);
    EXPECT_EQ(ex.lastRequest().header("Api-Key"), kCaKey.toLatin1());
    EXPECT_TRUE(logged.contains(QStringLiteral("Swap balance - Trade card - Cancel selected open order command")));
    frame->refreshEntry.caption->click();
    landed();
    EXPECT_TRUE(logged.contains(QStringLiteral("Swap balance - Trade card - Refresh command")));
    EXPECT_FALSE(frame->OpenOrder_UUID.Items().contains(uuid));
}

// Three refusals in a row on one frame: offline, the host's gate, an unverified investor. None may
// show the card, so cardsShown is still 0 at the end.
TEST_F(QuickTradeFrameTest, HostGatesAndOffline) {
    fakes().internet.setOnline(false);
    EXPECT_FALSE(open(QStringLiteral("Frame1601")));
    // Being offline refuses without a message from the frame, unlike the two refusals below.
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    EXPECT_EQ(cardsShown, 0);
    fakes().internet.setOnline(true);

    EXPECT_FALSE(open(QStringLiteral("Frame1591"), [] { return QStringLiteral("You confirmed request. Can not trade funds"); }));
    // The gate's text is shown as it stands, and it is the only message so far, which also
    // confirms that the offline attempt left none behind.
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("You confirmed request. Can not trade funds")});
    EXPECT_FALSE(frame->Timer1->isActive());

    setInvestor([](RInvestor& r) { r.IsVerified.clear(); });
    EXPECT_FALSE(open(QStringLiteral("Frame1571")));
    EXPECT_EQ(fakes().dialogs.texts().last(), QStringLiteral("Your account is not verificated. Can not continue."));
    EXPECT_EQ(cardsShown, 0);
}

TEST_F(QuickTradeFrameTest, MarketOrderWithTheHostsPair) {
    ASSERT_TRUE(open(QStringLiteral("Frame1601")));
    // Looks the row up by coin instead of fixing its number, so the list's order may change. With
    // no such coin, -1 selects no row and the market check below fails.
    frame->ControlList1->setCurrentRow([&] {
        for (int i = 0; i < frame->shownRows().size(); ++i)
            if (frame->shownRows()[i].c2 == QLatin1String("ETH")) return i;
        return -1;
    }());
    // The desk's choice of that market, as the list's row choice runs it.
    testing_support::handled([&] { const platform::NamedWait choice(platform::WaitFor::MarketChoice); frame->ControlList1ItemClick(); });
    ASSERT_EQ(frame->MarketName, QStringLiteral("ETH-BTC"));
    frame->Ticket->buy.caption->click();
    EXPECT_TRUE(logged.contains(QStringLiteral("Deposit distribution - Set BUY command")));
    EXPECT_EQ(frame->Ticket->mode(), OrderTicket::AmountMode::Quantity);
    // A committed amount typed over without Enter: the typed one is sent.
    frame->show();
    QLineEdit* amount = frame->Ticket->NumberBox2;
    QTest::mouseClick(amount, Qt::LeftButton);
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QStringLiteral("0.05"));
    QTest::keyClick(amount, Qt::Key_Return);
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QStringLiteral("0.03"));
    EXPECT_TRUE(frame->Ticket->trade.isEnabled());
    EXPECT_EQ(frame->Ticket->Label45->text(), FormatFixed(qdec("1"), 8));
    QTest::mouseClick(frame->Ticket->trade.caption, Qt::LeftButton);
    const auto last = ex.requests();
    testing_support::SandboxRequest post;
    // Other requests, such as the reload of the open orders, may follow the order, so the last
    // POST is picked out rather than the last request.
    for (const auto& r : last)
        if (r.method == "POST") post = r;
    ASSERT_EQ(post.status, 201) << post.body.constData();
    EXPECT_EQ(QString::fromLatin1(post.header("Api-Key")), kCaKey);
    const QJsonObject body = QJsonDocument::fromJson(post.body).object();
    EXPECT_EQ(body.value(QStringLiteral("type")).toString(), QStringLiteral("MARKET"));
    EXPECT_EQ(body.value(QStringLiteral("timeInForce")).toString(), QStringLiteral("IMMEDIATE_OR_CANCEL"));
    EXPECT_FALSE(body.contains(QStringLiteral("limit")));
    EXPECT_EQ(body.value(QStringLiteral("quantity")).toString(), QStringLiteral("0.03"));
    EXPECT_EQ(popupText, QStringLiteral("bought"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Deposit distribution - TRADE command")));
    EXPECT_TRUE(frame->Ticket->amount().isZero());
    EXPECT_FALSE(frame->Ticket->trade.isEnabled());
    // After the order the frame reloads its open orders only; the coin
    // balance follows the account with the daily information, at the
    // 60-second tick.
    EXPECT_EQ(frame->Ticket->Label45->text(), FormatFixed(qdec("1"), 8));
    testing_support::handled([&] { return frame->Timer2Timer(); });
    landed();
    // The 0.03 bought is added to the 1 ETH held at the start; had the overwritten 0.05 been sent,
    // this would read 1.05.
    EXPECT_EQ(frame->Ticket->Label45->text(), FormatFixed(qdec("1.03"), 8));
}

// Opens one frame under three member names in turn, because whether a tick stops the timers
// depends on the member. cardActive is set back to true before each opening, so each case starts
// from a shown card.
TEST_F(QuickTradeFrameTest, SelfStopAndMonthlyFeeStop) {
    // Safe box: after its host left the Trader card, the next tick stops the timers.
    ASSERT_TRUE(open(QStringLiteral("Frame1571")));
    EXPECT_EQ(frame->Ticket->Label42->text(), QStringLiteral("Available BTC for buying"));
    cardActive = false;
    testing_support::handled([&] { return frame->Timer1Timer(); });
    EXPECT_FALSE(frame->Timer1->isActive());
    EXPECT_FALSE(frame->Timer2->isActive());
    // Swap balance does not stop itself.
    cardActive = true;
    ASSERT_TRUE(open(QStringLiteral("Frame1591")));
    cardActive = false;
    testing_support::handled([&] { return frame->Timer1Timer(); });
    EXPECT_TRUE(frame->Timer1->isActive());

    // Consumer account with the fee unpaid: the 60-second tick stops and shows the balance card.
    cardActive = true;
    ASSERT_TRUE(open(QStringLiteral("Frame1621")));
    // Set after the opening, so that it is the tick that meets the unpaid fee and not the opening
    // steps.
    setInvestor([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); });
    fakes().dialogs.clear();
    testing_support::handled([&] { return frame->Timer2Timer(); });
    EXPECT_FALSE(frame->Timer1->isActive());
    EXPECT_EQ(balanceCards, 1);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Monthly fee not paid")});
}

TEST_F(QuickTradeFrameTest, AFailingMarketQueryLeavesTheFrameUsable) {
    QSqlQuery drop(fixture->open());
    // Dropping the table makes the market query itself fail, which differs from a query that finds
    // no rows. The opening must still succeed, with one message, the list and search box enabled
    // and the timers running.
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE ") + db::Schema::physicalName(QStringLiteral("Markets"))));
    ASSERT_TRUE(open(QStringLiteral("Frame1601")));
    EXPECT_EQ(fakes().dialogs.messages().size(), 1);
    EXPECT_TRUE(frame->ControlList1->isEnabled());
    EXPECT_TRUE(frame->Edit1->isEnabled());
    EXPECT_TRUE(frame->Timer1->isActive());
    EXPECT_FALSE(forms.get<TForm58>()->isVisible());
}

// The 60-second tick keeps its errors to itself, also those of the market
// selection a changed list runs: no message, the frame usable, the next tick normal.
TEST_F(QuickTradeFrameTest, AFailingTickSaysNothingAndTheNextOneRuns) {
    ASSERT_TRUE(open(QStringLiteral("Frame1601")));
    bool failing = true;
    int charted = 0;
    // Replaced after the opening, so the chart drawn then is not counted. The throw comes before
    // the counter, so charted counts only fills that succeeded.
    frame->fillDailyChart = [&](QWidget*, const QString&, const std::optional<TCandles>&) {
        if (failing) throw std::runtime_error("The daily candles could not be read");
        ++charted;
    };
    // A market less: the tick selects the first row anew.
    QSqlQuery less(fixture->open());
    // The tick runs a market selection only when the list has changed; removing DOT-BTC causes
    // that change and so leads the tick into the throwing filler.
    ASSERT_TRUE(less.exec(QStringLiteral("DELETE FROM %1 WHERE c2='DOT' AND c3='BTC'")
                              .arg(db::Schema::physicalName(QStringLiteral("Markets")))));
    fakes().dialogs.clear();
    testing_support::handled([&] { return frame->Timer2Timer(); });
    landed();
    EXPECT_TRUE(fakes().dialogs.messages().isEmpty()) << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(frame->ControlList1->isEnabled());
    EXPECT_TRUE(frame->Edit1->isEnabled());
    EXPECT_TRUE(frame->Timer1->isActive());
    EXPECT_TRUE(frame->Timer2->isActive());
    EXPECT_FALSE(forms.get<TForm58>()->isVisible());
    failing = false;
    testing_support::handled([&] { return frame->Timer2Timer(); });
    landed();
    // The list did not change again, yet the chart is filled once: the selection that failed in
    // the first tick is made up for by the next one.
    EXPECT_EQ(charted, 1);
    EXPECT_TRUE(fakes().dialogs.messages().isEmpty());
    // A selection of its own still says why it failed.
    failing = true;
    frame->ControlList1->setCurrentRow(1);  // a move to another row runs the selection
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("The daily candles could not be read")});
    EXPECT_TRUE(frame->Timer2->isActive());
}

// Two separate checks: closing the host's window stops both timers, and each chart toggle swaps
// which of two columns has a maximum width of 480 and which has 0.
TEST_F(QuickTradeFrameTest, ClosingTheHostStopsTheTimersAndTheChartToggles) {
    QWidget host;
    frame->setParent(&host);
    host.show();
    ASSERT_TRUE(open(QStringLiteral("Frame1601")));
    EXPECT_TRUE(frame->Timer2->isActive());
    host.close();
    EXPECT_FALSE(frame->Timer1->isActive());
    EXPECT_FALSE(frame->Timer2->isActive());
    // The frame belongs to the fixture's unique_ptr, but a Qt parent deletes its children. Without
    // this, host would delete the frame at the end of the test and TearDown would delete it again.
    frame->setParent(nullptr);

    EXPECT_EQ(frame->TicketColumn->maximumWidth(), 480);
    testing_support::handled([&] { return frame->Image38Click(); });
    EXPECT_EQ(frame->TicketColumn->maximumWidth(), 0);
    EXPECT_EQ(frame->ChartColumn->maximumWidth(), 480);
    testing_support::handled([&] { return frame->Image38Click(); });
    EXPECT_EQ(frame->TicketColumn->maximumWidth(), 480);
}

namespace {
// Kept at file scope because a Qt message handler is a plain function pointer and cannot capture
// anything from the test.
QStringList paintWarnings;
// While installed it takes the place of the normal output, so messages other than the painter's
// are dropped.
void catchPaintWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains(QStringLiteral("QPainter::begin"))) paintWarnings << text;
}
} // namespace

// The chart is filled while its column has no width, a state in which painting can fail to begin.
// The events are processed once in that state and once after the toggle, so paints due in either
// are caught.
TEST_F(QuickTradeFrameTest, DailyCandlesDrawAtTheFirstChartToggleWithoutPaintWarnings) {
    QWidget host;
    // A real size and a layout are needed so that the columns get actual widths, which the checks
    // before and after the toggle compare with 0.
    host.resize(1200, 700);
    auto* layout = new QVBoxLayout(&host);
    frame->setParent(&host);
    layout->addWidget(frame.get());
    host.show();
    paintWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchPaintWarnings);
    ASSERT_TRUE(open(QStringLiteral("Frame1621")));
    QCoreApplication::processEvents();
    auto* daily = frame->DailySlot->findChild<TFrame165*>();
    ASSERT_NE(daily, nullptr);
    EXPECT_GT(daily->Series1->count(), 0);
    EXPECT_EQ(frame->ChartColumn->width(), 0);  // the frame opens with the ticket shown

    testing_support::handled([&] { return frame->Image38Click(); });
    QCoreApplication::processEvents();
    // The earlier handler is put back before the checks, so their output and later tests use the
    // normal one.
    qInstallMessageHandler(previous);
    EXPECT_GT(frame->ChartColumn->width(), 0);
    EXPECT_FALSE(daily->DBChart1->viewport().isEmpty());
    EXPECT_EQ(daily->title(), QStringLiteral("ADA-BTC"));
    EXPECT_TRUE(paintWarnings.isEmpty()) << paintWarnings.join(QLatin1Char('\n')).toStdString();
    // As in the test above, the frame must leave the host before the host is destroyed, or it
    // would be deleted twice.
    frame->setParent(nullptr);
}
