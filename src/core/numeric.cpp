/*
 * Does exact decimal arithmetic on 128-bit integers that count units of 10^-18, and builds number
 * and day index text around it. Decimal::parse reports unusable text as nullopt, which
 * MyStrToFloat turns into a ConversionError. Multiplication, division and rounding work on
 * unsigned magnitudes and put the sign back last, so negative amounts round as mirror images of
 * positive ones. The shared state is the decimal separator: MyStrToFloat, FloatToStr and
 * FormatFixed follow it, while Decimal and MyFloatToStr keep to ".".
 */
#include "core/numeric.h"

#include "platform/seams.h"

#include <QHashFunctions>
#include <QLocale>

#include <atomic>
#include <cmath>
#include <ostream>
#include <string>

ConversionError::ConversionError(const QString& what) : std::runtime_error(what.toStdString()) {}

namespace {

using DecU128 = unsigned __int128;
using DecI128 = __int128;

constexpr DecI128 kDecMax = static_cast<DecI128>(~DecU128(0) >> 1);  // 2^127 - 1; the minimum is -kDecMax

// Holds up to n = 38; 10^39 no longer fits 128 bits and would wrap, so callers bound n first.
constexpr DecU128 decPow10(int n)
{
    DecU128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Negating in unsigned arithmetic avoids the signed overflow that -v would have at -2^127.
DecU128 decMagnitude(DecI128 v) { return v < 0 ? DecU128(0) - DecU128(v) : DecU128(v); }

// The range is symmetric, so one test of the magnitude covers both signs and the negation cannot
// overflow.
DecI128 decWithSign(DecU128 mag, bool negative)
{
    if (mag > DecU128(kDecMax)) throw std::overflow_error("decimal amount out of range");
    return negative ? -DecI128(mag) : DecI128(mag);
}

// 256-bit product of two 128-bit magnitudes, as (hi, lo).
void decMul256(DecU128 a, DecU128 b, DecU128& hi, DecU128& lo)
{
    const DecU128 mask = ~std::uint64_t(0);
    const DecU128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const DecU128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^64 each, so the sum cannot wrap; its upper half is the carry into hi.
    const DecU128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    lo = (p00 & mask) | (mid << 64);
    hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
}

// (a * b) / c rounded half away from zero; all magnitudes; c > 0.
// Throws overflow_error when the quotient does not fit 127 bits.
DecU128 decMulDivRound(DecU128 a, DecU128 b, DecU128 c)
{
    DecU128 hi, lo;
    decMul256(a, b, hi, lo);
    DecU128 rem = 0, q = 0;
    for (int i = 255; i >= 0; --i) {
        const DecU128 bit = i >= 128 ? (hi >> (i - 128)) & 1 : (lo >> i) & 1;
        // Binary long division keeps rem below c. When the shift pushes a bit out of rem, the true
        // remainder is 2^128 larger and surely exceeds c; the wrapping subtraction then still
        // leaves the right value.
        const bool carry = (rem >> 127) != 0;
        rem = (rem << 1) | bit;
        if (carry || rem >= c) {
            rem -= c;
            if (i >= 127) throw std::overflow_error("decimal amount out of range");
            q |= DecU128(1) << i;
        }
    }
    // Compares with c - rem because doubling rem could overflow.
    if (rem >= c - rem) ++q;  // half or more: away from zero
    if (q > DecU128(kDecMax)) throw std::overflow_error("decimal amount out of range");
    return q;
}

// Digits come out lowest first and are reversed at the end. The loop changes to cheaper 64-bit
// division once the rest fits; 48 places are enough for the 39 digits of 2^128.
QString decDigitsOf(DecU128 v)
{
    if (v == 0) return QStringLiteral("0");
    char buf[48];
    int n = 0;
    while (v > DecU128(~std::uint64_t(0))) {
        buf[n++] = char('0' + int(v % 10));
        v /= 10;
    }
    for (std::uint64_t w = std::uint64_t(v); w; w /= 10) buf[n++] = char('0' + int(w % 10));
    QString out;
    out.reserve(n);
    while (n) out.append(QLatin1Char(buf[--n]));
    return out;
}

enum class DecRounding { HalfAway, HalfEven, Truncate };

// Rounds a raw value to a multiple of 10^(18 - decimals).
DecI128 decRoundRaw(DecI128 raw, int decimals, DecRounding mode)
{
    if (decimals >= Decimal::Scale) return raw;
    const int shift = Decimal::Scale - decimals;
    if (shift > 38) return 0;  // beyond every representable digit
    const DecU128 f = decPow10(shift);
    const DecU128 mag = decMagnitude(raw);
    DecU128 q = mag / f;
    const DecU128 r = mag % f;
    switch (mode) {
    case DecRounding::HalfAway:
        if (r >= f - r) ++q;
        break;
    case DecRounding::HalfEven:
        // An exact half goes to the even neighbour: at 0 decimals 2.5 has q = 2 and stays 2, while
        // 3.5 has q = 3 and becomes 4.
        if (r > f - r || (r == f - r && (q & 1))) ++q;
        break;
    case DecRounding::Truncate:
        break;
    }
    if (q != 0 && q > DecU128(kDecMax) / f) throw std::overflow_error("decimal amount out of range");
    return decWithSign(q * f, raw < 0);
}

// Atomic, so a change on one thread cannot clash with a read on another.
std::atomic<char16_t> g_decimalSeparator{u'.'};

// A double's text from QString::number ("1.5e-07") in plain form: the
// exponent is expanded by moving the point.
QString decPlainFromGeneral(const QString& text)
{
    QString s = text;
    bool negative = s.startsWith(QLatin1Char('-'));
    if (negative) s.remove(0, 1);
    const qsizetype e = s.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e < 0) return text;
    int exponent = s.mid(e + 1).toInt();
    QString mantissa = s.left(e);
    qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    if (point < 0) point = mantissa.size();
    else mantissa.remove(point, 1);
    // For "1.5e-07" the digits are "15" and the point moves from 1 to -6, giving "0." plus six
    // zeros plus "15". For "1.5e+20" it moves to 21, so 19 zeros are appended.
    qsizetype newPoint = point + exponent;
    if (newPoint <= 0) {
        mantissa = QStringLiteral("0.") + QString(-newPoint, QLatin1Char('0')) + mantissa;
    } else if (newPoint >= mantissa.size()) {
        mantissa += QString(newPoint - mantissa.size(), QLatin1Char('0'));
    } else {
        mantissa.insert(newPoint, QLatin1Char('.'));
    }
    // Zeros are trimmed only behind a point; those of a whole number such as 1e+20 carry its size.
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
    }
    return negative ? QLatin1Char('-') + mantissa : mantissa;
}

} // namespace

// ---- Decimal -------------------------------------------------------------------

std::optional<Decimal> Decimal::parse(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    QString digits;  // all significant digits, without the point
    qsizetype fractionDigits = 0;
    bool anyDigit = false, seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (digits.isEmpty() && c == u'0') {
                // Zeros right after the point are not stored but still count as places: "0.05"
                // keeps the digit 5 with two places, so the shift is 16 and raw is 5 * 10^16.
                if (seenPoint) ++fractionDigits;
                continue;  // leading zero
            }
            digits.append(c);
            if (seenPoint) ++fractionDigits;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        bool expDigit = false;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            expDigit = true;
            // Stops growing at six digits, so a long exponent cannot overflow; such a value is
            // already far outside the range.
            if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (!expDigit) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    // Zero leaves before the exponent is used, so "0e999" is a valid zero.
    if (digits.isEmpty()) return Decimal();

    // value = digits * 10^(exponent - fractionDigits); raw = value * 10^18
    const qint64 shift = exponent - fractionDigits + Scale;
    DecU128 mag = 0;
    if (shift >= 0) {
        if (digits.size() + shift > 39) return std::nullopt;
        for (QChar c : digits) mag = mag * 10 + (c.unicode() - u'0');
        const DecU128 f = decPow10(int(shift));
        if (mag > ~DecU128(0) / f) return std::nullopt;
        mag *= f;
    } else {
        const qint64 keep = digits.size() + shift;  // digits left of the cut
        if (keep < 0) return Decimal();
        if (keep > 39) return std::nullopt;
        for (qsizetype k = 0; k < keep; ++k) mag = mag * 10 + (digits[k].unicode() - u'0');
        // The first dropped digit alone decides the rounding. With keep = 0, 5e-19 becomes one raw
        // unit and 4e-19 becomes zero.
        if (digits[keep].unicode() >= u'5') {
            if (mag == ~DecU128(0)) return std::nullopt;
            ++mag;
        }
    }
    if (mag > DecU128(kDecMax)) return std::nullopt;
    return fromRaw(negative ? -DecI128(mag) : DecI128(mag));
}

// Goes through decimal text so that binary noise is dropped: 0.1 at 15 digits becomes exactly 0.1.
// Infinities, NaN and doubles beyond the range give nullopt.
std::optional<Decimal> Decimal::fromDouble(double v, int significantDigits)
{
    if (!std::isfinite(v)) return std::nullopt;
    if (significantDigits < 1) significantDigits = 1;
    if (significantDigits > 17) significantDigits = 17;
    return parse(QString::number(v, 'g', significantDigits));
}

QString Decimal::toString() const
{
    const DecU128 mag = decMagnitude(raw_);
    const DecU128 u = unit();
    QString out = decDigitsOf(mag / u);
    DecU128 frac = mag % u;
    if (frac != 0) {
        QString f = decDigitsOf(frac);
        // decDigitsOf drops leading zeros, so they are restored to 18 places: 0.05 has a 17-digit
        // fraction and would otherwise read as 0.5.
        f = QString(Scale - f.size(), QLatin1Char('0')) + f;
        while (f.endsWith(QLatin1Char('0'))) f.chop(1);
        out += QLatin1Char('.') + f;
    }
    if (raw_ < 0) out.prepend(QLatin1Char('-'));
    return out;
}

QString Decimal::toFixed(int decimals) const
{
    decimals = qBound(0, decimals, Scale);
    const DecI128 r = decRoundRaw(raw_, decimals, DecRounding::HalfAway);
    const DecU128 mag = decMagnitude(r);
    QString out = decDigitsOf(mag / unit());
    if (decimals > 0) {
        QString f = decDigitsOf(mag % unit());
        f = QString(Scale - f.size(), QLatin1Char('0')) + f;
        out += QLatin1Char('.') + f.left(decimals);
    }
    // The sign comes from the rounded value, so -0.004 at two decimals gives "0.00" without a
    // minus.
    if (r < 0) out.prepend(QLatin1Char('-'));
    return out;
}

Decimal Decimal::roundTo(int decimals) const { return fromRaw(decRoundRaw(raw_, decimals, DecRounding::HalfAway)); }
Decimal Decimal::roundHalfEven(int decimals) const { return fromRaw(decRoundRaw(raw_, decimals, DecRounding::HalfEven)); }
Decimal Decimal::truncateTo(int decimals) const { return fromRaw(decRoundRaw(raw_, decimals, DecRounding::Truncate)); }

Decimal Decimal::roundSignificant(int digits) const
{
    if (raw_ == 0) return *this;
    digits = qBound(1, digits, 39);
    // Position of the leading digit relative to the decimal point.
    const int leading = int(decDigitsOf(decMagnitude(raw_)).size()) - Scale;
    return roundTo(digits - leading);
}

double Decimal::toDouble() const
{
    const DecU128 mag = decMagnitude(raw_);
    // The fraction is below 10^18 and fits 64 bits. Converting both parts separately may round, so
    // the result is not always exact.
    const double v = double(mag / unit()) + double(std::uint64_t(mag % unit())) / 1e18;
    return raw_ < 0 ? -v : v;
}

// Never rounds: an amount with a fraction gives nullopt, as does one outside 64 bits.
std::optional<qint64> Decimal::toInt64() const
{
    if (raw_ % unit() != 0) return std::nullopt;
    const DecI128 v = raw_ / unit();
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min()) return std::nullopt;
    return qint64(v);
}

Decimal Decimal::abs() const { return fromRaw(raw_ < 0 ? -raw_ : raw_); }
Decimal Decimal::operator-() const { return fromRaw(-raw_); }

Decimal operator+(Decimal a, Decimal b)
{
    DecI128 r;
    // The builtin catches sums beyond 128 bits; the comparison also excludes -2^127, which fits
    // but has no positive counterpart.
    if (__builtin_add_overflow(a.raw_, b.raw_, &r) || r > kDecMax || r < -kDecMax)
        throw std::overflow_error("decimal amount out of range");
    return Decimal::fromRaw(r);
}

Decimal operator-(Decimal a, Decimal b)
{
    DecI128 r;
    if (__builtin_sub_overflow(a.raw_, b.raw_, &r) || r > kDecMax || r < -kDecMax)
        throw std::overflow_error("decimal amount out of range");
    return Decimal::fromRaw(r);
}

namespace {
[[noreturn]] void decOverflow() { throw std::overflow_error("decimal amount out of range"); }

// x * y / 10^18 rounded half away from zero: with x = x1*U + x0 and
// y = y1*U + y0 only the x0*y0/U term has a fraction to round.
DecU128 decMulScaled(DecU128 x, DecU128 y)
{
    const DecU128 u = DecU128(Decimal::unit());
    const DecU128 x1 = x / u, x0 = x % u, y1 = y / u, y0 = y % u;
    const DecU128 low = x0 * y0;  // < 10^36
    // For 1.5 * 2.5 this term gives 0.25; the steps below add 2, 0.5 and 1 for 3.75. Those are
    // whole raw units, so the result is rounded just once.
    DecU128 r = low / u + (low % u >= u - low % u ? 1 : 0);
    DecU128 t;
    if (__builtin_mul_overflow(x1, y1, &t) || __builtin_mul_overflow(t, u, &t) || __builtin_add_overflow(r, t, &r))
        decOverflow();
    if (__builtin_mul_overflow(x1, y0, &t) || __builtin_add_overflow(r, t, &r)) decOverflow();
    if (__builtin_mul_overflow(x0, y1, &t) || __builtin_add_overflow(r, t, &r)) decOverflow();
    return r;
}

// x * 10^18 / y rounded half away from zero (y > 0).
DecU128 decDivScaled(DecU128 x, DecU128 y)
{
    const DecU128 u = DecU128(Decimal::unit());
    const DecU128 limit = ~DecU128(0) / u;
    const DecU128 q1 = x / y, r1 = x % y;
    // r1 * u would exceed 128 bits, so the slower 256-bit route takes over. As r1 is below y, this
    // needs a divisor above roughly 340.
    if (r1 > limit) return decMulDivRound(x, u, y);
    const DecU128 n = r1 * u;
    DecU128 q = n / y;
    const DecU128 rem = n % y;
    // For 2 / 3 the remainder is 2 * 10^18 against 10^18 left to y, so the last digit rises to 7;
    // for 1 / 3 it stays 3.
    if (rem >= y - rem) ++q;
    DecU128 t;
    if (__builtin_mul_overflow(q1, u, &t) || __builtin_add_overflow(q, t, &q)) decOverflow();
    return q;
}
} // namespace

Decimal operator*(Decimal a, Decimal b)
{
    const DecU128 q = decMulScaled(decMagnitude(a.raw_), decMagnitude(b.raw_));
    return Decimal::fromRaw(decWithSign(q, (a.raw_ < 0) != (b.raw_ < 0)));
}

Decimal operator/(Decimal a, Decimal b)
{
    // A zero divisor has an exception type of its own, apart from the overflow_error of results
    // out of range.
    if (b.raw_ == 0) throw std::domain_error("division by zero");
    const DecU128 q = decDivScaled(decMagnitude(a.raw_), decMagnitude(b.raw_));
    return Decimal::fromRaw(decWithSign(q, (a.raw_ < 0) != (b.raw_ < 0)));
}

std::ostream& operator<<(std::ostream& out, const Decimal& d) { return out << d.toString().toStdString(); }

size_t qHash(const Decimal& d, size_t seed) noexcept
{
    const DecU128 v = DecU128(d.raw());
    // Both halves are hashed; with the lower one alone, amounts 2^64 raw units apart (about 18.4)
    // would collide.
    return qHashMulti(seed, quint64(v), quint64(v >> 64));
}

// ---- Number format ---------------------------------------------------------------

QChar DecimalSeparator() { return QChar(g_decimalSeparator.load()); }
void SetDecimalSeparator(QChar separator) { g_decimalSeparator.store(separator.unicode()); }

void TakeNumberFormatFromLocale()
{
    const QString point = QLocale::system().decimalPoint();
    // The separator is a single character, so a locale with a longer decimal point falls back to
    // ".".
    SetDecimalSeparator(point.size() == 1 ? point[0] : QLatin1Char('.'));
}

// ---- Number text -----------------------------------------------------------------

Decimal MyStrToFloat(const QString& s)
{
    // Empty text counts as zero, but text of blanks alone is trimmed to nothing later and throws.
    if (s.isEmpty()) return Decimal();
    QString text = s.trimmed();
    const QChar sep = DecimalSeparator();
    // With "," as separator both "1,5" and "1.5" are read as 1.5, while "1.234,5" ends up with two
    // points and throws.
    if (sep != u'.') text.replace(sep, QLatin1Char('.'));
    const auto d = Decimal::parse(text);
    if (!d) throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return *d;
}

QString MyFloatToStr(const Decimal& e) { return e.roundSignificant(15).toString(); }

QString MyFloatToStr(double e)
{
    if (std::isnan(e)) return QStringLiteral("NAN");
    if (std::isinf(e)) return e < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Also catches negative zero, which would otherwise print as "-0".
    if (e == 0) return QStringLiteral("0");
    return decPlainFromGeneral(QString::number(e, 'g', 15));
}

namespace {
QString decUserSeparator(QString text)
{
    const QChar sep = DecimalSeparator();
    if (sep != u'.') text.replace(QLatin1Char('.'), sep);
    return text;
}
} // namespace

QString FloatToStr(const Decimal& x) { return decUserSeparator(x.roundSignificant(15).toString()); }
QString FloatToStr(double x) { return decUserSeparator(MyFloatToStr(x)); }
QString FormatFixed(const Decimal& x, int decimals) { return decUserSeparator(x.toFixed(decimals)); }

// Empty text is 0. Unlike MyStrToFloat this does not trim, so a blank anywhere throws.
int MyStrToInt(const QString& s)
{
    if (s.isEmpty()) return 0;
    const auto fail = [&s]() { return ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(s)); };
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        ++i;
    }
    if (i == s.size()) throw fail();
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9') throw fail();
        v = v * 10 + (c.unicode() - u'0');
        // Testing inside the loop keeps v far from 64-bit overflow. The extra 1 admits 2147483648
        // for the negative limit; the test after the loop refuses it without a minus.
        if (v > qint64(std::numeric_limits<int>::max()) + 1) throw fail();
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) throw fail();
    return int(v);
}

// digit is a power of ten, the opposite sign of a count of decimals: -2 keeps two decimals, so
// 2.345 becomes 2.34, and 2 rounds to hundreds.
Decimal RoundTo(const Decimal& x, int digit) { return x.roundHalfEven(-digit); }

double RoundTo(double x, int digit)
{
    if (!std::isfinite(x)) return x;
    const long double factor = std::pow(10.0L, -digit);
    const long double scaled = static_cast<long double>(x) * factor;
    // nearbyint follows the current rounding mode, by default half to even: 0.125 with digit -2
    // scales to 12.5 and gives 0.12.
    return static_cast<double>(std::nearbyint(scaled) / factor);
}

// ---- Day indexes -----------------------------------------------------------------

QString FormatDayIndex(int year, int month, int day)
{
    return QString::number(year) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
}

QString DateToIndex(const QDate& datum)
{
    // An invalid date becomes "00000", which IndexToDate answers with a ConversionError.
    if (!datum.isValid()) return FormatDayIndex(0, 0, 0);
    return FormatDayIndex(datum.year(), datum.month(), datum.day());
}

QString DateToIndex2(const QString& serverYear, const QString& serverMonth, const QString& serverDay)
{
    // Passing through integers makes "3" and "03" equal; an empty part counts as 0, and the date
    // itself is not checked.
    return FormatDayIndex(MyStrToInt(serverYear), MyStrToInt(serverMonth), MyStrToInt(serverDay));
}

// Reads fixed positions and ignores whatever follows the eighth character. Missing parts read as 0
// and fail the date check, while non-digits already throw in MyStrToInt.
QDate IndexToDate(const QString& index)
{
    const int year = MyStrToInt(index.mid(0, 4));
    const int month = MyStrToInt(index.mid(4, 2));
    const int day = MyStrToInt(index.mid(6, 2));
    const QDate date(year, month, day);
    if (year < 1 || year > 9999 || !date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid day index").arg(index));
    return date;
}

QString UNIXTimeInMilliseconds() { return QString::number(platform::Now().toMSecsSinceEpoch()); }
