#pragma once
// The public chat room shared by all investors: the PublicChat table, one
// row per message, never updated or deleted by the client.
//
//   id  identity, increasing in posting order
//   c1  enciphered posting date (the sender's PC, short date format)
//   c2  enciphered posting time (the sender's PC, long time format)
//   c3  the author's login key (as stored in Investors c1)
//   c4  enciphered message text, at most 255 characters before enciphering
//   c5  the author's own referral code (Investors c89), plain
//   c6  enciphered nickname as it stood when the message was sent
//
// The author's nickname is also kept in Investors c164 (enciphered).
//
// Plain code: the chat window and its refresh worker call it; tests call it
// directly with several investors on one database.
#include "core/database.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>

class QPainter;

namespace chat {

// The longest message, in characters before enciphering.
constexpr int kMaxMessageLength = 255;
// The list shows the messages whose id is within this many of the highest.
constexpr int kIdWindow = 50;

// One message as the list shows it (values deciphered, referral code as stored).
struct ChatMessage {
    qint64 id = 0;
    QString date;          // c1
    QString time;          // c2
    QString author;        // c3, the login key (not shown)
    QString text;          // c4
    QString referralCode;  // c5
    QString nickname;      // c6
    bool operator==(const ChatMessage&) const = default;
};

// The author line of a list item: upper-cased nickname, a comma and two
// blanks, upper-cased posting time.
QString AuthorLine(const ChatMessage& message);

// Who sends: the logged-in investor's login key and referral code.
struct Author {
    QString loginKey;      // Investor.login
    QString referralCode;  // Investor.MyReferalCode (plain)
};

enum class SendStatus {
    Sent,          // the row was stored
    NoConnection,  // the connection guard failed: nothing was stored
    TooLong,       // more than 255 characters: nothing was stored
    Failed,        // the statement failed twice: nothing was stored
};

enum class NicknameStatus {
    Stored,        // Investors c164 now holds the new nickname
    NoConnection,  // the connection guard failed: nothing was stored
    NotFound,      // no investor row has this login key: nothing was stored
    Busy,          // another client held the database past the time-out: nothing was stored
    Failed,        // the statement failed twice: nothing was stored
};

// The posting date and time as the sender's machine writes them: the
// locale's short date format and its long time format (without a time-zone
// name, which a plain clock time does not carry).
QString PostingDate(const QDateTime& now, const QLocale& locale = QLocale());
QString PostingTime(const QDateTime& now, const QLocale& locale = QLocale());

class PublicChatStore {
public:
    // Physical names of PublicChat and Investors.
    PublicChatStore(QString chatTable, QString investorsTable);

    QString chatTable() const { return chat_; }

    // The highest id (0 when the table is empty) and the messages whose id
    // is above highest - 50, oldest first. Throws db::DbError after the
    // retry rule's second failure.
    QList<ChatMessage> LoadRecent(const db::ConnectionPtr& connection) const;

    // Stores one message over the main connection, after the connection
    // guard. `nickname` is the text of the nickname field as it stands.
    SendStatus Send(db::Database& database, const Author& author, const QString& text, const QString& nickname,
                    const QDateTime& now, const QLocale& locale = QLocale()) const;

    // Stores the nickname (enciphered) in the investor's row.
    NicknameStatus UpdateNickname(db::Database& database, const QString& loginKey, const QString& nickname) const;

private:
    QString chat_, investors_;
};

// Height of `text` laid out in `width` pixels, wrapped at word boundaries
// (a word longer than the width is broken anywhere); `draw` paints it there.
int WrappedTextHeight(const QFont& font, int width, const QString& text);
void DrawWrappedText(QPainter* painter, const QFont& font, const QRect& rect, const QString& text);

// Height of a list item whose text is drawn wrapped in `width` pixels: the
// author line and every line of the text, never less than 60 pixels, so a
// long message is shown whole.
int ItemHeight(const QFont& authorFont, const QFont& textFont, int width, const QString& author,
               const QString& text);
constexpr int kMinItemHeight = 60;
// Space above the author line, between the lines and below the text.
constexpr int kItemTop = 6, kItemGap = 4, kItemBottom = 8;

} // namespace chat
