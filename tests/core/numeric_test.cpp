// Exact money arithmetic, number text and day indexes.
#include <gtest/gtest.h>

#include "core/numeric.h"

#include <QSet>

namespace {

// Turns a literal into a Decimal for the tests below. The text goes through Decimal::parse, so
// these tests rest on the parsing that the first two tests check on their own.
Decimal D(const char* text)
{
    const auto d = Decimal::parse(QString::fromLatin1(text));
    // A mistyped literal ends the test with its own text as the message; without this line the
    // next one would dereference an empty optional.
    if (!d) throw std::invalid_argument(text);
    return *d;
}

// Restores the user's decimal separator that a test changes.
class NumberText : public ::testing::Test {
protected:
    // The separator is shared by the conversion functions and outlives a test. Several tests end
    // with a comma set, and TearDown runs even after a failed assertion, so the next test starts
    // with a dot.
    void TearDown() override { SetDecimalSeparator(QLatin1Char('.')); }
};

TEST(Decimal, ParsesPlainAndExponentTextAndPrintsItPlain)
{
    // Each input is paired with its canonical text: no plus sign, no exponent, no padding zeros,
    // no sign on zero. Rounding acts on the 19th decimal: seventeen zeros followed by 15 becomes
    // seventeen zeros and 2, while 14 ends in 1. A tiny exponent such as 1E-30 is therefore
    // accepted and becomes 0.
    const struct { const char* text; const char* plain; } cases[] = {
        {"0", "0"}, {"-0", "0"}, {"+12.50", "12.5"}, {"100", "100"}, {".5", "0.5"}, {"5.", "5"},
        {"-0.00000001", "-0.00000001"}, {"1E-8", "0.00000001"}, {"1.23e-6", "0.00000123"},
        {"2.5E3", "2500"}, {"1e+2", "100"}, {"0001.2300", "1.23"},
        {"0.123456789012345678", "0.123456789012345678"},
        // beyond 18 decimals: rounded half away from zero
        {"0.0000000000000000015", "0.000000000000000002"}, {"-0.0000000000000000015", "-0.000000000000000002"},
        {"0.0000000000000000014", "0.000000000000000001"}, {"0.0000000000000000004", "0"}, {"1E-30", "0"},
        {"123456789012345678901.5", "123456789012345678901.5"},
        {"99999999999999999999.999999999999999999", "99999999999999999999.999999999999999999"},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(d.has_value()) << c.text;
        // The text is compared, not the value, because 12.50 and 12.5 are equal as values and a
        // trailing zero left in the output would go unnoticed.
        EXPECT_EQ(d->toString(), QString::fromLatin1(c.plain)) << c.text;
    }
}

TEST(Decimal, RejectsWhatIsNotANumberOrOutOfRange)
{
    // Refused are blanks around the number, a comma, an unfinished exponent, hexadecimal and the
    // words for non-finite values. Size counts too: 200000000000000000000 is refused, although
    // 123456789012345678901.5 is read in the test above. The huge exponent 1E1000000000 has to
    // come back as a plain refusal as well.
    for (const char* text : {"", " 1", "1 ", "-", "+", ".", "1,5", "1.2.3", "abc", "12a", "1e", "1e+", "0x10",
                             "1E21", "1E1000000000", "200000000000000000000", "--1", "NAN", "INF"}) {
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST(Decimal, ArithmeticIsExact)
{
    // In binary floating point this sum is 0.30000000000000004, so the line would fail if the
    // values passed through double.
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ(D("1") - D("0.00000001"), D("0.99999999"));
    EXPECT_EQ(D("0.1") * D("3"), D("0.3"));
    // Written as integers of 18 decimals, the factors have 27 and 28 digits and their product 54,
    // far more than 128 bits hold. The result itself fits, so an intermediate of that size must
    // not count as overflow.
    EXPECT_EQ(D("123456789.123456789") * D("1000000000"), D("123456789123456789"));
    EXPECT_EQ(D("1") / D("3"), D("0.333333333333333333"));
    EXPECT_EQ(D("2") / D("3"), D("0.666666666666666667"));    // half away from zero
    EXPECT_EQ(D("-2") / D("3"), D("-0.666666666666666667"));
    // The exact product is 0.5 units of the 18th decimal, a tie, and goes up to one unit. With 0.4
    // on the next line it drops to zero.
    EXPECT_EQ(D("0.000000000000000001") * D("0.5"), D("0.000000000000000001"));
    EXPECT_EQ(D("0.000000000000000001") * D("0.4"), Decimal());
    EXPECT_EQ(D("-1.5") * D("-2"), Decimal(3));
    EXPECT_EQ(D("100000000000") * D("100000000"), D("10000000000000000000"));
    EXPECT_EQ(D("7") / D("0.25"), Decimal(28));
    EXPECT_EQ(Decimal(100) - D("0.25"), D("99.75"));
    // Large amounts multiply without losing the small digits.
    EXPECT_EQ(D("12345678901.123456789012345678") * Decimal(1), D("12345678901.123456789012345678"));
    EXPECT_EQ(D("12345678901.123456789012345678") / Decimal(1), D("12345678901.123456789012345678"));
}

// The operands are chosen so that the exact result has far more digits than are kept. For example
// 99999999999.999999999999999999 times 0.000000000000000003 lies just below 0.0000003, and
// rounding at the 18th decimal carries through the nines to exactly that value.
TEST(Decimal, LargeAndTinyProductsAndQuotientsRoundOnlyTheLastDigit)
{
    // Reference results from arbitrary-precision arithmetic, rounded half up at 18 digits.
    const struct { const char* a; char op; const char* b; const char* result; } cases[] = {
        {"12345678901.123456789012345678", '*', "1000000.5", "12345685073962907.350740740184172839"},
        {"12345678901.123456789012345678", '/', "1000000.5", "12345.672728287092645466"},
        {"99999999999.999999999999999999", '*', "0.000000000000000003", "0.0000003"},
        {"170141183460.469231731687303715", '/', "884279719003.555", "0.19240652002308924"},
        {"0.000000000000000007", '*', "0.000000000000000003", "0"},
        {"0.000000000000000007", '/', "0.000000000000000003", "2.333333333333333333"},
        {"123456789012345678901.123456789", '/', "3.000000000000000001", "41152263004115226286.657064594961591238"},
        {"-987654321.987654321987654321", '*', "-12345.678901234567890123", "12193263124676.116335923950495214"},
        {"-987654321.987654321987654321", '/', "-12345.678901234567890123", "80000.000801000007362003"},
        {"5", '/', "123456789012345678901", "0"},
    };
    for (const auto& c : cases) {
        const Decimal r = c.op == '*' ? D(c.a) * D(c.b) : D(c.a) / D(c.b);
        EXPECT_EQ(r, D(c.result)) << c.a << ' ' << c.op << ' ' << c.b;
    }
    // These three take operand pairs from the table and apply the other operator, which leaves the
    // range: here about 1E11 divided by 3E-18 gives roughly 3.3E28.
    EXPECT_THROW(D("99999999999.999999999999999999") / D("0.000000000000000003"), std::overflow_error);
    EXPECT_THROW(D("170141183460.469231731687303715") * D("884279719003.555"), std::overflow_error);
    EXPECT_THROW(D("123456789012345678901.123456789") * D("3.000000000000000001"), std::overflow_error);
}

TEST(Decimal, ComparesByValue)
{
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_LT(D("-0.1"), Decimal());
    EXPECT_GT(D("0.000000000000000001"), Decimal());
    EXPECT_LE(D("2"), Decimal(2));
    // As doubles these two literals are the same number; the 17th decimal keeps them apart here.
    EXPECT_NE(D("0.30000000000000001"), D("0.3"));
    EXPECT_TRUE(D("-3").isNegative());
    EXPECT_EQ(D("-3.5").abs(), D("3.5"));
    EXPECT_TRUE(D("0.000").isZero());
    // Integers convert implicitly on either side.
    EXPECT_TRUE(D("-0.1") < 0);
    EXPECT_TRUE(0 < D("0.1"));
    EXPECT_TRUE(D("0.0") == 0);
    EXPECT_EQ(D("2.5") * 4, Decimal(10));
    // The set finds 1.50 and 1.5 to be one element, which needs equal values to have equal hashes.
    // Three entries thus leave two.
    EXPECT_EQ(QSet<Decimal>({D("1.50"), D("1.5"), D("2")}).size(), 2);
}

TEST(Decimal, ErrorsThrowInsteadOfWrapping)
{
    // Division by zero has its own exception type, so a caller can tell it from a result that is
    // too large.
    EXPECT_THROW(D("1") / Decimal(), std::domain_error);
    EXPECT_THROW(D("100000000000000000000") * D("10"), std::overflow_error);
    // Both operands are valid on their own; their sum, 2E20, is not. The next line checks the same
    // limit on the negative side.
    EXPECT_THROW(D("100000000000000000000") + D("100000000000000000000"), std::overflow_error);
    EXPECT_THROW(D("-100000000000000000000") - D("100000000000000000000"), std::overflow_error);
    EXPECT_THROW(D("100000000000000000000") / D("0.1"), std::overflow_error);
}

TEST(Decimal, RoundsFixesAndTruncates)
{
    // The columns are half away from zero, half to even, truncation and fixed text. The tie 0.125
    // at two places gives 0.13, 0.12, 0.12 and "0.13", while 0.135 gives 0.14 both ways because 3
    // is odd. A negative count rounds left of the point: 1250 at -2 becomes 1300 or 1200. toFixed
    // treats such a count as no decimals, so 1234.5 prints 1235.
    const struct { const char* value; int decimals; const char* away; const char* even; const char* cut; const char* fixed; } cases[] = {
        {"2.5", 0, "3", "2", "2", "3"},
        {"3.5", 0, "4", "4", "3", "4"},
        {"-2.5", 0, "-3", "-2", "-2", "-3"},
        {"0.125", 2, "0.13", "0.12", "0.12", "0.13"},
        {"0.135", 2, "0.14", "0.14", "0.13", "0.14"},
        {"1.0000000000005", 12, "1.000000000001", "1", "1", "1.000000000001"},
        {"1.0000000000015", 12, "1.000000000002", "1.000000000002", "1.000000000001", "1.000000000002"},
        {"0.123456789", 8, "0.12345679", "0.12345679", "0.12345678", "0.12345679"},
        {"1234.5", -2, "1200", "1200", "1200", "1235"},
        {"1250", -2, "1300", "1200", "1200", "1250"},
        {"7", 8, "7", "7", "7", "7.00000000"},
        {"-0.001", 2, "0", "0", "0", "0.00"},
        {"0.000000000000000001", 18, "0.000000000000000001", "0.000000000000000001", "0.000000000000000001",
         "0.000000000000000001"},
    };
    for (const auto& c : cases) {
        const Decimal v = D(c.value);
        EXPECT_EQ(v.roundTo(c.decimals), D(c.away)) << c.value << " to " << c.decimals;
        EXPECT_EQ(v.roundHalfEven(c.decimals), D(c.even)) << c.value << " to " << c.decimals;
        EXPECT_EQ(v.truncateTo(c.decimals), D(c.cut)) << c.value << " to " << c.decimals;
        // Fixed text is compared as text because its padding, as in 7.00000000, does not exist in
        // the value. A result that rounds to zero also loses its minus sign.
        EXPECT_EQ(v.toFixed(c.decimals), QString::fromLatin1(c.fixed)) << c.value << " to " << c.decimals;
    }
}

TEST(Decimal, ConvertsToAndFromDoubleForDisplayOnly)
{
    EXPECT_DOUBLE_EQ(D("0.1").toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(D("-12345.678").toDouble(), -12345.678);
    EXPECT_EQ(Decimal::fromDouble(0.1), D("0.1"));
    // The double sum carries an error in its 17th digit, and fromDouble drops it. Comparing the
    // optional with a Decimal also fails if it is empty.
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2), D("0.3"));
    EXPECT_EQ(Decimal::fromDouble(1.5e-7), D("0.00000015"));
    // Values that cannot be represented give an empty optional here, not an exception as in the
    // arithmetic.
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(Decimal::fromDouble(1e300).has_value());
    EXPECT_EQ(D("42").toInt64(), 42);
    // A fraction is refused rather than cut off, so a caller has to round first.
    EXPECT_FALSE(D("42.5").toInt64().has_value());
}

TEST_F(NumberText, MyStrToFloatReadsDotEverywhereAndTheUsersOwnSeparator)
{
    // Empty text reads as zero, but a lone blank is an error in the second table, although blanks
    // around a number are dropped. With a comma set, both 0.5 and 1,5 are read; 1.000,5 is not,
    // because grouping is not understood.
    const struct { QChar separator; const char* text; const char* value; } ok[] = {
        {u'.', "", "0"}, {u'.', "0.5", "0.5"}, {u',', "0.5", "0.5"}, {u',', "1,5", "1.5"},
        {u'.', "-12.25", "-12.25"}, {u'.', " 3.75 ", "3.75"}, {u'.', "1E-6", "0.000001"},
        {u'.', "0.00000001", "0.00000001"}, {u',', "-0,000000000001", "-0.000000000001"},
    };
    for (const auto& c : ok) {
        SetDecimalSeparator(c.separator);
        EXPECT_EQ(MyStrToFloat(QString::fromLatin1(c.text)), D(c.value)) << c.text;
    }
    const struct { QChar separator; const char* text; } bad[] = {
        {u'.', "1,5"}, {u'.', "abc"}, {u'.', "12a"}, {u'.', " "}, {u',', "1.000,5"}, {u'.', "1 000"},
    };
    for (const auto& c : bad) {
        SetDecimalSeparator(c.separator);
        EXPECT_THROW(MyStrToFloat(QString::fromLatin1(c.text)), ConversionError) << c.text;
    }
}

TEST_F(NumberText, MyFloatToStrWritesPlainDecimalWithDot)
{
    // With a comma set, a dot in the results shows that this function ignores the user's
    // separator.
    SetDecimalSeparator(u',');
    const struct { const char* value; const char* text; } amounts[] = {
        {"0.000001", "0.000001"}, {"12.5", "12.5"}, {"100", "100"}, {"-0.5", "-0.5"}, {"0", "0"},
        {"0.00000001", "0.00000001"},
        // At most 15 significant digits, rounded half away from zero, never an exponent.
        {"1234567890123456789.5", "1234567890123460000"}, {"0.123456789012345678", "0.123456789012346"},
        {"0.001202366634716121", "0.00120236663471612"}, {"-0.0000000000000000015", "-0.000000000000000002"},
        {"99999999999999999", "100000000000000000"},
    };
    for (const auto& c : amounts) EXPECT_EQ(MyFloatToStr(D(c.value)), QString::fromLatin1(c.text)) << c.value;

    // The double overload covers sizes that Decimal cannot hold, such as 1E25 and 1E-25, and still
    // writes them without an exponent.
    const struct { double value; const char* text; } numbers[] = {
        {0.000001, "0.000001"}, {12.5, "12.5"}, {100.0, "100"}, {0.1 + 0.2, "0.3"}, {-1.23e-6, "-0.00000123"},
        {1.0 / 3.0, "0.333333333333333"}, {1e16, "10000000000000000"}, {1e-25, "0.0000000000000000000000001"},
        {1e25, "10000000000000000000000000"}, {-0.0, "0"},
    };
    for (const auto& c : numbers) EXPECT_EQ(MyFloatToStr(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST_F(NumberText, DisplayTextUsesTheUsersSeparatorAndFifteenDigits)
{
    SetDecimalSeparator(u',');
    EXPECT_EQ(FloatToStr(D("12.5")), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStr(D("1") / D("3")), QStringLiteral("0,333333333333333"));
    EXPECT_EQ(FloatToStr(D("2") / D("3")), QStringLiteral("0,666666666666667"));
    // Fifteen digits count from the first significant one: nine before the separator leave six
    // after it, so .123456789 is shown as ,123457.
    EXPECT_EQ(FloatToStr(D("-123456789.123456789")), QStringLiteral("-123456789,123457"));
    EXPECT_EQ(FloatToStr(D("0.000001")), QStringLiteral("0,000001"));
    EXPECT_EQ(FloatToStr(D("12345678901234567890")), QStringLiteral("12345678901234600000"));
    EXPECT_EQ(FloatToStr(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(FormatFixed(D("0.123456785"), 8), QStringLiteral("0,12345679"));
    EXPECT_EQ(FormatFixed(D("3"), 8), QStringLiteral("3,00000000"));
    SetDecimalSeparator(u'.');
    EXPECT_EQ(FormatFixed(D("-0.5"), 0), QStringLiteral("-1"));
}

TEST(NumberTextInt, MyStrToIntReadsSignedDecimalIntegers)
{
    // The lowest int is written as a subtraction because 2147483648 alone does not fit an int.
    // Both limits are read here, and the numbers one beyond them are refused below.
    const struct { const char* text; int value; } ok[] = {
        {"", 0}, {"0", 0}, {"12", 12}, {"-7", -7}, {"+7", 7}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : ok) EXPECT_EQ(MyStrToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    for (const char* text : {"12a", "1.5", " ", "-", "+", "abc", "2147483648", "-2147483649", "99999999999999999999", "$1F", "1e3"})
        EXPECT_THROW(MyStrToInt(QString::fromLatin1(text)), ConversionError) << text;
}

TEST(RoundToHelper, RoundsToTenToTheDigitWithTiesToEven)
{
    // The digit is a power of ten, so its sign is opposite to the count taken by roundTo: -2 means
    // hundredths and 2 means hundreds. 0.125 is 12.5 hundredths and goes to the even 12, while
    // 0.375 goes to 38.
    const struct { const char* value; int digit; const char* result; } cases[] = {
        {"0.125", -2, "0.12"}, {"0.375", -2, "0.38"}, {"2.5", 0, "2"}, {"-2.5", 0, "-2"},
        {"0.1234567890125", -12, "0.123456789012"}, {"0.1234567890135", -12, "0.123456789014"},
        {"0.12345678901251", -12, "0.123456789013"}, {"1234567.123456789012345678", -12, "1234567.123456789012"},
        {"1250", 2, "1200"}, {"1350", 2, "1400"}, {"12.3", 1, "10"}, {"7", -18, "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundTo(D(c.value), c.digit), D(c.result)) << c.value << " digit " << c.digit;
    // The double form for display percentages.
    EXPECT_DOUBLE_EQ(RoundTo(33.3333333, -2), 33.33);
    EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(RoundTo(-66.666, -1), -66.7);
}

TEST(DayIndex, FormatsAndReadsYearMonthDay)
{
    EXPECT_EQ(DateToIndex(QDate(2024, 3, 5)), QStringLiteral("20240305"));
    EXPECT_EQ(DateToIndex(QDate(2024, 12, 31)), QStringLiteral("20241231"));
    // An invalid date gives year 0 without padding, then two digits each for month and day, which
    // makes five zeros instead of eight.
    EXPECT_EQ(DateToIndex(QDate()), QStringLiteral("00000"));
    EXPECT_EQ(FormatDayIndex(0, 0, 0), QStringLiteral("00000"));
    EXPECT_EQ(DateToIndex2(QStringLiteral("2024"), QStringLiteral("03"), QStringLiteral("5")), QStringLiteral("20240305"));
    EXPECT_EQ(DateToIndex2(QString(), QString(), QString()), QStringLiteral("00000"));
    EXPECT_THROW(DateToIndex2(QStringLiteral("2024"), QStringLiteral("x"), QStringLiteral("5")), ConversionError);

    // Reading takes four digits for the year, two for the month and up to two for the day. So
    // 2024035 is the 5th, and digits after the eighth are ignored.
    const struct { const char* index; QDate date; } ok[] = {
        {"20240305", QDate(2024, 3, 5)}, {"20240229", QDate(2024, 2, 29)}, {"2024035", QDate(2024, 3, 5)},
        {"20240305999", QDate(2024, 3, 5)},
    };
    for (const auto& c : ok) EXPECT_EQ(IndexToDate(QString::fromLatin1(c.index)), c.date) << c.index;
    // Besides missing parts, dates that do not exist are refused, such as 29 February 2023, month
    // 13, day 0 and year 0.
    for (const char* index : {"", "20241305", "20230229", "20240300", "2024", "202403", "abcd0305", "00000305"})
        EXPECT_THROW(IndexToDate(QString::fromLatin1(index)), ConversionError) << index;
}

} // namespace
