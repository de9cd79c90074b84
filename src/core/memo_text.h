#pragma once
// Base64 text as the database keeps it for message bodies and pictures: the
// Base64 of the bytes with a line break (CR LF) after every 76 characters.
#include <QByteArray>
#include <QString>

// Base64 of `data` in lines of 76 characters joined by CR LF (no break after
// the last line; empty data gives empty text).
QString Base64Lines(const QByteArray& data);
// The bytes of Base64 text; line breaks and other blanks are ignored. Text
// that is not Base64 gives empty bytes and sets `ok` to false.
QByteArray FromBase64Lines(const QString& text, bool* ok = nullptr);

// A memo's text stored as Base64: its lines joined by CR LF, as bytes of the
// configured ANSI code page (characters it cannot hold become "?"),
// Base64-encoded in lines of 76 characters. Accepts "\n" or "\r\n" line ends.
QString EncodeWideString(const QString& memoText);
// The reverse; the text comes back with "\n" line ends, as a memo shows it.
// Text that is not Base64 gives empty text and `ok` false.
QString DecodeWideString(const QString& base64Text, bool* ok = nullptr);
