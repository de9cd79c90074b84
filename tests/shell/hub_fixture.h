/*
 * Prepares everything a hub test needs before its body runs and takes it apart afterwards. SetUp
 * connects the database, starts the sandbox exchange and makes its values the current
 * configuration, then fills the options, caches and investor that the hub works from. A test
 * adjusts the investor if it needs to, calls makeHub, and checks the outcome through the captured
 * log lines, investorColumn and feeRows. Logger, hub links, configuration and current client are
 * reached outside the fixture object, so TearDown resets them for the next test.
 */
#pragma once
// A logged-in investor for the hub tests: the development database, the
// sandbox exchange holding the investor's consumer account, the program
// state with settings, markers and the investor, the exchange caches with
// chosen tickers and currencies, and the hub with its menus.
#include "core/cipher.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/exchange_caches.h"
#include "platform/window_base.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

namespace hubtest {

using testing_support::waitUntil;

// The sandbox account and the investor's wrapped keys both use this pair, so the two sides match.
// As inline constants they can be included by several test sources without duplicate definitions.
inline const QString kCaKey = QStringLiteral("ca-key-0001");
inline const QString kCaSecret = QStringLiteral("ca-secret-0001");

class HubFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30)));
        // Created here and held by pointer, so that TearDown can choose the moment when the
        // database goes.
        fixture = std::make_unique<testing_support::TestDatabase>();
        ASSERT_TRUE(fixture->connect(database));
        // The hub's tests count the charges they write: start without the
        // demo's seeded orders.
        QSqlQuery(fixture->open()).exec(
            QStringLiteral("delete from %1").arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
        ex.start();
        // The balance of 100 XRP covers each of the fees set below; the largest is 25 XRP.
        ex.addAccount(kCaKey, kCaSecret, {{QStringLiteral("XRP"), QStringLiteral("100")}});
        platform::Config::setCurrent(testing_support::testConfigWith(ex.configValues()));

        testing_support::makeClientCurrent(state, caches);
        ROptions o;
        // Fees are given in euros and charged in this currency: a quantity of 4 becomes 4 × 2.5 =
        // 10 XRP at the rates below.
        o.FeeCurrency = Encipher(QStringLiteral("XRP"));
        o.BTFee = Encipher(QStringLiteral("0"));
        o.ProductActivation_FeeQuantity = Encipher(QStringLiteral("4"));   // 10 XRP
        o.SwapBalance_FeeQuantity = Encipher(QStringLiteral("0.2"));       // 0.5 XRP
        o.DD_FeeQuantity = Encipher(QStringLiteral("2"));                  // 5 XRP
        o.CA_FeeQuantity = Encipher(QStringLiteral("10"));                 // 25 XRP
        o.Default_Address = Encipher(QStringLiteral("rServiceFeeAddress"));
        o.Default_Tag = Encipher(QStringLiteral("77"));
        o.Quillmont_ReferalCode = QStringLiteral("QUILLMONT");
        // Switches on all seven products through pointers to members. These flags are plain text,
        // unlike the enciphered fees above.
        for (QString ROptions::* s : {&ROptions::RegularSaving, &ROptions::AutomatedTrading, &ROptions::FreeTrading,
                                      &ROptions::ConsumerAccount, &ROptions::SwapBalance, &ROptions::DD, &ROptions::SF})
            o.*s = QStringLiteral("true");
        state.Options.replace(o);
        // 1 EUR = 2.5 XRP: 40000 EUR per bitcoin, 0.00001 bitcoin per XRP.
        TTickerList tickers;
        // One XRP is 0.00001 × 40000 = 0.4 EUR, hence 1 / 0.4 = 2.5 XRP for a euro. Changing
        // either rate changes every expected fee.
        const exchange::Figure btcEur = exchange::FigureOf(QStringLiteral("40000"));
        const exchange::Figure xrpBtc = exchange::FigureOf(QStringLiteral("0.00001"));
        // All three prices of a ticker are the same, so the result does not depend on which one a
        // calculation takes.
        tickers.Add(TTicker{QStringLiteral("BTC-EUR"), btcEur, btcEur, btcEur, {}});
        tickers.Add(TTicker{QStringLiteral("XRP-BTC"), xrpBtc, xrpBtc, xrpBtc, {}});
        caches.TickerList.replace(tickers);
        TCurrencies currencies;
        TCurrency xrp;
        xrp.Symbol = QStringLiteral("XRP");
        xrp.CoinType = QStringLiteral("RIPPLE");  // read; no memo marker: no tag needed here
        xrp.TxFee = exchange::FigureOf(QStringLiteral("0.2"));
        currencies.Add(xrp);
        caches.CurrencyList.replace(currencies);
        state.Investor.replace(investor(QStringLiteral("payer")));
        // The investor in memory needs a row under the same login key, or investorColumn would
        // find nothing to read.
        insertInvestorRow(QStringLiteral("payer"));
        platform::setActivityLogger([this](const QString& s) { logged << s; });
    }
    void TearDown() override {
        // The logger holds a pointer to this fixture and must go first, before closing the windows
        // can write to it.
        platform::setActivityLogger(nullptr);
        hubLinks() = HubLinks{};
        // The windows go while the database, state and caches they work with are still alive.
        forms.clear();
        testing_support::fakes().internet.setOnline(true);
        database.clearWindows();
        database.releaseConnections();
        testing_support::clearClientCurrent();
        // The configuration comes from the test database object, so it has to be fetched before
        // the reset below destroys that object.
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
    }

    // Builds a verified investor with the consumer account fee paid, but stores it nowhere; the
    // caller puts it into the state.
    RInvestor investor(const QString& login) const {
        RInvestor r;
        r.login = investor::loginKey(login);
        r.id = Encipher(QStringLiteral("7"));
        r.name = Encipher(QStringLiteral("Jana"));
        r.Surname = Encipher(QStringLiteral("Novak"));
        // Must be set before the keys, because each of them is wrapped with this prefix.
        r.prefix = Encipher(QStringLiteral("4711"));
        r.AK_CA_ReadTrade = WrapKey(r.prefix, kCaKey);
        r.SC_CA_ReadTrade = WrapKey(r.prefix, kCaSecret);
        // These keys only need to be present; the sandbox account set up here answers to kCaKey
        // alone.
        for (QString RInvestor::* k : {&RInvestor::AK, &RInvestor::AK_RS_ROnly, &RInvestor::AK_FT_ReadTrade,
                                       &RInvestor::AK_SF_ReadTrade, &RInvestor::AK_SB_ReadTrade, &RInvestor::AK_DD_ReadTrade})
            r.*k = WrapKey(r.prefix, QStringLiteral("some-key"));
        r.IsVerified = state.sc.snapshot()->TR;
        r.Is_SF_Open = state.sc.snapshot()->TR;
        r.CA_IsFeePaid = QStringLiteral("true");
        r.BankCurrency = Encipher(QStringLiteral("EUR"));
        r.MyReferalCode = QStringLiteral("PAY00001");
        r.SafetyRulesTimeStamp = Encipher(QStringLiteral("1.12.2026"));
        return r;
    }
    // Fills c1 only. What a test later reads from another column was therefore not put there by
    // this helper.
    void insertInvestorRow(const QString& login) {
        QSqlQuery q(fixture->open());
        q.prepare(QStringLiteral("insert into %1 (c1) values (?)").arg(db::Schema::physicalName(QStringLiteral("Investors"))));
        q.addBindValue(investor::loginKey(login));
        ASSERT_TRUE(q.exec());
    }
    // The column name becomes part of the SQL text, so pass fixed names only. A failed query and a
    // missing row both return "<no row>", while a null value reads as an empty string.
    QString investorColumn(const QString& login, const QString& column) {
        QSqlQuery q(fixture->open());
        q.prepare(QStringLiteral("select %1 from %2 where c1=?").arg(column, db::Schema::physicalName(QStringLiteral("Investors"))));
        q.addBindValue(investor::loginKey(login));
        if (!q.exec() || !q.next()) return QStringLiteral("<no row>");
        return q.value(0).toString();
    }
    // Counts from zero, as SetUp empties the table. A failed query gives -1 and cannot be mistaken
    // for "no charges".
    int feeRows() {
        QSqlQuery q(fixture->open());
        q.exec(QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Call it once the state is as the test wants it. The forms are cleared in TearDown, so the
    // pointer must not be used after the test.
    TForm73* makeHub() {
        registerHubWindow(forms, database);
        return forms.get<TForm73>();
    }
    // Changes single fields of the investor in memory and leaves the others as they are; the
    // database row is not touched.
    void setInvestor(const std::function<void(RInvestor&)>& change) { state.Investor.update(change); }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    testing_support::SandboxExchange ex;
    ProgramState state;
    exchange::ExchangeCaches caches;
    platform::Forms forms;
    QStringList logged;
};

} // namespace hubtest
