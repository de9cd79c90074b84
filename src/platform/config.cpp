/*
 * Parses an INI file into one flat map keyed "section/name" and answers typed lookups from it. The
 * required forms of integer and path go through text, so a missing key raises the same ConfigError
 * in each. A process-wide copy sits behind a mutex, with a counter that rises at each replacement.
 */
#include "platform/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <atomic>
#include <mutex>

namespace platform {

ConfigError::ConfigError(const QString& f, const QString& k, const QString& what)
    : std::runtime_error(
          (k.isEmpty() ? QStringLiteral("Configuration file %1: %2").arg(f, what)
                       : QStringLiteral("Configuration file %1, key %2: %3").arg(f, k, what))
              .toStdString()),
      file(f), key(k) {}

Config Config::load(const QString& path) {
    QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ConfigError(path, {}, QStringLiteral("file is missing or unreadable"));
    Config c;
    c.file_ = info.absoluteFilePath();
    c.baseDir_ = info.absolutePath();
    // INI: [section] lines, name=value lines, ';' or '#' comment lines.
    // Values are taken verbatim (trimmed); surrounding double quotes are removed.
    QString section;
    int lineNo = 0;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        ++lineNo;
        line = line.trimmed();
        // Comments count only at the start of a line; a ';' later in a line stays part of the
        // value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                throw ConfigError(c.file_, {}, QStringLiteral("line %1 is not a valid section header").arg(lineNo));
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // This refuses a line without '=' (-1), one with nothing before it (0), and an entry ahead
        // of the first section header.
        if (eq <= 0 || section.isEmpty())
            throw ConfigError(c.file_, {}, QStringLiteral("line %1 is not a name=value line inside a section").arg(lineNo));
        const QString key = section + QLatin1Char('/') + line.left(eq).trimmed();
        // The split is at the first '=', so a value may itself contain that character.
        QString value = line.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from passing as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // A key given twice keeps its last value.
        c.values_.insert(key, value);
    }
    return c;
}

Config Config::fromValues(const QMap<QString, QString>& values, const QString& baseDir) {
    Config c;
    c.file_ = QStringLiteral("<memory>");
    c.baseDir_ = baseDir.isEmpty() ? QDir::currentPath() : baseDir;
    c.values_ = values;
    return c;
}

QString Config::locate(const QStringList& arguments) {
    const int i = arguments.indexOf(QStringLiteral("--config"));
    // When --config is the last argument no path follows it, and the search goes on to the
    // environment.
    if (i >= 0 && i + 1 < arguments.size()) return arguments.at(i + 1);
    const QString env = qEnvironmentVariable("QUILLMONT_CONFIG");
    if (!env.isEmpty()) return env;
    return QStringLiteral(QM_DEFAULT_CONFIG);
}

bool Config::has(const QString& key) const { return values_.contains(key); }

QString Config::text(const QString& key) const {
    auto it = values_.constFind(key);
    if (it == values_.constEnd()) throw ConfigError(file_, key, QStringLiteral("required value is missing"));
    return it.value();
}

QString Config::text(const QString& key, const QString& fallback) const {
    return values_.value(key, fallback);
}

int Config::integer(const QString& key) const {
    bool ok = false;
    const int v = text(key).trimmed().toInt(&ok);
    if (!ok) throw ConfigError(file_, key, QStringLiteral("value is not a whole number"));
    return v;
}

int Config::integer(const QString& key, int fallback) const {
    // The fallback covers only an absent key; a value that is present but not a number still
    // throws.
    return has(key) ? integer(key) : fallback;
}

QString Config::path(const QString& key) const {
    const QString p = text(key);
    // With base folder /etc/app, the value ../keys/a.pem becomes /etc/keys/a.pem.
    return QDir::isAbsolutePath(p) ? p : QDir::cleanPath(baseDir_ + QLatin1Char('/') + p);
}

QString Config::path(const QString& key, const QString& fallback) const {
    // The fallback is returned as given, not resolved against the base folder.
    return has(key) ? path(key) : fallback;
}

namespace {
std::mutex currentMutex;
Config currentConfig;
std::atomic<quint64> currentGeneration{0};
}

const Config& Config::current() {
    std::lock_guard lock(currentMutex);
    return currentConfig;
}

void Config::setCurrent(const Config& config) {
    std::lock_guard lock(currentMutex);
    currentConfig = config;
    // Raised after the assignment, so whoever sees the new number finds the new configuration in
    // place.
    ++currentGeneration;
}

quint64 Config::generation() { return currentGeneration.load(); }

} // namespace platform
