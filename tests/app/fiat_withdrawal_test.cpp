// A EUR withdrawal to the investor's EUR bank account from the swap-balance,
// deposit-distribution and safe-box windows, as the investor makes it in the
// program built by the composition root: the EUR row of the Balance card,
// Withdraw, the mailed code and the secondary password in the code window, the
// amount typed into the withdrawal window and "Send withdrawal request". The
// fee is bought on the product account (BTC with EUR on "BTC-EUR", then the
// fee coin) and both request rows are compared column by column, types too.
#include "app/all_windows.h"

#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/mail.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/schema.h"
#include "core/unlock_window.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "funds/withdrawal_destinations.h"
#include "funds/withdrawal_window.h"
#include "platform/window_base.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_account_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_window.h"
#include "shell/login_flow.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"
#include "trading/order_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::fakes;
using testing_support::waitUntil;

namespace {

Decimal D(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

// One product account window and what its withdrawal writes.
struct Product {
    const char* name;
    const char* window;     // the account window's component name
    const char* table;      // its withdrawal request table
    int sandboxAccount;     // the demo sandbox account of the product
    bool serviceIbanForCrypto;  // EUR_IBAN_to_crypto (else EUR_IBAN) receives the transfer
    const char* reduction;  // what the rounded fee is lowered by
};
const Product kSwapBalance{"swap balance", "Form112", "SBWithdrawal", 3, true, "0.000000000001"};
const Product kDepositDistribution{"deposit distribution", "Form126", "DDWithdrawal", 4, true, "0.00000001"};
const Product kSafeBox{"safe box", "Form136", "SFWithdrawal", 5, false, "0.00000001"};

struct Case {
    Product product;
    const char* feeCoin;
};
// Named in test listings by product and fee coin, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.product.name << " paid in " << c.feeCoin; }

// A column as stored: its text and its SQLite type.
using Cell = std::pair<QString, QString>;
Cell text(const QString& v) { return {v, QStringLiteral("text")}; }

const QString kPassword = QStringLiteral("second");
const QString kBankIban = QStringLiteral("AT61 1904 3002 3457 3201");
const QString kBankBic = QStringLiteral("BKAUATWW");

class FiatWithdrawal : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30)));
        fixture = std::make_unique<testing_support::TestDatabase>();
        ASSERT_TRUE(fixture->connect(database));
        ex.start();
        ex.exchange().setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(19, 30), Qt::UTC); });
        ASSERT_TRUE(outbox.isValid());
        QMap<QString, QString> values = ex.configValues();
        values.insert(QStringLiteral("mail/outbox"), outbox.path());
        values.insert(QStringLiteral("mail/smtp_host"), QString());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        keys = testing_support::addDemoSandboxAccounts(ex);
        account = testing_support::demoSandboxAccount(GetParam().product.sandboxAccount).key;
        ex.exchange().setBalance(account, QStringLiteral("EUR"), Decimal(2000), Decimal(2000));

        testing_support::makeClientCurrent(state, caches);
        ROptions o = testing_support::tradingOptions(QString::fromLatin1(GetParam().feeCoin));
        o.Default_Address = Encipher(QStringLiteral("QMFEEADDRESS0001"));
        o.EUR_IBAN_to_crypto = Encipher(QStringLiteral("DE00 SERVICE CRYPTO"));
        o.EUR_IBAN = Encipher(QStringLiteral("DE00 SERVICE BANK"));
        o.ml = Encipher(QStringLiteral("service@localhost"));
        state.Options.replace(o);
        RInvestor r;
        r.login = investor::loginKey(QStringLiteral("demo"));
        r.id = Encipher(QStringLiteral("1"));
        r.name = Encipher(QStringLiteral("Demo"));
        r.Surname = Encipher(QStringLiteral("Investor"));
        r.Mail = Encipher(QStringLiteral("demo@localhost"));
        r.prefix = Encipher(QStringLiteral("4821"));
        r.secondary_password = PasswordDigest(QStringLiteral("demo"), kPassword);
        r.IsVerified = state.sc.snapshot()->TR;
        r.BankCurrency = Encipher(QStringLiteral("EUR"));
        r.BankIBAN = Encipher(kBankIban);
        r.BankSWIFTCODE = Encipher(kBankBic);
        r.CanFIATWithdraw = Encipher(QStringLiteral("true"));
        r.CA_IsFeePaid = QStringLiteral("true");
        r.Is_SF_Open = state.sc.snapshot()->TR;
        r.SafeBoxActivated = Encipher(QStringLiteral("2026-01-01"));
        testing_support::wrapDemoSandboxPairs(r);
        state.Investor.replace(r);
        // The code window checks the secondary password where it is stored.
        ASSERT_TRUE(fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c32"), r.secondary_password));
        // A pass of the currencies refresh: the lists and their state, current.
        exchange::RefreshCurrencies(caches);
        ASSERT_EQ(refresh::RefreshDBMarkets(state, database.CON_4), refresh::PassResult::Replaced);
        sender.setTransport(MailTransport{QString(), outbox.path(), QString(), {}});
        sender.setHooks(login::ProgramMailHooks(state, database));
        login::SetMailSender(&sender);

        registerAllWindows(forms, database);
        for (const char* name : {"Form114", "Form127", "Form137"})
            if (auto* w = qobject_cast<WithdrawalWindow*>(forms.byName(QLatin1String(name)))) w->setDatabase(&database);
        codeWindow = forms.get<TForm52>();
        codeWindow->setKeyboard(forms.get<TForm71>());
        fakes().dialogs.clear();
        fakes().dialogs.setModalHandler([this](QDialog* d) { return runModal(d); });
        {
            QSqlQuery q(database.CON_4->handle());
            ASSERT_TRUE(q.exec(QStringLiteral("select coalesce(max(id), 0) from %1").arg(table())));
            ASSERT_TRUE(q.next());
            seededUpTo = q.value(0).toLongLong();
        }
    }
    void TearDown() override {
        waitUntil([this] { return state.PocetVlaken.load() == 0; }, 10000);
        fakes().dialogs.setModalHandler(nullptr);
        fakes().dialogs.clear();
        login::SetMailSender(nullptr);
        confirmation::ClearOperations();
        unlock::Clear();
        setWithdrawalRequestSender(nullptr);
        setWithdrawalDestinationFiller(nullptr);
        database.clearWindows();
        forms.clear();
        database.releaseConnections();
        testing_support::clearClientCurrent();
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
        fakes().clock.reset();
    }

    QString table() const { return db::Schema::physicalName(QString::fromLatin1(GetParam().product.table)); }

    // The dialogs the program shows modally, answered as the investor does.
    int runModal(QDialog* d) {
        if (auto* keyboard = qobject_cast<TForm71*>(d)) {
            for (const QChar c : kPassword) keyboard->key(QString(c))->click();
            keyboard->Enter->click();
        } else if (auto* order = qobject_cast<OrderWindow*>(d)) {
            // The order goes out at once; the window's 3-second close is not waited for.
            testing_support::asOpening([&] { return order->FormShow(); });
            order->Timer1->stop();
            order->ClosePriznak = true;
            orders << order->windowTitle() + QLatin1Char(' ') + order->market();
        } else if (auto* w = qobject_cast<WithdrawalWindow*>(d)) {
            withdraw(w);
        } else {
            modals << d->objectName();
        }
        return int(QDialog::Accepted);
    }

    // In the withdrawal window: 1,500 typed over the shown balance, then Send.
    void withdraw(WithdrawalWindow* w) {
        withdrawalWindow = w;
        w->show();
        QCoreApplication::processEvents();
        shownAddress = w->Edit1->text();
        QTest::keyClick(w->NumberBox1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->NumberBox1, QStringLiteral("1500"));
        sendEnabled = w->send.caption->isEnabled();
        serviceFeeLine = w->Label26->text();
        QTest::mouseClick(w->send.caption, Qt::LeftButton);
    }

    // From the product window: the EUR row of the balances, Withdraw, the
    // mailed code on the digit keys and the secondary password on the
    // keyboard; the withdrawal window then takes 1,500 and Send (withdraw).
    void withdrawEurAsTheInvestor() {
        QWidget* window = forms.byName(QLatin1String(GetParam().product.window));
        ASSERT_NE(window, nullptr);
        account::AccountCards* cards = nullptr;
        if (auto* box = dynamic_cast<TForm136*>(window)) cards = box->cards;
        else if (auto* partner = dynamic_cast<PartnerAccountWindow*>(window)) cards = partner->cards;
        ASSERT_NE(cards, nullptr);
        window->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([cards] { return cards->loadsRunning() == 0; }, 20000));

        // The EUR row of the balances, clicked; then Withdraw.
        QTableWidget* grid = cards->StringGrid2;
        int eurRow = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == QLatin1String("EUR")) eurRow = r;
        ASSERT_GE(eurRow, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(eurRow, 0)).center());
        ASSERT_EQ(cards->Label11->text(), QStringLiteral("EUR"));
        QTest::mouseClick(cards->withdrawCommand, Qt::LeftButton);
        ASSERT_TRUE(codeWindow->isVisible()) << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();

        // The mailed code on the digit keys, the secondary password on the keyboard.
        for (const QChar digit : state.Code2.get())
            QTest::mouseClick(codeWindow->digitKeys[digit.digitValue()], Qt::LeftButton);
        QTest::mouseClick(codeWindow->Image3, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QList<QList<Cell>> newRows() {
        QString columns;
        for (int c = 1; c <= 12; ++c) columns += QStringLiteral("c%1, typeof(c%1), ").arg(c);
        QSqlQuery q(database.CON_4->handle());
        EXPECT_TRUE(q.exec(QStringLiteral("select %1 id from %2 where id > %3 order by id")
                               .arg(columns, table())
                               .arg(seededUpTo)));
        QList<QList<Cell>> rows;
        while (q.next()) {
            QList<Cell> row;
            for (int c = 0; c < 12; ++c) row << Cell{q.value(2 * c).toString(), q.value(2 * c + 1).toString()};
            rows << row;
        }
        return rows;
    }
    Decimal balance(const QString& coin) {
        const auto a = testing_support::demoSandboxAccount(GetParam().product.sandboxAccount);
        TQuillmontApi api;
        return api.GetBalance_fast(a.key, a.secret, coin).Available;
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    testing_support::SandboxExchange ex;
    QTemporaryDir outbox;
    ProgramState state;
    exchange::ExchangeCaches caches;
    TForm3 sender;
    platform::Forms forms;
    QMap<int, QString> keys;
    QString account;
    TForm52* codeWindow = nullptr;
    qint64 seededUpTo = 0;
    QStringList orders, modals;
    WithdrawalWindow* withdrawalWindow = nullptr;
    QString shownAddress, serviceFeeLine;
    bool sendEnabled = false;
};

} // namespace

TEST_P(FiatWithdrawal, EurToTheBankAccountBuysTheFeeAndStoresBothRows) {
    const Product& product = GetParam().product;
    const QString feeCoin = QString::fromLatin1(GetParam().feeCoin);
    const Decimal btc0 = balance(QStringLiteral("BTC")), fee0 = balance(feeCoin);
    withdrawEurAsTheInvestor();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_NE(withdrawalWindow, nullptr) << modals.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(sendEnabled) << withdrawalWindow->Label24->text().toStdString();
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent")))
        << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(withdrawalWindow->isVisible());

    // The fee bought on the product account: BTC with EUR, then the fee coin with that BTC.
    QStringList expectedOrders{QStringLiteral("BUY BTC BTC-EUR")};
    if (feeCoin != QLatin1String("BTC")) expectedOrders << QStringLiteral("BUY ") + feeCoin + QStringLiteral(" ") + feeCoin + QStringLiteral("-BTC");
    EXPECT_EQ(orders, expectedOrders);
    const Decimal gained = feeCoin == QLatin1String("BTC") ? balance(QStringLiteral("BTC")) - btc0
                                                           : balance(feeCoin) - fee0;
    const Decimal fee = RoundTo(gained, -12) - D(product.reduction);
    ASSERT_GT(fee, Decimal());

    const auto options = state.Options.snapshot();
    const QString serviceIban = product.serviceIbanForCrypto ? options->EUR_IBAN_to_crypto : options->EUR_IBAN;
    EXPECT_EQ(shownAddress, serviceIban);  // the bank destination, as the settings hold it
    const QString login = investor::loginKey(QStringLiteral("demo"));
    const QString prefix = QString::fromLatin1(product.table).left(2);
    const QString when = QStringLiteral("12.12.2026_19:30:00_");
    const QList<QList<Cell>> expected{
        {text(login), text(Encipher(QStringLiteral("EUR"))), text(Encipher(QStringLiteral("1500"))),
         text(Encipher(serviceIban)), text(QString()), text(QString()),
         text(Encipher(QStringLiteral("WITHDRAW ") + prefix + QStringLiteral(" demo send to IBAN ") + kBankIban +
                       QStringLiteral(" SWIFT ") + kBankBic)),
         text(Encipher(QStringLiteral("12.12.2026"))), text(Encipher(QStringLiteral("19:30:00"))),
         text(Encipher(QStringLiteral("pending"))), text(Encipher(QStringLiteral("demo_") + when + QStringLiteral("1500"))),
         text(Encipher(QStringLiteral("---")))},
        {text(login), text(Encipher(feeCoin)), text(Encipher(MyFloatToStr(fee))), text(options->Default_Address),
         text(QString()), text(QString()), text(QString()), text(Encipher(QStringLiteral("12.12.2026"))),
         text(Encipher(QStringLiteral("19:30:00"))), text(Encipher(QStringLiteral("pending"))),
         text(Encipher(QStringLiteral("demo_") + when + MyFloatToStr(fee))), text(Encipher(QStringLiteral("---")))}};
    const auto rows = newRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ(rows[r][c], expected[r][c]) << (r == 0 ? "withdrawal" : "fee") << " row, c" << c + 1;
    // The 1,500 left the balance only as a request: the account paid the fee alone.
    EXPECT_GT(balance(QStringLiteral("EUR")), Decimal(1500));
}

// Another process holds the database's write lock from the investor's
// answer to "Are You sure" on: the send gives up at the statement time-out
// before it buys any fee, so the exchange receives no order; the investor
// reads that the database is busy and the window stays open to send again.
TEST_P(FiatWithdrawal, ALockHeldFromTheQuestionOnSendsNoFeeOrderAndSaysTheDatabaseIsBusy) {
    database.setTimeoutMs(300);
    QSqlDatabase holder = fixture->open();
    QSqlQuery lock(holder);
    qsizetype saidBefore = -1;
    fakes().dialogs.setQuestionObserver([&](const QString&) {
        saidBefore = fakes().dialogs.texts().size();
        EXPECT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    });
    withdrawEurAsTheInvestor();
    lock.exec(QStringLiteral("ROLLBACK"));
    fakes().dialogs.setQuestionObserver(nullptr);
    database.setTimeoutMs(0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(withdrawalWindow, nullptr) << modals.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(sendEnabled) << withdrawalWindow->Label24->text().toStdString();
    ASSERT_GE(saidBefore, 0) << "the send asked nothing";

    int ordersReceived = 0;
    for (const testing_support::SandboxRequest& r : ex.requests())
        if (r.method == "POST" && r.path == ex.path(QStringLiteral("orders"))) ++ordersReceived;
    EXPECT_EQ(ordersReceived, 0);
    EXPECT_TRUE(orders.isEmpty()) << orders.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fakes().dialogs.texts().mid(saidBefore), QStringList{db::BusyText()});
    EXPECT_TRUE(newRows().isEmpty());
    EXPECT_TRUE(withdrawalWindow->isVisible());
    withdrawalWindow->close();
}

INSTANTIATE_TEST_SUITE_P(ThreeProductsTwoFeeCoins, FiatWithdrawal,
                         ::testing::Values(Case{kSwapBalance, "LTC"}, Case{kSwapBalance, "BTC"},
                                           Case{kDepositDistribution, "LTC"}, Case{kDepositDistribution, "BTC"},
                                           Case{kSafeBox, "LTC"}, Case{kSafeBox, "BTC"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             QString name = QString::fromLatin1(info.param.product.name) + QLatin1Char('_') +
                                            QLatin1String(info.param.feeCoin);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });
