#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/registry.h"

TEST(CodePage, Windows1252MapsTheHighRangeAndReplacesTheRest) {
    platform::CodePage cp;
    EXPECT_EQ(cp.fromUnicode(QStringLiteral("€Šé")), QByteArray("\x80\x8a\xe9"));
    EXPECT_EQ(cp.toUnicode(QByteArray("\x80\x8a\xe9\x81")), QStringLiteral("€Šé\u0081"));
    EXPECT_EQ(cp.fromUnicode(QStringLiteral("a\u4e2d\U0001F600b")), QByteArray("a??b"));
    platform::CodePage latin(QStringLiteral("iso-8859-1"));
    EXPECT_EQ(latin.fromUnicode(QStringLiteral("€é")), QByteArray("?\xe9"));
    EXPECT_THROW(platform::CodePage(QStringLiteral("koi8-r")), std::invalid_argument);
}

TEST(Config, MissingFileAndKeyAreNamed) {
    try {
        platform::Config::load(QStringLiteral("/nonexistent/q.ini"));
        FAIL();
    } catch (const platform::ConfigError& e) {
        EXPECT_EQ(e.file, QStringLiteral("/nonexistent/q.ini"));
    }
    QTemporaryDir dir;
    QFile f(dir.filePath("q.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[a]\nnum=x12\ntext=hello, world\nfile=sub/f.txt\n");
    f.close();
    const auto c = platform::Config::load(dir.filePath("q.ini"));
    EXPECT_EQ(c.text("a/text"), QStringLiteral("hello, world"));
    EXPECT_EQ(c.path("a/file"), dir.filePath("sub/f.txt"));
    try {
        c.text("a/missing");
        FAIL();
    } catch (const platform::ConfigError& e) {
        EXPECT_EQ(e.key, QStringLiteral("a/missing"));
        EXPECT_NE(std::string(e.what()).find("a/missing"), std::string::npos);
    }
    EXPECT_THROW(c.integer("a/num"), platform::ConfigError);
}

TEST(Registry, MissingValuesFollowTheReadRules) {
    platform::Registry reg;
    EXPECT_EQ(reg.valueName("Left"), QStringLiteral("Form1.Left"));
    reg.remove("p9");
    EXPECT_EQ(reg.RegReadString("p9"), QStringLiteral("0"));
    EXPECT_EQ(reg.RegReadString("p9"), QStringLiteral("0"));  // nothing was written
    EXPECT_EQ(reg.RegReadInt("p9"), 0);                        // now written as 0
    EXPECT_THROW(reg.RegReadString("p9"), platform::RegistryTypeError);
    reg.RegWriteString("p3", QStringLiteral("abc"));
    EXPECT_EQ(reg.RegReadString("p3"), QStringLiteral("abc"));
    EXPECT_THROW(reg.RegReadInt("p3"), platform::RegistryTypeError);
    reg.RegWriteInt("Top", -20);
    EXPECT_EQ(reg.RegReadInt("Top"), -20);
    // Another component name gives other value names.
    EXPECT_EQ(platform::Registry(QStringLiteral("Form9")).RegReadString("p3"), QStringLiteral("0"));
}

TEST(Config, MalformedLinesAreRefusedWithTheirNumber) {
    QTemporaryDir dir;
    QFile f(dir.filePath("bad.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; comment\n[a]\nok=1\nthis line has no equals sign\n");
    f.close();
    try {
        platform::Config::load(dir.filePath("bad.ini"));
        FAIL();
    } catch (const platform::ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
}
