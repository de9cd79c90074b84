/*
 * Wraps bytes as Base64 lines and reads them back, with memo text as a layer on top. Encoding
 * unifies line ends, converts to code page bytes, then wraps; decoding undoes these steps in
 * reverse. Both directions ask for the current code page at each call, so text reads back
 * correctly only under the page it was stored with.
 */
#include "core/memo_text.h"

#include "platform/codepage.h"

QString Base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QString out;
    out.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i) out += QLatin1String("\r\n");
        out += QLatin1String(b64.mid(i, 76));
    }
    return out;
}

QByteArray FromBase64Lines(const QString& text, bool* ok)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace()) continue;
        const char16_t u = c.unicode();
        const bool valid = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'+' || u == u'/' || u == u'=';
        if (!valid) {
            if (ok) *ok = false;
            return {};
        }
        compact.append(char(u));
    }
    // The filter above lets "=" through anywhere; this strict decode is what rejects misplaced
    // padding.
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (ok) *ok = bool(result);
    return result ? *result : QByteArray();
}

QString EncodeWideString(const QString& memoText)
{
    QString text = memoText;
    // Without this first step an existing "\r\n" would become "\r\r\n" below.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return Base64Lines(platform::CodePage::current().fromUnicode(text));
}

QString DecodeWideString(const QString& base64Text, bool* ok)
{
    bool valid = false;
    const QByteArray bytes = FromBase64Lines(base64Text, &valid);
    if (ok) *ok = valid;
    if (!valid) return {};
    QString text = platform::CodePage::current().toUnicode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}
