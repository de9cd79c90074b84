#pragma once
// Money and number text.
//
// Decimal is the one type for amounts: a signed 128-bit integer scaled by
// 10^18, so every value with at most 18 fractional digits is held exactly,
// equal amounts compare equal and rounding to 12 (or 8, or 2) decimals is
// exact. Binary floating point is used only for what is not money (chart
// coordinates, display percentages) through toDouble().
//
// Text exchanged with the database and the exchange is plain decimal with "."
// as separator, never exponent notation, whatever the user's locale.
#include <QDate>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <concepts>
#include <iosfwd>
#include <optional>
#include <stdexcept>

// A text that is not the number, integer or date asked for.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& what);
};

class Decimal {
public:
    static constexpr int Scale = 18;  // fractional digits held

    Decimal() = default;  // zero
    // Any integer (not bool) converts implicitly: Decimal x = 100; x * 2.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Decimal(T v) : raw_(static_cast<__int128>(v) * unit()) {}

    static Decimal fromInt(qint64 v) { return Decimal(v); }
    // Plain text with "." as separator, optional sign, optional exponent
    // ("1E-8", "2.5e3"); digits may be omitted on one side of the point
    // (".5", "5."). More than 18 fractional digits are rounded half away
    // from zero. nullopt when not a number or out of range. Never depends on
    // the locale; no surrounding blanks are allowed.
    static std::optional<Decimal> parse(QStringView text);
    // The double's shortest decimal form with at most `significantDigits`
    // digits; nullopt for NaN, infinity or out of range.
    static std::optional<Decimal> fromDouble(double v, int significantDigits = 15);
    // Raw access: the value times 10^18.
    static constexpr Decimal fromRaw(__int128 raw) { Decimal d; d.raw_ = raw; return d; }
    constexpr __int128 raw() const { return raw_; }

    // Plain decimal, ".", no exponent, trailing zeros trimmed, "0" for zero,
    // "-" for negative values.
    QString toString() const;
    // Exactly `decimals` fractional digits (0..18), rounded half away from zero.
    QString toFixed(int decimals) const;
    // Rounded to `decimals` fractional digits (0..18; negative rounds to tens,
    // hundreds...): half away from zero.
    Decimal roundTo(int decimals) const;
    // The same with ties to even (banker's rounding).
    Decimal roundHalfEven(int decimals) const;
    // Cut to `decimals` fractional digits towards zero.
    Decimal truncateTo(int decimals) const;
    // Rounded to `digits` significant digits (1..39), half away from zero.
    Decimal roundSignificant(int digits) const;
    // Nearest double; only for charts and display percentages.
    double toDouble() const;
    // The integer value when the amount is whole and fits; nullopt otherwise.
    std::optional<qint64> toInt64() const;

    bool isZero() const { return raw_ == 0; }
    bool isNegative() const { return raw_ < 0; }
    Decimal abs() const;

    // + and - are exact; * and / round to 18 digits half away from zero.
    // Division by zero throws std::domain_error; a result beyond the range
    // (about ±1.7E20) throws std::overflow_error.
    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    friend Decimal operator*(Decimal a, Decimal b);
    friend Decimal operator/(Decimal a, Decimal b);
    Decimal operator-() const;
    Decimal operator+() const { return *this; }
    Decimal& operator+=(Decimal b) { return *this = *this + b; }
    Decimal& operator-=(Decimal b) { return *this = *this - b; }
    Decimal& operator*=(Decimal b) { return *this = *this * b; }
    Decimal& operator/=(Decimal b) { return *this = *this / b; }

    friend constexpr bool operator==(Decimal a, Decimal b) { return a.raw_ == b.raw_; }
    friend constexpr std::strong_ordering operator<=>(Decimal a, Decimal b) { return a.raw_ <=> b.raw_; }

    static constexpr __int128 unit() { return static_cast<__int128>(1000000000000000000LL); }

private:
    __int128 raw_ = 0;
};

// Test and log printing ("1.5").
std::ostream& operator<<(std::ostream& out, const Decimal& d);
size_t qHash(const Decimal& d, size_t seed = 0) noexcept;

// ---- The user's number format --------------------------------------------
// The decimal separator of the user's locale, taken once at start-up; number
// text for the database and the exchange always uses "." regardless.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);
// Takes the separator from the system locale.
void TakeNumberFormatFromLocale();

// ---- Number text -----------------------------------------------------------
// Empty text gives 0. Otherwise "." and the user's decimal separator both
// serve as the decimal point (so "1,5" is read only where the user's
// separator is a comma); surrounding blanks are ignored; an exponent is
// accepted. Anything else throws ConversionError.
Decimal MyStrToFloat(const QString& s);
// The amount as the database and the exchange receive it: at most 15
// significant digits (rounded half away from zero), trailing zeros dropped,
// "." as separator, never in exponent form (see Decimal::toString).
QString MyFloatToStr(const Decimal& e);
// A non-money number (chart value, percentage) in general format: at most 15
// significant digits, trailing zeros dropped, ".", never in exponent form.
QString MyFloatToStr(double e);
// Number text for display in the user's own format (decimal separator of
// the user's locale, no thousands separators, never exponent form): the
// general format with at most 15 significant digits, and a fixed number of
// decimals ("0.00000000" is FormatFixed(x, 8)), rounded half away from zero.
QString FloatToStr(const Decimal& x);
QString FloatToStr(double x);
QString FormatFixed(const Decimal& x, int decimals);

// Empty text gives 0; otherwise a decimal integer with an optional sign that
// fits 32 bits; anything else throws ConversionError.
int MyStrToInt(const QString& s);

// RoundTo(x, digit): x rounded to 10^digit (digit -12 gives 12 decimal
// places, digit 2 rounds to hundreds), ties to even. digit in -18..18.
Decimal RoundTo(const Decimal& x, int digit);
double RoundTo(double x, int digit);

// ---- Day indexes -------------------------------------------------------------
// Year as a plain number, month and day with two digits: 5 March 2024 gives
// "20240305", year 0 month 0 day 0 gives "00000".
QString FormatDayIndex(int year, int month, int day);
// The index of a date ("00000" for an invalid date).
QString DateToIndex(const QDate& datum);
// The index of the server's today from the three server-clock reads (each
// read with MyStrToInt: empty gives 0, so an unreadable clock gives "00000").
// Throws ConversionError when a read is not a whole number.
QString DateToIndex2(const QString& serverYear, const QString& serverMonth, const QString& serverDay);
// Characters 1-4 are the year, 5-6 the month, 7-8 the day (absent characters
// are simply missing), each read with MyStrToInt. Throws ConversionError when
// they do not form a valid date (an empty index included).
QDate IndexToDate(const QString& index);

// ---- Time stamp --------------------------------------------------------------
// The clock's instant (platform::Now) as milliseconds since 1970-01-01 00:00 UTC,
// in decimal digits.
QString UNIXTimeInMilliseconds();
