// "Sign all" of the consumer account's For signature list signs the orders
// the list showed when the investor clicked it, by their ids, and no other.
// Its code window lets him go on working: meanwhile another client of his
// adds a payment for signature (as its New payment card stores one) and he
// chooses another filter, which lists that payment and the encashment the
// filter of the click left out. The code typed signs the payment listed at
// the click alone, and the message names the payment added meanwhile as not
// signed. The rows are compared, value and typeof(), before and after.
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_window.h"
#include "consumer_account/for_signature_card.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/payment_workers.h"
#include "consumer_account/schedule.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "support/held_statement.h"
#include "shell/product_menu_windows.h"

#include <QSqlQuery>
#include <QTableWidget>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace apptest {
namespace {

class SignAll : public Journeys {
protected:
    static QString table() { return db::Schema::physicalName(QStringLiteral("CAWithdrawal")); }
    // The demo's orders as stored: id, status, kind.
    Rows orders(const QString& login) {
        Rows out;
        for (StoredRow row : testing_support::storedRows(fixture.open(), table(), QStringLiteral("id,c10,c31,c41"),
                                                         QStringLiteral("c1=?"), {login})) {
            const QString id = row.takeFirst().value;
            out[id] = row;
        }
        return out;
    }
    // Another client of the demo adds a payment for signature, as his New
    // payment card's worker stores it; its id.
    qint64 paymentAddedBy(OtherClient& client) {
        using namespace consumer_account;
        const auto investor = client.state.Investor.snapshot();
        OrderValues v;
        v.mode = OrderMode::ForSignature;
        v.payerKey = investor->login;
        v.payerLogin = QStringLiteral("demo");
        v.coin = QStringLiteral("BTC");
        v.amount = Decimal::parse(u"0.0021").value();
        v.recipientName = QStringLiteral("Shop");
        v.schedule = OneOffSchedule();
        const db::ConnectionPtr& c = client.connection();
        const ServerStamp stamp =
            StampOf(serverclock::ServerDate_2(client.database, c), serverclock::ServerTime_2(client.database, c));
        const QString tr = Encipher(QStringLiteral("true")), fl = Encipher(QStringLiteral("false"));
        const StoreResult stored = StorePayment(c, table(), OrderRow(v, stamp, tr, fl), v,
                                                [&](const db::ConnectionPtr& on) {
                                                    return orderGateRefusal(on, *investor, false, true);
                                                });
        EXPECT_EQ(stored.status, StoreStatus::Stored) << stored.refusal.toStdString();
        return stored.id;
    }
    // The demo opens For signature with "All": the seed's payment and
    // encashment and the payments his other client added for signature.
    void listAll(consumer_account::ForSignatureCard* card, qsizetype expected) {
        auto* ca = platform::forms().get<TForm94>();
        ASSERT_NO_FATAL_FAILURE(listedAfter(ca->entry(consumer_account::Entry::ForSignature).caption, card));
        ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label137, card));   // "All"
        ASSERT_EQ(card->listedIds().size(), expected) << said();
    }
    static Stored pending() { return Stored::text(Encipher(QStringLiteral("pending"))); }
    // `before` with the orders `ids` signed.
    static Rows signedIn(Rows before, const QList<qint64>& ids) {
        for (qint64 id : ids)
            if (before.count(QString::number(id))) before[QString::number(id)][0] = pending();
        return before;
    }
    // Sign all clicked: its code window shows.
    void signAllAsksItsCode(consumer_account::ForSignatureCard* card) {
        ASSERT_TRUE(click(card->signAll.caption)) << said();
        ASSERT_TRUE(waitUntil([] { return platform::forms().get<TForm52>()->isVisible(); }, 10000)) << said();
    }
    // Sign all clicked over For signature's "All": the card, its code
    // window, the investor's login, what the list showed at the click and
    // the orders as stored then.
    struct Clicked {
        consumer_account::ForSignatureCard* card = nullptr;
        CodeEntryWindow* code = nullptr;
        QString login;
        QList<qint64> listed;
        Rows before;
    };
    // The demo opens the consumer account, lists For signature's "All" (two
    // orders) and clicks Sign all: its code window shows.
    void signAllOverTheSeedsOrders(Clicked& clicked) {
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        clicked.card = platform::forms().get<TForm94>()->forSignature;
        clicked.code = platform::forms().get<TForm52>();
        clicked.login = running->Investor.snapshot()->login;
        ASSERT_NO_FATAL_FAILURE(listAll(clicked.card, 2));
        clicked.listed = clicked.card->listedIds();
        clicked.before = orders(clicked.login);
        ASSERT_NO_FATAL_FAILURE(signAllAsksItsCode(clicked.card));
    }
};

TEST_F(SignAll, SignsTheOrdersListedWhenClickedAndNamesTheOnesAddedMeanwhile) {
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    auto* code = platform::forms().get<TForm52>();
    consumer_account::ForSignatureCard* card = ca->forSignature;
    const QString login = running->Investor.snapshot()->login;
    // The seed's unsigned payment and encashment; "Payments" lists the payment.
    ASSERT_NO_FATAL_FAILURE(listedAfter(ca->entry(consumer_account::Entry::ForSignature).caption, card));
    ASSERT_EQ(card->listedIds().size(), 2) << "the seed's payment and encashment";
    ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label138, card));   // "Payments"
    const QList<qint64> clickedOver = card->listedIds();
    ASSERT_EQ(clickedOver.size(), 1);
    const Rows before = orders(login);

    ASSERT_NO_FATAL_FAILURE(signAllAsksItsCode(card));
    // While the code window waits: a payment added by his other client, and
    // "All" listing it beside the encashment.
    auto other = clientOf(QStringLiteral("demo"));
    const qint64 added = paymentAddedBy(*other);
    ASSERT_NE(added, 0);
    ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label137, card));   // "All"
    ASSERT_EQ(card->listedIds().size(), 3);
    ASSERT_TRUE(card->listedIds().contains(added));
    const Rows whileOpen = orders(login);

    const qsizetype told = fakes().dialogs.texts().size();
    ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
    EXPECT_TRUE(saysSince(told, consumer_account::kAllSigned + QStringLiteral("\n1 payment added for signature meanwhile was not signed")))
        << said();
    settle();
    EXPECT_EQ(fakes().dialogs.texts().size(), told + 1) << said();
    Rows expected = whileOpen;
    expected[QString::number(clickedOver.first())][0] = Stored::text(Encipher(QStringLiteral("pending")));
    const Rows after = orders(login);
    EXPECT_TRUE(after == expected) << "before:\n" << describe(before) << "\nafter:\n" << describe(after) << "\nexpected:\n"
                                   << describe(expected);
    // The list shows what waits for a signature: the encashment and the payment added.
    ASSERT_TRUE(waitUntil([&] { return card->listedIds().size() == 2; }, 20000)) << said();
    EXPECT_FALSE(card->listedIds().contains(clickedOver.first()));
}

// While the code window waits, the demo's other client signs one listed
// payment (its own Sign all) and deletes another: the code typed signs the
// rest, and the message names each kind, never a payment signed elsewhere as
// one that could not be signed (which he might enter again and pay twice).
TEST_F(SignAll, NamesThePaymentsSignedOrDeletedElsewhereMeanwhile) {
    using namespace consumer_account;
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    auto* code = platform::forms().get<TForm52>();
    ForSignatureCard* card = ca->forSignature;
    const QString login = running->Investor.snapshot()->login;
    auto other = clientOf(QStringLiteral("demo"));
    const qint64 signedThere = paymentAddedBy(*other);
    const qint64 deletedThere = paymentAddedBy(*other);
    ASSERT_NO_FATAL_FAILURE(listAll(card, 4));
    const QList<qint64> clickedOver = card->listedIds();

    ASSERT_NO_FATAL_FAILURE(signAllAsksItsCode(card));
    const auto otherInvestor = other->state.Investor.snapshot();
    ASSERT_EQ(SignListed(other->connection(), table(), otherInvestor->login, otherInvestor->MyReferalCode, {signedThere})
                  .signedIds,
              QList<qint64>{signedThere});
    ASSERT_TRUE(DeleteUnsigned(other->connection(), table(), otherInvestor->login, otherInvestor->MyReferalCode,
                               deletedThere));
    Rows expected = orders(login);

    const qsizetype told = fakes().dialogs.texts().size();
    ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
    const QString text = QStringLiteral(
        "2 of 4 payments signed\n"
        "1 payment was no longer waiting for signature: it was signed elsewhere meanwhile\n"
        "1 payment was no longer waiting for signature: it was deleted elsewhere meanwhile");
    EXPECT_TRUE(saysSince(told, text)) << said();
    settle();
    ASSERT_EQ(fakes().dialogs.messages().size(), told + 1) << said();
    EXPECT_EQ(fakes().dialogs.messages().last().kind, platform::MessageKind::Information) << said();
    for (qint64 id : clickedOver)
        if (id != signedThere && id != deletedThere && expected.count(QString::number(id)))
            expected[QString::number(id)][0] = pending();
    const Rows after = orders(login);
    EXPECT_TRUE(after == expected) << "after:\n" << describe(after) << "\nexpected:\n" << describe(expected);
    ASSERT_TRUE(waitUntil([&] { return card->listedIds().isEmpty(); }, 20000)) << said();
}

// Another client tries to take the database's write lock once Sign all has
// signed its first order, as the second is signed. Signing in one
// transaction, the command holds the lock from its first signature to its
// end: the other client cannot take it, every order listed is signed, and
// the investor reads that they all are. What he reads is what is stored:
// never some orders signed under a busy database's "nothing signed".
TEST_F(SignAll, TheDatabaseTurningBusyAfterTheFirstSignatureLeavesNothingHalfSigned) {
    using namespace consumer_account;
    Clicked clicked;
    ASSERT_NO_FATAL_FAILURE(signAllOverTheSeedsOrders(clicked));
    const auto& [card, code, login, listed, before] = clicked;
    QSqlDatabase holder = fixture.open();
    QSqlQuery lock(holder);
    ASSERT_TRUE(lock.exec(QStringLiteral("PRAGMA busy_timeout=0")));
    // Before the second signature's update, on the window thread that signs.
    int signatures = 0;
    bool tried = false, took = false;
    const QString signs = QStringLiteral("update %1 set c10=?").arg(table());
    database().setStatementObserver([&](const QString& sql, int attempt) {
        if (QThread::currentThread() != qApp->thread() || attempt != 1 || !sql.startsWith(signs)) return;
        if (++signatures != 2) return;
        tried = true;
        took = lock.exec(QStringLiteral("BEGIN IMMEDIATE"));
    });
    database().setTimeoutMs(300);
    const qsizetype told = fakes().dialogs.texts().size();
    enterCode(code, devdb::Demo().secondaryPassword);
    const bool answered = waitUntil([&] { return fakes().dialogs.texts().size() > told; }, 20000);
    database().setStatementObserver(nullptr);
    if (took) lock.exec(QStringLiteral("ROLLBACK"));
    database().setTimeoutMs(0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(answered) << said();
    settle();
    EXPECT_TRUE(tried) << "no second signature";
    EXPECT_FALSE(took) << "the other client took the lock between two signatures";
    EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{kAllSigned}) << said();
    const Rows expected = signedIn(before, listed);
    const Rows after = orders(login);
    EXPECT_TRUE(after == expected) << "after:\n" << describe(after) << "\nexpected:\n" << describe(expected);
}

// Another client holds the database's write lock when the code is typed:
// Sign all gives up at the statement time-out, signs nothing and says the
// database is busy; the list still shows what waits, and Sign all then signs it.
TEST_F(SignAll, ABusyDatabaseSignsNothingAndSaysSo) {
    using namespace consumer_account;
    Clicked clicked;
    ASSERT_NO_FATAL_FAILURE(signAllOverTheSeedsOrders(clicked));
    const auto& [card, code, login, listed, before] = clicked;
    QSqlDatabase holder = fixture.open();
    QSqlQuery lock(holder);
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    database().setTimeoutMs(300);
    const qsizetype told = fakes().dialogs.texts().size();
    enterCode(code, devdb::Demo().secondaryPassword);
    const bool busySaid = saysSince(told, db::BusyText());
    lock.exec(QStringLiteral("ROLLBACK"));
    database().setTimeoutMs(0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(busySaid) << said();
    settle();
    EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{db::BusyText()}) << said();
    const Rows whileBusy = orders(login);
    EXPECT_TRUE(whileBusy == before) << "before:\n" << describe(before) << "\nafter:\n" << describe(whileBusy);
    ASSERT_TRUE(waitUntil([&] { return card->listedIds() == listed; }, 20000)) << said();

    // The lock released, Sign all signs them.
    ASSERT_NO_FATAL_FAILURE(signAllAsksItsCode(card));
    const qsizetype toldAgain = fakes().dialogs.texts().size();
    ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
    EXPECT_TRUE(saysSince(toldAgain, kAllSigned)) << said();
    const Rows expected = signedIn(before, listed);
    const Rows after = orders(login);
    EXPECT_TRUE(after == expected) << "after:\n" << describe(after) << "\nexpected:\n" << describe(expected);
}


// The list statement of For signature under one filter (its where clause),
// sent by the card's worker: held from arm() until release(), an earlier
// load that answers late.
testing_support::HeldStatement::Match forSignatureList(bool all) {
    return [all](const QString& sql) {
        // The listing (its rows with their details).
        return sql.startsWith(QLatin1String("select id,c8,c18,c30,c41,c2,c39,c38,c1,c31,")) && sql.contains(QLatin1String(" from ")) &&
               sql.contains(QLatin1String(" or ")) == all && sql.contains(QLatin1String("(c1=?"));
    };
}

// For signature shows the rows of the newest load only: a list of an earlier
// filter that answers after the filter chosen since neither shows under it
// nor is signed. Sign all clicked while the list of a newer filter is still
// on its way signs the rows shown, and its message counts with the filter
// they were listed for.
TEST_F(SignAll, TheRowsShownAreTheNewestFiltersAndSignAllKeepsToThem) {
    using namespace consumer_account;
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    auto* code = platform::forms().get<TForm52>();
    ForSignatureCard* card = ca->forSignature;
    const QString login = running->Investor.snapshot()->login;
    ASSERT_NO_FATAL_FAILURE(listAll(card, 2));
    ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label138, card));   // "Payments"
    const QList<qint64> payments = card->listedIds();
    ASSERT_EQ(payments.size(), 1);
    ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label139, card));   // "Encashments"
    const QList<qint64> encashments = card->listedIds();
    ASSERT_EQ(encashments.size(), 1);
    // The held list's worker has ended: its rows were handed to the card.
    const auto listEnded = [&](const testing_support::HeldStatement& held) {
        return waitUntil([&] { return !running->ThreadList.contains(const_cast<QThread*>(held.thread())); }, 20000);
    };
    {
        SCOPED_TRACE("Payments listed late, after Encashments");
        ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label137, card));   // "All"
        ASSERT_EQ(card->listedIds().size(), 2);
        testing_support::HeldStatement older(database(), forSignatureList(false), false);
        older.arm();
        ASSERT_TRUE(click(card->Label138)) << said();   // "Payments": its list held
        ASSERT_TRUE(waitUntil([&] { return older.held(); }, 20000)) << said();
        ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label139, card));   // "Encashments"
        ASSERT_EQ(card->listedIds(), encashments);
        const int shown = card->loadsShown();
        older.release();
        ASSERT_TRUE(listEnded(older)) << said();
        settle();
        EXPECT_EQ(card->listedIds(), encashments) << "the payments listed under Encashments";
        EXPECT_EQ(card->loadsShown(), shown);
    }
    {
        SCOPED_TRACE("Sign all over Payments while All is listed");
        ASSERT_NO_FATAL_FAILURE(listedAfter(card->Label138, card));   // "Payments"
        ASSERT_EQ(card->listedIds(), payments);
        const Rows before = orders(login);
        testing_support::HeldStatement newer(database(), forSignatureList(true), false);
        newer.arm();
        ASSERT_TRUE(click(card->Label137)) << said();   // "All": its list held
        ASSERT_TRUE(waitUntil([&] { return newer.held(); }, 20000)) << said();
        ASSERT_NO_FATAL_FAILURE(signAllAsksItsCode(card));
        newer.release();
        ASSERT_TRUE(listEnded(newer)) << said();
        ASSERT_TRUE(waitUntil([&] { return card->listedIds().size() == 2; }, 20000)) << said();
        const qsizetype told = fakes().dialogs.texts().size();
        ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
        EXPECT_TRUE(saysSince(told, kAllSigned)) << said();
        settle();
        const Rows after = orders(login);
        const Rows expected = signedIn(before, payments);
        EXPECT_TRUE(after == expected) << "after:\n" << describe(after) << "\nexpected:\n" << describe(expected);
    }
}

} // namespace
} // namespace apptest
