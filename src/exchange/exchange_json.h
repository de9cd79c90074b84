#pragma once
// Reading the exchange's JSON answers: one element (object) at a time, each key
// in one of the three ways the operations fix per key.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace exchange {

// An answer that cannot be read as the operation expects (missing required
// member, a key name that occurs only inside another value, wrong shape).
// Thrown inside the client only; operations turn it into their failure result.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The text of a JSON value as the records keep it: a string's text, a
// number's plain decimal text (never exponent form), "true"/"false", empty
// for null or undefined, compact JSON for objects and arrays.
QString ValueText(const QJsonValue& value);

class Element {
public:
    explicit Element(const QJsonObject& object) : object_(object) {}

    // Required: the member must exist, else ReadError.
    QString required(QLatin1StringView key) const;
    // Member test: the member's text, or empty when it is absent.
    QString member(QLatin1StringView key) const;
    // Text test: read when the key's name occurs anywhere in the element's JSON
    // text (keys and values alike, case-sensitive). A name that occurs without
    // being a member (inside another key or a value) fails as a required read.
    QString textTest(QLatin1StringView key) const;
    // True when the name occurs anywhere in the element's JSON text.
    bool textContains(QLatin1StringView word) const;

    const QJsonObject& object() const { return object_; }

private:
    const QByteArray& json() const;
    QJsonObject object_;
    mutable std::optional<QByteArray> json_;
};

} // namespace exchange
