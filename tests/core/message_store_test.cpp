// The message store: notice copies and ticket acknowledgements written to
// the Messages table as complete rows whose ids come from their own insert.
#include "core/cipher.h"
#include "core/database.h"
#include "core/memo_text.h"
#include "core/message_store.h"
#include "core/message_store_window.h"
#include "core/schema.h"
#include "support/threads.h"
#include "support/fake_seams.h"
#include "support/test_database.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using testing_support::fakes;
using testing_support::TestDatabase;

namespace {

// The table name is spliced into the SQL text with arg() wherever it is used, because a bound
// placeholder can stand for a value but not for a table name.
QString msTestTable() { return db::Schema::physicalName(QStringLiteral("Messages")); }

// Every column of one row (NULL columns are null QVariants).
QSqlRecord msReadRow(QSqlDatabase& check, qint64 id) {
    QSqlQuery q(check);
    q.prepare(QStringLiteral("select * from %1 where id=?").arg(msTestTable()));
    q.addBindValue(id);
    // A failed query and an unknown id both give an empty record. Reading a field of an empty
    // record yields an invalid QVariant whose text is empty, so a missing row shows up as a failed
    // comparison in the caller.
    if (!q.exec() || !q.next()) return {};
    return q.record();
}

// Returns -1 when the count cannot be read, so a broken query cannot pass for an empty table where
// a test expects 0.
int msRowCount(QSqlDatabase& check) {
    QSqlQuery q(check);
    q.exec(QStringLiteral("select count(*) from %1").arg(msTestTable()));
    return q.next() ? q.value(0).toInt() : -1;
}

// The body carries CRLF line ends, a blank line and an ampersand on purpose: the tests expect it
// back from c6 with plain LF and the ampersand intact. An empty attachment means a notice without
// a picture.
MessageStore::Notice msNotice(const QString& subject, bool mayReply = false, const QString& attachment = {}) {
    return {QStringLiteral("17_alice"), subject, QStringLiteral("Dear Alice\r\n\r\nLine & more\r\n"), mayReply, attachment};
}

} // namespace

class MessageStoreTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so database goes first, while testDb
    // still exists. Keep testDb above it.
    TestDatabase testDb;
    db::Database database;
    void SetUp() override {
        testDb.configure(database);
        database.OpenWorkingConnections();
    }
};

TEST_F(MessageStoreTest, NoticeCopyIsOneCompleteRowFromAdmin) {
    MessagesTable store(database);
    // ASSERT rather than EXPECT, since the checks below read the row through lastId(), which means
    // something here only after a successful store.
    ASSERT_EQ(store.SendMessage(msNotice(QStringLiteral("Quillmont withdraw confirmation"), true)),
              MessageStore::Status::Stored);
    ASSERT_GT(store.lastId(), 0);
    QSqlDatabase check = testDb.open();
    const QSqlRecord r = msReadRow(check, store.lastId());
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(Decipher(r.value("c1").toString()), QStringLiteral("admin"));
    EXPECT_EQ(Decipher(r.value("c2").toString()), QStringLiteral("17_alice"));
    // The moment of storing is not known in advance, so date and time are checked by shape alone:
    // two digits, two digits and four digits between dots here, three pairs between colons for c4.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$")).match(Decipher(r.value("c3").toString())).hasMatch())
        << Decipher(r.value("c3").toString()).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(Decipher(r.value("c4").toString())).hasMatch());
    EXPECT_EQ(Decipher(r.value("c5").toString()), QStringLiteral("Quillmont withdraw confirmation"));
    EXPECT_EQ(DecodeWideString(r.value("c6").toString()), QStringLiteral("Dear Alice\n\nLine & more\n"));
    // No attachment was given, so the picture column stays NULL.
    EXPECT_TRUE(r.isNull("c7"));
    EXPECT_EQ(Decipher(r.value("c8").toString()), QStringLiteral("true"));
    // These three must hold an empty string and not NULL. Both read back as empty text, so isNull
    // is checked as well to tell them apart.
    for (const char* empty : {"c9", "c10", "c11"}) {
        EXPECT_FALSE(r.isNull(empty)) << empty;
        EXPECT_EQ(r.value(empty).toString(), QString()) << empty;
    }
    // Compared in its enciphered form, which pins the exact stored text and relies on Encipher
    // giving the same output for the same input.
    EXPECT_EQ(r.value("c12").toString(), Encipher(QStringLiteral("true")));
    // No thread, no ticket flag: the lists of the messages window never show it.
    for (int c = 13; c <= 20; ++c) EXPECT_TRUE(r.isNull(QStringLiteral("c%1").arg(c))) << c;
}

TEST_F(MessageStoreTest, ReplySwitchOffStoresFalse) {
    MessagesTable store(database);
    // A refused reply is stored as the enciphered word false, so c8 holds a real value in both
    // cases and is not left NULL or empty.
    ASSERT_EQ(store.SendMessage(msNotice(QStringLiteral("s"), false)), MessageStore::Status::Stored);
    QSqlDatabase check = testDb.open();
    EXPECT_EQ(Decipher(msReadRow(check, store.lastId()).value("c8").toString()), QStringLiteral("false"));
}

// Two clients insert at the same time, and each must get back the ids of its own inserts. An id
// taken from the table's highest row, for example, could belong to the other client and would then
// lead to the wrong subject below.
TEST_F(MessageStoreTest, ConcurrentClientsEachGetTheirOwnRows) {
    constexpr int kRows = 15;
    // Each thread writes only its own slot of the results array, and the test reads the slots
    // after the joins, so no lock is needed.
    struct Result {
        QList<qint64> ids;
        QString error;
    };
    Result results[2];
    // Two separate clients: each its own connection manager, whose main
    // connection is opened by (and belongs to) its own thread.
    db::Database clients[2];
    for (auto& c : clients) testDb.configure(c);
    // Builds the function for one thread. The inner lambda copies who, because the parameter is
    // gone once body returns; clients and results are locals of the test and are reached by
    // reference.
    auto body = [&](int who) {
        return [&, who] {
            // An exception must not leave the thread's function, so it is kept as text for the
            // main thread to assert on. A fatal gtest assertion in here would end just this lambda
            // and not the test.
            try {
                db::Database& client = clients[who];
                client.OpenWorkingConnections();
                MessagesTable store(client);
                for (int i = 0; i < kRows; ++i) {
                    const auto status = store.SendMessage(msNotice(QStringLiteral("client%1-%2").arg(who).arg(i)));
                    if (status != MessageStore::Status::Stored) throw std::runtime_error("not stored");
                    results[who].ids << store.lastId();
                }
                // Released on the thread that opened them, since Qt ties a database connection to
                // the thread that created it.
                client.releaseConnections();
            } catch (const std::exception& e) {
                results[who].error = QString::fromUtf8(e.what());
            }
        };
    };
    QThread* a = testing_support::startThread(body(0));
    QThread* b = testing_support::startThread(body(1));
    ASSERT_TRUE(testing_support::joinThread(a, 120000));
    ASSERT_TRUE(testing_support::joinThread(b, 120000));

    QSqlDatabase check = testDb.open();
    QSet<qint64> seen;
    for (int who = 0; who < 2; ++who) {
        // Checked before the number of ids, so a failed client reports its own error text and not
        // merely a short list.
        ASSERT_TRUE(results[who].error.isEmpty()) << results[who].error.toStdString();
        ASSERT_EQ(results[who].ids.size(), kRows);
        for (int i = 0; i < kRows; ++i) {
            const qint64 id = results[who].ids[i];
            EXPECT_FALSE(seen.contains(id)) << "id " << id << " handed out twice";
            seen.insert(id);
            const QSqlRecord r = msReadRow(check, id);
            // The subject ties an id to the insert that produced it: results[1].ids[3] must lead
            // to the row with subject client1-3.
            EXPECT_EQ(Decipher(r.value("c5").toString()), QStringLiteral("client%1-%2").arg(who).arg(i));
            EXPECT_EQ(DecodeWideString(r.value("c6").toString()), QStringLiteral("Dear Alice\n\nLine & more\n"));
        }
    }
    // Two clients with 15 rows each make 30; a higher count would mean that some insert ran twice.
    EXPECT_EQ(msRowCount(check), 2 * kRows);
}

TEST_F(MessageStoreTest, PictureIsStoredAsBase64OfTheFileAndBadFilesStoreNothing) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("p.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The expected value is the file's raw bytes, not its pixels, so a store that decoded the
    // picture and saved it again could fail here even if the image looked the same.
    const QByteArray bytes = f.readAll();

    MessagesTable store(database);
    ASSERT_EQ(store.SendMessage(msNotice(QStringLiteral("pic"), false, png)), MessageStore::Status::Stored);
    QSqlDatabase check = testDb.open();
    const QSqlRecord r = msReadRow(check, store.lastId());
    EXPECT_EQ(FromBase64Lines(r.value("c7").toString()), bytes);
    EXPECT_TRUE(r.isNull("c13"));

    // Counted after the good picture has been stored, so the final comparison covers the two bad
    // files alone.
    const int before = msRowCount(check);
    // The name ends in .png but the content is plain text, so the extension alone must not be
    // enough for the file to be accepted.
    const QString text = dir.filePath(QStringLiteral("not-a-picture.png"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("plain text");
    // Closing flushes the buffered text, so the store finds the content on disk and not an empty
    // file.
    t.close();
    for (const QString& bad : {text, dir.filePath(QStringLiteral("missing.jpeg"))})
        EXPECT_EQ(store.SendMessage(msNotice(QStringLiteral("x"), false, bad)), MessageStore::Status::Failed) << bad.toStdString();
    EXPECT_EQ(msRowCount(check), before);
}

TEST_F(MessageStoreTest, WithoutConnectionNothingIsStored) {
    MessagesTable store(database);
    fakes().internet.setOnline(false);
    // EXPECT lets the test go on after a mismatch, so the shared fake is switched back online in
    // that case too.
    EXPECT_EQ(store.SendMessage(msNotice(QStringLiteral("offline"))), MessageStore::Status::NoConnection);
    fakes().internet.setOnline(true);
    QSqlDatabase check = testDb.open();
    EXPECT_EQ(msRowCount(check), 0);
}

TEST_F(MessageStoreTest, TicketAcknowledgementIsAThreadOfItsOwn) {
    MessagesTable store(database);
    // Another row first, so the acknowledgement's id is not 1.
    ASSERT_EQ(store.SendMessage(msNotice(QStringLiteral("first"))), MessageStore::Status::Stored);
    // The two name fields are handed over already enciphered, while recipient, subject and body
    // are plain. c16 and c17 must come back after a single Decipher, so the store may not encipher
    // them again.
    MessageStore::TicketAcknowledgement ack{QStringLiteral("17_alice"), QStringLiteral("Quillmont request received"),
                                            QStringLiteral("Dear Alice\r\n"), Encipher(QStringLiteral("Alice")),
                                            Encipher(QStringLiteral("Smith")), QStringLiteral("0a0b0c")};
    ASSERT_EQ(store.StoreTicketAcknowledgement(ack), MessageStore::Status::Stored);
    const qint64 id = store.lastId();
    QSqlDatabase check = testDb.open();
    const QSqlRecord r = msReadRow(check, id);
    EXPECT_EQ(Decipher(r.value("c1").toString()), QStringLiteral("Support Center"));
    EXPECT_EQ(Decipher(r.value("c2").toString()), QStringLiteral("17_alice"));
    EXPECT_EQ(Decipher(r.value("c5").toString()), QStringLiteral("Quillmont request received"));
    EXPECT_EQ(Decipher(r.value("c8").toString()), QStringLiteral("false"));
    // c9 and c10 hold plain text, unlike the neighbouring columns, and are therefore compared
    // without Decipher.
    EXPECT_EQ(r.value("c9").toString(), QStringLiteral("-1"));
    EXPECT_EQ(r.value("c10").toString(), QStringLiteral("0a0b0c"));
    // The row names its own id twice: as enciphered decimal text in c11 and as a plain integer in
    // c19. With id 2, c11 deciphers to "2" and c19 is 2.
    EXPECT_EQ(Decipher(r.value("c11").toString()), QString::number(id));
    EXPECT_EQ(r.value("c12").toString(), Encipher(QStringLiteral("true")));
    EXPECT_EQ(Decipher(r.value("c14").toString()), QStringLiteral("Support"));
    EXPECT_EQ(Decipher(r.value("c15").toString()), QStringLiteral("Center"));
    EXPECT_EQ(Decipher(r.value("c16").toString()), QStringLiteral("Alice"));
    EXPECT_EQ(Decipher(r.value("c17").toString()), QStringLiteral("Smith"));
    EXPECT_EQ(Decipher(r.value("c18").toString()), QStringLiteral("true"));
    EXPECT_EQ(r.value("c19").toLongLong(), id);
    EXPECT_TRUE(r.isNull("c20"));
}

// The acknowledgement's row and the statement that names its own id go in
// together: the database refusing the id, and every delete after it, leaves
// no thread row without its id; the connection dropping there stores the
// acknowledgement once, whole.
TEST_F(MessageStoreTest, ATicketAcknowledgementIsStoredWholeOrNotAtAll) {
    const QString table = msTestTable();
    QString dropAt;   // the connection drops before the first run of the statement that starts so
    // The hook keeps the address of dropAt, so a case arms it by assigning the start of a
    // statement. It is expected to be empty again once the drop has happened; a case that leaves
    // it empty asks for no drop.
    testing_support::dropConnectionBefore(database, &dropAt);
    const struct {
        const char* what;
        QStringList refusals;   // triggers the database refuses with
        QString dropAt;
        MessageStore::Status status;
    } cases[] = {
        {"the database refuses the thread's id and every delete",
         {QStringLiteral("before update of c19 on %1").arg(table), QStringLiteral("before delete on %1").arg(table)}, {},
         MessageStore::Status::Failed},
        {"the connection drops at the thread's id", {}, QStringLiteral("update ") + table, MessageStore::Status::Stored},
    };
    MessagesTable store(database);
    QSqlDatabase check = testDb.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery q(check);
        // Clears the previous case's row before the triggers exist, because the delete trigger of
        // the first case would refuse this statement too.
        ASSERT_TRUE(q.exec(QStringLiteral("delete from %1").arg(table)));
        // The update trigger fires only for a statement that sets c19, so a plain insert still
        // gets through. With deletes refused as well, the inserted row cannot be cleaned up by
        // deleting it, and the table ends up empty only if the insert itself is undone.
        for (int i = 0; i < c.refusals.size(); ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("create trigger refuse%1 %2 begin select raise(abort, 'refused'); end")
                                   .arg(i)
                                   .arg(c.refusals[i])));
        dropAt = c.dropAt;
        const MessageStore::TicketAcknowledgement ack{QStringLiteral("17_alice"), QStringLiteral("Quillmont request received"),
                                                      QStringLiteral("Dear Alice\r\n"), Encipher(QStringLiteral("Alice")),
                                                      Encipher(QStringLiteral("Smith")), QStringLiteral("0a0b0c")};
        EXPECT_EQ(store.StoreTicketAcknowledgement(ack), c.status);
        EXPECT_TRUE(dropAt.isEmpty()) << "the connection never dropped";
        // Dropped within the same round, so the next case can empty the table and store its row
        // unhindered.
        for (int i = 0; i < c.refusals.size(); ++i) ASSERT_TRUE(q.exec(QStringLiteral("drop trigger refuse%1").arg(i)));
        // Stays empty for a failed case, which means no row at all may remain. For a stored one it
        // holds exactly one row, so a repeat after the drop that left a second copy, or a row
        // without its id, would not match.
        QList<testing_support::StoredRow> expected;
        if (c.status == MessageStore::Status::Stored) {
            const qint64 id = store.lastId();
            expected << testing_support::StoredRow{testing_support::Stored::integer(id),
                                                   testing_support::Stored::text(Encipher(QString::number(id))),
                                                   testing_support::Stored::integer(id)};
        }
        EXPECT_EQ(testing_support::storedRows(check, table, QStringLiteral("id,c11,c19")), expected);
    }
    // The database is a fixture member and outlives this function, while the hook points at the
    // local dropAt, so the hook has to be removed before returning.
    database.setStatementObserver(nullptr);
}

TEST_F(MessageStoreTest, StoreWindowTakesItsControlsAndLimitsTheirLength) {
    TForm50 window(database);
    // 300 characters are cut to 255. The dialog list is compared as a whole, so the message must
    // appear exactly once, even though the cut changes the text again.
    window.Edit1->setText(QString(300, QLatin1Char('s')));
    EXPECT_EQ(window.Edit1->text().size(), 255);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Only 255 string characters")});
    window.Edit1->setText(QStringLiteral("Quillmont primary password control"));
    window.Memo6->setPlainText(QStringLiteral("Body & text"));
    window.ToggleSwitch1->setChecked(true);
    // The caller passes just the recipient; subject, body and reply switch come from Edit1, Memo6
    // and ToggleSwitch1, and end up in c5, c6 and c8.
    ASSERT_EQ(window.SendMessage(QStringLiteral("3_bob")), MessageStore::Status::Stored);
    // Both text controls are emptied once the message is stored, so the checks below compare the
    // row with literals and not with the window.
    EXPECT_TRUE(window.Edit1->text().isEmpty());
    EXPECT_TRUE(window.Memo6->toPlainText().isEmpty());
    QSqlDatabase check = testDb.open();
    const QSqlRecord r = msReadRow(check, window.store().lastId());
    EXPECT_EQ(Decipher(r.value("c2").toString()), QStringLiteral("3_bob"));
    EXPECT_EQ(Decipher(r.value("c5").toString()), QStringLiteral("Quillmont primary password control"));
    EXPECT_EQ(DecodeWideString(r.value("c6").toString()), QStringLiteral("Body & text"));
    EXPECT_EQ(Decipher(r.value("c8").toString()), QStringLiteral("true"));
}
