#pragma once
// The time-zone difference of the service settings (key "M_E13"): whole hours
// added to the exchange's UTC times wherever a window shows them. The settings
// load reads it once into this type (settings::Form::Hours); the exchange
// client's list calls take this type, so the stored (enciphered) text can
// never reach them and nothing deciphers it a second time. A stored value
// that names no whole hours is kept as unreadable: the exchange times are
// then shown as the exchange writes them, in UTC and marked so, and the
// investor is told once at the start (settings::timeZoneNotice).
#include <QString>

#include <optional>

struct TimeZoneHours {
    constexpr TimeZoneHours() = default;
    constexpr explicit TimeZoneHours(int h) : hours(h) {}
    static constexpr TimeZoneHours unreadable() {
        TimeZoneHours t;
        t.readable = false;
        return t;
    }
    int hours = 0;
    bool readable = true;
    friend constexpr bool operator==(TimeZoneHours, TimeZoneHours) = default;
};

// The hours a deciphered settings text names: a whole number with an
// optional sign, white space around it allowed, within the range of an int.
// Anything else (empty text, "two", "1.5", a number past that range) names none.
std::optional<TimeZoneHours> ReadTimeZoneHours(const QString& plain);
