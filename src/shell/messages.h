#pragma once
// Messages and support tickets: the rows of the Messages table as the
// messages window lists them, the thread and body loads, marking read,
// storing an investor's message (new, reply, ticket closing), deleting, and
// the attachment rules. Plain functions over a connection; the windows
// (messages_window.h, message_editor_window.h, message_preview_window.h)
// only call them.
#include "core/database.h"
#include "core/investor.h"
#include "core/numeric.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace messages {

enum class Mode { Received, Sent, SupportCenter };

// One row as stored (ciphered columns stay ciphered; c6 is Base64 memo text).
struct MessageRow {
    qint64 id = 0;
    QString c1, c2, c3, c4, c5, c6, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18;
    std::optional<qint64> c19;   // thread id (none on notice copies)
    QString c20;
};

// The list of a mode for the investor key `too` (stored form), newest first.
// Received: rows to the investor that are not ticket rows, notice copies
// (no ticket flag) included. Sent: the investor's own rows that are not
// ticket rows. Support Center: ticket rows the investor sent or received;
// with `onlyOpen` only those of threads not closed.
QList<MessageRow> loadList(const db::ConnectionPtr& connection, Mode mode, bool onlyOpen, const QString& too,
                           const QString& tr);
// The search filter: the lower-cased text occurs in deciphered c1, c2, c8 or c3.
bool passesSearch(const MessageRow& row, const QString& search);
// Every row of thread `root`, newest first (empty when the row has no thread).
QList<MessageRow> loadThread(const db::ConnectionPtr& connection, std::optional<qint64> root);

struct Body {
    QString text;      // decoded body
    QString subject, date, time;   // deciphered
    QString author;    // the sender by name, as the timeline names him (senderName)
};
// The body of message `id`, read only when the investor `too` (stored key)
// is its sender or recipient; none when there is no such row (deleted
// meanwhile by the other party).
std::optional<Body> loadBody(const db::ConnectionPtr& connection, qint64 id, const QString& too);
// The stored picture text (c7) of message `id` of the investor `too`, as
// loadBody reads the message; none without such a row.
std::optional<QString> loadAttachment(const db::ConnectionPtr& connection, qint64 id, const QString& too);
// Marks a row read (c12 := fl).
void markRead(const db::ConnectionPtr& connection, qint64 id, const QString& fl);
// What the messages window's periodic pass reads, in one read off the
// window thread: the list, the thread of the list row current when it
// started, and the body of the message that row's timeline opens when it is
// not the one shown already (marked read as the window marks a message it
// shows; the list and thread are read again then, as the window reads them
// after marking).
struct PassInput {
    Mode mode = Mode::Received;
    bool onlyOpen = false;
    QString too, tr, fl;
    QString search;                         // the list as shown is filtered by it
    std::optional<qint64> current;          // the list row current (its id)
    std::optional<qint64> historyOf;        // the list row whose thread the timeline holds
    std::optional<qint64> timelineCurrent;  // the message current in that timeline
    std::optional<qint64> shown;            // the message the view shows
};
struct PassRead {
    QList<MessageRow> list;                 // as read, before the search
    std::optional<qint64> threadOf;         // the list row whose thread was read
    QList<MessageRow> thread;
    std::optional<qint64> bodyOf;           // the message whose body was read
    std::optional<Body> body;               // none: the message no longer exists
    bool markedUnread = false;              // that message was unread and is marked read
};
// Throws db::DbError when the list cannot be read; a thread or body that
// cannot be read is left out.
PassRead readForPass(const db::ConnectionPtr& connection, const PassInput& in);
// The message a timeline opens when it is read again for list row `listRow`:
// the row's own message, or, when the timeline held that row's thread
// already, the message current in it (none: none again).
std::optional<qint64> messageToOpen(const MessageRow& listRow, std::optional<qint64> historyOf,
                                    std::optional<qint64> timelineCurrent);

// Unread rows to `too` (the hub's badge counts the same rows).
int countUnread(const db::ConnectionPtr& connection, const QString& too, const QString& tr);

// Whether "Close ticket" is offered for the selected list row: a ticket
// row the investor `too` opened (acknowledgements and answers of the
// support side, listed under Support Center too, are not tickets of their
// own) whose thread is still open.
bool offersCloseTicket(const MessageRow& listRow, const QString& too, const QString& tr);

// The name shown for a row: the other party's names in capitals.
QString partyName(const MessageRow& row, const QString& too);
// The sender and the recipient the message view names ("From : ", "To : "):
// the names the row carries. A notice copy carries none: its sender is the
// service's support side, named as on its ticket acknowledgements
// ("Support Center"), and its recipient the investor `too` it was stored
// for, whose own name is `ownName`.
QString senderName(const MessageRow& row);
QString recipientName(const MessageRow& row, const QString& too, const QString& ownName);

// ---- Writing ------------------------------------------------------------------------------

enum class AttachmentCheck { Ok, TooLarge, Missing, NotAPicture };
// The file's size in MB must not exceed `maxMegabytes`; a missing file or
// one that is not a JPEG/PNG picture is refused.
AttachmentCheck checkAttachment(const QString& path, const Decimal& maxMegabytes);
QString attachmentTooLargeText(const Decimal& maxMegabytes);

// The message a reply or a ticket closing answers, taken from the message
// shown when the command opened the editor: a reply goes to its sender, in
// its thread.
struct Answered {
    qint64 id = 0;
    std::optional<qint64> thread;
    QString sender, senderName, senderSurname;   // plain
};

struct Outgoing {
    QString too;                   // plain recipient: investor key or "admin"
    QString fn, fs, tn, ts;        // sender and recipient names (plain)
    QString isTicket;              // "true" or empty
    QString subject;
    QString text;                  // typed text
    QString quote;                 // appended as a further line (may be empty)
    QString attachment;            // picture path or empty
    std::optional<qint64> parentId;   // thread to continue; none: a new thread
    bool closeTicket = false;      // close the thread `parentId`
    // The message answered: stored only while that message is still in the
    // thread `parentId` and the investor is its sender or recipient.
    std::optional<qint64> answers;
};

enum class SendStatus {
    Stored,
    NoConnection,
    AttachmentRefused,
    Busy,     // another client held the lock past the statement time-out: nothing stored
    Gone,     // the message answered is no longer there (its thread deleted): nothing stored
    Failed,
};
struct SendResult {
    SendStatus status = SendStatus::Failed;
    qint64 id = 0;
};
// Stores one message of `investor` (a complete row, its thread id set in the
// same transaction); closing a ticket also sets c8 "false" and c20 "true" on
// every row of the thread. Nothing is stored when the attachment cannot be
// read or the message answered is gone, and a failure leaves no row behind.
SendResult storeMessage(db::Database& database, const db::ConnectionPtr& connection, const RInvestor& investor,
                        const Outgoing& message, const QString& tr, const Decimal& maxMegabytes);

// What a delete over the rows a window showed did, counted in its
// transaction.
enum class DeleteStatus {
    Done,
    Busy,     // another client held the lock past the statement time-out: nothing deleted
    Failed,   // nothing deleted
};
struct DeleteResult {
    DeleteStatus status = DeleteStatus::Failed;
    int deleted = 0;      // rows shown that were deleted
    int gone = 0;         // rows shown no longer there (deleted meanwhile) or no longer the investor's
    int newer = 0;        // rows received, kept, that came after the rows were read
    int newerSent = 0;    // rows the investor sent (from another client), kept, that came after the rows were read
    int unlisted = 0;     // rows kept that were there when the rows were read but not shown
};
// The single "Delete" of a list row of the investor `too`: the messages its
// timeline showed at the click (`shown`, ids; the list row itself too), by
// id, each only while the investor is still its sender or recipient. One row
// is one message shared by its two parties, so each goes for both. A message
// of the thread the timeline did not show stays: one that came after the
// timeline was read (`timelineRead`), or, when the timeline of the row could
// not be read and only the list row was shown, every other message of the
// thread (counted as unlisted). One transaction; what stays is counted in it.
DeleteResult deleteShown(const db::ConnectionPtr& connection, const MessageRow& listRow, const QList<qint64>& shown,
                         bool timelineRead, const QString& too);
// "Delete all received" over the rows its list showed when the command
// started (`listed`: the Received list as shown, after the search), by their
// ids: each only while it is still a received row of the investor `too` that
// is not a ticket row. A received row the list did not show stays: one that
// came after the list was read (not among `read`, the ids the list was read
// with before the search) or one the search left out. One transaction; what
// stays is counted in it.
DeleteResult deleteAllListed(const db::ConnectionPtr& connection, const QList<MessageRow>& listed,
                             const QList<qint64>& read, const QString& too, const QString& tr);
// What the window says after Done: "All received messages deleted" when no
// received message is left; else what was deleted and what was kept, and why.
QString deleteAllText(const DeleteResult& result);
// What the window says after the single Delete's Done: nothing when every
// message shown went and none was kept; "The message no longer exists.
// Nothing was deleted" when every one had gone already; else what was
// deleted and what was kept, and why.
QString deleteShownText(const DeleteResult& result);
// What the window says when a delete did not run: the busy text, or that
// nothing was deleted.
QString deleteFailedText(DeleteStatus status);

// The hidden quotes of a reply and of a ticket closing.
QString replyQuote(const QString& author, const QString& subject, const QString& date, const QString& time,
                   const QString& text);
QString closeTicketQuote(const QString& author, const QString& text);
// The subject of a ticket closing.
QString feedbackSubject(int rating, const QString& subject);

} // namespace messages
