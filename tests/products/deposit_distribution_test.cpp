// Deposit-distribution requests between three investors: creating a request
// behind the code window, the schema with its partners, the confirmations
// that make it "ready", cancelling, the toolbar's command states and panels
// for each role, and failed exchange reads that must create nothing.
#include "dd_fixture.h"

#include "core/confirmation_code_window.h"
#include "core/numeric.h"
#include "core/busy_window.h"
#include "core/server_clock.h"
#include "support/held_statement.h"
#include "support/threads.h"
#include "support/window_input.h"
#include "devdb/seed.h"
#include "platform/window_base.h"
#include "products/dialog_parts.h"
#include "exchange/quillmont_api.h"
#include "products/expected_deposit_window.h"
#include "products/distribution_schema_window.h"
#include "products/provision_window.h"
#include "products/request_confirmation_window.h"
#include "products/request_details_window.h"
#include "products/request_history_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace ddtest {

using testing_support::fakes;
using dd::CommandStates;

// Steps shared by the tests. The helpers that return a value check with EXPECT, because a fatal
// ASSERT can only be used in a function returning void; a failed step is therefore recorded and
// the helper goes on.
class DepositDistribution : public DDFixture {
protected:
    // The demo's request as the insert worker writes it (coin and amount as
    // the expected-deposit dialog would set them).
    qint64 createRequest(const QString& coin = "ETH", const QString& amount = "0.5") {
        // Setting the two fields directly goes round the expected-deposit dialog and
        // InsertRequest, so the checks made there do not apply to requests created this way.
        demo.toolbar->depcurrency = Encipher(coin);
        demo.toolbar->depamount = Encipher(amount);
        // This only tells that the worker started. Whether it wrote anything is learned from the
        // table after the wait.
        EXPECT_TRUE(workers::Worker::Launch(new TInsertRequestThread(demo.toolbar.get(), demo.toolbar->env())));
        demo.idle();
        // The highest id in the table, not the worker's own result. On an empty table max(id) is
        // null and becomes 0; when the worker refuses a second request, the id of the first one
        // comes back.
        const auto r = rows(QStringLiteral("select max(id) from %1").arg(requests()));
        return r.isEmpty() ? 0 : r.first().value(0).toLongLong();
    }
    // The share the owner types into the provision dialog.
    void typeShare(double share, bool accept = true) {
        // Share and choice are captured by value because the handler runs after this function has
        // returned. It stays in place until replaced, so it answers each later provision dialog in
        // the same way.
        modal["Form123"] = [share, accept](QDialog* d) {
            auto* w = static_cast<TForm123*>(d);
            w->show();
            // The dialog must open with its starting value, not with the share typed for the
            // partner before.
            EXPECT_DOUBLE_EQ(w->NumberBox1->value(), 0.01);
            w->NumberBox1->setValue(share);
            (accept ? w->ContinueEntry : w->CancelEntry).caption->click();
            // The same result is returned for Continue and Cancel, so the schema has to learn of a
            // cancelled share from what the button did and not from the modal result.
            return 1;
        };
    }
    // A request with Alice (60) and Bob (38.5), handed to them ("pending").
    qint64 pendingRequest() {
        const qint64 id = createRequest();
        // The pass brings the new row into the toolbar's record, which is the request the schema
        // window is opened for.
        demo.pass();
        TForm122* schema = demo.toolbar->Form122;
        schema->show();
        typeShare(60);
        EXPECT_EQ(schema->InsertPartner(Alice().code), dd::Status::Stored);
        typeShare(38.5);
        EXPECT_EQ(schema->InsertPartner(Bob().code), dd::Status::Stored);
        schema->PrintPartners();
        EXPECT_EQ(schema->Finishh(), dd::Status::Stored);
        schema->close();
        // Each client learns of the hand-over by a pass of its own; the partners' toolbars know
        // nothing of the request before it.
        for (Client* c : {&demo, &alice, &bob}) c->pass();
        return id;
    }
    dd::Status confirmAs(Client& c, bool tick = true) {
        // As "Confirm request" opens it: for the request the toolbar shows.
        TForm125* w = c.toolbar->Form125;
        // The record is taken from the toolbar as it stands, so a test can alter it there to play
        // a stale window.
        w->request = c.toolbar->request;
        w->show();
        w->CheckBox1->setChecked(tick);
        const dd::Status s = testing_support::handled([&] { return w->Confirm(); });
        // The toolbar refreshes after a confirmation, so its command states may be read only after
        // this wait.
        c.idle();
        return s;
    }
};

TEST_F(DepositDistribution, CommandStatesAndPanelsFollowTheRoleAndTheState) {
    const QString me = login(Demo());
    const QString other = login(Alice());
    // The viewer's role comes from comparing the sender with his enciphered login. The owner's
    // cases all have "ready" as his own state, because his participant row is written that way
    // together with the request.
    auto request = [](const QString& from, const char* stav, const char* own) {
        dd::RRequest r;
        r.found = true;
        r.from = from;
        r.stav = dd::StateText(stav);
        r.PartnerState = dd::StateText(own);
        return r;
    };
    struct Case {
        const char* what;
        dd::RRequest r;
        // By position: the first flag is set only without a request, the second only for the owner
        // in preparation, the third once the request is "pending" or "ready", the fourth only
        // while the viewer's own confirmation is awaited. The fifth stays set for the owner until
        // the request is "ready", and for a participant until his own row is.
        CommandStates states;
    } cases[] = {
        {"no request", dd::RRequest{}, {true, false, false, false, false}},
        {"owner null", request(me, "null", "ready"), {false, true, false, false, true}},
        {"owner pending", request(me, "pending", "ready"), {false, false, true, false, true}},
        {"owner ready", request(me, "ready", "ready"), {false, false, true, false, false}},
        {"participant null, own pending", request(other, "null", "pending"), {false, false, false, false, true}},
        {"participant null, own ready", request(other, "null", "ready"), {false, false, false, false, false}},
        {"participant pending, own pending", request(other, "pending", "pending"), {false, false, true, true, true}},
        {"participant pending, own ready", request(other, "pending", "ready"), {false, false, true, false, false}},
        {"participant ready", request(other, "ready", "ready"), {false, false, true, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(dd::CommandStatesFor(c.r, me), c.states) << c.what;

    // The third panel follows the viewer's own confirmation: Keep during preparation, Grey with a
    // marker when he is asked to confirm, Teal once his row is ready. The owner gets Teal and no
    // marker on a pending request.
    const dd::PanelStates none = dd::PanelStatesFor(dd::RRequest{}, me);
    EXPECT_EQ(none.panel1Caption, "No request");
    EXPECT_EQ(none.title, "Deposit distribution [no request]");
    EXPECT_FALSE(none.panel1Teal);
    const dd::PanelStates preparing = dd::PanelStatesFor(request(other, "null", "pending"), me);
    EXPECT_EQ(preparing.title, "Deposit distribution [new request in preparation]");
    EXPECT_EQ(preparing.panel3, dd::Look::Keep);
    EXPECT_FALSE(preparing.confirmMarker);
    const dd::PanelStates toConfirm = dd::PanelStatesFor(request(other, "pending", "pending"), me);
    EXPECT_EQ(toConfirm.title, "Deposit distribution [new request]");
    EXPECT_EQ(toConfirm.panel3, dd::Look::Grey);
    EXPECT_TRUE(toConfirm.confirmMarker);
    const dd::PanelStates confirmed = dd::PanelStatesFor(request(other, "pending", "ready"), me);
    EXPECT_EQ(confirmed.panel3, dd::Look::Teal);
    EXPECT_TRUE(confirmed.myConfirmation);
    const dd::PanelStates owner = dd::PanelStatesFor(request(me, "pending", "ready"), me);
    EXPECT_EQ(owner.panel3, dd::Look::Teal);
    EXPECT_FALSE(owner.confirmMarker);
}

// The toolbar freed while its refresh pass waits for the database goes at
// once: the pass ends on its own afterwards and what it read is dropped.
TEST_F(DepositDistribution, TheToolbarFreedWhileItsPassWaitsForTheDatabaseDoesNotWaitForIt) {
    testing_support::HeldStatement held(demo.database, demo.state.DB.DDPartners);
    // The tick is called without pass(), which would wait for a worker that cannot end while its
    // statement is held.
    testing_support::handled([&] { demo.toolbar->Timer1Timer(); });
    ASSERT_TRUE(waitUntil([&] { return held.held(); }));
    const auto reading = [&] { return !demo.state.VlaknoList.at(63).isEmpty(); };   // the refresh pass's process
    ASSERT_TRUE(reading());
    {
        // If freeing the toolbar did wait for the pass, neither could finish while the statement
        // is held. The watch then releases the statement, so the test reports a failure instead of
        // hanging.
        const testing_support::LetGoIfTheWindowWaits watch([&held] { held.release(); });
        // The reset runs from the event loop, which waitUntil keeps turning, and not before the
        // wait has begun.
        QTimer::singleShot(0, [this] { demo.toolbar.reset(); });
        ASSERT_TRUE(waitUntil([&] { return !demo.toolbar; }));
        EXPECT_FALSE(watch.waited()) << "freeing the toolbar waited for its pass";
    }
    EXPECT_TRUE(reading()) << "the toolbar went only once its pass had ended";
    held.release();
    // This wait is needed here because TearDown takes a missing toolbar for idle and would release
    // the connections under a pass still running. The emptied list entry and a thread count of 0
    // show that the pass has cleaned up after itself.
    EXPECT_TRUE(waitUntil([&] { return !reading() && demo.state.PocetVlaken.load() == 0; }));
}

TEST_F(DepositDistribution, NewRequestRunsOnlyAfterTheCodeAndTheSecondaryPassword) {
    TForm52 codeWindow(demo.state, demo.database);
    demo.toolbar->Form52 = &codeWindow;
    // Takes the place of the mail: the code goes straight into the client's state, and the digits
    // pressed below must match it.
    demo.toolbar->sendCodeMail = [this] { demo.state.Code2.replace(QStringLiteral("482910")); };
    // The code window opens for the name "DD" and runs the first callback once code and password
    // are both right. Creating the request thus depends on this registration as well as on the
    // click.
    confirmation::RegisterOperation(QStringLiteral("DD"), {[this] { demo.toolbar->InsertRequest(); }, {}, {}});
    QStringList offered;
    modal["Form129"] = [&offered](QDialog* d) {
        auto* w = static_cast<TForm129*>(d);
        w->show();
        for (int i = 0; i < w->ComboBox1->count(); ++i) offered << w->ComboBox1->itemText(i);
        // The starting amount is checked before it is overwritten with 0.75, the value expected in
        // the stored row.
        EXPECT_DOUBLE_EQ(w->NumberBox1->value(), 0.00000001);
        w->NumberBox1->setValue(0.75);
        w->ComboBox1->setCurrentText(QStringLiteral("ETH"));
        w->ContinueEntry.caption->click();
        // Continue has to close the window by itself; the handler does not close it.
        EXPECT_FALSE(w->isVisible());
        return 1;
    };
    demo.toolbar->show();
    demo.idle();
    EXPECT_EQ(demo.toolbar->commandStates(), (CommandStates{true, false, false, false, false}));
    EXPECT_EQ(demo.toolbar->Label1->text(), "Deposit distribution [no request]");

    // The click leads first to the question and then to the code window. No worker may write a
    // request before both secrets have been entered there.
    demo.toolbar->NewRequestEntry.caption->click();
    EXPECT_EQ(fakes().dialogs.questions(), QStringList{"Are You sure You want to create new request ???"});
    ASSERT_TRUE(codeWindow.isVisible());
    EXPECT_EQ(codeWindow.toOpen, "DD");
    // The code alone, then a wrong password: nothing runs.
    for (const QChar d : QStringLiteral("482910")) codeWindow.pressDigit(d.digitValue());
    codeWindow.setPassword(QStringLiteral("wrong"));
    demo.idle();
    // The wait before this line gives the empty table its meaning: an insert still running would
    // not have shown up yet.
    EXPECT_TRUE(rows(QStringLiteral("select id from %1").arg(requests())).isEmpty());
    EXPECT_FALSE(modalsSeen.contains("Form129"));

    // The digits from the first attempt still count, so the right password alone completes the
    // pair. It comes from the development seed because the demo's row is not written by the
    // fixture.
    codeWindow.setPassword(devdb::Demo().secondaryPassword);
    ASSERT_TRUE(waitUntil([&] { return modalsSeen.contains("Form129"); }));
    demo.idle();
    // Withdrawable coins with an address only (ADA has none).
    EXPECT_EQ(offered, (QStringList{"BTC", "ETH", "LTC"}));
    EXPECT_TRUE(fakes().dialogs.texts().contains(
        "Deposit distribution request sended. Click Distribution settings icon. "));
    const auto request = rows(QStringLiteral("select id,c5,c7,c8 from %1").arg(requests()));
    ASSERT_EQ(request.size(), 1);
    // The text "null" is a state of its own, the request in preparation, and has nothing to do
    // with an SQL null.
    EXPECT_EQ(Decipher(request[0][1]), "null");
    EXPECT_EQ(Decipher(request[0][2]), "0.75");
    EXPECT_EQ(Decipher(request[0][3]), "ETH");
    // The one participant row is the owner's, written with the request and ready at once.
    EXPECT_EQ(participantStates(request[0][0].toLongLong()), QStringList{"ready"});
    // The pass after the insert shows the owner's request in preparation.
    demo.idle();
    EXPECT_EQ(demo.toolbar->commandStates(), (CommandStates{false, true, false, false, true}));
    EXPECT_EQ(demo.toolbar->Label1->text(), "Deposit distribution [new request in preparation]");
    EXPECT_EQ(demo.toolbar->Panel1->text(), "New request");
    // Close ends the partners window's deposit-distribution mode.
    TForm93 partnersWindow;
    // Set beforehand, so that the 0 found after Close is known to come from the command.
    partnersWindow.isDDRequest = 1;
    demo.toolbar->Form93 = &partnersWindow;
    demo.toolbar->CloseEntry.caption->click();
    EXPECT_EQ(partnersWindow.isDDRequest, 0);
    EXPECT_FALSE(demo.toolbar->isVisible());
}

TEST_F(DepositDistribution, RowsHoldTheBaselineAndEveryColumnAsWritten) {
    const qint64 id = createRequest("ETH", "0.5");
    ASSERT_GT(id, 0);
    // The baseline is the account's newest completed deposit, of another coin.
    TQuillmontApi api;
    // Read back through the API, so that time and quantity are compared in the form the API
    // delivers. The result is the LTC deposit of 1 December, although the request asks for ETH.
    const TClosedDeposit newest =
        api.GetClosedDeposits(Demo().key, Demo().secret, "0", "2", "100", TimeZoneHours(0)).GetLast();
    ASSERT_EQ(newest.ID, newestDeposit);
    // Guards the comparison below, which would otherwise also pass with two empty texts.
    ASSERT_FALSE(newest.completedAt.isEmpty());

    const QString date = serverclock::ServerDate(demo.database);
    const QString time = serverclock::ServerTime(demo.database);
    const auto r = rows(QStringLiteral("select c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13 from %1 where id=%2")
                            .arg(requests()).arg(id));
    ASSERT_EQ(r.size(), 1);
    // The year stands last in the date text, so the pieces are handed over in reverse: 12.12.2026
    // gives 2026 first.
    const QStringList parts = date.split('.');
    EXPECT_EQ(r[0], (QStringList{login(Demo()), Encipher(date), Encipher(time),
                                 DateToIndex2(parts[2], parts[1], parts[0]), Encipher("null"),
                                 Encipher("Demo Investor"), Encipher("0.5"), Encipher("ETH"), Encipher(newest.completedAt),
                                 Encipher(newest.quantity), "", "", Encipher(newest.ID)}));
    // The owner's own participant row is tied to the request by the enciphered request id in c1.
    // It carries share 0 and is ready from the start; the partner code in c6 is stored without
    // enciphering.
    const auto own = rows(QStringLiteral("select c1,c2,c3,c4,c5,c6,c7,c8,c9 from %1").arg(partners()));
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0], (QStringList{Encipher(QString::number(id)), login(Demo()), Encipher("0"), Encipher("ready"),
                                   Encipher("Demo Investor"), "DEMO0001", Encipher(date), Encipher(time),
                                   Encipher("Demo Investor")}));

    // Without a completed deposit the baseline is "-1" three times.
    sandbox->addAccount(Demo().key, Demo().secret, {});
    testing_support::handled([&] { return demo.toolbar->CloseCommand(); });
    // Both tables are emptied because an owner may have only one current request; with the first
    // still there the worker would refuse the second.
    for (const QString& table : {requests(), partners()}) fixture->open().exec(QStringLiteral("delete from %1").arg(table));
    const qint64 second = createRequest("BTC", "1");
    // These are the baseline's time, quantity and deposit id, the same columns that held the LTC
    // deposit above.
    const auto b = rows(QStringLiteral("select c9,c10,c13 from %1 where id=%2").arg(requests()).arg(second));
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0], (QStringList{Encipher("-1"), Encipher("-1"), Encipher("-1")}));
}

TEST_F(DepositDistribution, SchemaAddsPartnersGeneratesAMissingAddressAndFinishes) {
    const qint64 id = createRequest();
    demo.pass();
    TForm122* schema = demo.toolbar->Form122;
    schema->show();
    EXPECT_TRUE(schema->FinishEntry.isEnabled());
    // The owner's own row does not count as a partner, so a fresh request cannot be handed over.
    EXPECT_EQ(schema->Finishh(), dd::Status::NoPartner);
    EXPECT_EQ(fakes().dialogs.texts().last(), "Please insert Quillmont partner");

    typeShare(60);
    EXPECT_EQ(schema->InsertPartner(Alice().code), dd::Status::Stored);
    // A cancelled share adds nobody, but Bob's missing address is made first.
    typeShare(5, false);
    EXPECT_EQ(schema->InsertPartner(Bob().code), dd::Status::Changed);
    bool bobHasEth = false;
    // Asked at the sandbox and not at Bob's client, which shows that the address was really made
    // at the exchange.
    for (const auto& a : sandbox->exchange().addresses(Bob().key))
        bobHasEth = bobHasEth || a.toObject().value("currencySymbol").toString() == "ETH";
    EXPECT_TRUE(bobHasEth);
    typeShare(38.5);
    EXPECT_EQ(schema->InsertPartner(Bob().code), dd::Status::Stored);
    // The same partner a second time is refused (his second row could never
    // be confirmed), before his share is asked.
    typeShare(20);
    // Cleared so that the check below sees only dialogs opened by the refused call.
    modalsSeen.clear();
    EXPECT_EQ(schema->InsertPartner(Alice().code), dd::Status::Duplicate);
    EXPECT_EQ(fakes().dialogs.texts().last(), "This Quillmont partner is already in the distribution schema");
    EXPECT_FALSE(modalsSeen.contains("Form123"));
    // A participant's client cannot add to the owner's request, whatever its record says.
    alice.pass();
    ASSERT_EQ(alice.toolbar->request.requestId(), QString::number(id));
    alice.toolbar->request.from = login(Alice());
    alice.toolbar->Form122->show();  // opened for the request as her record says it
    ASSERT_EQ(alice.toolbar->Form122->openedFor().from, login(Alice()));
    typeShare(5);
    // Refused although the altered record names Alice as the owner, so the decision has to rest on
    // the stored request, whose owner is the demo.
    EXPECT_EQ(alice.toolbar->Form122->InsertPartner(Bob().code), dd::Status::Changed);
    alice.toolbar->Form122->close();
    // Three rows and no more: the cancelled share, the duplicate and Alice's attempt have left
    // nothing behind.
    EXPECT_EQ(participantStates(id), (QStringList{"ready", "pending", "pending"}));
    schema->PrintPartners();
    const QList<QStringList> grid = parts::gridRows(schema->StringGrid1);
    // The fee line comes first and is followed by the participants in the order of their rows.
    ASSERT_EQ(grid.size(), 4);
    EXPECT_EQ(grid[0], (QStringList{"", "Quillmont fee", "***", "1.5"}));
    EXPECT_EQ(grid[1].mid(1), (QStringList{"Demo Investor", "DEMO0001", "0"}));
    EXPECT_EQ(grid[2].mid(1), (QStringList{"Alice Baker", "ALICE001", "60"}));
    EXPECT_EQ(grid[3].mid(1), (QStringList{"Bob Carter", "BOB00001", "38.5"}));
    // The label adds the fee to the shares: 1.5 + 0 + 60 + 38.5 = 100.
    EXPECT_EQ(schema->Label5->text(), "100 % total");
    // Counts the owner and his partners but not the fee line, hence 3 where the grid has 4 rows.
    EXPECT_EQ(schema->Pcount, 3);

    // The row the investor clicks.
    const auto choose = [&](int row) {
        schema->StringGrid1->clearSelection();
        schema->StringGrid1->setCurrentCell(row, 0);
        schema->StringGrid1->selectRow(row);
    };
    // The fee row and the owner's row stay.
    for (int row : {0, 1}) {
        choose(row);
        EXPECT_EQ(schema->Delete(), dd::Status::Changed);
        EXPECT_EQ(fakes().dialogs.texts().last(), "Can not be deleted");
    }
    EXPECT_EQ(schema->Finishh(), dd::Status::Stored);
    EXPECT_EQ(fakes().dialogs.texts().last(), "Deposit distribution request is ready for partners confirmation");
    EXPECT_EQ(requestState(id), "pending");
    EXPECT_FALSE(schema->FinishEntry.isEnabled());
    // Once handed over, the schema takes no partner, not even a new one, and
    // loses none: the window refuses before the share is asked, and so does
    // the store where it would write.
    choose(3);
    // Row 3 is Bob's, neither the fee nor the owner, so only the state of the request can be the
    // reason for refusing.
    EXPECT_EQ(schema->Delete(), dd::Status::Changed);
    // A partner not yet in the schema, so that the refusal cannot be mistaken for a duplicate.
    const Person carol{"carol", "Carol", "Dunn", "CAROL001", "7373", "dd-carol-key", "dd-carol-secret"};
    addInvestor(carol);
    typeShare(10);
    modalsSeen.clear();
    EXPECT_EQ(schema->InsertPartner(carol.code), dd::Status::Changed);
    EXPECT_EQ(fakes().dialogs.texts().last(), "The request is no longer in preparation. Partner was not added");
    EXPECT_FALSE(modalsSeen.contains("Form123"));
    // Calling the store directly goes past the window's own check. Its answer shows that a write
    // from a window which has not noticed the hand-over is refused as well.
    const dd::Store store = demo.toolbar->Store();
    EXPECT_EQ(store.InsertPartner(demo.database.CON_4, demo.toolbar->request,
                                  store.Schema(demo.database.CON_4, demo.toolbar->request), carol.code,
                                  store.GetInvInfo(demo.database.CON_4, carol.code), Decimal(10), "12.12.2026",
                                  "18:05:07", "Demo Investor"),
              dd::Status::Changed);
    EXPECT_EQ(participantStates(id), (QStringList{"ready", "pending", "pending"}));
    schema->close();
}

TEST_F(DepositDistribution, EachRolesPassShowsItsCommandsAndTheLastConfirmationMakesItReady) {
    const qint64 id = pendingRequest();
    EXPECT_EQ(demo.toolbar->commandStates(), (CommandStates{false, false, true, false, true}));
    // Only partners are counted: the owner's row is ready from the start, yet the panel begins at
    // 0 from 2.
    EXPECT_EQ(demo.toolbar->Panel4->text(), "Partners confirmations : 0 from 2");
    EXPECT_FALSE(parts::isTeal(demo.toolbar->Panel4));
    EXPECT_TRUE(parts::isTeal(demo.toolbar->Panel3));
    for (Client* c : {&alice, &bob}) {
        EXPECT_EQ(c->toolbar->commandStates(), (CommandStates{false, false, true, true, true}));
        EXPECT_FALSE(parts::isTeal(c->toolbar->Panel3));
        EXPECT_FALSE(c->toolbar->Image20->isHidden());
        EXPECT_EQ(c->toolbar->Label1->text(), "Deposit distribution [new request]");
    }
    // The details window shows the request to a participant.
    EXPECT_EQ(bob.toolbar->Form124->Label7->text(), "Demo Investor");
    EXPECT_EQ(bob.toolbar->Form124->Label11->text(), "0.5 ETH");
    EXPECT_EQ(parts::gridRows(bob.toolbar->Form124->StringGrid1).value(0).mid(1),
              (QStringList{"Quillmont fee", "ready", "1.5"}));

    // Without the tick nothing is stored, and the same window can be confirmed properly on the
    // next line.
    EXPECT_EQ(confirmAs(alice, false), dd::Status::Changed);
    EXPECT_EQ(fakes().dialogs.texts().last(), "Please confirm statement");
    EXPECT_EQ(confirmAs(alice), dd::Status::Stored);
    EXPECT_EQ(fakes().dialogs.texts().last(), "Request accepted");
    EXPECT_EQ(requestState(id), "pending");
    // The owner's panel changes only after a pass of his own has read Alice's confirmation.
    demo.pass();
    EXPECT_EQ(demo.toolbar->Panel4->text(), "Partners confirmations : 1 from 2");
    EXPECT_FALSE(parts::isTeal(demo.toolbar->Panel4));
    EXPECT_EQ(alice.toolbar->commandStates(), (CommandStates{false, false, true, false, false}));
    EXPECT_TRUE(parts::isTeal(alice.toolbar->Panel3));

    // The last confirmation makes the request ready in its own step, before any pass.
    bob.state.setCanStart(false);
    // With the run flag off, a pass of Bob's client cannot be what makes the request ready; the
    // state read next is the work of Confirm.
    EXPECT_EQ(confirmAs(bob), dd::Status::Stored);
    EXPECT_EQ(requestState(id), "ready");
    bob.state.setCanStart(true);
    for (Client* c : {&demo, &alice, &bob}) {
        c->pass();
        EXPECT_EQ(c->toolbar->commandStates(), (CommandStates{false, false, true, false, false}));
    }
    EXPECT_EQ(demo.toolbar->Panel4->text(), "Partners confirmations : 2 from 2");
    EXPECT_TRUE(parts::isTeal(demo.toolbar->Panel4));
    EXPECT_FALSE(demo.toolbar->Image11->isHidden());
    // A second confirmation from a stale window changes nothing.
    bob.toolbar->request.PartnerState = dd::StateText("pending");
    EXPECT_EQ(confirmAs(bob), dd::Status::Changed);
}

TEST_F(DepositDistribution, CancellingFollowsThePartyAndTheState) {
    const qint64 id = pendingRequest();
    // Alice confirmed; Bob, the last pending participant, withdraws: any
    // participant's next pass makes the request ready.
    EXPECT_EQ(confirmAs(alice), dd::Status::Stored);
    bob.pass();
    EXPECT_EQ(bob.toolbar->CancelRequest(), dd::Status::Stored);
    EXPECT_EQ(fakes().dialogs.texts().last(), "Request deleted");
    bob.idle();
    // The rows left are the demo's and Alice's, both ready. The request itself moves on only with
    // the next pass, because no confirmation follows Bob's withdrawal.
    EXPECT_EQ(participantStates(id), (QStringList{"ready", "ready"}));
    EXPECT_EQ(bob.toolbar->Panel1->text(), "No request");
    alice.pass();
    EXPECT_EQ(requestState(id), "ready");
    // Nothing goes once ready, not even from the owner's stale window.
    demo.toolbar->request.stav = dd::StateText("pending");
    EXPECT_EQ(demo.toolbar->CancelRequest(), dd::Status::Changed);
    demo.idle();
    EXPECT_EQ(requestState(id), "ready");
    EXPECT_EQ(participantStates(id), (QStringList{"ready", "ready"}));
}

TEST_F(DepositDistribution, TheOwnerCancelsARequestWithItsRowsWhileNotReady) {
    // In preparation: a participant leaves, then the owner drops the request.
    const qint64 draft = createRequest();
    demo.pass();
    demo.toolbar->Form122->show();
    typeShare(50);
    EXPECT_EQ(demo.toolbar->Form122->InsertPartner(Alice().code), dd::Status::Stored);
    demo.toolbar->Form122->close();
    alice.pass();
    EXPECT_EQ(alice.toolbar->commandStates(), (CommandStates{false, false, false, false, true}));
    EXPECT_EQ(alice.toolbar->CancelRequest(), dd::Status::Stored);
    // A participant who cancels removes only his own row; the request and the owner's row stay.
    EXPECT_EQ(participantStates(draft), QStringList{"ready"});
    demo.pass();
    EXPECT_EQ(demo.toolbar->CancelRequest(), dd::Status::Stored);
    // Empty because the row itself is deleted, not marked as cancelled.
    EXPECT_EQ(requestState(draft), "");
    EXPECT_TRUE(participantStates(draft).isEmpty());
    demo.idle();
    alice.idle();

    // Possible only because the draft is gone: an owner with a current request would be refused a
    // new one.
    const qint64 id = pendingRequest();
    alice.pass();
    // The owner's pending request goes with every participant row.
    EXPECT_EQ(demo.toolbar->CancelRequest(), dd::Status::Stored);
    demo.idle();
    EXPECT_EQ(requestState(id), "");
    EXPECT_TRUE(participantStates(id).isEmpty());
    alice.pass();
    EXPECT_EQ(alice.toolbar->Panel1->text(), "No request");
    EXPECT_EQ(alice.toolbar->Label1->text(), "Deposit distribution [no request]");
    // With the request gone, Alice is free to create one of her own.
    EXPECT_EQ(alice.toolbar->commandStates(), (CommandStates{true, false, false, false, false}));
    // Alice's stale window cannot cancel what is gone.
    alice.toolbar->request.stav = dd::StateText("pending");
    alice.toolbar->request.from = login(Demo());
    alice.toolbar->request.IDPointer = Encipher(QString::number(id));
    EXPECT_EQ(alice.toolbar->CancelRequest(), dd::Status::Changed);

    // The history keeps finished participations, the owner's name first.
    fixture->open().exec(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8,c9) values ('%2','%3','%4','%5','%6','%7','%8','%9','%10')")
                             .arg(partners(), Encipher("99"), login(Alice()), Encipher("25"), Encipher("done"),
                                  Encipher("Alice Baker"), "ALICE001", Encipher("1.12.2026"), Encipher("10:00:00"))
                             .arg(Encipher("Demo Investor")));
    // The inserted row names request 99, which has no row among the requests, so the history has
    // to be drawn from the participation itself. The date and time columns appear joined in one
    // cell.
    alice.toolbar->Form128->show();
    EXPECT_EQ(parts::gridRows(alice.toolbar->Form128->StringGrid1),
              (QList<QStringList>{{"Demo Investor", "25", "1.12.2026 10:00:00", "done"}}));
    alice.toolbar->Form128->close();
}

TEST_F(DepositDistribution, FailedReadsKeepWhatWasLoadedAndCreateNothing) {
    const qint64 id = pendingRequest();
    // A pass without a connection only shows the icon; the request and the
    // pair stay as the last good pass left them.
    fixture->setInvestorColumn("alice", "c147", QStringLiteral("changed"));
    // The column changed above serves as a probe: a pass that read the row would carry the new
    // text into Alice's state.
    fakes().internet.setOnline(false);
    alice.pass();
    EXPECT_FALSE(alice.toolbar->Image14->isHidden());
    EXPECT_EQ(alice.toolbar->request.requestId(), QString::number(id));
    EXPECT_EQ(alice.toolbar->commandStates(), (CommandStates{false, false, true, true, true}));
    EXPECT_NE(alice.state.Investor.snapshot()->AK_DD_ReadTrade, "changed");
    fakes().internet.setOnline(true);
    alice.pass();
    EXPECT_TRUE(alice.toolbar->Image14->isHidden());
    // The first pass after the connection returns takes the changed value over, so being offline
    // leaves no lasting block.
    EXPECT_EQ(alice.state.Investor.snapshot()->AK_DD_ReadTrade, "changed");

    EXPECT_EQ(demo.toolbar->CancelRequest(), dd::Status::Stored);
    demo.idle();
    demo.pass();
    // Messages are compared from this point on, which proves that the failed insert gave exactly
    // one.
    const qsizetype before = fakes().dialogs.texts().size();
    // A copy of the record, so that the comparison below does not depend on what the client's
    // state holds by then.
    const RInvestor keysBefore = *demo.state.Investor.snapshot();
    // Closed deposits unreadable: no request over deposits not seen.
    sandbox->setTrap(sandbox->path("deposits/closed") + "*", testing_support::SandboxTrap::answer(500));
    // The table is empty after the cancellation, so 0 means that no row was written.
    EXPECT_EQ(createRequest(), 0);
    EXPECT_EQ(fakes().dialogs.texts().mid(before),
              QStringList{"Can not read deposits of Your deposit distribution account. Request was not created"});
    EXPECT_EQ(demo.state.Investor.snapshot()->AK_DD_ReadTrade, keysBefore.AK_DD_ReadTrade);
    sandbox->clearTraps();

    // The expected-deposit dialog refuses without an answer, and over an open deposit.
    int shown = 0;
    // The handler presses nothing and only waits, so the dialog can become invisible only by its
    // own decision.
    modal["Form129"] = [&shown](QDialog* d) {
        d->show();
        ++shown;
        // Refused: the dialog closes by itself.
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }));
        return 1;
    };
    sandbox->setTrap(sandbox->path("deposits/open") + "*", testing_support::SandboxTrap::answer(500));
    EXPECT_FALSE(demo.toolbar->InsertRequest());
    EXPECT_EQ(demo.toolbar->AddPriznak, 0);
    // No coin is offered when the open deposits could not be read.
    EXPECT_EQ(demo.toolbar->Form129->ComboBox1->count(), 0);
    sandbox->clearTraps();
    // Not completed, and therefore an open deposit, unlike the two from SetUp.
    sandbox->exchange().addDeposit(Demo().key, "BTC", Decimal(1), false, 1);
    EXPECT_FALSE(demo.toolbar->InsertRequest());
    EXPECT_EQ(fakes().dialogs.texts().last(), "You have open deposits. Can not continue");
    // The dialog did open both times, so the refusals come from inside it and not from a check
    // made before.
    EXPECT_EQ(shown, 2);
    demo.idle();
    EXPECT_TRUE(rows(QStringLiteral("select id from %1").arg(requests())).isEmpty());
}

TEST_F(DepositDistribution, WritesOutOfTurnChangeNothing) {
    const qint64 id = pendingRequest();
    // Row id, login, share and state are taken together, so a replaced row or a changed share
    // would be noticed as well as a changed state.
    auto participantRows = [this, id] {
        return rows(QStringLiteral("select id,c2,c3,c4 from %1 where c1='%2' order by id")
                        .arg(partners(), Encipher(QString::number(id))));
    };
    // Bob's client naming Alice's row: only one's own row is confirmed.
    dd::RRequest bobs = bob.toolbar->request;
    // The record still belongs to Bob's client and only the row id is Alice's, so the store must
    // compare the owner of the row as well as its id.
    bobs.ID = alice.toolbar->request.ID;
    EXPECT_EQ(bob.toolbar->Store().Confirm(bob.database.CON_4, bobs), dd::Status::Changed);
    EXPECT_EQ(participantStates(id), (QStringList{"ready", "pending", "pending"}));

    EXPECT_EQ(confirmAs(alice), dd::Status::Stored);
    // Bob has not confirmed, so the request stays "pending" and cancelling is still open to some
    // of the parties.
    for (Client* c : {&demo, &alice, &bob}) c->pass();
    const QList<QStringList> before = participantRows();
    struct Case {
        const char* name;
        // Kept as a function so that each write runs inside the loop, under its own trace and just
        // before its checks.
        std::function<dd::Status()> write;
    };
    const QList<Case> cases{
        {"a confirmed participant cancels",
         [&] { return alice.toolbar->Store().CancelParticipation(alice.database.CON_4, alice.toolbar->request); }},
        {"a participant cancels the owner's request",
         [&] {
             // The copy claims Alice as the sender, so the refusal can only come from comparing
             // with the stored request.
             dd::RRequest r = alice.toolbar->request;
             r.from = login(Alice());
             return alice.toolbar->Store().CancelRequest(alice.database.CON_4, r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), dd::Status::Changed);
        EXPECT_EQ(participantRows(), before);
        EXPECT_EQ(requestState(id), "pending");
    }
}

TEST_F(DepositDistribution, AnOwnerHasOneRequestAndItsOwnRowAloneNeverMakesItReady) {
    const qint64 draft = createRequest();
    ASSERT_GT(draft, 0);
    demo.pass();
    // A second request while the first is current: refused where it would be written.
    EXPECT_EQ(createRequest("BTC", "1"), draft);
    // createRequest gave the first id again because it reads the highest id in the table; the
    // single row confirms that nothing was added.
    EXPECT_EQ(rows(QStringLiteral("select id from %1").arg(requests())).size(), 1);
    EXPECT_EQ(fakes().dialogs.texts().last(), "You already have a deposit distribution request. Request was not created");
    // Handed over with only the owner's row (as a stale window could): no pass makes it ready.
    fixture->open().exec(QStringLiteral("update %1 set c5='%2' where id=%3").arg(requests(), Encipher("pending")).arg(draft));
    // Every participant row is ready at this point, since the owner's is the only one. Finding no
    // pending row is therefore not enough: a request without a partner must stay "pending".
    for (Client* c : {&demo, &alice}) c->pass();
    EXPECT_EQ(requestState(draft), "pending");
    EXPECT_EQ(participantStates(draft), QStringList{"ready"});
}

// The provision dialog's Cancel: its caption logs the command, its picture
// cancels without a log line.
TEST_F(DepositDistribution, ProvisionCancelLogsFromItsCaptionOnly) {
    TForm123* dialog = demo.toolbar->Form123;
    QStringList logged;
    platform::setActivityLogger([&](const QString& s) { logged << s; });
    for (const bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "picture" : "caption");
        dialog->show();
        // Set to 1 beforehand, so that the 0 found after the click shows that Cancel took the
        // share back.
        demo.toolbar->Form122->provision = 1;
        // Cleared after the dialog is shown, so that only what the click itself logs is compared.
        logged.clear();
        QTest::mouseClick(picture ? static_cast<QWidget*>(dialog->CancelEntry.image) : dialog->CancelEntry.caption,
                          Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(demo.toolbar->Form122->provision, 0);
        EXPECT_EQ(logged, picture ? QStringList{} : QStringList{"Deposit distribution provision - Cancel command"});
    }
    // The logger writes into a local list and has to be removed before that list goes out of
    // scope.
    platform::setActivityLogger(nullptr);
}

// A write that another client's lock holds up: the busy window shows while
// the schema waits, the write is not run again, and the investor reads that
// the database is busy and nothing was saved.
TEST_F(DepositDistribution, AWriteHeldUpByAnotherClientShowsTheBusyWindowAndSavesNothing) {
    const qint64 id = createRequest();
    demo.pass();
    TForm122* schema = demo.toolbar->Form122;
    schema->show();
    typeShare(60);
    ASSERT_EQ(schema->InsertPartner(Alice().code), dd::Status::Stored);
    schema->PrintPartners();

    TForm58 busy;
    showBusyWhileWaitingForLocks(demo.database, &busy);   // as the program's core windows do
    // The write gives up after 500 ms. The look at the busy window comes at 300 ms and so falls
    // inside the wait.
    demo.database.setTimeoutMs(500);
    QSqlDatabase other = fixture->open();
    QSqlQuery lock(other);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, and
    // keeps it until the rollback below.
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    QStringList updates;
    // Collects the update statements that the client runs, so that a repeated attempt would show
    // as a second entry.
    demo.database.setStatementObserver([&](const QString& sql, int) {
        if (sql.startsWith(QStringLiteral("update"))) updates << sql;
    });
    bool shownWhileWaiting = false;
    // This shot can fire only if events are handled during the wait for the lock, which the busy
    // window needs as well in order to appear.
    QTimer::singleShot(300, &busy, [&] { shownWhileWaiting = busy.isVisible(); });
    EXPECT_EQ(schema->Finishh(), dd::Status::NoConnection);
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_FALSE(busy.isVisible());
    EXPECT_EQ(updates.size(), 1);   // not run again
    EXPECT_EQ(fakes().dialogs.texts().last(), db::BusyText());
    // The lock is given back before the state is read; "null" then shows that the update was not
    // made later either.
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(requestState(id), "null");
    // The observer refers to local variables and the lock wait to the local busy window, so both
    // are taken off the client's database before these go out of scope.
    demo.database.setStatementObserver(nullptr);
    demo.database.setLockWait({});
    schema->close();
}

} // namespace ddtest
