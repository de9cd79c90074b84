#pragma once
// The demo investor at the free-trading window: the seeded development
// database (its markets and the pending ADA withdrawal), the sandbox exchange
// holding the free-trading account with the demo's balances, addresses and
// orders, the program state, the exchange caches filled from both, the core
// dialogs and the trading windows, and a mail sender writing into an outbox.
#include "core/cipher.h"
#include "core/core_windows.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/mail.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/unlock_window.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "shell/login_flow.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"
#include "trading/free_trading_window.h"
#include "trading/trading_windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QListWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace fttest {

using testing_support::waitUntil;

inline const QString kFtKey = QStringLiteral("ft-key-0001");
inline const QString kFtSecret = QStringLiteral("ft-secret-0001");

class FreeTradingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30)));
        fixture = std::make_unique<testing_support::TestDatabase>();
        ASSERT_TRUE(fixture->connect(database));
        ex.start();
        ex.exchange().setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(19, 30), Qt::UTC); });
        ex.addAccount(kFtKey, kFtSecret,
                      {{"BTC", "0.75"}, {"ETH", "4.2"}, {"LTC", "12"}, {"ADA", "2500"}, {"EUR", "1500"}});
        QFile state(QStringLiteral(QM_SOURCE_DIR "/tools/sandbox_exchange/data/demo_free_trading.json"));
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        ASSERT_EQ(ex.exchange().loadAccountState(kFtKey, QJsonDocument::fromJson(state.readAll()).object()), QString());
        ASSERT_TRUE(outbox.isValid());
        QMap<QString, QString> values = ex.configValues();
        values.insert(QStringLiteral("mail/outbox"), outbox.path());
        values.insert(QStringLiteral("mail/smtp_host"), QString());
        for (auto it = configChanges.begin(); it != configChanges.end(); ++it) values.insert(it.key(), it.value());
        platform::Config::setCurrent(testing_support::testConfigWith(values));

        testing_support::makeClientCurrent(this->state, caches);
        ROptions o = testing_support::tradingOptions();
        o.ml = Encipher(QStringLiteral("service@localhost"));  // the sending account
        this->state.Options.replace(o);
        this->state.Investor.replace(demo());
        // A pass of the currencies refresh: the lists and their state, current.
        exchange::RefreshCurrencies(caches);
        ASSERT_GT(caches.CurrencyList.snapshot()->Count(), 10);
        ASSERT_EQ(refresh::RefreshDBMarkets(this->state, database.CON_4), refresh::PassResult::Replaced);

        sender.setTransport(MailTransport{QString(), outbox.path(), QString(), {}});
        sender.setHooks(login::ProgramMailHooks(this->state, database));
        login::SetMailSender(&sender);
        platform::setActivityLogger([this](const QString& s) { logged << s; });
        clearMessages();
        registerCoreWindows(forms, this->state, database);
        registerTradingWindows(forms, database);
        ft = forms.get<TForm77>();
        ft->links.openCryptoDeposit = [this](const QString& coin) { calls << QStringLiteral("deposit ") + coin; };
        ft->links.openFiatDeposit = [this](const QString& currency, const QString& message) {
            calls << QStringLiteral("fiat ") + currency + QLatin1Char(' ') + Decipher(message);
        };
        ft->links.setWithdrawalCoin = [this](const QString& coin) { calls << QStringLiteral("coin ") + coin; };
        ft->links.openWithdrawal = [this] { calls << QStringLiteral("withdrawal"); };
        ft->links.pointsPerPage = [] { return 90; };
    }
    void TearDown() override {
        // Workers a test started (list reloads) end before the state they use goes.
        testing_support::waitForWindowReads(10000);
        waitUntil([this] { return state.PocetVlaken.load() == 0; }, 10000);
        if (ft) testing_support::handled([&] { return ft->CloseWindow(); });
        platform::setActivityLogger(nullptr);
        testing_support::fakes().dialogs.setModalHandler(nullptr);
        testing_support::fakes().dialogs.clear();
        testing_support::fakes().internet.setOnline(true);
        login::SetMailSender(nullptr);
        unlock::Clear();
        database.clearWindows();
        forms.clear();
        database.releaseConnections();
        testing_support::clearClientCurrent();
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
        testing_support::fakes().clock.reset();
    }

    RInvestor demo() const {
        RInvestor r;
        r.login = investor::loginKey(QStringLiteral("demo"));
        r.id = Encipher(QStringLiteral("1"));
        r.name = Encipher(QStringLiteral("Demo"));
        r.Surname = Encipher(QStringLiteral("Investor"));
        r.Mail = Encipher(QStringLiteral("demo@localhost"));
        r.prefix = Encipher(QStringLiteral("4821"));
        r.AK_FT_ReadTrade = WrapKey(r.prefix, kFtKey);
        r.SC_FT_ReadTrade = WrapKey(r.prefix, kFtSecret);
        r.IsVerified = state.sc.snapshot()->TR;
        r.BankCurrency = Encipher(QStringLiteral("EUR"));
        r.CA_IsFeePaid = QStringLiteral("true");
        r.CanFIATDeposit = Encipher(QStringLiteral("true"));
        return r;
    }
    // Forgets the messages shown so far; modal windows are recorded, not shown.
    void clearMessages() {
        testing_support::fakes().dialogs.clear();
        testing_support::fakes().dialogs.setModalHandler([this](QDialog* d) {
            modals << d->objectName();
            return int(QDialog::Accepted);
        });
    }
    void setInvestor(const std::function<void(RInvestor&)>& change) { state.Investor.update(change); }
    // Configuration values a fixture changes for the whole test (set in its
    // constructor: they are in place before anything runs).
    QMap<QString, QString> configChanges;

    // Shows the window as the hub does; its order lists, read off the
    // window thread, have landed when it returns.
    void showWindow() {
        ft->show();
        QCoreApplication::processEvents();
        testing_support::waitForWindowReads();
    }
    // The reads a timer's pass, a Refresh or a command started have landed.
    static void landed() { testing_support::waitForWindowReads(); }
    // Selects the shown row of `coin` as a click would; false when not listed.
    bool select(const QString& coin) {
        const auto& rows = ft->shownRows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].c2 != coin) continue;
            ft->ControlList1->setCurrentRow(i);
            // The desk's choice of that market, as the list's row choice runs it.
            testing_support::handled([&] { const platform::NamedWait choice(platform::WaitFor::MarketChoice); ft->ControlList1ItemClick(); });
            return true;
        }
        return false;
    }
    QStringList coins() const {
        QStringList out;
        for (const RDBMarket& r : ft->shownRows()) out << r.c2;
        return out;
    }
    int outboxCount() const { return int(QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size()); }
    int requestsTo(const QString& relative, const QByteArray& method = "GET") const {
        int n = 0;
        for (const auto& r : ex.requests())
            if (r.method == method && r.path == ex.path(relative)) ++n;
        return n;
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    testing_support::SandboxExchange ex;
    QTemporaryDir outbox;
    ProgramState state;
    exchange::ExchangeCaches caches;
    TForm3 sender;
    platform::Forms forms;
    TForm77* ft = nullptr;
    QStringList logged, modals, calls;
};

} // namespace fttest
