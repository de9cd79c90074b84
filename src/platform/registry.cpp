#include "platform/registry.h"

#include <QSettings>

namespace platform {

namespace {
QSettings store() { return QSettings(QStringLiteral("Quillmont"), QStringLiteral("QuillmontClient")); }
// Integers are kept with a marker so that a text value is never read as a number.
constexpr QLatin1StringView kIntPrefix("int:");
constexpr QLatin1StringView kTextPrefix("sz:");
}

int Registry::RegReadInt(const QString& meno) const {
    QSettings s = store();
    const QString name = valueName(meno);
    if (!s.contains(name)) {
        s.setValue(name, QString(kIntPrefix) + QStringLiteral("0"));
        return 0;
    }
    const QString raw = s.value(name).toString();
    bool ok = false;
    const int v = raw.startsWith(kIntPrefix) ? raw.mid(kIntPrefix.size()).toInt(&ok) : 0;
    if (!ok) throw RegistryTypeError("registry value " + name.toStdString() + " is not an integer");
    return v;
}

QString Registry::RegReadString(const QString& meno) const {
    QSettings s = store();
    const QString name = valueName(meno);
    if (!s.contains(name)) return QStringLiteral("0");
    const QString raw = s.value(name).toString();
    if (!raw.startsWith(kTextPrefix))
        throw RegistryTypeError("registry value " + name.toStdString() + " is not a text");
    return raw.mid(kTextPrefix.size());
}

void Registry::RegWriteInt(const QString& meno, int hodnota) const {
    store().setValue(valueName(meno), QString(kIntPrefix) + QString::number(hodnota));
}

void Registry::RegWriteString(const QString& meno, const QString& hodnota) const {
    store().setValue(valueName(meno), QString(kTextPrefix) + hodnota);
}

void Registry::remove(const QString& meno) const { store().remove(valueName(meno)); }

} // namespace platform
