#pragma once
// Conversion between text and the single-byte ANSI code page in which
// enciphered column values are formed. One byte per character; a character
// the code page cannot hold becomes "?".
#include <QByteArray>
#include <QString>

namespace platform {

class CodePage {
public:
    // Supported names: "windows-1252" (default) and "iso-8859-1".
    // Throws std::invalid_argument for any other name.
    explicit CodePage(const QString& name = QStringLiteral("windows-1252"));

    QByteArray fromUnicode(const QString& text) const;
    QString toUnicode(const QByteArray& bytes) const;
    QString name() const { return name_; }

    // The code page chosen by the configuration ("cipher/codepage").
    static const CodePage& current();
    static void setCurrent(const QString& name);

private:
    QString name_;
    bool windows1252_ = true;
};

} // namespace platform
