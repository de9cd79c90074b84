#include <gtest/gtest.h>

#include "core/cipher.h"
#include "platform/config.h"
#include "support/test_config.h"

TEST(Cipher, KeyIsBuiltByReplacementSteps) {
    EXPECT_EQ(XorKey(), QStringLiteral("Qm7xLp3kZr"));
    // Steps are case-insensitive and applied in order: a later step sees earlier output.
    auto c = platform::Config::fromValues({{"key/template", "aaXXccddee"},
                                           {"key/step1_from", "AA"}, {"key/step1_to", "bb"},
                                           {"key/step2_from", "BB"}, {"key/step2_to", "11"},
                                           {"key/step3_from", "xx"}, {"key/step3_to", "22"},
                                           {"key/step4_from", "CC"}, {"key/step4_to", "33"},
                                           {"key/step5_from", "DDEE"}, {"key/step5_to", "4455"}});
    EXPECT_EQ(XorKeyFrom(c), QStringLiteral("1122334455"));
}

TEST(Cipher, RoundTripsEveryByteValue) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QByteArray key = "Qm7xLp3kZr";
    const QByteArray enc = XorEncode(all, key);
    EXPECT_EQ(enc.size(), 512);
    EXPECT_EQ(enc, enc.toLower());
    EXPECT_EQ(XorDecode(enc, key), all);
    EXPECT_EQ(XorDecode(enc.toUpper(), key), all);
}

TEST(Cipher, EdgeCases) {
    const QByteArray key = "Qm7xLp3kZr";
    EXPECT_TRUE(XorEncode("", key).isEmpty());
    EXPECT_TRUE(XorDecode("4", key).isEmpty());
    EXPECT_EQ(XorDecode("zz", key), QByteArray(1, char(32 ^ 'Q')));
    EXPECT_EQ(XorDecode("41zz", key), QByteArray() + char(0x41 ^ 'Q') + char(32 ^ 'm'));
    EXPECT_EQ(XorDecode("414", key), QByteArray(1, char(0x41 ^ 'Q')));
    // An empty key is plain hex.
    EXPECT_EQ(XorEncode("AZ", ""), QByteArray("415a"));
    EXPECT_EQ(XorDecode("415A", ""), QByteArray("AZ"));
    // Known vector, computed by hand: 't'^'Q' = 0x25, 'r'^'m' = 0x1f, 'u'^'7' = 0x42, 'e'^'x' = 0x1d.
    EXPECT_EQ(XorEncode("true", key), QByteArray("251f421d"));
}

TEST(Cipher, TextFormsUseTheCodePage) {
    const QString text = QStringLiteral("Zürich €5 \u4e2d");
    const QString stored = Encipher(text);
    EXPECT_EQ(stored.size(), 2 * 11);
    // The CJK character is not in windows-1252 and comes back as "?".
    EXPECT_EQ(Decipher(stored), QStringLiteral("Zürich €5 ?"));
}
