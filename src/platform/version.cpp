/*
 * Turns the version macro into a string.
 */
#include "platform/version.h"

namespace platform {

// QM_VERSION must expand to a quoted literal.
QString RunningVersion() { return QStringLiteral(QM_VERSION); }

} // namespace platform
