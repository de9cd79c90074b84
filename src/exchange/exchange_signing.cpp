/*
 * Builds the texts that authenticate a request. JsonStringObject writes the body, Sha512Hex
 * digests it, PreSign joins that digest with the other request parts, and HmacSha512Hex keys the
 * joined text into the signature. The functions share no changing state, but each result feeds the
 * next, so the bytes hashed have to be the very bytes sent.
 */
#include "exchange/exchange_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace exchange {

namespace {
// Writes two digits a byte, high half first, so 0xa7 becomes "a7". The array starts uninitialized,
// so the loop has to fill all 2 * len places.
QByteArray toHex(const unsigned char* data, unsigned int len) {
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out(static_cast<qsizetype>(len) * 2, Qt::Uninitialized);
    for (unsigned int i = 0; i < len; ++i) {
        out[2 * i] = hex[data[i] >> 4];
        out[2 * i + 1] = hex[data[i] & 0x0f];
    }
    return out;
}
}

QByteArray Sha512Hex(const QByteArray& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failing digest gives an empty array instead of 128 digits.
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), md, &len, EVP_sha512(), nullptr) != 1)
        return {};
    return toHex(md, len);
}

QByteArray HmacSha512Hex(const QByteArray& key, const QByteArray& message) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A zero-length key is legal for HMAC; give OpenSSL a valid pointer anyway.
    static const unsigned char none = 0;
    const void* k = key.isEmpty() ? static_cast<const void*>(&none) : static_cast<const void*>(key.constData());
    if (!HMAC(EVP_sha512(), k, static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()), md,
              &len))
        return {};
    return toHex(md, len);
}

QByteArray JsonQuote(const QString& text) {
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'"') {
            out.append("\\\"");
        } else if (u == u'\\') {
            out.append("\\\\");
        } else if (u < 32 || u > 127) {
            out.append("\\u");
            out.append(hex[(u >> 12) & 0xf]);
            out.append(hex[(u >> 8) & 0xf]);
            out.append(hex[(u >> 4) & 0xf]);
            out.append(hex[u & 0xf]);
        } else {
            out.append(static_cast<char>(u));
        }
    }
    out.append('"');
    return out;
}

QByteArray JsonStringObject(const BodyMembers& members) {
    QByteArray out("{");
    bool first = true;
    for (const auto& m : members) {
        // The comma goes before each member but the first; an empty list gives {}.
        if (!first) out.append(',');
        first = false;
        out.append(JsonQuote(m.first));
        out.append(':');
        out.append(JsonQuote(m.second));
    }
    out.append('}');
    return out;
}

QByteArray PreSign(const QByteArray& timestamp, const QByteArray& url, const QByteArray& method,
                   const QByteArray& contentHash) {
    QByteArray out;
    out.reserve(timestamp.size() + url.size() + method.size() + contentHash.size());
    out.append(timestamp).append(url).append(method).append(contentHash);
    return out;
}

const QByteArray& EmptyContentHash() {
    // Computed on the first call and kept, so the returned reference stays valid.
    static const QByteArray h = Sha512Hex(QByteArray());
    return h;
}

} // namespace exchange
