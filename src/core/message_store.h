#pragma once
// The in-app message store: rows of the `Messages` table written by the
// client itself (notice copies from the support side and the acknowledgement
// of a new support ticket). Every row is born complete from one insert of all
// its columns; a row that must name its own id (the ticket acknowledgement)
// gets it from that insert and is completed in one update, in the insert's
// transaction.
#include "core/code_mail.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace db { class Database; }

// A picture attachment as stored in column c7: the Base64 text of the file's
// own bytes in lines of 76 characters joined by CR LF. nullopt when the file
// cannot be read or is not a JPEG or PNG picture.
std::optional<QString> StoredPictureText(const QString& path);

// Text columns of the editors hold at most this many characters.
constexpr int kMessageTextLimit = 255;
// `text` cut to its first 255 characters (unchanged when shorter).
QString LimitMessageText(const QString& text);

class MessagesTable final : public MessageStore {
public:
    // Rows go through the main connection of `database` on the window thread;
    // a notice stored from a worker goes through a connection of its own.
    explicit MessagesTable(db::Database& database);

    // One notice copy: sender the enciphered "admin", recipient, server date
    // and time, subject, body (Base64 memo text), picture (or NULL), reply
    // flag, empty investor number, login key and own id, unread flag; c13 to
    // c20 stay NULL. NoConnection when the connection guard fails (nothing
    // stored); Failed when the picture cannot be read or a statement fails
    // twice (nothing stored).
    Status SendMessage(const Notice& notice) override;

    // The ticket acknowledgement: a thread of its own (c19 = its id, c11 =
    // its enciphered id), from "Support Center" to the investor, ticket and
    // unread flags set, reply off, number "-1". The insert and the update
    // that names its id are one transaction (run once more on a rebuilt
    // connection when a statement fails): Failed leaves no row behind.
    Status StoreTicketAcknowledgement(const TicketAcknowledgement& ack) override;

    // The id of the row the last successful call wrote (0 before any).
    qint64 lastId() const { return lastId_; }

private:
    db::Database& database_;
    qint64 lastId_ = 0;
};
