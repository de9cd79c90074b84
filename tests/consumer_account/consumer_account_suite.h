#pragma once
// The set-up the consumer-account window suites share: a development
// database beside the sandbox exchange, the demo investor current (monthly
// fee paid), the consumer-account windows registered, and the clean-up that
// waits for the workers before closing them.
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/consumer_account_windows.h"
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "exchange/exchange_caches.h"
#include "platform/config.h"
#include "platform/window_base.h"
#include "support/client_context.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace consumer_account_test {

class ConsumerAccountSuite : public testing_support::SandboxSuite {
protected:
    // A fresh sandbox and a fresh development database.
    void startSandboxAndDatabase() {
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
    }
    // Opens configuration account `n` ([sandbox] accountN_key, _secret) on the
    // sandbox with `balances`, or those of its accountN_balances; with
    // `addresses`, also its accountN_addresses. Gives the account's key.
    QString addConfigAccount(int n, const std::optional<QMap<QString, QString>>& balances = std::nullopt,
                             bool addresses = false) {
        const platform::Config& c = platform::Config::current();
        const auto setting = [&c, n](const char* name) {
            return c.text(QStringLiteral("sandbox/account%1_%2").arg(n).arg(QLatin1String(name)), {});
        };
        const QString key = setting("key");
        QMap<QString, QString> opening;
        if (balances) opening = *balances;
        else
            for (const QString& pair : setting("balances").split(' ', Qt::SkipEmptyParts))
                opening.insert(pair.section('=', 0, 0), pair.section('=', 1));
        sandbox->addAccount(key, setting("secret"), opening);
        if (addresses)
            for (const QString& a : setting("addresses").split(' ', Qt::SkipEmptyParts))
                sandbox->exchange().addAddress(key, a.section(':', 0, 0), a.section(':', 1, 1), a.section(':', 2, 2));
        return key;
    }
    // The sandbox's and the database's settings (and `extra`) as the configuration.
    void useSandboxConfig(const QMap<QString, QString>& extra = {}) {
        QMap<QString, QString> values = sandbox->configValues();
        values.insert(fixture->bootstrapValues());
        values.insert(extra);
        platform::Config::setCurrent(testing_support::testConfigWith(values));
    }
    // Connects the client and makes the demo investor current with his
    // monthly fee paid, after `change`.
    void connectDemo(const std::function<void(RInvestor&)>& change = {}) {
        ASSERT_TRUE(fixture->connectClient(database, state));
        testing_support::makeClientCurrent(state, caches);
        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(demo);
        demo->CA_IsFeePaid = "true";
        if (change) change(*demo);
        state.Investor.replace(*demo);
    }
    // One partner link on the investor's partner list: Paula Partner, PAULA001.
    void listPaula(const QString& id) {
        RPartner1 paula;
        paula.id = id;
        paula.caption = Encipher("Paula Partner");
        paula.partner_referal_code = "PAULA001";
        state.PartnerList.replace(TPartnerList{paula});
    }
    // The busy and deposit-alert windows, then what `more` creates, then the
    // consumer-account windows; `w` is the consumer-account window.
    void openWindows(const std::function<void()>& more = {}) {
        forms.create<TForm58>();
        forms.create<TForm155>();
        if (more) more();
        registerConsumerAccountWindows(forms, database);
        w = forms.get<TForm94>();
        ASSERT_TRUE(w);
    }

    // Every worker ended and every window read answered (its answer shown or dropped).
    bool workersDone(int ms = 10000) {
        return testing_support::waitUntil(
            [this] { return state.PocetVlaken.load() == 0 && workers::WindowReadsInFlight() == 0; }, ms);
    }

    // A stored cell as the database holds it: the value as text and its
    // storage type ("text", "integer", "null").
    struct Cell {
        QString value, type;
        bool operator==(const Cell&) const = default;
        friend void PrintTo(const Cell& c, std::ostream* os) {
            *os << c.type.toStdString() << " '" << c.value.toStdString() << "'";
        }
    };
    // The named columns of the newest consumer-account order row.
    QMap<QString, Cell> newestOrder(const QStringList& columns) {
        QStringList select;
        for (const QString& c : columns) select << c << QStringLiteral("typeof(%1)").arg(c);
        QSqlQuery q(fixture->open());
        EXPECT_TRUE(q.exec(QStringLiteral("select %1 from %2 order by id desc limit 1")
                               .arg(select.join(QLatin1Char(',')), db::Schema::physicalName(QStringLiteral("CAWithdrawal")))));
        QMap<QString, Cell> out;
        if (!q.next()) return out;
        for (int i = 0; i < columns.size(); ++i)
            out.insert(columns[i], {q.value(2 * i).toString(), q.value(2 * i + 1).toString()});
        return out;
    }

    // Waits for the workers, runs releaseHooks, then closes the windows,
    // the connections and the database and puts the configuration back.
    void TearDown() override {
        testing_support::waitUntil([this] { return state.PocetVlaken.load() == 0; }, 10000);
        releaseHooks();
        forms.clear();
        database.clearWindows();
        database.releaseConnections();
        testing_support::clearClientCurrent();
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
    }
    // What a suite installed beyond the windows (loggers, providers, hooks).
    virtual void releaseHooks() {}

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    platform::Forms forms;
    TForm94* w = nullptr;
};

} // namespace consumer_account_test
