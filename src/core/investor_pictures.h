#pragma once
// Pictures stored as text in the investor's row: the Base64 of the picture
// file (its own format; JPEG for the pictures users choose and the camera
// frames) in lines of 76 characters joined by CR LF, NULL when none was
// stored. Picture columns of Investors: c34 and c35 identity document front
// and back, c36 selfie, c53 profile photo, c80 bank statement, c179 to c183
// the camera frames of the identity check.
//
// All statements run on the main connection CON_4 after the window guard
// (window thread), with bound values and the one-retry rule; a statement that
// fails twice throws db::DbError.
#include "core/database.h"

#include <QByteArray>
#include <QImage>
#include <QString>

enum class PictureStatus {
    Stored,         // the picture was written into the investor's row
    Loaded,         // a stored picture was read
    Empty,          // the column is NULL or no row has the login: an empty picture
    NoRow,          // nothing was written: no row has the login
    Unmet,          // nothing was written: the row's condition column holds another value
    NoConnection,   // the window guard failed: nothing was read or written
    NotAPicture,    // the file or stored text is not a picture of the expected format
    UnknownColumn,  // the column is not one of the picture columns: nothing was touched
};

// True for the picture columns listed above ("c34" ... "c183", lower case).
bool IsPictureColumn(const QString& column);

// The stored text of picture bytes (Base64 lines) and back (a null image when
// the text is not Base64 or not a picture; the format is recognised from the
// data).
QString PictureText(const QByteArray& pictureBytes);
QImage PictureFromText(const QString& text);

// Reads the picture file `FilePath` (its format chosen by its extension),
// checks that it is a picture of that format, and stores its bytes as text in
// column `DBColumn` of the row whose c1 is `login` (the login key).
PictureStatus InsertPictureToDb(db::Database& database, const QString& login, const QString& DBColumn,
                                const QString& FilePath);
// The same, written only while column `column` of the row still holds
// `value` exactly: one conditional statement whose affected rows decide, so
// a second client that changed that column meanwhile is never written over.
// When no row changed, the condition column as it stands is read: Unmet with
// that value in *found, or NoRow when no row has the login.
struct RowCondition {
    QString column;   // a column name of the form "cN"
    QString value;    // the stored value it must hold
};
PictureStatus InsertPictureToDb(db::Database& database, const QString& login, const QString& DBColumn,
                                const QString& FilePath, const RowCondition& onlyWhile, QString* found = nullptr);
// The same with a picture in memory (an image control's picture), written in
// `format` ("JPG" at quality 100 unless said otherwise).
PictureStatus InsertPictureToDb2(db::Database& database, const QString& login, const QString& DBColumn,
                                 const QImage& image, const char* format = "JPG");

struct LoadedPicture {
    PictureStatus status = PictureStatus::Empty;
    QImage image;  // null unless status is Loaded
};
// The picture of column `DBColumn` of the row whose c1 is `login`.
LoadedPicture LoadPictureFromDB(db::Database& database, const QString& login, const QString& DBColumn);
// The same over `connection` (a worker's own), without the window guard; a
// connection missing or failing reads as NoConnection.
LoadedPicture LoadPictureFromDB(const db::ConnectionPtr& connection, const QString& login, const QString& DBColumn);
