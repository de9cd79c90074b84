// The three ways of reading a key, value texts, and timestamp conversion.
#include "exchange/exchange_json.h"
#include "exchange/quillmont_api.h"

#include <QJsonDocument>
#include <QLocale>

using namespace exchange;

namespace {
Element element(const char* json) { return Element(QJsonDocument::fromJson(json).object()); }
QString local(const QDate& d, const QString& time) {
    return QLocale().toString(d, QLocale::ShortFormat) + QLatin1Char(' ') + time;
}
}

TEST(Reading, RequiredMemberAndTextTest) {
    const Element e = element(R"({"cryptoAddressTag":"t1","notice":"status moved","currencySymbol":"btc"})");
    EXPECT_EQ(e.required(QLatin1StringView("currencySymbol")), QStringLiteral("btc"));
    EXPECT_THROW(e.required(QLatin1StringView("quantity")), ReadError);

    EXPECT_EQ(e.member(QLatin1StringView("cryptoAddressTag")), QStringLiteral("t1"));
    EXPECT_EQ(e.member(QLatin1StringView("cryptoAddress")), QString());

    // The name occurs only inside another key or inside a value: fails like a required read.
    EXPECT_THROW(e.textTest(QLatin1StringView("cryptoAddress")), ReadError);
    EXPECT_THROW(e.textTest(QLatin1StringView("status")), ReadError);
    // Absent everywhere: empty.
    EXPECT_EQ(e.textTest(QLatin1StringView("txFee")), QString());
    EXPECT_TRUE(e.textContains(QLatin1StringView("status")));
    EXPECT_FALSE(e.textContains(QLatin1StringView("symbol")));  // case-sensitive: only "Symbol" occurs
}

TEST(Reading, ValueTexts) {
    const Element e = element(
        R"({"s":"0.10000000","n":0.1,"i":12,"tiny":1e-8,"big":123456789012,"b":true,"z":null,"o":{"a":1}})");
    EXPECT_EQ(e.required(QLatin1StringView("s")), QStringLiteral("0.10000000"));  // strings exactly as sent
    EXPECT_EQ(e.required(QLatin1StringView("n")), QStringLiteral("0.1"));
    EXPECT_EQ(e.required(QLatin1StringView("i")), QStringLiteral("12"));
    EXPECT_EQ(e.required(QLatin1StringView("tiny")), QStringLiteral("0.00000001"));
    EXPECT_EQ(e.required(QLatin1StringView("big")), QStringLiteral("123456789012"));
    EXPECT_EQ(e.required(QLatin1StringView("b")), QStringLiteral("true"));
    EXPECT_EQ(e.required(QLatin1StringView("z")), QString());
    EXPECT_EQ(e.required(QLatin1StringView("o")), QStringLiteral("{\"a\":1}"));
}

TEST(Timestamps, ShiftByTimeZoneAcrossMidnight) {
    struct Case { const char* in; int tz; QDate date; const char* time; };
    const QList<Case> cases{
        {"2023-11-02T23:05:33.12Z", 2, QDate(2023, 11, 3), "1:05:33.12"},
        {"2024-12-31T23:30:00Z", 1, QDate(2025, 1, 1), "0:30:00"},
        {"2024-01-01T01:15:00.5Z", -2, QDate(2023, 12, 31), "23:15:00.5"},
        {"2024-02-28T23:00:00Z", 1, QDate(2024, 2, 29), "0:00:00"},
        {"2024-03-01T00:10:00Z", -1, QDate(2024, 2, 29), "23:10:00"},
        {"2024-06-10T09:07:08.123Z", 0, QDate(2024, 6, 10), "9:07:08.123"},
        {"2024-06-10T20:00:00Z", 30, QDate(2024, 6, 12), "2:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertTimestamp(QString::fromLatin1(c.in), c.tz), local(c.date, QString::fromLatin1(c.time))) << c.in;
}

TEST(Timestamps, RejectsWhatIsNoTimestamp) {
    for (const char* bad : {"", "2024-01-01 10:00:00", "2024-13-01T10:00:00Z", "abcd-01-01T10:00:00Z",
                            "2024-01-01Txx:00:00Z", "2024-01-01T1Z", "2024-02-30T10:00:00Z"})
        EXPECT_THROW(ConvertTimestamp(QString::fromLatin1(bad), 0), ConversionError) << bad;
}

// The settings' hours as the settings load read them (settings_test.cpp reads the stored value).
// Hours past a day roll the date over by whole days; a difference that named
// no hours leaves the exchange's own time, marked as UTC (a malformed time
// still fails).
TEST(Timestamps, CodeDatumCasTakesTheSettingsHours) {
    const QString at = QStringLiteral("2024-01-01T01:15:00Z");
    EXPECT_EQ(TQuillmontApi::CodeDatumCas(at, TimeZoneHours(-2)), local(QDate(2023, 12, 31), QStringLiteral("23:15:00")));
    EXPECT_EQ(TQuillmontApi::CodeDatumCas(at, TimeZoneHours(47)), local(QDate(2024, 1, 3), QStringLiteral("0:15:00")));
    EXPECT_EQ(TQuillmontApi::CodeDatumCas(at, TimeZoneHours(-26)), local(QDate(2023, 12, 30), QStringLiteral("23:15:00")));
    EXPECT_EQ(TQuillmontApi::CodeDatumCas(at, TimeZoneHours(-25)), local(QDate(2023, 12, 31), QStringLiteral("0:15:00")));
    EXPECT_EQ(TQuillmontApi::CodeDatumCas(at, TimeZoneHours::unreadable()),
              local(QDate(2024, 1, 1), QStringLiteral("1:15:00 UTC")));
    EXPECT_THROW(TQuillmontApi::CodeDatumCas(QStringLiteral("2024-01-01 01:15"), TimeZoneHours::unreadable()),
                 ConversionError);
}
