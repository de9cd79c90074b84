// The deposit windows with the demo investor on the sandbox exchange: the
// crypto deposit window (TForm81), the deposit-address list (TForm82), the
// fiat deposit window (TForm83) with the message every opener forms, and the
// fiat FAQ it opens.
#include "exchange/deposit_reference.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "funds/deposit_entry.h"
#include "funds/fiat_deposit_window.h"
#include "support/client_context.h"
#include "support/wait.h"
#include "core/settings.h"
#include "trading/free_trading_fixture.h"
#include "support/window_input.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

namespace {

using fttest::kFtKey;
using testing_support::fakes;

// No test in this file registers an EUR address, so this must be the one the base fixture's
// exchange already holds for the FT account.
const QString kEurAddress = QStringLiteral("QMEURDEMO00000000000000000000001");

// Gives each test fresh windows on one database, with their outside effects captured: host
// switches go to `host`, dialog texts to `fakes().dialogs`, log lines to `logged`. The crypto
// window reaches the address list through its callback, as set up below, while the fiat window is
// handed a message that has already been formed.
class DepositWindows : public fttest::FreeTradingFixture {
protected:
    void SetUp() override {
        fttest::FreeTradingFixture::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so without this
        // check the windows would be built on a half-prepared database and state.
        if (HasFatalFailure()) return;
        crypto = std::make_unique<TForm81>();
        crypto->setDatabase(&database);
        list = std::make_unique<TForm82>();
        list->setDatabase(&database);
        fiat = std::make_unique<TForm83>();
        fiat->setDatabase(&database);
        // The callback carries an account's short name; one that matches no account opens nothing.
        // `Open` only prepares the list, and the tests call `show` on it themselves.
        crypto->showAllAddresses = [this](const QString& account) {
            if (const auto a = deposits::productAccount(account)) list->Open(*a);
        };
        for (const QString& account : {QStringLiteral("FT"), QStringLiteral("SB")}) {
            // `account` is captured by value because the windows keep the function long after the
            // loop variable is gone. Both windows write to the same `host`, so its lines stand in
            // the order in which the switches happened, whichever window caused them.
            auto hostTimers = [this, account](bool on) { host << account + (on ? " on" : " off"); };
            crypto->hosts.set(account, hostTimers);
            fiat->hosts.set(account, hostTimers);
        }
        // The options are copied, changed and put back as a whole. The values are stored
        // enciphered, while the windows are expected to show them in plain text. The EUR and USD
        // texts differ so that a check can tell which bank account was picked.
        ROptions o = *state.Options.snapshot();
        o.C_Name = Encipher(QStringLiteral("Quillmont Operations Ltd."));
        o.C_Add1 = Encipher(QStringLiteral("1 Harbour Street"));
        o.EUR_IBAN = Encipher(QStringLiteral("DE00EURIBAN"));
        o.EUR_SWIFTCODE = Encipher(QStringLiteral("EURBICXX"));
        o.USD_IBAN = Encipher(QStringLiteral("DE00USDIBAN"));
        o.USD_SWIFTCODE = Encipher(QStringLiteral("USDBICXX"));
        state.Options.replace(o);
        QSqlQuery q(fixture->open());
        // The table is emptied so that LTC is the one coin with a minimum; ETH can then prove what
        // is shown when a coin has no row.
        q.exec(QStringLiteral("delete from %1").arg(db::Schema::physicalName(QStringLiteral("MinDeposits"))));
        q.prepare(QStringLiteral("insert into %1 (c1, c2) values (?, ?)")
                      .arg(db::Schema::physicalName(QStringLiteral("MinDeposits"))));
        q.addBindValue(QStringLiteral("LTC"));
        q.addBindValue(QStringLiteral("0.05"));
        EXPECT_TRUE(q.exec());
        // Dropped last, so that whatever the setup itself caused is gone: the tests compare dialog
        // texts and log lines as whole lists, and one leftover entry would fail them.
        clearMessages();
        logged.clear();
    }
    void TearDown() override {
        // The windows hold a pointer to the fixture's database. Left to the member destructors
        // they would go only after the base TearDown had run, so they are destroyed here first.
        crypto.reset();
        list.reset();
        fiat.reset();
        fttest::FreeTradingFixture::TearDown();
    }
    // With `all` false the window keeps Button4 hidden; the other openings use the default. The
    // events are processed before returning so that work queued by the showing is done when a test
    // looks.
    void showCrypto(const QString& account, const QString& coin, bool all = true) {
        // The entry as the openers call it, then the showing itself.
        crypto->Open({account, coin, all});
        crypto->show();
        QCoreApplication::processEvents();
    }
    // The message is formed from the account alone and handed over ready-made. `currency` decides
    // only which bank details are shown, so the two can name different currencies.
    void showFiat(const QString& account, const QString& currency) {
        fiat->Open({account, currency}, deposits::FormDepositReference(account));
        fiat->show();
        QCoreApplication::processEvents();
    }
    // The follower's next tick now, and what it read answered.
    static void tickNow(QTimer* follower) {
        // The connected function writes to this local, so the connection has to be cut before the
        // method returns; a later tick would otherwise write to a variable that no longer exists.
        bool fired = false;
        const QMetaObject::Connection c = QObject::connect(follower, &QTimer::timeout, [&fired] { fired = true; });
        // `start(0)` also overwrites the timer's interval, so the period is kept here and given
        // back afterwards; without that the follower would go on firing at every turn of the event
        // loop.
        const int period = follower->interval();
        follower->start(0);
        EXPECT_TRUE(testing_support::waitUntil([&fired] { return fired; }, 10000));
        QObject::disconnect(c);
        follower->start(period);
        // A tick only begins a read. Waiting for the reads and then processing events lets the
        // answer reach the window before the caller checks it.
        EXPECT_TRUE(testing_support::waitForWindowReads());
        QCoreApplication::processEvents();
    }
    // Gives one entry per row, with an empty text where a cell has no item, so the length of the
    // result equals the row count and a blank row is not hidden.
    QStringList gridColumn(int c) const {
        QStringList out;
        for (int r = 0; r < list->StringGrid1->rowCount(); ++r)
            out << (list->StringGrid1->item(r, c) ? list->StringGrid1->item(r, c)->text() : QString());
        return out;
    }
    std::unique_ptr<TForm81> crypto;
    std::unique_ptr<TForm82> list;
    std::unique_ptr<TForm83> fiat;
    // Lines such as "SB off" and "SB on", in the order of switching. An FT window adds nothing
    // when shown and "FT on" when closed; an SB window adds one line at each end.
    QStringList host;
};

TEST(DepositReference, OneFormForEveryAccount) {
    // The four parts are joined by underscores, and an empty address still leaves its separator:
    // "CA_demo_EUR_". `depositReference` gives the same text enciphered, hence the Decipher in the
    // next check.
    EXPECT_EQ(deposits::depositReferenceText("SB", "demo", "USD", "addr"), QStringLiteral("SB_demo_USD_addr"));
    EXPECT_EQ(Decipher(deposits::depositReference("CA", "demo", "EUR", "")), QStringLiteral("CA_demo_EUR_"));
    // An unknown short name gives an empty result, not some default account, so callers have to
    // test it before use, as the callback in SetUp does.
    EXPECT_FALSE(deposits::productAccount(RInvestor{}, QStringLiteral("XX")));
    EXPECT_EQ(deposits::productAccount(RInvestor{}, QStringLiteral("DD"))->name, QStringLiteral("Deposit distribution"));
}

// An address list the exchange does not give is no account without an
// address: no message is formed and the fiat window does not open.
TEST_F(DepositWindows, AnAddressListNotReadFormsNoMessageAndOpensNoWindow) {
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    // The trap is narrowed to GET, the method that reads the list, and it stays in force until
    // `clearTraps`.
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
    platform::Forms forms;
    // `OpenFiatDeposit` finds its window through `forms`, so this test checks the one created
    // there; the fixture's own `fiat` plays no part.
    auto* window = forms.create<TForm83>();
    clearMessages();
    funds::OpenFiatDeposit(forms, {QStringLiteral("FT"), QStringLiteral("EUR")});
    EXPECT_TRUE(window->priznak.isEmpty());  // never opened
    EXPECT_TRUE(window->RichEdit1->toPlainText().isEmpty());
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{deposits::kAddressNotRead});
    ex.clearTraps();
    // The identical call succeeds once the trap is gone, which ties the earlier refusal to the
    // failed read and to nothing else. The message box holds the enciphered text, so it is
    // deciphered before comparing.
    funds::OpenFiatDeposit(forms, {QStringLiteral("FT"), QStringLiteral("EUR")});
    EXPECT_EQ(window->priznak, QStringLiteral("FT"));
    EXPECT_EQ(Decipher(window->RichEdit1->toPlainText()), QStringLiteral("FT_demo_EUR_") + kEurAddress);
}

TEST_F(DepositWindows, FiatMessageCarriesTheBankCurrencysAddress) {
    EXPECT_EQ(Decipher(deposits::FormDepositReference(QStringLiteral("FT"))), QStringLiteral("FT_demo_EUR_") + kEurAddress);
    // A USD bank account: the USD address (none here), whatever the window shows.
    setInvestor([](RInvestor& r) { r.BankCurrency = Encipher(QStringLiteral("USD")); });
    // Two currencies are in play on purpose. The message follows the investor's bank currency and
    // becomes "FT_demo_USD_", while the IBAN and SWIFT code follow the currency asked for and stay
    // the EUR ones. Reading both from one source would break one of these checks.
    showFiat(QStringLiteral("FT"), QStringLiteral("EUR"));
    EXPECT_EQ(Decipher(fiat->RichEdit1->toPlainText()), QStringLiteral("FT_demo_USD_"));
    EXPECT_EQ(fiat->IbanValue->text(), QStringLiteral("DE00EURIBAN"));
    EXPECT_EQ(fiat->SwiftValue->text(), QStringLiteral("EURBICXX"));
    EXPECT_EQ(fiat->NameValue->text(), QStringLiteral("Quillmont Operations Ltd."));
    EXPECT_EQ(logged, QStringList{QStringLiteral("Fiat deposit #F83 window opened")});
    testing_support::handled([&] { return fiat->CopyMessageClick(); });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), fiat->RichEdit1->toPlainText());
    // The tick marks the last thing copied: it appears with the message copy and goes when the
    // IBAN is copied. `isVisibleTo` asks about the label relative to its window, whatever the
    // state of the window itself.
    EXPECT_TRUE(fiat->MessageTick->isVisibleTo(fiat.get()));
    testing_support::handled([&] { return fiat->CopyIbanClick(); });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("DE00EURIBAN"));
    EXPECT_FALSE(fiat->MessageTick->isVisibleTo(fiat.get()));
    fiat->close();
    EXPECT_EQ(host, QStringList{"FT on"});

    // Lower-case "usd" must still find the USD bank details. Unlike FT, the SB account is switched
    // off while the window shows and on again at closing, so `host` grows by one line at each
    // step.
    showFiat(QStringLiteral("SB"), QStringLiteral("usd"));
    EXPECT_EQ(fiat->IbanValue->text(), QStringLiteral("DE00USDIBAN"));
    EXPECT_EQ(host, (QStringList{"FT on", "SB off"}));
    bool faq = false;
    // The callback refers to a local of this test, so the caption may be clicked only while the
    // test body runs.
    fiat->showFaq = [&faq] { faq = true; };
    fiat->faqEntry.caption->click();
    EXPECT_TRUE(faq);
    EXPECT_TRUE(logged.contains(QStringLiteral("Fiat deposit #F83 - FAQ command")));
    fiat->close();
    EXPECT_EQ(host.last(), QStringLiteral("SB on"));
}

TEST_F(DepositWindows, FiatDepositNotAllowedClosesWithoutLog) {
    // The permission has to be withdrawn before the showing, which is where the refusal takes
    // place.
    setInvestor([](RInvestor& r) { r.CanFIATDeposit = Encipher(QStringLiteral("false")); });
    showFiat(QStringLiteral("FT"), QStringLiteral("EUR"));
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Fiat deposit is not allowed at this time")});
    EXPECT_FALSE(fiat->isVisible());
    // The "window opened" line is missing because the refusal comes before it, yet the window
    // still goes through its closing, so the host gets its "FT on".
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(host, QStringList{"FT on"});
}

TEST_F(DepositWindows, CryptoWindowShowsAddressMinimumAndCaution) {
    // Added before the window opens, because the opening reads the addresses and the later choice
    // of ETH works from that same reading.
    ex.exchange().addAddress(kFtKey, QStringLiteral("ETH"), QStringLiteral("0xdemo"), QStringLiteral("TAG7"));
    showCrypto(QStringLiteral("FT"), QStringLiteral("ltc"));
    EXPECT_EQ(crypto->Label1->text(), QStringLiteral("LTC"));
    EXPECT_EQ(crypto->ProductName->text(), QStringLiteral("Free trading"));
    EXPECT_EQ(crypto->Edit1->text(), QStringLiteral("ltc1qsandboxdemo0free0trading000000000000"));
    EXPECT_EQ(crypto->MinDepositLabel->text(), QStringLiteral("Minimal deposit = 0.05"));
    EXPECT_TRUE(crypto->FooterLabel->text().contains(QStringLiteral("other than LTC to")));
    // Index 4 is the tag row: 0 for an address without a tag, 120 with one. Index 2 is the caution
    // row, either 0 or 40.
    EXPECT_EQ(crypto->rowHeights()[4], 0);
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    // The body must be exactly as high as its rows together, so a row collapsed to 0 leaves no
    // gap.
    int total = 0;
    for (int h : crypto->rowHeights()) total += h;
    EXPECT_EQ(crypto->body()->height(), total);
    // LTC passes the withdrawal rules: no caution.
    EXPECT_EQ(crypto->rowHeights()[2], 0);
    EXPECT_FALSE(crypto->CautionLabel->isVisibleTo(crypto.get()));
    // Once LTC fails them (offline at the exchange), the caution row shows.
    {
        // The shared list is not edited in place. Each currency is copied, LTC's copy gets the new
        // status, and the finished list replaces the old one, so LTC's status is the only
        // difference the window can react to.
        TCurrencies offline;
        for (TCurrency c : *caches.CurrencyList.snapshot()) {
            if (c.Symbol == QLatin1String("LTC")) c.Status = QStringLiteral("OFFLINE");
            offline.Add(c);
        }
        caches.CurrencyList.replace(offline);
    }
    // Selecting the same coin again is enough to work out the caution anew from the cached list;
    // the window does not have to be reopened.
    crypto->SelectCurrency();
    EXPECT_EQ(crypto->rowHeights()[2], 40);
    EXPECT_TRUE(crypto->CautionLabel->isVisibleTo(crypto.get()));
    EXPECT_EQ(crypto->CautionLabel->text(),
              QStringLiteral("Please do not deposit funds from the same address then lower generated"));
    fakes().dialogs.clear();

    // A coin without a MinDeposits row; a tagged address asks every time it
    // shows. The choice shows what the opening read: nothing is read again.
    const qsizetype requests = ex.requests().size();
    // The text is set by code and `SelectCurrency` is then called in place of a user's choice. The
    // single warning expected below shows that the two together ask only once.
    crypto->ComboBox1->setCurrentText(QStringLiteral("ETH"));
    crypto->SelectCurrency();
    EXPECT_EQ(ex.requests().size(), requests);
    EXPECT_EQ(crypto->MinDepositLabel->text(), QStringLiteral("Minimal deposit = 0"));
    EXPECT_EQ(crypto->Edit2->text(), QStringLiteral("TAG7"));
    EXPECT_EQ(crypto->rowHeights()[4], 120);
    const QString tagWarning =
        QStringLiteral("I understand that deposits without both the TAG and ADDRESS will be lost. Continue");
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{tagWarning});
    testing_support::handled([&] { return crypto->CopyTagClick(); });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("TAG7"));
    // The dialogs have not been cleared since ETH was chosen, so a count of 2 means that this call
    // showed the tagged address again and asked once more.
    testing_support::handled([&] { return crypto->GenerateNew(); });
    EXPECT_EQ(fakes().dialogs.texts().count(tagWarning), 2);
    crypto->close();
    EXPECT_EQ(host, QStringList{"FT on"});
}

TEST_F(DepositWindows, CryptoWindowCurrencyChoice) {
    // An empty coin falls back to BTC silently. The unknown coin further down falls back to BTC
    // too, but with a message, since there a particular coin was asked for.
    showCrypto(QStringLiteral("FT"), QString());
    EXPECT_EQ(crypto->Label1->text(), QStringLiteral("BTC"));
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    crypto->close();

    showCrypto(QStringLiteral("SB"), QStringLiteral("NOSUCHCOIN"), false);
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{QStringLiteral("Deposits of selected cryptocurrency are temporarly offline. Try again later "
                                         "or select another cryptocurrency")});
    EXPECT_EQ(crypto->Label1->text(), QStringLiteral("BTC"));
    EXPECT_TRUE(crypto->Button4->isHidden());
    EXPECT_EQ(host, (QStringList{"FT on", "SB off"}));
    // No key for the swap-balance account here: no address.
    EXPECT_TRUE(crypto->Edit1->text().isEmpty());
    // With no address there is nothing to copy, so the copy control goes as well.
    EXPECT_FALSE(crypto->CopyAddress->isVisibleTo(crypto.get()));
    crypto->close();
    EXPECT_EQ(host.last(), QStringLiteral("SB on"));

    clearMessages();
    // Without any market the currency details cannot be worked out. The window reports that and
    // closes by itself; the extra round of events below gives that closing time to happen.
    state.DBMarketList.replace(TDBMarketList{});
    showCrypto(QStringLiteral("FT"), QStringLiteral("LTC"));
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Can not read currency details. Try again later")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(crypto->isVisible());
}

TEST_F(DepositWindows, AddressListHidesFiatAndSearches) {
    // The account now holds fiat addresses in EUR and USD, yet the grid is expected to list only
    // the two crypto coins.
    ex.exchange().addAddress(kFtKey, QStringLiteral("USD"), QStringLiteral("QMUSDDEMO"));
    showCrypto(QStringLiteral("FT"), QStringLiteral("BTC"));
    // This runs the callback from SetUp, which finds the account and opens the list for it; the
    // title checked below shows that the right account arrived.
    testing_support::handled([&] { return crypto->ShowAllAddresses(); });
    list->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("My deposit addresses for Free trading"));
    EXPECT_EQ(gridColumn(0), (QStringList{QStringLiteral("BTC"), QStringLiteral("LTC")}));
    // Every shown header is readable whole.
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(list->StringGrid1->columnWidth(c), list->StringGrid1->horizontalHeader()->sectionSizeHint(c))
            << list->StringGrid1->horizontalHeaderItem(c)->text().toStdString();
    EXPECT_NE(list->account.wrappedKey, kFtKey);  // only the wrapped key is held
    // No cell has been clicked yet, and the copy takes the address of the first row, BTC.
    testing_support::handled([&] { return list->CopyClick(); });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc1qsandboxdemo0free0trading0000000000000"));
    // "Copy" copies the current cell; a key that makes another cell current takes the tick of the last copy away.
    ASSERT_TRUE(testing_support::clickRow(list->StringGrid1, 0, 1));
    // The click made row 0 current, so this copies the BTC address. Key_Down then moves to row 1,
    // which removes the tick, and the next copy must give that row's address. The steps are
    // ASSERTs because each later check depends on the cell they leave current.
    ASSERT_TRUE(testing_support::click(list->copyEntry.caption));
    EXPECT_TRUE(list->CopyTick->isVisible());
    ASSERT_TRUE(testing_support::key(list->StringGrid1, Qt::Key_Down));
    EXPECT_FALSE(list->CopyTick->isVisible());
    ASSERT_TRUE(testing_support::click(list->copyEntry.caption));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list->StringGrid1->item(1, 1)->text());
    EXPECT_TRUE(list->CopyTick->isVisible());
    // Typing filters at once, without a further command, and ignores case: "bt" is found in BTC
    // but not in LTC.
    list->SearchBox1->setText(QStringLiteral("bt"));
    EXPECT_EQ(gridColumn(0), QStringList{QStringLiteral("BTC")});
    list->ClearSearch->click();
    EXPECT_EQ(gridColumn(0).size(), 2);
    bool refilled = false;
    list->onClosed = [&refilled] { refilled = true; };
    list->close();
    EXPECT_TRUE(refilled);
}

// Addresses the exchange does not give are no account without addresses: the
// list shown keeps its rows and says since when, a list shown during the
// failure lists none and says so; the deposit window's empty address field
// says it could not be read rather than inviting a new address.
TEST_F(DepositWindows, AddressesThatCannotBeReadAreNoAccountWithoutAddresses) {
    showCrypto(QStringLiteral("FT"), QStringLiteral("BTC"));
    testing_support::handled([&] { return crypto->ShowAllAddresses(); });
    list->show();
    QCoreApplication::processEvents();
    // The coins listed while reads still work are the measure for the rest of the test. An empty
    // list here would look the same as a failed read, hence the ASSERT.
    const QStringList coins = gridColumn(0);
    ASSERT_FALSE(coins.isEmpty());
    EXPECT_TRUE(list->addressesNote->isHidden());
    EXPECT_TRUE(crypto->Edit1->placeholderText().isEmpty());

    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
    // The search lists the rows read: it reads nothing, so nothing fails.
    list->SearchBox1->setText(QStringLiteral("b"));
    EXPECT_EQ(gridColumn(0), QStringList{QStringLiteral("BTC")});
    EXPECT_TRUE(list->addressesNote->isHidden());
    list->SearchBox1->clear();
    EXPECT_EQ(gridColumn(0), coins);
    // Closing and showing again makes the list read anew, this time into the trap. It must drop
    // its rows and show the note, not keep rows from the previous showing.
    list->close();
    list->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->StringGrid1->rowCount(), 0);
    EXPECT_EQ(list->addressesNote->text(), QStringLiteral("The deposit addresses could not be read."));
    // Its follower reads it again while it shows: once it answers the rows come back.
    ex.clearTraps();
    // The timer is driven by hand so that the test need not wait out the real period; `tickNow`
    // returns only after the read has ended.
    tickNow(list->followTimer);
    EXPECT_EQ(gridColumn(0), coins);
    EXPECT_TRUE(list->addressesNote->isHidden());
    list->close();

    // The crypto window opened during the failure says why its field is empty.
    crypto->close();
    // The crypto window was closed first because it had read its addresses before the trap was
    // set; only a new opening meets the failure.
    ex.setTrap(ex.path(QStringLiteral("addresses")), fails);
    showCrypto(QStringLiteral("FT"), QStringLiteral("BTC"));
    EXPECT_TRUE(crypto->Edit1->text().isEmpty());
    EXPECT_EQ(crypto->Edit1->placeholderText(), funds::kAddressNotRead);
    EXPECT_FALSE(crypto->CopyAddress->isVisibleTo(crypto.get()));
    // Another coin chosen meanwhile reads nothing and says the same.
    crypto->ComboBox1->setCurrentText(QStringLiteral("LTC"));
    crypto->SelectCurrency();
    EXPECT_TRUE(crypto->Edit1->text().isEmpty());
    EXPECT_EQ(crypto->Edit1->placeholderText(), funds::kAddressNotRead);
    // LTC was chosen while nothing could be read, so the recovered tick has to fill in the LTC
    // address. The BTC address here would mean that the follower went by the coin the window was
    // opened with.
    ex.clearTraps();
    tickNow(crypto->followTimer);
    EXPECT_EQ(crypto->Edit1->text(), QStringLiteral("ltc1qsandboxdemo0free0trading000000000000"));
    EXPECT_TRUE(crypto->Edit1->placeholderText().isEmpty());
    crypto->close();
}

} // namespace
