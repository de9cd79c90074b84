#pragma once
// Exchange API keys of an investor are stored wrapped: the column cipher
// applied twice, first with the program key K, then with the key made of the
// investor's own prefix p followed by K. The prefix itself is stored
// enciphered with K. Wrapped keys are kept as they are and unwrapped only
// right before the signed call that needs them.
#include <QString>

// The plain key from its wrapped form and the (enciphered) prefix of the
// investor whose row holds it. An empty wrapped key gives empty text; a wrong
// prefix gives meaningless text (the exchange then rejects it).
QString GetKey2(const QString& prefix, const QString& codedKey);
// The logged-in investor's own key: the same with that investor's prefix.
inline QString GetKey(const QString& investorPrefix, const QString& codedKey) { return GetKey2(investorPrefix, codedKey); }
// The same with an explicit program key (tests, tools).
QString UnwrapKey(const QString& prefix, const QString& codedKey, const QString& programKey);

// The reverse, for storing a key the investor enters: wrapped form of a plain
// key under the (enciphered) prefix.
QString WrapKey(const QString& prefix, const QString& plainKey);
QString WrapKey(const QString& prefix, const QString& plainKey, const QString& programKey);

// An unwrapped key pair for one signed exchange call.
struct ApiKeyPair {
    QString key;
    QString secret;
    bool isEmpty() const { return key.isEmpty() || secret.isEmpty(); }
};
ApiKeyPair UnwrapKeyPair(const QString& prefix, const QString& codedKey, const QString& codedSecret);
