/*
 * Turns text into hex and back by XOR with a repeating key. Encipher converts text and key to code
 * page bytes before XorEncode, and Decipher runs the same path backwards through XorDecode. The
 * forms without a key argument take it from XorKey, which keeps one built key per thread.
 */
#include "core/cipher.h"

#include "platform/codepage.h"
#include "platform/config.h"

QString XorKeyFrom(const platform::Config& config) {
    QString key = config.text(QStringLiteral("key/template"));
    for (int i = 1; i <= 5; ++i) {
        const QString from = config.text(QStringLiteral("key/step%1_from").arg(i));
        const QString to = config.text(QStringLiteral("key/step%1_to").arg(i));
        // Each step works on the result of the one before, so the order of the steps affects the
        // key.
        key.replace(from, to, Qt::CaseInsensitive);
    }
    return key;
}

QString XorKey() {
    // Rebuilt only when the configuration was replaced: every enciphered
    // column of every row asks for it.
    thread_local quint64 built = ~quint64(0);
    thread_local QString key;
    // Read before the configuration itself: if the generation moves on during the rebuild, it
    // differs from the stored one and the next call builds again.
    const quint64 generation = platform::Config::generation();
    if (generation != built) {
        key = XorKeyFrom(platform::Config::current());
        built = generation;
    }
    return key;
}

QByteArray XorEncode(const QByteArray& source, const QByteArray& key) {
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out;
    out.resize(source.size() * 2);
    const qsizetype k = key.size();
    for (qsizetype i = 0; i < source.size(); ++i) {
        auto b = static_cast<unsigned char>(source[i]);
        // The key repeats along the text. Byte 0x41 under key byte 0x31 gives 0x70, written as
        // "70".
        if (k) b ^= static_cast<unsigned char>(key[i % k]);
        out[2 * i] = hex[b >> 4];
        out[2 * i + 1] = hex[b & 0x0f];
    }
    return out;
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}

QByteArray XorDecode(const QByteArray& source, const QByteArray& key) {
    const qsizetype n = source.size() / 2;
    QByteArray out;
    out.resize(n);
    const qsizetype k = key.size();
    for (qsizetype j = 0; j < n; ++j) {
        const int hi = hexDigit(source[2 * j]);
        const int lo = hexDigit(source[2 * j + 1]);
        // One bad digit spoils the whole pair: "4g" counts as 32, not as 4 or 64.
        unsigned char v = (hi < 0 || lo < 0) ? 32 : static_cast<unsigned char>(hi * 16 + lo);
        if (k) v ^= static_cast<unsigned char>(key[j % k]);
        out[j] = static_cast<char>(v);
    }
    return out;
}

QString Encipher(const QString& text, const QString& key) {
    const auto& cp = platform::CodePage::current();
    return QString::fromLatin1(XorEncode(cp.fromUnicode(text), cp.fromUnicode(key)));
}

QString Decipher(const QString& stored, const QString& key) {
    const auto& cp = platform::CodePage::current();
    // Enciphered text is ASCII hex; anything else is mapped to an invalid pair.
    return cp.toUnicode(XorDecode(cp.fromUnicode(stored), cp.fromUnicode(key)));
}

QString Encipher(const QString& text) { return Encipher(text, XorKey()); }
QString Decipher(const QString& stored) { return Decipher(stored, XorKey()); }
