/*
 * Reads a whole number of hours digit by digit, so that any other character rejects the whole
 * text.
 */
#include "core/time_zone_hours.h"

#include <limits>

std::optional<TimeZoneHours> ReadTimeZoneHours(const QString& plain) {
    const QString text = plain.trimmed();
    const bool negative = text.startsWith(u'-');
    const qsizetype first = (negative || text.startsWith(u'+')) ? 1 : 0;
    if (first == text.size()) return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Checked at each digit, before value can overflow. The one extra lets "-2147483648"
        // through; the same digits without the sign fail below.
        if (value > qint64(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
    return TimeZoneHours(int(value));
}
