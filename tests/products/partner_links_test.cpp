// Partner links and their requests between three investors, each with his
// own client, on one database; and the swap-balance request they lead to.
#include "dd_fixture.h"

#include "products/partner_links.h"
#include "products/swap_panel.h"
#include "products/swap_requests.h"
#include "products/new_partner_request_window.h"
#include "products/partner_addresses.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_request_history_window.h"
#include "shell/heartbeat.h"
#include "support/client_context.h"
#include "support/window_input.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableWidget>

namespace ddtest {
namespace {

// Each client reads and writes through his own connection (CON_4) and his own state, while the
// rows land in one shared database. Starting from empty link and request tables lets the tests
// check exact row counts, such as one request for Alice or one link of Demo, without filtering out
// older rows.
class PartnerLinks : public DDFixture {
protected:
    // These tests start without links and requests of any kind.
    void SetUp() override {
        // The deletes follow the base set-up, so rows it may have put into the three tables are
        // removed as well. The table names are logical ones and go through Schema::physicalName
        // before they reach the statement.
        DDFixture::SetUp();
        for (const char* t : {"Partners", "PartnersRequests", "SBRequests"})
            fixture->open().exec(QStringLiteral("delete from %1").arg(db::Schema::physicalName(QString::fromLatin1(t))));
    }
    // Built from the client's state at each call. Besides the table names it carries the
    // enciphered flag values fl and tr, with which the grid test fills its partner rows.
    partners::Tables tables(Client& c) { return partners::TablesOf(c.state); }
    // Clears the recorded messages and answers; the modal windows keep
    // their behaviour from `modal`.
    void clearDialogs() {
        // Answers queued with answerNext are dropped here too, so a test must queue them after
        // this call, not before. The handler searches `modal` when a dialog opens, so an entry
        // added later still takes effect; a dialog without an entry ends with result 0.
        auto& dialogs = testing_support::fakes().dialogs;
        dialogs.clear();
        dialogs.setModalHandler([this](QDialog* d) {
            auto it = modal.find(d->objectName());
            return it == modal.end() ? 0 : it->second(d);
        });
    }
    // The login is the owner key: requests carry it in c3, swap requests in c1 and c2, and
    // readPartners selects links by it.
    QString key(Client& c) { return c.state.Investor.snapshot()->login; }
    // The code is the address of a request: RequestsForMe, Accept and Reject find rows by it,
    // while the requester's side works with the login from key().
    QString code(Client& c) { return c.state.Investor.snapshot()->MyReferalCode; }
    // Stores a first request of `from` to `to`'s code, as the new-request card does.
    void request(Client& from, Client& to, const QString& name, bool canEncash, const QString& reverse = {}) {
        // The values go by position: name, addressed code, requester's login, encash flag,
        // requester's code, reverse value. The name is given in plain text and comes back
        // enciphered in c1, whereas the flag must already be enciphered here.
        partnerreq::Insert(from.database.CON_4, from.state.DB.PartnersRequests,
                           {name, code(to), key(from), canEncash ? Encipher("true") : Encipher("false"), code(from), reverse});
    }
};

TEST_F(PartnerLinks, NewRequestMessagesComeInOrderAndAQuoteIsStoredVerbatim) {
    // The three checks are independent and their messages add up in a fixed order. The last
    // argument says whether the code was found, so with empty input and false all three appear.
    EXPECT_EQ(partners::NewRequestErrors("", "", false),
              (QStringList{"Name can not be empty", "Referal code can not be empty",
                           "Can not insert new Quillmont partner. Wrong referal code"}));
    // With both fields filled only the lookup result remains to complain about; the text "NOPE"
    // itself is not judged.
    EXPECT_EQ(partners::NewRequestErrors("Al", "NOPE", false),
              QStringList{"Can not insert new Quillmont partner. Wrong referal code"});
    EXPECT_TRUE(partners::NewRequestErrors("Al", code(alice), true).isEmpty());
    // The code is compared as one literal value, quotes included, so no investor matches. Were it
    // spliced into the statement text, the condition would hold for other rows and the code would
    // count as existing.
    EXPECT_FALSE(partnerreq::CodeExists(demo.database.CON_4, demo.state.DB.Investors, "X' or '1'='1"));

    // The name holds a single and double quotes, so both kinds must survive the insert, the
    // enciphering and the read back without being doubled or cut.
    request(demo, alice, "O'Hara \"Al\"", true);
    const auto mine = partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice));
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(Decipher(mine[0].c1), "O'Hara \"Al\"");
    EXPECT_EQ(mine[0].c3, key(demo));
    // The same row is found from both sides: Alice finds it by her code, Demo by his login.
    EXPECT_EQ(partners::MyRequests(demo.database.CON_4, tables(demo), key(demo)).size(), 1);
    EXPECT_EQ(partners::InvDetails(alice.database.CON_4, tables(alice), mine[0].c3).name, "Demo");
}

TEST_F(PartnerLinks, AcceptStoresOneLinkOwnedByTheRequesterAndTheMessageToHim) {
    request(demo, alice, "Alice", true);
    const auto mine = partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice));
    ASSERT_EQ(mine.size(), 1);

    // Bob cannot accept a request addressed to Alice.
    EXPECT_EQ(partners::Accept(bob.database.CON_4, tables(bob), mine[0].id, code(bob), nullptr), partners::Status::Changed);
    partners::RequestRow accepted;
    // Accepting removes the request row, so its content is handed out through the last argument.
    // The message to the requester is built from that copy afterwards; callers that need no
    // message pass nullptr.
    EXPECT_EQ(partners::Accept(alice.database.CON_4, tables(alice), mine[0].id, code(alice), &accepted),
              partners::Status::Stored);
    // A repeated accept stores no second link.
    EXPECT_EQ(partners::Accept(alice.database.CON_4, tables(alice), mine[0].id, code(alice), nullptr),
              partners::Status::Changed);

    // The link belongs to the one who asked: Demo is its owner, Alice's code is the partner, and
    // caption and encash flag come from his request. Alice gets no link of her own, since a mutual
    // relationship takes a second request in the other direction.
    const TPartnerList links = heartbeat::readPartners(demo.database.CON_4, key(demo));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(Decipher(links[0].caption), "Alice");
    EXPECT_EQ(links[0].partner_referal_code, code(alice));
    EXPECT_EQ(links[0].can_encash, Encipher("true"));
    EXPECT_TRUE(heartbeat::readPartners(alice.database.CON_4, key(alice)).isEmpty());
    EXPECT_TRUE(partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice)).isEmpty());

    // The requester's details are looked up by the login in c3, because the message goes to him
    // and greets him by name, while the request's own c1 names the partner he asked.
    const auto requester = partners::InvDetails(alice.database.CON_4, tables(alice), accepted.c3);
    const auto m = partners::Accept_Mail(requester, accepted);
    EXPECT_EQ(m.subject, "Quillmont Partner request accepted");
    // The recipient is put together from the requester's number, an underscore and his login, here
    // "_demo".
    EXPECT_EQ(m.recipient, requester.number + "_demo");
    // Lines are joined with CR LF, and the empty strings are the blank lines between the
    // paragraphs. The name and the flag appear deciphered, as "Alice" and "true".
    EXPECT_EQ(m.body.split("\r\n"),
              (QStringList{"Dear Demo Investor", "", "We would like to confirm that Your Quillmont Partner request was accepted.",
                           "", "Name : Alice", "Referal Code : " + code(alice), "Can encash : true", "", "Best regards",
                           "Quillmont team"}));
}

TEST_F(PartnerLinks, AFailedAcceptLeavesTheRequestAndNoLink) {
    request(demo, alice, "Alice", false);
    const auto mine = partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice));
    ASSERT_EQ(mine.size(), 1);
    // The link table refuses the insert: the delete before it is undone.
    fixture->open().exec(QStringLiteral("create trigger no_links before insert on %1 begin select raise(abort, 'trap'); end")
                             .arg(demo.state.DB.Partners));
    // A database failure arrives as an exception, unlike a request that no longer matches, which
    // gives Status::Changed. Delete and insert stand or fall together: after the throw the request
    // is still there for another try, and Demo has no link.
    EXPECT_THROW(partners::Accept(alice.database.CON_4, tables(alice), mine[0].id, code(alice), nullptr), db::DbError);
    EXPECT_EQ(partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice)).size(), 1);
    EXPECT_TRUE(heartbeat::readPartners(demo.database.CON_4, key(demo)).isEmpty());
}

TEST_F(PartnerLinks, RejectAndDeleteTouchOnlyAddressedOrOwnRows) {
    request(demo, alice, "Alice", false);
    request(bob, alice, "Alice B", false);
    // The steps below rely on the order of this list: index 0 is Demo's request and index 1 is
    // Bob's, as they were stored.
    const auto forAlice = partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice));
    ASSERT_EQ(forAlice.size(), 2);
    // Bob may neither reject Demo's request to Alice nor delete it.
    EXPECT_EQ(partners::Reject(bob.database.CON_4, tables(bob), forAlice[0].id, code(bob), nullptr), partners::Status::Changed);
    // Reject checks the addressed code, DeleteOwn the requester's login. Bob fails on index 0 by
    // either rule but may withdraw index 1, which is his own.
    EXPECT_EQ(partners::DeleteOwn(bob.database.CON_4, tables(bob), forAlice[0].id, key(bob)), partners::Status::Changed);
    EXPECT_EQ(partners::DeleteOwn(bob.database.CON_4, tables(bob), forAlice[1].id, key(bob)), partners::Status::Stored);
    partners::RequestRow rejected;
    // Like Accept, Reject hands out the row it removes, as the message needs the requester's login
    // after the request is gone.
    EXPECT_EQ(partners::Reject(alice.database.CON_4, tables(alice), forAlice[0].id, code(alice), &rejected),
              partners::Status::Stored);
    EXPECT_EQ(rejected.c3, key(demo));
    // One request was withdrawn and the other rejected, so none is left for Alice, and the
    // rejection has created no link for Demo.
    EXPECT_TRUE(partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice)).isEmpty());
    EXPECT_TRUE(heartbeat::readPartners(demo.database.CON_4, key(demo)).isEmpty());
    const auto m = partners::Reject_Mail(partners::InvDetails(alice.database.CON_4, tables(alice), rejected.c3), rejected);
    EXPECT_EQ(m.subject, "Quillmont Partner request rejected");
    // Index 2 is the first sentence, after the greeting and a blank line.
    EXPECT_EQ(m.body.split("\r\n").value(2), "We would like to inform that Your Quillmont Partner request was rejected.");
}

TEST_F(PartnerLinks, TheFlagAndTheLinkChangeOnlyForTheirOwner) {
    request(demo, alice, "Alice", false);
    const auto r = partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice));
    ASSERT_EQ(partners::Accept(alice.database.CON_4, tables(alice), r[0].id, code(alice), nullptr), partners::Status::Stored);
    // value(0) gives an empty partner if no link was stored, so a failed accept would show up as
    // failed expectations below instead of an index out of range.
    const QString id = heartbeat::readPartners(demo.database.CON_4, key(demo)).value(0).id;
    // Alice is the partner in this link, not its owner, so her login together with its id matches
    // no row. The same two calls with Demo's login succeed.
    EXPECT_EQ(partners::SetCanEncash(alice.database.CON_4, tables(alice), id, key(alice), true), partners::Status::Changed);
    EXPECT_EQ(partners::SetCanEncash(demo.database.CON_4, tables(demo), id, key(demo), true), partners::Status::Stored);
    EXPECT_EQ(heartbeat::readPartners(demo.database.CON_4, key(demo)).value(0).can_encash, Encipher("true"));
    EXPECT_EQ(partners::DeleteLink(alice.database.CON_4, tables(alice), id, key(alice)), partners::Status::Changed);
    // The id must match as a whole. With text appended it finds no row, and the link is still
    // there for the plain delete that follows.
    EXPECT_EQ(partners::DeleteLink(demo.database.CON_4, tables(demo), id + " or 1=1", key(demo)), partners::Status::Changed);
    EXPECT_EQ(partners::DeleteLink(demo.database.CON_4, tables(demo), id, key(demo)), partners::Status::Stored);
    EXPECT_TRUE(heartbeat::readPartners(demo.database.CON_4, key(demo)).isEmpty());
}

TEST_F(PartnerLinks, GridTakesActivePartnersInPickersAndSortsOrdinally) {
    const partners::Tables t = tables(demo);
    // The fields are link id, enciphered caption, partner's code, owner's login, encash flag and
    // the owner's code. The third partner's code belongs to no investor, which shows how each mode
    // treats a partner who cannot be looked up.
    TPartnerList list{{"1", Encipher("bob"), code(bob), key(demo), t.fl, code(demo)},
                      {"2", Encipher("alice"), code(alice), key(demo), t.tr, code(demo)},
                      {"3", Encipher("Alice"), "NOBODY", key(demo), t.tr, code(demo)}};
    // Of the three partners only bob gets c138, so he alone can pass the swap-balance filter
    // below.
    fixture->setInvestorColumn("bob", "c138", Encipher("true"));
    auto names = [](const QList<partners::GridRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.name;
        return out;
    };
    // The plain list mode keeps the partner whose code finds no investor; the two picker modes
    // below leave him out.
    auto all = partners::GridRows(demo.database.CON_4, t, list, partners::PickerMode::List, false);
    partners::SortRows(all, true);
    // The comparison goes by character code: "A" comes before "a", and "a" before "b". Names that
    // differ only in case therefore have a fixed order in both directions.
    EXPECT_EQ(names(all), (QStringList{"Alice", "alice", "bob"}));
    EXPECT_EQ(all[2].code, code(bob));
    EXPECT_EQ(all[2].canEncash, "false");
    partners::SortRows(all, false);
    EXPECT_EQ(names(all), (QStringList{"bob", "alice", "Alice"}));
    // The last argument keeps just the partners whose encash flag is true, which drops bob. The
    // rows come back in the order of the given list, "alice" before "Alice", because sorting is a
    // separate step.
    EXPECT_EQ(names(partners::GridRows(demo.database.CON_4, t, list, partners::PickerMode::List, true)),
              (QStringList{"alice", "Alice"}));
    EXPECT_EQ(names(partners::GridRows(demo.database.CON_4, t, list, partners::PickerMode::SwapBalance, false)),
              QStringList{"bob"});
    // Alice and Bob have deposit distribution active; the vanished partner is left out.
    EXPECT_EQ(names(partners::GridRows(demo.database.CON_4, t, list, partners::PickerMode::DepositDistribution, false)),
              (QStringList{"bob", "alice"}));
    // A sort keeps the selected partner selected where he lands.
    EXPECT_EQ(partners::SortKeepingSelection(all, true, "2"), 2);   // alice, second ascending
    EXPECT_EQ(partners::SortKeepingSelection(all, false, "2"), 2);  // bob, alice, Alice
    // The result counts rows from 1: bob, id "1", leads the descending order and gives 1. That
    // leaves 0 free to mean that nothing is selected, which is what an empty id and the unknown id
    // "9" return.
    EXPECT_EQ(partners::SortKeepingSelection(all, false, "1"), 1);
    EXPECT_EQ(partners::SortKeepingSelection(all, true, QString()), 0);
    EXPECT_EQ(partners::SortKeepingSelection(all, true, "9"), 0);
}

TEST_F(PartnerLinks, InvitationMailNamesTheSenderAndTheConfiguredAddress) {
    EXPECT_EQ(partners::InvitationSubject("Demo", "Investor"), "Quillmont invitation from Demo Investor");
    // The arguments are the invited person's name, the sender's two names and the configured
    // address. The address is given in small letters and must appear in capitals in the seventh
    // line.
    const QStringList body = partners::InvitationBody("Al", "Demo", "Investor", "www.quillmont.test").split("\r\n");
    EXPECT_EQ(body.first(), "Hello Al");
    EXPECT_EQ(body.value(6), "You can find all the details at WWW.QUILLMONT.TEST");
    EXPECT_EQ(body.last(), "Demo Investor");
}

TEST_F(PartnerLinks, PartnersWindowSaysWhatDidNotHappenAndReturnsToTheListAfterADelete) {
    auto& dialogs = testing_support::fakes().dialogs;
    TForm93 window(demo.state, demo.database);
    window.show();
    // An invitation whose send did not start is not reported as sent; the address stays for another try.
    QStringList sentTo;
    // The failed send comes first on purpose: its address must still be in the field afterwards,
    // and only the started send resets the field to "@".
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started);
        // Stands in for the real sending. The returned flag says whether the send was started, and
        // the window's message depends on it.
        window.sendMail = [&sentTo, started](const QString& to, const QString&, const QString&) {
            sentTo << to;
            return started;
        };
        window.InviteFriendCard();
        window.Edit6->setText(QStringLiteral("friend@example.com"));
        clearDialogs();
        window.Invitation_Mail();
        EXPECT_EQ(dialogs.texts(), QStringList{started ? "Invitation mail sended. Thank you"
                                                       : "Invitation mail was not sent. Try again later"});
        EXPECT_EQ(window.Edit6->text(), started ? "@" : "friend@example.com");
    }
    // Two entries prove that the window really tried both times and did not report a failure
    // without calling sendMail.
    EXPECT_EQ(sentTo, (QStringList{"friend@example.com", "friend@example.com"}));

    // Deleting one's own request leads back to the partner list.
    request(demo, alice, "Alice", false);
    window.MyRequestsCard();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // a card's requests are read off the window thread
    ASSERT_EQ(window.StringGrid3->rowCount(), 1);
    window.StringGrid3->selectRow(0);
    clearDialogs();
    // The answer is for the confirmation question of DeleteRequest. It must be queued after
    // clearDialogs, which would otherwise throw it away.
    dialogs.answerNext(true);
    window.DeleteRequest();
    EXPECT_EQ(window.CardPanel1->currentWidget(), window.PartnersList);
    EXPECT_TRUE(partners::MyRequests(demo.database.CON_4, tables(demo), key(demo)).isEmpty());

    // A swap-balance request while the server clock cannot be read: nothing stored, and said so.
    for (const char* column : {"c33", "c138"}) fixture->setInvestorColumn("alice", column, Encipher("true"));
    // Alice has just been given c33 and c138, so the partner checks let her pass and the
    // unreadable clock is the one obstacle left. The entry goes straight into the client's list,
    // as the window takes its rows from there.
    demo.state.PartnerList.replace(
        TPartnerList{{"8", Encipher("Alice"), code(alice), key(demo), Encipher("false"), code(demo)}});
    // The mode flag must be set before Start, which fills the grid for that mode.
    window.isSBRequest = 1;
    window.Start();
    ASSERT_EQ(window.StringGrid1->rowCount(), 1);
    // The setting S_DT1 gets the enciphered text "x", which is no time, so the server clock cannot
    // be worked out from it.
    fixture->open().exec(QStringLiteral("update %1 set c2='%2' where c1='S_DT1'").arg(db::SettingsTableName(), Encipher("x")));
    // PickerAction takes over the selected partner first; InsertRequest is then called directly so
    // that its result can be checked.
    window.PickerAction();
    clearDialogs();
    EXPECT_FALSE(window.InsertRequest());
    EXPECT_EQ(dialogs.texts(), QStringList{"Swap balance request was not created. Try again later"});
    EXPECT_TRUE(rows(QStringLiteral("select id from %1").arg(demo.state.DB.SBRequests)).isEmpty());
    window.close();
    // The window is a local object, so the test waits until none of its workers runs before
    // leaving the scope that destroys it.
    ASSERT_TRUE(waitUntil([&] { return window.runningWorkers() == 0; }));
}

// Without a selected partner (a grid the connection monitor or a refill
// left without one) "Can encash" stores nothing and its box shows the stored
// state again; the picker's command mails no code and adds nobody.
TEST_F(PartnerLinks, WithoutASelectedPartnerNothingIsStoredOrSent) {
    request(demo, alice, "Alice", false);
    const auto r = partners::RequestsForMe(alice.database.CON_4, tables(alice), code(alice));
    ASSERT_EQ(partners::Accept(alice.database.CON_4, tables(alice), r[0].id, code(alice), nullptr), partners::Status::Stored);
    fixture->setInvestorColumn("alice", "c138", Encipher("true"));
    // The list is filled from the stored links with the reader of the heartbeat, so grid and
    // database agree before the selection is taken away.
    demo.state.PartnerList.replace(heartbeat::readPartners(demo.database.CON_4, key(demo)));
    TForm93 window(demo.state, demo.database);
    int codes = 0;
    QStringList added;
    // Both callbacks only record their calls here: the counter shows whether a swap code would
    // have been sent, the list which codes were handed over to be added.
    window.openSwapCode = [&codes] { ++codes; };
    window.addDDPartner = [&added](const QString& code) { added << code; };
    window.show();
    ASSERT_EQ(window.StringGrid1->rowCount(), 1);
    ASSERT_FALSE(window.CheckBox3->isChecked());
    // The row stays in the grid, but there is no current cell any more. A handler that took the
    // current row without checking would work with row -1.
    window.StringGrid1->setCurrentCell(-1, -1);
    // The click switches the box on before the handler runs, so the window has to switch it off
    // again to match the stored "false".
    window.CheckBox3->click();
    EXPECT_FALSE(window.CheckBox3->isChecked());
    EXPECT_EQ(heartbeat::readPartners(demo.database.CON_4, key(demo)).value(0).can_encash, Encipher("false"));
    // The two picker modes exclude each other, so each pass sets one flag and clears the other
    // before Start fills the grid again. Start may select a row, hence the selection is removed
    // once more in each pass.
    for (const bool sb : {true, false}) {
        window.isSBRequest = sb ? 1 : 0;
        window.isDDRequest = sb ? 0 : 1;
        window.Start();
        ASSERT_EQ(window.StringGrid1->rowCount(), 1);
        window.StringGrid1->setCurrentCell(-1, -1);
        window.action().caption->click();
    }
    EXPECT_EQ(codes, 0);
    // The schema's insert is asked with no code and refuses it itself.
    EXPECT_EQ(added, QStringList{QString()});
    window.close();
    ASSERT_TRUE(waitUntil([&] { return window.runningWorkers() == 0; }));
}

TEST_F(PartnerLinks, SwapRequestChecksThePartnerAndBothPartiesActiveRequests) {
    const QString tr = Encipher("true");
    // This partner has two obstacles, a false second value and a block, but CheckPartner returns a
    // single reason. The block wins over the second value, and a missing swap balance in turn wins
    // over the block, as the next step shows.
    sbreq::RInvDetails partner{key(alice), Encipher("false"), tr, tr};
    EXPECT_EQ(sbreq::CheckPartner(partner, tr), sbreq::InsertStatus::Blocked);
    partner.SBisActive = Encipher("false");
    EXPECT_EQ(sbreq::CheckPartner(partner, tr), sbreq::InsertStatus::NoSwapBalance);
    // A code that belongs to no investor yields details without an active swap balance, so it is
    // refused by the same check and needs no special case.
    EXPECT_EQ(sbreq::CheckPartner(sbreq::InvestorDetails(demo.database.CON_4, demo.state.DB.Investors, "NOBODY"), tr),
              sbreq::InsertStatus::NoSwapBalance);
    // Stored means "nothing against it" here: CheckPartner gets no connection and writes nothing.
    EXPECT_EQ(sbreq::CheckPartner({key(alice), tr, Encipher("false"), tr}, tr), sbreq::InsertStatus::Stored);

    const QString table = demo.state.DB.SBRequests;
    // The first two fields are the requester's and the partner's login. With both equal the
    // request is refused as Self before any row exists.
    sbreq::NewSwapRequest r{key(demo), key(demo), "12.12.2026", "18:05:07", "20261212"};
    EXPECT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors, r), sbreq::InsertStatus::Self);
    r.partner = key(alice);
    qint64 id = 0;
    ASSERT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors, r, &id), sbreq::InsertStatus::Stored);
    const auto row = rows(QStringLiteral("select c1,c2,c3,c4,c5,c6,c13,c16,c17 from %1 where id=%2").arg(table).arg(id));
    ASSERT_EQ(row.size(), 1);
    // The logins in c1 and c2 and the compact day in c5 are stored in plain text; date, time and
    // status are enciphered. Comparing with Encipher(...) works because the same input gives the
    // same text each time.
    EXPECT_EQ(row[0].mid(0, 6), (QStringList{key(demo), key(alice), Encipher("12.12.2026"), Encipher("18:05:07"), "20261212",
                                             Encipher("pending")}));
    // c13 is a second, enciphered copy over both logins, the day and the already enciphered
    // status, joined without separators in exactly this order.
    EXPECT_EQ(row[0][6], Encipher(key(demo) + key(alice) + "20261212" + Encipher("pending")));
    // The full names are not part of NewSwapRequest. InsertRequest takes them from the investors
    // table, which is why it is given that table's name as well.
    EXPECT_EQ(Decipher(row[0][7]), "Demo Investor");
    EXPECT_EQ(Decipher(row[0][8]), "Alice Baker");
    // Alice is busy now, and so is Demo when Bob asks him.
    sbreq::NewSwapRequest again{key(bob), key(alice), "12.12.2026", "18:06:00", "20261212"};
    // An active request occupies both of its parties. Alice only received Demo's request, yet Bob
    // cannot ask her.
    EXPECT_EQ(sbreq::InsertRequest(bob.database.CON_4, table, bob.state.DB.Investors, again), sbreq::InsertStatus::PartnerBusy);
    // Now Demo asks Bob, who is free. The refusal comes from Demo's own pending request and
    // therefore reads OwnBusy instead of PartnerBusy.
    again.own = key(demo);
    again.partner = key(bob);
    EXPECT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors, again), sbreq::InsertStatus::OwnBusy);
    // A "done" request frees both.
    fixture->open().exec(QStringLiteral("update %1 set c6='%2'").arg(table, Encipher("done")));
    EXPECT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors, again), sbreq::InsertStatus::Stored);
}

TEST_F(PartnerLinks, WindowsLinkBothWaysAndTheReverseRequestIsAnsweredBothSided) {
    auto& dialogs = testing_support::fakes().dialogs;
    clearDialogs();
    TForm93 demoWindow(demo.state, demo.database);
    demoWindow.NewCard();
    demoWindow.Edit1->setText("Alice");
    demoWindow.Edit2->setText(code(alice));
    demoWindow.Insert();
    EXPECT_EQ(dialogs.texts().value(0), "New Quillmont partner request sended. Wait for confirmation.");

    // Alice accepts in her requests window and answers Yes: the reverse request
    // dialog opens with Demo's name and code, and she sends it.
    TForm138 aliceRequests(alice.state, alice.database);
    TForm92 aliceReverse(alice.state, alice.database);
    // Takes the place of the link between the two windows. The fields must be set before
    // ExecModal, because the dialog fills its edits from them when it is shown.
    aliceRequests.openReverseRequest = [&](const QString& name, const QString& c) {
        aliceReverse.bothside = 1;
        aliceReverse.e4 = name;
        aliceReverse.e5 = c;
        aliceReverse.c6 = alice.state.sc.snapshot()->FL;
        platform::ExecModal(&aliceReverse);
    };
    QStringList shownNames;
    // Plays Alice's part in the dialog: it records what the two edits show and presses Send. The
    // cast holds because the handler is looked up by the object name of TForm92.
    modal["Form92"] = [&](QDialog* d) {
        auto* w = static_cast<TForm92*>(d);
        w->show();
        shownNames << w->Edit4->text() << w->Edit5->text();
        w->SendEntry.caption->click();
        return 1;
    };
    QList<partners::Message> aliceSent;
    // The message is caught here instead of being stored, so its subject can be compared directly.
    aliceRequests.storeMessage = [&](const partners::Message& m) { aliceSent << m; };
    testing_support::asOpening([&] { return aliceRequests.FormShow(); });
    ASSERT_EQ(aliceRequests.StringGrid1->rowCount(), 1);
    clearDialogs();
    // Two answers are needed in this order: the first confirms the accept, the second agrees to
    // the mutual relationship and opens the reverse dialog.
    dialogs.answerNext(true);
    dialogs.answerNext(true);
    testing_support::handled([&] { return aliceRequests.Accept(); });
    ASSERT_EQ(aliceSent.size(), 1);
    EXPECT_EQ(aliceSent[0].subject, "Quillmont Partner request accepted");
    EXPECT_EQ(dialogs.questions().value(1), "You have confirmed a one-sided relationship. Do you want to activate it mutually?");
    // Name and code were recorded in that order, so index 1 is the code: the reverse request is
    // addressed to Demo.
    EXPECT_EQ(shownNames.value(1), code(demo));
    // At this point the relationship still has one direction. Alice's reverse request is stored,
    // but her own link appears only when Demo accepts it.
    EXPECT_EQ(heartbeat::readPartners(demo.database.CON_4, key(demo)).size(), 1);

    // Demo refreshes his requests for me, accepts the reverse request: both-sided, no question.
    demoWindow.RequestsForMeCard();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(demoWindow.StringGrid2->rowCount(), 1);
    EXPECT_EQ(demoWindow.StringGrid2->item(0, 8)->text(), code(alice));
    clearDialogs();
    // A single answer is enough. The window recognises the reverse request and reports the
    // both-sided relationship instead of asking a second time.
    dialogs.answerNext(true);
    testing_support::handled([&] { return demoWindow.Accept(); });
    EXPECT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.texts().contains("You have confirmed a both-sided relationship."));
    EXPECT_EQ(heartbeat::readPartners(alice.database.CON_4, key(alice)).size(), 1);
    EXPECT_TRUE(demoWindow.StringGrid2->isHidden());
    ASSERT_TRUE(waitUntil([&] { return demoWindow.runningWorkers() == 0; }));
}

TEST_F(PartnerLinks, SwapPickerListsActivePartnersAndStoresThePendingRequest) {
    auto& dialogs = testing_support::fakes().dialogs;
    const QString tr = Encipher("true");
    for (const Person* p : {&Alice(), &Bob()}) {
        // Both start with c33 and c138 set. The lines after the loop then change Bob and must stay
        // behind it, or the loop would set his c33 back to true.
        fixture->setInvestorColumn(p->login, "c33", tr);
        fixture->setInvestorColumn(p->login, "c138", tr);
    }
    fixture->setInvestorColumn("bob", "c52", tr);
    fixture->setInvestorColumn("bob", "c33", Encipher("false"));
    // Carol's code finds no investor, so the picker shows two of these three partners. They are
    // sorted by name, which puts Alice in row 0 and Bob in row 1 although Bob comes first in the
    // list.
    demo.state.PartnerList.replace(TPartnerList{{"7", Encipher("bob"), code(bob), key(demo), Encipher("false"), code(demo)},
                                                {"8", Encipher("Alice"), code(alice), key(demo), Encipher("false"), code(demo)},
                                                {"9", Encipher("Carol"), "NOBODY", key(demo), Encipher("false"), code(demo)}});
    TForm93 window(demo.state, demo.database);
    window.isSBRequest = 1;
    window.Start();
    EXPECT_EQ(window.action().caption->text(), "Send swap balance request");
    ASSERT_EQ(window.StringGrid1->rowCount(), 2);
    EXPECT_EQ(window.StringGrid1->item(0, 1)->text(), "Alice");

    // Bob: unverified and blocked with swap balance: only the blocked message.
    window.StringGrid1->selectRow(1);
    // The selection is taken over by PickerAction, so it has to be repeated after each change of
    // row; otherwise InsertRequest would still work with the previous partner.
    window.PickerAction();
    clearDialogs();
    EXPECT_FALSE(window.InsertRequest());
    EXPECT_EQ(dialogs.texts(), QStringList{"Investor is blocked. Can not continue"});
    window.StringGrid1->selectRow(0);
    window.PickerAction();
    clearDialogs();
    EXPECT_TRUE(window.InsertRequest());
    EXPECT_EQ(dialogs.texts(), QStringList{"Swap balance request sended"});
    const auto row = rows(QStringLiteral("select c1,c2,c6 from %1").arg(demo.state.DB.SBRequests));
    // One row after two attempts: the refused request to Bob has left nothing behind.
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0], (QStringList{key(demo), key(alice), Encipher("pending")}));
    ASSERT_TRUE(waitUntil([&] { return window.runningWorkers() == 0; }));
}

// Works on plain lists without a database, hence TEST and not the fixture. An address is offered
// when its symbol is a withdrawable coin and its text contains neither of the two markers; order
// and repeated symbols are kept.
TEST(PartnerAddresses, OnlyWithdrawableCryptoAddressesWithoutBrandMarkers) {
    TAddresses addresses;
    // Each entry covers one case: EUR and USD are listed as withdrawable but are no coins, "xrp"
    // differs in case from "XRP", ETH and LTC carry a marker, DOGE is not withdrawable, and BTC
    // comes twice.
    for (const auto& [symbol, address] : QList<QPair<QString, QString>>{{"BTC", "bc1-p1"}, {"EUR", "AT11"}, {"USD", "US22"},
                                                                       {"xrp", "rP1"}, {"ETH", "0xQMBRAND1"}, {"LTC", "ltc-QMRX"},
                                                                       {"DOGE", "D1"}, {"BTC", "bc1-p2"}})
        addresses.Add(TAddress{symbol, "PROVISIONED", address, {}});
    TCurrencies withdrawable;
    for (const char* s : {"BTC", "EUR", "USD", "XRP", "ETH", "LTC"}) {
        TCurrency c;
        c.Symbol = QString::fromLatin1(s);
        c.CoinType = QStringLiteral("BITCOIN");
        withdrawable.Add(c);
    }
    const auto offered = [&](const QString& brand, const QString& marker) {
        QStringList out;
        for (const TAddress& a : partners::OfferedAddresses(addresses, withdrawable, brand, marker))
            out << a.currencySymbol + QLatin1Char(' ') + a.cryptoAddress;
        return out;
    };
    EXPECT_EQ(offered("QMBRAND", "QMRX"), (QStringList{"BTC bc1-p1", "xrp rP1", "BTC bc1-p2"}));
    // Empty markers switch the filter off. A plain search would drop each address instead, because
    // any text contains the empty one.
    EXPECT_EQ(offered("", ""), (QStringList{"BTC bc1-p1", "xrp rP1", "ETH 0xQMBRAND1", "LTC ltc-QMRX", "BTC bc1-p2"}));
    // A coin whose type the list lacks, or one that needs a tag given without
    // it, is no whole identity: not offered.
    withdrawable.Items().removeIf([](const TCurrency& c) { return c.Symbol == QLatin1String("LTC") || c.Symbol == QLatin1String("XRP"); });
    // LTC returns without a coin type, and XRP with a type that contains MEMO while its address
    // has no tag.
    TCurrency ltc;
    ltc.Symbol = QStringLiteral("LTC");
    withdrawable.Add(ltc);
    TCurrency xrp = ltc;
    xrp.Symbol = QStringLiteral("XRP");
    xrp.CoinType = QStringLiteral("RIPPLE_MEMO");
    withdrawable.Add(xrp);
    // Three remain: both BTC addresses and ETH. LTC falls out for its missing type and XRP for its
    // missing tag, since the last argument names MEMO as the mark of types that need one.
    EXPECT_EQ(partners::OfferedAddresses(addresses, withdrawable, {}, {}, {QStringLiteral("MEMO"), {}, {}}).size(), 3);
}

TEST_F(PartnerLinks, DetailsShowTheLastSelectedPartnersAddresses) {
    for (const Person* p : {&Alice(), &Bob()}) {
        // Key and secret are wrapped with the prefix from the partner's own c69, so each partner
        // needs his own value here. With them the window can ask the exchange for his addresses.
        const QString prefix = fixture->investorColumns(p->login, "c69").value(0);
        fixture->setInvestorColumn(p->login, "c168", WrapKey(prefix, p->key));
        fixture->setInvestorColumn(p->login, "c169", WrapKey(prefix, p->secret));
    }
    // Only Bob gets an address and only Alice has the encash flag, so a late answer for Alice that
    // overwrote the panel would be noticed.
    sandbox->exchange().addAddress(Bob().key, "BTC", "bc1-bob");
    demo.state.PartnerList.replace(TPartnerList{{"1", Encipher("Alice"), code(alice), key(demo), Encipher("true"), code(demo)},
                                                {"2", Encipher("Bob"), code(bob), key(demo), Encipher("false"), code(demo)}});
    TForm93 window(demo.state, demo.database);
    window.Start();
    ASSERT_EQ(window.StringGrid1->rowCount(), 2);
    // Quick clicks: Alice, Bob, Alice, Bob; the panel ends on Bob.
    for (int i = 0; i < 4; ++i) {
        // i % 2 selects rows 0, 1, 0, 1. The clicks do not wait for the address reads in between,
        // so several may be under way when the last one chooses Bob.
        window.StringGrid1->selectRow(i % 2);
        testing_support::handled([&] { return window.StringGrid1Click(); });
    }
    ASSERT_TRUE(waitUntil([&] { return window.runningWorkers() == 0; }));
    // A finished worker may have left its result in the event queue. Processing it here brings the
    // panel up to date before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Edit3->text(), code(bob));
    EXPECT_FALSE(window.CheckBox3->isChecked());
    EXPECT_EQ(window.ComboBox1->count(), 1);
    EXPECT_EQ(window.ComboBox1->currentText(), "BTC");
    EXPECT_EQ(window.Edit4->text(), "bc1-bob");
    // Copying marks the address and leaves the mark of the code hidden, so the user sees which of
    // the two is on the clipboard.
    window.CopyAddress->click();
    EXPECT_FALSE(window.AddressMark->isHidden());
    EXPECT_TRUE(window.CodeMark->isHidden());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bc1-bob");
}

// A partner's addresses the exchange does not give are no partner without
// addresses: none is offered, the note says so; chosen again, they show.
TEST_F(PartnerLinks, DetailsSayWhenThePartnersAddressesCannotBeRead) {
    const QString prefix = fixture->investorColumns(Bob().login, "c69").value(0);
    fixture->setInvestorColumn(Bob().login, "c168", WrapKey(prefix, Bob().key));
    fixture->setInvestorColumn(Bob().login, "c169", WrapKey(prefix, Bob().secret));
    sandbox->exchange().addAddress(Bob().key, "BTC", "bc1-bob");
    demo.state.PartnerList.replace(TPartnerList{{"2", Encipher("Bob"), code(bob), key(demo), Encipher("false"), code(demo)}});
    TForm93 window(demo.state, demo.database);
    window.Start();
    ASSERT_EQ(window.StringGrid1->rowCount(), 1);
    // The trap answers with status 500, and only for GET requests on the path it is set to.
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    // Chooses Bob and waits until the panel has settled. It is used before and after the trap is
    // removed, so both passes run through the same steps.
    const auto chooseBob = [&] {
        window.StringGrid1->selectRow(0);
        testing_support::handled([&] { return window.StringGrid1Click(); });
        EXPECT_TRUE(waitUntil([&] { return window.runningWorkers() == 0; }));
        QCoreApplication::processEvents();
    };
    // The panel needs both answers, the addresses and the currencies they are filtered by. If
    // either is missing it cannot tell what to offer, so each failure must lead to the note.
    for (const char* endpoint : {"addresses", "currencies"}) {
        SCOPED_TRACE(endpoint);
        sandbox->setTrap(sandbox->path(QString::fromLatin1(endpoint)), fails);
        chooseBob();
        // The code comes from the client's own partner list, so it is shown even when the exchange
        // fails.
        EXPECT_EQ(window.Edit3->text(), code(bob));
        EXPECT_TRUE(window.AddressPanel->isHidden());
        EXPECT_EQ(window.Edit4->text(), QString());
        EXPECT_FALSE(window.addressesNote->isHidden());
        EXPECT_EQ(window.addressesNote->text(), "The partner's deposit addresses could not be read.");
        // Choosing the same partner again must start a new read. The earlier failure is not kept,
        // and the note gives way to the addresses.
        sandbox->clearTraps();
        chooseBob();
        EXPECT_TRUE(window.addressesNote->isHidden());
        EXPECT_FALSE(window.AddressPanel->isHidden());
        EXPECT_EQ(window.ComboBox1->currentText(), "BTC");
        EXPECT_EQ(window.Edit4->text(), "bc1-bob");
    }
}

TEST_F(PartnerLinks, SwapPanelFollowsBothPartiesThroughTheConfirmationsToReady) {
    const QString table = demo.state.DB.SBRequests;
    // The request is read again at each call, so a check sees what the other client has written in
    // the meantime. LookOf also gets the login, because one row looks different to requester and
    // recipient.
    auto load = [&](Client& c) { return sbreq::Load_SBRequest(c.database.CON_4, table, key(c)); };
    auto look = [&](Client& c) { return sbreq::LookOf(load(c), key(c)); };
    EXPECT_EQ(look(demo).title, "Swap balance [no request]");
    EXPECT_TRUE(look(demo).newRequest);
    EXPECT_TRUE(look(demo).confirmMineMarker);

    qint64 id = 0;
    ASSERT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors,
                                   {key(demo), key(alice), "12.12.2026", "18:05:07", "20261212"}, &id),
              sbreq::InsertStatus::Stored);
    const QString sid = QString::number(id);
    // Pending: only the recipient may confirm the request.
    EXPECT_FALSE(look(demo).confirmRequest);
    EXPECT_TRUE(look(alice).confirmRequest);
    EXPECT_TRUE(look(alice).confirmRequestMarker);
    EXPECT_FALSE(look(alice).requestConfirmed);
    EXPECT_EQ(sbreq::ConfirmPartnerRefusal(load(demo), sbreq::Role::Requester), "Request is not in confirmation mode");
    // RequestConfirm accepts only the recipient's login. Demo sent the request, so his attempt
    // matches no row and leaves it pending.
    EXPECT_EQ(sbreq::RequestConfirm(demo.database.CON_4, table, sid, key(demo)), sbreq::Status::Changed);
    ASSERT_EQ(sbreq::RequestConfirm(alice.database.CON_4, table, sid, key(alice)), sbreq::Status::Stored);
    EXPECT_TRUE(look(demo).partnerBalance);
    EXPECT_TRUE(look(demo).requestConfirmed);

    // Writes a confirmation column directly, as if the client concerned had finished that step, so
    // the rules can be checked one flag at a time.
    auto flag = [&](const char* column) {
        fixture->open().exec(QStringLiteral("update %1 set %2='%3' where id=%4").arg(table, QString::fromLatin1(column), Encipher("true")).arg(id));
    };
    // The refusals follow a fixed order: first the request's state, then one's own confirmation,
    // then the partner's. An empty text means the partner's account may be checked.
    EXPECT_EQ(sbreq::ConfirmPartnerRefusal(load(demo), sbreq::Role::Requester), "Please, confirm Your account balance first");
    flag("c7");  // demo's own
    EXPECT_EQ(sbreq::ConfirmPartnerRefusal(load(demo), sbreq::Role::Requester),
              "Please, wait for Quillmont partner account confirmation first");
    EXPECT_FALSE(look(demo).confirmMine);
    EXPECT_TRUE(look(demo).myOwn);
    EXPECT_TRUE(look(alice).partnersOwn);
    flag("c11");  // alice's own
    EXPECT_TRUE(sbreq::ConfirmPartnerRefusal(load(demo), sbreq::Role::Requester).isEmpty());
    flag("c10");  // demo checked alice
    EXPECT_TRUE(look(alice).partnersCheckOfMe);
    // Three of the four confirmations are there: c7, c11 and c10. MarkReady checks the stored row
    // itself, so even a call made too early changes nothing.
    EXPECT_FALSE(sbreq::ReadyDue(load(demo)));
    EXPECT_EQ(sbreq::MarkReady(demo.database.CON_4, table, sid, demo.state.sc.snapshot()->TR), sbreq::Status::Changed);
    flag("c8");  // alice checked demo: the fourth
    ASSERT_TRUE(sbreq::ReadyDue(load(alice)));
    EXPECT_EQ(sbreq::MarkReady(alice.database.CON_4, table, sid, alice.state.sc.snapshot()->TR), sbreq::Status::Stored);
    // The other client sees it ready and writes nothing.
    EXPECT_FALSE(sbreq::ReadyDue(load(demo)));
    // The request has left the confirmation state, so this second write matches no row. Whichever
    // client comes first writes "ready", and the other just shows it.
    EXPECT_EQ(sbreq::MarkReady(demo.database.CON_4, table, sid, demo.state.sc.snapshot()->TR), sbreq::Status::Changed);
    EXPECT_EQ(look(demo).title, "Swap balance [waiting for realisation]");
    EXPECT_FALSE(look(demo).cancel);
    const auto row = rows(QStringLiteral("select c6,c9,c12 from %1 where id=%2").arg(table).arg(id));
    // The flags c9 and c12 were not set by the steps above; MarkReady writes them together with
    // the status.
    EXPECT_EQ(row.value(0), (QStringList{Encipher("ready"), Encipher("true"), Encipher("true")}));
    // Even with a freshly read request and a rightful party, a ready request can no longer be
    // cancelled.
    EXPECT_EQ(sbreq::Cancel(demo.database.CON_4, table, load(demo), key(demo)), sbreq::Status::Changed);
}

TEST_F(PartnerLinks, SwapCancelNeedsAPartyAndAnOpenState) {
    const QString table = demo.state.DB.SBRequests;
    qint64 id = 0;
    ASSERT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors,
                                   {key(demo), key(alice), "12.12.2026", "18:05:07", "20261212"}, &id),
              sbreq::InsertStatus::Stored);
    const auto load = [&](Client& c) { return sbreq::Load_SBRequest(c.database.CON_4, table, key(c)); };
    const sbreq::RRequest pending = load(alice);
    // Bob passes the very same request, but his login is neither c1 nor c2, so nothing is deleted.
    // Alice may cancel although Demo sent it.
    EXPECT_EQ(sbreq::Cancel(bob.database.CON_4, table, pending, key(bob)), sbreq::Status::Changed);
    EXPECT_EQ(sbreq::Cancel(alice.database.CON_4, table, pending, key(alice)), sbreq::Status::Stored);
    // A new request between the same two is accepted because the cancelled one is gone and no
    // longer occupies them.
    ASSERT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors,
                                   {key(demo), key(alice), "12.12.2026", "18:05:07", "20261212"}, &id),
              sbreq::InsertStatus::Stored);
    const sbreq::RRequest shownPending = load(demo);
    ASSERT_EQ(sbreq::RequestConfirm(alice.database.CON_4, table, QString::number(id), key(alice)), sbreq::Status::Stored);
    // The request shown "pending" moved on: a cancel of what was shown deletes nothing.
    EXPECT_EQ(sbreq::Cancel(demo.database.CON_4, table, shownPending, key(demo)), sbreq::Status::Changed);
    // Read again, the request carries its present state, and the cancel goes through: confirmation
    // by the partner does not yet bind either side.
    EXPECT_EQ(sbreq::Cancel(demo.database.CON_4, table, load(demo), key(demo)), sbreq::Status::Stored);
    EXPECT_FALSE(sbreq::Load_SBRequest(demo.database.CON_4, table, key(demo)).found);
    // The history keeps "done" requests and none of the cancelled ones.
    ASSERT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors,
                                   {key(demo), key(alice), "13.12.2026", "09:00:00", "20261213"}, &id),
              sbreq::InsertStatus::Stored);
    fixture->open().exec(QStringLiteral("update %1 set c6='%2' where id=%3").arg(table, Encipher("done")).arg(id));
    // The history is opened by Alice, who was the recipient, so it lists requests of both roles.
    // Of the three requests made here only the one that reached "done" is left.
    TForm117 history(alice.state, alice.database);
    testing_support::asOpening([&] { return history.FormShow(); });
    ASSERT_EQ(history.StringGrid1->rowCount(), 1);
    EXPECT_EQ(history.StringGrid1->item(0, 0)->text(), "Demo Investor");
    EXPECT_EQ(history.StringGrid1->item(0, 1)->text(), "Alice Baker");
    EXPECT_EQ(history.StringGrid1->item(0, 2)->text(), "13.12.2026 09:00:00");
    EXPECT_EQ(history.StringGrid1->item(0, 3)->text(), "done");
}

TEST_F(PartnerLinks, SwapToolbarCaptionsAreShownWhole) {
    TForm109 panel(demo.state, demo.database);
    // The window must be shown first, because the captions get their final width and height with
    // its layout.
    panel.show();
    ASSERT_EQ(panel.commands.entries.size(), 9);
    for (const platform::MenuEntry& e : panel.commands.entries) {
        SCOPED_TRACE(e.caption->text().toStdString());
        // No caption needs more height than it got, nor more than two lines.
        const int needed = e.caption->heightForWidth(e.caption->width());
        EXPECT_LE(needed, e.caption->height());
        // The limit is two text lines plus the margin above and below, with 2 pixels allowed for
        // rounding.
        EXPECT_LE(needed, 2 * e.caption->fontMetrics().lineSpacing() + 2 * e.caption->margin() + 2);
    }
    testing_support::handled([&] { return panel.CloseCommand(); });
}

TEST_F(PartnerLinks, SwapToolbarsOfBothClientsShowTheRequestAndOnlyOneWritesReady) {
    const QString table = demo.state.DB.SBRequests;
    TForm109 demoPanel(demo.state, demo.database);
    TForm109 alicePanel(alice.state, alice.database);
    // The timer's handler is called directly, so the test need not wait for an interval to pass.
    testing_support::asOpening([&] { return demoPanel.Timer1Timer(); });
    EXPECT_EQ(demoPanel.Title->text(), "Swap balance [no request]");
    qint64 id = 0;
    ASSERT_EQ(sbreq::InsertRequest(demo.database.CON_4, table, demo.state.DB.Investors,
                                   {key(demo), key(alice), "12.12.2026", "18:05:07", "20261212"}, &id),
              sbreq::InsertStatus::Stored);
    testing_support::asOpening([&] { return demoPanel.Timer1Timer(); });
    testing_support::asOpening([&] { return alicePanel.Timer1Timer(); });
    EXPECT_EQ(demoPanel.Title->text(), "Swap balance [new request]");
    EXPECT_EQ(demoPanel.id_glob, QString::number(id));
    EXPECT_FALSE(demoPanel.look().confirmRequest);
    EXPECT_TRUE(alicePanel.look().confirmRequest);

    // "Confirm my balance": not yet in confirmation mode, then the account reads.
    clearDialogs();
    demoPanel.ConfirmMyBalance();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"Request is not in confirmation mode"});
    ASSERT_EQ(sbreq::RequestConfirm(alice.database.CON_4, table, QString::number(id), key(alice)), sbreq::Status::Stored);
    int statements = 0;
    demoPanel.showOwnStatement = [&](const sbreq::RRequest&) { ++statements; };
    // An optional count: a number is the count of open entries, an empty optional means it could
    // not be read.
    demoPanel.openDeposits = [] { return std::optional<int>(2); };
    demoPanel.openWithdrawals = [] { return std::optional<int>(1); };
    // The panel still shows it "pending": nothing is read, and the panel then shows it as it stands.
    clearDialogs();
    demoPanel.ConfirmMyBalance();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"The request has changed meanwhile. Nothing was confirmed"});
    // The refused press has read the request again, so the panel now shows the confirmation state
    // and the next press gets as far as the account checks.
    EXPECT_TRUE(demoPanel.look().partnerBalance);
    clearDialogs();
    demoPanel.ConfirmMyBalance();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              (QStringList{"You have open deposits. Can not continue", "You have open withdrawals. Can not continue"}));
    // An unread count is not taken as zero: although there are no open withdrawals, no statement
    // is shown until the deposits are known as well.
    demoPanel.openDeposits = [] { return std::optional<int>(); };
    demoPanel.openWithdrawals = [] { return std::optional<int>(0); };
    demoPanel.ConfirmMyBalance();
    EXPECT_EQ(statements, 0);
    demoPanel.openDeposits = [] { return std::optional<int>(0); };
    demoPanel.ConfirmMyBalance();
    EXPECT_EQ(statements, 1);

    // With these four flags set the request is due to become ready, and the first panel that looks
    // at it writes the status.
    for (const char* column : {"c7", "c8", "c10", "c11"})
        fixture->open().exec(QStringLiteral("update %1 set %2='%3' where id=%4").arg(table, QString::fromLatin1(column), Encipher("true")).arg(id));
    int closed = 0;
    // Both panels share one counter, so it shows that the account windows are closed by the client
    // that wrote "ready" and not again by the one that finds it written.
    alicePanel.closeAccountWindows = [&] { ++closed; };
    demoPanel.closeAccountWindows = [&] { ++closed; };
    // Alice's by the timer's pass: its read off the window thread writes it, its answer closes the account windows.
    alicePanel.followPass();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(alicePanel.Title->text(), "Swap balance [waiting for realisation]");
    testing_support::asOpening([&] { return demoPanel.Timer1Timer(); });
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(demoPanel.Title->text(), "Swap balance [waiting for realisation]");
    EXPECT_FALSE(demoPanel.look().cancel);
    clearDialogs();
    demoPanel.MyBalance();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"Swap balance is ready for execute. Open balance preview later"});
}

} // namespace
} // namespace ddtest
