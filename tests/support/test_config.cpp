/*
 * Loads the default configuration once and hands out copies, either as loaded or rebuilt with a
 * test's changes laid over it.
 */
#include "support/test_config.h"

namespace testing_support {

platform::Config testConfig() {
    static const platform::Config c = platform::Config::load(QStringLiteral(QM_DEFAULT_CONFIG));
    return c;
}

platform::Config testConfigWith(const QMap<QString, QString>& changes, const QString& baseDir) {
    const platform::Config base = testConfig();
    QMap<QString, QString> values;
    for (const QString& k : base.keys()) values.insert(k, base.text(k));
    // Goes after the defaults, since the later insert wins for a key in both.
    for (auto it = changes.begin(); it != changes.end(); ++it) values.insert(it.key(), it.value());
    return platform::Config::fromValues(values, baseDir.isEmpty() ? base.baseDir() : baseDir);
}

}
