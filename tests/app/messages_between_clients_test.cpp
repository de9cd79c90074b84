// Messages between investors, each on a client of his own on the one
// database: the partners' clients send, answer and delete through the
// functions their windows run, beside the demo's program, while the demo reads
// and answers in the messages window the program built, with clicks and typed
// keys. A reply goes to the message the investor chose to answer, whatever the
// window's 60-second reload shows under the open editor, and nothing is sent
// when that message is gone; a message deleted since the list was read shows
// nothing of another; "Delete all received" deletes only what the list showed,
// and "Delete" only what the timeline showed.
// Rows are compared value and typeof() before and after.
#include "journeys_fixture.h"

#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/memo_text.h"
#include "core/message_store.h"
#include "core/schema.h"
#include "shell/message_editor_window.h"
#include "shell/message_preview_window.h"
#include "shell/messages.h"
#include "shell/messages_window.h"
#include "support/window_input.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace apptest {
namespace {

class MessagesBetweenClients : public Journeys {
protected:
    void SetUp() override {
        Journeys::SetUp();
        if (HasFatalFailure()) return;
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        if (HasFatalFailure()) return;
        w = platform::forms().get<TForm34>();
        me = investor::investorKey(*running->Investor.snapshot());
    }

    static QString table() { return db::Schema::physicalName(QStringLiteral("Messages")); }
    QString tr() const { return running->sc.snapshot()->TR; }

    // Paula asks the demo to lunch; the message's id.
    qint64 lunchFrom(OtherClient& paula) {
        return sends(paula, QStringLiteral("demo"), QStringLiteral("Lunch on Friday"), QStringLiteral("Shall we meet at noon?"));
    }
    // Oskar asks the demo to approve his invoice; the message's id.
    qint64 invoiceFrom(OtherClient& oskar) {
        return sends(oskar, QStringLiteral("demo"), QStringLiteral("Invoice 2231"),
                     QStringLiteral("Please approve my invoice of 1200 EUR."));
    }
    // `client` deletes what his list and its timeline show for message `id`:
    // its thread, or a message outside any thread.
    void deletes(OtherClient& client, qint64 id) {
        const QString key = investor::investorKey(*client.state.Investor.snapshot());
        for (const messages::Mode mode : {messages::Mode::Received, messages::Mode::Sent})
            for (const messages::MessageRow& r : messages::loadList(client.connection(), mode, false, key, tr()))
                if (r.id == id) {
                    QList<qint64> shown;
                    for (const messages::MessageRow& t : messages::loadThread(client.connection(), r.c19)) shown << t.id;
                    const messages::DeleteResult deleted = messages::deleteShown(client.connection(), r, shown, true, key);
                    ASSERT_EQ(deleted.status, messages::DeleteStatus::Done);
                    ASSERT_GT(deleted.deleted, 0);
                    return;
                }
        ADD_FAILURE() << "message " << id << " is not listed for its client";
    }

    // The demo's messages as stored, by id.
    Rows stored() {
        Rows out;
        for (StoredRow row : testing_support::storedRows(fixture.open(), table(),
                                                         QStringLiteral("id,c1,c2,c3,c4,c5,c6,c8,c12,c14,c15,c16,c17,c18,c19"),
                                                         QStringLiteral("c1=? or c2=?"), {me, me})) {
            const QString id = row.takeFirst().value;
            out[id] = row;
        }
        return out;
    }

    // The messages window, shown from the hub with `rows` list rows.
    void openMessages(int rows) {
        ASSERT_TRUE(click(hub->messages.caption));
        ASSERT_TRUE(waitUntil([&] { return w->isVisible() && w->listRows().size() == rows; }, 20000))
            << w->listRows().size() << " rows / " << said();
        settle();
    }
    int listed(QListWidget* list, const QList<messages::MessageRow>& rows, qint64 id) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) return i;
        ADD_FAILURE() << "message " << id << " is not listed in " << list->objectName().toStdString();
        return -1;
    }

    // What the editor showed after Send.
    struct Sent {
        bool editorStayed = false;
        QString text;
    };
    // "Reply", the text typed in the editor; `meanwhile` runs while the
    // editor is open, the window's reload comes, and `reloaded` runs after
    // it; then "Send" (and "Cancel" when the editor stays open).
    Sent replies(const QString& text, const std::function<void()>& meanwhile, const std::function<void()>& reloaded = {}) {
        Sent out;
        bool ran = false;
        onModal[QStringLiteral("Form57")] = [&](QDialog* d) {
            ran = true;
            auto* editor = static_cast<TForm57*>(d);
            EXPECT_TRUE(click(editor->Memo1));
            EXPECT_TRUE(testing_support::type(editor->Memo1, text));
            meanwhile();
            timerFires(w->Timer1);
            settle();
            if (reloaded) reloaded();
            EXPECT_TRUE(click(editor->findChild<platform::ClickLabel*>(QStringLiteral("Label8"))));   // "Send"
            out.editorStayed = editor->isVisible();
            out.text = editor->Memo1->toPlainText();
            if (editor->isVisible()) click(editor->findChild<platform::ClickLabel*>(QStringLiteral("Label7")));   // "Cancel"
            return int(QDialog::Rejected);
        };
        EXPECT_TRUE(w->Label7->isVisible()) << "no Reply for the message shown";
        EXPECT_TRUE(click(w->Label7));
        onModal.erase(QStringLiteral("Form57"));
        EXPECT_TRUE(ran) << "the editor did not run / " << said();
        return out;
    }

    TForm34* w = nullptr;
    QString me;
};

Stored encrypted(const QString& plain) { return Stored::text(Encipher(plain)); }

// The investor reads his own message in "Sent" and, in its timeline, Paula's
// answer to it, and answers her. While he types, the list is read again: the
// window still shows her message, and the reply goes to Paula, in the
// thread, quoting her message.
TEST_F(MessagesBetweenClients, AReplyGoesToTheMessageChosenWhateverTheReloadShows) {
    auto demo = clientOf(QStringLiteral("demo"));
    auto paula = clientOf(QStringLiteral("paula"));
    const qint64 own = sends(*demo, QStringLiteral("paula"), QStringLiteral("Invoice 1007"),
                             QStringLiteral("Please find the invoice of 1200 EUR."));
    const qint64 answer = sends(*paula, QStringLiteral("demo"), QStringLiteral("Invoice 1007"),
                                QStringLiteral("Which account should I pay it to?"), own);
    ASSERT_NO_FATAL_FAILURE(openMessages(1));   // his Received: Paula's answer
    ASSERT_TRUE(tick(w->RadioButton2));         // "Sent"
    ASSERT_TRUE(waitUntil([&] { return w->listRows().size() == 1 && w->listRows()[0].id == own && w->threadRows().size() == 2; }))
        << said();
    settle();
    ASSERT_TRUE(testing_support::clickRow(w->ListBox2, listed(w->ListBox2, w->threadRows(), answer)));
    ASSERT_TRUE(testing_support::waitForWindowReads()) << said();  // the row's read answered
    ASSERT_EQ(w->Memo1->toPlainText(), QStringLiteral("Which account should I pay it to?"));

    const Rows before = stored();
    const QString typed = QStringLiteral("To the EUR account, please.");
    const Sent sent = replies(typed, [] {}, [&] {
        // The reload keeps the message the timeline shows.
        EXPECT_EQ(w->Label4->text(), QStringLiteral("From : Paula Partner"));
        EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Which account should I pay it to?"));
    });
    EXPECT_FALSE(sent.editorStayed) << said();
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Message sent"))) << said();

    const Rows after = stored();
    Rows expected = before;
    const Party paulaParty = party(*paula, QStringLiteral("paula"));
    const RInvestor demoRecord = *running->Investor.snapshot();
    QString reply;
    for (const auto& [id, row] : after)
        if (!before.contains(id)) reply = id;
    ASSERT_FALSE(reply.isEmpty()) << "no reply stored / " << said();
    const StoredRow& made = after.at(reply);
    // c1, c2, c3, c4, c5, c6, c8, c12, c14, c15, c16, c17, c18, c19 (the
    // server's date and time and the body as stored, the body checked below)
    expected[reply] = StoredRow{Stored::text(me), encrypted(paulaParty.key), made[2], made[3],
                                encrypted(QStringLiteral("Invoice 1007")), made[5], encrypted(QStringLiteral("true")),
                                Stored::text(tr()), encrypted(Decipher(demoRecord.name)), encrypted(Decipher(demoRecord.Surname)),
                                encrypted(QStringLiteral("Paula")), encrypted(QStringLiteral("Partner")), encrypted(QString()),
                                Stored::integer(own)};
    EXPECT_TRUE(after == expected) << "before:\n" << describe(before) << "\nafter:\n" << describe(after) << "\nexpected:\n"
                                   << describe(expected);
    // The text typed, then the quote of Paula's message, naming her as the
    // timeline does (never by her login key).
    const StoredRow& answered = before.at(QString::number(answer));
    const QString quote = messages::replyQuote(QStringLiteral("Paula Partner"), QStringLiteral("Invoice 1007"),
                                               Decipher(answered[2].value), Decipher(answered[3].value),
                                               DecodeWideString(answered[5].value));
    const QString body = DecodeWideString(made[5].value);
    EXPECT_EQ(body, QString(typed + QLatin1Char('\n') + quote).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(body.contains(QStringLiteral("\nFrom : Paula Partner\n"))) << body.toStdString();
    EXPECT_FALSE(body.contains(paulaParty.key)) << body.toStdString();
}

// Oskar asks the investor to approve his invoice; while the investor types
// his answer, Oskar's client deletes the thread and the reload lists Paula's
// message in its place. Nothing is sent, to anybody; the investor reads why
// and his text stays in the editor.
TEST_F(MessagesBetweenClients, AReplyToAThreadDeletedMeanwhileSendsNothingAndKeepsTheText) {
    auto paula = clientOf(QStringLiteral("paula"));
    auto oskar = clientOf(QStringLiteral("oskar"));
    const qint64 lunch = lunchFrom(*paula);
    const qint64 invoice = invoiceFrom(*oskar);
    ASSERT_NO_FATAL_FAILURE(openMessages(2));
    ASSERT_TRUE(testing_support::clickRow(w->ListBox1, listed(w->ListBox1, w->listRows(), invoice)));
    ASSERT_TRUE(testing_support::waitForWindowReads()) << said();  // the row's read answered
    ASSERT_EQ(w->Memo1->toPlainText(), QStringLiteral("Please approve my invoice of 1200 EUR."));

    Rows whileOpen;
    qsizetype from = 0;
    const QString typed = QStringLiteral("Oskar, your invoice is approved; I will pay 1200 EUR on Friday.");
    const Sent sent = replies(typed, [&] {
        deletes(*oskar, invoice);
        whileOpen = stored();
        from = fakes().dialogs.texts().size();
    });
    EXPECT_TRUE(saysSince(from, QStringLiteral("The message You reply to no longer exists. The reply was not sent."))) << said();
    EXPECT_FALSE(fakes().dialogs.texts().mid(from).contains(QStringLiteral("Message sent"))) << said();
    EXPECT_TRUE(sent.editorStayed);
    EXPECT_EQ(sent.text, typed);
    const Rows after = stored();
    EXPECT_TRUE(after == whileOpen) << "while the editor was open:\n" << describe(whileOpen) << "\nafter:\n" << describe(after);
    EXPECT_EQ(after.count(QString::number(invoice)), 0u);
    EXPECT_EQ(after.count(QString::number(lunch)), 1u);
}

// A message listed when the list was read and deleted since, then clicked
// before the next reload, the click bringing the window to the front: the
// view shows nothing of it nor of the message shown before, and says it no
// longer exists; the list is read again and no row is current, neither after
// the window became the active one; Delete is disabled and deletes nothing.
// The message is a thread Oskar's client deletes, or a notice copy the
// investor's other client deletes.
TEST_F(MessagesBetweenClients, AMessageDeletedSinceTheListWasReadShowsNothingOfAnother) {
    const struct {
        const char* what;
        // Stores the message that will go; its id.
        std::function<qint64()> doomed;
        const char* deleter;
    } cases[] = {
        {"a thread deleted by its other party", [this] {
             auto oskar = clientOf(QStringLiteral("oskar"));
             return invoiceFrom(*oskar);
         }, "oskar"},
        {"a notice copy deleted by the investor's other client", [this] {
             auto demo = clientOf(QStringLiteral("demo"));
             MessagesTable store(demo->database);
             const RInvestor r = *demo->state.Investor.snapshot();
             EXPECT_EQ(store.SendMessage({Decipher(r.id) + QLatin1Char('_') + Decipher(r.login), QStringLiteral("Withdrawal done"),
                                          QStringLiteral("Your withdrawal of 0.5 ETH was sent."), false, {}}),
                       MessageStore::Status::Stored);
             return maxId(table());
         }, "demo"},
    };
    auto paula = clientOf(QStringLiteral("paula"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (w->isVisible()) ASSERT_TRUE(click(w->findChild<platform::ClickLabel*>(QStringLiteral("Label1"))));   // "Close"
        run(QStringLiteral("delete from %1 where c1=? or c2=?").arg(table()), {me, me});
        const qint64 doomed = c.doomed();
        const qint64 kept = lunchFrom(*paula);
        ASSERT_NO_FATAL_FAILURE(openMessages(2));
        // The newest, Paula's, shows.
        ASSERT_EQ(w->Memo1->toPlainText(), QStringLiteral("Shall we meet at noon?"));
        const int row = listed(w->ListBox1, w->listRows(), doomed);
        ASSERT_GE(row, 0);

        auto deleter = clientOf(QString::fromLatin1(c.deleter));
        deletes(*deleter, doomed);
        const Rows before = stored();
        // The investor was in the hub; his click on the row brings the
        // window to the front (the window manager activates it as the click
        // lands).
        ASSERT_TRUE(testing_support::bringToFront(hub));
        ASSERT_TRUE(testing_support::clickRow(w->ListBox1, row));
        ASSERT_TRUE(testing_support::waitForWindowReads()) << said();  // the row's read answered
        ASSERT_TRUE(testing_support::bringToFront(w->ListBox1));
        settle();
        EXPECT_EQ(w->Memo1->toPlainText(), QString());
        EXPECT_EQ(w->Label3->text(), QStringLiteral("Subject :"));
        EXPECT_EQ(w->Label4->text(), QStringLiteral("From : "));
        EXPECT_FALSE(w->Label7->isVisible());   // no Reply
        EXPECT_TRUE(w->goneNote->isVisible());
        EXPECT_EQ(w->goneNote->text(), QStringLiteral("The message no longer exists"));
        // Read again: Paula's message alone, none current.
        ASSERT_EQ(w->listRows().size(), 1);
        EXPECT_EQ(w->listRows()[0].id, kept);
        EXPECT_EQ(w->ListBox1->currentRow(), -1);
        EXPECT_EQ(w->listFollower->currentRow(), -1);
        EXPECT_EQ(w->ListBox2->count(), 0);
        EXPECT_EQ(w->Memo1->toPlainText(), QString());
        EXPECT_FALSE(w->deleteCmd->isEnabled());
        const qsizetype asked = fakes().dialogs.questions().size();
        ASSERT_TRUE(click(w->deleteCmd));
        settle();
        EXPECT_EQ(fakes().dialogs.questions().mid(asked), QStringList());
        EXPECT_TRUE(stored() == before) << describe(stored());
    }
}

// The search lists what matches and keeps the message the investor chose
// while it lists it: Paula's first message, clicked below her newer one and
// Oskar's, stays current with its text shown when "paula" lists her two
// messages, and again when the search is cleared; a search that leaves it
// out ("oskar") makes no other message current.
TEST_F(MessagesBetweenClients, TheSearchKeepsTheMessageChosenWhileItListsIt) {
    run(QStringLiteral("delete from %1 where c1=? or c2=?").arg(table()), {me, me});
    auto paula = clientOf(QStringLiteral("paula"));
    auto oskar = clientOf(QStringLiteral("oskar"));
    const qint64 lunch = lunchFrom(*paula);
    const qint64 invoice = invoiceFrom(*oskar);
    const qint64 tickets = sends(*paula, QStringLiteral("demo"), QStringLiteral("Concert tickets"),
                                 QStringLiteral("I have two tickets for Saturday."));
    ASSERT_NO_FATAL_FAILURE(openMessages(3));
    const int row = listed(w->ListBox1, w->listRows(), lunch);
    ASSERT_EQ(row, 2) << "the newest message is listed first";
    ASSERT_TRUE(testing_support::clickRow(w->ListBox1, row));
    ASSERT_TRUE(testing_support::waitForWindowReads()) << said();  // the row's read answered
    ASSERT_EQ(w->Memo1->toPlainText(), QStringLiteral("Shall we meet at noon?"));

    auto* search = w->findChild<platform::ClickLabel*>(QStringLiteral("Image9"));
    auto* clear = w->findChild<platform::ClickLabel*>(QStringLiteral("Image10"));
    ASSERT_TRUE(search && clear);
    const struct {
        const char* what;
        QString typed;              // searched for; empty: the search cleared
        QList<qint64> lists;        // in the list's order
        qint64 current;             // 0: none
        QString shows;
    } steps[] = {
        {"\"paula\" lists it", QStringLiteral("paula"), {tickets, lunch}, lunch, QStringLiteral("Shall we meet at noon?")},
        {"the search cleared", QString(), {tickets, invoice, lunch}, lunch, QStringLiteral("Shall we meet at noon?")},
        {"\"oskar\" leaves it out", QStringLiteral("oskar"), {invoice}, 0, QString()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.typed.isEmpty()) {
            ASSERT_TRUE(click(clear));
        } else {
            ASSERT_TRUE(retype(w->Edit1, step.typed));
            ASSERT_TRUE(click(search));
        }
        settle();
        QList<qint64> ids;
        for (const messages::MessageRow& r : w->listRows()) ids << r.id;
        ASSERT_EQ(ids, step.lists);
        const int current = w->listFollower->currentRow();
        EXPECT_EQ(current >= 0 ? w->listRows()[current].id : 0, step.current);
        EXPECT_EQ(w->ListBox1->currentRow(), current);
        EXPECT_EQ(w->Memo1->toPlainText(), step.shows);
    }
}

// "Delete all received" deletes the messages the list showed when the
// investor chose it, by their keys, and no other: Paula's client sends a
// second message after the list was read (before the next reload, or while
// the question is open and the reload lists it), or the search ("paula")
// leaves Oskar's message out of the list. Yes deletes Paula's first message
// (one row, gone from her Sent as well); the second stays in the investor's
// Received and in its sender's Sent, and the window says what it kept and
// why. Once the list shows every received message, the command deletes them
// all and says so.
TEST_F(MessagesBetweenClients, DeleteAllReceivedDeletesOnlyTheMessagesTheListShowed) {
    enum class Meanwhile { BeforeTheReload, WhileAsked, LeftOutBySearch };
    const struct {
        const char* what;
        Meanwhile when;
        const char* secondFrom;
        QString says;
    } cases[] = {
        {"sent before the next reload", Meanwhile::BeforeTheReload, "paula",
         QStringLiteral("The messages listed were deleted. 1 message received after the list was read was kept.")},
        {"sent while the question is open, the reload listing it", Meanwhile::WhileAsked, "paula",
         QStringLiteral("The messages listed were deleted. 1 message received after the list was read was kept.")},
        {"listed when the list was read, left out by the search", Meanwhile::LeftOutBySearch, "oskar",
         QStringLiteral("The messages listed were deleted. 1 message that the search did not list was kept.")},
    };
    auto paula = clientOf(QStringLiteral("paula"));
    auto oskar = clientOf(QStringLiteral("oskar"));
    // The ids a client's "Sent" lists.
    const auto sentBy = [&](const OtherClient& client) {
        const QString key = investor::investorKey(*client.state.Investor.snapshot());
        QList<qint64> ids;
        for (const messages::MessageRow& r : messages::loadList(client.connection(), messages::Mode::Sent, false, key, tr()))
            ids << r.id;
        return ids;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OtherClient& second = QLatin1String(c.secondFrom) == QLatin1String("paula") ? *paula : *oskar;
        if (w->isVisible()) ASSERT_TRUE(click(w->findChild<platform::ClickLabel*>(QStringLiteral("Label1"))));   // "Close"
        for (const QString& key : {me, investor::investorKey(*paula->state.Investor.snapshot()),
                                   investor::investorKey(*oskar->state.Investor.snapshot())})
            run(QStringLiteral("delete from %1 where c1=? or c2=?").arg(table()), {key, key});
        const qint64 lunch = lunchFrom(*paula);
        qint64 invoice = 0;
        const auto invoiceSent = [&] {
            invoice = sends(second, QStringLiteral("demo"), QStringLiteral("Invoice 2231"),
                            QStringLiteral("Please pay my invoice of 1200 EUR."));
        };
        if (c.when == Meanwhile::LeftOutBySearch) {
            invoiceSent();
            ASSERT_NO_FATAL_FAILURE(openMessages(2));
            ASSERT_TRUE(retype(w->Edit1, QStringLiteral("paula")));
            ASSERT_TRUE(click(w->findChild<platform::ClickLabel*>(QStringLiteral("Image9"))));   // "Search"
            ASSERT_TRUE(waitUntil([&] { return w->listRows().size() == 1; })) << said();
        } else {
            ASSERT_NO_FATAL_FAILURE(openMessages(1));
            if (c.when == Meanwhile::BeforeTheReload) invoiceSent();
        }
        ASSERT_EQ(w->listRows().size(), 1);
        ASSERT_EQ(w->listRows()[0].id, lunch);
        ASSERT_TRUE(w->Label10->isVisible());

        // The rows as the investor answers: both messages.
        Rows expected = stored();
        bool asked = false;
        fakes().dialogs.setQuestionObserver([&](const QString&) {
            asked = true;
            if (c.when != Meanwhile::WhileAsked) return;
            invoiceSent();
            timerFires(w->Timer1);
            EXPECT_EQ(w->listRows().size(), 2) << "the reload did not list the new message";
            expected = stored();
        });
        const qsizetype from = fakes().dialogs.texts().size();
        fakes().dialogs.answerNext(true);
        ASSERT_TRUE(click(w->Label10));   // "Delete all received", Yes
        fakes().dialogs.setQuestionObserver(nullptr);
        settle();
        EXPECT_TRUE(asked);
        ASSERT_NE(invoice, 0);
        EXPECT_EQ(fakes().dialogs.texts().mid(from), QStringList{c.says}) << said();
        // Paula's first message is gone, from her Sent too; the second stays as it was stored.
        expected.erase(QString::number(lunch));
        const Rows after = stored();
        EXPECT_EQ(after.count(QString::number(invoice)), 1u);
        EXPECT_TRUE(after == expected) << "expected:\n" << describe(expected) << "\nafter:\n" << describe(after);
        EXPECT_FALSE(sentBy(*paula).contains(lunch));
        EXPECT_EQ(sentBy(second), QList<qint64>{invoice});

        // Every received message listed: all of them go.
        if (c.when == Meanwhile::LeftOutBySearch)
            ASSERT_TRUE(click(w->findChild<platform::ClickLabel*>(QStringLiteral("Image10"))));   // "Clear"
        ASSERT_TRUE(waitUntil([&] { return w->listRows().size() == 1 && w->listRows()[0].id == invoice; })) << said();
        const qsizetype from2 = fakes().dialogs.texts().size();
        fakes().dialogs.answerNext(true);
        ASSERT_TRUE(click(w->Label10));
        settle();
        EXPECT_EQ(fakes().dialogs.texts().mid(from2), QStringList{QStringLiteral("All received messages deleted")}) << said();
        EXPECT_TRUE(stored().empty()) << describe(stored());
        EXPECT_EQ(sentBy(second), QList<qint64>{});
        EXPECT_TRUE(w->listRows().isEmpty());
        EXPECT_FALSE(w->Label10->isVisible());
    }
}

// The single "Delete" deletes the messages the timeline showed when the
// investor clicked it, by their ids, and no other: his own message to Paula is
// the whole conversation shown in his "Sent" when Paula answers it (before
// the next reload, or while the question is open and the reload shows her
// answer), or his own other client adds to the conversation while the
// question is open. Yes deletes his message (one row, gone from Paula's
// Received too); the message that came meanwhile stays as it was stored, in
// its sender's Sent, and the window says what it kept and why; the activity
// log has the command's line.
TEST_F(MessagesBetweenClients, DeleteDeletesOnlyTheMessagesTheTimelineShowed) {
    enum class Meanwhile { BeforeTheReload, WhileAsked };
    const struct {
        const char* what;
        Meanwhile when;
        const char* from;   // the client adding to the conversation
        QString says;
    } cases[] = {
        {"Paula answers before the next reload", Meanwhile::BeforeTheReload, "paula",
         QStringLiteral("The messages shown were deleted. 1 message received after the conversation was read was kept.")},
        {"Paula answers while the question is open, the reload showing it", Meanwhile::WhileAsked, "paula",
         QStringLiteral("The messages shown were deleted. 1 message received after the conversation was read was kept.")},
        {"the investor's other client writes while the question is open", Meanwhile::WhileAsked, "demo",
         QStringLiteral("The messages shown were deleted. 1 message sent after the conversation was read was kept.")},
    };
    auto paula = clientOf(QStringLiteral("paula"));
    auto demo = clientOf(QStringLiteral("demo"));
    const QString paulaKey = investor::investorKey(*paula->state.Investor.snapshot());
    // The ids a client's list of `mode` shows.
    const auto listedBy = [&](const OtherClient& client, messages::Mode mode) {
        const QString key = investor::investorKey(*client.state.Investor.snapshot());
        QList<qint64> ids;
        for (const messages::MessageRow& r : messages::loadList(client.connection(), mode, false, key, tr())) ids << r.id;
        return ids;
    };
    const QString logTable = db::Schema::physicalName(QStringLiteral("LogTable"));
    const QString login = running->Investor.snapshot()->login;
    const QString logLine = Encipher(QStringLiteral("Messages - Delete command"));
    QSqlDatabase logReader = fixture.open();
    const auto logged = [&] {
        return testing_support::storedRows(logReader, logTable, QStringLiteral("id"), QStringLiteral("c1=? and c8=?"),
                                           {login, logLine})
            .size();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (w->isVisible()) ASSERT_TRUE(click(w->findChild<platform::ClickLabel*>(QStringLiteral("Label1"))));   // "Close"
        for (const QString& key : {me, paulaKey})
            run(QStringLiteral("delete from %1 where c1=? or c2=?").arg(table()), {key, key});
        const qint64 own = sends(*demo, QStringLiteral("paula"), QStringLiteral("Invoice 1007"),
                                 QStringLiteral("Please find the invoice of 1200 EUR."));
        qint64 later = 0;
        const auto answered = [&] {
            OtherClient& from = QLatin1String(c.from) == QLatin1String("paula") ? *paula : *demo;
            later = sends(from, QLatin1String(c.from) == QLatin1String("paula") ? QStringLiteral("demo") : QStringLiteral("paula"),
                          QStringLiteral("Invoice 1007"), QStringLiteral("Which account should I pay it to?"), own);
        };
        ASSERT_TRUE(click(hub->messages.caption));
        ASSERT_TRUE(waitUntil([&] { return w->isVisible(); })) << said();
        ASSERT_TRUE(tick(w->RadioButton2));   // "Sent"
        ASSERT_TRUE(waitUntil([&] { return w->listRows().size() == 1 && w->threadRows().size() == 1; })) << said();
        settle();
        ASSERT_EQ(w->listRows()[0].id, own);
        ASSERT_EQ(w->threadRows()[0].id, own);
        if (c.when == Meanwhile::BeforeTheReload) answered();
        ASSERT_TRUE(w->deleteCmd->isEnabled());

        // The rows as the investor answers: both messages.
        Rows expected = stored();
        bool asked = false;
        fakes().dialogs.setQuestionObserver([&](const QString&) {
            asked = true;
            if (c.when != Meanwhile::WhileAsked) return;
            answered();
            timerFires(w->Timer1);
            EXPECT_EQ(w->threadRows().size(), 2) << "the reload did not show the new message";
            expected = stored();
        });
        const qsizetype from = fakes().dialogs.texts().size();
        const qsizetype loggedBefore = logged();
        fakes().dialogs.answerNext(true);
        ASSERT_TRUE(click(w->deleteCmd));   // "Delete", Yes
        fakes().dialogs.setQuestionObserver(nullptr);
        settle();
        EXPECT_TRUE(asked);
        ASSERT_NE(later, 0);
        EXPECT_EQ(fakes().dialogs.texts().mid(from), QStringList{c.says}) << said();
        // His message is gone, from Paula's Received too; the later one stays as it was stored.
        expected.erase(QString::number(own));
        const Rows after = stored();
        EXPECT_EQ(after.count(QString::number(later)), 1u);
        EXPECT_TRUE(after == expected) << "expected:\n" << describe(expected) << "\nafter:\n" << describe(after);
        EXPECT_FALSE(listedBy(*paula, messages::Mode::Received).contains(own));
        if (QLatin1String(c.from) == QLatin1String("paula")) {
            EXPECT_EQ(listedBy(*paula, messages::Mode::Sent), QList<qint64>{later});
        } else {
            EXPECT_EQ(listedBy(*paula, messages::Mode::Received), QList<qint64>{later});
            EXPECT_EQ(listedBy(*demo, messages::Mode::Sent), QList<qint64>{later});
        }
        // The line is written by the activity-log writer the command
        // started, listed from its start to the end of its write: once none
        // runs, the line is there.
        EXPECT_TRUE(waitUntil([&] { return !activityLogWriting(*running); }, testing_support::stepLimitMs()))
            << "the activity-log writer did not end";
        EXPECT_EQ(logged(), loggedBefore + 1) << "no activity-log line";
    }
}

// Another client holds the database's write lock from the investor's answer
// to the question on: "Delete" (or "Delete all received") gives up at the
// statement time-out, the investor reads that the database is busy, and
// nothing is deleted; once the lock is gone, the command deletes what the
// window shows.
TEST_F(MessagesBetweenClients, DeletesOnABusyDatabaseSayItAndDeleteNothing) {
    const struct {
        const char* what;
        platform::ClickLabel* command;
        QStringList saysOnceFree;
    } cases[] = {
        {"Delete", w->deleteCmd, {}},
        {"Delete all received", w->Label10, {QStringLiteral("All received messages deleted")}},
    };
    auto paula = clientOf(QStringLiteral("paula"));
    QSqlDatabase holder = fixture.open();
    QSqlQuery lock(holder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (w->isVisible()) ASSERT_TRUE(click(w->findChild<platform::ClickLabel*>(QStringLiteral("Label1"))));   // "Close"
        run(QStringLiteral("delete from %1 where c1=? or c2=?").arg(table()), {me, me});
        const qint64 lunch = lunchFrom(*paula);
        ASSERT_NO_FATAL_FAILURE(openMessages(1));
        ASSERT_EQ(w->listRows()[0].id, lunch);
        const Rows before = stored();

        const int timeout = database().statementTimeoutMs();
        database().setTimeoutMs(300);
        fakes().dialogs.setQuestionObserver([&](const QString&) { EXPECT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE"))); });
        const qsizetype from = fakes().dialogs.texts().size();
        fakes().dialogs.answerNext(true);
        ASSERT_TRUE(click(c.command));   // Yes
        fakes().dialogs.setQuestionObserver(nullptr);
        settle();
        lock.exec(QStringLiteral("ROLLBACK"));
        database().setTimeoutMs(timeout);
        EXPECT_EQ(fakes().dialogs.texts().mid(from), QStringList{db::BusyText()}) << said();
        EXPECT_TRUE(stored() == before) << describe(stored());
        ASSERT_EQ(w->listRows().size(), 1);
        EXPECT_EQ(w->listRows()[0].id, lunch);

        const qsizetype from2 = fakes().dialogs.texts().size();
        fakes().dialogs.answerNext(true);
        ASSERT_TRUE(click(c.command));
        settle();
        EXPECT_EQ(fakes().dialogs.texts().mid(from2), c.saysOnceFree) << said();
        EXPECT_TRUE(stored().empty()) << describe(stored());
        EXPECT_TRUE(w->listRows().isEmpty());
    }
}

// The window reads a message's body, and its attachment, only when the
// investor is its sender or recipient: a message between two other investors
// filed in one of his threads (as a service-side mistake could file one) is
// listed in the timeline, but opening it shows nothing of it, and its
// attachment asked for by its id shows no picture.
TEST_F(MessagesBetweenClients, AMessageOfOtherInvestorsShowsNothingOfIt) {
    run(QStringLiteral("delete from %1 where c1=? or c2=?").arg(table()), {me, me});
    auto paula = clientOf(QStringLiteral("paula"));
    const qint64 root = lunchFrom(*paula);
    // Paula's message to Oskar, with a picture, filed in the demo's thread.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("payslip.png"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const qint64 foreignId = sends(*paula, QStringLiteral("oskar"), QStringLiteral("Salary review"),
                                   QStringLiteral("Confidential: your salary rises by 12 %."), {}, picture);
    ASSERT_FALSE(HasFailure());
    run(QStringLiteral("update %1 set c19=? where id=?").arg(table()), {root, foreignId});

    ASSERT_NO_FATAL_FAILURE(openMessages(1));
    ASSERT_EQ(w->Memo1->toPlainText(), QStringLiteral("Shall we meet at noon?"));
    // The timeline, newest first: Paula's message to Oskar, then hers to the demo.
    ASSERT_EQ(w->ListBox2->count(), 2);
    const Rows before = stored();
    ASSERT_TRUE(testing_support::clickRow(w->ListBox2, 0));
    ASSERT_TRUE(testing_support::waitForWindowReads()) << said();  // the row's read answered
    settle();
    // Nothing of it shows (the view empties, and the list is read again).
    EXPECT_NE(w->OpenMessageID, std::optional<qint64>(foreignId));
    EXPECT_FALSE(w->Memo1->toPlainText().contains(QStringLiteral("salary"))) << w->Memo1->toPlainText().toStdString();
    EXPECT_NE(w->Label3->text(), QStringLiteral("Salary review"));
    EXPECT_FALSE(w->Label9->isVisible());   // no attachment to open
    EXPECT_TRUE(stored() == before) << describe(stored());
    // Nothing of it was marked read either.
    EXPECT_EQ(testing_support::storedRow(fixture.open(), table(), QStringLiteral("c12"), QStringLiteral("id=?"), {foreignId})
                  .value(0)
                  .value,
              tr());

    // Its attachment asked for by its id: no picture.
    TForm35* preview = w->Preview;
    ASSERT_NE(preview, nullptr);
    preview->id = foreignId;
    EXPECT_FALSE(testing_support::asOpening([&] { return preview->FormShow(); }));
    EXPECT_TRUE(preview->picture().isNull());
    // The demo's own message with a picture is shown, so the check is the party's.
    run(QStringLiteral("update %1 set c7=(select c7 from %1 where id=?), c13=? where id=?").arg(table()),
        {foreignId, tr(), root});
    preview->id = root;
    EXPECT_TRUE(testing_support::asOpening([&] { return preview->FormShow(); }));
    EXPECT_FALSE(preview->picture().isNull());
}

}  // namespace
}  // namespace apptest
