// The public chat over the development database: two investors chatting
// through the shared table, the window of the newest ids, the message limit,
// sending offline, nickname updates, the refresh worker and "Freeze", the
// clipboard commands and the layout of long messages.
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/worker.h"
#include "platform/window_base.h"
#include "shell/public_chat_store.h"
#include "shell/public_chat_window.h"
#include "support/fake_seams.h"
#include "support/held_statement.h"
#include "support/test_database.h"
#include "support/threads.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace public_chat_test {

using chat::ChatMessage;

using testing_support::waitUntil;

// One chatting client: its own program state and connection manager. The
// state goes first: its end waits for the workers that use the connections.
struct Client {
    // Members are destroyed in reverse order of declaration, so the connections have to be
    // declared above the state to outlive it. Swapping the two would close them while a worker may
    // still be reading.
    db::Database database;
    ProgramState state;
};

// Both clients connect to the one database in `fixture`, so what one window stores the other can
// read. Each test gets a new fixture object, with the clock, the activity logger and the worker
// timing set up before it and the last two put back after it.
class PublicChat : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock stands still for the whole test, so a message's stored date and time can be
        // compared with values worked out again later from the same clock.
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 5, 7)));
        // The timing is reached through free functions and outlives the fixture. It is saved
        // before a test can change it, so that TearDown hands the old values on to the next test.
        previousTiming = workers::CurrentTiming();
        for (Client* c : {&demo, &alice}) {
            ASSERT_TRUE(fixture.connectClient(c->database, c->state));
        }
        // The demo record gets no nickname, which is what makes its window offer the default text.
        // No row is inserted for demo either, though the nickname test updates one, so the
        // connected database must already hold it.
        demo.state.Investor.update([](RInvestor& i) {
            i.login = Encipher(QStringLiteral("demo"));
            i.MyReferalCode = QStringLiteral("DEMO0001");
        });
        // A second investor with a stored nickname.
        QSqlQuery q(fixture.open());
        // c1 is the login key, c89 the referral code and c164 the nickname. Only the referral code
        // is stored as plain text. The table name is put in with arg() because SQL binds values,
        // not names.
        q.prepare(QStringLiteral("insert into %1 (c1,c89,c164) values (?,?,?)").arg(demo.state.DB.Investors));
        q.addBindValue(Encipher(QStringLiteral("alice")));
        q.addBindValue(QStringLiteral("ALICE001"));
        q.addBindValue(Encipher(QStringLiteral("Alice")));
        ASSERT_TRUE(q.exec());
        // The record in memory repeats the three values of the row just written. Keep the two in
        // step, or Alice's window and the database will disagree about who she is.
        alice.state.Investor.update([](RInvestor& i) {
            i.login = Encipher(QStringLiteral("alice"));
            i.MyReferalCode = QStringLiteral("ALICE001");
            i.NickName = Encipher(QStringLiteral("Alice"));
        });
        platform::setActivityLogger([this](const QString& s) { logged << s; });
    }
    void TearDown() override {
        // The logger captured `this`. It must be taken away before the fixture is destroyed, or
        // the next logged command would append to a list that is gone.
        platform::setActivityLogger(nullptr);
        workers::SetTiming(previousTiming);
        // The windows are locals of the test bodies, so they are already destroyed when the
        // connections are released here.
        for (Client* c : {&demo, &alice}) c->database.releaseConnections();
    }

    QString table() const { return demo.state.DB.PublicChat; }
    chat::PublicChatStore store() const { return chat::PublicChatStore(table(), demo.state.DB.Investors); }
    int rowCount() {
        // A failed query gives -1, so it can't pass for an empty table in the tests that expect 0
        // rows.
        QSqlQuery q(fixture.open());
        q.exec(QStringLiteral("select count(*) from %1").arg(table()));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList storedColumns(const QString& sql) {
        // Only the first row is returned, one text per selected column. When no row matches, the
        // list is empty and a comparison with expected values fails. The read uses its own
        // connection and so sees what was really stored.
        QSqlQuery q(fixture.open());
        EXPECT_TRUE(q.exec(sql));
        QStringList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
        return out;
    }
    void insertWithId(qint64 id, const QString& text) {
        QSqlQuery q(fixture.open());
        // Writes past the store, as if another client had posted, with an id the test chooses. The
        // columns are date, time, login key, text, referral code and nickname; the referral code
        // alone is plain. The bind loop relies on the list having exactly this order.
        q.prepare(QStringLiteral("insert into %1 (id,c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?,?)").arg(table()));
        for (const QVariant& v : QVariantList{id, Encipher("1/1/26"), Encipher("9:00:00 AM"), Encipher("demo"),
                                              Encipher(text), "DEMO0001", Encipher("Demo")})
            q.addBindValue(v);
        // A failed assertion leaves only this helper. The calling test is marked as failed but
        // carries on with its next line.
        ASSERT_TRUE(q.exec());
    }
    static QStringList texts(const QList<ChatMessage>& messages) {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }

    // Declared before the clients so that it is destroyed after them: their connections lead into
    // this database.
    testing_support::TestDatabase fixture;
    Client demo, alice;
    QStringList logged;
    workers::WorkerTiming previousTiming;
};

TEST_F(PublicChat, TwoInvestorsChatThroughTheSharedTableUnderTheirNicknames) {
    TForm140 demoWindow(demo.state, demo.database);
    TForm140 aliceWindow(alice.state, alice.database);
    demoWindow.show();
    aliceWindow.show();
    EXPECT_EQ(demoWindow.windowTitle(), "Public chat");
    EXPECT_TRUE(logged.contains("Public chat window opened"));
    // No stored nickname: the field offers "NickName"; Alice's is hers.
    EXPECT_EQ(demoWindow.Edit1->text(), "NickName");
    EXPECT_EQ(aliceWindow.Edit1->text(), "Alice");
    EXPECT_TRUE(demoWindow.Messages().isEmpty());
    // With no messages there is no selection, shown as -1. The first refresh that finds a message
    // picks a row, and later refreshes keep it, as checked further down.
    EXPECT_EQ(demoWindow.SelectedRow(), -1);

    demoWindow.Memo1->setPlainText(QStringLiteral("Hello from demo"));
    // Label8 counts the characters typed: "Hello from demo" has 5 + 1 + 4 + 1 + 4 = 15. Sending
    // empties the memo, and the counter follows to 0.
    EXPECT_EQ(demoWindow.Label8->text(), "15");
    EXPECT_EQ(demoWindow.Send(), chat::SendStatus::Sent);
    EXPECT_TRUE(demoWindow.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(demoWindow.Label8->text(), "0");

    // Asking for the refresh directly means the test need not wait for one of the worker's
    // periodic passes to bring the row in.
    testing_support::asOpening([&] { return aliceWindow.Refresh(); });
    ASSERT_EQ(aliceWindow.Messages().size(), 1);
    const ChatMessage first = aliceWindow.Messages().first();
    EXPECT_EQ(first.text, "Hello from demo");
    // Demo never touched the nickname field, so the text it offered by default was sent along as
    // the nickname.
    EXPECT_EQ(first.nickname, "NickName");
    EXPECT_EQ(first.referralCode, "DEMO0001");
    EXPECT_EQ(first.author, Encipher("demo"));
    EXPECT_EQ(first.date, chat::PostingDate(testing_support::fakes().clock.now()));
    // The author line is the nickname in capitals, a comma, two spaces and the time in capitals.
    // "NickName" therefore comes out as "NICKNAME".
    EXPECT_EQ(chat::AuthorLine(first), "NICKNAME,  " + chat::PostingTime(testing_support::fakes().clock.now()).toUpper());

    aliceWindow.Memo1->setPlainText(QStringLiteral("Hi demo, this is Alice"));
    EXPECT_EQ(aliceWindow.Send(), chat::SendStatus::Sent);
    testing_support::asOpening([&] { return demoWindow.Refresh(); });
    EXPECT_EQ(texts(demoWindow.Messages()), (QStringList{"Hello from demo", "Hi demo, this is Alice"}));
    EXPECT_EQ(demoWindow.Messages().last().nickname, "Alice");
    // The newest message when the list first had one stays chosen when
    // another comes: the referral code shown is still its author's.
    EXPECT_EQ(demoWindow.SelectedRow(), 0);
    EXPECT_EQ(demoWindow.Label5->text(), "DEMO0001");

    // What is stored: enciphered except the login key and the referral code.
    const QStringList row = storedColumns(
        QStringLiteral("select c3,c4,c5,c6 from %1 where c5='ALICE001'").arg(table()));
    EXPECT_EQ(row, (QStringList{Encipher("alice"), Encipher("Hi demo, this is Alice"), "ALICE001", Encipher("Alice")}));
}

TEST_F(PublicChat, SendingOfflineKeepsTheTextAndSaysSo) {
    TForm140 w(demo.state, demo.database);
    w.show();
    testing_support::fakes().internet.setOnline(false);
    w.Memo1->setPlainText(QStringLiteral("do not lose me"));
    EXPECT_EQ(w.Send(), chat::SendStatus::NoConnection);
    EXPECT_EQ(w.Memo1->toPlainText(), "do not lose me");
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{"Internet connection failed. Can not send message"});
    // The refused send must leave no row behind, otherwise sending the kept text again would post
    // it twice.
    EXPECT_EQ(rowCount(), 0);

    testing_support::fakes().internet.setOnline(true);
    EXPECT_EQ(w.Send(), chat::SendStatus::Sent);
    // Exactly one message shows that the second Send posted the text still in the memo and that
    // the first attempt had not been queued somewhere.
    EXPECT_EQ(texts(w.Messages()), QStringList{"do not lose me"});
}

TEST_F(PublicChat, MessagesAreLimitedTo255Characters) {
    TForm140 w(demo.state, demo.database);
    w.show();
    const QString max(255, QLatin1Char('a'));
    w.Memo1->setPlainText(max);
    // The limit is inclusive: exactly 255 characters raise no dialog and can be sent. Only the
    // 256th is refused.
    EXPECT_EQ(w.Label8->text(), "255");
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
    // The 256th character is refused wherever it is typed; what was typed stays.
    w.Memo1->moveCursor(QTextCursor::Start);
    // Typing at the start tells refusing from cutting. Cutting the text back to 255 would leave
    // "b" and 254 times "a", which differs from `max`; at the end of the text both would look the
    // same.
    QTest::keyClick(w.Memo1, Qt::Key_B);
    EXPECT_EQ(w.Memo1->toPlainText(), max);
    w.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Memo1, Qt::Key_B);
    EXPECT_EQ(w.Memo1->toPlainText(), max);
    EXPECT_EQ(w.Label8->text(), "255");
    // One dialog for each refused key press, so two here. Filling the memo to the limit added
    // none.
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), (QStringList{"Max 255 characters", "Max 255 characters"}));
    EXPECT_EQ(w.Send(), chat::SendStatus::Sent);
    EXPECT_EQ(texts(w.Messages()), QStringList{max});

    // The store refuses longer text whoever calls it.
    const chat::Author author{Encipher("demo"), "DEMO0001"};
    // 256 characters go straight to the store, past the memo's own check. The row count after it
    // is still 1, the message the window sent before.
    EXPECT_EQ(store().Send(demo.database, author, max + "b", "Demo", QDateTime::currentDateTime()),
              chat::SendStatus::TooLong);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(PublicChat, EnterSendsInsteadOfBreakingTheLine) {
    TForm140 w(demo.state, demo.database);
    w.show();
    w.Memo1->setFocus();
    QTest::keyClicks(w.Memo1, QStringLiteral("one line"));
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    // A line break would have stayed in the memo. An empty memo and one message without a break
    // show that the key was taken as the send command.
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(texts(w.Messages()), QStringList{"one line"});
}

TEST_F(PublicChat, NicknameMessageOnlyWhenStored) {
    TForm140 w(demo.state, demo.database);
    w.show();
    const QString nickSql =
        QStringLiteral("select c164 from %1 where c1='%2'").arg(demo.state.DB.Investors, Encipher("demo"));

    w.Edit1->setText(QStringLiteral("Satoshi"));
    EXPECT_EQ(w.UpdateNickname(), chat::NicknameStatus::Stored);
    EXPECT_TRUE(logged.contains("Public chat - Update nickname to Satoshi command"));
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{"Your nick was updated"});
    // A stored nickname has to arrive in two places, column c164 and the investor record in
    // memory, enciphered in both.
    EXPECT_EQ(storedColumns(nickSql), QStringList{Encipher("Satoshi")});
    EXPECT_EQ(demo.state.Investor.snapshot()->NickName, Encipher("Satoshi"));

    // Offline: nothing stored, nothing claimed, the record unchanged.
    testing_support::fakes().dialogs.clear();
    // The dialogs were cleared just before, so the list compared below can hold only what the
    // offline attempt says.
    testing_support::fakes().internet.setOnline(false);
    w.Edit1->setText(QStringLiteral("Nakamoto"));
    EXPECT_EQ(w.UpdateNickname(), chat::NicknameStatus::NoConnection);
    EXPECT_EQ(testing_support::fakes().dialogs.texts(),
              QStringList{"Internet connection failed. Can not update nickname"});
    EXPECT_EQ(storedColumns(nickSql), QStringList{Encipher("Satoshi")});
    EXPECT_EQ(demo.state.Investor.snapshot()->NickName, Encipher("Satoshi"));
    testing_support::fakes().internet.setOnline(true);

    // An investor row that is not there is not reported as updated.
    EXPECT_EQ(store().UpdateNickname(demo.database, Encipher("nobody"), "Ghost"), chat::NicknameStatus::NotFound);

    // The next showing starts from the stored nickname.
    w.hide();
    // The field still holds "Nakamoto" from the refused update. Finding "Satoshi" after hiding and
    // showing proves that showing fills the field afresh instead of keeping what was typed.
    w.show();
    EXPECT_EQ(w.Edit1->text(), "Satoshi");
}

TEST_F(PublicChat, ListShowsTheMessagesWithin50IdsOfTheNewest) {
    const auto connection = demo.database.CON_4;
    EXPECT_TRUE(store().LoadRecent(connection).isEmpty());
    for (int id = 1; id <= 120; ++id) insertWithId(id, QString::number(id));
    QList<ChatMessage> m = store().LoadRecent(connection);
    // With 120 as the newest id, the list covers ids above 120 - 50 = 70, that is 71 to 120.
    ASSERT_EQ(m.size(), 50);
    EXPECT_EQ(m.first().id, 71);
    EXPECT_EQ(m.last().id, 120);

    QSqlQuery q(fixture.open());
    // The window is measured in ids, not in rows. With 71 to 80 deleted, 81 to 120 remain, 40
    // messages, and the older ids up to 70 are not drawn in to make up fifty.
    ASSERT_TRUE(q.exec(QStringLiteral("delete from %1 where id between 71 and 80").arg(table())));
    m = store().LoadRecent(connection);
    ASSERT_EQ(m.size(), 40);
    EXPECT_EQ(m.first().id, 81);

    TForm140 w(demo.state, demo.database);
    w.show();
    EXPECT_EQ(w.Messages().size(), 40);
    // Rows count from 0, so 39 is the last of the 40: the newest message is selected when the
    // window opens.
    EXPECT_EQ(w.SelectedRow(), 39);
}

TEST_F(PublicChat, WorkerRefreshesUntilFrozenAndSendingStillRefreshes) {
    // Set before the window is created, so that its worker runs with these values from its first
    // pass.
    workers::SetTiming({10, 60000, 40});
    TForm140 w(demo.state, demo.database);
    w.show();
    ASSERT_NE(w.T1(), nullptr);
    EXPECT_TRUE(w.T1Enabled.load());
    insertWithId(1, "from elsewhere");
    // Nothing here calls Refresh, so only a periodic pass of the worker can bring the message in.
    ASSERT_TRUE(waitUntil([&] { return w.Messages().size() == 1; }));

    // "Freeze" (its caption toggles the box) stops the periodic passes.
    w.Label9->click();
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_FALSE(w.T1Enabled.load());
    insertWithId(2, "while frozen");
    // The condition is never true, so this waits the full time on purpose and its result is
    // ignored. A pass that ran in spite of the freeze would show in the count below.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(w.Messages().size(), 1);
    w.Memo1->setPlainText(QStringLiteral("mine"));
    EXPECT_EQ(w.Send(), chat::SendStatus::Sent);
    // Sending refreshes the list even when frozen. That refresh loads everything in range, so the
    // row held back by the freeze appears together with the new one.
    EXPECT_EQ(texts(w.Messages()), (QStringList{"from elsewhere", "while frozen", "mine"}));

    // "Close" clears the flag and ends the worker.
    w.CloseEntry.caption->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.T1(), nullptr);
    EXPECT_FALSE(w.T1Enabled.load());
    // T1() is already null right after the click, but the worker may need a little longer to end.
    // The count in the state reaching 0 tells that it has.
    ASSERT_TRUE(waitUntil([&] { return demo.state.PocetVlaken.load() == 0; }));
    insertWithId(10, "after close");
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(w.Messages().size(), 3);
}

// A window freed while its refresh pass waits for the database goes at once:
// the pass ends on its own afterwards and what it read is dropped.
TEST_F(PublicChat, AWindowFreedWhileItsRefreshWaitsForTheDatabaseDoesNotWaitForIt) {
    workers::SetTiming({10, 60000, 20});
    insertWithId(1, "before");
    auto* w = new TForm140(demo.state, demo.database);
    w->show();
    // A QPointer becomes null when its object is deleted, so the thread can be watched after the
    // window that started it is gone.
    const QPointer<QThread> loop = w->T1();
    ASSERT_TRUE(loop);
    testing_support::HeldStatement held(demo.database, table());
    // Deleting the window proves something only while a pass is really stuck at the database, so
    // the test waits for that first.
    ASSERT_TRUE(waitUntil([&] { return held.held(); }));
    const QPointer<TForm140> window(w);
    {
        // If freeing the window does wait, the watch lets the held statement go, so the test fails
        // with a message instead of hanging. The block ends the watch before `held` is released by
        // hand.
        const testing_support::LetGoIfTheWindowWaits watch([&held] { held.release(); });
        QTimer::singleShot(0, [w] { delete w; });
        ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
        EXPECT_FALSE(watch.waited()) << "freeing the window waited for its refresh";
    }
    // The statement is still held here, so the pass can't have finished. A running thread shows
    // that the window was freed ahead of it.
    EXPECT_TRUE(loop && loop->isRunning()) << "the window went only once its refresh had ended";
    held.release();
    EXPECT_TRUE(waitUntil([&] {
        // Qt delivers a deleteLater() only from a suitable event loop level, and a test body has
        // none running. Sending these events by hand lets the thread object go, after which `loop`
        // turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loop.isNull() && demo.state.PocetVlaken.load() == 0;
    }));
}

TEST_F(PublicChat, ItemClickCopiesTheTextAndTheImageCopiesTheReferralCode) {
    insertWithId(1, "copy this text");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TForm140 w(demo.state, demo.database);
    w.show();
    // The newest message is selected: the header names its author; only a
    // selection of the investor's copies a text.
    ASSERT_EQ(w.ControlList1->currentRow(), 0);
    EXPECT_EQ(w.Label5->text(), "DEMO0001");
    // "before" is a marker put there ahead of the window: still finding it shows that the
    // automatic selection left the clipboard alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    w.ItemClicked(0);
    EXPECT_EQ(w.Label5->text(), "DEMO0001");
    EXPECT_EQ(w.Label10->text(), "Demo");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copy this text");
    EXPECT_FALSE(w.Image5->isVisible());
    w.Image1->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "DEMO0001");
    EXPECT_TRUE(w.Image5->isVisible());
    EXPECT_TRUE(logged.contains("Public chat - Copy referal code of selected investor to clipboard command"));
}

TEST_F(PublicChat, LongMessagesShowWholeAndTheWindowKeepsItsMinimumSize) {
    const QFont font;
    const QString longText = QString(QStringLiteral("word ")).repeated(51);  // 255 characters
    const int wide = chat::ItemHeight(font, font, 380, "A,  B", longText);
    const int narrow = chat::ItemHeight(font, font, 150, "A,  B", longText);
    // Only relations are checked, not pixel heights, because those depend on the machine's fonts.
    // The same text needs more lines at 150 than at 380, so the narrow item must be the taller
    // one.
    EXPECT_GT(wide, chat::kMinItemHeight);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(chat::ItemHeight(font, font, 380, "A,  B", "short"), chat::kMinItemHeight);
    // A word longer than the line is broken, not cut off.
    EXPECT_GT(chat::ItemHeight(font, font, 100, "A", QString(255, QLatin1Char('x'))), chat::kMinItemHeight);

    insertWithId(1, longText);
    TForm140 w(demo.state, demo.database);
    w.show();
    ASSERT_EQ(w.ControlList1->count(), 1);
    const int shown = w.ControlList1->visualItemRect(w.ControlList1->item(0)).height();
    EXPECT_GT(shown, chat::kMinItemHeight);

    w.resize(100, 100);
    // The window is asked for 100 by 100, well below its minimum, and must stay at 400 or more in
    // both directions.
    EXPECT_GE(w.width(), 400);
    EXPECT_GE(w.height(), 400);
}

TEST_F(PublicChat, AFailedRefreshKeepsTheListAndIsReportedUnderProcess13) {
    workers::SetTiming({10, 60000, 40});
    // The test waits below for a dialog raised by a failing worker pass, so it sets this option
    // before the window and its worker start.
    demo.state.Options.update([](ROptions& o) { o.ThreadErrors = "tssOn"; });
    insertWithId(1, "kept");
    TForm140 w(demo.state, demo.database);
    w.show();
    ASSERT_EQ(w.Messages().size(), 1);
    QSqlQuery q(fixture.open());
    // Renaming the table makes the reads fail without losing a row. Once it is renamed back,
    // "kept" is still there and counts towards the two messages at the end.
    ASSERT_TRUE(q.exec(QStringLiteral("alter table %1 rename to chat_gone").arg(table())));
    ASSERT_TRUE(waitUntil([] { return testing_support::fakes().dialogs.texts().contains("Process #13 error"); }));
    // The window's own refresh fails quietly; the list keeps its messages.
    testing_support::asOpening([&] { return w.Refresh(); });
    EXPECT_EQ(texts(w.Messages()), QStringList{"kept"});
    // The worker goes on and picks the table up again.
    ASSERT_TRUE(q.exec(QStringLiteral("alter table chat_gone rename to %1").arg(table())));
    insertWithId(2, "back");
    // No Refresh is called after the table is back, so the second message can only come from a
    // worker that survived its failed passes.
    ASSERT_TRUE(waitUntil([&] { return w.Messages().size() == 2; }));
}

} // namespace public_chat_test
