#pragma once
// The column cipher shared with the service: every stored value and every
// physical table name is the XOR of the text's ANSI bytes with the 10-character
// program key, written as two lowercase hex digits per byte.
#include <QByteArray>
#include <QString>

namespace platform { class Config; }

// The program key, built from the configured template by its five
// replacement steps (each a case-insensitive replace-all, in order).
QString XorKey();
QString XorKeyFrom(const platform::Config& config);

// Byte-level cipher. Encode: one lowercase hex pair per byte; an empty key
// degrades to plain hex. Decode: either hex case; an invalid pair counts as 32
// before the XOR; an odd last digit is dropped. Never fails.
QByteArray XorEncode(const QByteArray& source, const QByteArray& key);
QByteArray XorDecode(const QByteArray& source, const QByteArray& key);

// Text forms over the configured code page and the program key: what the
// program stores (Encipher) and reads back (Decipher).
QString Encipher(const QString& text);
QString Decipher(const QString& stored);
QString Encipher(const QString& text, const QString& key);
QString Decipher(const QString& stored, const QString& key);
