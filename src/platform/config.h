#pragma once
// The one configuration file: every value the service leaves to the
// installation (program key material, bootstrap database, table names,
// peers). Read once at start; never holds anything the code could supply.
#include <QString>
#include <QStringList>
#include <QMap>
#include <stdexcept>

namespace platform {

class ConfigError : public std::runtime_error {
public:
    ConfigError(const QString& file, const QString& key, const QString& what);
    QString file, key;
};

class Config {
public:
    Config() = default;
    // Reads an INI file. Throws ConfigError naming the file (and the key) when
    // the file is missing or unreadable.
    static Config load(const QString& path);
    // Builds a configuration in memory (tests): keys are "section/name".
    static Config fromValues(const QMap<QString, QString>& values, const QString& baseDir = {});

    // The file named by --config PATH, else $QUILLMONT_CONFIG, else the
    // embedded default config/quillmont.ini beside the source tree.
    static QString locate(const QStringList& arguments);

    bool has(const QString& key) const;
    // Required value; throws ConfigError naming file and key when missing.
    QString text(const QString& key) const;
    QString text(const QString& key, const QString& fallback) const;
    // Required integer; throws ConfigError when missing or not a number.
    int integer(const QString& key) const;
    int integer(const QString& key, int fallback) const;
    // A path value; relative paths are taken from the configuration file's folder.
    QString path(const QString& key) const;
    QString path(const QString& key, const QString& fallback) const;

    QString filePath() const { return file_; }
    QString baseDir() const { return baseDir_; }
    QStringList keys() const { return values_.keys(); }

    // The process-wide configuration, set once by main (or by a test).
    static const Config& current();
    static void setCurrent(const Config& config);
    // Counts the replacements of the process-wide configuration, so values
    // derived from it can be kept until it changes.
    static quint64 generation();

private:
    QString file_;
    QString baseDir_;
    QMap<QString, QString> values_;
};

} // namespace platform
