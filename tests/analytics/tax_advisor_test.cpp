// The tax advisor: matching of sales against purchases in list order, years
// of 372 days, one year's view and heading, and the window over the
// development database with its mail.
#include "analytics/tax_advisor.h"
#include "analytics/tax_advisor_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/mail.h"
#include "core/program_state.h"
#include "shell/login_flow.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPieSeries>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QPieSlice>
#include <QChart>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace tax_advisor_test {

// The text must be a valid number, because the parse result is dereferenced without a test.
Decimal D(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

// The total is worked out from quantity and rate, so both money fields share a sign: 2.0 coins at
// -200 give -400. The price is passed separately and is not tied to the rate; the tests vary it to
// steer what happens to a partly used purchase.
tax::RHistory buy(const char* coin, const char* qty, const char* perOne, const char* price, int day) {
    tax::RHistory h;
    h.cryptoCurrency = QLatin1String(coin);
    h.cryptoQuantity = D(qty);
    h.fiatPerOneCrypto = D(perOne);   // purchases carry a negative amount per coin
    h.fiatQuantity = D(qty) * D(perOne);
    h.price = D(price);
    h.timestamp = day;
    h.fiatCurrency = QStringLiteral("EUR");
    return h;
}
// Takes the whole proceeds as a positive total, not a rate; fiatPerOneCrypto keeps its default.
// The positive total is what sets a sale apart from the negative one of a purchase.
tax::RHistory sell(const char* coin, const char* qty, const char* proceeds, int day) {
    tax::RHistory h;
    h.cryptoCurrency = QLatin1String(coin);
    h.cryptoQuantity = D(qty);
    h.fiatQuantity = D(proceeds);
    h.price = D("1");
    h.timestamp = day;
    h.fiatCurrency = QStringLiteral("EUR");
    return h;
}

TEST(TaxAdvisorRules, SalesConsumePurchasesInListOrder) {
    tax::THistoryList list{buy("BTC", "1.0", "-100", "0.01", 10), buy("BTC", "2.0", "-200", "0.01", 20),
                           buy("ETH", "5", "-10", "0.1", 25), sell("BTC", "1.5", "450", 371),
                           sell("BTC", "1.5", "250", 372)};
    // After the first sale alone the second purchase keeps 1.5 units.
    tax::THistoryList first = list.mid(0, 4);
    // Matching rewrites the list it is given: used quantities are taken off the purchases in
    // place. The four-entry prefix therefore shows the state between the two sales.
    tax::MatchSales(first);
    EXPECT_EQ(first[1].cryptoQuantity, D("1.5"));
    // The amount left on the purchase agrees with quantity over price, 1.5 / 0.01 = 150, and not
    // with 1.5 x 200 = 300. The cost of the next sale is still expected as -300, so the two
    // figures must not be taken for each other.
    EXPECT_EQ(first[1].fiatQuantity, D("-150"));
    // Matched on a copy so that the untouched list can go to ShowYear below, which lists the
    // transactions with their traded quantities.
    tax::THistoryList copy = list;
    const tax::TProfitList p = tax::MatchSales(copy);
    ASSERT_EQ(p.size(), 2);
    // First sale: all of the first purchase, half a unit of the second.
    EXPECT_EQ(p[0].fiatCost, D("-200"));
    // 450 received plus the negative cost: 1 x -100 and 0.5 x -200 make -200, which leaves 250.
    EXPECT_EQ(p[0].fiatProfit, D("250"));
    EXPECT_EQ(copy[0].cryptoQuantity, Decimal());
    // Second sale: the rest of the second purchase only.
    EXPECT_EQ(p[1].fiatCost, D("-300"));
    // 250 - 300 = -50, with the cost being the remaining 1.5 coins at -200.
    EXPECT_EQ(p[1].fiatProfit, D("-50"));
    EXPECT_EQ(copy[1].cryptoQuantity, Decimal());
    EXPECT_EQ(copy[2].cryptoQuantity, D("5")) << "another coin is untouched";
    // Days 371 and 372 fall into years 1 and 2; the newest year first.
    EXPECT_EQ(tax::Years(p), (QStringList{"2", "1"}));

    const tax::YearView loss = tax::ShowYear(2, p, list, QStringLiteral("EUR"));
    EXPECT_EQ(loss.heading, "Loss : -50 EUR");
    // Cost and revenue hold results, not turnover: the sale lost 50, so 50 lands in cost with its
    // sign and revenue stays zero, although 250 was received.
    EXPECT_EQ(loss.cost, D("-50"));
    EXPECT_EQ(loss.revenue, Decimal());
    ASSERT_EQ(loss.profitRows.size(), 1);
    EXPECT_EQ(loss.profitRows[0].first, "1.5 BTC");
    EXPECT_EQ(loss.transactions.size(), 1);
    const tax::YearView profit = tax::ShowYear(1, p, list, QStringLiteral("EUR"));
    EXPECT_EQ(profit.heading, "Profit : 250 EUR");
    // Purchases count as transactions of their year too, of any coin: days 10, 20, 25 and 371 all
    // fall into year 1, while only the sale of day 371 gives a profit row.
    EXPECT_EQ(profit.transactions.size(), 4);
    EXPECT_EQ(profit.transactions[0].first, "1.5 BTC") << "last entry first";
}

TEST(TaxAdvisorRules, ExactMatchUnsoldCoinAndPartlyUsedPurchasesWithoutPrice) {
    tax::THistoryList list{buy("BTC", "2", "-10", "0.5", 1), sell("BTC", "2", "30", 2), sell("BTC", "1", "15", 3),
                           buy("LTC", "4", "-5", "0", 4), sell("LTC", "1", "9", 5), sell("XRP", "3", "6", 6)};
    // Each of the four sales gets an entry, whether or not a purchase could be found for it, so
    // the indexes of the result follow the sales and not the list.
    const tax::TProfitList p = tax::MatchSales(list);
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(p[0].fiatProfit, D("10"));
    EXPECT_EQ(list[0].cryptoQuantity, Decimal()) << "used up through the partial rule";
    EXPECT_EQ(p[1].fiatCost, Decimal()) << "nothing left to match";
    // With no cost to set against them, the full proceeds of 15 count as profit.
    EXPECT_EQ(p[1].fiatProfit, D("15"));
    EXPECT_EQ(p[2].fiatCost, Decimal()) << "a purchase without price cannot be used in part";
    // The sale of 1 LTC leaves all 4 coins in place; a purchase that cannot be split is passed
    // over without losing quantity.
    EXPECT_EQ(list[3].cryptoQuantity, D("4"));
    EXPECT_EQ(p[3].fiatProfit, D("6"));

    // A partly used purchase whose amount rounds to 0 is not offered again.
    tax::THistoryList tiny{buy("BTC", "1", "-10", "1000", 1), sell("BTC", "0.999", "20", 2), sell("BTC", "0.001", "1", 3)};
    // The first sale leaves 1 - 0.999 = 0.001 coins. Set against the price of 1000 that is
    // 0.000001, small enough for the amount to become 0.
    const tax::TProfitList q = tax::MatchSales(tiny);
    EXPECT_EQ(tiny[0].cryptoQuantity, D("0.001"));
    EXPECT_EQ(tiny[0].fiatQuantity, Decimal());
    // The second sale asks for exactly the 0.001 coins left, yet gets no cost, and the quantity
    // checked above is still there after both sales.
    EXPECT_EQ(q[1].fiatCost, Decimal());
    EXPECT_TRUE(tax::Years({}).isEmpty());
}

TEST(TaxAdvisorRules, SummaryMail) {
    tax::YearView v;
    v.heading = QStringLiteral("Profit : 12.5 EUR");
    v.profitRows = {{QStringLiteral("1 BTC"), QStringLiteral("12.5 EUR")}};
    // The composer takes the year as text and copies the view's heading and rows as they stand, so
    // no matching or database is needed here.
    const ComposedMail m = tax::ComposeTaxMail(QStringLiteral("Demo"), QStringLiteral("Investor"), QStringLiteral("3"), v);
    EXPECT_EQ(m.subject, "Quillmont taxation support");
    EXPECT_EQ(m.body, QStringLiteral("Dear Demo Investor\r\n\r\nThis email contains transaction details for tax purpose\r\n\r\n"
                                     "Year : 3\r\nProfit : 12.5 EUR\r\n\r\n1 BTC, 12.5 EUR\r\n\r\nWe believe that the "
                                     "information sent will help you with taxation\r\n\r\nBest regards\r\nQuillmont team\r\n"));
}

// Ties a real window, mail sender and test database together for one demo investor. Tests add rows
// first and then show the window, since showing it is what loads them.
class TaxAdvisorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        testing_support::fakes().reset();
        ASSERT_TRUE(fixture.connectClient(database, state));
        state.Options.update([](ROptions& o) { o.ml = Encipher(QStringLiteral("noreply@quillmont.test")); });
        RInvestor inv;
        // The login goes through the same key function that addRow uses for c1, which is how the
        // rows belong to this investor. The remaining personal fields are stored enciphered.
        inv.login = investor::loginKey(QStringLiteral("demo"));
        inv.id = Encipher(QStringLiteral("1"));
        inv.name = Encipher(QStringLiteral("Demo"));
        inv.Surname = Encipher(QStringLiteral("Investor"));
        inv.Mail = Encipher(QStringLiteral("demo@localhost"));
        inv.BankCurrency = Encipher(QStringLiteral("EUR"));
        state.Investor.replace(inv);
        // The window's own rows only (the demo's seeded trades are removed).
        QSqlQuery clear(fixture.open());
        ASSERT_TRUE(clear.exec(QStringLiteral("delete from %1").arg(state.DB.CashFlow)));
        sender.setHooks(login::ProgramMailHooks(state, database));
        // The window only borrows these objects, and its sender callback hands out the fixture's
        // own sender, so a test can change the transport between two mails.
        window.state = &state;
        window.database = &database;
        window.sender = [this] { return &sender; };
    }
    // Gives running background work up to 30 seconds to finish, handling events meanwhile, before
    // the connections it may be using are released.
    void TearDown() override {
        QElapsedTimer t;
        t.start();
        while (state.PocetVlaken.load() > 0 && t.elapsed() < 30000) QCoreApplication::processEvents();
        database.releaseConnections();
    }
    // Purchases and sales are written alike; only the sign of the amounts tells them apart. The
    // day is stored in plain text while the other values are enciphered or keyed.
    void addRow(const QString& qty, const QString& fiat, const QString& perOne, const QString& day) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c8,c9,c10,c11) values(?,?,?,?,?,?,?,?,?,?)")
                      .arg(state.DB.CashFlow));
        // The values are bound by position and must keep the order of the column list, which
        // leaves out c7.
        for (const QVariant& v : QVariantList{investor::loginKey(QStringLiteral("demo")), Encipher("trade"), Encipher("auto"),
                                               Encipher("BTC"), Encipher(qty), Encipher("0.01"), Encipher(fiat),
                                               Encipher(perOne), day, Encipher("EUR")})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    // Runs the event loop until a dialog text has been recorded, for at most 30 seconds. A text
    // left from earlier ends the wait at once, so the record has to be cleared before a second
    // mail is awaited.
    bool waitForMessage() {
        QElapsedTimer t;
        t.start();
        while (testing_support::fakes().dialogs.texts().isEmpty() && t.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return !testing_support::fakes().dialogs.texts().isEmpty();
    }

    // Members are destroyed in reverse order: the window goes first, then the sender, and only
    // then the state and database they were given.
    QTemporaryDir dir;
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    TForm3 sender;
    TForm151 window;
};

TEST_F(TaxAdvisorWindow, ShowsTheYearsAndMailsTheSelectedOne) {
    addRow("1.0", "-100", "-100", "10");
    // Takes the whole first purchase and half of the one of day 380, although that one comes
    // later: 450 - 100 - 40 = 310.
    addRow("1.5", "450", "300", "371");
    addRow("1.0", "-80", "-80", "380");
    addRow("1.0", "30", "30", "400");   // the rest of the later purchase (0.5 at 80) was matched first
    addRow("1.0", "60", "60", "2.5");   // not a whole day count: skipped
    window.show();
    EXPECT_EQ(window.skippedRows, 1);
    ASSERT_EQ(window.StringGrid1->rowCount(), 2);
    EXPECT_EQ(window.StringGrid1->item(0, 0)->text(), "2");
    // The sale of day 400 finds only 0.5 coins left, costing 40, so the result is 30 - 40 = -10.
    // The other half coin is sold without a cost.
    EXPECT_EQ(window.Label2->text(), "Loss : -10 EUR");
    ASSERT_EQ(window.Series1->count(), 2);
    EXPECT_DOUBLE_EQ(window.Series1->slices().at(1)->value(), 10.0) << "the cost slice is shown by its size";
    window.StringGrid1->setCurrentCell(1, 0);
    // The handler takes no argument and works from the current cell, so the row for year 1 has to
    // be selected first.
    testing_support::handled([&] { return window.StringGrid1Click(); });
    EXPECT_EQ(window.Label2->text(), "Profit : 310 EUR");

    // Mail into an outbox: the copy is stored and the result reported.
    MailTransport t;
    // With an outbox directory set, the mail is written there as an .eml file.
    t.outboxDir = dir.filePath(QStringLiteral("outbox"));
    sender.setTransport(t);
    window.sendToMail.caption->click();
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"Email sended"});
    EXPECT_EQ(QDir(t.outboxDir).entryList({QStringLiteral("*.eml")}, QDir::Files).size(), 1);
    QSqlQuery q(fixture.open());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from %1").arg(state.DB.Messages)) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);

    // A failed mail is reported as such.
    testing_support::fakes().dialogs.clear();
    // A default transport has no outbox directory, which makes this send fail.
    sender.setTransport(MailTransport{});
    window.sendToMail.caption->click();
    ASSERT_TRUE(waitForMessage());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().first().startsWith(QStringLiteral("Email was not sent")));
}

TEST_F(TaxAdvisorWindow, AFailedLoadLeavesNothingOfTheEarlierYearToShowOrMail) {
    addRow("1.0", "-100", "-100", "10");
    addRow("1.0", "150", "150", "20");
    window.show();
    // Makes sure the grids were visible and filled beforehand; otherwise the checks for an emptied
    // window could pass without a reload having cleared anything.
    ASSERT_FALSE(window.StringGrid2->isHidden());
    ASSERT_EQ(window.Label2->text(), "Profit : 50 EUR");
    // The rows cannot be read any more: "Refresh" says so and clears the window.
    {
        QSqlQuery q(fixture.open());
        ASSERT_TRUE(q.exec(QStringLiteral("alter table %1 rename to gone_cash_flow").arg(state.DB.CashFlow)));
    }
    window.refresh.caption->click();
    ASSERT_EQ(testing_support::fakes().dialogs.messages().size(), 1);
    EXPECT_EQ(testing_support::fakes().dialogs.messages().first().kind, platform::MessageKind::Error);
    for (QTableWidget* t : {window.StringGrid1, window.StringGrid2, window.StringGrid3}) EXPECT_TRUE(t->isHidden());
    EXPECT_EQ(window.Series1->count(), 0);
    EXPECT_EQ(window.Label2->text(), "Profil (Loss)");
    testing_support::fakes().dialogs.clear();
    window.sendToMail.caption->click();
    // This notice appears within the click itself, so no waiting is needed, unlike after a mail
    // that is really sent.
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"There are no transactions. Can not generate email"});
}

TEST_F(TaxAdvisorWindow, AmountsBeyondTheNumberRangeAreReportedNotFatal) {
    // A sale that uses up a purchase of 10^12 coins at 10^9 each: its cost is
    // more than the numbers can hold.
    addRow("1000000000000", "-1", "-1000000000", "10");
    // The sale is larger than the purchase, so the purchase is used whole, and 10^12 x 10^9 gives
    // a cost of 10^21. The small total of -1 in the purchase row keeps the stored values
    // themselves within range.
    addRow("2000000000000", "150", "150", "20");
    window.show();
    ASSERT_EQ(testing_support::fakes().dialogs.messages().size(), 1);
    EXPECT_EQ(testing_support::fakes().dialogs.messages().first().kind, platform::MessageKind::Error);
    EXPECT_TRUE(window.StringGrid1->isHidden());
    // No partial result may stay behind after the error, since the mail button would otherwise
    // have something to send.
    EXPECT_TRUE(window.ProfitList.isEmpty());
    testing_support::fakes().dialogs.clear();
    window.sendToMail.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"There are no transactions. Can not generate email"});
}

TEST_F(TaxAdvisorWindow, BothSlicesStandOutFromTheChartAndFromEachOther) {
    // One gain and one loss in the same year give both slices a size: each sale uses half the
    // purchase, costing 50, so 80 - 50 = 30 and 20 - 50 = -30.
    addRow("1.0", "-100", "-100", "10");
    addRow("0.5", "80", "160", "20");    // +30
    addRow("0.5", "20", "40", "30");     // -30
    window.show();
    ASSERT_EQ(window.Series1->count(), 2);
    // Contrast ratio of two colours (relative luminance, as for text).
    auto luminance = [](const QColor& c) {
        // Turns a colour channel from 0 to 1 into linear light, with a straight segment for very
        // dark values; the weighted sum below relies on linear channels.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        // The lighter colour is always on top, so the order of the arguments does not matter. The
        // ratio runs from 1 for equal luminance to 1.05 / 0.05 = 21 for white on black.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QColor background = window.Chart1->backgroundBrush().color();
    const QColor revenue = window.Series1->slices().at(0)->brush().color();
    const QColor cost = window.Series1->slices().at(1)->brush().color();
    EXPECT_GE(contrast(revenue, background), 3.0);
    EXPECT_GE(contrast(cost, background), 3.0);
    // Hue runs from 0 to 1 around the colour circle, so 0.25 is a quarter turn. Contrast alone
    // would not do, as two slices of one hue could both pass it.
    EXPECT_GT(std::abs(revenue.hueF() - cost.hueF()), 0.25);
    // What each amount is: a sale's result; a purchase paid (below 0) or a sale received.
    EXPECT_FALSE(window.StringGrid3->horizontalHeader()->isHidden());
    EXPECT_EQ(window.StringGrid3->horizontalHeaderItem(1)->text(), "Paid (-) or received");
}

TEST_F(TaxAdvisorWindow, WithoutSalesThereIsNothingToMail) {
    // A purchase alone yields no profit entry, hence no year to list, even though the row itself
    // loads.
    addRow("1.0", "-100", "-100", "10");
    window.show();
    EXPECT_TRUE(window.StringGrid1->isHidden());
    window.sendToMail.caption->click();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"There are no transactions. Can not generate email"});
}

} // namespace tax_advisor_test
