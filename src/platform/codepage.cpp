/*
 * Converts text to and from one of two single-byte code pages and keeps one shared converter for
 * the process. The constructor settles the page as a flag that both directions read. The two pages
 * differ only in bytes 0x80 to 0x9F, where one table serves decoding by index and encoding by
 * search.
 */
#include "platform/codepage.h"

#include <stdexcept>
#include <mutex>

namespace platform {

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes, which
// map to the C1 control of the same value (as Windows' own converter does).
constexpr char16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t byteTo1252(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) {
        const char16_t c = k1252High[b - 0x80];
        return c ? c : char16_t(b);
    }
    return char16_t(b);
}

char unicodeTo1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    // The search runs the table backwards: U+20AC sits at entry 0 and gives byte 0x80, while
    // U+0081 matches the zero at entry 1 and gives 0x81.
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] ? k1252High[i] == c : char32_t(0x80 + i) == c) return char(0x80 + i);
    return '?';
}
} // namespace

CodePage::CodePage(const QString& name) : name_(name.toLower()) {
    if (name_ == QLatin1String("windows-1252") || name_ == QLatin1String("cp1252"))
        windows1252_ = true;
    else if (name_ == QLatin1String("iso-8859-1") || name_ == QLatin1String("latin1"))
        windows1252_ = false;
    else
        throw std::invalid_argument("unsupported code page: " + name.toStdString());
}

QByteArray CodePage::fromUnicode(const QString& text) const {
    QByteArray out;
    out.reserve(text.size());
    const QList<uint> points = text.toUcs4();  // a surrogate pair is one character
    for (uint c : points) {
        if (windows1252_) out.append(unicodeTo1252(c));
        else out.append(c <= 0xFF ? char(c) : '?');
    }
    return out;
}

QString CodePage::toUnicode(const QByteArray& bytes) const {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // char may be signed, so the byte is made unsigned before it is compared or used as a
        // table offset.
        const auto b = static_cast<unsigned char>(ch);
        out.append(QChar(windows1252_ ? byteTo1252(b) : char16_t(b)));
    }
    return out;
}

namespace {
std::mutex pageMutex;
CodePage* currentPage = nullptr;
}

const CodePage& CodePage::current() {
    std::lock_guard lock(pageMutex);
    if (!currentPage) currentPage = new CodePage();
    return *currentPage;
}

void CodePage::setCurrent(const QString& name) {
    // Built before the lock and the delete, so an unsupported name throws while the old page is
    // still in place.
    auto* page = new CodePage(name);
    std::lock_guard lock(pageMutex);
    delete currentPage;  // set once at start-up, before any worker runs
    currentPage = page;
}

} // namespace platform
