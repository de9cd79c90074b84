/*
 * Turns JSON members into plain text and decides what a missing key means. Each read looks the key
 * up in the element's object and passes the value through ValueText, so numbers, flags and nested
 * JSON get one text form. The reads that search text share one compact copy of the object.
 */
#include "exchange/exchange_json.h"

#include "core/numeric.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace exchange {

QString ValueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers below 2^53 in size are exact in a double and fit qint64, so 5.0 gives "5";
        // other numbers take the decimal route below.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        // Shortest text that reads back as the same double, written plain.
        const QString shortest = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (const auto dec = Decimal::parse(shortest)) return dec->toString();
        return shortest;
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

const QByteArray& Element::json() const {
    // Written on first need and kept; no method changes object_, so the copy stays valid.
    if (!json_) json_ = QJsonDocument(object_).toJson(QJsonDocument::Compact);
    return *json_;
}

QString Element::required(QLatin1StringView key) const {
    const auto it = object_.constFind(key);
    // Only absence throws: a member that is present but null gives empty text.
    if (it == object_.constEnd()) throw ReadError(QStringLiteral("Value '%1' not found").arg(key));
    return ValueText(it.value());
}

QString Element::member(QLatin1StringView key) const {
    const auto it = object_.constFind(key);
    return it == object_.constEnd() ? QString() : ValueText(it.value());
}

bool Element::textContains(QLatin1StringView word) const {
    // A member of that name certainly occurs in the text; only otherwise is
    // the element written out and searched.
    if (object_.contains(word)) return true;
    return json().contains(QByteArrayView(word.data(), word.size()));
}

QString Element::textTest(QLatin1StringView key) const {
    const auto it = object_.constFind(key);
    if (it != object_.constEnd()) return ValueText(it.value());
    // For key "tag", {"tags":1} lacks the member but contains the name, so this throws; {"id":1}
    // gives empty text.
    if (json().contains(QByteArrayView(key.data(), key.size())))
        throw ReadError(QStringLiteral("Value '%1' not found").arg(key));
    return {};
}

} // namespace exchange
