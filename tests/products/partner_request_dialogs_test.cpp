// The small dialogs of the partner and swap-balance requests: the mutual
// partner request (prefill, refusals, bound values) and the recipient's
// confirmation of a swap-balance request behind the code window.
#include "dd_fixture.h"

#include "products/new_partner_request_window.h"
#include "products/partners_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_request_confirmation_window.h"
#include "products/swap_request_details_window.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

namespace ddtest {

using testing_support::fakes;

// Adds one helper to the shared fixture: a reader that the partner request test uses to compare
// stored rows column by column. The swap test queries its own table instead.
class PartnerRequestDialogs : public DDFixture {
protected:
    // Rows come back in id order, so last() is the newest request, and comparing the full list
    // also proves that nothing extra was written.
    QList<QStringList> requestRows() {
        return rows(QStringLiteral("select c1,c2,c3,c4,c5,c6 from %1 order by id").arg(alice.state.DB.PartnersRequests));
    }
};

TEST_F(PartnerRequestDialogs, MutualRequestIsPrefilledAndStoresItsValuesAsTyped) {
    TForm93 partnersWindow;
    TForm92 w(alice.state, alice.database);
    w.Form93 = &partnersWindow;
    const QString FL = alice.state.sc.snapshot()->FL;
    const QString TR = alice.state.sc.snapshot()->TR;
    // The prefill is handed over in fields before show(), which copies e4 and e5 into the boxes.
    // After sending, bothside is back to 0, which is why the second show() further down starts
    // with empty boxes.
    w.bothside = 1;
    w.e4 = QStringLiteral("Demo Investor");
    w.e5 = QStringLiteral("DEMO0001");
    w.c6 = FL;
    w.show();
    EXPECT_EQ(w.Edit4->text(), "Demo Investor");
    EXPECT_EQ(w.Edit5->text(), "DEMO0001");
    EXPECT_TRUE(w.Label2->isHidden());
    w.SendEntry.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"New Quillmont partner request sended. Wait for confirmation."});
    // The name is stored enciphered and the partner's code as typed. c4 follows the check box,
    // unticked here and therefore FL, while c6 carries the window's own c6 value set above.
    EXPECT_EQ(requestRows(), (QList<QStringList>{{Encipher("Demo Investor"), "DEMO0001", login(Alice()), FL, "ALICE001", FL}}));
    EXPECT_EQ(partnersWindow.startCount, 1);
    EXPECT_EQ(w.bothside, 0);
    EXPECT_FALSE(w.isVisible());

    // Opened again without a prefill: both boxes empty.
    w.c6 = QString();
    w.show();
    EXPECT_TRUE(w.Edit4->text().isEmpty());
    EXPECT_TRUE(w.Edit5->text().isEmpty());
    // The code is looked up before the refusals, which then come in their order.
    const QString wrong = QStringLiteral("Can not insert new Quillmont partner. Wrong referal code");
    struct Refusal {
        const char *name, *code;
        TForm92::SendStatus status;
        QStringList messages;
    } refusals[] = {
        {"", "BOB00001", TForm92::SendStatus::EmptyField, {"Name can not be empty"}},
        {"", "NOPE0001", TForm92::SendStatus::EmptyField, {"Name can not be empty", wrong}},
        {"Nobody", "NOPE' OR '1'='1", TForm92::SendStatus::UnknownCode, {wrong}},
    };
    // Insert() is called directly so that its status can be compared along with the messages. When
    // several refusals apply, the status names the empty field: the second case shows two messages
    // but returns EmptyField. The third code would match some row if its quotes reached the SQL
    // text, so UnknownCode shows that it is treated as plain data.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.code);
        fakes().dialogs.clear();
        w.Edit4->setText(QString::fromLatin1(r.name));
        w.Edit5->setText(QString::fromLatin1(r.code));
        EXPECT_EQ(w.Insert(), r.status);
        EXPECT_EQ(fakes().dialogs.texts(), r.messages);
    }
    EXPECT_EQ(requestRows().size(), 1);

    // A code holding a quote is a value like any other; "Can encash" warns.
    Person quoted = Bob();
    quoted.login = "obrien";
    quoted.code = "O'BRIEN1";
    addInvestor(quoted);
    // Clicking the caption ticks the box next to it and reveals the Label2 warning. The ticked box
    // is what turns c4 into TR in the row checked below.
    w.Label3->click();
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.Label2->isHidden());
    w.Edit4->setText(QStringLiteral("Pat O'Brien"));
    w.Edit5->setText(QStringLiteral("O'BRIEN1"));
    EXPECT_EQ(w.Insert(), TForm92::SendStatus::Stored);
    EXPECT_EQ(requestRows().last(),
              (QStringList{Encipher("Pat O'Brien"), "O'BRIEN1", login(Alice()), TR, "ALICE001", ""}));

    // Offline nothing is written, and the investor is told.
    w.show();
    w.Edit4->setText(QStringLiteral("Demo"));
    w.Edit5->setText(QStringLiteral("DEMO0001"));
    fakes().internet.setOnline(false);
    EXPECT_EQ(w.Insert(), TForm92::SendStatus::NoConnection);
    fakes().internet.setOnline(true);
    // Two rows are the mutual request and the one with the quoted code; the offline attempt added
    // none.
    EXPECT_EQ(requestRows().size(), 2);
}

TEST_F(PartnerRequestDialogs, BoxesRefuse256CharactersWhereverTheyComeFrom) {
    TForm92 w(alice.state, alice.database);
    w.show();
    // The same limit is tested by two routes, a paste of 300 characters through the icon and text
    // set directly. 255 is the last accepted length.
    QGuiApplication::clipboard()->setText(QString(300, QLatin1Char('x')));
    w.Image1->click();
    EXPECT_TRUE(w.Edit4->text().isEmpty());
    w.Edit5->setText(QString(255, QLatin1Char('y')));
    EXPECT_EQ(w.Edit5->text().size(), 255);
    w.Edit5->setText(QString(256, QLatin1Char('y')));
    // The box held 255 characters a moment ago. Text that is too long empties it, so the value is
    // neither cut to 255 nor put back to the earlier one.
    EXPECT_TRUE(w.Edit5->text().isEmpty());
    EXPECT_EQ(fakes().dialogs.texts(), (QStringList{"Max 255 characters", "Max 255 characters"}));
    w.close();
}

TEST_F(PartnerRequestDialogs, SwapConfirmationMovesOnlyTheRecipientsPendingRequestAfterTheCode) {
    const QString table = alice.state.DB.SBRequests;
    // Writes a request row with enciphered flags and returns its id. max(id) is the new row only
    // because nothing else inserts into the table between the two statements.
    auto insert = [&](const Person& from, const Person& to, const char* state) {
        fixture->open().exec(QStringLiteral("insert into %1 (c1,c2,c5,c6,c7,c11) values ('%2','%3',0,'%4','%5','%6')")
                                 .arg(table, login(from), login(to), Encipher(state), Encipher("true"), Encipher("false")));
        return rows(QStringLiteral("select max(id) from %1").arg(table)).first().value(0);
    };
    const QString id = insert(Demo(), Alice(), "pending");
    auto stateOf = [&](const QString& rowId) {
        return Decipher(rows(QStringLiteral("select c6 from %1 where id=%2").arg(table, rowId)).first().value(0));
    };

    TForm110 details;
    TForm109 toolbar(alice.state, alice.database);
    toolbar.Form110 = &details;
    // The toolbar looks up the pending request addressed to its investor, then fills id_glob, its
    // request record and the labels of the details window, which the next checks read.
    testing_support::asOpening([&] { return toolbar.Timer1Timer(); });
    EXPECT_EQ(toolbar.id_glob, id);
    EXPECT_EQ(toolbar.request.from, login(Demo()));
    EXPECT_EQ(toolbar.request.Account1_L1control, "true");
    EXPECT_EQ(details.Label6->text(), "Demo Investor");
    EXPECT_EQ(details.Label7->text(), "Alice Baker");
    EXPECT_EQ(details.Label10->text(), "pending");

    TForm52 codeWindow(alice.state, alice.database);
    TForm111 w;
    w.Form109 = &toolbar;
    w.Form52 = &codeWindow;
    // Stands in for the mail: the code is put straight into the state, and the same six digits are
    // pressed on the code window below.
    w.sendCodeMail = [this] { alice.state.Code2.replace(QStringLiteral("731904")); };
    // The code window knows the operation just by the key SB2 and runs this callback once code and
    // password are accepted. The callback holds w by reference, so it must not run after w is
    // gone.
    confirmation::RegisterOperation(QStringLiteral("SB2"), {[&w] { w.RequestConfirm(); }, {}, {}});
    w.request = toolbar.request;  // as "Confirm request" opens it
    // The first round closes the window with the box ticked. The second proves that show() starts
    // again with Continue disabled, and it leaves the box ticked for the click that follows.
    for (int round = 0; round < 2; ++round) {
        w.show();
        EXPECT_FALSE(w.ContinueEntry.isEnabled());
        w.Label1->click();
        EXPECT_TRUE(w.ContinueEntry.isEnabled());
        w.CheckBox1->setChecked(false);
        EXPECT_FALSE(w.ContinueEntry.isEnabled());
        w.CheckBox1->setChecked(true);
        if (round == 0) w.close();
    }
    w.ContinueEntry.caption->click();
    ASSERT_TRUE(codeWindow.isVisible());
    EXPECT_EQ(codeWindow.toOpen, "SB2");
    EXPECT_TRUE(w.isVisible());
    // Opening the code window changes nothing yet; the row moves on only after the digits and the
    // password have been entered.
    EXPECT_EQ(stateOf(id), "pending");
    for (const QChar d : QStringLiteral("731904")) codeWindow.pressDigit(d.digitValue());
    codeWindow.setPassword(secondaryPassword(Alice()));
    ASSERT_TRUE(waitUntil([&] { return stateOf(id) == "for_confirm"; }));
    EXPECT_EQ(fakes().dialogs.texts().last(), "Request accepted");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(details.Label10->text(), "for_confirm");

    // Not again, and never by the requester.
    EXPECT_EQ(w.RequestConfirm(), sbreq::Status::Changed);
    const QString own = insert(Demo(), Alice(), "pending");
    TForm109 demoToolbar(demo.state, demo.database);
    testing_support::asOpening([&] { return demoToolbar.Timer1Timer(); });
    // The requester's own toolbar also picks up the pending request. That gives the confirmation
    // window a complete, current record, so the refusal below is due to who is asking and not to
    // missing data.
    EXPECT_EQ(demoToolbar.id_glob, own);
    w.Form109 = &demoToolbar;
    w.request = demoToolbar.request;
    EXPECT_EQ(w.RequestConfirm(), sbreq::Status::Changed);
    EXPECT_EQ(stateOf(own), "pending");
}

} // namespace ddtest
