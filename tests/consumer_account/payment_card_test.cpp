// The New payment card: its rules as plain functions (destination kinds, the
// offered coins and addresses, the fiat conversion, the figures, the notice,
// the ten checks of Control_1 in order), and the card on the sandbox exchange
// with the demo's consumer account and his partner's: a partner payment shows
// the figures, and the payment workers store the row only after "Yes".
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/consumer_account_windows.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_card_rules.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/schedule.h"
#include "consumer_account/schedule_dialog.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/mail.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/exchange_caches.h"
#include "platform/balance_moves.h"
#include "platform/config.h"
#include "platform/read_state.h"
#include "shell/login_flow.h"
#include "shell/product_hub_window.h"
#include "consumer_account_suite.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

using namespace consumer_account;
using testing_support::fakes;
using testing_support::waitUntil;

namespace payment_card_test {

Decimal Dp(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TTicker ticker(const char* symbol, const char* ask) {
    TTicker t;
    t.Symbol = QString::fromLatin1(symbol);
    t.AskRate = exchange::FigureOf(QString::fromLatin1(ask));
    t.BidRate = t.AskRate;
    return t;
}

TCurrency currency(const char* symbol, const char* status = "ONLINE") {
    TCurrency c;
    c.Symbol = QString::fromLatin1(symbol);
    c.Status = QString::fromLatin1(status);
    return c;
}

TAddress address(const char* symbol, const char* where, const char* tag = "") {
    return {QString::fromLatin1(symbol), QStringLiteral("ENABLED"), QString::fromLatin1(where), QString::fromLatin1(tag)};
}

} // namespace payment_card_test

using payment_card_test::Dp;
using payment_card_test::address;
using payment_card_test::currency;
using payment_card_test::ticker;

TEST(PaymentCardRules, Control1GivesItsMessagesInOrderTheScheduleOverrideAndTheBalanceState) {
    const QString r1 = "Maximum available amount for withdrawal is lower than minimum required amount";
    const QString r2 = "Zero balance of selected cryptocurrency on Your account";
    const QString r3 = "Deposits and withdrawals are temporarily offline.";
    const QString r4 = "You selected zero amount for withdrawal from Your account";
    const QString r5 = "Withdrawal amount > Balance - Reserved - Fee";
    const QString r6 = "Withdrawal amount < Min amount";
    const QString r7 = "Select Quillmont partner";
    const QString r8 = "Select cryptocurrency";
    const QString r10 = "Monthly fee is not paid. Account is limited";
    // A passing card: balance 1, reserved 0.1, blockchain fee 0.001, service fee 0.002.
    const auto base = [] {
        ControlInputs in;
        in.figures.balance = Dp("1");
        in.figures.reserved = Dp("0.1");
        in.figures.blockchainFee = Dp("0.001");
        in.figures.serviceFee = Dp("0.002");
        in.figures.amount = Dp("0.5");
        in.minimum = in.figures.minimum();
        in.maximum = in.figures.maximum();
        return in;
    };
    const struct {
        const char* name;
        std::function<void(ControlInputs&)> change;
        QStringList messages;
        bool minMaxVisible;
        bool waiting = false;
    } cases[] = {
        {"passes", [](ControlInputs&) {}, {}, true},
        {"min equal to max", [](ControlInputs& in) { in.maximum = in.minimum; }, {r1}, false},
        {"zero balance", [](ControlInputs& in) { in.figures.balance = {}; in.maximum = {}; }, {r1, r2, r5}, false},
        {"offline coin", [&](ControlInputs& in) { in.offline = r3; }, {r3}, true},
        {"zero amount", [](ControlInputs& in) { in.figures.amount = {}; }, {r4, r6}, true},
        {"negative amount counts as zero", [](ControlInputs& in) { in.figures.amount = Dp("-2"); }, {r4, r6}, true},
        {"above balance - reserved - fee", [](ControlInputs& in) { in.figures.amount = Dp("0.898"); }, {r5}, true},
        {"exactly balance - reserved - fee", [](ControlInputs& in) { in.figures.amount = Dp("0.897"); }, {}, true},
        {"below min amount", [](ControlInputs& in) { in.figures.amount = Dp("0.0039"); }, {r6}, true},
        {"no partner", [](ControlInputs& in) { in.partnersEmpty = true; }, {r7}, true},
        {"no coin", [](ControlInputs& in) { in.currenciesEmpty = true; }, {r8}, true},
        {"fee unpaid", [](ControlInputs& in) { in.feeUnpaid = true; }, {r10}, true},
        {"fee not computed", [](ControlInputs& in) { in.feeNotComputed = true; }, {kFeeNotComputedMessage}, true},
        // A scheduled payment of 5 on a zero balance passes ...
        {"scheduled, positive amount", [](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.figures.amount = Dp("5"); in.scheduled = true; }, {}, false},
        // ... unless the monthly fee is unpaid; a zero amount is not overridden.
        {"scheduled, fee unpaid", [](ControlInputs& in) {
             in.figures.amount = Dp("5"); in.scheduled = true; in.feeUnpaid = true; }, {r10}, true},
        {"scheduled, zero amount", [](ControlInputs& in) { in.figures.amount = {}; in.scheduled = true; }, {r4, r6}, true},
        {"everything at once", [&](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.figures.amount = {}; in.offline = r3; in.partnersEmpty = true;
             in.currenciesEmpty = true; in.feeUnpaid = true; }, {r1, r2, r3, r4, r5, r6, r7, r8, r10}, false},
        // The balance being read (the card shows 0 and no maximum): the
        // balance rules wait for it, and so do the commands, without a message.
        {"balance being read", [](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.balance = BalanceState::Reading; }, {}, true, true},
        {"balance being read, zero amount", [](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.figures.amount = {}; in.balance = BalanceState::Reading; },
         {r4, r6}, true, true},
        {"balance being read, scheduled", [](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.scheduled = true; in.balance = BalanceState::Reading; }, {}, true, true},
        // A balance that could not be read refuses a payment made now; a
        // scheduled one is paid later and goes through, as on a balance of 0.
        {"balance unavailable", [](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.balance = BalanceState::Unavailable; }, {kBalanceUnavailable}, true},
        {"balance unavailable, scheduled", [](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.scheduled = true; in.balance = BalanceState::Unavailable; },
         {}, true},
        {"balance unavailable, scheduled, zero amount", [](ControlInputs& in) {
             in.figures.balance = {}; in.maximum = {}; in.figures.amount = {}; in.scheduled = true;
             in.balance = BalanceState::Unavailable; },
         {r4, r6, kBalanceUnavailable}, true},
    };
    for (const auto& c : cases) {
        ControlInputs in = base();
        c.change(in);
        const ControlOutcome o = Control_1(in);
        EXPECT_EQ(o.messages, c.messages) << c.name;
        EXPECT_EQ(o.minMaxVisible, c.minMaxVisible) << c.name;
        EXPECT_EQ(o.waiting, c.waiting) << c.name;
        EXPECT_EQ(o.commandsEnabled(), c.messages.isEmpty() && !c.waiting) << c.name;
    }
    // The yellow line, and which balances an order may act on.
    EXPECT_EQ(StatusLine("", BalanceState::Known), "");
    EXPECT_EQ(StatusLine("", BalanceState::Reading), "");
    EXPECT_EQ(StatusLine("", BalanceState::Unavailable), kBalanceUnavailable);
    EXPECT_EQ(StatusLine(r3, BalanceState::Unavailable), r3);
    EXPECT_TRUE(SendAllowed(BalanceState::Known));
    EXPECT_FALSE(SendAllowed(BalanceState::Reading));
    EXPECT_FALSE(SendAllowed(BalanceState::Unavailable));
    EXPECT_TRUE(SendAllowed(BalanceState::Unavailable, true));
    EXPECT_FALSE(SendAllowed(BalanceState::Reading, true));
    EXPECT_TRUE(BalanceAnswerApplies("BTC", "BTC"));
    EXPECT_FALSE(BalanceAnswerApplies("ETH", "BTC"));
    EXPECT_FALSE(BalanceAnswerApplies("", ""));
}

TEST(PaymentCardRules, KindsFollowTheirProductStates) {
    const QString tr = Encipher("true");
    RInvestor r;
    const struct {
        int kind;
        std::function<void(RInvestor&)> activate;
        QString refusal;
    } cases[] = {
        {SwapBalance, [&](RInvestor& i) { i.SwapBalanceActivated = tr; }, "Swap balance is not activated"},
        {DepositDistribution, [&](RInvestor& i) { i.DepositDistributionActivated = tr; }, "Deposit distribution is not activated"},
        {FreeTrading, [&](RInvestor& i) { i.FreeTradingActivated = tr; }, "Free trading is not activated"},
        // The safe box needs the login with its extension as well, and refuses silently.
        {SafeBox, [&](RInvestor& i) { i.SafeBoxActivated = tr; i.Is_SF_Open = tr; }, ""},
    };
    for (const auto& c : cases) {
        RInvestor off;
        off.SwapBalanceActivated = off.DepositDistributionActivated = off.FreeTradingActivated = Encipher("false");
        const KindCheck refused = CheckKind(c.kind, off, tr);
        EXPECT_FALSE(refused.allowed) << c.kind;
        EXPECT_EQ(refused.message, c.refusal) << c.kind;
        RInvestor on;
        c.activate(on);
        EXPECT_TRUE(CheckKind(c.kind, on, tr).allowed) << c.kind;
    }
    RInvestor half;
    half.SafeBoxActivated = tr;  // active, but the login was made without the extension
    EXPECT_FALSE(CheckKind(SafeBox, half, tr).allowed);
    EXPECT_TRUE(CheckKind(Partner, r, tr).allowed);
    EXPECT_TRUE(CheckKind(External, r, tr).allowed);
}

TEST(PaymentCardRules, OfferedAddressesAndExternalCoins) {
    AddressFilter f;
    for (const char* s : {"BTC", "ETH", "XRP", "EUR", "USD", "LTC", "BSV"}) f.withdrawable.Add(currency(s));
    f.addressMarkers = {"SANDBOX", "?dt=", ""};
    f.rules = [](const TCurrency& c) { return c.Symbol == "BSV" ? QStringLiteral("Currency is offline") : QStringLiteral("true"); };
    TAddresses list;
    for (const TAddress& a : {address("btc", "bc1q"), address("EUR", "QMEUR"), address("USD", "QMUSD"),
                              address("XRP", "rX", "44"), address("LTC", "ltc1qSANDBOX"), address("ETH", "0x?dt=1"),
                              address("DOGE", "D1"), address("BSV", "1bsv"), address("", "x"), address("ETH", "0xok")})
        list.Add(a);
    const QList<RAddress94> offered = TargetAddresses(list, f);
    QStringList coins, ids;
    for (const RAddress94& a : offered) {
        coins << a.Currency;
        ids << a.id;
    }
    EXPECT_EQ(coins, (QStringList{"btc", "XRP", "ETH"}));
    EXPECT_EQ(ids, (QStringList{"0", "1", "2"}));
    EXPECT_EQ(offered[1].Tag, "44");
    EXPECT_EQ(offered[2].Address, "0xok");
    // Kind 1: every withdrawable coin but EUR, USD and one failing the rules.
    EXPECT_EQ(ExternalCoins(f), (QStringList{"BTC", "ETH", "XRP", "LTC"}));
}

TEST(PaymentCardRules, FiatConversionDirectOrThroughBtcWithTheCapAndTheArrows) {
    TTickers t;
    t.Add(ticker("BTC-EUR", "40000"));
    t.Add(ticker("ETH-BTC", "0.05"));
    t.Add(ticker("LTC-EUR", "0"));
    // Direct: 100 EUR / 40000, less 0.2 %.
    EXPECT_EQ(FiatToCoin(t, "eur", "btc", Dp("0.2"), Dp("100")), Dp("0.002495"));
    // Through BTC, each leg less 0.2 %: 0.998 * (0.998 * 100/40000) / 0.05.
    EXPECT_EQ(FiatToCoin(t, "EUR", "ETH", Dp("0.2"), Dp("100")), Dp("0.04980020"));
    // Rounded to 12 decimals.
    EXPECT_EQ(FiatToCoin(t, "EUR", "ETH", Dp("0"), Dp("1")), Dp("0.0005"));
    EXPECT_EQ(FiatToCoin(t, "EUR", "ETH", Dp("0.3"), Dp("1")), RoundTo(Dp("0.997") * (Dp("0.997") * Dp("1") / Dp("40000")) / Dp("0.05"), -12));
    // A zero ask or a missing market gives 0.
    EXPECT_EQ(FiatToCoin(t, "EUR", "LTC", Dp("0.2"), Dp("100")), Decimal());
    EXPECT_EQ(FiatToCoin(t, "USD", "ETH", Dp("0.2"), Dp("100")), Decimal());
    EXPECT_EQ(CappedAmount(Dp("0.5"), Dp("0.3"), Dp("0.1")), Dp("0.2"));
    EXPECT_EQ(CappedAmount(Dp("0.1"), Dp("0.3"), Dp("0.1")), Dp("0.1"));
    EXPECT_EQ(CappedAmount(Dp("0.1"), Dp("0.1"), Dp("0.3")), Decimal());
    EXPECT_EQ(NextFiatCurrency("EUR"), "USD");
    EXPECT_EQ(NextFiatCurrency("usd"), "EUR");
    EXPECT_EQ(NextFiatCurrency("GBP"), "EUR");
}

TEST(PaymentCardRules, FiguresBarsNoticeAndTextLimit) {
    PaymentFigures f;
    f.balance = Dp("1");
    f.reserved = Dp("0.2");
    f.blockchainFee = Dp("0.0005");
    f.serviceFee = Dp("0.001");
    f.amount = Dp("0.3");
    EXPECT_EQ(f.feeTotal(), Dp("0.0015"));
    EXPECT_EQ(f.minAmount(), Dp("0.002"));
    EXPECT_EQ(f.minimum(), Dp("0.0035"));
    EXPECT_EQ(f.maximum(), Dp("0.8"));
    EXPECT_EQ(f.remainder(), Dp("0.4985"));
    EXPECT_EQ(BarCaptions(), (QStringList{"Reserved", "Quillmont fee", "Blockchain fee", "To pay", "Remainder"}));
    EXPECT_DOUBLE_EQ(BarValues(f)[4], 0.4985);
    f.reserved = Dp("2");
    EXPECT_EQ(f.maximum(), Decimal());

    EXPECT_FALSE(NoticeOf("", "SANDBOX").visible);
    const NoticeView n = NoticeOf("Sandbox wallet under maintenance at SANDBOX", "SANDBOX");
    EXPECT_EQ(n.text, "Quillmont wallet under maintenance at Quillmont");
    EXPECT_TRUE(n.offline.isEmpty());
    EXPECT_EQ(NoticeOf(kOfflineNotice, "SANDBOX").offline, kOfflineNotice);

    EXPECT_FALSE(TextTooLong(QString(125, 'x')));
    EXPECT_TRUE(TextTooLong(QString(126, 'x')));
}

// ---- The card on the sandbox ----------------------------------------------------------------------

class PaymentCardWindow : public consumer_account_test::ConsumerAccountSuite {
protected:
    void SetUp() override {
        startSandboxAndDatabase();
        for (int n : {2, 10}) addConfigAccount(n, std::nullopt, true);
        useSandboxConfig();
        ASSERT_NO_FATAL_FAILURE(connectDemo());
        listPaula("7");
        setProductAccessProvider(nullptr);
        // The service's fee coin: its blockchain fee and market are figures the fee needs.
        state.Options.update([](ROptions& o) { o.FeeCurrency = Encipher(QStringLiteral("BTC")); });
        exchange::RefreshCurrencies(caches);
        exchange::RefreshMarkets(caches);
        exchange::RefreshTickers(caches);
        fixture->open().exec(QStringLiteral("delete from %1").arg(db::Schema::physicalName("CAWithdrawal")));

        ASSERT_NO_FATAL_FAILURE(openWindows([this] { code = forms.create<TForm52>(state, database); }));
        database.applyConnectionState(true);
        fakes().dialogs.clear();
        // The code mails go to an outbox folder of the test.
        MailTransport transport;
        transport.outboxDir = outbox.path();
        mailer.setTransport(transport);
        mailer.setHooks(login::ProgramMailHooks(state, database));
        login::SetMailSender(&mailer);
        platform::setActivityLogger([this](const QString& line) { logs << line; });
    }
    void releaseHooks() override {
        platform::setActivityLogger(nullptr);
        login::SetMailSender(nullptr);
        fakes().internet.setOnline(true);
    }
    int mailsSent() {
        EXPECT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }, 10000));
        return int(QDir(outbox.path()).entryList(QDir::Files).size());
    }
    // The held answer of the balances read goes once its request has arrived.
    void releaseHeldBalances() {
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& r : sandbox->requests())
                if (r.path == sandbox->path("balances")) return true;
            return false;
        }, 10000));
        sandbox->exchange().releaseHeld();
    }
    QStringList commandLogs() const { return logs.filter(QStringLiteral(" command")); }
    // Replaces what a box holds with `text`, typed key by key, without Enter.
    static void type(QWidget* box, const QString& text) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Chooses `text` in a drop-down list with the arrow keys.
    static void pick(QComboBox* box, const QString& text) {
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != text; ++i) QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), text);
        // The coin's balance is read off the window thread: its answer shown.
        ASSERT_TRUE(testing_support::waitForWindowReads());
    }
    int rows() {
        QSqlQuery q(fixture->open());
        q.exec(QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName("CAWithdrawal")));
        return q.next() ? q.value(0).toInt() : -1;
    }

    TForm52* code = nullptr;
    QTemporaryDir outbox;
    TForm3 mailer;
    QStringList logs;
};

TEST_F(PaymentCardWindow, APartnerPaymentShowsTheFiguresAndIsStoredAfterYes) {
    w->show();
    w->choose(Entry::NewPayment);
    // Opening loads the "Template" box on worker 46.
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    ASSERT_EQ(card->ComboBox1->count(), 1);
    EXPECT_EQ(card->ComboBox1->currentText(), "Paula Partner");
    // The partner's consumer-account coins: no EUR, USD or marked address.
    QStringList coins;
    for (int i = 0; i < card->ComboBox2->count(); ++i) coins << card->ComboBox2->itemText(i);
    EXPECT_FALSE(coins.isEmpty());
    for (const char* left : {"EUR", "USD", "LTC"}) EXPECT_FALSE(coins.contains(left)) << left;
    ASSERT_TRUE(coins.contains("BTC"));
    card->ComboBox2->setCurrentIndex(coins.indexOf("BTC"));
    testing_support::handled([&] { return card->ComboBox2Change(); });
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(card->Edit15->text(), "bc1qpaula0consumer000000000000000000000");
    EXPECT_EQ(card->Label66->text(), FormatFixed(Dp("0.05"), 8));  // the demo's BTC balance
    EXPECT_EQ(card->figures().balance, Dp("0.05"));
    // Zero amount: the card says so and offers nothing.
    EXPECT_TRUE(card->messages().contains("You selected zero amount for withdrawal from Your account"));
    EXPECT_FALSE(card->signNow.caption->isEnabled());

    card->NumberBox1->setText("0.01");
    testing_support::handled([&] { return card->NumberBox1Change(); });
    EXPECT_TRUE(card->messages().isEmpty()) << card->messages().join('|').toStdString();
    EXPECT_TRUE(card->DBChart1->isVisibleTo(w));
    EXPECT_TRUE(card->signNow.caption->isHidden());  // not confirmed yet
    card->CheckBox2->setChecked(true);
    testing_support::handled([&] { return card->CheckBox2Click(); });
    EXPECT_TRUE(card->signNow.caption->isVisibleTo(w));
    card->texts[3]->setText("Invoice 7");

    // "No" stores nothing and keeps the card.
    fakes().dialogs.answerNext(false);
    ASSERT_TRUE(w->Make_Signature());
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(card->amount(), Dp("0.01"));
    EXPECT_FALSE(fakes().dialogs.texts().contains("Payment signed"));

    // "Yes": one row with its id copy, then "Payment signed" and the reset.
    ASSERT_TRUE(w->Make_Signature());
    ASSERT_TRUE(waitUntil([&] { return fakes().dialogs.texts().contains("Payment signed"); }, 10000));
    ASSERT_EQ(rows(), 1);
    QSqlQuery q(fixture->open());
    ASSERT_TRUE(q.exec(QStringLiteral("select * from %1").arg(db::Schema::physicalName("CAWithdrawal"))));
    ASSERT_TRUE(q.next());
    const auto col = [&](int n) { return q.value(QStringLiteral("c%1").arg(n)).toString(); };
    EXPECT_EQ(col(1), investor::loginKey("demo"));
    EXPECT_EQ(Decipher(col(2)), "BTC");
    EXPECT_EQ(Decipher(col(4)), "bc1qpaula0consumer000000000000000000000");
    EXPECT_EQ(Decipher(col(10)), "pending");
    EXPECT_EQ(Decipher(col(16)), "Invoice 7");
    EXPECT_EQ(Decipher(col(18)), "Paula Partner");
    EXPECT_EQ(col(19), "PAULA001");
    EXPECT_EQ(Decipher(col(20)), "once");
    EXPECT_EQ(Decipher(col(41)), "0.01");
    EXPECT_FALSE(Decipher(col(32)).isEmpty());  // the demo's own BTC deposit address
    EXPECT_EQ(q.value("c36").toLongLong(), q.value("id").toLongLong());
    EXPECT_EQ(card->amount(), Decimal());
    EXPECT_FALSE(card->CheckBox2->isChecked());
    EXPECT_TRUE(card->texts[3]->text().isEmpty());
}

// A balance that cannot be read is said on the card's yellow line and keeps
// the card from sending. A fiat amount typed while the balance is read is
// capped at Balance - Reserved once it answers, the confirmation cleared.
TEST_F(PaymentCardWindow, AnUnreadableBalanceRefusesAndAFiatAmountWaitsForItsCap) {
    sandbox->exchange().setTicker("BTC-EUR", Dp("40000"), Dp("40000"), Dp("40000"));
    exchange::RefreshTickers(caches);
    w->show();
    click(w->entry(Entry::NewPayment).caption);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;

    sandbox->setTrap(sandbox->path("balances"), testing_support::SandboxTrap::answer(500));
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, "BTC"));
    EXPECT_EQ(card->balanceState(), BalanceState::Unavailable);
    EXPECT_EQ(card->offlineLine->text(), kBalanceUnavailable);
    EXPECT_TRUE(card->Label66->text().isEmpty());
    type(card->NumberBox1, "0.01");
    click(card->CheckBox2);
    EXPECT_TRUE(card->messages().contains(kBalanceUnavailable)) << card->messages().join('|').toStdString();
    EXPECT_FALSE(card->signNow.caption->isEnabled());
    EXPECT_FALSE(card->addForSignature.caption->isEnabled());
    EXPECT_FALSE(card->takeValues(OrderMode::SignNow));
    sandbox->clearTraps();

    // 4000 EUR is about 0.0998 BTC; the demo holds 0.05 BTC and has nothing reserved.
    testing_support::SandboxTrap hold = testing_support::SandboxTrap::hold();
    hold.times = 1;
    sandbox->setTrap(sandbox->path("balances"), hold);
    sandbox->clearRequests();
    ASSERT_TRUE(testing_support::choose(card->ComboBox2, "BTC"));
    EXPECT_EQ(card->balanceState(), BalanceState::Reading);
    click(card->fiatSlide);
    click(card->CheckBox4);
    type(card->NumberBox3, "4000");
    EXPECT_GT(card->amount(), Dp("0.05"));
    click(card->CheckBox2);
    EXPECT_FALSE(card->signNow.caption->isEnabled());
    EXPECT_GT(workers::WindowReadsInFlight(), 0);
    ASSERT_NO_FATAL_FAILURE(releaseHeldBalances());
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(card->balanceState(), BalanceState::Known);
    EXPECT_EQ(card->Label66->text(), "0.05000000");
    EXPECT_TRUE(card->offlineLine->text().isEmpty());
    EXPECT_EQ(card->amount(), Dp("0.05"));
    EXPECT_FALSE(card->CheckBox2->isChecked());
}

// A command that moved the chosen coin's balance on the account (a payment or
// encashment stored, an order of the Trader card, a withdrawal): the card
// shows the balance as not current at once, sends nothing from it, and reads
// it again without waiting for its follow pass.
TEST_F(PaymentCardWindow, ABalanceMovedByACommandIsReadAgainAtOnce) {
    w->show();
    click(w->entry(Entry::NewPayment).caption);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, "BTC"));
    ASSERT_EQ(card->Label66->text(), "0.05000000");
    card->followTimer->stop();  // no follow pass reads it meanwhile

    const auto investor = state.Investor.snapshot();
    sandbox->exchange().setBalance(GetKey(investor->prefix, investor->AK_CA_ReadTrade), "BTC", Dp("0.02"), Dp("0.02"));
    testing_support::SandboxTrap hold = testing_support::SandboxTrap::hold();
    hold.times = 1;
    sandbox->setTrap(sandbox->path("balances"), hold);
    sandbox->clearRequests();
    platform::balancesMoved({investor->AK_CA_ReadTrade, {QStringLiteral("ETH")}});
    EXPECT_EQ(card->balanceState(), BalanceState::Known) << "a move of another coin read the balance again";
    platform::balancesMoved({investor->AK_CA_ReadTrade, {QStringLiteral("btc")}});
    EXPECT_EQ(card->balanceState(), BalanceState::Reading);
    EXPECT_NE(platform::figureState(card->Label66), platform::FigureState::Current);
    EXPECT_NE(platform::figureState(card->Label67), platform::FigureState::Current) << "the reserved balance unmarked";
    type(card->NumberBox1, "0.01");
    click(card->CheckBox2);
    EXPECT_FALSE(card->signNow.caption->isEnabled()) << "sent from a balance that moved";
    ASSERT_NO_FATAL_FAILURE(releaseHeldBalances());
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(card->balanceState(), BalanceState::Known);
    EXPECT_EQ(card->Label66->text(), "0.02000000");
    EXPECT_EQ(platform::figureState(card->Label66), platform::FigureState::Current);
    EXPECT_EQ(platform::figureState(card->Label67), platform::FigureState::Current);
}

// Addresses the exchange does not give are no destination without
// addresses: no coin is listed, the note under the coins says so and nothing
// can be sent; read again, the coins are back. An order whose own deposit
// address cannot be read where it is stored is not stored without it.
TEST_F(PaymentCardWindow, AddressesThatCannotBeReadListNoCoinAndStoreNothing) {
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    sandbox->setTrap(sandbox->path("addresses"), fails);
    w->show();
    click(w->entry(Entry::NewPayment).caption);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    EXPECT_EQ(card->ComboBox1->currentText(), "Paula Partner");
    EXPECT_EQ(card->ComboBox2->count(), 0);
    EXPECT_FALSE(card->addressesNote->isHidden());
    EXPECT_EQ(card->addressesNote->text(), "The deposit addresses could not be read.");
    EXPECT_TRUE(card->messages().contains(kAddressesNotRead)) << card->messages().join('|').toStdString();
    EXPECT_FALSE(card->signNow.caption->isEnabled());
    EXPECT_FALSE(card->addForSignature.caption->isEnabled());

    sandbox->clearTraps();
    click(card->kinds[Partner].caption);
    ASSERT_TRUE(workersDone());
    EXPECT_TRUE(card->addressesNote->isHidden());
    EXPECT_FALSE(card->messages().contains(kAddressesNotRead));
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, "BTC"));
    EXPECT_EQ(card->Edit15->text(), "bc1qpaula0consumer000000000000000000000");
    type(card->NumberBox1, "0.01");
    click(card->CheckBox2);
    ASSERT_TRUE(card->messages().isEmpty()) << card->messages().join('|').toStdString();

    // The read of the investor's own address fails while the order is stored.
    sandbox->setTrap(sandbox->path("addresses"), fails);
    fakes().dialogs.clear();
    ASSERT_TRUE(w->Make_Signature());
    ASSERT_TRUE(waitUntil([&] { return fakes().dialogs.texts().contains(kAddressesNotRead); }, 10000))
        << fakes().dialogs.texts().join('|').toStdString();
    EXPECT_FALSE(fakes().dialogs.texts().contains("Payment signed"));
    EXPECT_EQ(rows(), 0);
    sandbox->clearTraps();
}

TEST_F(PaymentCardWindow, AddForSignatureStoresUnsignedAndARefusedInsertIsAnError) {
    w->show();
    w->choose(Entry::NewPayment);
    // Opening loads the "Template" box on worker 46.
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    // The demo's BTC: a balance the amounts below fit into.
    ASSERT_GE(card->ComboBox2->findText("BTC"), 0);
    card->ComboBox2->setCurrentIndex(card->ComboBox2->findText("BTC"));
    testing_support::handled([&] { return card->ComboBox2Change(); });
    ASSERT_TRUE(workersDone());
    card->NumberBox1->setText("0.01");
    testing_support::handled([&] { return card->NumberBox1Change(); });
    ASSERT_TRUE(w->Add_To_Signature());
    ASSERT_TRUE(waitUntil([&] { return fakes().dialogs.texts().contains("Payment sent for signature"); }, 10000));
    EXPECT_EQ(fakes().dialogs.questions(), QStringList{"Are You sure You want to send payment for signature ???"});
    QSqlQuery q(fixture->open());
    ASSERT_TRUE(q.exec(QStringLiteral("select c10 from %1").arg(db::Schema::physicalName("CAWithdrawal"))));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(Decipher(q.value(0).toString()), "unsigned");

    // A refused insert: the error box, no success message, the card keeps its amount.
    fakes().dialogs.clear();
    card->NumberBox1->setText("0.02");
    testing_support::handled([&] { return card->NumberBox1Change(); });
    fixture->open().exec(QStringLiteral("create trigger refuse before insert on %1 begin select raise(abort, 'refused'); end")
                             .arg(db::Schema::physicalName("CAWithdrawal")));
    ASSERT_TRUE(w->Make_Signature());
    ASSERT_TRUE(waitUntil([&] { return fakes().dialogs.texts().contains("Process #43 error"); }, 10000));
    EXPECT_FALSE(fakes().dialogs.texts().contains("Payment signed"));
    EXPECT_EQ(card->amount(), Dp("0.02"));
    EXPECT_EQ(rows(), 1);

    // The monthly fee unpaid: "Add for signature" refuses with an error box.
    fakes().dialogs.clear();
    state.Investor.update([](RInvestor& r) { r.CA_IsFeePaid = "false"; });
    EXPECT_FALSE(w->Add_To_Signature());
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{kFeeUnpaid});
}

TEST_F(PaymentCardWindow, KindsTextsAndTemplateFill) {
    w->show();
    w->choose(Entry::NewPayment);
    // Opening loads the "Template" box on worker 46.
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    // Swap balance refused: back to the partner, then the message.
    state.Investor.update([](RInvestor& r) { r.SwapBalanceActivated = Encipher("false"); });
    fakes().dialogs.clear();
    card->kinds[SwapBalance].caption->click();
    EXPECT_EQ(w->PaymentIndex, Partner);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Swap balance is not activated"});
    // External: every withdrawable coin but EUR and USD; the texts are hidden.
    card->kinds[External].caption->click();
    EXPECT_EQ(w->PaymentIndex, External);
    EXPECT_FALSE(card->Edit15->isReadOnly());
    EXPECT_TRUE(card->texts[0]->isHidden());
    for (int i = 0; i < card->ComboBox2->count(); ++i) {
        EXPECT_NE(card->ComboBox2->itemText(i), "EUR");
        EXPECT_NE(card->ComboBox2->itemText(i), "USD");
    }
    card->Edit15->setText("typed");
    testing_support::handled([&] { return card->ComboBox2Change(); });
    ASSERT_TRUE(workersDone());
    EXPECT_TRUE(card->Edit15->text().isEmpty());
    // 126 characters empty the field with "Max 125 chars".
    card->kinds[Partner].caption->click();
    fakes().dialogs.clear();
    card->texts[2]->setText(QString(126, 'a'));
    EXPECT_TRUE(card->texts[2]->text().isEmpty());
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Max 125 chars"});

    // A template fills the card.
    PaymentCardFill fill;
    fill.paymentKind = Partner;
    fill.partnerName = "Paula Partner";
    fill.coin = "BTC";
    fill.amount = Dp("0.003");
    fill.symbols[0] = "118";
    fill.symbols[3] = "Rent";
    fill.templateName = "Rent to Paula";
    card->applyTemplate(fill);
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(card->coin(), "BTC");
    EXPECT_EQ(card->amount(), Dp("0.003"));
    EXPECT_EQ(card->texts[0]->text(), "118");
    EXPECT_EQ(card->texts[3]->text(), "Rent");
    EXPECT_EQ(card->Edit6->text(), "Rent to Paula");
    EXPECT_TRUE(card->saveTemplate.caption->isEnabled());
    EXPECT_FALSE(card->CheckBox2->isChecked());
    const auto values = card->takeValues(OrderMode::SignNow);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->recipientCode, "PAULA001");
    EXPECT_EQ(values->amount, Dp("0.003"));
    EXPECT_FALSE(values->repeat);
}

TEST_F(PaymentCardWindow, ScheduleOpensTheDialogAndTheCardShowsIt) {
    w->show();
    w->choose(Entry::NewPayment);
    // Opening loads the "Template" box on worker 46.
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    // Without a server date: the dialog says so and the card stays "Only once".
    state.sc.update([](RShortCuts& sc) { sc.ServerDate.clear(); });
    fakes().dialogs.clear();
    card->RadioButton2->click();
    EXPECT_TRUE(fakes().dialogs.texts().contains(kServerDateMissing));
    EXPECT_TRUE(card->RadioButton1->isChecked());
    EXPECT_EQ(w->Scheduler, OneOffSchedule());

    // With the server's 30 December: the first date is the 1st of next month.
    state.sc.update([](RShortCuts& sc) { sc.ServerDate = Encipher("30.12.2026"); });
    int shown = 0;
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        if (d->objectName() == "Form95") ++shown;
        return 0;
    });
    ASSERT_TRUE(card->RadioButton2->isEnabled());
    ASSERT_TRUE(card->RadioButton2->isVisibleTo(w));
    ASSERT_FALSE(card->RadioButton2->isChecked());
    card->RadioButton2->click();
    fakes().dialogs.setModalHandler(nullptr);
    EXPECT_EQ(shown, 1) << fakes().dialogs.texts().join(" / ").toStdString();
    EXPECT_TRUE(card->RadioButton2->isChecked());
    EXPECT_EQ(w->Scheduler.InitilaDate, "20270101");
    EXPECT_EQ(w->Scheduler.Periodicity, "monthly");
    EXPECT_TRUE(card->scheduleSummary->text().startsWith("First payment : " + QLocale().toString(QDate(2027, 1, 1), QLocale::ShortFormat)))
        << card->scheduleSummary->text().toStdString();
    EXPECT_TRUE(card->scheduleEntry.caption->isEnabled());
    const auto values = card->takeValues(OrderMode::ForSignature);
    ASSERT_TRUE(values);
    EXPECT_TRUE(values->repeat);
    EXPECT_EQ(values->schedule.InitilaDate, "20270101");
    // "Only once" empties the schedule again.
    card->onlyOnceCaption->click();
    EXPECT_EQ(w->Scheduler, OneOffSchedule());
    EXPECT_FALSE(card->scheduleEntry.caption->isEnabled());
}

// The card's schedule line after the dialog closed reads as the lists read a
// stored schedule: the first day, the interval of each kind, the validity and
// a break.
TEST_F(PaymentCardWindow, TheScheduleLineNamesTheIntervalOfEachKind) {
    w->show();
    w->choose(Entry::NewPayment);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, "BTC"));
    state.sc.update([](RShortCuts& sc) { sc.ServerDate = Encipher("30.12.2026"); });
    const auto date = [](int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat); };
    const QString first = "First payment : " + date(2027, 1, 1);
    const struct {
        int periodicity;  // the dialog's button, in its order
        std::function<void(TScheduleDialog&)> validity;
        QString line;
    } cases[] = {
        {0, [](TScheduleDialog&) {}, first + ", Interval : dayly, Valid until cancellation"},
        {1, [](TScheduleDialog& d) { d.RadioButtonIteration->setChecked(true); d.SpinEdit1->setValue(5); },
         first + ", Interval : weekly, Valid until max iteration : 5"},
        {2, [](TScheduleDialog& d) { d.RadioButtonDate->setChecked(true); d.DateTimePicker2->setDate(QDate(2027, 12, 31)); },
         first + ", Interval : monthly, Valid until date : " + date(2027, 12, 31)},
        {3, [](TScheduleDialog& d) { d.RadioButtonAmount->setChecked(true); d.NumberBox1->setValue(0.5); },
         first + ", Interval : quarterly, Valid until max amount : 0.5 BTC"},
        {4, [](TScheduleDialog& d) {
             d.RadioButtonIteration->setChecked(true);
             d.SpinEdit1->setValue(12);
             d.CheckBox1->setChecked(true);
             d.BreakFrom->setDate(QDate(2027, 3, 1));
             d.BreakTo->setDate(QDate(2027, 3, 15));
         },
         first + ", Interval : half a year, Valid until max iteration : 12, From " + date(2027, 3, 1) + " to " + date(2027, 3, 15)},
        {5, [](TScheduleDialog&) {}, first + ", Interval : yearly, Valid until cancellation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        fakes().dialogs.setModalHandler([&](QDialog* d) {
            if (auto* dialog = qobject_cast<TScheduleDialog*>(d)) {
                dialog->periodicity[c.periodicity]->setChecked(true);
                c.validity(*dialog);
            }
            return 0;
        });
        // The schedule option opens the dialog the first time, its "Schedule" caption after.
        if (card->RadioButton2->isChecked()) card->scheduleEntry.caption->click();
        else card->RadioButton2->click();
        fakes().dialogs.setModalHandler(nullptr);
        EXPECT_EQ(card->scheduleSummary->text(), c.line);
        // Shown whole in the room the row keeps for it.
        QCoreApplication::processEvents();
        QLabel* line = card->scheduleSummary;
        const QRect room = line->contentsRect();
        const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1000), Qt::TextWordWrap, c.line);
        EXPECT_LE(needed.height(), room.height());
    }
}

// The fee chart, "Min : " and "Max : " show for a coin with a balance and
// hide for one without; the figures and the rows below them keep their
// places either way.
TEST_F(PaymentCardWindow, ChoosingACoinWithABalanceMovesNoRowOfTheCard) {
    w->show();
    w->choose(Entry::NewPayment);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    const auto settled = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    // A listed coin without a balance on the demo's consumer account.
    QString empty;
    for (int i = 0; i < card->ComboBox2->count() && empty.isEmpty(); ++i) {
        const QString coin = card->ComboBox2->itemText(i);
        ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, coin));
        if (card->figures().balance.isZero()) empty = coin;
    }
    ASSERT_FALSE(empty.isEmpty()) << "every listed coin has a balance";
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, empty));
    settled();
    ASSERT_FALSE(card->DBChart1->isVisible());
    ASSERT_FALSE(card->minCaption->isVisible());
    const QList<std::pair<const char*, QWidget*>> rows{
        {"Balance : ", card->balanceCaption},
        {"Reserved : ", card->reservedCaption},
        {"Fee >=", card->feeCaption},
        {"Min amount : ", card->minAmountCaption},
        {"Amount", card->Panel4},
        {"fiat format", card->fiatSlide},
        {"Template", card->ComboBox3},
        {"Template name", card->Edit6},
        {"Only once", card->RadioButton1},
        {"Schedule", card->scheduleEntry.caption},
        {"I confirm amount and fees", card->confirmCaption},
    };
    const auto where = [&] {
        QStringList at;
        for (const auto& [name, widget] : rows) {
            const QRect r(widget->mapTo(w, QPoint(0, 0)), widget->size());
            at << QStringLiteral("%1 at %2,%3 %4x%5").arg(QLatin1String(name)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return at;
    };
    const QStringList before = where();
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, "BTC"));
    settled();
    ASSERT_GT(card->figures().balance, Decimal());
    ASSERT_TRUE(card->DBChart1->isVisible());
    ASSERT_TRUE(card->minCaption->isVisible());
    EXPECT_EQ(where(), before);
    // And back.
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, empty));
    settled();
    ASSERT_FALSE(card->DBChart1->isVisible());
    EXPECT_EQ(where(), before);
}

TEST_F(PaymentCardWindow, SaveAsTemplateReloadsTheBoxAndTheBoxFillsTheCardBack) {
    fixture->open().exec(QStringLiteral("delete from %1").arg(TemplateTableOf(TemplateKind::Payment)));
    w->show();
    w->choose(Entry::NewPayment);
    // Opening loads the "Template" box on worker 46.
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    const int coinBtc = card->ComboBox2->findText("BTC");
    ASSERT_GE(coinBtc, 0);
    card->ComboBox2->setCurrentIndex(coinBtc);
    testing_support::handled([&] { return card->ComboBox2Change(); });
    ASSERT_TRUE(workersDone());
    card->NumberBox1->setText("0.003");
    testing_support::handled([&] { return card->NumberBox1Change(); });
    card->texts[0]->setText("118");
    card->texts[3]->setText("Rent");

    // No name: the command stays off, and the save itself refuses.
    EXPECT_FALSE(card->saveTemplate.caption->isEnabled());
    fakes().dialogs.clear();
    EXPECT_EQ(w->Save_Template(card->templateValues()), TemplateSave::EmptyName);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{kTemplateNameEmpty});

    // Saved from the card's command: the name is emptied, the box reloads
    // with the blank entry first, and the card keeps what it shows.
    const int loads = w->templateBoxLoads();
    card->Edit6->setText("Rent to Paula");
    ASSERT_TRUE(card->saveTemplate.caption->isEnabled());
    fakes().dialogs.clear();
    card->saveTemplate.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{kTemplateSaved});
    EXPECT_TRUE(card->Edit6->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return w->templateBoxLoads() > loads; }, 10000));
    ASSERT_EQ(card->ComboBox3->count(), 2);
    EXPECT_EQ(card->ComboBox3->itemText(0), "");
    EXPECT_EQ(card->ComboBox3->itemText(1), "Rent to Paula");
    EXPECT_EQ(card->ComboBox3->currentIndex(), 0);
    EXPECT_EQ(card->coin(), "BTC");
    EXPECT_EQ(card->amount(), Dp("0.003"));
    EXPECT_EQ(card->texts[0]->text(), "118");
    EXPECT_EQ(card->texts[3]->text(), "Rent");

    // The blank entry chosen resets the card.
    card->ComboBox3->setCurrentIndex(0);
    emit card->ComboBox3->activated(0);
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(card->amount(), Decimal());
    EXPECT_TRUE(card->texts[0]->text().isEmpty());

    // Choosing it fills the card back.
    card->ComboBox3->setCurrentIndex(1);
    emit card->ComboBox3->activated(1);
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(w->PaymentIndex, Partner);
    EXPECT_EQ(card->ComboBox1->currentText(), "Paula Partner");
    EXPECT_EQ(card->coin(), "BTC");
    EXPECT_EQ(card->amount(), Dp("0.003"));
    EXPECT_EQ(card->texts[0]->text(), "118");
    EXPECT_EQ(card->texts[3]->text(), "Rent");
    EXPECT_EQ(card->Edit6->text(), "Rent to Paula");
    EXPECT_TRUE(card->RadioButton1->isChecked());
    EXPECT_FALSE(card->CheckBox2->isChecked());

    // The blank entry resets the card.
    card->ComboBox3->setCurrentIndex(0);
    emit card->ComboBox3->activated(0);
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(card->amount(), Decimal());
    EXPECT_TRUE(card->Edit6->text().isEmpty());
    EXPECT_TRUE(card->texts[3]->text().isEmpty());
}

TEST_F(PaymentCardWindow, ExternalAndRepeatingTemplatesFillWithoutTheAddressAndWithTheirSchedule) {
    fixture->open().exec(QStringLiteral("delete from %1").arg(TemplateTableOf(TemplateKind::Payment)));
    w->show();
    w->choose(Entry::NewPayment);
    // Opening loads the "Template" box on worker 46.
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    TemplateValues v = card->templateValues();
    v.coin = "BTC";
    v.amount = Dp("0.002");
    v.address = "bc1qtyped";
    v.external = true;
    v.paymentIndex = External;
    v.name = "Outside";
    TemplateValues r = v;
    r.external = false;
    r.paymentIndex = Partner;
    r.address.clear();
    r.name = "Weekly";
    r.repeat = true;
    r.schedule = {"20301007", "weekly", "iteration", "5", "false", "", ""};
    const auto sc = state.sc.snapshot();
    for (const TemplateValues& t : {v, r})
        ASSERT_EQ(SaveTemplate(database.CON_4, TemplateTableOf(TemplateKind::Payment), TemplateKind::Payment, t, sc->TR, sc->FL),
                  TemplateSave::Saved);
    const int loads = w->templateBoxLoads();
    w->LoadTemplates();
    ASSERT_TRUE(waitUntil([&] { return w->templateBoxLoads() > loads; }, 10000));
    ASSERT_EQ(card->ComboBox3->count(), 3);

    // External: the kind and coin come back, the address is typed again.
    card->ComboBox3->setCurrentIndex(1);
    emit card->ComboBox3->activated(1);
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(w->PaymentIndex, External);
    EXPECT_EQ(card->coin(), "BTC");
    EXPECT_EQ(card->amount(), Dp("0.002"));
    EXPECT_TRUE(card->Edit15->text().isEmpty());
    EXPECT_EQ(card->Edit6->text(), "Outside");

    // Repeating: the schedule dialog opens prepared from the template.
    state.sc.update([](RShortCuts& sc) { sc.ServerDate = Encipher("30.12.2026"); });
    int shown = 0;
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        if (d->objectName() == "Form95") ++shown;
        return 0;
    });
    card->ComboBox3->setCurrentIndex(2);
    emit card->ComboBox3->activated(2);
    ASSERT_TRUE(workersDone());
    fakes().dialogs.setModalHandler(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w->PaymentIndex, Partner);
    EXPECT_TRUE(card->RadioButton2->isChecked());
    EXPECT_EQ(w->Scheduler.Periodicity, "weekly");
    EXPECT_EQ(w->Scheduler.InitilaDate, "20301007");
    EXPECT_EQ(w->Scheduler.Valid_value2, "5");
}

// The signing commands as the investor runs them: the amount typed without
// Enter, the confirmation ticked, then "Add for signature", "Sign now" and,
// on the For signature card, "Sign all" and "Delete selected". Each logs its
// sentence; "Sign now" logs first and mails a code only while connected, the
// For signature commands check the connection before they log.
TEST_F(PaymentCardWindow, SigningCommandsLogTheirSentencesAndCheckTheConnection) {
    using Cell = consumer_account_test::ConsumerAccountSuite::Cell;
    state.Options.update([](ROptions& o) {
        o.GeneralWith = Encipher("tssOn");  // payments allowed
        o.ml = Encipher("service@quillmont.test");
    });
    w->show();
    click(w->entry(Entry::NewPayment).caption);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, "BTC"));
    type(card->NumberBox1, "0.02");
    click(card->CheckBox2);
    ASSERT_TRUE(card->addForSignature.caption->isVisible());
    click(card->addForSignature.caption);
    ASSERT_TRUE(waitUntil([&] { return fakes().dialogs.texts().contains("Payment sent for signature"); }, 10000));
    ASSERT_TRUE(workersDone());  // the balance it moved read again
    const QMap<QString, Cell> row = newestOrder({"c2", "c10", "c19", "c41"});
    EXPECT_EQ(row.value("c2"), (Cell{Encipher("BTC"), "text"}));
    EXPECT_EQ(row.value("c10"), (Cell{Encipher("unsigned"), "text"}));
    EXPECT_EQ(row.value("c19"), (Cell{"PAULA001", "text"}));
    EXPECT_EQ(row.value("c41"), (Cell{Encipher("0.02"), "text"}));

    // "Sign now": the code mail and the code window waiting for "Sign" ...
    type(card->NumberBox1, "0.01");
    click(card->CheckBox2);
    ASSERT_TRUE(card->signNow.caption->isVisible() && card->signNow.caption->isEnabled())
        << card->messages().join("|").toStdString();
    const int mails = mailsSent();
    click(card->signNow.caption);
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(code->toOpen, "Sign");
    EXPECT_EQ(mailsSent(), mails + 1);
    code->hide();
    // ... but offline only the log line: no mail, no code window.
    fakes().internet.setOnline(false);
    click(card->signNow.caption);
    EXPECT_FALSE(code->isVisible());
    EXPECT_EQ(mailsSent(), mails + 1);
    fakes().internet.setOnline(true);
    database.applyConnectionState(true);

    ForSignatureCard* list = w->forSignature;
    const int loads = list->loadsShown();
    click(w->entry(Entry::ForSignature).caption);
    ASSERT_TRUE(waitUntil([&] { return list->loadsShown() > loads && state.PocetVlaken.load() == 0; }, 10000));
    ASSERT_EQ(list->listedIds().size(), 1);
    // Offline "Sign all" does nothing, not even its log line.
    fakes().internet.setOnline(false);
    click(list->signAll.caption);
    fakes().internet.setOnline(true);
    database.applyConnectionState(true);
    EXPECT_FALSE(code->isVisible());
    click(list->signAll.caption);
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(code->toOpen, "Sign2");
    code->hide();
    fakes().dialogs.clear();
    click(list->deleteSelected.caption);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Payment deleted"});
    EXPECT_EQ(rows(), 0);

    EXPECT_EQ(commandLogs(), (QStringList{"Consumer account - New payment - Add for signature command",
                                          "Consumer account - New payment - Sign now command",
                                          "Consumer account - New payment - Sign now command",
                                          "Consumer account - For signature - Sign all command",
                                          "Consumer account - For signature - Delete selected command"}));
}

// The card commands' pictures run the commands without their log lines;
// their captions run them and log. Each command is clicked through its
// picture, then through its caption, from the same start.
TEST_F(PaymentCardWindow, CommandPicturesRunTheCommandsWithoutTheirLogLines) {
    state.Options.update([](ROptions& o) {
        o.GeneralWith = Encipher("tssOn");  // payments allowed
        o.ml = Encipher("service@quillmont.test");
    });
    fixture->open().exec(QStringLiteral("delete from %1").arg(TemplateTableOf(TemplateKind::Payment)));
    w->show();
    click(w->entry(Entry::NewPayment).caption);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    ASSERT_NO_FATAL_FAILURE(pick(card->ComboBox2, "BTC"));
    ForSignatureCard* list = w->forSignature;
    // A confirmed payment of 0.01 BTC on the New payment card.
    const auto payment = [&] {
        EXPECT_TRUE(workersDone());  // the balance a command before moved read again
        type(card->NumberBox1, "0.01");
        if (!card->CheckBox2->isChecked()) click(card->CheckBox2);
    };
    const auto forSignature = [&] {
        const int loads = list->loadsShown();
        click(w->entry(Entry::ForSignature).caption);
        ASSERT_TRUE(waitUntil([&] { return list->loadsShown() > loads && state.PocetVlaken.load() == 0; }, 10000));
    };
    const auto said = [](const QString& text) {
        return [text] { return waitUntil([&] { return fakes().dialogs.texts().contains(text); }, 10000); };
    };
    const auto codeAsked = [&] {
        const bool shown = code->isVisible();
        code->hide();
        return shown;
    };
    struct Command {
        const char* name;
        platform::MenuEntry entry;
        const char* line;
        std::function<void()> prepare;
        std::function<bool()> ran;
    };
    const QList<Command> commands = {
        {"add for signature", card->addForSignature, "Consumer account - New payment - Add for signature command", payment,
         said("Payment sent for signature")},
        {"sign now", card->signNow, "Consumer account - New payment - Sign now command", payment, codeAsked},
        {"save as template", card->saveTemplate, "Consumer account - New payment - Save template command",
         [&] {
             payment();
             type(card->Edit6, "Rent " + QString::number(card->ComboBox3->count()));
         },
         said(kTemplateSaved)},
        {"sign all", list->signAll, "Consumer account - For signature - Sign all command", forSignature, codeAsked},
        {"delete selected", list->deleteSelected, "Consumer account - For signature - Delete selected command", forSignature,
         said("Payment deleted")},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        for (QWidget* target : {static_cast<QWidget*>(c.entry.image), static_cast<QWidget*>(c.entry.caption)}) {
            const bool throughPicture = target == c.entry.image;
            SCOPED_TRACE(throughPicture ? "picture" : "caption");
            c.prepare();
            ASSERT_TRUE(target->isVisible() && target->isEnabled()) << card->messages().join("|").toStdString();
            fakes().dialogs.clear();
            logs.clear();
            ASSERT_TRUE(testing_support::click(target));
            EXPECT_TRUE(c.ran()) << fakes().dialogs.texts().join("|").toStdString();
            EXPECT_EQ(logs.count(QString::fromLatin1(c.line)), throughPicture ? 0 : 1) << logs.join("|").toStdString();
        }
    }
}

// A fiat template fills the card back with the amount it stored, whatever
// the price is now, and with the last partner listed under its partner name;
// once its payment is stored the card takes the next payment's amount.
TEST_F(PaymentCardWindow, AFiatTemplateKeepsItsAmountAndTheLastPartnerOfItsNameWins) {
    using Cell = consumer_account_test::ConsumerAccountSuite::Cell;
    addConfigAccount(12, std::nullopt, true);  // Oskar's consumer account
    const QString oskarCode = fixture->investorColumns("oskar", "c89").value(0);
    ASSERT_FALSE(oskarCode.isEmpty());
    RPartner1 paula, second;
    paula.id = "7";
    paula.caption = Encipher("Paula Partner");
    paula.partner_referal_code = "PAULA001";
    second.id = "8";
    second.caption = Encipher("Paula Partner");  // Oskar, listed under the same name
    second.partner_referal_code = oskarCode;
    state.PartnerList.replace(TPartnerList{paula, second});
    fixture->open().exec(QStringLiteral("delete from %1").arg(TemplateTableOf(TemplateKind::Payment)));
    sandbox->exchange().setTicker("BTC-EUR", Dp("40000"), Dp("40000"), Dp("40000"));
    exchange::RefreshTickers(caches);
    const QString oskarBtc = "bc1qoskar0consumer000000000000000000000";

    w->show();
    click(w->entry(Entry::NewPayment).caption);
    ASSERT_TRUE(workersDone());
    PaymentCard* card = w->payment;
    QTest::keyClick(card->ComboBox1, Qt::Key_Down);
    ASSERT_TRUE(workersDone());
    ASSERT_EQ(card->ComboBox1->currentIndex(), 1);
    ASSERT_EQ(card->coin(), "BTC");
    ASSERT_EQ(card->Edit15->text(), oskarBtc);
    click(card->fiatSlide);
    click(card->CheckBox4);
    type(card->NumberBox3, "100");
    const Decimal stored = card->amount();
    ASSERT_GT(stored, Decimal());
    type(card->Edit6, "Rent");
    const int loads = w->templateBoxLoads();
    click(card->saveTemplate.caption);
    ASSERT_TRUE(waitUntil([&] { return w->templateBoxLoads() > loads && state.PocetVlaken.load() == 0; }, 10000));
    ASSERT_TRUE(workersDone());
    ASSERT_EQ(card->ComboBox3->count(), 2);

    // The price doubles; the template still pays what it stored.
    sandbox->exchange().setTicker("BTC-EUR", Dp("80000"), Dp("80000"), Dp("80000"));
    exchange::RefreshTickers(caches);
    QTest::keyClick(card->ComboBox3, Qt::Key_Down);
    ASSERT_TRUE(workersDone());
    EXPECT_EQ(card->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(card->Edit15->text(), oskarBtc);
    EXPECT_TRUE(card->CheckBox4->isChecked());
    EXPECT_EQ(card->fiatAmount(), Dp("100"));
    EXPECT_EQ(card->amount(), stored);
    EXPECT_EQ(card->Edit6->text(), "Rent");

    click(card->CheckBox2);
    fakes().dialogs.clear();
    click(card->addForSignature.caption);
    ASSERT_TRUE(waitUntil([&] { return fakes().dialogs.texts().contains("Payment sent for signature"); }, 10000));
    const QMap<QString, Cell> row = newestOrder({"c4", "c18", "c19", "c41", "c43", "c44", "c46"});
    const QMap<QString, Cell> expected{{"c4", {Encipher(oskarBtc), "text"}},
                                       {"c18", {Encipher("Paula Partner"), "text"}},
                                       {"c19", {oskarCode, "text"}},
                                       {"c41", {Encipher(MyFloatToStr(stored)), "text"}},
                                       {"c43", {Encipher("true"), "text"}},
                                       {"c44", {Encipher("100"), "text"}},
                                       {"c46", {Encipher("EUR"), "text"}}};
    EXPECT_EQ(row, expected);

    // Stored: the card is ready for the next payment, its amount typed in the
    // coin again (the fiat format the template switched on is off).
    EXPECT_FALSE(card->CheckBox4->isChecked());
    EXPECT_TRUE(card->NumberBox1->isEnabled());
    EXPECT_FALSE(card->NumberBox3->isEnabled());
    EXPECT_EQ(card->amount(), Decimal());
    type(card->NumberBox1, "0.001");
    EXPECT_EQ(card->amount(), Dp("0.001"));
}
