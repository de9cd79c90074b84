#pragma once
// Per-user persistent values (window position, remembered logins, attempt
// counter, installation code) kept with QSettings under organisation
// "Quillmont", application "QuillmontClient". Value names are the owning
// window's component name, ".", and the value's own name ("Form1.Left").
#include <QString>
#include <stdexcept>

namespace platform {

class RegistryTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    explicit Registry(QString component = QStringLiteral("Form1")) : component_(std::move(component)) {}

    // The integer value; a missing value is written as 0 and 0 is returned.
    // A stored value that is not an integer throws RegistryTypeError.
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
