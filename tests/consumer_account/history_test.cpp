// The History card, the payment details window and the standing-order cards
// on a development database: the listing rules, the running total, the
// search, the selection over a refresh, the statement mail, the details of a
// row, the standing lists with their details and delete, and the demo seed.
#include "consumer_account/history.h"
#include "consumer_account/history_card.h"
#include "consumer_account/payment_details.h"
#include "consumer_account/payment_details_window.h"
#include "consumer_account/standing_orders.h"
#include "consumer_account/standing_orders_card.h"
#include "platform/current_row.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/mail.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/window_read.h"
#include "shell/login_flow.h"
#include "exchange/exchange_caches.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace consumer_account;
using testing_support::fakes;
using testing_support::waitUntil;

namespace {

// The expected day texts are built through the default QLocale instead of being written out, so
// the comparisons that use this helper do not depend on the date format of the machine running
// them.
QString shortDate(int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat); }

// Sets only the five fields the rules tests share and leaves the rest at their defaults. The
// debited and amount values are given apart because the two directions use different ones: an
// outgoing row shows and counts debited, an incoming row amount.
HistoryRow historyRow(bool incoming, const char* coin, const char* debited, const char* amount, qint64 day) {
    HistoryRow r;
    r.incoming = incoming;
    r.coin = coin;
    r.debited = debited;
    r.amount = amount;
    r.day = day;
    return r;
}

} // namespace

TEST(HistoryRules, PeriodsDatesAmountsSearchAndSelection) {
    // February runs to its day 31, as every month.
    const struct {
        // The bounds are whole numbers of the form year, month, day, so a range is a plain
        // comparison of numbers. 14 February 2026 as a month gives 20260201 to 20260231; the upper
        // bound need not be a real date, only no lower than the month's last day.
        QString kind;
        QDate date;
        qint64 from, to;
    } ranges[] = {
        {kPeriodMonth, QDate(2026, 2, 14), 20260201, 20260231},
        {kPeriodDay, QDate(2026, 3, 5), 20260305, 20260305},
        {kPeriodYear, QDate(2026, 7, 1), 20260101, 20261231},
    };
    for (const auto& r : ranges) {
        const DayRange got = DayRangeOf(r.kind, r.date);
        EXPECT_EQ(got.from, r.from) << r.kind.toStdString();
        EXPECT_EQ(got.to, r.to) << r.kind.toStdString();
    }
    // The day is printed without a leading zero and the month as a short English name. A number
    // that holds no real month, such as 0 or the month 13 in 20261305, gives an empty text and not
    // a wrong date.
    EXPECT_EQ(PrintDate(20260305), "5.Mar");
    EXPECT_EQ(PrintDate(20261231), "31.Dec");
    EXPECT_EQ(PrintDate(0), "");
    EXPECT_EQ(PrintDate(20261305), "");

    // EUR and USD are rounded to two decimals and lose their trailing zeros, so 7.005 becomes 7.00
    // and is shown as 7. BTC keeps every digit it has, and a text that is no number comes back
    // unchanged.
    EXPECT_EQ(ShownAmount("12.3456", "EUR"), "12.35");
    EXPECT_EQ(ShownAmount("7.005", "USD"), "7");   // ties to even, as the rounding the lists share
    EXPECT_EQ(ShownAmount("12.3456", "BTC"), "12.3456");
    EXPECT_EQ(ShownAmount("garbage", "EUR"), "garbage");

    // An incoming row is named after its payer and carries no sign. With no payment name set, the
    // second line stays empty.
    HistoryRow in = historyRow(true, "EUR", "12.3456", "12.3456", 20260302);
    in.payerName = "Paula Partner";
    const HistoryItemView vin = ItemViewOf(in);
    EXPECT_EQ(vin.amount, "12.35");
    EXPECT_EQ(vin.colour, kLightGreen);
    EXPECT_EQ(vin.nameLine, "Paula Partner");
    EXPECT_EQ(vin.secondLine, "");
    EXPECT_EQ(vin.date, "2.Mar");
    // An outgoing row shows the debited 0.0022, not the 0.0021 of amount, with a minus sign in
    // front. The recipient takes the name line and the payment's own name the second line.
    HistoryRow out = historyRow(false, "BTC", "0.0022", "0.0021", 20260315);
    out.destination = "Shop";
    out.name = "Groceries";
    out.fiat = true;
    out.fiatAmount = "100";
    out.fiatCurrency = "EUR";
    const HistoryItemView vout = ItemViewOf(out);
    EXPECT_EQ(vout.amount, "-0.0022");
    EXPECT_EQ(vout.colour, kLightRed);
    EXPECT_EQ(vout.nameLine, "Shop");
    EXPECT_EQ(vout.secondLine, "Groceries");
    EXPECT_TRUE(vout.fiatShown);
    // The blank at the end belongs to the text: the amount is drawn directly after it, so without
    // it "to" and "-0.0022" would touch.
    EXPECT_EQ(vout.fiatText, "100 EUR to ");
    EXPECT_EQ(ColourOf(kLightGreen), QColor(100, 255, 139));
    EXPECT_EQ(ColourOf(kLightRed), QColor(255, 151, 151));

    // The total: incoming c41 in, own c3 out; unreadable amounts count nothing.
    const QList<HistoryRow> rows{historyRow(true, "BTC", "1.5005", "1.5", 1), historyRow(false, "BTC", "0.7", "0.6995", 1),
                                 historyRow(true, "BTC", "x", "bad", 1)};
    // The incoming row adds its amount 1.5 and the outgoing one takes off its debited 0.7, which
    // leaves 0.8. Had the total used the other field of either row, the result would be 0.8005 or
    // 0.8005 less the difference in the outgoing pair, so the two roles cannot be swapped
    // unnoticed.
    EXPECT_EQ(RunningTotal(rows).toString(), "0.8");
    EXPECT_EQ(TotalColour(RunningTotal(rows)), kLightGreen);
    // Zero takes the red colour, so a total has to be above zero to be green.
    EXPECT_EQ(TotalColour(Decimal()), kLightRed);

}

// A fiat row reads "100 EUR to -0.0022 BTC" on one line: the fiat text is
// whole and leads right into the amount; the names take the room left, also
// beside a long amount, and nothing runs into the "..." button.
TEST(HistoryRules, AFiatRowReadsItsFiatTextIntoTheAmount) {
    // The layout is measured with the same metrics it is handed: regular for the fiat text, bold
    // for the amount. The checks are relations between rectangles, so they hold for whatever
    // default font the machine has.
    QFont regular;
    QFont bold = regular;
    bold.setBold(true);
    const QFontMetrics rm(regular), bm(bold);
    HistoryRow plain = historyRow(false, "BTC", "0.0022", "0.0021", 20260315);
    plain.destination = "Shop";
    HistoryRow fiat = plain;
    fiat.fiat = true;
    fiat.fiatAmount = "100";
    fiat.fiatCurrency = "EUR";
    // The hard case for the width: a long amount and a long fiat text on one line, which leaves
    // the least room for the names.
    HistoryRow big = fiat;
    big.debited = "123456789.123456789012";
    big.fiatAmount = "99999999.99";
    const QRect item(0, 0, 600, 62);
    for (const HistoryRow& row : {plain, fiat, big}) {
        const HistoryItemView v = ItemViewOf(row);
        SCOPED_TRACE(v.amount.toStdString());
        const HistoryItemLayout at = historyItemLayout(v, item, rm, bm);
        // The box has to hold the amount, a blank and the coin in bold; measuring the amount alone
        // would let the coin be cut off.
        EXPECT_GE(at.amount.width(), bm.horizontalAdvance(v.amount + QLatin1Char(' ') + v.coin));
        EXPECT_LT(at.amount.right(), HistoryItemDelegate::buttonRect(item).left());
        // The names end before whatever comes next on the line, which is the fiat icon on a fiat
        // row and the amount itself on a plain one.
        EXPECT_LT(at.name.right(), v.fiatShown ? at.fiatIcon.left() : at.amount.left());
        // The names may shrink in favour of the amount, but not below 40 pixels, even in the row
        // with the long numbers.
        EXPECT_GE(at.name.width(), 40);
        if (!v.fiatShown) continue;
        EXPECT_EQ(at.fiatText.top(), at.amount.top());  // the amount's line
        // QRect::right() is the last pixel inside the rectangle, left plus width minus one, so
        // adding one and comparing for equality demands that the two boxes meet with neither a gap
        // nor an overlap.
        EXPECT_EQ(at.fiatText.right() + 1, at.amount.left());
        EXPECT_GE(at.fiatText.width(), rm.horizontalAdvance(v.fiatText));
        EXPECT_LT(at.fiatIcon.right(), at.fiatText.left());
        EXPECT_GE(at.fiatIcon.left(), item.left());
    }
}

TEST(HistoryRules, StatementBodyLinesOneToFourteen) {
    StatementInput in;
    in.firstName = "Demo";
    in.surname = "Investor";
    in.filter.periodKind = kPeriodMonth;
    in.filter.coin = "BTC";
    in.filter.direction = kAllTransactions;
    in.dateText = "20/03/2026";
    in.findText = "shop";
    // One outgoing and one incoming row, each with debited and amount apart, so the expected lines
    // show which of the two the statement prints: -0.7 for the first and 1.5 for the second. The
    // second has no payment name.
    HistoryRow a = historyRow(false, "BTC", "0.7", "0.6995", 20260310);
    a.destination = "Shop";
    a.name = "Groceries";
    a.status = "closed";
    HistoryRow b = historyRow(true, "BTC", "1.5005", "1.5", 20260305);
    b.destination = "Demo Investor";
    b.status = "pending";
    in.rows = {a, b};
    // The parts of a row are joined by three blanks, and an empty name keeps its place. That is
    // why "Demo Investor" is followed by six blanks: three before the missing name and three after
    // it.
    const QStringList expected{"Dear Demo Investor",
                               "",
                               "This is Your consumer account statement.",
                               "",
                               "Filter settings",
                               "Time interval : mm.yyyy(20/03/2026)",
                               "Cryptocurrency : BTC",
                               "Transactions : all transactions",
                               "Find substring : shop",
                               "",
                               "Transactions",
                               shortDate(2026, 3, 10) + "   Shop   Groceries   -0.7 BTC, closed",
                               shortDate(2026, 3, 5) + "   Demo Investor      1.5 BTC, pending",
                               "",
                               "Summary : ",
                               "    0.8 BTC",
                               "",
                               "Best regards",
                               "Quillmont team"};
    EXPECT_EQ(StatementLines(in), expected);
    // All currencies: no summary; no find text: no find line.
    in.filter.coin = kAllCurrencies;
    // Four lines go: the find line, and the summary heading, its amount and one blank line. The 19
    // expected lines become 15. Amounts in different currencies cannot be added up, hence no total
    // here.
    in.findText.clear();
    const QStringList all = StatementLines(in);
    EXPECT_FALSE(all.contains("Summary : "));
    EXPECT_FALSE(all.join('\n').contains("Find substring"));
    EXPECT_EQ(all.size(), expected.size() - 4);
}

// ---- On the development database -----------------------------------------------------------

class HistoryOnDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is set before anything else, so whatever the set-up and the tests read from it
        // falls on 20 March 2026 at 10:00. The card opening on March, the time in the details
        // window and the months of the demo seed count on this.
        fakes().clock.set(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        fixture = std::make_unique<testing_support::TestDatabase>();
        ASSERT_TRUE(fixture->connectClient(database, state));
        testing_support::makeClientCurrent(state, caches);
        // The investor is loaded from the database and put into the program state before a card is
        // made. A failed ASSERT in here ends the set-up, and googletest then skips the test body
        // but still runs TearDown.
        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(demo);
        state.Investor.replace(*demo);
        ROptions options;
        ASSERT_EQ(settings::loadInto(database.CON_4, options, settings::Pass::Startup).status, settings::LoadStatus::Loaded);
        state.Options.replace(options);
        table = db::Schema::physicalName("CAWithdrawal");
        login = demo->login;
        // The queries are handed this enciphered "true" to compare the flag columns with. The
        // check ties it to Encipher, which the tests use for the opposite value, so flags written
        // by addRow and flags looked for by the queries agree.
        tr = state.sc.snapshot()->TR;
        ASSERT_EQ(tr, Encipher("true"));
    }
    void TearDown() override {
        // The order matters: work still counted in PocetVlaken is waited for first, then the
        // widgets go, because the cards hold a pointer to the database, then the connections are
        // released. The fixture, whose config is made current just before, is destroyed last.
        waitUntil([this] { return state.PocetVlaken.load() == 0; }, 10000);
        host.reset();
        database.releaseConnections();
        testing_support::clearClientCurrent();
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
    }
    // The database comes with the demo seed's rows in this table. A test that compares exact lists
    // or counts empties it first; the seed test at the end must not.
    void clearOrders() { fixture->open().exec(QStringLiteral("delete from %1").arg(table)); }
    // One row of CAWithdrawal: plain values enciphered but c1, c19, c28, c29, c31, c43.
    qint64 addRow(std::map<QString, QVariant> v) {
        // Values for these columns are stored as given. A flag such as c31, c43 or c25 must
        // therefore be passed already enciphered, as tr or Encipher("false"); a plain "true" would
        // be stored as plain text and match nothing.
        static const QSet<QString> raw{"c1", "c19", "c28", "c29", "c31", "c43", "c25"};
        // try_emplace sets a value only where the caller gave none. Without more, a row is thus a
        // single payment: no next day (-1), no encashment, no fiat part and "once" as its
        // periodicity.
        v.try_emplace("c28", qint64(-1));
        v.try_emplace("c31", Encipher("false"));
        v.try_emplace("c43", Encipher("false"));
        v.try_emplace("c20", "once");
        QStringList columns, marks;
        QVariantList values;
        for (const auto& [column, value] : v) {
            columns << column;
            marks << "?";
            // Two things keep a value from being enciphered: its column is listed as raw, or it is
            // not a text. So "0.7" for c3 is stored enciphered, while the number 20260310 for c29
            // stays a number the day ranges can compare.
            values << (raw.contains(column) || value.typeId() != QMetaType::QString ? value : QVariant(Encipher(value.toString())));
        }
        QSqlQuery q(fixture->open());
        // Column names and question marks were collected in the same loop as the values, so the
        // values bound in order below each meet their own column.
        q.prepare(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(','), marks.join(',')));
        for (const QVariant& x : values) q.addBindValue(x);
        EXPECT_TRUE(q.exec());
        return q.lastInsertId().toLongLong();
    }
    QString paula() const { return investor::loginKey("paula"); }
    // The March rows of the History tests.
    void addMarch() {
        // The demo investor is the payer here, since c1 holds his login key. The row debits 0.7 in
        // c3 and passes on 0.6995 in c41, so a mix-up of the two would show in the totals.
        shop = addRow({{"c1", login}, {"c2", "BTC"}, {"c3", "0.7"}, {"c41", "0.6995"}, {"c10", "closed"}, {"c18", "Shop"},
                       {"c30", "Groceries"}, {"c19", "SHOP0001"}, {"c29", 20260310}, {"c4", "bc1shop"}, {"c5", "42"},
                       {"c8", "10.03.2026"}, {"c9", "12:00:00"}});
        // Paula pays and the demo investor receives: what makes the row his is his code in c19,
        // not c1. Her name in c42 and her address in c32 are what he gets to see of the payer.
        fromPaula = addRow({{"c1", paula()}, {"c2", "BTC"}, {"c3", "1.5005"}, {"c41", "1.5"}, {"c10", "pending"},
                            {"c18", "Demo Investor"}, {"c19", "DEMO0001"}, {"c29", 20260305}, {"c42", "Paula Partner"},
                            {"c32", "bc1paula"}, {"c4", "bc1demo"}});
        euro = addRow({{"c1", paula()}, {"c2", "EUR"}, {"c3", "12.3456"}, {"c41", "12.3456"}, {"c10", "pending"},
                       {"c18", "Demo Investor"}, {"c19", "DEMO0001"}, {"c29", 20260302}, {"c42", "Paula Partner"}});
        // Dated the last day of February, this row tests the edge of the month: it must be missing
        // from March and appear under February and under the year.
        addRow({{"c1", login}, {"c2", "ETH"}, {"c3", "0.3"}, {"c41", "0.3"}, {"c10", "started"}, {"c18", "February shop"},
                {"c29", 20260228}});
        // A payment from Oskar to his own code. The demo investor is neither payer nor recipient,
        // so no listing, statement or total may contain it.
        addRow({{"c1", investor::loginKey("oskar")}, {"c2", "BTC"}, {"c3", "9"}, {"c41", "9"}, {"c10", "pending"},
                {"c18", "Someone"}, {"c19", "OSKAR001"}, {"c29", 20260311}});
        // A row with an empty recipient code. A plain comparison would hand it to an investor
        // whose own code is empty too, which the listing test tries with an empty code.
        addRow({{"c1", investor::loginKey("oskar")}, {"c2", "BTC"}, {"c3", "9"}, {"c41", "9"}, {"c10", "pending"},
                {"c18", "Nobody's"}, {"c19", ""}, {"c29", 20260312}});
    }
    // Builds the query and reads the rows directly, with no card and no wait. The code can be
    // replaced to ask as an investor who has another one, or none.
    QList<qint64> ids(const HistoryFilter& f, const QString& code = "DEMO0001") {
        QList<qint64> out;
        for (const HistoryRow& r :
             LoadHistoryRows(database.CON_4, Create_SQL_String(table, f, login, code), login, tr))
            out << r.id;
        return out;
    }
    HistoryCard* makeCard() {
        // The host owns its layout and the card, so the pointer returned stays valid until host is
        // reset or replaced; the tests must not delete it themselves.
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        auto* card = new HistoryCard(host.get(), host.get(), &database);
        card->Load_History();  // the card opened, as its entry opens it
        EXPECT_TRUE(listed());
        return card;
    }
    // The listing asked for is read off the window thread: its answer listed.
    static bool listed() { return testing_support::waitForWindowReads(); }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    std::unique_ptr<QWidget> host;
    QString table, login, tr;
    // The ids addMarch wrote, for comparing lists by row. They stay 0 in a test that does not call
    // it.
    qint64 shop = 0, fromPaula = 0, euro = 0;
};

TEST_F(HistoryOnDatabase, DirectionsPeriodsAndCoinsListEachRowOnce) {
    clearOrders();
    addMarch();
    // A filter with nothing but its date set lists the whole month of that date, in both
    // directions and in every currency. Each later step changes one or two fields and leaves the
    // others as they were.
    HistoryFilter f;
    f.date = QDate(2026, 3, 20);
    EXPECT_EQ(ids(f), (QList<qint64>{shop, fromPaula, euro}));  // newest day first
    f.direction = kDeposits;
    EXPECT_EQ(ids(f), (QList<qint64>{fromPaula, euro}));
    f.direction = kWithdrawals;
    EXPECT_EQ(ids(f), (QList<qint64>{shop}));
    f.direction = kAllTransactions;
    f.coin = "EUR";
    EXPECT_EQ(ids(f), (QList<qint64>{euro}));
    f.coin = kAllCurrencies;
    f.periodKind = kPeriodDay;
    f.date = QDate(2026, 3, 5);
    EXPECT_EQ(ids(f), (QList<qint64>{fromPaula}));
    f.periodKind = kPeriodMonth;
    f.date = QDate(2026, 2, 1);
    EXPECT_EQ(ids(f).size(), 1);
    f.periodKind = kPeriodYear;
    // The three March rows and the one of February. Oskar's two rows fall in the same year and
    // must not raise the count to six.
    EXPECT_EQ(ids(f).size(), 4);
    // Without a code of his own the investor receives nothing, not every
    // row that names no recipient's code.
    f.direction = kDeposits;
    EXPECT_TRUE(ids(f, "").isEmpty());
}

TEST_F(HistoryOnDatabase, CardListsTotalsSearchesKeepsTheSelectionAndMailsTheWholePeriod) {
    clearOrders();
    addMarch();
    HistoryCard* card = makeCard();
    EXPECT_EQ(card->HistoryIDX, QString::number(shop));  // opened: the newest item chosen
    EXPECT_EQ(card->DatePicker1->date(), QDate(2026, 3, 20));
    // The picker reads as the period: the month by its name, a day in full.
    EXPECT_EQ(card->DatePicker1->text(), card->DatePicker1->locale().toString(QDate(2026, 3, 20), "MMMM yyyy"));
    // setCurrentText does not emit activated, which Qt keeps for a choice made by the user, so the
    // signal is emitted by hand to reach the card's handler.
    card->ComboBox4->setCurrentText(kPeriodDay);
    emit card->ComboBox4->activated(0);
    EXPECT_EQ(card->DatePicker1->text(), "20/ 3/ 2026");
    // The day's listing has to arrive before the period is changed back. 20 March has no rows, and
    // it is this empty listing that drops the item chosen at opening; a newer read could otherwise
    // replace it before it was listed.
    ASSERT_TRUE(listed());
    card->ComboBox4->setCurrentText(kPeriodMonth);
    emit card->ComboBox4->activated(1);
    ASSERT_TRUE(card->Print_History());
    ASSERT_TRUE(listed());
    ASSERT_EQ(card->listedCount(), 3);
    EXPECT_EQ(card->HistoryIDX, QString()) << "the day listed none of March's items: none is chosen after";
    const HistoryItemView euroView = ItemViewOf(*card->listedRow(2));
    EXPECT_EQ(euroView.amount, "12.35");

    // One coin: the total line with 1.5 - 0.7 in green.
    card->ComboBox9->addItems({"BTC", "EUR"});
    card->ComboBox9->setCurrentText("BTC");
    testing_support::handled([&] { return card->ComboBox9Change(); });
    // The total waits for the listing's answer.
    EXPECT_TRUE(card->Label78->text().isEmpty());
    EXPECT_EQ(card->Label79->text(), "BTC");
    ASSERT_TRUE(listed());
    EXPECT_FALSE(card->totalRow->isHidden());
    // 1.5 received from Paula less the 0.7 debited for the shop. The EUR row and Oskar's BTC rows
    // do not count.
    EXPECT_EQ(card->Label78->text(), FloatToStr(*Decimal::parse(u"0.8")));
    EXPECT_EQ(card->TotalAmount.toString(), "0.8");
    EXPECT_TRUE(card->Label78->styleSheet().contains(ColourOf(kLightGreen).name()));
    card->ComboBox9->setCurrentText(kAllCurrencies);
    testing_support::handled([&] { return card->ComboBox9Change(); });
    EXPECT_TRUE(card->totalRow->isHidden());
    ASSERT_TRUE(listed());

    // The item chosen stays chosen by its id through a refresh, also when a
    // new item is listed.
    card->selectItem(1);
    card->Print_History();
    ASSERT_TRUE(listed());
    EXPECT_EQ(card->ControlListPosition, 1);
    EXPECT_EQ(card->ControlList1->currentIndex().row(), 1);
    // The second step would go past the last of the three items; the position stays at 2 instead
    // of wrapping round, and previous() below stays at 0 in the same way.
    card->next();
    card->next();
    EXPECT_EQ(card->ControlListPosition, 2);
    card->first();
    card->previous();
    EXPECT_EQ(card->ControlListPosition, 0);
    card->last();
    EXPECT_EQ(card->ControlListPosition, 2);
    // The new row is the newest, so it takes position 0 and moves the others down by one: the
    // chosen EUR row goes from position 2 to 3. A selection kept by position would now point at
    // another payment.
    addRow({{"c1", login}, {"c2", "BTC"}, {"c3", "0.1"}, {"c41", "0.1"}, {"c10", "pending"}, {"c18", "Kiosk"},
            {"c29", 20260319}});
    const QString chosen = card->HistoryIDX;
    // Without this check an empty id before and after the refresh would compare equal and prove
    // nothing.
    ASSERT_FALSE(chosen.isEmpty());
    card->Print_History();
    ASSERT_TRUE(listed());
    EXPECT_EQ(card->listedCount(), 4);
    EXPECT_EQ(card->HistoryIDX, chosen);
    ASSERT_NE(card->listedRow(card->ControlListPosition), nullptr);
    EXPECT_EQ(QString::number(card->listedRow(card->ControlListPosition)->id), chosen);

    // "mar" finds every row of March through its date; "shop" one row.
    card->Edit7->setText("MAR");
    // QLineEdit emits textEdited only for typing, not for setText, so the test emits it. The
    // search then narrows the rows already listed, which is why no wait for a read follows.
    emit card->Edit7->textEdited("MAR");
    EXPECT_EQ(card->listedCount(), 4);
    card->Edit7->setText("shop");
    emit card->Edit7->textEdited("shop");
    ASSERT_EQ(card->listedCount(), 1);
    EXPECT_EQ(card->listedRow(0)->id, shop);
    card->search();  // lists again under the filter
    ASSERT_TRUE(listed());
    EXPECT_EQ(card->listedCount(), 1);

    // The statement: every row of the period, the hidden ones too.
    QTemporaryDir outbox;
    // The card only borrows this sender through mailSender. It lives as long as the test body, so
    // no statement may be asked for after that.
    TForm3 sender;
    sender.setHooks(login::ProgramMailHooks(state, database));
    // NotRunning doubles as the mark that no answer has come yet; mailDone overwrites it, and the
    // wait below ends on that change.
    SendStatus sent = SendStatus::NotRunning;
    QObject::connect(&sender, &TForm3::mailDone, [&sent](SendOutcome o) { sent = o.send; });
    MailTransport t;
    // With an outbox directory the mail is written as an .eml file into the temporary folder,
    // where the test can read it, and the result to expect is WrittenToOutbox.
    t.outboxDir = outbox.path();
    sender.setTransport(t);
    card->mailSender = [&sender] { return &sender; };
    ASSERT_TRUE(testing_support::handled([&] { return card->Label82Click(); }));
    ASSERT_TRUE(waitUntil([&] { return sent != SendStatus::NotRunning; }, 20000));
    ASSERT_EQ(sent, SendStatus::WrittenToOutbox) << ToString(sent).toStdString();
    ASSERT_TRUE(waitUntil([this] { return state.PocetVlaken.load() == 0; }, 10000));
    const QString name = QDir(outbox.path()).entryList({"*.eml"}, QDir::Files).first();
    QFile f(outbox.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString mail = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(mail.contains("Subject: Quillmont consumer account statement")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("demo@localhost"));
    EXPECT_TRUE(mail.contains("Dear Demo Investor"));
    EXPECT_TRUE(mail.contains("Find substring : shop"));
    // The find text "shop" hides the Kiosk row in the card, yet the statement lists it, because
    // the statement covers the period and not the search.
    EXPECT_TRUE(mail.contains("   Kiosk      -0.1 BTC, pending"));
    // The statement prints the full amount, 12.3456 EUR, where the card rounds the same row to
    // 12.35.
    EXPECT_TRUE(mail.contains("   Demo Investor      12.3456 EUR, pending"));
    EXPECT_TRUE(mail.contains("Quillmont team"));
    EXPECT_FALSE(mail.contains("Someone"));

    // The clear icon empties the find text and lists everything.
    card->clearIcon->click();
    EXPECT_EQ(card->Edit7->text(), "");
    ASSERT_TRUE(listed());
    EXPECT_EQ(card->listedCount(), 4);

    // Offline nothing is listed or mailed.
    fakes().internet.setOnline(false);
    EXPECT_FALSE(card->Print_History());
    EXPECT_FALSE(testing_support::handled([&] { return card->Label82Click(); }));
    // The fakes are reached through a free function and do not belong to this test class, so the
    // connection is switched on again here and does not stay off for what runs afterwards.
    fakes().internet.setOnline(true);
}

// The card's 60-second pass reads off the window thread and lists what it
// answered keeping the item chosen; a listing the investor asked for while
// that read ran (a coin chosen, read at once) is never replaced by its answer.
TEST_F(HistoryOnDatabase, ThePassListsItsReadsAnswerButNeverOverTheInvestorsNewerListing) {
    clearOrders();
    addMarch();
    HistoryCard* card = makeCard();
    host->show();
    card->ComboBox9->addItems({"BTC", "EUR"});
    card->selectItem(1);
    const QString chosen = card->HistoryIDX;
    ASSERT_FALSE(chosen.isEmpty());
    addRow({{"c1", login}, {"c2", "BTC"}, {"c3", "0.1"}, {"c41", "0.1"}, {"c10", "pending"}, {"c18", "Kiosk"},
            {"c29", 20260319}});
    // The number of listings is noted before the read starts. An unchanged number directly after
    // readHistory shows that the call only starts the read and that the rows arrive later.
    const int listings = card->listings();
    ASSERT_TRUE(card->readHistory());
    EXPECT_EQ(card->listings(), listings) << "the pass listed before its read answered";
    ASSERT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
    EXPECT_EQ(card->listedCount(), 4);
    EXPECT_EQ(card->HistoryIDX, chosen);

    // A pass's read runs; the investor chooses EUR meanwhile: his listing's
    // read replaces the pass's, whose answer is never listed.
    ASSERT_TRUE(card->readHistory());
    // The pass's read is already under way here but its answer has not been listed, so exactly one
    // more listing may follow: the investor's own.
    const int before = card->listings();
    card->ComboBox9->setCurrentText("EUR");
    testing_support::handled([&] { return card->ComboBox9Change(); });
    ASSERT_TRUE(waitUntil([] { return workers::WindowReadsInFlight() == 0; }, 10000));
    // Gives an answer that is still queued for the window thread its chance to arrive. Without it,
    // a late listing by the pass could slip in after the checks and go unseen.
    QCoreApplication::processEvents();
    EXPECT_EQ(card->listings(), before + 1) << "the pass's answer was listed beside the investor's";
    ASSERT_EQ(card->listedCount(), 1) << "the pass's late answer replaced the investor's listing";
    EXPECT_EQ(card->listedRow(0)->id, euro);
}

TEST_F(HistoryOnDatabase, DetailsWindowsShowTheirRowSideBySideAndGoWhenClosed) {
    clearOrders();
    addMarch();
    const qint64 fiat = addRow({{"c1", login}, {"c2", "BTC"}, {"c3", "0.0021"}, {"c41", "0.0021"}, {"c10", "pending"},
                                {"c18", "Shop"}, {"c29", 20260315}, {"c43", tr}, {"c44", "100"}, {"c45", "calc"},
                                {"c46", "EUR"}});
    // A standing payment with all of its schedule: c22 is the interval, c23 and c24 say how long
    // it is valid, c25 to c27 hold the break and c28 the next day. c21 is left out, so the "First
    // payment" text checked below comes from c28.
    const qint64 standing =
        addRow({{"c1", login}, {"c2", "BTC"}, {"c3", "0.5005"}, {"c41", "0.5"}, {"c10", "pending"}, {"c18", "Landlord"},
                {"c29", 20260316}, {"c20", "repeat"}, {"c22", "monthly"}, {"c23", "date"}, {"c24", "20261231"},
                {"c25", tr}, {"c26", "20260701"}, {"c27", "20260801"}, {"c28", qint64(20260403)}});
    HistoryCard* card = makeCard();
    ASSERT_TRUE(card->Print_History());
    ASSERT_TRUE(listed());
    // Outgoing: -0.5005 in red under "To address" (here 0.7 to the shop).
    auto position = [&](qint64 id) {
        for (int i = 0; i < card->listedCount(); ++i)
            if (card->listedRow(i)->id == id) return i;
        return -1;
    };
    card->selectItem(position(standing));
    // QPointer turns null when the window is destroyed. The windows destroy themselves once
    // closed, so a plain pointer could not be asked about it afterwards.
    QPointer<TForm96> a = testing_support::handled([&] { return card->ControlListButton1Click(); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->parentWidget(), host.get());
    EXPECT_TRUE(a->found());
    EXPECT_EQ(a->Label9->text(), "-0.5005");
    EXPECT_EQ(a->Label10->text(), "BTC");
    EXPECT_TRUE(a->Label9->styleSheet().contains(ColourOf(kLightRed).name()));
    EXPECT_EQ(a->Label11->text(), "To address");
    EXPECT_EQ(a->Label7->text(), "Landlord");
    EXPECT_FALSE(a->Label21->isHidden());
    EXPECT_EQ(a->Label21->text(), "First payment : " + shortDate(2026, 4, 3));
    EXPECT_EQ(a->Label22->text(), "Period : monthly");
    EXPECT_EQ(a->Label24->text(), "Valid until : date " + shortDate(2026, 12, 31));
    EXPECT_EQ(a->Label26->text(), "Break : from " + shortDate(2026, 7, 1) + " to " + shortDate(2026, 8, 1));
    // The label holds its text enciphered, so it is deciphered before comparing. The time is that
    // of the set clock, 10:00, followed by the row's id.
    EXPECT_EQ(Decipher(a->Label4->text()), UserTimeText(QTime(10, 0)) + ", ID : " + QString::number(standing));

    // Incoming: the payer's address in green, no minus sign; a second window beside the first.
    card->selectItem(position(fromPaula));
    QPointer<TForm96> b = testing_support::handled([&] { return card->ControlListButton1Click(); });
    ASSERT_TRUE(b);
    EXPECT_NE(a.data(), b.data());
    // The window shows c3 for an incoming payment too, 1.5005, while the totals and the statement
    // count the 1.5 of c41.
    EXPECT_EQ(b->Label9->text(), "1.5005");
    EXPECT_TRUE(b->Label9->styleSheet().contains(ColourOf(kLightGreen).name()));
    EXPECT_EQ(b->Label11->text(), "From address");
    EXPECT_EQ(b->Label12->text(), "bc1paula");
    EXPECT_TRUE(b->Label13->isHidden());  // no tag
    EXPECT_TRUE(b->Label21->isHidden());  // once
    EXPECT_TRUE(a->isVisible() && b->isVisible());

    // Copying marks the copied value only.
    testing_support::handled([&] { return b->Label5Click(); });
    EXPECT_FALSE(b->Image18->isHidden());
    // Copying a second value moves the mark: the first image is hidden again and the other one
    // appears, so there is one mark at a time.
    testing_support::handled([&] { return b->Label25Click(); });
    EXPECT_TRUE(b->Image18->isHidden());
    EXPECT_FALSE(b->Image17->isHidden());

    // The fiat row's texts.
    card->selectItem(position(fiat));
    QPointer<TForm96> c = testing_support::handled([&] { return card->ControlListButton1Click(); });
    EXPECT_EQ(c->Label9->text(), "- 100 to -0.0021");
    EXPECT_EQ(c->Label10->text(), "calc EUR to BTC");
    // The EUR row is shown to 2 decimals.
    card->selectItem(position(euro));
    QPointer<TForm96> d = testing_support::handled([&] { return card->ControlListButton1Click(); });
    EXPECT_EQ(d->Label9->text(), "12.35");

    // Closing destroys each one.
    a->closeEntry.caption->click();
    c->close();
    d->close();
    // The windows are waited for because they need not be gone the moment close() returns. That b
    // is still there shows that closing one window leaves the others alone.
    ASSERT_TRUE(waitUntil([&] { return a.isNull() && c.isNull() && d.isNull(); }, 5000));
    EXPECT_FALSE(b.isNull());
    b->close();
    ASSERT_TRUE(waitUntil([&] { return b.isNull(); }, 5000));

    // Another investor's row is not shown by its id.
    const qint64 foreign = addRow({{"c1", investor::loginKey("oskar")}, {"c2", "BTC"}, {"c3", "9"}, {"c10", "pending"},
                                   {"c18", "Secret"}, {"c19", "OSKAR001"}, {"c29", 20260311}});
    // The id exists, but the demo investor's login is not its payer and his code not its
    // recipient, so the reader reports it as not found. An id alone gives no access to a row.
    const PaymentDetails hidden = ReadPaymentDetails(database.CON_4, table, foreign, login, "DEMO0001", "-", tr);
    EXPECT_FALSE(hidden.found);
}

// ---- Standing orders and encashments --------------------------------------------------------

TEST_F(HistoryOnDatabase, StandingListsShowWaitingRepeatsOfTheirKindAndPartyNeverAFeeCharge) {
    clearOrders();
    // addRow stores c25 and c31 as given, so the flag is enciphered here once and used for both.
    const QString fl = Encipher("false");
    auto repeat = [&](const QString& payer, const QString& code, bool encashment, const char* status, const char* name,
                      QVariant next = qint64(20260403)) {
        return addRow({{"c1", payer}, {"c19", code}, {"c2", "BTC"}, {"c41", "0.01"}, {"c10", status}, {"c18", "Landlord"},
                       {"c40", "Paula Partner"}, {"c30", name}, {"c20", "repeat"}, {"c21", "20260403"},
                       {"c22", "weekly"}, {"c23", "iteration"}, {"c24", "12"}, {"c25", fl}, {"c28", next},
                       {"c29", 20260301}, {"c31", encashment ? tr : fl}, {"c13", "1001"}});
    };
    // These two must be listed: the investor pays, a next day is set, and the status is pending or
    // unsigned. The three rows after them each break one condition: started, closed, or a next day
    // of -1.
    const qint64 rent = repeat(login, "PAULA001", false, "pending", "Rent");
    const qint64 unsignedOrder = repeat(login, "PAULA001", false, "unsigned", "");
    repeat(login, "PAULA001", false, "started", "Started");
    repeat(login, "PAULA001", false, "closed", "Closed");
    repeat(login, "PAULA001", false, "pending", "Once", qint64(-1));
    repeat(paula(), "DEMO0001", false, "pending", "Paula pays me");  // incoming: not the demo's order
    // The shell's charge row holding c28 as the enciphered -1.
    repeat(login, "QUILLMONT", false, "pending", "Daily solutions monthly fee ", Encipher("-1"));
    // Encashments are listed from both sides. In this one the demo investor is the recipient
    // through c19, in the next the payer through c1; the third, from Oskar to Paula, names him on
    // neither side.
    const qint64 drawn = repeat(paula(), "DEMO0001", true, "pending", "Weekly cash");
    const qint64 drawing = repeat(login, "OSKAR001", true, "unsigned", "");
    repeat(investor::loginKey("oskar"), "PAULA001", true, "pending", "Not mine");

    // This local function hides the fixture's listed(), so within this test the name means the ids
    // read for a kind, not the wait for a window read.
    const auto listed = [&](StandingKind kind) {
        QList<qint64> out;
        for (const StandingRow& r : StandingRows(database.CON_4, table, kind, login, "DEMO0001", tr)) out << r.id;
        return out;
    };
    EXPECT_EQ(listed(StandingKind::Orders), (QList<qint64>{rent, unsignedOrder}));
    EXPECT_EQ(listed(StandingKind::Encashments), (QList<qint64>{drawn, drawing}));
    const QList<StandingRow> orders = StandingRows(database.CON_4, table, StandingKind::Orders, login, "DEMO0001", tr);
    // An order names its recipient from c18, an encashment its payer from c40. The payment's name
    // follows after a dash, and both are left out when it is empty, as in the second order.
    EXPECT_EQ(orders[0].party, "to : Landlord - Rent");
    EXPECT_EQ(orders[1].party, "to : Landlord");
    EXPECT_EQ(orders[0].nextDay, shortDate(2026, 4, 3));
    EXPECT_EQ(orders[0].amount, "0.01 BTC");
    EXPECT_EQ(StandingRows(database.CON_4, table, StandingKind::Encashments, login, "DEMO0001", tr)[0].party,
              "from : Paula Partner - Weekly cash");

    // The card: worker 40 fills the grid and the details of row 0.
    host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    // The card is a local and is destroyed when the test body ends, before TearDown destroys the
    // host and releases the connections.
    StandingOrdersCard card(host.get(), StandingKind::Orders, &database);
    host->show();
    card.Print();
    // Print only starts the load. loadsShown counts the fills that reached the grid, so waiting
    // for the next number is how the test knows that the rows on screen are the new ones.
    ASSERT_TRUE(waitUntil([&] { return card.loadsShown() == 1; }, 10000));
    EXPECT_EQ(card.listedIds(), (QList<qint64>{rent, unsignedOrder}));
    EXPECT_EQ(card.grid->objectName(), "StringGrid3");
    EXPECT_TRUE(card.grid->isColumnHidden(0));
    EXPECT_EQ(card.grid->item(0, 2)->text(), "to : Landlord - Rent");
    EXPECT_EQ(card.lines[0]->text(), "Variable symbol : 1001");
    EXPECT_EQ(card.lines[5]->text(), "Periodicity : repeat");
    EXPECT_EQ(card.lines[6]->text(), "First payment : " + shortDate(2026, 4, 3));
    EXPECT_EQ(card.lines[7]->text(), "Interval : weekly");
    EXPECT_EQ(card.lines[8]->text(), "Valid until max iteration : 12");
    // The break's line stays empty because c25 is false here.
    EXPECT_EQ(card.lines[9]->text(), "");
    EXPECT_TRUE(card.lines[10]->isHidden());  // no fiat lines
    EXPECT_TRUE(card.deleteSelected.caption->isVisible());

    // A row the service started meanwhile stays, and the card says nothing was deleted.
    QSqlQuery(fixture->open()).exec(
        QStringLiteral("update %1 set c10='%2' where id=%3").arg(table, Encipher("started")).arg(rent));
    fakes().dialogs.clear();
    card.deleteSelected.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{kStandingOrderNotDeleted});
    // A refused delete fills the list anew as well, which is how the started order disappears from
    // the card.
    ASSERT_TRUE(waitUntil([&] { return card.loadsShown() == 2; }, 10000));
    EXPECT_EQ(card.listedIds(), (QList<qint64>{unsignedOrder}));

    // The order shown is no longer listed: no row is current, and Delete acts on none.
    EXPECT_EQ(card.grid->currentRow(), -1);
    EXPECT_TRUE(card.lines[0]->isHidden());
    fakes().dialogs.clear();
    card.deleteSelected.caption->click();
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    // With no current row the click neither shows a message nor starts another load, so the count
    // is still 2.
    EXPECT_EQ(card.loadsShown(), 2);
    // Deleting the last one (chosen) removes the row and empties the card.
    card.selectRow(0);
    fakes().dialogs.clear();
    card.deleteSelected.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{kStandingOrderDeleted});
    ASSERT_TRUE(waitUntil([&] { return card.loadsShown() == 3; }, 10000));
    EXPECT_TRUE(card.grid->isHidden());
    EXPECT_FALSE(card.deleteSelected.caption->isVisible());
    EXPECT_TRUE(card.lines[0]->isHidden());
    QSqlQuery count(fixture->open());
    ASSERT_TRUE(count.exec(QStringLiteral("select count(*) from %1 where id=%2").arg(table).arg(unsignedOrder)) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);

    // Both parties may delete a standing encashment; nobody else.
    EXPECT_EQ(DeleteStanding(database.CON_4, table, StandingKind::Encashments, investor::loginKey("oskar"), "OSKAR999",
                             drawn, tr),
              StandingDelete::NotDeleted);
    EXPECT_EQ(DeleteStanding(database.CON_4, table, StandingKind::Orders, login, "DEMO0001", drawn, tr),
              StandingDelete::NotDeleted);  // not an order
    EXPECT_EQ(DeleteStanding(database.CON_4, table, StandingKind::Encashments, login, "DEMO0001", drawn, tr),
              StandingDelete::Deleted);
    EXPECT_EQ(MessageOf(StandingKind::Encashments, StandingDelete::Deleted), kStandingEncashmentDeleted);
}

// A list with the focus, emptied (and hidden) by a fill and shown again by
// a later one: no row becomes current that the fill did not choose (Qt passes
// the focus of a hidden table on as a Tab key, which the table takes itself).
TEST_F(HistoryOnDatabase, AListWithTheFocusHiddenByAFillGetsNoRowUnasked) {
    clearOrders();
    const auto order = [&](const char* name) {
        return addRow({{"c1", login}, {"c2", "BTC"}, {"c41", "0.01"}, {"c10", "pending"}, {"c18", "Landlord"},
                       {"c30", name}, {"c20", "repeat"}, {"c21", "20260403"}, {"c22", "weekly"}, {"c23", "iteration"},
                       {"c24", "12"}, {"c25", Encipher("false")}, {"c28", qint64(20260403)}, {"c29", 20260301}});
    };
    order("Rent");
    host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    StandingOrdersCard card(host.get(), StandingKind::Orders, &database);
    host->show();
    // A widget has the keyboard focus only inside an active window, so the host is made active and
    // waited for. Without the focus on the grid, hiding it would pass nothing on and the test
    // would prove nothing.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    card.Print();
    ASSERT_TRUE(waitUntil([&] { return card.loadsShown() == 1; }, 10000));
    card.grid->setFocus();
    ASSERT_TRUE(card.grid->hasFocus());
    // The row is removed behind the card's back, so the second fill finds nothing and hides the
    // grid while it has the focus. The third fill shows it again with one new order.
    clearOrders();
    card.Print();
    ASSERT_TRUE(waitUntil([&] { return card.loadsShown() == 2; }, 10000));
    ASSERT_TRUE(card.grid->isHidden());
    const qint64 second = order("Second rent");
    card.Print();
    ASSERT_TRUE(waitUntil([&] { return card.loadsShown() == 3; }, 10000));
    EXPECT_EQ(card.listedIds(), QList<qint64>{second});
    EXPECT_TRUE(platform::rowsMadeCurrentUnasked().isEmpty()) << platform::rowsMadeCurrentUnasked().join(u'\n').toStdString();
}

TEST_F(HistoryOnDatabase, StandingDetailsShowTheFiatLinesAndTheBreak) {
    clearOrders();
    // This row uses the values the other test leaves out: an interval with underscores, shown with
    // blanks, a limit by amount, shown with the coin, and a fiat part in c43 to c46.
    const qint64 id = addRow({{"c1", login}, {"c2", "BTC"}, {"c41", "0.01"}, {"c10", "pending"}, {"c18", "Shop"},
                              {"c20", "repeat"}, {"c21", "20260403"}, {"c22", "half_a_year"}, {"c23", "amount"},
                              {"c24", "2.5"}, {"c25", tr}, {"c26", "20260601"}, {"c27", "20260701"},
                              {"c28", qint64(20260403)}, {"c29", 20260301}, {"c43", tr}, {"c44", "12.5"},
                              {"c45", "change"}, {"c46", "EUR"}});
    const StandingDetails d = StandingDetailsOf(database.CON_4, table, StandingKind::Orders, login, "DEMO0001", id, tr);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.scheduleLines,
              (QStringList{"First payment : " + shortDate(2026, 4, 3), "Interval : half a year",
                           "Valid until max amount : 2.5 BTC",
                           "From " + shortDate(2026, 6, 1) + " to " + shortDate(2026, 7, 1)}));
    EXPECT_EQ(d.fiatLines, (QStringList{"Fiat format : true", "Fiat quantity : 12.5 EUR", "Fiat type : change"}));
    // Another investor reads nothing by the id.
    EXPECT_FALSE(StandingDetailsOf(database.CON_4, table, StandingKind::Orders, investor::loginKey("oskar"), "OSKAR001",
                                   id, tr)
                     .found);
}

// ---- The demo seed ----------------------------------------------------------------------------

TEST_F(HistoryOnDatabase, TheDemoSeedFillsHistoryAndTheStandingListsOfBothParties) {
    // The table is not emptied here, unlike in the other tests: the rows read are the ones the
    // demo seed wrote. The whole year is asked for, so all its months are listed.
    HistoryFilter f;
    f.periodKind = kPeriodYear;
    f.date = QDate(2026, 3, 20);
    const QList<HistoryRow> all =
        LoadHistoryRows(database.CON_4, Create_SQL_String(table, f, login, "DEMO0001"), login, tr);
    QStringList statuses, coins;
    int incoming = 0, fiat = 0;
    for (const HistoryRow& r : all) {
        statuses << r.status;
        coins << r.coin;
        // A bool adds as 0 or 1, so these two sums count the incoming and the fiat rows.
        incoming += r.incoming;
        fiat += r.fiat;
    }
    // The counts of history rows are lower bounds, so the seed may gain payments without breaking
    // the test. The months and the standing lists below are compared exactly.
    EXPECT_GE(all.size(), 8);
    for (const char* s : {"pending", "started", "closed"}) EXPECT_TRUE(statuses.contains(s)) << s;
    EXPECT_TRUE(coins.contains("EUR"));
    EXPECT_GE(incoming, 3);
    EXPECT_GE(fiat, 1);
    // Three months: the seed month and the two before.
    QSet<qint64> months;
    // Dividing the day number by 100 cuts off the day: 20260302 becomes 202603. The set then keeps
    // each month once.
    for (const HistoryRow& r : all) months.insert(r.day / 100);
    EXPECT_EQ(months, (QSet<qint64>{202601, 202602, 202603}));
    EXPECT_EQ(StandingRows(database.CON_4, table, StandingKind::Orders, login, "DEMO0001", tr).size(), 1);
    EXPECT_EQ(StandingRows(database.CON_4, table, StandingKind::Encashments, login, "DEMO0001", tr).size(), 1);
    // The partner sees the encashment drawn from her.
    EXPECT_EQ(StandingRows(database.CON_4, table, StandingKind::Encashments, paula(), "PAULA001", tr).size(), 1);
}
