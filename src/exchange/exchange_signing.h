#pragma once
// Request signing of the exchange client: digests, the JSON body writer and
// the pre-sign text. Pure functions, no network.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace exchange {

// Lowercase hex SHA-512 of the bytes (128 digits).
QByteArray Sha512Hex(const QByteArray& data);
// Lowercase hex HMAC-SHA-512 of `message` keyed with `key` (128 digits).
QByteArray HmacSha512Hex(const QByteArray& key, const QByteArray& message);

// One member of a request body: name and text value (always a JSON string).
using BodyMember = QPair<QString, QString>;
using BodyMembers = QList<BodyMember>;

// A JSON string literal with the client's escaping: '"' and '\' escaped with a
// backslash, every UTF-16 code unit below 32 or above 127 as \uXXXX (lowercase
// hex), everything else verbatim. The result is pure ASCII.
QByteArray JsonQuote(const QString& text);
// The compact JSON object of the members in their order, every value a string.
// This text is both the body that is sent and the CONTENT that is hashed.
QByteArray JsonStringObject(const BodyMembers& members);

// The text that is signed: timestamp + URL + method + content hash.
QByteArray PreSign(const QByteArray& timestamp, const QByteArray& url, const QByteArray& method,
                   const QByteArray& contentHash);

// The empty text's SHA-512 (content hash of every GET and DELETE).
const QByteArray& EmptyContentHash();

} // namespace exchange
