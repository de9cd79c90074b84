/*
 * Reads, writes and deletes rows of the Messages table and words the texts shown about them.
 * Column values are compared in their stored, enciphered form, so too, tr and fl have to arrive in
 * that form as well. Rows with the same c19 make up a thread, and c19 holds the id of the row that
 * started it. readForPass combines the loaders for one refresh, storeMessage writes a message and
 * its thread id in one transaction, and both deleting functions share deleteByIds.
 */
#include "shell/messages.h"
#include "core/transaction.h"

#include "core/cipher.h"
#include "core/memo_text.h"
#include "core/message_store.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace messages {

namespace {
QString table() { return db::Schema::physicalName(QStringLiteral("Messages")); }

// The picture column c7 is left out, so lists do not carry attachments; loadAttachment reads it
// alone. rowOf reads by position, so the order here and there must change together: c8 is at
// position 7, c19 at 18 and c20 at 19.
const char* kColumns = "id,c1,c2,c3,c4,c5,c6,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20";

MessageRow rowOf(const db::Query& q) {
    MessageRow r;
    r.id = q.value(0).toLongLong();
    // Seventeen targets for positions 1 to 17, in the order of kColumns. There is no c7, so c8
    // follows c6.
    QString* texts[] = {&r.c1, &r.c2, &r.c3, &r.c4, &r.c5, &r.c6, &r.c8, &r.c9, &r.c10, &r.c11,
                        &r.c12, &r.c13, &r.c14, &r.c15, &r.c16, &r.c17, &r.c18};
    for (int i = 0; i < 17; ++i) *texts[i] = q.text(i + 1);
    const QVariant thread = q.value(18);
    bool ok = false;
    const qint64 root = thread.toLongLong(&ok);
    // A null or non-numeric value leaves c19 empty, which the rest of this code treats as a row
    // outside any thread.
    if (!thread.isNull() && ok) r.c19 = root;
    r.c20 = q.text(19);
    return r;
}

// Expects a query that is prepared and fully bound, with the columns of kColumns; it is executed
// here.
QList<MessageRow> readRows(db::Query& q) {
    q.exec();
    QList<MessageRow> rows;
    while (q.next()) rows.append(rowOf(q));
    return rows;
}
} // namespace

QList<MessageRow> loadList(const db::ConnectionPtr& connection, Mode mode, bool onlyOpen, const QString& too,
                           const QString& tr) {
    QString where;
    QVariantList values;
    // The "is null" tests are needed because in SQL a comparison of null with <> is not true: rows
    // without a mark in c18 or c20 would otherwise drop out of the result.
    switch (mode) {
    case Mode::Received:
        where = QStringLiteral("c2=? and (c18 is null or c18<>?)");
        values = {too, tr};
        break;
    case Mode::Sent:
        where = QStringLiteral("c1=? and (c18 is null or c18<>?)");
        values = {too, tr};
        break;
    case Mode::SupportCenter:
        where = QStringLiteral("(c1=? or c2=?) and c18=?");
        // The key is bound twice because c1 and c2 each have their own placeholder. The values
        // must follow the placeholders from left to right, so the one for c20 is appended last.
        values = {too, too, tr};
        if (onlyOpen) {
            where += QStringLiteral(" and (c20 is null or c20<>?)");
            values << tr;
        }
        break;
    }
    db::Query q(connection);
    q.prepare(QStringLiteral("select %1 from %2 where %3 order by id desc").arg(QLatin1String(kColumns), table(), where));
    q.bindAll(values);
    return readRows(q);
}

// True for an open ticket whose listed row was sent by this investor. An empty tr is refused
// first, or rows with an empty c18 would pass as tickets. The thread id is required because
// storeMessage closes a ticket by its thread.
bool offersCloseTicket(const MessageRow& listRow, const QString& too, const QString& tr) {
    return !tr.isEmpty() && listRow.c1 == too && listRow.c18 == tr && listRow.c20 != tr && listRow.c19.has_value();
}

// An empty search lets each row pass. Otherwise the columns are deciphered and compared without
// regard to case, so "AD" finds a sender "admin". A substring test needs the plain text and so
// cannot be moved into the query of loadList.
bool passesSearch(const MessageRow& row, const QString& search) {
    if (search.isEmpty()) return true;
    const QString s = search.toLower();
    for (const QString* c : {&row.c1, &row.c2, &row.c8, &row.c3})
        if (Decipher(*c).toLower().contains(s)) return true;
    return false;
}

QList<MessageRow> loadThread(const db::ConnectionPtr& connection, std::optional<qint64> root) {
    if (!root) return {};
    db::Query q(connection);
    q.prepare(QStringLiteral("select %1 from %2 where c19=? order by id desc").arg(QLatin1String(kColumns), table()));
    q.bind(*root);
    return readRows(q);
}

// Returns nothing when the row is gone and also when the investor is neither its sender nor its
// recipient; the caller cannot tell the two apart.
std::optional<Body> loadBody(const db::ConnectionPtr& connection, qint64 id, const QString& too) {
    db::Query q(connection);
    q.prepare(QStringLiteral("select id,c6,c5,c4,c3,c1,c14,c15 from %1 where id=? and (c1=? or c2=?)").arg(table()));
    q.bind(id).bind(too).bind(too);
    q.exec();
    if (!q.next()) return std::nullopt;
    Body b;
    b.text = DecodeWideString(q.text(1));
    b.subject = Decipher(q.text(2));
    b.time = Decipher(q.text(3));
    b.date = Decipher(q.text(4));
    // senderName reads only c14, c15 and c1, so a row with just these three set is enough for it.
    MessageRow sender;
    sender.c1 = q.text(5);
    sender.c14 = q.text(6);
    sender.c15 = q.text(7);
    b.author = senderName(sender);
    return b;
}

// As in loadBody, no value means the row is gone or belongs to others. A message without a picture
// still gives a value, so the caller has to test the text for being empty too.
std::optional<QString> loadAttachment(const db::ConnectionPtr& connection, qint64 id, const QString& too) {
    db::Query q(connection);
    q.prepare(QStringLiteral("select id,c7 from %1 where id=? and (c1=? or c2=?)").arg(table()));
    q.bind(id).bind(too).bind(too);
    q.exec();
    if (!q.next()) return std::nullopt;
    return q.text(1);
}

// Updates by id alone, without asking whose message it is. The caller must have established that
// the investor received it, as readForPass does.
void markRead(const db::ConnectionPtr& connection, qint64 id, const QString& fl) {
    db::Query q(connection);
    q.prepare(QStringLiteral("update %1 set c12=? where id=?").arg(table()));
    q.bind(fl).bind(id);
    q.exec();
}

std::optional<qint64> messageToOpen(const MessageRow& listRow, std::optional<qint64> historyOf,
                                    std::optional<qint64> timelineCurrent) {
    // The entry selected in the timeline counts only while that timeline belongs to the listed
    // row. With historyOf 12 and timelineCurrent 9, row 12 opens message 9, while row 15 opens
    // itself. The result is empty when the timeline has no selection.
    if (historyOf == listRow.id) return timelineCurrent;
    return listRow.id;
}

// Reads in stages: the list, the thread of the current row, then the body to open. A later stage
// that fails keeps the results of the earlier ones, but an error while first reading the list goes
// up to the caller.
PassRead readForPass(const db::ConnectionPtr& connection, const PassInput& in) {
    PassRead out;
    out.list = loadList(connection, in.mode, in.onlyOpen, in.too, in.tr);
    if (!in.current) return out;
    // Finds a row only if it also passes the search. The list handed back stays unfiltered.
    const auto listed = [&](qint64 id) -> const MessageRow* {
        for (const MessageRow& r : out.list)
            if (r.id == id && passesSearch(r, in.search)) return &r;
        return nullptr;
    };
    const MessageRow* found = listed(*in.current);
    if (!found) return out;
    // Copied because out.list may be replaced further down, after which a pointer into it would be
    // invalid, and readThread uses this row again.
    const MessageRow listRow = *found;
    const auto readThread = [&] {
        // A row outside any thread (a notice copy) is its own timeline.
        out.thread = listRow.c19 ? loadThread(connection, listRow.c19) : QList<MessageRow>{listRow};
        out.threadOf = listRow.id;
    };
    try {
        readThread();
    } catch (const db::DbError&) {
        // An empty threadOf tells the caller that no thread was read, while the list remains
        // usable.
        out.threadOf.reset();
        return out;
    }
    const std::optional<qint64> open = messageToOpen(listRow, in.historyOf, in.timelineCurrent);
    // A body that is already shown is not read again, and so is not marked again either.
    if (!open || open == in.shown) return out;
    const auto inThread = std::find_if(out.thread.begin(), out.thread.end(),
                                       [&](const MessageRow& r) { return r.id == *open; });
    // The timeline selection dates from an earlier reading; its message may have been deleted
    // since.
    if (inThread == out.thread.end()) return out;
    const MessageRow row = *inThread;
    // An error in this block keeps the list and thread already read. A body loaded before the
    // error is kept too.
    try {
        out.body = loadBody(connection, row.id, in.too);
        out.bodyOf = row.id;
        // bodyOf is set even when no body was found, so the caller can tell which row was tried.
        // The investor's own messages stop here, since c12 records whether the recipient has read
        // the row.
        if (!out.body || row.c1 == in.too) return out;
        markRead(connection, row.id, in.fl);
        // Uses c12 as it was read before markRead changed it, so it is true only if the message
        // was unread until now.
        out.markedUnread = row.c12 == in.tr;
        if (out.markedUnread) {
            // The list and thread in hand still carry the old mark in c12, so both are read again.
            out.list = loadList(connection, in.mode, in.onlyOpen, in.too, in.tr);
            readThread();
        }
    } catch (const db::DbError&) {
    }
    return out;
}

// Counts received rows whose c12 is still tr. storeMessage writes that value and markRead replaces
// it with fl.
int countUnread(const db::ConnectionPtr& connection, const QString& too, const QString& tr) {
    db::Query q(connection);
    q.prepare(QStringLiteral("select count(c2) from %1 where c12=? and c2=?").arg(table()));
    q.bind(tr).bind(too);
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

namespace {
const QString kSupportSide = QStringLiteral("Support Center");

QString names(const QString& first, const QString& second) {
    // Trimming turns two empty names into an empty string and not a single blank; the callers test
    // for exactly that before falling back to the key.
    return (Decipher(first) + QLatin1Char(' ') + Decipher(second)).trimmed();
}

// A party without names: the support side by its name, anybody else by key.
QString unnamed(const QString& party) {
    const QString plain = Decipher(party);
    return plain == QLatin1String("admin") || plain == kSupportSide ? kSupportSide : plain;
}
} // namespace

// Names the other party of the row: the sender of a received message, the recipient of a sent one.
// The key is compared with c1 without deciphering either.
QString partyName(const MessageRow& row, const QString& too) {
    const bool received = row.c1 != too;
    QString name = received ? names(row.c14, row.c15) : names(row.c16, row.c17);
    if (name.isEmpty() && received) name = senderName(row);   // notice copies carry no names
    return name.toUpper();
}

QString senderName(const MessageRow& row) {
    const QString name = names(row.c14, row.c15);
    return name.isEmpty() ? unnamed(row.c1) : name;
}

// Tries the stored names first, then the investor's own name if the message went to him, and last
// the key or the name of the support side.
QString recipientName(const MessageRow& row, const QString& too, const QString& ownName) {
    const QString name = names(row.c16, row.c17);
    if (!name.isEmpty()) return name;
    return row.c2 == too && !ownName.trimmed().isEmpty() ? ownName.trimmed() : unnamed(row.c2);
}

// ---- Writing ------------------------------------------------------------------------------

AttachmentCheck checkAttachment(const QString& path, const Decimal& maxMegabytes) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return AttachmentCheck::Missing;
    // 1048576 bytes make one megabyte. With a limit of 2, a file of 2097152 bytes gives exactly 2
    // and passes, while one of 3145728 bytes gives 3 and is too large.
    const Decimal size = Decimal::fromInt(info.size()) / Decimal::fromInt(1048576);
    if (size > maxMegabytes) return AttachmentCheck::TooLarge;
    // Tested last, so an oversized file is refused before its content is converted.
    if (!StoredPictureText(path)) return AttachmentCheck::NotAPicture;
    return AttachmentCheck::Ok;
}

QString attachmentTooLargeText(const Decimal& maxMegabytes) {
    return QStringLiteral("Attachment file is more than ") + maxMegabytes.toString() +
           QStringLiteral(" MB. Take smaller file");
}

// Stores one message and reports the outcome as a status: errors raised while storing are caught
// and not passed on. Outgoing holds plain text, which is enciphered here, while investor already
// holds its fields in stored form.
SendResult storeMessage(db::Database& database, const db::ConnectionPtr& connection, const RInvestor& investor,
                        const Outgoing& m, const QString& tr, const Decimal& maxMegabytes) {
    SendResult r;
    // The picture is read first: a missing or oversized file stores nothing.
    QVariant picture;
    if (!m.attachment.isEmpty()) {
        if (checkAttachment(m.attachment, maxMegabytes) != AttachmentCheck::Ok) {
            r.status = SendStatus::AttachmentRefused;
            return r;
        }
        // The file may have changed since the check above, so the result of this second reading is
        // tested as well.
        const auto text = StoredPictureText(m.attachment);
        if (!text) {
            r.status = SendStatus::AttachmentRefused;
            return r;
        }
        picture = *text;
    }
    if (!connection) {
        r.status = SendStatus::NoConnection;
        return r;
    }
    try {
        // Both values are fetched before the transaction begins, so it need not stay open for
        // them.
        const QString date = serverclock::ServerDate_2(database, connection);
        const QString time = serverclock::ServerTime_2(database, connection);
        // The memo text of the body: lines joined by CR LF, the quote as further lines.
        QString body = m.text;
        if (!m.quote.isEmpty()) body += QLatin1Char('\n') + m.quote;
        // CR LF must become LF first. Turning each LF into CR LF straight away would make CR CR LF
        // out of line ends that were already complete, such as those of a quote from replyQuote.
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // c11 and c19 are missing here because they need the id that the insert gives; an update
        // sets them right after it. c12 starts as tr, meaning unread, and c8 stays "true" until
        // the ticket is closed.
        QList<QPair<QString, QVariant>> row{
            {QStringLiteral("c1"), investor::investorKey(investor)},
            {QStringLiteral("c2"), Encipher(m.too)},
            {QStringLiteral("c3"), Encipher(date)},
            {QStringLiteral("c4"), Encipher(time)},
            {QStringLiteral("c5"), Encipher(LimitMessageText(m.subject))},
            {QStringLiteral("c6"), EncodeWideString(body)},
            {QStringLiteral("c8"), Encipher(QStringLiteral("true"))},
            {QStringLiteral("c9"), investor.id},
            {QStringLiteral("c10"), investor.login},
            {QStringLiteral("c12"), tr},
            {QStringLiteral("c14"), Encipher(m.fn)},
            {QStringLiteral("c15"), Encipher(m.fs)},
            {QStringLiteral("c16"), Encipher(m.tn)},
            {QStringLiteral("c17"), Encipher(m.ts)},
            {QStringLiteral("c18"), Encipher(m.isTicket)},
        };
        if (!picture.isNull()) {
            row.append({QStringLiteral("c7"), picture});
            // Marks that the row has a picture, so lists can tell without loading c7.
            row.append({QStringLiteral("c13"), tr});
        }
        // The row, its thread id and the ticket's closing commit together or
        // not at all: a statement that fails inside fails the whole message.
        qint64 id = 0;
        // Lets the status below tell the two kinds of false apart: the answered message was gone,
        // or the transaction did not succeed for another reason.
        bool gone = false;
        const bool stored = db::InTransaction(connection, [&] {
            // The message answered is read in the transaction of the write:
            // deleted by the other party meanwhile, nothing is stored.
            if (m.answers) {
                db::Query q(connection);
                // The answered row must still be in the expected thread. A reply without a thread
                // needs "c19 is null" as its own text, because c19=? never matches a null.
                q.prepare(QStringLiteral("select id from %1 where id=? and (c1=? or c2=?)%2")
                              .arg(db::dialect::GuardedTable(connection->driver(), table()),
                                   m.parentId ? QStringLiteral(" and c19=?") : QStringLiteral(" and c19 is null")));
                // The values follow the placeholders: the answered id, the investor's key twice,
                // and the thread id only when that condition was added.
                q.bind(*m.answers).bind(investor::investorKey(investor)).bind(investor::investorKey(investor));
                if (m.parentId) q.bind(*m.parentId);
                q.exec();
                if (!q.next()) {
                    gone = true;
                    return false;
                }
            }
            id = db::InsertRow(connection, table(), row);
            // A message without a parent starts its own thread: row 41 gets c19 = 41, while a
            // reply in thread 7 gets c19 = 7.
            const qint64 root = m.parentId.value_or(id);
            {
                db::Query q(connection, QStringLiteral("update %1 set c11=?, c19=? where id=?").arg(table()));
                q.bind(Encipher(QString::number(id))).bind(root).bind(id);
                q.exec();
            }
            // The ticket is closed as one: every row of its thread, an answer
            // that came while the investor wrote his feedback too (left open,
            // it would take replies in a closed ticket).
            if (m.closeTicket && m.parentId) {
                // Runs after the insert and the update of c19, so the feedback row just written
                // belongs to the thread and is closed with it.
                db::Query q(connection, QStringLiteral("update %1 set c8=?, c20=? where c19=?").arg(table()));
                q.bind(Encipher(QStringLiteral("false"))).bind(Encipher(QStringLiteral("true"))).bind(*m.parentId);
                q.exec();
            }
            return true;
        });
        r.id = stored ? id : 0;
        r.status = stored ? SendStatus::Stored : gone ? SendStatus::Gone : SendStatus::Failed;
    } catch (const db::DbError& e) {
        // A timeout is reported as Busy, so the user is told that the database is occupied and not
        // just that sending failed.
        r.status = e.timedOut() ? SendStatus::Busy : SendStatus::Failed;
        r.id = 0;
    } catch (const std::exception&) {
        r.status = SendStatus::Failed;
        r.id = 0;
    }
    return r;
}

namespace {
// Deletes rows `ids` by id, each only while `guard` (with `guardValues`)
// still holds, then counts, with `classify`, the rows `kept` (with
// `keptValues`) selects (id and sender) that are still there: one transaction.
DeleteResult deleteByIds(const db::ConnectionPtr& connection, const QList<qint64>& ids, const QString& guard,
                         const QVariantList& guardValues, const QString& kept, const QVariantList& keptValues,
                         const std::function<void(DeleteResult&, qint64 id, const QString& sender)>& classify) {
    DeleteResult r;
    if (!connection) return r;
    try {
        db::InTransaction(connection, [&] {
            // The counts start from zero inside the block, so running it again would not add to
            // those of an earlier attempt.
            r = {};
            for (const qint64 id : ids) {
                // The guard is part of the delete statement itself, so no change can slip in
                // between a test and the deletion.
                db::Query q(connection, QStringLiteral("delete from %1 where id=? and %2").arg(table(), guard));
                q.bind(id).bindAll(guardValues);
                q.exec();
                // A row counts as gone both when it no longer exists and when it no longer meets
                // the guard.
                if (q.rowsAffected() > 0) ++r.deleted;
                else ++r.gone;
            }
            // What the command did not touch: the rows it was never shown.
            if (!kept.isEmpty()) {
                db::Query q(connection, QStringLiteral("select id,c1 from %1 where %2").arg(table(), kept));
                q.bindAll(keptValues);
                q.exec();
                while (q.next()) classify(r, q.value(0).toLongLong(), q.text(1));
            }
            return true;
        });
        r.status = DeleteStatus::Done;
    } catch (const db::DbError& e) {
        // The counts belong to a transaction that did not complete, so they are dropped and only
        // the status remains.
        r = {};
        r.status = e.timedOut() ? DeleteStatus::Busy : DeleteStatus::Failed;
    } catch (const std::exception&) {
        r = {};
        r.status = DeleteStatus::Failed;
    }
    return r;
}

QString keptText(int n, const QString& which) {
    return n == 1 ? QStringLiteral("1 message ") + which + QStringLiteral(" was kept.")
                  : QString::number(n) + QStringLiteral(" messages ") + which + QStringLiteral(" were kept.");
}

// What was deleted and what was kept: `what` names the rows shown ("listed",
// "shown"), `read` what was read ("the list", "the conversation").
QString deletedAndKeptText(const DeleteResult& r, const QString& what, const QString& read, const QString& unlistedWhy) {
    // With three rows deleted and one newer row kept, the text reads "The messages listed were
    // deleted. 1 message received after the list was read was kept."
    QStringList out{r.deleted > 0 ? QStringLiteral("The messages %1 were deleted.").arg(what)
                                  : QStringLiteral("The messages %1 no longer exist. Nothing was deleted.").arg(what)};
    if (r.newer > 0) out << keptText(r.newer, QStringLiteral("received after %1 was read").arg(read));
    if (r.newerSent > 0) out << keptText(r.newerSent, QStringLiteral("sent after %1 was read").arg(read));
    if (r.unlisted > 0) out << keptText(r.unlisted, unlistedWhy);
    return out.join(QLatin1Char(' '));
}

bool keptAny(const DeleteResult& r) { return r.newer > 0 || r.newerSent > 0 || r.unlisted > 0; }
} // namespace

// Deletes the messages shown in a conversation together with the listed row, and counts those of
// the same thread that stay. Only rows the investor sent or received can be deleted or counted.
DeleteResult deleteShown(const db::ConnectionPtr& connection, const MessageRow& listRow, const QList<qint64>& shown,
                         bool timelineRead, const QString& too) {
    QList<qint64> ids;
    // A repeated id would find its row already deleted the second time and be counted as gone. The
    // ids 9, 9, 12 become 9, 12, and a listed row 15 not among them is put in front.
    for (const qint64 id : shown)
        if (!ids.contains(id)) ids << id;
    if (!ids.contains(listRow.id)) ids.prepend(listRow.id);
    // The thread's messages of the investor that stay (a row outside any
    // thread is its own conversation: nothing else belongs to it).
    const QString kept = listRow.c19 ? QStringLiteral("c19=? and (c1=? or c2=?)") : QString();
    // Three values for the three placeholders of kept. Both are empty for a row outside any
    // thread, and deleteByIds then skips the count.
    const QVariantList keptValues = listRow.c19 ? QVariantList{*listRow.c19, too, too} : QVariantList{};
    return deleteByIds(connection, ids, QStringLiteral("(c1=? or c2=?)"), {too, too}, kept, keptValues,
                       [&](DeleteResult& r, qint64, const QString& sender) {
                           // If the timeline was never read, there is no telling whether a
                           // remaining row is newer, so it is counted only as not shown.
                           if (!timelineRead) ++r.unlisted;
                           else if (sender == too) ++r.newerSent;
                           else ++r.newer;
                       });
}

// Deletes the received rows the list shows and sorts those that remain. If 5, 6 and 7 were read
// and the search listed 5 and 6, a remaining 7 counts as unlisted and an 8 that arrived later as
// newer.
DeleteResult deleteAllListed(const db::ConnectionPtr& connection, const QList<MessageRow>& listed,
                             const QList<qint64>& read, const QString& too, const QString& tr) {
    QList<qint64> ids;
    for (const MessageRow& row : listed) ids << row.id;
    // Serves both as the guard and as the selection of what is left, and must match the condition
    // for Mode::Received in loadList. Support center tickets therefore stay untouched.
    const QString received = QStringLiteral("c2=? and (c18 is null or c18<>?)");
    return deleteByIds(connection, ids, received, {too, tr}, received, {too, tr},
                       [&](DeleteResult& r, qint64 id, const QString&) {
                           if (read.contains(id)) ++r.unlisted;
                           else ++r.newer;
                       });
}

QString deleteAllText(const DeleteResult& r) {
    // The short text also covers an empty list, where nothing was deleted and nothing was gone. If
    // each listed row had already vanished, the longer text says so.
    if (!keptAny(r) && (r.deleted > 0 || r.gone == 0)) return QStringLiteral("All received messages deleted");
    return deletedAndKeptText(r, QStringLiteral("listed"), QStringLiteral("the list"),
                              QStringLiteral("that the search did not list"));
}

QString deleteShownText(const DeleteResult& r) {
    if (!keptAny(r))
        return r.deleted > 0 ? QString() : QStringLiteral("The message no longer exists. Nothing was deleted");
    return deletedAndKeptText(r, QStringLiteral("shown"), QStringLiteral("the conversation"),
                              QStringLiteral("that the conversation did not show"));
}

// Meant for a deletion that did not finish; Done has no text of its own here and would get the
// failure text.
QString deleteFailedText(DeleteStatus status) {
    return status == DeleteStatus::Busy ? db::BusyText()
                                        : QStringLiteral("The messages were not deleted. Try again later");
}

QString replyQuote(const QString& author, const QString& subject, const QString& date, const QString& time,
                   const QString& text) {
    // Each empty item becomes a blank line. The first one sets the quote off from the typed text,
    // since storeMessage adds just one line break in front of it.
    return QStringList{QString(), QStringLiteral("--- Previous message ---"), QString(),
                       QStringLiteral("From : ") + author, QStringLiteral("Subject : ") + subject,
                       QStringLiteral("Date : ") + date + QLatin1Char(' ') + time, QString(),
                       QStringLiteral("Text :"), QString(), text}
        .join(QStringLiteral("\r\n"));
}

QString closeTicketQuote(const QString& author, const QString& text) {
    return QStringList{QString(), QStringLiteral("--- Quillmont message ---"), QString(),
                       QStringLiteral("Thank you for your feedback. It will help us to improve our internal processes "
                                      "and provide our services in better quality.") + author,
                       QString(), text}
        .join(QStringLiteral("\r\n"));
}

QString feedbackSubject(int rating, const QString& subject) {
    // The subject is appended after arg has run, so a "%1" inside it stays as typed and is not
    // taken for a placeholder.
    return QStringLiteral("Feedback rate %1/10 : ").arg(rating) + subject;
}

} // namespace messages
