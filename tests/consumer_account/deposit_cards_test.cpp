// The consumer account's crypto and fiat deposit cards, the Balance card's
// deposit commands, the autotrade deposits card and the monthly-fee card, on
// a development database with the sandbox exchange holding the demo's
// consumer account.
#include "consumer_account/autotrade_deposits.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/consumer_account_windows.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/deposit_rules.h"
#include "consumer_account/monthly_fee_card.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/exchange_caches.h"
#include "funds/crypto_deposit_window.h"
#include "funds/fiat_deposit_window.h"
#include "platform/config.h"
#include "platform/read_state.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "consumer_account_suite.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/show_counter.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QComboBox>
#include <QJsonObject>
#include <QSqlQuery>

#include <array>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using consumer_account::Entry;
using testing_support::fakes;
using testing_support::waitUntil;

namespace {

// Drives the consumer account window's deposit and fee cards as a user would and checks labels,
// message boxes, log lines and stored columns. The fixture fills the shared program state with
// enciphered settings and markets, and each test then changes that state or the sandbox account
// before it opens a card. Cards read the exchange on workers, so a test starts a read, waits with
// coinsShown, referenceShown or feeChecked, and only then looks at the widgets. Traps on sandbox
// paths make chosen reads fail. cardMarket builds one BTC-quoted market row, with its three flags
// enciphered like the other stored values.
RDBMarket cardMarket(const char* base, bool c10, bool c11, bool c12, const char* c8 = "", const char* c9 = "") {
    const QString tr = Encipher("true"), fl = Encipher("false");
    RDBMarket m;
    m.c2 = base;
    m.c3 = "BTC";
    m.c1 = m.c2 + "-BTC";
    m.c8 = c8;
    m.c9 = c9;
    m.c10 = c10 ? tr : fl;
    m.c11 = c11 ? tr : fl;
    m.c12 = c12 ? tr : fl;
    return m;
}

// Everything a test needs is set up before its body runs, and caKey is the account that all later
// sandbox changes go to. The hooks it installs outlive a single test, so each one has its
// counterpart in releaseHooks.
class DepositCards : public consumer_account_test::ConsumerAccountSuite {
protected:
    void SetUp() override {
        startSandboxAndDatabase();
        // The XRP balance is chosen to the last digit: with the tickers of the fee tests, a fee of
        // 10 EUR comes to exactly 19.92008 XRP, so the equal-balance case can be tested. Changing
        // it, the fee or the tickers breaks those figures.
        caKey = addConfigAccount(2, QMap<QString, QString>{{"BTC", "0.5"}, {"XRP", "19.92008"}});
        ASSERT_FALSE(caKey.isEmpty());
        // Few attempts with 1 ms pauses keep the bounded wait for a generated address short, which
        // matters where the exchange never supplies one.
        useSandboxConfig({{"fees_window/poll_attempts", "3"}, {"fees_window/poll_pause_ms", "1"}});
        ASSERT_NO_FATAL_FAILURE(connectDemo([](RInvestor& demo) {
            demo.CanFIATDeposit = Encipher("true");
            demo.BankCurrency = Encipher("EUR");
            demo.AutoTradeDeposit.clear();
        }));
        // The flags differ by row so that the lists can be told apart: XLM alone has the first
        // flag false, and it is the one coin missing from the crypto card's list. ETH alone
        // carries the two texts that the autotrade card shows. BTC has no row, because every
        // market here is quoted in it.
        state.DBMarketList.replace({cardMarket("ETH", true, true, true, "eth market", "eth wallet"),
                                    cardMarket("LTC", true, false, true), cardMarket("XRP", true, true, false),
                                    cardMarket("ADA", true, true, false), cardMarket("XLM", false, true, false)});
        state.Options.update([](ROptions& o) {
            o.C_Name = Encipher("Quillmont Payments Ltd");
            o.C_Add1 = Encipher("1 Quay Street");
            o.C_Add2 = Encipher("Dublin");
            o.C_Add3 = Encipher("D02");
            o.C_Add4 = Encipher("Ireland");
            o.EUR_IBAN = Encipher("IE00QMEU");
            o.EUR_SWIFTCODE = Encipher("QMEUIE2D");
            o.USD_IBAN = Encipher("IE00QMUS");
            o.USD_SWIFTCODE = Encipher("QMUSIE2D");
            o.BTFee = Encipher("0.2");
            o.FeeCurrency = Encipher("XRP");
            o.CA_FeeQuantity = Encipher("10");
        });
        setProductAccessProvider(nullptr);
        exchange::RefreshCurrencies(caches);

        ASSERT_NO_FATAL_FAILURE(openWindows([this] {
            crypto81 = forms.create<TForm81>();
            fiat83 = forms.create<TForm83>();
            forms.create<TForm133>();
        }));
        platform::setActivityLogger([this](const QString& s) { logs << s; });
        database.applyConnectionState(true);
        // Cleared after the windows are open and connected, so that texts from the set-up do not
        // count in tests that expect a message exactly once or as the only one.
        fakes().dialogs.clear();
        previousReload = consumer_account::MonthlyFeeCard::settingsReload();
        // The hook is reached through a static function and so is shared beyond this fixture. With
        // an empty function in its place, a fee check cannot replace through it the options that a
        // test has just set, such as another fee currency.
        consumer_account::MonthlyFeeCard::settingsReload() = [](ProgramState&, db::Database&) {};
    }
    // The modal handlers capture locals of the test body by reference and the logger captures the
    // fixture, so none of them may be called once those are gone. The reload hook gets back the
    // function saved in SetUp.
    void releaseHooks() override {
        fakes().dialogs.setModalHandler(nullptr);
        consumer_account::MonthlyFeeCard::settingsReload() = previousReload;
        platform::setActivityLogger(nullptr);
    }
    void address(const char* currency, const char* addr, const char* tag = "") {
        sandbox->exchange().addAddress(caKey, currency, addr, tag);
    }
    // Call it only after a pass has been started: with none started both counters are equal and it
    // would return at once. The address is read after the coin is shown, hence workersDone comes
    // second and runs only if the pass arrived in time.
    bool coinsShown() {
        auto* c = w->cryptoDeposit;
        // The pass's coin, then its address read off the window thread.
        return waitUntil([&] { return state.PocetVlaken.load() == 0 && c->passShown() == c->passesStarted(); }, 20000) &&
               workersDone();
    }
    // The handler is called explicitly, so picking the coin already selected reads its address
    // again; two tests rely on this with BTC. A failed ASSERT_TRUE leaves only this helper, and
    // the calling test goes on.
    void pick(const QString& coin) {
        auto* c = w->cryptoDeposit;
        c->ComboBox10->setCurrentIndex(c->ComboBox10->findText(coin));
        testing_support::handled([&] { return c->ComboBox10Change(); });
        ASSERT_TRUE(workersDone());
    }
    // The fiat card opened: its bank account at once, its payment reference
    // once the account's addresses answer (and the message they gave, if any).
    bool referenceShown(const QString& said = {}) {
        // With no text given, the wait's condition holds at once and only the workers decide. A
        // given text is looked for among all messages since the last clear, so an earlier equal
        // message would satisfy it too.
        return workersDone() && waitUntil([&] { return said.isEmpty() || fakes().dialogs.texts().contains(said); }, 10000);
    }
    // Compares checks finished with checks started, so it must follow the call that starts a
    // check. It tells that the check ended, not that it succeeded; the tests with failing reads
    // depend on that.
    bool feeChecked() {
        auto* m = w->monthlyFee;
        return waitUntil([&] { return state.PocetVlaken.load() == 0 && m->checksFinished() == m->checksStarted(); },
                         20000);
    }
    // Only the third figure of each ticker varies, and the expected fees are computed from it. The
    // prices are passed as text so that 0.00001 is parsed as a decimal and never goes through a
    // binary fraction. The text must parse, since the result is dereferenced unchecked. The
    // refresh brings the new tickers into the caches.
    void setTickers(const char* btcEur, const char* xrpBtc) {
        sandbox->exchange().setTicker("BTC-EUR", Decimal(1), Decimal(1), *Decimal::parse(QString(btcEur)));
        sandbox->exchange().setTicker("XRP-BTC", Decimal(1), Decimal(1), *Decimal::parse(QString(xrpBtc)));
        exchange::RefreshTickers(caches);
    }

    TForm81* crypto81 = nullptr;
    TForm83* fiat83 = nullptr;
    QString caKey;
    QStringList logs;
    // Holds the shared reload function while the empty one stands in for it.
    std::function<void(ProgramState&, db::Database&)> previousReload;
};

} // namespace

TEST_F(DepositCards, CryptoCardListsCoinsShowsAddressTagMinimumAndGenerates) {
    // The demo seed gives BTC 0.0005 and XRP 20 as minimal deposits.
    address("BTC", "bc1qca");
    address("XRP", "rCAXRP", "2611");
    w->show();
    w->choose(Entry::CryptoDeposit);
    ASSERT_TRUE(coinsShown());
    auto* c = w->cryptoDeposit;
    QStringList items;
    for (int i = 0; i < c->ComboBox10->count(); ++i) items << c->ComboBox10->itemText(i);
    // BTC comes first although no market row names it, then the markets in their stored order. XLM
    // is left out by its false first flag.
    EXPECT_EQ(items, (QStringList{"BTC", "ETH", "LTC", "XRP", "ADA"}));
    // BTC: its address, the copy icon, its minimum, no tag row.
    EXPECT_EQ(c->Label236->text(), "BTC");
    EXPECT_EQ(c->Memo2->toPlainText(), "bc1qca");
    EXPECT_EQ(c->depositadr, "bc1qca");
    EXPECT_FALSE(c->Image82->isHidden());
    EXPECT_EQ(c->Label242->text(), "Minimal deposit = 0.0002");
    EXPECT_TRUE(c->row4->isHidden());
    EXPECT_TRUE(c->Label245->text().contains("other than BTC to this address"));
    EXPECT_FALSE(fakes().dialogs.texts().contains(consumer_account::kTagQuestion));

    // XRP: the tag box first, then the tag row; the notice names us.
    pick("XRP");
    // The count covers every message since SetUp, so it also proves that opening the card on BTC
    // did not ask the question.
    EXPECT_EQ(fakes().dialogs.texts().count(consumer_account::kTagQuestion), 1);
    EXPECT_FALSE(c->row4->isHidden());
    EXPECT_EQ(c->row4->height(), 120);
    EXPECT_EQ(c->Memo3->toPlainText(), "2611");
    EXPECT_TRUE(c->Label237->text().contains("Quillmont")) << c->Label237->text().toStdString();
    EXPECT_FALSE(c->Label237->text().contains("sandbox", Qt::CaseInsensitive));
    EXPECT_EQ(c->Label242->text(), "Minimal deposit = 20");
    pick("LTC");
    EXPECT_EQ(c->Label242->text(), "Minimal deposit = 0.05");

    // Copy marks.
    testing_support::handled([&] { return c->Image84Click(); });
    EXPECT_FALSE(c->Image85->isHidden());
    testing_support::handled([&] { return c->Image82Click(); });
    EXPECT_FALSE(c->Image83->isHidden());
    // The two copy marks exclude each other: copying the address takes the mark off the tag, so
    // only the last copied text is marked.
    EXPECT_TRUE(c->Image85->isHidden());

    // ADA: no address until "Generate new".
    pick("ADA");
    EXPECT_TRUE(c->Memo2->toPlainText().isEmpty());
    EXPECT_TRUE(c->Image82->isHidden());
    c->generate.caption->click();
    ASSERT_TRUE(workersDone());
    EXPECT_TRUE(c->Memo2->toPlainText().startsWith("sbx1")) << c->Memo2->toPlainText().toStdString();
    EXPECT_TRUE(logs.contains("Consumer account - Crypto deposit - Generate new address command"));

    // A coin failing the withdrawal rules hides the warning row.
    pick("BTC");
    // Checked first while BTC is still online, so that the hidden label below is known to come
    // from the changed status.
    EXPECT_FALSE(c->Label238->isHidden());
    sandbox->exchange().putCurrency(QJsonObject{{"symbol", "BTC"}, {"name", "Bitcoin"}, {"coinType", "BITCOIN"},
                                                {"status", "OFFLINE"}, {"minConfirmations", 2}, {"notice", ""},
                                                {"txFee", "0.0001"}});
    // The card works from the cached currencies, so the OFFLINE status has to be fetched into the
    // caches and the coin picked again before the rows can change.
    exchange::RefreshCurrencies(caches);
    pick("BTC");
    EXPECT_TRUE(c->Label238->isHidden());
    EXPECT_TRUE(c->row2->isHidden());
}

// An address read that fails shows no address and says so; the next coin's
// read that succeeds shows its address and hides the notice.
TEST_F(DepositCards, AFailedAddressReadShowsNothingAndSaysSo) {
    address("BTC", "bc1qca");
    w->show();
    // The trap must be in place before the card is chosen, because choosing it starts the first
    // address read. The address itself exists, so an empty box can only come from the failed read.
    sandbox->setTrap(sandbox->path("addresses"), testing_support::SandboxTrap::answer(500));
    w->choose(Entry::CryptoDeposit);
    ASSERT_TRUE(coinsShown());
    auto* c = w->cryptoDeposit;
    EXPECT_EQ(c->Label236->text(), "BTC");
    // The read has to be over, not merely pending: an empty box during a running read would look
    // the same.
    EXPECT_FALSE(c->addressReading());
    EXPECT_TRUE(c->Memo2->toPlainText().isEmpty());
    EXPECT_TRUE(c->Image82->isHidden());
    EXPECT_FALSE(c->addressNotice->isHidden());
    EXPECT_EQ(c->addressNotice->text(), consumer_account::kAddressNotRead);
    sandbox->clearTraps();
    pick("BTC");
    EXPECT_EQ(c->Memo2->toPlainText(), "bc1qca");
    EXPECT_FALSE(c->Image82->isHidden());
    EXPECT_TRUE(c->addressNotice->isHidden());
}

TEST_F(DepositCards, ANewerCoinPassReplacesARunningOne) {
    w->show();
    auto* c = w->cryptoDeposit;
    // Three passes are started without waiting, so later ones overtake the first. The pass shown
    // must be number 3, and the list must hold 5 coins (BTC and four markets) and not 15, which
    // appended results would give.
    c->Print_Currencies();
    c->Print_Currencies();
    c->Print_Currencies();
    ASSERT_TRUE(coinsShown());
    EXPECT_EQ(c->passShown(), 3);
    EXPECT_EQ(c->ComboBox10->count(), 5);  // one pass's coins, not three
    // Without markets: BTC alone and the error box.
    state.DBMarketList.replace({});
    fakes().dialogs.clear();
    c->Print_Currencies();
    ASSERT_TRUE(coinsShown());
    EXPECT_EQ(c->ComboBox10->count(), 1);
    EXPECT_TRUE(fakes().dialogs.texts().contains(consumer_account::kNoCurrencyDetails));
}

TEST_F(DepositCards, FiatCardShowsTheBankAccountAndTheReferencePerCurrency) {
    address("EUR", "QMEURCA1");
    address("USD", "QMUSDCA1");
    w->show();
    w->choose(Entry::FiatDeposit);
    auto* f = w->fiatDeposit;
    // The company and bank fields are checked before any wait because they come from the options
    // already in memory. Only the reference needs the exchange.
    EXPECT_EQ(f->Edit19->text(), "Quillmont Payments Ltd");
    EXPECT_EQ((QStringList{f->Label228->text(), f->Label229->text(), f->Label230->text(), f->Label231->text()}),
              (QStringList{"1 Quay Street", "Dublin", "D02", "Ireland"}));
    EXPECT_EQ(f->Label225->text(), "IE00QMEU");
    EXPECT_EQ(f->Label261->text(), "QMEUIE2D");
    ASSERT_TRUE(referenceShown());
    // The reference joins CA, the investor's name, the currency and the deposit address with
    // underscores, and the box holds it enciphered. The comparison therefore enciphers the
    // expected text instead of deciphering the box.
    EXPECT_EQ(f->Memo1->toPlainText(), Encipher("CA_demo_EUR_QMEURCA1"));
    testing_support::handled([&] { return f->Image80Click(); });
    EXPECT_TRUE(logs.contains("Consumer account - Fiat deposit - Message to clipboard command"));
    EXPECT_FALSE(f->Image81->isHidden());

    // The new bank currency takes effect when the card is opened again. That reopening must
    // replace the bank account and the reference together, and also remove the copy mark, which
    // belonged to the EUR text.
    state.Investor.update([](RInvestor& i) { i.BankCurrency = Encipher("USD"); });
    w->choose(Entry::FiatDeposit);
    EXPECT_EQ(f->Label225->text(), "IE00QMUS");
    EXPECT_EQ(f->Label261->text(), "QMUSIE2D");
    ASSERT_TRUE(referenceShown());
    EXPECT_EQ(f->Memo1->toPlainText(), Encipher("CA_demo_USD_QMUSDCA1"));
    EXPECT_TRUE(f->Image81->isHidden());
}

TEST_F(DepositCards, WithoutAnAddressNoReferenceAndNoFiatWindow) {
    w->show();
    w->choose(Entry::FiatDeposit);
    ASSERT_TRUE(referenceShown(consumer_account::kNoDepositAddress));
    EXPECT_TRUE(w->fiatDeposit->Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(w->fiatDeposit->notice->isHidden());
    int opened = 0;
    fakes().dialogs.setModalHandler([&](QDialog*) { return ++opened, 0; });
    // The account is made verified so that the missing address is the one reason left for
    // refusing; an unverified account is refused before any window opens.
    state.Investor.update([](RInvestor& i) { i.IsVerified = Encipher("true"); });
    testing_support::handled([&] { return w->FiatDepositCommand(); });
    EXPECT_EQ(opened, 0);
}

// An address list the exchange does not give is no account without an
// address: no payment reference is formed, the card and the message say it
// could not be read, and no transfer window opens.
TEST_F(DepositCards, AnAddressListNotReadFormsNoReference) {
    address("EUR", "QMEURCA1");
    w->show();
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    // The trap is limited to GET, so it is the reading of the address list that fails and not a
    // request to create an address.
    fails.method = "GET";
    sandbox->setTrap(sandbox->path("addresses"), fails);
    w->choose(Entry::FiatDeposit);
    auto* f = w->fiatDeposit;
    ASSERT_TRUE(referenceShown(consumer_account::kAddressNotRead));
    EXPECT_TRUE(f->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(f->Image80->isHidden());
    EXPECT_FALSE(f->notice->isHidden());
    EXPECT_EQ(f->notice->text(), consumer_account::kAddressNotRead);
    // Compares the whole list of messages, so a second box, for instance one claiming that the
    // account has no address, would fail the test.
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{consumer_account::kAddressNotRead});
    int opened = 0;
    fakes().dialogs.setModalHandler([&](QDialog*) { return ++opened, 0; });
    state.Investor.update([](RInvestor& i) { i.IsVerified = Encipher("true"); });
    testing_support::handled([&] { return w->FiatDepositCommand(); });
    EXPECT_EQ(opened, 0);
    sandbox->clearTraps();
    w->choose(Entry::FiatDeposit);
    ASSERT_TRUE(referenceShown());
    EXPECT_EQ(f->Memo1->toPlainText(), Encipher("CA_demo_EUR_QMEURCA1"));
    EXPECT_TRUE(f->notice->isHidden());
}

TEST_F(DepositCards, BalanceCommandsOpenTheDepositWindowsAndRestoreTheTimers) {
    address("EUR", "QMEURCA1");
    w->show();
    QStringList opened;
    std::array<bool, 3> during{};
    // Stands in for the user at the modal window: it notes which window opened and samples the
    // timers while the command is still waiting on it, then returns 0 to close it. The array
    // starts as all false, so its later check means something only because the number of opened
    // windows is asserted first.
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        opened << d->objectName();
        during = {w->Timer1->isActive(), w->Timer2->isActive(), w->Timer3->isActive()};
        return 0;
    });
    // Not verified: refused.
    state.Investor.update([](RInvestor& i) { i.IsVerified = Encipher("false"); });
    w->Label146->setText("ETH");
    testing_support::handled([&] { return w->DepositCommand(); });
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(fakes().dialogs.texts().contains("Your account is not verificated. Can not continue"));

    state.Investor.update([](RInvestor& i) { i.IsVerified = Encipher("true"); });
    // On the Balance card: its refresh and the fee check run, the history's does not.
    w->choose(Entry::Balance);
    ASSERT_FALSE(w->Timer1->isActive());
    ASSERT_TRUE(w->Timer2->isActive());
    ASSERT_TRUE(w->Timer3->isActive());
    testing_support::handled([&] { return w->DepositCommand(); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(crypto81->priznak, "CA");
    EXPECT_EQ(crypto81->Label1->text(), "ETH");
    EXPECT_FALSE(crypto81->Button4->isHidden());
    EXPECT_EQ(during, (std::array<bool, 3>{false, false, false}));
    // Restoring means returning to the state before the command, not starting all timers: Timer1
    // was stopped on the Balance card and must stay stopped.
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(w->Timer2->isActive());
    EXPECT_TRUE(w->Timer3->isActive());
    EXPECT_TRUE(logs.contains("Consumer account - Balance - Crypto deposit command"));

    // EUR goes to the fiat window with the reference; so does the fiat command.
    w->Label146->setText("eur");
    testing_support::handled([&] { return w->DepositCommand(); });
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(fiat83->Label1->text(), "EUR");
    EXPECT_EQ(fiat83->RichEdit1->toPlainText(), Encipher("CA_demo_EUR_QMEURCA1"));
    EXPECT_EQ(fiat83->priznak, "CA");
    // Emptied so that the next check cannot pass on the reference left by the previous command.
    fiat83->RichEdit1->clear();
    testing_support::handled([&] { return w->FiatDepositCommand(); });
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(fiat83->RichEdit1->toPlainText(), Encipher("CA_demo_EUR_QMEURCA1"));
    EXPECT_TRUE(logs.contains("Consumer account - Balance - Fiat deposit command"));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(w->Timer2->isActive());
    EXPECT_TRUE(w->Timer3->isActive());
}

TEST_F(DepositCards, AutotradeListsStoresInOneUpdateAndRefusesWithoutDeposits) {
    state.Investor.update([](RInvestor& i) { i.AutoTradeDeposit = Encipher("LTC"); });
    w->show();
    w->choose(Entry::AutotradeDeposits);
    auto* a = w->autotradeDeposits;
    // Stored LTC is not recommended for EUR: the first entry, switch on.
    EXPECT_EQ(a->ComboBox11->currentText(), "EUR");
    EXPECT_TRUE(a->ToggleSwitch1->isChecked());
    // Another selection keeps the entry chosen (EUR, also listed there).
    a->Label256->click();  // Withdrawable
    EXPECT_EQ(a->ComboBox11->currentText(), "EUR");
    EXPECT_NE(a->ComboBox11->findText("LTC"), -1);
    // Selects by code and then calls the handler, which fills the two texts from the ETH row.
    a->ComboBox11->setCurrentIndex(a->ComboBox11->findText("ETH"));
    testing_support::handled([&] { return a->ComboBox11Change(); });
    EXPECT_EQ(a->Label250->text(), "eth market");
    EXPECT_EQ(a->Label251->text(), "eth wallet");

    // A failing closed-deposits request stores nothing and keeps the window.
    sandbox->setTrap(sandbox->path("deposits/closed"), testing_support::SandboxTrap::answer(500));
    a->update.caption->click();
    EXPECT_TRUE(fakes().dialogs.texts().contains(consumer_account::kDepositsUnreadable));
    // Read from the database and not from the screen, to prove that the failed request left the
    // stored coin untouched.
    EXPECT_EQ(fixture->investorColumns("demo", "c130,c131").value(0), QString());
    EXPECT_TRUE(w->isVisible());
    sandbox->clearTraps();

    // The last deposit is read with the busy window shown (a slow exchange
    // takes no input meanwhile, and says so).
    const QString id = sandbox->exchange().addDeposit(caKey, "BTC", Decimal(1), true);
    {
        const testing_support::ShowCounter busyShows(forms.get<TForm58>());
        a->update.caption->click();
        EXPECT_GT(busyShows.shown(), 0) << "the deposits were read with no busy window";
    }
    EXPECT_FALSE(forms.get<TForm58>()->isVisible());
    // The coin and the deposit's id are stored together. The deposit is in BTC while the chosen
    // coin is ETH, so the id marks the account's last deposit in whatever coin.
    EXPECT_EQ(fixture->investorColumns("demo", "c130,c131"), (QStringList{Encipher("ETH"), Encipher(id)}));
    EXPECT_EQ(state.Investor.snapshot()->AutoTradeDeposit, Encipher("ETH"));
    EXPECT_FALSE(w->Image9->isHidden());
    EXPECT_TRUE(fakes().dialogs.texts().contains("Autotrade deposits is set to ETH"));
    EXPECT_TRUE(logs.contains("Consumer account - Autotrade deposits - to ETH command"));
    EXPECT_FALSE(w->isVisible());

    w->show();
    w->choose(Entry::AutotradeDeposits);
    a->ToggleSwitch1->setChecked(false);
    a->update.caption->click();
    // Switching off empties both columns, so no old deposit id stays behind without a coin.
    EXPECT_EQ(fixture->investorColumns("demo", "c130,c131"), (QStringList{"", ""}));
    EXPECT_TRUE(state.Investor.snapshot()->AutoTradeDeposit.isEmpty());
    EXPECT_TRUE(w->Image9->isHidden());
    EXPECT_TRUE(fakes().dialogs.texts().contains("Autotrade deposits is disabled"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(DepositCards, MonthlyFeeEqualBalanceIsEnoughAShortfallShowsTheAddress) {
    setTickers("50000", "0.00001");
    address("XRP", "rCAXRP", "2611");
    w->show();
    w->choose(Entry::MonthlyFee);
    ASSERT_TRUE(feeChecked());
    auto* m = w->monthlyFee;
    EXPECT_EQ(m->Label195->text(), "10 EUR");
    EXPECT_EQ(m->Label198->text(), "transfered as XRP");
    EXPECT_EQ(m->Label200->text(), "19.92008 XRP");
    // 10 EUR / 50000 is 0.0002 BTC; times 0.998 and divided by 0.00001 gives 19.96 XRP; times
    // 0.998 again gives 19.92008. The label recommends twice that, 39.84016, yet the balance of a
    // single fee already counts as enough.
    EXPECT_EQ(m->Label202->text(), "39.84016 XRP");
    EXPECT_TRUE(m->Label203->isHidden());  // equal is enough
    EXPECT_TRUE(m->Edit17->isHidden());

    // 19 lies just below the 19.92008 needed, so the same card must now show the shortfall and
    // where to send the coins.
    sandbox->exchange().setBalance(caKey, "XRP", Decimal(19), Decimal(19));
    m->MonthlyFee();
    ASSERT_TRUE(feeChecked());
    EXPECT_FALSE(m->Label203->isHidden());
    EXPECT_EQ(m->Edit17->text(), "rCAXRP");
    EXPECT_EQ(m->Edit18->text(), "2611");
    EXPECT_FALSE(m->Edit18->isHidden());
    testing_support::handled([&] { return m->Image66Click(); });
    EXPECT_FALSE(m->Image67->isHidden());
    EXPECT_TRUE(logs.contains("Consumer account - Monthly fee - Address to clipboard command"));
}

TEST_F(DepositCards, MonthlyFeeMissingPriceCannotComputeAndAnAddressIsGenerated) {
    // No BTC-CHF ticker: the figure cannot be computed and never reads as enough.
    state.Investor.update([](RInvestor& i) { i.BankCurrency = Encipher("CHF"); });
    state.Options.update([](ROptions& o) { o.FeeCurrency = Encipher("eth"); });
    setTickers("50000", "0.00001");
    w->show();
    w->choose(Entry::MonthlyFee);
    ASSERT_TRUE(feeChecked());
    auto* m = w->monthlyFee;
    EXPECT_EQ(m->Label202->text(), consumer_account::kCannotCompute);
    // Without a price there is nothing to compare the balance with, and the card then takes the
    // side of a shortfall and offers an address.
    EXPECT_FALSE(m->Label203->isHidden());
    // The account had no ETH address: one was generated and shown, without a tag row.
    EXPECT_TRUE(m->Edit17->text().startsWith("sbx1")) << m->Edit17->text().toStdString();
    EXPECT_TRUE(m->Edit18->isHidden());
    EXPECT_TRUE(m->addressNotice->isHidden());

    // A coin the exchange cannot generate for: the bounded wait ends with the notice.
    state.Options.update([](ROptions& o) { o.FeeCurrency = Encipher("NOPE"); });
    m->MonthlyFee();
    ASSERT_TRUE(feeChecked());
    // The ETH address of the previous check must be gone, or the user would send the new coin to
    // an address made for another.
    EXPECT_TRUE(m->Edit17->text().isEmpty());
    EXPECT_FALSE(m->addressNotice->isHidden());
}

// A balance the exchange does not give is no balance of 0 (none shown, the
// note says so, no shortfall judged by it), and an address list it does not
// give is no account without an address (nothing generated, the card says it
// could not be read).
TEST_F(DepositCards, MonthlyFeeReadsThatFailShowNoFigureAndGenerateNothing) {
    setTickers("50000", "0.00001");
    sandbox->exchange().setBalance(caKey, "XRP", Decimal(3), Decimal(3));  // short of the fee
    address("XRP", "rCAXRP", "2611");
    w->show();
    w->choose(Entry::MonthlyFee);
    ASSERT_TRUE(feeChecked());
    auto* m = w->monthlyFee;
    // Each row breaks one read and leaves the other working. The flag then decides every
    // expectation: with the balance known, 3 XRP is short of 19.92008 and the address matters;
    // without it, no shortfall is shown and no address is offered.
    const struct Case {
        const char* endpoint;
        bool balanceRead;
    } cases[] = {{"balances", false}, {"addresses", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
        fails.method = "GET";
        sandbox->setTrap(sandbox->path(QString::fromLatin1(c.endpoint)), fails);
        // Forgets the requests of earlier checks, so the search for a POST below covers this check
        // alone.
        sandbox->clearRequests();
        m->MonthlyFee();
        ASSERT_TRUE(feeChecked());
        EXPECT_EQ(m->Label200->text(), c.balanceRead ? QStringLiteral("3 XRP") : QString());
        EXPECT_EQ(platform::figureState(m->Label200),
                  c.balanceRead ? platform::FigureState::Current : platform::FigureState::NotRead);
        EXPECT_EQ(m->balanceNote->isHidden(), c.balanceRead);
        if (!c.balanceRead) EXPECT_EQ(m->balanceNote->text(), QStringLiteral("The balance could not be read."));
        EXPECT_EQ(m->Label203->isHidden(), !c.balanceRead);  // the shortfall only of a balance read
        // Empty in both rounds for different reasons: no shortfall was judged in the first, and
        // the address list was not read in the second.
        EXPECT_EQ(m->Edit17->text(), QString());
        EXPECT_EQ(m->addressNotice->isHidden(), !c.balanceRead);
        if (c.balanceRead) EXPECT_EQ(m->addressNotice->text(), consumer_account::kAddressNotRead);
        for (const testing_support::SandboxRequest& r : sandbox->requests())
            EXPECT_FALSE(r.method == "POST" && r.path.endsWith("/addresses")) << "an address was generated";
        sandbox->clearTraps();
    }
    // The exchange answers again: the balance and the shortfall's address show.
    m->MonthlyFee();
    ASSERT_TRUE(feeChecked());
    EXPECT_EQ(m->Label200->text(), QStringLiteral("3 XRP"));
    EXPECT_TRUE(m->balanceNote->isHidden());
    EXPECT_EQ(m->Edit17->text(), "rCAXRP");
    EXPECT_TRUE(m->addressNotice->isHidden());
}

// The fee of the settings is read as every number of the settings is: "."
// and the user's decimal separator both serve; a fee that is no number fails
// the check with its worker's error, never as a fee of 0.
TEST_F(DepositCards, MonthlyFeeReadsTheFeeWithTheUsersDecimalSeparator) {
    setTickers("50000", "0.00001");
    // Lets a failing worker report itself in a message box, which is how the last case is
    // recognised.
    state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOn"; });
    // The separator is set for the whole program, so the original is kept here and put back after
    // the loop.
    const QChar separator = DecimalSeparator();
    const struct {
        QChar separator;
        const char* fee;
        const char* recommended;  // empty: the check fails
    } cases[] = {
        {',', "10,5", "41.832168 XRP"},  // 2 x 0.998 x (10.5 / 50000 x 0.998) / 0.00001
        {',', "10.5", "41.832168 XRP"},
        {'.', "10", "39.84016 XRP"},
        {'.', "ten", ""},
    };
    w->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fee);
        SetDecimalSeparator(c.separator);
        state.Options.update([&](ROptions& o) { o.CA_FeeQuantity = Encipher(QString::fromLatin1(c.fee)); });
        // Each round looks for the error message, so messages of the round before must not remain.
        fakes().dialogs.clear();
        QTest::mouseClick(w->entry(Entry::MonthlyFee).caption, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }, 20000));
        // The counter reaching zero says only that the worker has ended. Its results may still be
        // queued for the window thread, so they are delivered here before the label and the
        // messages are read.
        QCoreApplication::processEvents();
        auto* m = w->monthlyFee;
        if (*c.recommended) EXPECT_EQ(m->Label202->text(), QString::fromLatin1(c.recommended));
        EXPECT_EQ(fakes().dialogs.texts().contains("Process #52 error"), !*c.recommended);
    }
    SetDecimalSeparator(separator);
}
