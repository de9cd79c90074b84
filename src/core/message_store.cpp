#include "core/message_store.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/memo_text.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/transaction.h"

#include <QFile>
#include <QImageReader>
#include <QBuffer>

namespace {

QString ms_messagesTable() { return db::Schema::physicalName(QStringLiteral("Messages")); }

using MsColumns = QList<QPair<QString, QVariant>>;

} // namespace

std::optional<QString> StoredPictureText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format != "jpeg" && format != "jpg" && format != "png") return std::nullopt;
    if (!reader.canRead()) return std::nullopt;
    return Base64Lines(bytes);
}

QString LimitMessageText(const QString& text) {
    return text.size() > kMessageTextLimit ? text.left(kMessageTextLimit) : text;
}

MessagesTable::MessagesTable(db::Database& database) : database_(database) {}

MessageStore::Status MessagesTable::SendMessage(const Notice& notice) {
    // The picture is read before anything is written: an unreadable file
    // stores nothing rather than half a message.
    QVariant picture = db::Null();   // no attachment: c7 stays NULL
    if (!notice.attachment.isEmpty()) {
        const auto text = StoredPictureText(notice.attachment);
        if (!text) return Status::Failed;
        picture = *text;
    }
    // On the window thread over the main connection; a worker (a control
    // that mails a notice) writes over a connection of its own and hands the
    // window thread nothing to wait for.
    const db::ConnectionPtr connection = database_.ConnectionOfThisThread();
    if (!connection) return Status::NoConnection;
    try {
        const QString date = serverclock::ServerDate_2(database_, connection);
        const QString time = serverclock::ServerTime_2(database_, connection);
        const MsColumns row{
            {QStringLiteral("c1"), Encipher(QStringLiteral("admin"))},
            {QStringLiteral("c2"), Encipher(notice.recipient)},
            {QStringLiteral("c3"), Encipher(date)},
            {QStringLiteral("c4"), Encipher(time)},
            {QStringLiteral("c5"), Encipher(LimitMessageText(notice.subject))},
            {QStringLiteral("c6"), EncodeWideString(notice.body)},
            {QStringLiteral("c7"), picture},
            {QStringLiteral("c8"), Encipher(notice.mayReply ? QStringLiteral("true") : QStringLiteral("false"))},
            {QStringLiteral("c9"), QString(QLatin1String(""))},
            {QStringLiteral("c10"), QString(QLatin1String(""))},
            {QStringLiteral("c11"), QString(QLatin1String(""))},
            {QStringLiteral("c12"), Encipher(QStringLiteral("true"))},
        };
        lastId_ = db::InsertRow(connection, ms_messagesTable(), row);
        return Status::Stored;
    } catch (const std::exception&) {
        return Status::Failed;
    }
}

MessageStore::Status MessagesTable::StoreTicketAcknowledgement(const TicketAcknowledgement& ack) {
    if (database_.CheckConnection() != 1) return Status::NoConnection;
    try {
        const QString date = serverclock::ServerDate_2(database_, database_.CON_4);
        const QString time = serverclock::ServerTime_2(database_, database_.CON_4);
        const MsColumns row{
            {QStringLiteral("c1"), Encipher(QStringLiteral("Support Center"))},
            {QStringLiteral("c2"), Encipher(ack.recipient)},
            {QStringLiteral("c3"), Encipher(date)},
            {QStringLiteral("c4"), Encipher(time)},
            {QStringLiteral("c5"), Encipher(LimitMessageText(ack.subject))},
            {QStringLiteral("c6"), EncodeWideString(ack.body)},
            {QStringLiteral("c8"), Encipher(QStringLiteral("false"))},
            {QStringLiteral("c9"), QStringLiteral("-1")},
            {QStringLiteral("c10"), ack.fixedC10},
            {QStringLiteral("c12"), Encipher(QStringLiteral("true"))},
            {QStringLiteral("c14"), Encipher(QStringLiteral("Support"))},
            {QStringLiteral("c15"), Encipher(QStringLiteral("Center"))},
            {QStringLiteral("c16"), ack.storedFirstName},
            {QStringLiteral("c17"), ack.storedSurname},
            {QStringLiteral("c18"), Encipher(QStringLiteral("true"))},
        };
        // The row and its own id (thread and own-id columns) commit together
        // or not at all: a thread row never stays without its thread id. A
        // failed statement rolls both back and the pair runs once more on a
        // rebuilt connection, as a single statement would.
        qint64 id = 0;
        const db::RerunOutcome outcome = db::InTransactionRerunOnce(database_, database_.CON_4, [&] {
            id = db::InsertRow(database_.CON_4, ms_messagesTable(), row);
            db::Query q(database_.CON_4, QStringLiteral("update %1 set c11=?, c19=? where id=?").arg(ms_messagesTable()));
            q.bind(Encipher(QString::number(id))).bind(id).bind(id);
            q.exec();
            return true;
        });
        if (outcome != db::RerunOutcome::Committed) return Status::Failed;
        lastId_ = id;
        return Status::Stored;
    } catch (const std::exception&) {
        return Status::Failed;
    }
}
