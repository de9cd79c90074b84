/*
 * Builds a whole working set for each test and takes it apart afterwards. SetUp fills the sandbox
 * accounts, the configuration and the investor rows before it opens the clients, because each
 * client loads its state from a row that must already be complete. Tests then drive the clients
 * through their toolbars and wait for the workers to end before they look at results. The helpers
 * read the tables through the fixture's connection, so they show what was stored and not what a
 * client believes.
 */
#pragma once
// Three investors on one development database and one in-process sandbox
// exchange: the demo investor (owner of requests) and two partners, Alice and
// Bob. Each has a client context of his own (program state loaded from his
// row, connection manager on the same file, exchange caches, request
// toolbar), and a deposit-distribution account of his own at the sandbox,
// whose pair is wrapped into his row.
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/worker.h"
#include "exchange/exchange_caches.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace ddtest {

using testing_support::waitUntil;

// Held as plain text. addInvestor enciphers login, names and prefix, wraps key and secret with the
// enciphered prefix, and stores the code as it is.
struct Person {
    QString login, name, surname, code, prefix, key, secret;
};

// The demo's row is not written by addInvestor: SetUp only sets columns of a row the test database
// already has.
inline const Person& Demo() {
    static const Person p{"demo", "Demo", "Investor", "DEMO0001", "4821", "dd-demo-key", "dd-demo-secret"};
    return p;
}
inline const Person& Alice() {
    static const Person p{"alice", "Alice", "Baker", "ALICE001", "5150", "dd-alice-key", "dd-alice-secret"};
    return p;
}
inline const Person& Bob() {
    static const Person p{"bob", "Bob", "Carter", "BOB00001", "6262", "dd-bob-key", "dd-bob-secret"};
    return p;
}

// One investor's client.
struct Client {
    ProgramState state;
    db::Database database;
    exchange::ExchangeCaches caches;
    // Declared last, so it is destroyed before the state, database and caches it works on. It is
    // null until SetUp builds it and after a test frees it.
    std::unique_ptr<TForm121> toolbar;

    // A missing toolbar counts as idle, so TearDown can call this for a client that has lost its
    // toolbar. The assertion ends only this helper; the caller goes on with the failure recorded.
    void idle() {
        ASSERT_TRUE(waitUntil([this] { return !toolbar || toolbar->runningWorkers() == 0; }));
    }
    // One refresh pass, waited for.
    void pass() {
        testing_support::handled([&] { return toolbar->Timer1Timer(); });
        idle();
    }
};

class DDFixture : public testing_support::SandboxSuite {
protected:

    void SetUp() override {
        // Pinned before anything reads the time, and later than both seeded deposits.
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 5, 7)));
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        QMap<QString, QString> values = sandbox->configValues();
        // Inserting a map replaces keys that are already there, so on a shared key the database
        // fixture's value wins over the sandbox's.
        values.insert(fixture->bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));

        // The demo's account: addresses of three coins, two completed
        // deposits (the newest of another coin than the requests ask for).
        sandbox->addAccount(Demo().key, Demo().secret, {{"BTC", "0.5"}});
        sandbox->exchange().addAddress(Demo().key, "BTC", "bc1-demo");
        sandbox->exchange().addAddress(Demo().key, "ETH", "0xdemo");
        sandbox->exchange().addAddress(Demo().key, "LTC", "ltc-demo");
        sandbox->exchange().addDeposit(Demo().key, "BTC", Decimal(1) / Decimal(100), true, 6,
                                       QDateTime(QDate(2026, 11, 30), QTime(9, 0), Qt::UTC));
        newestDeposit = sandbox->exchange().addDeposit(Demo().key, "LTC", Decimal(3), true, 6,
                                                       QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
        // Alice has an address of the request coin, Bob none.
        sandbox->addAccount(Alice().key, Alice().secret, {});
        sandbox->exchange().addAddress(Alice().key, "ETH", "0xalice");
        sandbox->addAccount(Bob().key, Bob().secret, {});

        // The three investors of these tests start without requests.
        for (const char* t : {"DDRequests", "DDPartners", "PartnersRequests", "SBRequests"})
            fixture->open().exec(QStringLiteral("delete from %1").arg(db::Schema::physicalName(QString::fromLatin1(t))));
        for (const Person* p : {&Alice(), &Bob()}) addInvestor(*p);
        // Read from the row, so that key and secret are wrapped with the very prefix stored beside
        // them.
        const QString demoPrefix = fixture->investorColumns("demo", "c69").value(0);
        fixture->setInvestorColumn("demo", "c146", Encipher("true"));
        fixture->setInvestorColumn("demo", "c147", WrapKey(demoPrefix, Demo().key));
        fixture->setInvestorColumn("demo", "c148", WrapKey(demoPrefix, Demo().secret));
        fixture->setInvestorColumn("demo", "c153", Encipher("true"));

        previousTiming = workers::CurrentTiming();
        for (auto& [who, c] : {std::pair{&Demo(), &demo}, std::pair{&Alice(), &alice}, std::pair{&Bob(), &bob}}) {
            // A C++17 lambda cannot capture a structured binding, so the run flag below captures
            // this pointer. It stays valid because the clients are members of the fixture.
            Client* client = c;
            fixture->configure(client->database);
            client->database.setRunFlag([client] { return client->state.CanStart(); });
            client->database.OpenWorkingConnections();
            // A fatal failure here skips the test body but not TearDown, which may then meet
            // clients without a toolbar.
            ASSERT_TRUE(client->database.CON_4 && client->database.CON_4->isOpen());
            client->state.setCanStart(true);
            formNamesAndMarkers(client->state);
            auto investor = investor::loadInvestor(client->database.CON_4, investor::loginKey(who->login));
            ASSERT_TRUE(investor) << who->login.toStdString();
            client->state.Investor.replace(*investor);
            client->state.Options.update([](ROptions& o) {
                // The fee counts towards the total of a schema: 1.5 + 0 + 60 + 38.5 makes 100.
                o.DD_Withdrawal_Fee = Encipher("1.5");
                o.TimeZoneDiff = TimeZoneHours(0);
            });
            // ADA is withdrawable but has no address in the demo's account, so the
            // expected-deposit dialog has to leave it out.
            TCurrencies withdrawable;
            for (const char* s : {"BTC", "ETH", "LTC", "ADA"}) {
                TCurrency cur;
                cur.Symbol = QString::fromLatin1(s);
                withdrawable.Add(cur);
            }
            client->caches.CurrencyListWithdrawable.replace(withdrawable);
            client->toolbar = std::make_unique<TForm121>(client->state, client->database);
            client->toolbar->caches = &client->caches;
        }
        // The handler is looked up when a dialog opens, so a test can exchange it between two
        // steps. A dialog without one is still recorded and gets 0, the value of a rejected
        // dialog.
        testing_support::fakes().dialogs.setModalHandler([this](QDialog* d) {
            auto it = modal.find(d->objectName());
            modalsSeen << d->objectName();
            return it == modal.end() ? 0 : it->second(d);
        });
    }

    void TearDown() override {
        for (Client* c : {&demo, &alice, &bob}) {
            // The order matters: workers use the toolbar and the connections, so they end first,
            // then the toolbar goes, then the connections.
            c->idle();
            c->toolbar.reset();
            c->database.clearWindows();
            c->database.releaseConnections();
        }
        // Operations outlive the fixture object, and one left behind would call into a toolbar
        // that no longer exists.
        confirmation::ClearOperations();
        workers::SetTiming(previousTiming);
    }

    void addInvestor(const Person& p) {
        QSqlQuery q(fixture->open());
        const QString prefix = Encipher(p.prefix);
        // Values are bound by position, so the list below must keep the order of these columns.
        q.prepare(QStringLiteral("insert into %1 (c1,c3,c4,c5,c69,c89,c146,c147,c148,c153,c32) values (?,?,?,?,?,?,?,?,?,?,?)")
                      .arg(db::Schema::physicalName("Investors")));
        for (const QVariant& v : QVariantList{Encipher(p.login), Encipher(p.name), Encipher(p.surname),
                                              Encipher(p.login + "@localhost"), prefix, p.code, Encipher("true"),
                                              WrapKey(prefix, p.key), WrapKey(prefix, p.secret), Encipher("true"),
                                              PasswordDigest(p.login, secondaryPassword(p))})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastQuery().toStdString();
    }

    // Rows of a statement as texts.
    QList<QStringList> rows(const QString& sql) { return testing_support::rowsOf(fixture->open(), sql); }
    QString requests() const { return demo.state.DB.DDRequests; }
    QString partners() const { return demo.state.DB.DDPartners; }
    // An empty text means that the row does not exist, which is how tests recognise a deleted
    // request.
    QString requestState(qint64 id) {
        const auto r = rows(QStringLiteral("select c5 from %1 where id=%2").arg(requests()).arg(id));
        return r.isEmpty() ? QString() : Decipher(r.first().value(0));
    }
    // The request id is stored enciphered and compared as text, which relies on Encipher giving
    // equal output for equal input. Ordering by row id puts the owner first and the partners in
    // the order they were added.
    QStringList participantStates(qint64 id) {
        QStringList out;
        for (const auto& r : rows(QStringLiteral("select c4 from %1 where c1='%2' order by id")
                                      .arg(partners(), Encipher(QString::number(id)))))
            out << Decipher(r.value(0));
        return out;
    }

    static QString secondaryPassword(const Person& p) { return p.name + QStringLiteral("-2nd!"); }
    static QString login(const Person& p) { return Encipher(p.login); }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    Client demo, alice, bob;
    QString newestDeposit;
    workers::WorkerTiming previousTiming;
    // Modal windows by object name: what the investor does in them.
    std::map<QString, std::function<int(QDialog*)>> modal;
    QStringList modalsSeen;
};

} // namespace ddtest
