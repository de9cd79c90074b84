#pragma once
// Per-user persistent values (window position, remembered logins, attempt
// counter, installation code) kept with QSettings under organisation
// "Quillmont", application "QuillmontClient". Value names are the owning
// window's component name, ".", and the value's own name ("Form1.Left").
#include <QString>

namespace platform {

class Registry {
public:
    explicit Registry(QString component = QStringLiteral("Form1")) : component_(std::move(component)) {}

    // Values are kept with a type tag. A value without the tag (written by
    // hand or by another program) is read by its content; a value that
    // cannot be read as the type asked for reads as a missing one (and is
    // left as it is stored). The readers never throw.
    //
    // The integer value; a missing value is written as 0 and 0 is returned.
    int RegReadInt(const QString& meno) const;
    // The text value; a missing value reads "0" and nothing is written.
    QString RegReadString(const QString& meno) const;
    void RegWriteInt(const QString& meno, int hodnota) const;
    void RegWriteString(const QString& meno, const QString& hodnota) const;
    // Removes a value (used when remembered entries are renumbered).
    void remove(const QString& meno) const;

    QString valueName(const QString& meno) const { return component_ + QLatin1Char('.') + meno; }

private:
    QString component_;
};

} // namespace platform
