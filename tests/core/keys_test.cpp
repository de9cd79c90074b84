// Wrapped exchange keys, Base64 memo text and the time stamp.
#include <gtest/gtest.h>

#include "core/cipher.h"
#include "core/keys.h"
#include "core/memo_text.h"
#include "core/numeric.h"
#include "support/fake_seams.h"

namespace {

TEST(WrappedKeys, UnwrapWithTheInvestorsPrefixAndTheProgramKey)
{
    const QString k = XorKey();
    const QString prefix = Encipher(QStringLiteral("p7Q2"), k);
    const QString plain = QStringLiteral("0123456789abcdef0123456789abcdef");

    // Built by hand from the stored format: hex of the key under K, then hex of
    // that under prefix + K; four times the length of the plain key.
    const QString wrapped = Encipher(Encipher(plain, k), QStringLiteral("p7Q2") + k);
    EXPECT_EQ(wrapped.size(), 4 * plain.size());
    EXPECT_EQ(WrapKey(prefix, plain), wrapped);
    EXPECT_EQ(GetKey(prefix, wrapped), plain);
    EXPECT_EQ(GetKey2(prefix, wrapped), plain);

    const ApiKeyPair pair = UnwrapKeyPair(prefix, wrapped, WrapKey(prefix, QStringLiteral("s3cr3t")));
    EXPECT_EQ(pair.key, plain);
    EXPECT_EQ(pair.secret, QStringLiteral("s3cr3t"));
    EXPECT_FALSE(pair.isEmpty());
}

TEST(WrappedKeys, EmptyOrWrongInputsGiveEmptyOrMeaninglessText)
{
    const QString prefix = Encipher(QStringLiteral("p7Q2"));
    EXPECT_TRUE(GetKey(prefix, QString()).isEmpty());
    EXPECT_TRUE(WrapKey(prefix, QString()).isEmpty());
    EXPECT_TRUE(UnwrapKeyPair(prefix, QString(), QString()).isEmpty());

    const QString wrapped = WrapKey(prefix, QStringLiteral("apikey"));
    EXPECT_NE(GetKey2(Encipher(QStringLiteral("zz99")), wrapped), QStringLiteral("apikey"));
    // Another investor's row: its own prefix unwraps its own key.
    const QString otherPrefix = Encipher(QStringLiteral("Xy"));
    EXPECT_EQ(GetKey2(otherPrefix, WrapKey(otherPrefix, QStringLiteral("partner"))), QStringLiteral("partner"));
    // A different program key gives a different wrapped form.
    EXPECT_NE(WrapKey(prefix, QStringLiteral("apikey"), QStringLiteral("OtherKey12")), wrapped);
    EXPECT_EQ(UnwrapKey(prefix, WrapKey(prefix, QStringLiteral("apikey"), QStringLiteral("OtherKey12")),
                        QStringLiteral("OtherKey12")),
              QStringLiteral("apikey"));
}

TEST(MemoText, Base64InLinesOfSeventySixCharacters)
{
    EXPECT_EQ(Base64Lines(QByteArray()), QString());
    EXPECT_EQ(Base64Lines("Man"), QStringLiteral("TWFu"));
    const QString long64 = Base64Lines(QByteArray(200, 'x'));  // 268 Base64 characters
    const QStringList lines = long64.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[2].size(), 76);
    EXPECT_EQ(lines[3].size(), 268 - 3 * 76);
    bool ok = false;
    EXPECT_EQ(FromBase64Lines(long64, &ok), QByteArray(200, 'x'));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(FromBase64Lines(QStringLiteral("TW\u00e9Fu"), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(MemoText, MessageBodiesRoundTripThroughTheCodePage)
{
    // "Ahoj" CR LF "Zürich" in windows-1252, Base64-encoded.
    const QString stored = EncodeWideString(QStringLiteral("Ahoj\nZ\u00fcrich"));
    EXPECT_EQ(stored, QString::fromLatin1(QByteArray("Ahoj\r\nZ\xfcrich").toBase64()));
    EXPECT_EQ(EncodeWideString(QStringLiteral("Ahoj\r\nZ\u00fcrich")), stored);
    EXPECT_EQ(DecodeWideString(stored), QStringLiteral("Ahoj\nZ\u00fcrich"));

    const QString longText = QString(150, QLatin1Char('a')) + QStringLiteral("\n\u20ac 5");
    const QString longStored = EncodeWideString(longText);
    EXPECT_TRUE(longStored.contains(QStringLiteral("\r\n")));
    EXPECT_EQ(DecodeWideString(longStored), longText);
    // Characters outside the code page cannot be kept.
    EXPECT_EQ(DecodeWideString(EncodeWideString(QStringLiteral("\u4e2d"))), QStringLiteral("?"));

    bool ok = true;
    EXPECT_EQ(DecodeWideString(QStringLiteral("not base64!"), &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(DecodeWideString(QString(), &ok), QString());
    EXPECT_TRUE(ok);
}

TEST(TimeStamp, MillisecondsSinceTheEpochInUtc)
{
    testing_support::fakes().clock.set(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(UNIXTimeInMilliseconds(), QStringLiteral("1709647200123"));
}

} // namespace
