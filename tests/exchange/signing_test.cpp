// Request signing and body writing, checked against digests computed with
// Qt's own SHA-512 and HMAC (independent of the client's OpenSSL code).
#include "core/cipher.h"
#include "exchange/exchange_signing.h"
#include "exchange/quillmont_api.h"
#include "support/fake_seams.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

using namespace exchange;

namespace {
// Hex digests from toHex() are lower case, so comparing them with Sha512Hex() also fixes the
// letter case the client must produce.
QByteArray qtSha(const QByteArray& d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha512).toHex(); }
// Takes the key first, like HmacSha512Hex(), while Qt's hash() takes the message first. Swapping
// the two still compiles but gives a different digest.
QByteArray qtHmac(const QByteArray& k, const QByteArray& m) {
    return QMessageAuthenticationCode::hash(m, k, QCryptographicHash::Sha512).toHex();
}
// Keeps the order and any duplicates, so comparing the list catches a missing, extra, repeated or
// moved header.
QList<QByteArray> names(const HttpRequest& r) {
    QList<QByteArray> out;
    for (const auto& h : r.headers) out << h.first;
    return out;
}
// The match is case sensitive and the first hit wins. A missing header reads as an empty value, so
// presence is checked through names().
QByteArray header(const HttpRequest& r, const QByteArray& name) {
    for (const auto& h : r.headers)
        if (h.first == name) return h.second;
    return {};
}
}

TEST(Signing, DigestsMatchIndependentImplementation) {
    // Covers no input, a short text, 1000 bytes that span several 128-byte SHA-512 blocks, and a
    // typical JSON body.
    const QList<QByteArray> inputs{QByteArray(), "abc", QByteArray(1000, 'x'), "{\"currencySymbol\":\"BTC\"}"};
    for (const QByteArray& in : inputs) {
        EXPECT_EQ(Sha512Hex(in), qtSha(in));
        EXPECT_EQ(HmacSha512Hex("secret-1", in), qtHmac("secret-1", in));
        // HMAC first hashes a key longer than 128 bytes, so the 200-byte key takes a different
        // path from "secret-1".
        EXPECT_EQ(HmacSha512Hex(QByteArray(200, 'k'), in), qtHmac(QByteArray(200, 'k'), in));  // key longer than a block
    }
    EXPECT_EQ(EmptyContentHash(),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931"
              "bd47417a81a538327af927da3e");
}

TEST(Signing, BodyEscapingKeepsJsonValidAndAscii) {
    struct Case { QString in; QByteArray out; };
    const QList<Case> cases{
        {QStringLiteral("BTC"), "\"BTC\""},
        {QStringLiteral("a\"b"), "\"a\\\"b\""},
        {QStringLiteral("a\\b"), "\"a\\\\b\""},
        {QStringLiteral("line\nnext\t"), "\"line\\u000anext\\u0009\""},
        {QStringLiteral("caf\u00e9"), "\"caf\\u00e9\""},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\"\\ud83d\\ude00\""},
        {QStringLiteral("a/b\x7f"), "\"a/b\x7f\""},
        {QString(), "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.in), c.out) << c.in.toStdString();

    const BodyMembers members{{QStringLiteral("marketSymbol"), QStringLiteral("ETH-BTC")},
                              {QStringLiteral("quantity"), QStringLiteral("0.1")},
                              {QStringLiteral("note"), QStringLiteral("he said \"hi\"\r\n\u20ac")}};
    const QByteArray body = JsonStringObject(members);
    // The first 44 bytes reach the opening quote of the third name. They show that members keep
    // their list order, without spaces, and that the quantity is a string. The order is checked
    // here because the parsed object below is looked up by name.
    EXPECT_EQ(body.left(44), QByteArray("{\"marketSymbol\":\"ETH-BTC\",\"quantity\":\"0.1\",\""));
    QJsonParseError error{};
    const QJsonObject parsed = QJsonDocument::fromJson(body, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // Parsing with Qt must restore the quotes, the line break and the euro sign exactly.
    EXPECT_EQ(parsed.value(QStringLiteral("note")).toString(), members[2].second);
    // Where char is signed, a byte above 127 would be negative and pass the comparison without the
    // cast.
    for (char c : body) EXPECT_TRUE(static_cast<unsigned char>(c) < 128);
}

class SignedRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the clock so that timestamps, and the signatures built on them, are repeatable.
        // The 234 ms part shows up as the last three digits of Api-Timestamp.
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 3, 5), QTime(14, 0, 1, 234), Qt::UTC));
    }
};

TEST_F(SignedRequestTest, GetSignsTimestampUrlMethodAndEmptyHash) {
    TQuillmontApi api;
    const QString url = QStringLiteral("https://ex.test:8443/v3/deposits/closed");
    // The null body pointer means no body: no Content-Type is sent and the content hash is that of
    // zero bytes.
    const HttpRequest r = api.SignedRequest(
        "GET", url, nullptr, {{"nextPageToken", "0"}, {"previousPageToken", "2"}, {"pageSize", "100"}}, "key-1",
        "secret-1");
    // The caller's paging headers go between Api-Content-Hash and Api-Signature, in the order
    // given.
    EXPECT_EQ(names(r), (QList<QByteArray>{"Accept", "Accept-Charset", "Api-Key", "Api-Timestamp", "Api-Content-Hash",
                                            "nextPageToken", "previousPageToken", "pageSize", "Api-Signature"}));
    EXPECT_EQ(header(r, "Accept"), "application/json, text/plain; q=0.9, text/html;q=0");
    EXPECT_EQ(header(r, "Accept-Charset"), "UTF-8, *;q=0.8");
    EXPECT_EQ(header(r, "Api-Key"), "key-1");
    const QByteArray ts = header(r, "Api-Timestamp");
    EXPECT_EQ(ts, "1772719201234");
    EXPECT_EQ(header(r, "Api-Content-Hash"), qtSha(QByteArray()));
    // The signed message is timestamp, full URL with scheme and port, method and content hash,
    // joined without separators. The secret is the HMAC key; the Api-Key value is not part of the
    // message.
    EXPECT_EQ(header(r, "Api-Signature"), qtHmac("secret-1", ts + url.toUtf8() + "GET" + qtSha(QByteArray())));
    EXPECT_TRUE(r.body.isEmpty());

    // Paging headers are not signed; one character of the URL is.
    const HttpRequest other = api.SignedRequest("GET", url, nullptr, {{"pageSize", "7"}}, "key-1", "secret-1");
    // Equality also depends on the stopped clock, since a new timestamp would change the
    // signature.
    EXPECT_EQ(header(other, "Api-Signature"), header(r, "Api-Signature"));
    const HttpRequest changed = api.SignedRequest("DELETE", QStringLiteral("https://ex.test:8443/v3/orders/abd"),
                                                  nullptr, {}, "key-1", "secret-1");
    const HttpRequest changed2 = api.SignedRequest("DELETE", QStringLiteral("https://ex.test:8443/v3/orders/abc"),
                                                   nullptr, {}, "key-1", "secret-1");
    EXPECT_NE(header(changed, "Api-Signature"), header(changed2, "Api-Signature"));
    EXPECT_EQ(names(changed), (QList<QByteArray>{"Accept", "Accept-Charset", "Api-Key", "Api-Timestamp",
                                                  "Api-Content-Hash", "Api-Signature"}));
}

TEST_F(SignedRequestTest, PostHashesTheExactBody) {
    TQuillmontApi api;
    const BodyMembers body{{QStringLiteral("currencySymbol"), QStringLiteral("B\"TC")}};
    const QString url = QStringLiteral("https://ex.test/v3/addresses");
    // The quote inside the value makes the escaped body differ from the raw text, so a hash taken
    // before escaping would fail below.
    const HttpRequest r = api.SignedRequest("POST", url, &body, {}, "k", "s");
    EXPECT_EQ(r.body, QByteArray("{\"currencySymbol\":\"B\\\"TC\"}"));
    EXPECT_EQ(names(r), (QList<QByteArray>{"Content-Type", "Accept", "Accept-Charset", "Api-Key", "Api-Timestamp",
                                            "Api-Content-Hash", "Api-Signature"}));
    // With a body the Accept value is plain JSON, unlike the longer list of the GET request.
    EXPECT_EQ(header(r, "Accept"), "application/json");
    // The hash must cover the same bytes that are sent in r.body, and the signature in turn covers
    // that hash.
    EXPECT_EQ(header(r, "Api-Content-Hash"), qtSha(r.body));
    EXPECT_EQ(header(r, "Api-Signature"),
              qtHmac("s", header(r, "Api-Timestamp") + url.toUtf8() + "POST" + qtSha(r.body)));
}

TEST(PublicRequest, CarriesNoApiHeaders) {
    TQuillmontApi api;
    const HttpRequest r = api.PublicRequest(QStringLiteral("https://ex.test/v3/markets"));
    EXPECT_EQ(names(r), (QList<QByteArray>{"Accept", "Accept-Charset"}));
    EXPECT_EQ(r.method, "GET");
}

TEST(WrappedKeys, GetKey2UnwrapsTheDoubleCipher) {
    const QString k = XorKey();
    const QString prefix = QStringLiteral("pfx42");
    // The inner layer uses k and the outer one prefix + k. GetKey2() receives the prefix itself
    // enciphered with k, so it has to recover "pfx42" before it can form the outer key.
    const QString wrapped = Encipher(Encipher(QStringLiteral("plain-key"), k), prefix + k);
    EXPECT_EQ(TQuillmontApi::GetKey2(Encipher(prefix, k), wrapped), QStringLiteral("plain-key"));
    // An empty wrapped key gives an empty result, even with a valid prefix.
    EXPECT_EQ(TQuillmontApi::GetKey2(Encipher(prefix, k), QString()), QString());
}
