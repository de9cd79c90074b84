/*
 * Turns pictures into Base64 text and back, and stores or reads that text in the Investors row
 * whose c1 is the given login key. Table and column names are spliced into the SQL text, because a
 * bound parameter can carry only a value, so every public entry checks its column names before it
 * builds a statement. The writers then check the connection and the picture, and run no update
 * when either fails. Both loaders end in the same query helper and differ in how they treat a
 * database failure.
 */
#include "core/investor_pictures.h"

#include "core/memo_text.h"
#include "core/schema.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

namespace {

QString investorPicturesTable() { return db::Schema::physicalName(QStringLiteral("Investors")); }

PictureStatus storePictureText(db::Database& database, const QString& login, const QString& column,
                               const QString& text) {
    db::Query q(database.CON_4, QStringLiteral("update %1 set %2=? where c1=?").arg(investorPicturesTable(), column));
    q.bind(text).bind(login);
    q.exec();
    return q.rowsAffected() == 0 ? PictureStatus::NoRow : PictureStatus::Stored;
}

// Looser than IsPictureColumn, since a condition column need not hold a picture: "c33" passes here
// and is refused there. The fixed shape matters because the name goes into the SQL text.
bool IsColumnName(const QString& column) {
    static const QRegularExpression re(QStringLiteral("^c\\d{1,3}$"));
    return re.match(column).hasMatch();
}

// The picture file's bytes when it is a picture of the format its extension
// names; empty otherwise.
QByteArray pictureFileBytes(const QString& FilePath) {
    QFile file(FilePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // The format follows the file's extension, as the picture is loaded.
    QBuffer buffer;
    // The data must be set before the buffer is opened; QBuffer ignores setData while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(FilePath).suffix().toLower().toLatin1());
    reader.setDecideFormatFromContent(false);
    // The decoded image serves only as a test and is dropped. The original bytes are returned, so
    // the stored picture is the user's file without recompression.
    if (bytes.isEmpty() || reader.read().isNull()) return {};
    return bytes;
}

}  // namespace

bool IsPictureColumn(const QString& column) {
    static const QRegularExpression re(QStringLiteral("^c(\\d{1,3})$"));
    const auto m = re.match(column);
    if (!m.hasMatch()) return false;
    // At most three digits were captured, so the conversion cannot overflow. For example "c181"
    // gives 181 and passes through the range, while "c54" gives 54 and is refused.
    const int n = m.captured(1).toInt();
    return n == 34 || n == 35 || n == 36 || n == 53 || n == 80 || (n >= 179 && n <= 183);
}

QString PictureText(const QByteArray& pictureBytes) { return Base64Lines(pictureBytes); }

QImage PictureFromText(const QString& text) {
    bool ok = false;
    const QByteArray bytes = FromBase64Lines(text, &ok);
    // Broken Base64, empty data and undecodable bytes all end as a null image, so callers need
    // only test isNull.
    if (!ok || bytes.isEmpty()) return {};
    return QImage::fromData(bytes);
}

PictureStatus InsertPictureToDb(db::Database& database, const QString& login, const QString& DBColumn,
                                const QString& FilePath) {
    if (!IsPictureColumn(DBColumn)) return PictureStatus::UnknownColumn;
    if (database.CheckConnection() != 1) return PictureStatus::NoConnection;
    const QByteArray bytes = pictureFileBytes(FilePath);
    if (bytes.isEmpty()) return PictureStatus::NotAPicture;
    return storePictureText(database, login, DBColumn, PictureText(bytes));
}

PictureStatus InsertPictureToDb(db::Database& database, const QString& login, const QString& DBColumn,
                                const QString& FilePath, const RowCondition& onlyWhile, QString* found) {
    if (!IsPictureColumn(DBColumn) || !IsColumnName(onlyWhile.column)) return PictureStatus::UnknownColumn;
    if (database.CheckConnection() != 1) return PictureStatus::NoConnection;
    const QByteArray bytes = pictureFileBytes(FilePath);
    if (bytes.isEmpty()) return PictureStatus::NotAPicture;
    const QString table = investorPicturesTable();
    // The three-argument arg call fills all markers in one pass. With picture column c34 and
    // condition column c33 the text reads "set c34=? where c1=? and c33=?", and the binds below
    // must follow that order.
    db::Query q(database.CON_4,
                QStringLiteral("update %1 set %2=? where c1=? and %3=?").arg(table, DBColumn, onlyWhile.column));
    q.bind(PictureText(bytes)).bind(login).bind(onlyWhile.value);
    q.exec();
    if (q.rowsAffected() > 0) return PictureStatus::Stored;
    // Nothing changed: the row is gone or its condition column moved on.
    db::Query read(database.CON_4,
                   QStringLiteral("select %1 from %2 where c1=? order by id desc").arg(onlyWhile.column, table));
    read.bind(login);
    read.exec();
    // This read is a second statement, so it reports the column as it stands now, which may be
    // newer than the value that stopped the update.
    if (!read.next()) return PictureStatus::NoRow;
    // The caller's string is touched only on the way to Unmet; every other result leaves it as it
    // was.
    if (found) *found = read.text(0);
    return PictureStatus::Unmet;
}

PictureStatus InsertPictureToDb2(db::Database& database, const QString& login, const QString& DBColumn,
                                 const QImage& image, const char* format) {
    if (!IsPictureColumn(DBColumn)) return PictureStatus::UnknownColumn;
    if (database.CheckConnection() != 1) return PictureStatus::NoConnection;
    if (image.isNull()) return PictureStatus::NotAPicture;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    // A format name that Qt cannot write also fails here, so NotAPicture may concern the format
    // rather than the image.
    if (!writer.write(image)) return PictureStatus::NotAPicture;
    return storePictureText(database, login, DBColumn, PictureText(bytes));
}

namespace {
LoadedPicture loadPicture(const db::ConnectionPtr& connection, const QString& login, const QString& DBColumn) {
    db::Query q(connection,
                QStringLiteral("select %1 from %2 where c1=? order by id").arg(DBColumn, investorPicturesTable()));
    q.bind(login);
    q.exec();
    // next() has to come first, as the values can be read only once a row is current. When several
    // rows share the login key, the lowest id decides.
    if (!q.next() || q.value(0).isNull() || q.text(0).isEmpty()) return {PictureStatus::Empty, {}};
    const QImage image = PictureFromText(q.text(0));
    if (image.isNull()) return {PictureStatus::NotAPicture, {}};
    return {PictureStatus::Loaded, image};
}
} // namespace

LoadedPicture LoadPictureFromDB(db::Database& database, const QString& login, const QString& DBColumn) {
    if (!IsPictureColumn(DBColumn)) return {PictureStatus::UnknownColumn, {}};
    if (database.CheckConnection() != 1) return {PictureStatus::NoConnection, {}};
    // A db::DbError from the query passes on to the caller here, unlike in the overload for a
    // worker's connection.
    return loadPicture(database.CON_4, login, DBColumn);
}

LoadedPicture LoadPictureFromDB(const db::ConnectionPtr& connection, const QString& login, const QString& DBColumn) {
    if (!IsPictureColumn(DBColumn)) return {PictureStatus::UnknownColumn, {}};
    if (!connection) return {PictureStatus::NoConnection, {}};
    try {
        return loadPicture(connection, login, DBColumn);
    } catch (const db::DbError&) {
        return {PictureStatus::NoConnection, {}};
    }
}
