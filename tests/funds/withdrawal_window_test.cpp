// The withdrawal windows against the sandbox exchange and the seeded
// database: set-up per member, amount and share rules, the bank case, the
// fee steps, the own-account address look-up and the close paths.
#include "core/confirmation_code_window.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/fee_calculation_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "funds/funds_windows.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "platform/balance_moves.h"
#include "platform/read_state.h"
#include "support/client_context.h"
#include "support/window_input.h"
#include "trading/free_trading_fixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

using fttest::kFtKey;

class WithdrawalWindowTest : public fttest::FreeTradingFixture {
protected:
    void SetUp() override {
        fttest::FreeTradingFixture::SetUp();
        if (HasFatalFailure()) return;
        registerFundsWindows(forms, database);
        for (WithdrawalWindow* w : members()) w->setDatabase(&database);
    }
    void TearDown() override {
        setWithdrawalRequestSender(nullptr);
        confirmation::ClearOperations();
        fttest::FreeTradingFixture::TearDown();
    }
    QList<WithdrawalWindow*> members() {
        return {forms.get<TForm86>(), forms.get<TForm114>(), forms.get<TForm127>(), forms.get<TForm137>()};
    }
    // Shows `w` for `coin` as the code window would and lets it settle.
    void open(WithdrawalWindow* w, const QString& coin) {
        w->Coin = coin;
        w->show();
        QCoreApplication::processEvents();
    }
    void type(WithdrawalWindow* w, const QString& text) {
        w->NumberBox1->setFocus();
        w->NumberBox1->selectAll();
        QTest::keyClicks(w->NumberBox1, text);
    }
    TForm86* w86() { return forms.get<TForm86>(); }
    // What a destination chosen reads (off the window thread) has answered.
    static void answered() {
        ASSERT_TRUE(testing_support::waitForWindowReads());
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(WithdrawalWindowTest, FreeTradingMemberShowsBalanceFeesAndRestartsItsOpenersTimersOnClose) {
    TForm86* w = w86();
    // The desk shows: its refreshes run; the withdrawal window holds them while it shows.
    ft->show();
    ASSERT_TRUE(ft->Timer1->isActive() && ft->Timer2->isActive());
    open(w, QStringLiteral("ETH"));
    EXPECT_FALSE(ft->Timer1->isActive());
    EXPECT_FALSE(ft->Timer2->isActive());
    EXPECT_TRUE(logged.contains(QStringLiteral("Withdrawal for Free trading window opened")));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("cryptocurrency : ETH"));
    EXPECT_EQ(w->MaxQuantity, QStringLiteral("4.2"));
    EXPECT_EQ(w->WithDrawalAmount, QStringLiteral("4.2"));
    EXPECT_TRUE(w->shareButtons[3]->isChecked());
    EXPECT_EQ(withdrawal::lineValue(w->Label13->text()), *Decimal::parse(u"0.0025"));
    EXPECT_EQ(w->Label20->text(), QStringLiteral("0.01"));
    // 0.5 % of 4.2 ETH, stepped up until worth the fee coin's minimal withdrawal (4 x 0.0003 BTC).
    EXPECT_GE(withdrawal::lineValue(w->Label26->text()), *Decimal::parse(u"0.021"));
    EXPECT_GE(w->Mnozstvo, *Decimal::parse(u"0.0012"));
    EXPECT_EQ(w->Label6->text(), QStringLiteral("4.2"));  // above the balance: the balance
    EXPECT_TRUE(w->sendAllowed());
    EXPECT_TRUE(w->Label24->text().isEmpty());
    EXPECT_FALSE(w->working);
    // Send stays disabled until the request code is registered.
    EXPECT_FALSE(w->send.caption->isEnabled());
    EXPECT_TRUE(w->feeSteps->line(2).startsWith(QStringLiteral("Initial request for fee : ")));
    EXPECT_TRUE(w->feeSteps->line(12).startsWith(QStringLiteral("Final request for fee : ")));
    EXPECT_TRUE(w->feeSteps->line(12).endsWith(QStringLiteral(" BTC")));
    // Not a fiat coin: the partners destination, the bank button off.
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->partnersCard);
    EXPECT_FALSE(w->bank.caption->isEnabled());
    EXPECT_TRUE(w->partners.caption->isEnabled());
    if (qEnvironmentVariableIsSet("QM_SHOT")) w->grab().save(qEnvironmentVariable("QM_SHOT") + QStringLiteral("-86.png"));

    w->cancel.caption->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(ft->Timer1->isActive());
    EXPECT_TRUE(ft->Timer2->isActive());
}

TEST_F(WithdrawalWindowTest, ShareAndTypedAmountRules) {
    ex.exchange().setBalance(kFtKey, QStringLiteral("ETH"), *Decimal::parse(u"0.5"), *Decimal::parse(u"0.5"));
    setWithdrawalRequestSender([](WithdrawalWindow&) {});
    TForm86* w = w86();
    open(w, QStringLiteral("ETH"));
    EXPECT_EQ(w->MaxQuantity, QStringLiteral("0.5"));
    w->shareLabels[0]->click();
    EXPECT_TRUE(w->shareButtons[0]->isChecked());
    EXPECT_EQ(w->WithDrawalAmount, QStringLiteral("0.125"));
    EXPECT_EQ(w->amount(), *Decimal::parse(u"0.125"));
    EXPECT_TRUE(w->sendAllowed());
    EXPECT_TRUE(w->send.caption->isEnabled());

    // A typed amount above the balance becomes the balance.
    type(w, QStringLiteral("100"));
    EXPECT_EQ(w->amount(), *Decimal::parse(u"0.5"));
    // One below fees + minimum disables Send; the share's amount stays.
    testing_support::fakes().dialogs.clear();
    type(w, QStringLiteral("0.001"));
    EXPECT_EQ(w->amount(), *Decimal::parse(u"0.001"));
    EXPECT_FALSE(w->sendAllowed());
    EXPECT_FALSE(w->send.caption->isEnabled());
    EXPECT_EQ(w->Label24->text(), withdrawal::kBelowMinimum);
    EXPECT_EQ(w->WithDrawalAmount, QStringLiteral("0.125"));
    // The typed amount wrote the fee steps, rounded to 12 decimals.
    EXPECT_EQ(w->feeSteps->line(1), QStringLiteral("Quillmont fee : 0.5 % from withdrawal amount"));
    EXPECT_EQ(w->feeSteps->line(3), QStringLiteral("Minimal trade size 0.01 ETH"));
    EXPECT_TRUE(w->feeSteps->line(7).startsWith(QStringLiteral("Minimal trade size : 0 BTC")));
    // "Clear" sets 0.
    w->Image3->click();
    EXPECT_EQ(w->amount(), Decimal());
    // Clicked inside "0.00000000" and "2.5" typed: the box takes digits and
    // one separator only, so what it holds is a number, and the amount.
    ASSERT_EQ(w->NumberBox1->text(), QStringLiteral("0.00000000"));
    ASSERT_TRUE(testing_support::click(w->NumberBox1));
    ASSERT_TRUE(testing_support::key(w->NumberBox1, Qt::Key_Home));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(testing_support::key(w->NumberBox1, Qt::Key_Right));
    ASSERT_TRUE(testing_support::type(w->NumberBox1, QStringLiteral("2.5")));
    EXPECT_EQ(w->NumberBox1->text(), QStringLiteral("0.0002500000"));
    EXPECT_EQ(w->amount(), *Decimal::parse(u"0.00025"));
    EXPECT_EQ(w->Label24->text(), withdrawal::kBelowMinimum);
    w->close();
}

// The share chosen is that share of the balance as read now: worked out again
// by every newer read while it stands and by a click on it again; while a
// command of this program moved the balance (platform::balancesMoved) it is
// marked, nothing is sent and a share chosen waits for the read that starts
// at once; an amount typed ends the choice, and no read changes it.
TEST_F(WithdrawalWindowTest, AShareIsTheChosenShareOfTheBalanceAsReadNow) {
    setWithdrawalRequestSender([](WithdrawalWindow&) {});
    const auto eth = [this](const char* balance) {
        ex.exchange().setBalance(kFtKey, QStringLiteral("ETH"), *Decimal::parse(QString::fromLatin1(balance)),
                                 *Decimal::parse(QString::fromLatin1(balance)));
    };
    const auto amountIs = [](WithdrawalWindow* w, const char* amount) {
        EXPECT_EQ(w->amount(), *Decimal::parse(QString::fromLatin1(amount))) << w->Label24->text().toStdString();
    };
    eth("0.5");
    TForm86* w = w86();
    open(w, QStringLiteral("ETH"));
    ASSERT_TRUE(testing_support::click(w->shareLabels[0]));
    amountIs(w, "0.125");
    // Money arrives: the window's next read works 25 % out of it; 25 % clicked again, the same.
    eth("1.5");
    w->followSharedReads();
    answered();
    amountIs(w, "0.375");
    ASSERT_TRUE(testing_support::click(w->shareLabels[0]));
    amountIs(w, "0.375");

    // A command of this program moves the account's ETH (its read held on its way).
    eth("1");
    testing_support::SandboxTrap held = testing_support::SandboxTrap::hold();
    held.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("balances")), held);
    platform::balancesMoved({w->Keys[size_t(w->member().keyIndex)].ak, {QStringLiteral("ETH")}});
    EXPECT_FALSE(w->heldBalance().has_value());
    EXPECT_FALSE(w->sendAllowed());
    EXPECT_EQ(w->Label24->text(), withdrawal::balanceBeingReadText());
    EXPECT_EQ(w->Label6->toolTip(), platform::kMovedTip) << "the total capped at a balance being read";
    ASSERT_TRUE(testing_support::click(w->shareLabels[1]));
    EXPECT_TRUE(w->shareButtons[1]->isChecked());
    EXPECT_TRUE(w->shareWaiting());
    amountIs(w, "0.375");
    EXPECT_FALSE(w->sendAllowed());
    ex.clearTraps();
    ex.exchange().releaseHeld();
    answered();
    EXPECT_FALSE(w->shareWaiting());
    amountIs(w, "0.5");
    EXPECT_TRUE(w->sendAllowed()) << w->Label24->text().toStdString();

    // An amount typed ends the choice: no share chosen, and a newer read keeps it.
    type(w, QStringLiteral("0.2"));
    EXPECT_FALSE(w->shareChosen().has_value());
    for (QRadioButton* r : w->shareButtons) EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
    eth("2");
    w->followSharedReads();
    answered();
    amountIs(w, "0.2");
    w->close();
}

TEST_F(WithdrawalWindowTest, ABalanceOfZeroShowsTheAlertOfItsShare) {
    ex.exchange().setBalance(kFtKey, QStringLiteral("LTC"), Decimal(), Decimal());
    TForm86* w = w86();
    open(w, QStringLiteral("LTC"));
    EXPECT_EQ(w->MaxQuantity, QStringLiteral("0"));
    EXPECT_FALSE(w->sendAllowed());
    EXPECT_EQ(w->Label24->text(), withdrawal::kBelowMinimumAtAll);
    w->chooseShare(0);
    EXPECT_EQ(w->Label24->text(), withdrawal::kBelowMinimum);
    w->close();
}

// A balance the exchange does not give is no balance of 0: the window says it
// could not be read, whatever share or amount is chosen, and nothing can be sent.
TEST_F(WithdrawalWindowTest, ABalanceThatCannotBeReadIsNoBalanceOfZero) {
    setWithdrawalRequestSender([](WithdrawalWindow&) {});
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("balances")), fails);
    TForm86* w = w86();
    open(w, QStringLiteral("ETH"));
    EXPECT_FALSE(w->sendAllowed());
    EXPECT_FALSE(w->send.caption->isEnabled());
    EXPECT_EQ(w->Label24->text(), withdrawal::kBalanceNotRead);
    w->chooseShare(0);
    EXPECT_EQ(w->Label24->text(), withdrawal::kBalanceNotRead);
    type(w, QStringLiteral("0.5"));
    EXPECT_FALSE(w->sendAllowed());
    EXPECT_EQ(w->Label24->text(), withdrawal::kBalanceNotRead);
    w->close();
    ex.clearTraps();
    open(w, QStringLiteral("ETH"));
    EXPECT_TRUE(w->sendAllowed());
    EXPECT_TRUE(w->Label24->text().isEmpty());
    w->close();
}

TEST_F(WithdrawalWindowTest, AFeeThatCannotBeRaisedWithoutTickersEndsWithSendDisabled) {
    setWithdrawalRequestSender([](WithdrawalWindow&) {});
    ex.setTrap(ex.path(QStringLiteral("markets/tickers")), testing_support::SandboxTrap::answer(500));
    TForm86* w = w86();
    open(w, QStringLiteral("ETH"));
    EXPECT_FALSE(w->sendAllowed());
    EXPECT_FALSE(w->send.caption->isEnabled());
    EXPECT_EQ(w->Label24->text(), withdrawal::kFeeNotComputed);
    EXPECT_FALSE(w->working);
    w->close();
}

TEST_F(WithdrawalWindowTest, BankCaseByTheInvestorsAccountCurrency) {
    state.Options.update([](ROptions& o) {
        o.EUR_IBAN_to_crypto = Encipher(QStringLiteral("SK31 1200 0000 1987 4263 7541"));
        o.EUR_IBAN = Encipher(QStringLiteral("SK00 SAFE BOX0 0000 0000 0001"));
    });
    setInvestor([](RInvestor& r) {
        r.BankIBAN = Encipher(QStringLiteral("DE89370400440532013000"));
        r.BankSWIFTCODE = Encipher(QStringLiteral("COBADEFFXXX"));
        r.login = Encipher(QStringLiteral("demo"));
    });
    struct Case {
        const char* bank;
        bool lines;
        const char* message;
    };
    const Case cases[] = {
        {"EUR", true, ""},
        {"USD", false, "Can not withdraw EUR to USD bank account"},
        {"GBP", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        setInvestor([&](RInvestor& r) { r.BankCurrency = Encipher(QString::fromLatin1(c.bank)); });
        testing_support::fakes().dialogs.clear();
        TForm86* w = w86();
        open(w, QStringLiteral("EUR"));
        EXPECT_EQ(w->Label15->isVisibleTo(w->bankCard), c.lines);
        EXPECT_TRUE(w->bank.caption->isEnabled());
        EXPECT_FALSE(w->addressBook.caption->isEnabled());
        if (c.lines) {
            EXPECT_EQ(w->IBAN, state.Options.snapshot()->EUR_IBAN_to_crypto);
            EXPECT_EQ(w->Edit1->text(), w->IBAN);  // the bank destination copies it as stored
            EXPECT_EQ(w->Label21->text(), QStringLiteral("WITHDRAW FT demo send to IBAN DE89370400440532013000 SWIFT "
                                                         "COBADEFFXXX"));
            EXPECT_EQ(w->Label23->text(), QStringLiteral("EUR"));
        } else {
            EXPECT_TRUE(w->IBAN.isEmpty());
        }
        if (*c.message) {
            EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QString::fromLatin1(c.message)});
            testing_support::waitUntil([w] { return !w->isVisible(); });
            EXPECT_FALSE(w->isVisible());
        } else {
            EXPECT_TRUE(w->isVisible());
            w->close();
        }
    }
    // The safe box takes the plain EUR option and its own prefix.
    setInvestor([](RInvestor& r) { r.BankCurrency = Encipher(QStringLiteral("EUR")); });
    TForm137* sf = forms.get<TForm137>();
    open(sf, QStringLiteral("EUR"));
    EXPECT_EQ(sf->IBAN, state.Options.snapshot()->EUR_IBAN);
    EXPECT_TRUE(sf->Label21->text().startsWith(QStringLiteral("WITHDRAW SF demo")));
    sf->close();
}

TEST_F(WithdrawalWindowTest, OtherMembersLogTheirOwnTextAndRunOnlyTheirOwnOpenerHooks) {
    ex.addAccount(QStringLiteral("sb-key"), QStringLiteral("sb-secret"), {{"ETH", "1"}});
    setInvestor([](RInvestor& r) {
        r.AK_SB_ReadTrade = WrapKey(r.prefix, QStringLiteral("sb-key"));
        r.SC_SB_ReadTrade = WrapKey(r.prefix, QStringLiteral("sb-secret"));
    });
    QStringList hooks;
    ft->show();  // the desk shows: its refreshes run
    TForm114* sb = forms.get<TForm114>();
    sb->stopOpenerTimers = [&] { hooks << QStringLiteral("stop SB"); };
    sb->restartOpenerTimers = [&] { hooks << QStringLiteral("restart SB"); };
    open(sb, QStringLiteral("ETH"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Withdrawal window #F114 opened")));
    EXPECT_EQ(sb->Label2->text(), QStringLiteral("Cryptocurrency : ETH"));
    EXPECT_EQ(sb->MaxQuantity, QStringLiteral("1"));  // its own account's balance
    EXPECT_TRUE(sb->feeSteps->line(2).startsWith(QStringLiteral("Request for fee : ")));
    sb->close();
    EXPECT_EQ(hooks, (QStringList{QStringLiteral("stop SB"), QStringLiteral("restart SB")}));
    EXPECT_TRUE(ft->Timer1->isActive());  // not the free-trading timers

    logged.clear();
    TForm137* sf = forms.get<TForm137>();
    open(sf, QStringLiteral("ETH"));
    EXPECT_TRUE(logged.isEmpty());  // the safe box logs nothing
    sf->close();
    EXPECT_TRUE(ft->Timer1->isActive());
}

TEST_F(WithdrawalWindowTest, OwnAccountAddressLaterMatchWinsElseTheInvestorIsTold) {
    ex.exchange().addAddress(kFtKey, QStringLiteral("LTC"), QStringLiteral("ltc1qsecond"), QStringLiteral("77"));
    TForm86* w = w86();
    open(w, QStringLiteral("LTC"));
    testing_support::fakes().dialogs.clear();
    w->Load(3);
    // The card shows at once, with no destination until the account's addresses answer.
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->meCard);
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    answered();
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("ltc1qsecond"));
    EXPECT_EQ(w->Edit2->text(), QStringLiteral("77"));
    EXPECT_EQ(w->Label35->text(), QStringLiteral("Address : ltc1qsecond"));
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
    w->close();

    open(w, QStringLiteral("ADA"));
    testing_support::fakes().dialogs.clear();
    w->Load(3);
    answered();
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QStringLiteral("No deposit addrress generated for ADA. Generate new one")});
    w->close();

    // Addresses the exchange does not give are no account without one.
    open(w, QStringLiteral("LTC"));
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
    testing_support::fakes().dialogs.clear();
    w->Load(3);
    answered();
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    EXPECT_EQ(w->Label35->text(), QStringLiteral("Address : "));
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{withdrawal::kOwnAddressNotRead});
    ex.clearTraps();
    w->close();
}

TEST(FeeCalculationWindow, StartsWithTwelveRefusalsAndLogsWhenShown) {
    QStringList logged;
    platform::setActivityLogger([&](const QString& s) { logged << s; });
    TForm99 w;
    EXPECT_EQ(w.size() - QSize(2 * w.shadowMargin(), 2 * w.shadowMargin()), QSize(534, 472));
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(w.line(i), withdrawal::kNotComputedLine);
    EXPECT_EQ(w.line(13), withdrawal::kFeeStepsFootnote);
    w.show();
    EXPECT_EQ(logged, QStringList{QStringLiteral("Quillmont fee calculation window opened")});
    w.closeEntry.caption->click();
    EXPECT_FALSE(w.isVisible());
    platform::setActivityLogger(nullptr);
}
