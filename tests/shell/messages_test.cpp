// Messages and support tickets: a support ticket with its acknowledgement, a
// partner message and its reply, closing a ticket with a rating, notice
// copies in the received list, the unread badge against the lists, and the
// attachment rules.
#include "core/mail.h"
#include "core/memo_text.h"
#include "core/message_store.h"
#include "shell/heartbeat.h"
#include "shell/login_flow.h"
#include "shell/message_editor_window.h"
#include "shell/message_preview_window.h"
#include "shell/messages.h"
#include "shell/messages_window.h"

#include "hub_fixture.h"
#include "support/client_context.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSqlError>
#include <QTemporaryDir>

namespace messagestests {

using hubtest::HubFixture;
using hubtest::waitUntil;
using messages::Mode;

class Messages : public HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        MailTransport t;
        t.outboxDir = files.filePath(QStringLiteral("outbox"));
        mailer.setTransport(t);
        mailer.setHooks(login::ProgramMailHooks(state, database));
        login::SetMailSender(&mailer);
        state.Options.update([](ROptions& o) {
            o.ml = Encipher(QStringLiteral("service@example.test"));
            o.MaxFileSize = *Decimal::parse(u"1");
        });
        state.Investor.update([](RInvestor& r) { r.Mail = Encipher(QStringLiteral("jana@example.test")); });
        // A partner: an investor row found by the partner's referral code.
        exec(QStringLiteral("insert into %1 (c1,c3,c4,c54,c89) values (?,?,?,?,?)").arg(table("Investors")),
             {investor::loginKey(QStringLiteral("petr")), Encipher(QStringLiteral("Petr")), Encipher(QStringLiteral("Dvorak")),
              Encipher(QStringLiteral("9")), QStringLiteral("PET00009")});
        state.PartnerList.replace({RPartner1{QStringLiteral("1"), Encipher(QStringLiteral("Petr D.")),
                                             QStringLiteral("PET00009"), investor::loginKey(QStringLiteral("payer")), {}, {}}});
        registerMessagesWindows(forms, database);
        w = forms.get<TForm34>();
        me = investor::investorKey(*state.Investor.snapshot());
        partnerKey = Encipher(QStringLiteral("9_petr"));
    }
    void TearDown() override {
        login::SetMailSender(nullptr);
        waitUntil([&] { return state.PocetVlaken.load() == 0; }, 10000);
        HubFixture::TearDown();
    }

    static QString table(const char* logical) { return db::Schema::physicalName(QString::fromLatin1(logical)); }
    void exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(fixture->open());
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << " " << q.lastError().text().toStdString();
    }
    QList<messages::MessageRow> list(Mode mode, bool onlyOpen = false) {
        return messages::loadList(database.CON_4, mode, onlyOpen, me, state.sc.snapshot()->TR);
    }
    // Sends from the editor as the messages window opens it.
    messages::SendStatus send(int recipient, const QString& subject, const QString& text) {
        TForm57* e = w->Editor;
        testing_support::asOpening([&] { return e->FormShow(); });
        e->ComboBox1->setCurrentIndex(recipient);
        e->Edit1->setText(subject);
        e->Memo1->setPlainText(text);
        return e->Send();
    }
    int mails() const {
        return QDir(files.filePath(QStringLiteral("outbox"))).entryList({QStringLiteral("*.eml")}, QDir::Files).size();
    }
    int unreadListed() {
        int n = 0;
        const QString tr = state.sc.snapshot()->TR;
        for (Mode m : {Mode::Received, Mode::SupportCenter})
            for (const auto& r : list(m))
                if (r.c12 == tr && r.c2 == me) ++n;
        return n;
    }

    QTemporaryDir files;
    TForm3 mailer;
    TForm34* w = nullptr;
    QString me, partnerKey;
};

// Every command shows its picture beside its caption, on one line.
TEST_F(Messages, CommandPicturesStandBesideTheirCaptions) {
    w->resize(1100, 680);
    w->show();
    QCoreApplication::processEvents();
    int checked = 0;
    for (platform::ClickLabel* caption : w->findChildren<platform::ClickLabel*>()) {
        auto* picture = w->findChild<QWidget*>(QStringLiteral("Icon") + caption->objectName());
        if (!picture || !picture->isVisible() || !caption->isVisible()) continue;
        const QRect p(picture->mapTo(w, QPoint(0, 0)), picture->size());
        const QRect c(caption->mapTo(w, QPoint(0, 0)), caption->size());
        EXPECT_LT(std::abs(p.center().y() - c.center().y()), 6) << caption->objectName().toStdString();
        EXPECT_LE(p.right(), c.left()) << caption->objectName().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

TEST_F(Messages, SupportTicketIsStoredAcknowledgedAndListedUnderSupportCenter) {
    w->show();
    EXPECT_EQ(send(0, QStringLiteral("Cannot withdraw"), QStringLiteral("Please help")), messages::SendStatus::Stored);
    const auto tickets = list(Mode::SupportCenter);
    ASSERT_EQ(tickets.size(), 2);   // the ticket and its acknowledgement
    const auto& ticket = tickets[1].c1 == me ? tickets[1] : tickets[0];
    EXPECT_EQ(Decipher(ticket.c2), QStringLiteral("admin"));
    EXPECT_EQ(Decipher(ticket.c16) + Decipher(ticket.c17), QStringLiteral("SupportCenter"));
    EXPECT_EQ(ticket.c19, ticket.id);
    EXPECT_EQ(DecodeWideString(ticket.c6), QStringLiteral("Please help"));
    EXPECT_TRUE(list(Mode::Sent).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return mails() == 1; }));
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains(QStringLiteral("Message sent")));
    // The acknowledgement is unread, listed, and counted.
    EXPECT_EQ(messages::countUnread(database.CON_4, me, state.sc.snapshot()->TR), 1);
    EXPECT_EQ(unreadListed(), 1);

    // The acknowledgement is listed under Support Center but is no ticket of
    // the investor's: "Close ticket" is not offered on it and does nothing.
    w->SetMode(Mode::SupportCenter);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    const auto& ack = tickets[1].c1 == me ? tickets[0] : tickets[1];
    for (int i = 0; i < w->listRows().size(); ++i)
        if (w->listRows()[i].id == ack.id) {
            w->ListBox1->setCurrentRow(i);
            w->Load_History(i);
            ASSERT_TRUE(testing_support::waitForWindowReads());
        }
    ASSERT_EQ(w->OpenMessageID, ack.id);
    EXPECT_FALSE(w->Label8->isVisibleTo(w));
    w->Editor->isClosedTicket = false;
    testing_support::handled([&] { return w->CloseTicket(); });
    EXPECT_FALSE(w->Editor->isClosedTicket);
    for (const auto& r : list(Mode::SupportCenter)) EXPECT_NE(Decipher(r.c20), QStringLiteral("true"));

    // Closing with a rating of 7 closes every row of the thread.
    for (int i = 0; i < w->listRows().size(); ++i)
        if (w->listRows()[i].id == ticket.id) {
            w->ListBox1->setCurrentRow(i);
            w->Load_History(i);
            ASSERT_TRUE(testing_support::waitForWindowReads());
        }
    ASSERT_TRUE(w->Label8->isVisibleTo(w));
    testing_support::handled([&] { return w->CloseTicket(); });
    TForm57* e = w->Editor;
    testing_support::asOpening([&] { return e->FormShow(); });
    e->TrackBar1->setValue(7);
    EXPECT_EQ(e->Edit1->text(), QStringLiteral("Feedback rate 7/10 : Cannot withdraw"));
    e->Memo1->setPlainText(QStringLiteral("Solved, thanks"));
    testing_support::fakes().dialogs.clear();
    ASSERT_EQ(e->Send(), messages::SendStatus::Stored);
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains(
        QStringLiteral("Thank you for your feedback. Your ticket is closed")));
    for (const auto& r : messages::loadThread(database.CON_4, ticket.id)) {
        EXPECT_EQ(Decipher(r.c20), QStringLiteral("true"));
        EXPECT_EQ(Decipher(r.c8), QStringLiteral("false"));
    }
    EXPECT_EQ(messages::loadThread(database.CON_4, ticket.id).size(), 2);
    EXPECT_EQ(mails(), 1);   // a closing is not acknowledged
    const auto open = list(Mode::SupportCenter, true);
    EXPECT_TRUE(std::none_of(open.begin(), open.end(), [&](const auto& r) { return r.c19 == ticket.id; }));
}

TEST_F(Messages, PartnerMessageReplyAndReadMarks) {
    w->show();
    ASSERT_EQ(send(1, QStringLiteral("Lunch"), QStringLiteral("Tomorrow?")), messages::SendStatus::Stored);
    const auto sent = list(Mode::Sent);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].c2, partnerKey);
    EXPECT_EQ(Decipher(sent[0].c18), QString());
    EXPECT_EQ(messages::partyName(sent[0], me), QStringLiteral("PETR DVORAK"));
    EXPECT_EQ(mails(), 0);   // no acknowledgement for a partner message

    // The partner answers in the thread; the investor opens and replies.
    const qint64 root = sent[0].id;
    exec(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c8,c12,c14,c15,c16,c17,c18,c19) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
             .arg(table("Messages")),
         {partnerKey, me, Encipher(QStringLiteral("12.12.2026")), Encipher(QStringLiteral("19:40:00")),
          Encipher(QStringLiteral("Lunch")), EncodeWideString(QStringLiteral("Yes, at noon")), state.sc.snapshot()->TR,
          state.sc.snapshot()->TR, Encipher(QStringLiteral("Petr")), Encipher(QStringLiteral("Dvorak")),
          Encipher(QStringLiteral("Jana")), Encipher(QStringLiteral("Novak")), QString(), root});
    EXPECT_EQ(unreadListed(), 1);
    w->SetMode(Mode::Received);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(w->listRows().size(), 1);
    EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Yes, at noon"));
    EXPECT_EQ(messages::countUnread(database.CON_4, me, state.sc.snapshot()->TR), 0);   // opened: read
    ASSERT_TRUE(w->Label7->isVisibleTo(w));
    testing_support::handled([&] { return w->Reply(); });
    // The window shows another message of the thread (the investor's own)
    // before Send: the reply still goes to the message it answers.
    ASSERT_EQ(w->threadRows().size(), 2);
    w->ListBox2->setCurrentRow(1);  // the investor chooses it in the timeline
    ASSERT_TRUE(testing_support::waitForWindowReads());  // its body read off the window thread
    ASSERT_EQ(w->Memo1->toPlainText(), QStringLiteral("Tomorrow?"));
    TForm57* e = w->Editor;
    testing_support::asOpening([&] { return e->FormShow(); });
    EXPECT_EQ(e->Edit1->text(), QStringLiteral("Lunch"));
    e->Memo1->setPlainText(QStringLiteral("See you"));
    ASSERT_EQ(e->Send(), messages::SendStatus::Stored);
    const auto thread = messages::loadThread(database.CON_4, root);
    ASSERT_EQ(thread.size(), 3);
    EXPECT_EQ(thread[0].c2, partnerKey);
    EXPECT_EQ(Decipher(thread[0].c18), QString());   // still a partner conversation
    const QString body = DecodeWideString(thread[0].c6).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("See you\n\n--- Previous message ---\n\nFrom : Petr Dvorak\nSubject : Lunch")))
        << body.toStdString();
    EXPECT_TRUE(DecodeWideString(thread[0].c6).endsWith(QStringLiteral("Yes, at noon")));
    EXPECT_TRUE(list(Mode::SupportCenter).isEmpty());

    // Deleting the thread removes it for both sides.
    testing_support::fakes().dialogs.answerNext(true);
    w->SetMode(Mode::Sent);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    w->DeleteThread(0);
    EXPECT_TRUE(messages::loadThread(database.CON_4, root).isEmpty());
}

// The window's 60-second pass reads the list, the current row's thread and,
// only for a message its timeline opens anew, the body, which it marks read
// as the window marks a message it shows: the message shown already, a
// thread no row is current for, or a row the search hides reads no body and
// marks nothing.
TEST_F(Messages, APassMarksReadOnlyTheMessageItOpensAnew) {
    const QString tr = state.sc.snapshot()->TR, fl = state.sc.snapshot()->FL;
    exec(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c8,c12,c14,c15,c16,c17,c18) values (?,?,?,?,?,?,?,?,?,?,?,?,?)")
             .arg(table("Messages")),
         {partnerKey, me, Encipher(QStringLiteral("12.12.2026")), Encipher(QStringLiteral("19:40:00")),
          Encipher(QStringLiteral("Lunch")), EncodeWideString(QStringLiteral("At noon?")), tr, tr,
          Encipher(QStringLiteral("Petr")), Encipher(QStringLiteral("Dvorak")), Encipher(QStringLiteral("Jana")),
          Encipher(QStringLiteral("Novak")), QString()});
    exec(QStringLiteral("update %1 set c19=id").arg(table("Messages")));
    const QList<messages::MessageRow> listed = list(Mode::Received);
    ASSERT_EQ(listed.size(), 1);
    const qint64 id = listed[0].id;
    const struct Case {
        const char* name;
        std::optional<qint64> current, historyOf, timelineCurrent, shown;
        QString search;
        bool threadRead, opened;
    } cases[] = {
        {"its row current, its timeline not read yet", id, {}, {}, {}, {}, true, true},
        {"the message shown already", id, id, id, id, {}, true, false},
        {"its timeline read, no message current in it", id, id, {}, {}, {}, true, false},
        {"no row current", {}, {}, {}, {}, {}, false, false},
        {"its row hidden by the search", id, {}, {}, {}, QStringLiteral("nothing like it"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update %1 set c12=?").arg(table("Messages")), {tr});
        messages::PassInput in;
        in.mode = Mode::Received;
        in.too = me;
        in.tr = tr;
        in.fl = fl;
        in.search = c.search;
        in.current = c.current;
        in.historyOf = c.historyOf;
        in.timelineCurrent = c.timelineCurrent;
        in.shown = c.shown;
        const messages::PassRead read = messages::readForPass(database.CON_4, in);
        ASSERT_EQ(read.list.size(), 1);
        EXPECT_EQ(read.threadOf.has_value(), c.threadRead);
        EXPECT_EQ(read.bodyOf.has_value(), c.opened);
        EXPECT_EQ(read.markedUnread, c.opened);
        EXPECT_EQ(messages::countUnread(database.CON_4, me, tr), c.opened ? 0 : 1);
        // What it returns is read after the mark: the row shows as read.
        EXPECT_EQ(read.list[0].c12, c.opened ? fl : tr);
        if (c.opened) {
            ASSERT_TRUE(read.body);
            EXPECT_EQ(read.body->text, QStringLiteral("At noon?"));
            ASSERT_EQ(read.thread.size(), 1);
            EXPECT_EQ(read.thread[0].c12, fl);
        }
    }
}

// A partner message goes to the investor the partner's code names when Send
// is pressed: a partner not found then is sent nothing (not a message
// addressed to no one with "Message sent"), and one found again is sent to,
// with no reopening of the editor.
TEST_F(Messages, PartnerMessageGoesToThePartnerFoundAtSend) {
    w->show();
    const auto partnerCode = [&](const QString& code) {
        exec(QStringLiteral("update %1 set c89=? where c1=?").arg(table("Investors")),
             {code, investor::loginKey(QStringLiteral("petr"))});
    };
    partnerCode(QStringLiteral("PET99999"));  // the partner's row not found as the editor opens
    TForm57* e = w->Editor;
    testing_support::asOpening([&] { return e->FormShow(); });
    e->ComboBox1->setCurrentIndex(1);
    ASSERT_EQ(e->ComboBox1->currentText(), QStringLiteral("Petr D."));
    e->Edit1->setText(QStringLiteral("Lunch"));
    e->Memo1->setPlainText(QStringLiteral("Tomorrow?"));
    testing_support::fakes().dialogs.clear();
    EXPECT_EQ(e->Send(), messages::SendStatus::Failed);
    EXPECT_TRUE(list(Mode::Sent).isEmpty());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains(QStringLiteral("Message has not been sent. Try again later")));
    EXPECT_FALSE(testing_support::fakes().dialogs.texts().contains(QStringLiteral("Message sent")));
    EXPECT_EQ(e->Memo1->toPlainText(), QStringLiteral("Tomorrow?"));  // the text typed stays

    partnerCode(QStringLiteral("PET00009"));
    ASSERT_EQ(e->Send(), messages::SendStatus::Stored);
    const auto sent = list(Mode::Sent);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].c2, partnerKey);
    EXPECT_EQ(messages::partyName(sent[0], me), QStringLiteral("PETR DVORAK"));
}

TEST_F(Messages, SearchFiltersByTheBoxAndClearListsAllAgain) {
    w->show();
    ASSERT_EQ(send(1, QStringLiteral("Lunch"), QStringLiteral("Tomorrow?")), messages::SendStatus::Stored);
    ASSERT_EQ(send(1, QStringLiteral("Dinner"), QStringLiteral("Friday?")), messages::SendStatus::Stored);
    exec(QStringLiteral("update %1 set c3=? where id=(select min(id) from %1)").arg(table("Messages")),
         {Encipher(QStringLiteral("3.11.2026"))});
    w->SetMode(Mode::Sent);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(w->listRows().size(), 2);

    // The same search twice filters the same way; another text filters anew.
    w->Edit1->setText(QStringLiteral("11.2026"));
    for (int i = 0; i < 2; ++i) {
        testing_support::handled([&] { return w->Search(); });
        ASSERT_EQ(w->listRows().size(), 1);
        EXPECT_EQ(Decipher(w->listRows()[0].c3), QStringLiteral("3.11.2026"));
    }
    w->Edit1->setText(QStringLiteral("1999"));
    testing_support::handled([&] { return w->Search(); });
    EXPECT_TRUE(w->listRows().isEmpty());
    // Clear empties the box and lists every row.
    testing_support::handled([&] { return w->ClearSearch(); });
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    EXPECT_EQ(w->listRows().size(), 2);
    // An empty box lists everything; nothing of a search outlives the window.
    testing_support::handled([&] { return w->Search(); });
    EXPECT_EQ(w->listRows().size(), 2);
    w->Edit1->setText(QStringLiteral("11.2026"));
    testing_support::handled([&] { return w->Search(); });
    ASSERT_EQ(w->listRows().size(), 1);
    w->close();
    w->show();
    EXPECT_TRUE(w->Edit1->text().isEmpty());
    EXPECT_EQ(w->listRows().size(), 2);
}

TEST_F(Messages, NoticeCopiesAreListedOpenedAndCountedAlike) {
    MessagesTable store(database);
    ASSERT_EQ(store.SendMessage({Decipher(state.Investor.snapshot()->id) + QStringLiteral("_payer"),
                                 QStringLiteral("Withdrawal done"), QStringLiteral("Your withdrawal was sent"), false, {}}),
              MessageStore::Status::Stored);
    EXPECT_EQ(messages::countUnread(database.CON_4, me, state.sc.snapshot()->TR), 1);
    EXPECT_EQ(unreadListed(), 1);
    // Opening it (a row outside any thread) shows it and marks it read.
    w->show();
    ASSERT_EQ(w->listRows().size(), 1);
    EXPECT_EQ(w->threadRows().size(), 1);
    EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Your withdrawal was sent"));
    // A copy carries no names: it comes from the support side to this investor.
    EXPECT_EQ(w->Label4->text(), QStringLiteral("From : Support Center"));
    const auto investor = state.Investor.snapshot();
    EXPECT_EQ(w->Label5->text(),
              QStringLiteral("To : ") + Decipher(investor->name) + QLatin1Char(' ') + Decipher(investor->Surname));
    ASSERT_EQ(w->ListBox2->count(), 1);
    EXPECT_TRUE(w->ListBox2->item(0)->text().startsWith(QStringLiteral("From : Support Center\n")));
    EXPECT_TRUE(w->ListBox1->item(0)->text().startsWith(QStringLiteral("SUPPORT CENTER\n")));
    EXPECT_FALSE(w->Label7->isVisibleTo(w));   // no reply to this copy
    // The lists and the text field in the program's dark.
    for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(w->ListBox1),
                                      static_cast<QAbstractScrollArea*>(w->ListBox2),
                                      static_cast<QAbstractScrollArea*>(w->Memo1)}) {
        const QImage shot = area->viewport()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), platform::darkColor());
    }
    EXPECT_EQ(messages::countUnread(database.CON_4, me, state.sc.snapshot()->TR), 0);
    EXPECT_TRUE(state.VlaknoList.at(78).isEmpty());
    EXPECT_TRUE(state.VlaknoList.at(24).isEmpty());
    // "Delete all received" removes it.
    testing_support::fakes().dialogs.answerNext(true);
    testing_support::handled([&] { return w->DeleteAllReceived(); });
    EXPECT_TRUE(list(Mode::Received).isEmpty());
}

TEST_F(Messages, DeleteAllReceivedTouchesOnlyThisInvestorsNonTicketMessages) {
    // Two investors on one database, each with received notices; the
    // investor also has a received support-ticket message.
    MessagesTable store(database);
    const QString payer = Decipher(state.Investor.snapshot()->id) + QStringLiteral("_payer");
    for (const QString& to : {payer, payer, QStringLiteral("9_petr"), QStringLiteral("9_petr")})
        ASSERT_EQ(store.SendMessage({to, QStringLiteral("Notice"), QStringLiteral("Text"), false, {}}),
                  MessageStore::Status::Stored);
    const QString tr = state.sc.snapshot()->TR;
    exec(QStringLiteral("insert into %1 (c1,c2,c5,c18,c19) values (?,?,?,?,0)").arg(table("Messages")),
         {partnerKey, me, Encipher(QStringLiteral("Ticket answer")), tr});
    const auto countFor = [&](const QString& recipient) {
        QSqlQuery q(fixture->open());
        q.prepare(QStringLiteral("select count(*) from %1 where c2=?").arg(table("Messages")));
        q.addBindValue(recipient);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    ASSERT_EQ(countFor(me), 3);
    ASSERT_EQ(countFor(partnerKey), 2);

    w->show();
    testing_support::fakes().dialogs.answerNext(true);
    testing_support::handled([&] { return w->DeleteAllReceived(); });
    EXPECT_EQ(countFor(me), 1);          // the ticket message stays
    EXPECT_EQ(countFor(partnerKey), 2);  // the other investor's messages are untouched
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains(QStringLiteral("All received messages deleted")));

    // The other investor's own "Delete all received" over his list removes only theirs.
    const QList<messages::MessageRow> theirs = messages::loadList(database.CON_4, Mode::Received, false, partnerKey, tr);
    QList<qint64> read;
    for (const messages::MessageRow& r : theirs) read << r.id;
    const messages::DeleteResult deleted = messages::deleteAllListed(database.CON_4, theirs, read, partnerKey, tr);
    EXPECT_EQ(deleted.status, messages::DeleteStatus::Done);
    EXPECT_EQ(deleted.deleted, 2);
    EXPECT_EQ(messages::deleteAllText(deleted), QStringLiteral("All received messages deleted"));
    EXPECT_EQ(countFor(partnerKey), 0);
    EXPECT_EQ(countFor(me), 1);
}

// "Delete" over a conversation whose timeline could not be read deletes the
// list row alone and says the rest of the conversation was kept; a message of
// two other investors filed in the thread is neither deleted nor counted.
TEST_F(Messages, DeleteWithoutItsTimelineDeletesTheListRowAloneAndSaysWhatItKept) {
    const QString tr = state.sc.snapshot()->TR;
    const QString other = Encipher(QStringLiteral("7_oskar"));
    const auto insert = [&](const QString& from, const QString& to, qint64 root) {
        exec(QStringLiteral("insert into %1 (c1,c2,c5,c18,c19) values (?,?,?,?,?)").arg(table("Messages")),
             {from, to, Encipher(QStringLiteral("Lunch")), QString(), root});
        return messages::loadList(database.CON_4, Mode::Sent, false, from, tr).value(0).id;
    };
    const qint64 root = insert(partnerKey, me, 0);
    exec(QStringLiteral("update %1 set c19=? where id=?").arg(table("Messages")), {root, root});
    insert(me, partnerKey, root);
    insert(partnerKey, other, root);
    const auto listed = list(Mode::Received);
    ASSERT_EQ(listed.size(), 1);

    const messages::DeleteResult r = messages::deleteShown(database.CON_4, listed[0], {}, false, me);
    EXPECT_EQ(r.status, messages::DeleteStatus::Done);
    EXPECT_EQ(r.deleted, 1);
    EXPECT_EQ(r.unlisted, 1);
    EXPECT_EQ(r.newer + r.newerSent + r.gone, 0);
    EXPECT_EQ(messages::deleteShownText(r),
              QStringLiteral("The messages shown were deleted. 1 message that the conversation did not show was kept."));
    EXPECT_EQ(messages::loadThread(database.CON_4, root).size(), 2);
}

TEST_F(Messages, SearchMatchesSenderRecipientReplyFlagOrDate) {
    messages::MessageRow r;
    r.c1 = Encipher(QStringLiteral("9_petr"));
    r.c2 = me;
    r.c8 = Encipher(QStringLiteral("true"));
    r.c3 = Encipher(QStringLiteral("12.12.2026"));
    EXPECT_TRUE(messages::passesSearch(r, QStringLiteral("PETR")));
    EXPECT_TRUE(messages::passesSearch(r, QStringLiteral("true")));
    EXPECT_TRUE(messages::passesSearch(r, QStringLiteral("12.2026")));
    EXPECT_FALSE(messages::passesSearch(r, QStringLiteral("anna")));
    EXPECT_TRUE(messages::passesSearch(r, QString()));
}

TEST_F(Messages, AttachmentsAreCheckedWhenChosenAndAgainBeforeStoring) {
    const QString picture = files.filePath(QStringLiteral("p.png"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(picture, "PNG"));
    TForm57* e = w->Editor;
    testing_support::asOpening([&] { return e->FormShow(); });
    EXPECT_TRUE(e->ChooseAttachment(picture));
    EXPECT_FALSE(e->ChooseAttachment(files.filePath(QStringLiteral("missing.png"))));
    EXPECT_TRUE(e->Edit2->text().isEmpty());
    state.Options.update([](ROptions& o) { o.MaxFileSize = *Decimal::parse(u"0.000001"); });
    EXPECT_FALSE(e->ChooseAttachment(picture));
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains(
        QStringLiteral("Attachment file is more than 0.000001 MB. Take smaller file")));
    state.Options.update([](ROptions& o) { o.MaxFileSize = *Decimal::parse(u"1"); });

    // Chosen, then gone before sending: nothing is stored.
    const QString gone = files.filePath(QStringLiteral("gone.png"));
    ASSERT_TRUE(img.save(gone, "PNG"));
    e->ComboBox1->setCurrentIndex(1);
    ASSERT_TRUE(e->ChooseAttachment(gone));
    QFile::remove(gone);
    e->Edit1->setText(QStringLiteral("Photo"));
    e->Memo1->setPlainText(QStringLiteral("Look"));
    EXPECT_EQ(e->Send(), messages::SendStatus::AttachmentRefused);
    EXPECT_TRUE(list(Mode::Sent).isEmpty());

    // With the file present the row carries it and the preview shows it.
    ASSERT_TRUE(e->ChooseAttachment(picture));
    EXPECT_EQ(e->Send(), messages::SendStatus::Stored);
    const auto sent = list(Mode::Sent);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].c13, state.sc.snapshot()->TR);
    w->Preview->id = sent[0].id;
    ASSERT_TRUE(testing_support::asOpening([&] { return w->Preview->FormShow(); }));
    EXPECT_EQ(w->Preview->picture().size(), QSize(40, 30));
    const QString saved = files.filePath(QStringLiteral("saved.jpeg"));
    ASSERT_TRUE(w->Preview->SaveTo(saved));
    QFile a(picture), b(saved);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());   // a PNG stays PNG data
}

// "Send" is one command: a click on its caption sends as a click on its
// picture does.
TEST_F(Messages, TheSendCaptionSendsAsItsPictureDoes) {
    TForm57* e = w->Editor;
    auto* caption = e->findChild<platform::ClickLabel*>(QStringLiteral("Label8"));
    auto* picture = e->findChild<platform::PictureLabel*>(QStringLiteral("Image2"));
    ASSERT_TRUE(caption && picture);
    ASSERT_EQ(caption->text(), QStringLiteral("Send"));
    const auto tickets = [&] { return list(Mode::SupportCenter).size(); };
    for (QWidget* control : {static_cast<QWidget*>(caption), static_cast<QWidget*>(picture)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        const qsizetype before = tickets();
        e->show();
        ASSERT_TRUE(testing_support::retype(e->Edit1, QStringLiteral("Cannot withdraw")));
        ASSERT_TRUE(testing_support::click(e->Memo1));
        ASSERT_TRUE(testing_support::type(e->Memo1, QStringLiteral("The fee is shown twice")));
        testing_support::fakes().dialogs.clear();
        ASSERT_TRUE(testing_support::click(control));
        EXPECT_TRUE(waitUntil([&] { return tickets() > before; }, 10000)) << testing_support::fakes().dialogs.texts().join('|').toStdString();
        EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains(QStringLiteral("Message sent")));
        EXPECT_FALSE(e->isVisible());
    }
}

TEST_F(Messages, SendRefusesEmptyFieldsAndWorksOnlyOnline) {
    TForm57* e = w->Editor;
    testing_support::asOpening([&] { return e->FormShow(); });
    EXPECT_EQ(e->Send(), messages::SendStatus::Failed);
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              (QStringList{QStringLiteral("Please, fill subject of message"), QStringLiteral("Please, fill text of message")}));
    testing_support::fakes().dialogs.clear();
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(send(0, QStringLiteral("S"), QStringLiteral("T")), messages::SendStatus::NoConnection);
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{QStringLiteral("Internet connection failed. Can not send message")});
}

// A message that cannot be stored says why, and nothing of it stays: another
// client holding the write lock past the statement time-out is the busy
// database; any other failure keeps the editor's own answer.
TEST_F(Messages, AMessageThatCannotBeStoredSaysWhyAndStoresNothing) {
    database.setTimeoutMs(500);
    const QString messages = table("Messages");
    QSqlDatabase other = fixture->open();
    QSqlQuery q(other);
    const struct {
        const char* what;
        QString hold, release;   // run on another client's connection around the send
        messages::SendStatus status;
        QString answer;
    } cases[] = {
        {"another client's lock", QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("ROLLBACK"),
         messages::SendStatus::Busy, db::BusyText()},
        {"the table gone", QStringLiteral("alter table %1 rename to gone").arg(messages),
         QStringLiteral("alter table gone rename to %1").arg(messages), messages::SendStatus::Failed,
         QStringLiteral("Message has not been sent. Try again later")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(q.exec(c.hold)) << q.lastError().text().toStdString();
        testing_support::fakes().dialogs.clear();
        const messages::SendStatus status = send(0, QStringLiteral("Cannot withdraw"), QStringLiteral("Please help"));
        ASSERT_TRUE(q.exec(c.release)) << q.lastError().text().toStdString();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{c.answer});
        EXPECT_TRUE(list(Mode::SupportCenter).isEmpty());
        EXPECT_EQ(mails(), 0);
    }
}

// A statement that fails inside a message's store leaves nothing of the
// message, whatever the statements around it did: the connection dropping as
// the row goes in or right after it (closing a ticket), a statement the
// database refuses (the thread's id, or the closing of the ticket after the
// row and its id went in). The editor says the message was not sent, and
// sending it again stores it once.
TEST_F(Messages, AStatementFailingInsideTheStoreLeavesNothingAndSendingAgainStoresOnce) {
    const QString messages = table("Messages");
    const QString columns = QStringLiteral("id,c1,c5,c8,c11,c19,c20");
    const QString failed = QStringLiteral("Message has not been sent. Try again later");
    // Drops the connection before the first run of the statement that starts with `sql`.
    QString dropAt;
    testing_support::dropConnectionBefore(database, &dropAt);
    const struct {
        const char* what;
        bool closing;       // the feedback that closes an open ticket, or a new ticket
        QString dropAt;     // where the connection drops
        QString refuse;     // the column whose update the database refuses
    } cases[] = {
        {"the connection drops as the row goes in", false, QStringLiteral("insert into ") + messages, {}},
        {"the connection drops after the row went in, closing a ticket", true,
         QStringLiteral("update %1 set c11").arg(messages), {}},
        {"the database refuses the thread's id", false, {}, QStringLiteral("c19")},
        {"the database refuses the ticket's closing", true, {}, QStringLiteral("c20")},
    };
    w->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from %1").arg(messages));
        TForm57* e = w->Editor;
        if (c.closing) {
            ASSERT_EQ(send(0, QStringLiteral("Cannot withdraw"), QStringLiteral("Please help")), messages::SendStatus::Stored);
            w->SetMode(Mode::SupportCenter);
            ASSERT_TRUE(testing_support::waitForWindowReads());
            for (int i = 0; i < w->listRows().size(); ++i)
                if (w->listRows()[i].c1 == me) {
                    w->ListBox1->setCurrentRow(i);
                    w->Load_History(i);
                    ASSERT_TRUE(testing_support::waitForWindowReads());
                }
            ASSERT_TRUE(w->Label8->isVisibleTo(w));
            testing_support::handled([&] { return w->CloseTicket(); });
            testing_support::asOpening([&] { return e->FormShow(); });
            e->TrackBar1->setValue(7);
        } else {
            testing_support::handled([&] { return w->NewMessage(); });
            testing_support::asOpening([&] { return e->FormShow(); });
            e->ComboBox1->setCurrentIndex(0);
            e->Edit1->setText(QStringLiteral("Deposit missing"));
        }
        e->Memo1->setPlainText(QStringLiteral("Second try"));
        const QList<testing_support::StoredRow> before = testing_support::storedRows(fixture->open(), messages, columns);
        ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }));   // the ticket's mail went out
        const int mailsBefore = mails();
        dropAt = c.dropAt;
        if (!c.refuse.isEmpty())
            exec(QStringLiteral("create trigger refuse before update of %1 on %2 begin select raise(abort, 'refused'); end")
                     .arg(c.refuse, messages));
        testing_support::fakes().dialogs.clear();
        EXPECT_EQ(e->Send(), messages::SendStatus::Failed);
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{failed});
        EXPECT_EQ(testing_support::storedRows(fixture->open(), messages, columns), before);
        EXPECT_TRUE(dropAt.isEmpty()) << "the connection never dropped";

        // The cause gone, the same message again: stored once, its thread
        // closed with it.
        if (!c.refuse.isEmpty()) exec(QStringLiteral("drop trigger refuse"));
        testing_support::fakes().dialogs.clear();
        ASSERT_EQ(e->Send(), messages::SendStatus::Stored);
        EXPECT_TRUE(testing_support::fakes().dialogs.texts().contains(QStringLiteral("Message sent")));
        QStringList ids;
        for (const testing_support::StoredRow& r : before) ids << r[0].value;
        QList<testing_support::StoredRow> mine;
        for (const testing_support::StoredRow& r : testing_support::storedRows(fixture->open(), messages, columns))
            if (!ids.contains(r[0].value) && r[1].value == me) mine << r;
        ASSERT_EQ(mine.size(), 1);
        const qint64 id = mine[0][0].value.toLongLong();
        const qint64 root = c.closing ? before.first()[0].value.toLongLong() : id;
        EXPECT_EQ(mine[0][4], testing_support::Stored::text(Encipher(QString::number(id))));
        EXPECT_EQ(mine[0][5], testing_support::Stored::integer(root));
        if (c.closing) {
            for (const auto& r : messages::loadThread(database.CON_4, root)) {
                EXPECT_EQ(Decipher(r.c20), QStringLiteral("true"));
                EXPECT_EQ(Decipher(r.c8), QStringLiteral("false"));
            }
        }
        EXPECT_TRUE(waitUntil([&] { return mails() == mailsBefore + (c.closing ? 0 : 1); }));
    }
    database.setStatementObserver(nullptr);
}

} // namespace messagestests
