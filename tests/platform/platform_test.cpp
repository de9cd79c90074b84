/*
 * Checks conversion to single-byte code pages, the ini configuration reader, the registry of
 * stored values and the file dialog. The configuration tests write small files into temporary
 * folders of their own. The registry tests go through a QSettings store that outlives a Registry
 * object, so the order of their calls matters: a read may see what an earlier call left there. The
 * file dialog test needs a running QApplication, whose style it changes for its duration.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>
#include <QSettings>

#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/registry.h"
#include "platform/seams.h"
#include "platform/thread_sanitizer.h"
#include "platform/window_base.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

TEST(CodePage, Windows1252MapsTheHighRangeAndReplacesTheRest) {
    platform::CodePage cp;
    EXPECT_EQ(cp.fromUnicode(QStringLiteral("€Šé")), QByteArray("\x80\x8a\xe9"));
    // Byte 0x81 has no character in Windows-1252; it comes back as U+0081 instead of being
    // replaced or dropped.
    EXPECT_EQ(cp.toUnicode(QByteArray("\x80\x8a\xe9\x81")), QStringLiteral("€Šé\u0081"));
    // The emoji is a surrogate pair, two UTF-16 units, yet gives a single question mark: five
    // units become four bytes.
    EXPECT_EQ(cp.fromUnicode(QStringLiteral("a\u4e2d\U0001F600b")), QByteArray("a??b"));
    platform::CodePage latin(QStringLiteral("iso-8859-1"));
    EXPECT_EQ(latin.fromUnicode(QStringLiteral("€é")), QByteArray("?\xe9"));
    EXPECT_THROW(platform::CodePage(QStringLiteral("koi8-r")), std::invalid_argument);
}

TEST(Config, MissingFileAndKeyAreNamed) {
    try {
        platform::Config::load(QStringLiteral("/nonexistent/q.ini"));
        // Reached only when load() did not throw; FAIL() then leaves the test.
        FAIL();
    } catch (const platform::ConfigError& e) {
        EXPECT_EQ(e.file, QStringLiteral("/nonexistent/q.ini"));
    }
    QTemporaryDir dir;
    QFile f(dir.filePath("q.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The comma in the text value must not split it into a list, and the relative path is resolved
    // against the folder of the ini file, not the working directory.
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
    // x12 is an error here rather than a silent 0.
    EXPECT_THROW(c.integer("a/num"), platform::ConfigError);
}

TEST(Registry, MissingValuesFollowTheReadRules) {
    platform::Registry reg;
    EXPECT_EQ(reg.valueName("Left"), QStringLiteral("Form1.Left"));
    // The store may still hold a value from an earlier run.
    reg.remove("p9");
    EXPECT_EQ(reg.RegReadString("p9"), QStringLiteral("0"));
    EXPECT_EQ(reg.RegReadString("p9"), QStringLiteral("0"));  // nothing was written
    EXPECT_EQ(reg.RegReadInt("p9"), 0);                        // now written as 0
    EXPECT_EQ(reg.RegReadString("p9"), QStringLiteral("0"));  // an integer is no text: as missing
    reg.RegWriteString("p3", QStringLiteral("abc"));
    EXPECT_EQ(reg.RegReadString("p3"), QStringLiteral("abc"));
    EXPECT_EQ(reg.RegReadInt("p3"), 0);                        // a text is no integer: as missing
    EXPECT_EQ(reg.RegReadString("p3"), QStringLiteral("abc")); // and stays stored
    reg.RegWriteInt("Top", -20);
    EXPECT_EQ(reg.RegReadInt("Top"), -20);
    // Another component name gives other value names.
    EXPECT_EQ(platform::Registry(QStringLiteral("Form9")).RegReadString("p3"), QStringLiteral("0"));
}

TEST(Registry, ValuesWithoutTheTypeTagAreReadByTheirContent) {
    const platform::Registry reg;
    struct Case {
        const char* name;
        QVariant stored;   // written as it is, without the tag
        int asInteger;
        QString asText;
    };
    // Untagged text that parses as a number serves both reads; other text gives 0 as an integer
    // and itself as text. A list, or an int: tag without a number behind it, counts as missing for
    // both, hence 0 and "0".
    const Case cases[] = {
        {"number", QStringLiteral("42"), 42, QStringLiteral("42")},
        {"number with blanks", QStringLiteral(" -7 "), -7, QStringLiteral(" -7 ")},
        {"enciphered text", QStringLiteral("1e1d43"), 0, QStringLiteral("1e1d43")},
        {"empty", QString(), 0, QString()},
        {"list from a hand-edited file", QStringList{QStringLiteral("a"), QStringLiteral("b")}, 0, QStringLiteral("0")},
        {"tagged integer that is not one", QStringLiteral("int:x1"), 0, QStringLiteral("0")},
    };
    for (const Case& c : cases) {
        // Written past Registry, which would add the tag; the two names must match the store
        // Registry opens, or the reads below would not find the value.
        QSettings(QStringLiteral("Quillmont"), QStringLiteral("QuillmontClient")).setValue(reg.valueName("u1"), c.stored);
        EXPECT_EQ(reg.RegReadInt("u1"), c.asInteger) << c.name;
        EXPECT_EQ(reg.RegReadString("u1"), c.asText) << c.name;
    }
    reg.remove("u1");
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
        // Comment and section lines count too: the comment is 1, [a] is 2, ok=1 is 3.
        EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
}

// The file dialog lists a folder's files with their size, type and date whole,
// in the program's look; the name takes the room left.
TEST(FileDialog, DetailColumnsShowTheirTextsWhole) {
    ASSERT_TRUE(platform::applyGlowStyle(*qApp));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"statement-2026-12.pdf", "a.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The dialog's folder model reads file information on a thread of Qt's
    // own, handing it over under Qt's locks, which a thread-sanitizer build
    // cannot see: the window thread's memory effects are ignored while the
    // dialog lives (the test runs no thread of ours).
    struct QtFileInfoThread {
        QtFileInfoThread() { QM_QT_BOOKKEEPING_BEGIN(); }
        ~QtFileInfoThread() { QM_QT_BOOKKEEPING_END(); }
    } const fileInfoThread;
    // Declared after the guard, so it is destroyed first and its destructor still runs inside the
    // ignored stretch.
    const std::unique_ptr<QFileDialog> dialog =
        platform::MakeFileDialog(platform::FileChoice::Open, QStringLiteral("Open"), QStringLiteral("All files (*)"));
    dialog->setDirectory(dir.path());
    dialog->show();
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // The folder is listed asynchronously, so rows are awaited for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 5000));
    QApplication::processEvents();
    // Starts at 1 because the name column is checked separately below.
    for (int c = 1; c < list->header()->count(); ++c) {
        if (list->isColumnHidden(c)) continue;
        EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c)) << c;
        // The cast is needed because QTreeView makes sizeHintForColumn protected, while the base
        // class has it public.
        EXPECT_GE(list->columnWidth(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c)) << c;
    }
    EXPECT_GE(list->columnWidth(0), QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("statement-2026-12.pdf")));
    dialog->hide();
    platform::removeGlowStyle();
}
