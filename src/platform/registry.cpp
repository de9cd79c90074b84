#include "platform/registry.h"

#include <QSettings>
#include <QVariant>

#include <mutex>
#include <optional>

namespace platform {

namespace {
QSettings store() { return QSettings(QStringLiteral("Quillmont"), QStringLiteral("QuillmontClient")); }

// One use of the store at a time in this process. Qt shares the settings
// file's cache between every QSettings object under a lock of its own, which
// ThreadSanitizer cannot see; ours, held around each use (the QSettings object
// included, whose end writes the file), makes the order visible.
std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

// Integers are kept with a marker so that a text value is never read as a number.
constexpr QLatin1StringView kIntPrefix("int:");
constexpr QLatin1StringView kTextPrefix("sz:");
}

namespace {

// The stored text of a value, or nullopt when the value is not one text (a
// list, for example, from a hand-edited settings file).
std::optional<QString> storedText(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) return std::nullopt;
    if (!v.canConvert<QString>()) return std::nullopt;
    return v.toString();
}

std::optional<int> asInteger(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

int Registry::RegReadInt(const QString& meno) const {
    std::lock_guard lock(storeMutex());
    QSettings s = store();
    const QString name = valueName(meno);
    if (!s.contains(name)) {
        s.setValue(name, QString(kIntPrefix) + QStringLiteral("0"));
        return 0;
    }
    std::optional<int> value;
    if (const auto raw = storedText(s.value(name))) {
        if (raw->startsWith(kIntPrefix)) value = asInteger(raw->mid(kIntPrefix.size()));
        else if (!raw->startsWith(kTextPrefix)) value = asInteger(*raw);   // untagged: by its content
    }
    // A value that cannot be read as an integer reads as a missing one, but
    // stays stored as it is (the next write of that value replaces it).
    return value.value_or(0);
}

QString Registry::RegReadString(const QString& meno) const {
    std::lock_guard lock(storeMutex());
    QSettings s = store();
    const QString name = valueName(meno);
    if (!s.contains(name)) return QStringLiteral("0");
    const auto raw = storedText(s.value(name));
    if (!raw || raw->startsWith(kIntPrefix)) return QStringLiteral("0");   // cannot be read as a text
    if (raw->startsWith(kTextPrefix)) return raw->mid(kTextPrefix.size());
    return *raw;   // untagged: the text itself
}

void Registry::RegWriteInt(const QString& meno, int hodnota) const {
    std::lock_guard lock(storeMutex());
    store().setValue(valueName(meno), QString(kIntPrefix) + QString::number(hodnota));
}

void Registry::RegWriteString(const QString& meno, const QString& hodnota) const {
    std::lock_guard lock(storeMutex());
    store().setValue(valueName(meno), QString(kTextPrefix) + hodnota);
}

void Registry::remove(const QString& meno) const {
    std::lock_guard lock(storeMutex());
    store().remove(valueName(meno));
}

} // namespace platform
