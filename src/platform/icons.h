#pragma once
// The program's pictures: one table that maps each command (by its caption
// text) and each named symbol (lock markers, connection and warning icons,
// keyboard and clear keys, the exit button) to an icon of the Material Icons
// font, drawn by the icon's name through the font's ligatures.
//
// A window never draws a symbol character of its own: a caption gets its
// picture from makeMenuEntry, a single picture from makePicture or
// IconLabel::setIcon with a key of this table. Adding a command's picture is
// one line in kIconTable (icons.cpp).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

namespace platform {

namespace symbol {
// Named symbols: pictures that are not a caption's (keys of the icon table).
inline constexpr const char* kLockMarker = "symbol:lock";
inline constexpr const char* kWarning = "symbol:warning";
inline constexpr const char* kConnection = "symbol:connection";
inline constexpr const char* kExit = "symbol:exit";
inline constexpr const char* kKeyboard = "symbol:keyboard";
inline constexpr const char* kClear = "symbol:clear";
inline constexpr const char* kBackspace = "symbol:backspace";
inline constexpr const char* kClose = "symbol:close";
inline constexpr const char* kHelp = "symbol:help";
inline constexpr const char* kInheritance = "symbol:inheritance";
inline constexpr const char* kCaptcha = "symbol:captcha";
inline constexpr const char* kConfirmed = "symbol:confirmed";
inline constexpr const char* kWaiting = "symbol:waiting";
inline constexpr const char* kCopy = "symbol:copy";
inline constexpr const char* kFirst = "symbol:first";
inline constexpr const char* kPrevious = "symbol:previous";
inline constexpr const char* kNext = "symbol:next";
inline constexpr const char* kLast = "symbol:last";
inline constexpr const char* kInformation = "symbol:information";
inline constexpr const char* kError = "symbol:error";
inline constexpr const char* kQuestion = "symbol:question";
inline constexpr const char* kCommand = "symbol:command";
inline constexpr const char* kRise = "symbol:rise";                 // a balance that rose
inline constexpr const char* kFall = "symbol:fall";                 // a balance that fell
inline constexpr const char* kWithdrawEffect = "symbol:withdraw_effect";   // a profit worth withdrawing
inline constexpr const char* kAlert = "symbol:alert";               // a coin with an alert
inline constexpr const char* kCalendar = "symbol:calendar";         // a date field's month view
} // namespace symbol

struct IconMapping {
    const char* key;   // a caption ("Free trading") or a symbol key ("symbol:lock")
    const char* icon;  // the Material Icons name ("trending_up")
};

// Every row of the table, in table order.
const QList<IconMapping>& iconTable();
// The icon name for a caption or symbol key; empty when the table has none.
QString iconFor(const QString& key);

// Colours of the "Glow" look for pictures.
enum class IconState { Normal, Hover, Disabled };
QColor iconColour(IconState state);

// Loads the Material Icons font once per process (QFontDatabase::addApplicationFont
// of the file the "look/icon_font" configuration value names, else the file the
// Debian package installs). False when the font cannot be loaded.
bool loadIconFont();
// The icon font at a pixel size (the default font when the icon font is missing).
QFont iconFont(int pixelSize);
// Whether the font draws `iconName` as one glyph (its ligature exists).
bool iconHasGlyph(const QString& iconName);
// The icon drawn `pixelSize` pixels square in `colour` (transparent elsewhere).
QImage renderIcon(const QString& iconName, int pixelSize, const QColor& colour);

} // namespace platform
