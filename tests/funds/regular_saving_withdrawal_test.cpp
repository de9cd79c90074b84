// The regular-savings withdrawal window: the share amounts, the stored
// request row, and no success without a stored row.
#include "core/schema.h"
#include "funds/regular_saving_balance.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "platform/read_state.h"
#include "support/test_database.h"
#include "support/window_input.h"
#include "trading/free_trading_fixture.h"

#include <QLabel>
#include <QSqlQuery>
#include <QTest>

namespace {

using testing_support::fakes;

// The balance comes from a source the test installs, the permissions and bank details from the
// fixture's investor and options, and the outcome is read straight from the request table. The
// window's own messages are therefore not the only evidence that a request was or was not stored.
class RegularSavingWithdrawalTest : public fttest::FreeTradingFixture {
protected:
    // A balance read that answered `value` at 10:00.
    static funds::RegularSavingBalance read(const Decimal& value) {
        return {value, QDateTime(QDate(2026, 12, 12), QTime(10, 0)), true};
    }
    // The regular-savings window's reads giving `balance` with its state.
    static void reads(const funds::RegularSavingBalance& balance) {
        // The source is a pair of functions. The first begins a read that gives the value, or
        // nothing when the balance is not current; the second turns the outcome into a balance
        // with its state and here ignores its argument. Both capture `balance` by value because
        // the window calls them after this method has returned.
        funds::setRegularSavingBalanceSource(
            {[balance] {
                 return funds::RegularSavingBalanceRead(
                     [balance] { return balance.current ? balance.value : std::optional<Decimal>(); });
             },
             [balance](const std::optional<Decimal>&) { return balance; }});
    }
    void SetUp() override {
        fttest::FreeTradingFixture::SetUp();
        if (HasFatalFailure()) return;
        // Four decimals are used so that the unrounded balance and an amount rounded to cents can
        // be told apart.
        reads(read(*Decimal::parse(u"1234.5678")));
        state.Options.update([](ROptions& o) {
            // The two service accounts have different texts, so the stored row shows which one was
            // chosen for the savings currency.
            o.EUR_IBAN_to_crypto = Encipher(QStringLiteral("SERVICE-EUR-IBAN"));
            o.USD_IBAN_to_crypto = Encipher(QStringLiteral("SERVICE-USD-IBAN"));
        });
        setInvestor([](RInvestor& r) {
            // Without this permission Send is refused before anything is stored. The bank details
            // set below end up in the third column of the request.
            r.CanFIATWithdraw = Encipher(QStringLiteral("true"));
            r.RS_Default_Deposit_Currency = Encipher(QStringLiteral("EUR"));
            r.BankIBAN = Encipher(QStringLiteral("SK3112000000198742637541"));
            r.BankSWIFTCODE = Encipher(QStringLiteral("TATRSKBX"));
        });
        // The window is a plain member, built together with the fixture and before SetUp runs, so
        // it gets its database only here.
        window.setDatabase(&database);
    }
    void TearDown() override {
        // The source is set through a free function and does not belong to the window, so it is
        // cleared here to keep this test's balance from reaching the next one.
        funds::setRegularSavingBalanceSource({});
        fttest::FreeTradingFixture::TearDown();
    }
    // The request rows, c1 to c9 as texts; every column is stored as text
    // (empty text, never NULL).
    QList<QStringList> rows() {
        QList<QStringList> out;
        for (const testing_support::StoredRow& row :
             testing_support::storedRows(database.CON_4->handle(), db::Schema::physicalName(QStringLiteral("RSWithdrawal")),
                                         QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8,c9"))) {
            QStringList r;
            for (const testing_support::Stored& c : row) {
                // `r` has as many entries as columns already taken, so `r.size() + 1` names the
                // column at fault: c1 while `r` is still empty.
                EXPECT_EQ(c.type, QStringLiteral("text")) << "c" << r.size() + 1;
                r << c.value;
            }
            out << r;
        }
        return out;
    }
    // The SQLite types of c1..c9 of the newest row.
    QStringList types() {
        // Only the first row of the descending order is used. With no row the result stays empty,
        // which fails the comparison with nine "text" entries.
        QSqlQuery q(database.CON_4->handle());
        q.exec(QStringLiteral("select typeof(c1),typeof(c2),typeof(c3),typeof(c4),typeof(c5),typeof(c6),typeof(c7),"
                              "typeof(c8),typeof(c9) from %1 order by id desc")
                   .arg(db::Schema::physicalName(QStringLiteral("RSWithdrawal"))));
        QStringList out;
        if (q.next())
            for (int i = 0; i < 9; ++i) out << q.value(i).toString();
        return out;
    }
    TForm75 window;
};

} // namespace

TEST_F(RegularSavingWithdrawalTest, ShareAmountsAndOneStoredRow) {
    // Counted first, so the check below does not depend on rows the test database may already
    // hold.
    const int before = int(rows().size());
    window.show();
    // Before a share is chosen the label carries the balance unrounded, 1234.5678; choosing 100 %
    // later turns it into 1234.57.
    EXPECT_EQ(window.Label2->text(), QStringLiteral("Withdrawal amount : ") + FloatToStr(*Decimal::parse(u"1234.5678")) +
                                         QStringLiteral(" EUR"));
    // A share's amount is rounded to cents and written in general form:
    // whole amounts carry no decimals.
    const struct {
        const char16_t* balance;
        int label;  // 0..3: "25 %" .. "100 %"
        const char* share;
        const char* amount;
    } cases[] = {
        {u"1000", 0, "25", "250"},
        {u"1000", 3, "100", "1000"},
        {u"1234.5678", 3, "100", "1234.57"},
        {u"0.5", 0, "25", "0.12"},  // 0.125: ties to even
        {u"1234.5678", 1, "50", "617.28"},
    };
    // The order of the cases matters: the last one leaves 50 % chosen, and it is this share that
    // the request sent below stores in c6 and at the end of its key.
    for (const auto& c : cases) {
        const Decimal balance = *Decimal::parse(c.balance);
        reads(read(balance));
        window.close();
        window.show();  // each showing reads the balance
        QTest::mouseClick(window.shareLabels[size_t(c.label)], Qt::LeftButton);
        EXPECT_EQ(window.Share, QLatin1String(c.share));
        // The expected amounts are written with a point and changed to the separator in use, so
        // the check holds under any regional setting.
        EXPECT_EQ(window.Label2->text(), QStringLiteral("Withdrawal amount : ") +
                                             QString::fromLatin1(c.amount).replace(QLatin1Char('.'), DecimalSeparator()) +
                                             QStringLiteral(" EUR"));
    }
    fakes().dialogs.clear();
    QTest::mouseClick(window.send.caption, Qt::LeftButton);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Witdrawal request done")});
    const auto all = rows();
    // Exactly one row more: a second insert would be a second request. It is an ASSERT because
    // `last()` below needs a list that is not empty.
    ASSERT_EQ(int(all.size()), before + 1);
    const QStringList& r = all.last();
    EXPECT_EQ(Decipher(r[0]), QStringLiteral("1_demo"));
    // c2 takes the option's enciphered text over as it stands. c3 is mixed: the enciphered c1
    // followed by the bank details in plain text.
    EXPECT_EQ(r[1], state.Options.snapshot()->EUR_IBAN_to_crypto);
    EXPECT_EQ(r[2], r[0] + QStringLiteral(" IBAN: SK3112000000198742637541 SWIFT TATRSKBX"));
    // Comparing with a freshly enciphered text works because Encipher gives the same result for
    // the same input; the date and time are the fixed ones the fixture's server reports.
    EXPECT_EQ(r[3], Encipher(QStringLiteral("12.12.2026")));
    EXPECT_EQ(r[4], Encipher(QStringLiteral("19:30:00")));
    EXPECT_EQ(Decipher(r[5]), QStringLiteral("50"));
    EXPECT_EQ(Decipher(r[6]), QStringLiteral("pending"));
    // The request key carries the server's date and time of the request.
    EXPECT_EQ(r[7], Encipher(QStringLiteral("1_demo_12.12.2026_19:30:00_50")));
    EXPECT_EQ(r[8], Encipher(QStringLiteral("---")));
    EXPECT_EQ(types(), QStringList(9, QStringLiteral("text")));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RegularSavingWithdrawalTest, OtherCurrencyLeavesTheServiceAccountEmptyAndRefusalsStoreNothing) {
    // The row is formed by a function that needs no window or database. CHF is neither EUR nor
    // USD, so c2 stays empty even though an EUR account is given; it must not be used as a
    // fallback.
    rswithdrawal::RequestInput in;
    in.savingsCurrency = QStringLiteral("CHF");
    in.eurIban = QStringLiteral("x");
    EXPECT_EQ(rswithdrawal::requestRow(in)[1], QString());

    const int before = int(rows().size());
    setInvestor([](RInvestor& r) { r.CanFIATWithdraw = Encipher(QStringLiteral("false")); });
    window.show();
    fakes().dialogs.clear();
    EXPECT_EQ(testing_support::handled([&] { return window.Label28Click(); }), rswithdrawal::SendStatus::NotAllowed);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Fiat withdrawal is not allowed at this time")});
    // A refused request leaves the window open, whereas the missing connection at the end of this
    // test closes it.
    EXPECT_TRUE(window.isVisible());

    // The insert fails twice: an error, no success text.
    setInvestor([](RInvestor& r) { r.CanFIATWithdraw = Encipher(QStringLiteral("true")); });
    {
        // Renaming the table away makes the insert fail without touching its rows. The inner scope
        // ends the query before the window starts to write.
        QSqlQuery q(database.CON_4->handle());
        ASSERT_TRUE(q.exec(QStringLiteral("alter table %1 rename to rsw_away")
                               .arg(db::Schema::physicalName(QStringLiteral("RSWithdrawal")))));
    }
    fakes().dialogs.clear();
    // Any status but Stored will do here; what matters is that the success text does not appear.
    EXPECT_NE(testing_support::handled([&] { return window.Label28Click(); }), rswithdrawal::SendStatus::Stored);
    EXPECT_FALSE(fakes().dialogs.texts().contains(QStringLiteral("Witdrawal request done")));
    {
        QSqlQuery q(database.CON_4->handle());
        // The table has to be back before `rows()` can count it again.
        ASSERT_TRUE(q.exec(QStringLiteral("alter table rsw_away rename to %1")
                               .arg(db::Schema::physicalName(QStringLiteral("RSWithdrawal")))));
    }
    EXPECT_EQ(int(rows().size()), before);

    // Offline: the window closes with its message.
    fakes().internet.setOnline(false);
    fakes().dialogs.clear();
    EXPECT_EQ(testing_support::handled([&] { return window.Label28Click(); }), rswithdrawal::SendStatus::NoConnection);
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral("Internet connection failed. Can not send Regular Savings withdrawal request")});
    EXPECT_FALSE(window.isVisible());
}

// A balance whose read failed is no current balance: the window shows the
// value read before marked (nothing when none was read in the session), the
// note says since when, and Send is refused with its reason; nothing is stored.
TEST_F(RegularSavingWithdrawalTest, ABalanceThatIsNotCurrentIsMarkedAndRefusesTheRequest) {
    const int before = int(rows().size());
    struct Case {
        const char* name;
        funds::RegularSavingBalance balance;
        // `shown` is expected in Label16 and `note` in balanceNote, while `state` must hold for
        // Label16 and Label2 alike.
        QString shown, note;
        platform::FigureState state;
    };
    // The first case has a value and a time but is not current, so the value stays on view and the
    // note gives the time down to the second. The second case is an empty balance: no value to
    // show and no time to name.
    const Case cases[] = {
        {"read before, not current", {Decimal(1000), QDateTime(QDate(2026, 12, 12), QTime(10, 0, 5)), false},
         QStringLiteral("Account balance : 1000 EUR"),
         QStringLiteral("The account balance could not be read; shown as read at 10:00:05."), platform::FigureState::NotCurrent},
        {"never read in the session", {}, QString(), QStringLiteral("The account balance could not be read."),
         platform::FigureState::NotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reads(c.balance);
        // Closed before it is shown, because it is the showing that reads the source just
        // installed.
        window.close();
        window.show();
        EXPECT_EQ(window.Label16->text(), c.shown);
        EXPECT_EQ(platform::figureState(window.Label16), c.state);
        EXPECT_EQ(platform::figureState(window.Label2), c.state);
        EXPECT_FALSE(window.balanceNote->isHidden());
        EXPECT_EQ(window.balanceNote->text(), c.note);
        EXPECT_FALSE(window.send.caption->isEnabled());
        fakes().dialogs.clear();
        // The handler is called directly although the caption is disabled, so the refusal is shown
        // to lie in the handler itself and not just in the disabled control.
        EXPECT_EQ(testing_support::handled([&] { return window.Label28Click(); }), rswithdrawal::SendStatus::BalanceNotCurrent);
        EXPECT_EQ(fakes().dialogs.texts(),
                  QStringList{c.note + QStringLiteral(" No withdrawal request was sent. Try again later.")});
        EXPECT_EQ(int(rows().size()), before);
    }
    // Read again: current, the note hidden, Send offered.
    reads(read(Decimal(1000)));
    // The same window is used again, which proves that the marks, the note and the disabled Send
    // do not outlast a good read.
    window.close();
    window.show();
    EXPECT_EQ(platform::figureState(window.Label16), platform::FigureState::Current);
    EXPECT_TRUE(window.balanceNote->isHidden());
    EXPECT_TRUE(window.send.caption->isEnabled());
    window.close();
}
