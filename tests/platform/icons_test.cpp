// The icon table and the Material Icons font: every mapped icon is a
// ligature of the installed font (no empty glyph box anywhere), drawn in the
// look's colours; the message boxes of the real dialog seam carry the window
// base's frame and a picture.
#include "platform/icons.h"
#include "platform/message_box.h"
#include "platform/window_base.h"

#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

using namespace platform;

namespace {
// Pixels that are not transparent.
int inked(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 40;
    return n;
}
} // namespace

TEST(Icons, EveryMappedIconIsAGlyphOfTheFont) {
    ASSERT_TRUE(loadIconFont()) << "install fonts-material-design-icons-iconfont (scripts/setup)";
    QSet<QString> keys;
    for (const IconMapping& m : iconTable()) {
        const QString key = QString::fromUtf8(m.key), icon = QString::fromLatin1(m.icon);
        EXPECT_FALSE(keys.contains(key)) << "two lines for " << m.key;
        keys.insert(key);
        EXPECT_TRUE(iconHasGlyph(icon)) << m.key << " -> " << m.icon << " is not an icon of the font";
        // Drawn, it is a picture: ink, but not a box filling the square.
        const QImage img = renderIcon(icon, 24, iconColour(IconState::Normal));
        const int ink = inked(img);
        EXPECT_GT(ink, 12) << m.icon;
        EXPECT_LT(ink, 24 * 24 * 9 / 10) << m.icon;
    }
    // A name the font does not know is letters, not one glyph.
    EXPECT_FALSE(iconHasGlyph(QStringLiteral("no_such_picture")));
    EXPECT_FALSE(iconHasGlyph(QString()));
    EXPECT_TRUE(iconFor(QStringLiteral("Not a caption")).isEmpty());
    EXPECT_EQ(iconFor(QStringLiteral("Logout")), QStringLiteral("logout"));
    EXPECT_EQ(iconFor(QString::fromLatin1(symbol::kLockMarker)), QStringLiteral("lock"));
}

TEST(Icons, PicturesTakeTheLookColoursAndEntriesTheirCaptionsIcon) {
    EXPECT_EQ(iconColour(IconState::Normal), tealColor());
    EXPECT_NE(iconColour(IconState::Hover), iconColour(IconState::Normal));
    EXPECT_NE(iconColour(IconState::Disabled), iconColour(IconState::Normal));
    QWidget host;
    const MenuEntry chat = makeMenuEntry(&host, QStringLiteral("Image14"), QStringLiteral("LabelChat"),
                                         QStringLiteral("Chat"));
    EXPECT_EQ(chat.image->iconName(), QStringLiteral("chat"));
    EXPECT_TRUE(chat.image->text().isEmpty());
    // A caption the table lacks still gets a picture, never an empty one.
    const MenuEntry other = makeMenuEntry(&host, QStringLiteral("ImageX"), QStringLiteral("LabelX"),
                                          QStringLiteral("Something new"));
    EXPECT_EQ(other.image->iconKey(), QString::fromLatin1(symbol::kCommand));
    EXPECT_FALSE(other.image->iconName().isEmpty());
    ClickLabel* exit = makePicture(QStringLiteral("Image8"), QString::fromLatin1(symbol::kExit), &host,
                                   QStringLiteral("Exit"));
    EXPECT_EQ(exit->iconName(), QStringLiteral("power_settings_new"));
    EXPECT_EQ(exit->toolTip(), QStringLiteral("Exit"));
}

TEST(MessageBoxes, FramedByTheWindowBaseWithAPictureAndTheirButtons) {
    MessageBoxWindow info(MessageKind::Information, QStringLiteral("Message sent"), false);
    EXPECT_TRUE(info.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(info.body()->styleSheet().contains(QStringLiteral("border")));
    EXPECT_EQ(info.textLabel()->text(), QStringLiteral("Message sent"));
    EXPECT_EQ(info.picture()->iconName(), QStringLiteral("info"));
    EXPECT_EQ(info.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(info.noButton(), nullptr);
    EXPECT_EQ(MessageBoxWindow(MessageKind::Error, QStringLiteral("x"), false).picture()->iconName(),
              QStringLiteral("error"));

    MessageBoxWindow question(std::nullopt, QStringLiteral("Are You sure?"), true);
    EXPECT_EQ(question.okButton()->text(), QStringLiteral("Yes"));
    ASSERT_NE(question.noButton(), nullptr);
    question.show();
    question.noButton()->click();
    EXPECT_EQ(question.result(), QDialog::Rejected);
    question.show();
    question.okButton()->click();
    EXPECT_EQ(question.result(), QDialog::Accepted);
}
