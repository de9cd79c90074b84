#pragma once
#include "platform/config.h"

namespace testing_support {
// The embedded default configuration (config/quillmont.ini), which every test
// starts from; tests that need other peers or paths copy and amend it.
platform::Config testConfig();
// The same values with some replaced or added ("section/key" -> value).
platform::Config testConfigWith(const QMap<QString, QString>& changes, const QString& baseDir = {});
}
