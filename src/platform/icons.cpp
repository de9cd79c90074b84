/*
 * Turns a command caption or symbol into a picture drawn from an icon font. iconFor() looks up the
 * icon's name in the table, and renderIcon() draws that name as text in the icon font, whose
 * ligatures turn the whole word into one glyph. The font is loaded by the first call that needs
 * it, and the outcome, good or bad, holds for the rest of the process. A missing caption, name or
 * font raises no error on the way: the lookup gives an empty string and the drawing a transparent
 * image.
 */
#include "platform/icons.h"

#include "platform/config.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QStandardPaths>
#include <QTextLayout>

namespace platform {

namespace {

// One line per command caption or symbol. Captions are the exact texts the
// windows show; a window that adds a command adds its line here.
const IconMapping kIconTable[] = {
    // ---- symbols
    {symbol::kLockMarker, "lock"},
    {symbol::kWarning, "warning"},
    {symbol::kConnection, "wifi_off"},
    {symbol::kExit, "power_settings_new"},
    {symbol::kKeyboard, "keyboard"},
    {symbol::kClear, "clear"},
    {symbol::kBackspace, "backspace"},
    {symbol::kClose, "close"},
    {symbol::kHelp, "help"},
    {symbol::kInheritance, "balance"},
    {symbol::kCaptcha, "refresh"},
    {symbol::kConfirmed, "check_circle"},
    {symbol::kWaiting, "hourglass_empty"},
    {symbol::kCopy, "content_copy"},
    {symbol::kFirst, "first_page"},
    {symbol::kPrevious, "chevron_left"},
    {symbol::kNext, "chevron_right"},
    {symbol::kLast, "last_page"},
    {symbol::kInformation, "info"},
    {symbol::kCalendar, "event"},
    {symbol::kError, "error"},
    {symbol::kQuestion, "help"},
    {symbol::kCommand, "chevron_right"},
    {"Chart", "candlestick_chart"},
    {"Portfolio", "pie_chart"},
    {"ASK-BID table", "table_chart"},
    {"Meta data", "timeline"},
    {"Recommended currencies", "thumb_up"},
    {"Save  layout", "save"},
    {"Delete  layout", "delete"},
    {"Add", "add"},
    {symbol::kRise, "trending_up"},
    {symbol::kFall, "trending_down"},
    {symbol::kWithdrawEffect, "monetization_on"},
    {symbol::kAlert, "notification_important"},
    {"History fiat marker", "euro"},
    // ---- the hub
    {"Investment solutions", "trending_up"},
    {"Daily solutions", "account_balance_wallet"},
    {"Business solutions", "business_center"},
    {"Quillmont partners", "handshake"},
    {"Messages", "mail"},
    {"Chat", "chat"},
    {"Utilities", "build"},
    {"Options", "settings"},
    {"Legislative and safety", "gavel"},
    {"Hide to tray icon", "visibility_off"},
    {"Logout", "logout"},
    // ---- products
    {"Free trading", "candlestick_chart"},
    {"Automated trading", "smart_toy"},
    {"Consumer account", "account_balance"},
    {"Regular saving", "savings"},
    {"Swap balance", "swap_horiz"},
    {"Deposit distribution", "call_split"},
    {"Safe box", "security"},
    {"Partners", "groups"},
    {"Partner requests", "group_add"},
    {"Tax advisor", "receipt_long"},
    {"Activate", "lock_open"},
    {"Monthly fee", "event_repeat"},
    {"Trader", "person"},
    {"Balance", "account_balance_wallet"},
    {"Crypto", "currency_bitcoin"},
    {"EUR", "euro"},
    {"Fiat chart", "show_chart"},
    {"Blockchain fees", "link"},
    {"Quillmont fees", "request_quote"},
    {"Recommended", "thumb_up"},
    {"My requests", "assignment"},
    {"Requests for me", "assignment_ind"},
    {"Invite friend", "person_add"},
    {"New payment", "add_card"},
    {"New encashment", "local_atm"},
    {"Payment templates", "bookmarks"},
    {"Encashment templates", "bookmark"},
    {"Standing orders", "event_repeat"},
    {"Deposits", "move_to_inbox"},
    {"Deposit", "move_to_inbox"},
    {"Filter", "filter_list"},
    {"Withdraw", "outbox"},
    {"Withdraw selected", "outbox"},
    {"Withdrawals", "outbox"},
    {"Open deposits", "move_to_inbox"},
    {"Open orders", "receipt"},
    {"Open withdrawals", "outbox"},
    {"Generate new", "add_circle"},
    {"Show all addresses", "list_alt"},
    {"Send swap balance request", "swap_horiz"},
    {"Autotrade deposits", "smart_toy"},
    {"Crypto deposit", "currency_bitcoin"},
    {"EUR deposit", "euro"},
    {"USD deposit", "attach_money"},
    {"For signature", "draw"},
    {"Standing encashments", "event_repeat"},
    {"Cancel selected open order", "cancel"},
    // ---- order ticket
    {"BUY", "add_shopping_cart"},
    {"SELL", "sell"},
    {"LIMIT", "price_check"},
    {"MARKET", "storefront"},
    {"TRADE", "swap_horiz"},
    {"Time in force", "schedule"},
    // ---- deposit distribution and partner requests
    {"New request", "add_circle"},
    {"Distribution settings", "tune"},
    {"Request info", "info"},
    {"Confirm request", "task_alt"},
    {"Cancel request", "cancel"},
    {"My balance", "account_balance_wallet"},
    {"Request history", "history"},
    {"Deposit restrictions", "block"},
    {"Show Quillmont partners", "groups"},
    {"Delete selected", "delete"},
    {"Sign all", "draw"},
    {"Finish deposit distribution request", "done_all"},
    {"Send request", "send"},
    {"Send invitation mail", "forward_to_inbox"},
    {"Ascending", "arrow_upward"},
    {"Descending", "arrow_downward"},
    // ---- legislative toolbar, registration and the client information sheet
    {"CIS", "badge"},
    {"Banned countries", "public_off"},
    {"Safety rules", "health_and_safety"},
    {"Quillmont policy", "policy"},
    {"Privacy policy", "privacy_tip"},
    {"Risk disclousure", "warning"},
    {"Send to mail", "forward_to_inbox"},
    {"Send to e-mail", "forward_to_inbox"},
    {"Active sanctions program", "gpp_maybe"},
    {"Company", "business"},
    {"Referal code", "share"},
    {"Identity", "fingerprint"},
    {"Registration", "app_registration"},
    {"Verification", "verified_user"},
    {"Selfie photo", "face"},
    {"Front ID", "badge"},
    {"Back ID", "credit_card"},
    {"Account", "account_circle"},
    {"Bank", "account_balance"},
    // ---- swap balance
    {"Confirm my balance", "fact_check"},
    {"Confirm partner's balance", "how_to_reg"},
    {"Partner balance", "account_balance_wallet"},
    // ---- utilities
    {"Calculator", "calculate"},
    {"All accounts", "dashboard"},
    {"Fees & Mininamal withdrawals", "payments"},
    {"Questionnare", "quiz"},
    {"Screen layout", "view_quilt"},
    {"Address book", "contacts"},
    {"History", "history"},
    {"All activity", "list"},
    {"Login activity", "login"},
    // ---- messages and chat
    {"Send", "send"},
    {"Attachment", "attach_file"},
    {"Open attachment", "attachment"},
    {"Preview", "visibility"},
    {"Reply", "reply"},
    {"Search", "search"},
    {"New message", "edit"},
    {"New messages", "mark_email_unread"},
    {"Received", "inbox"},
    {"Sent", "outbox"},
    {"Delete all received", "delete_sweep"},
    {"Close ticket", "task_alt"},
    {"Copy referal code", "content_copy"},
    {"Copy", "content_copy"},
    {"Copy to clipboard", "content_copy"},
    {"Save attachment", "save_alt"},
    // ---- settings and account
    {"Settings", "settings"},
    {"Profile", "person"},
    {"Change password", "password"},
    {"Change PIN code", "pin"},
    {"New photo", "add_a_photo"},
    {"Camera test", "photo_camera"},
    {"Camera", "videocam"},
    {"Identity verification", "verified_user"},
    {"Verify account", "how_to_reg"},
    {"About Quillmont", "info"},
    // ---- identity verification
    {"Next step", "arrow_forward"},
    {"About identity verification", "help"},
    {"Open", "folder_open"},
    {"Take a selfie", "photo_camera"},
    {"Show a selfie", "image"},
    {"Finish verification", "done_all"},
    {"Who am I", "person"},
    {"My skills", "school"},
    {"Submit", "send"},
    // ---- login
    {"Login", "login"},
    {"New captcha", "refresh"},
    {"New account", "person_add"},
    {"Forgot password", "lock_reset"},
    {"Inheritance", "balance"},
    {"Exit", "power_settings_new"},
    {"Download", "download"},
    // ---- automated-trading options
    {"Investment strategy", "speed"},
    {"Initial investment", "account_balance_wallet"},
    {"Cryptocurrencies", "list"},
    {"Referal program", "group_add"},
    {"Send withdrawal request", "send"},
    // ---- common commands
    {"Close", "close"},
    {"FAQ", "help"},
    {"Cancel", "cancel"},
    {"Confirm", "check_circle"},
    {"Continue", "arrow_forward"},
    {"Update", "save"},
    {"Refresh", "refresh"},
    {"Reset", "refresh"},
    {"Clear", "clear"},
    {"Delete", "delete"},
    {"New", "add"},
    {"Accept", "check_circle"},
    {"Reject", "block"},
    {"I accept", "check_circle"},
    {"Fees", "payments"},
    {"Add to portfolio", "add_circle"},
    // ---- withdrawals and the address book
    {"My accounts", "person"},
    {"External", "public"},
    {"Insert", "playlist_add"},
    {"Insert [max 1000 records]", "playlist_add"},
    {"New address", "add_location"},
    {"Find", "search"},
    {"Paste", "content_paste"},
    // ---- the consumer account's payment card
    {"Quillmont partner", "group"},
    {"Sign now", "edit"},
    {"Add for signature", "playlist_add_check"},
    {"Save as template", "bookmark"},
    {"Schedule", "event"},
};

// Guards fontId() and fontFamily(), which are read or written only while it is held. It is not
// recursive, so a function that holds it must not call loadIconFont(), which takes it itself.
QMutex& fontMutex() {
    static QMutex m;
    return m;
}

// -2: not tried yet, -1: failed, else the application font id.
int& fontId() {
    static int id = -2;
    return id;
}

// Set together with a valid fontId() and empty until then, so it means something only after
// loadIconFont() has returned true.
QString& fontFamily() {
    static QString family;
    return family;
}

// A configured path wins even when no file is there: loadIconFont() then fails and does not fall
// back to the standard location. A setting of blanks only counts as unset because of the trimming.
// The result is empty when nothing is configured and the standard data directories lack the font.
QString fontFile() {
    const QString configured = Config::current().text(QStringLiteral("look/icon_font"), QString()).trimmed();
    if (!configured.isEmpty()) return configured;
    return QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
}

} // namespace

// The list is copied from the array once, on the first call, and every caller gets a reference to
// that same list, which stays valid until the process ends.
const QList<IconMapping>& iconTable() {
    static const QList<IconMapping> table(std::begin(kIconTable), std::end(kIconTable));
    return table;
}

// The match is exact, including case and inner spaces: "BUY" gives "add_shopping_cart", while
// "Buy" gives an empty string. A caption changed in a window therefore loses its icon until its
// table line is changed too.
QString iconFor(const QString& key) {
    static const QHash<QString, QString> byKey = [] {
        QHash<QString, QString> h;
        // Keys are decoded as UTF-8 because a symbol may lie outside ASCII, while the icon names
        // are plain ASCII. insert() replaces an earlier entry, so if two lines shared a key the
        // later one would win.
        for (const IconMapping& m : iconTable()) h.insert(QString::fromUtf8(m.key), QString::fromLatin1(m.icon));
        return h;
    }();
    return byKey.value(key);
}

// Normal leaves the switch and takes the colour at the end, as would a value outside the
// enumeration, so each path returns a colour. With no default label, a compiler can warn when a
// new state is not handled here.
QColor iconColour(IconState state) {
    switch (state) {
    case IconState::Hover: return QColor(128, 232, 230);
    case IconState::Disabled: return QColor(110, 120, 123);
    case IconState::Normal: break;
    }
    return QColor(55, 191, 189);
}

// Returns whether the icon font is usable, trying to load it only on the first call. The lock is
// held through the whole attempt, so a second thread arriving meanwhile waits for the result
// instead of registering the font again.
bool loadIconFont() {
    QMutexLocker l(&fontMutex());
    if (fontId() == -2) {
        // Failure is recorded before the attempt, so each way of failing below (no path, no file,
        // a file Qt rejects, no family in it) leaves -1 without code of its own. Later calls then
        // neither search the disk again nor repeat the warning, and a font installed while the
        // program runs is picked up only after a restart.
        fontId() = -1;
        const QString file = fontFile();
        if (!file.isEmpty() && QFile::exists(file)) {
            const int id = QFontDatabase::addApplicationFont(file);
            // addApplicationFont() returns -1 for a file it cannot use, and the families are asked
            // for only with a valid id. The id is stored only once a family is known, because
            // iconFont() selects the font by family name.
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (!families.isEmpty()) {
                fontId() = id;
                fontFamily() = families.first();
            }
        }
        if (fontId() < 0) qWarning("Icon font not found: pictures stay empty (install fonts-material-design-icons-iconfont)");
    }
    return fontId() >= 0;
}

// Without the icon font this returns the application's default font at the same size, in which an
// icon name would appear as ordinary letters. Callers that draw or measure therefore check
// loadIconFont() first. The size must be above zero, as QFont requires.
QFont iconFont(int pixelSize) {
    QFont f;
    if (loadIconFont()) {
        // Taken only after loadIconFont() has released it; locking around both calls would
        // deadlock.
        QMutexLocker l(&fontMutex());
        f = QFont(fontFamily());
    }
    f.setPixelSize(pixelSize);
    // Stops Qt from borrowing glyphs from other fonts. A character the icon font lacks then stays
    // a missing glyph, which iconHasGlyph() can detect, instead of appearing as a letter from
    // another typeface.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// Tells whether the font knows the name, by laying it out and counting the glyphs. "lock" passes
// when its four letters merge into one ligature; an unknown name stays several glyphs and fails.
// The size of 24 does not affect the count.
bool iconHasGlyph(const QString& iconName) {
    if (iconName.isEmpty() || !loadIconFont()) return false;
    QTextLayout layout(iconName, iconFont(24));
    layout.beginLayout();
    // The layout hands out glyph runs only for lines it has created, so without this line the list
    // would be empty and each name would fail.
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return false;
    const QList<quint32> glyphs = runs.first().glyphIndexes();
    // Index 0 is the font's glyph for a missing character, so a single glyph with that index does
    // not count as an icon.
    return glyphs.size() == 1 && glyphs.first() != 0;
}

// Gives a square image, pixelSize on each side, with the icon in the given colour on a transparent
// ground. For an empty name or a missing font the image has the same size and nothing drawn, so a
// caller's layout does not shift.
QImage renderIcon(const QString& iconName, int pixelSize, const QColor& colour) {
    QImage img(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before the early return
    // below as well as before drawing.
    img.fill(Qt::transparent);
    // Without the font check the name itself, such as "lock", would be painted as letters in the
    // default font.
    if (iconName.isEmpty() || !loadIconFont()) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFont(pixelSize));
    p.setPen(colour);
    // The font's pixel size equals the image's side, so the glyph is scaled along with the image
    // and centring places it in the square. The string drawn is the icon's name, which the font's
    // ligature replaces with the picture.
    p.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconName);
    return img;
}

} // namespace platform
