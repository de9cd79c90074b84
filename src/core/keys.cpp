/*
 * Peels the two cipher layers off a stored exchange key, or puts them on, after first recovering
 * the investor's plain prefix with the program key.
 */
#include "core/keys.h"

#include "core/cipher.h"

QString UnwrapKey(const QString& prefix, const QString& codedKey, const QString& programKey)
{
    if (codedKey.isEmpty()) return {};
    const QString p = Decipher(prefix, programKey);
    // The layer made from prefix plus program key was put on last, so it has to come off first.
    const QString outer = Decipher(codedKey, p + programKey);
    return Decipher(outer, programKey);
}

QString GetKey2(const QString& prefix, const QString& codedKey)
{
    if (codedKey.isEmpty()) return {};
    return UnwrapKey(prefix, codedKey, XorKey());
}

QString WrapKey(const QString& prefix, const QString& plainKey, const QString& programKey)
{
    if (plainKey.isEmpty()) return {};
    const QString p = Decipher(prefix, programKey);
    return Encipher(Encipher(plainKey, programKey), p + programKey);
}

QString WrapKey(const QString& prefix, const QString& plainKey)
{
    if (plainKey.isEmpty()) return {};
    return WrapKey(prefix, plainKey, XorKey());
}

ApiKeyPair UnwrapKeyPair(const QString& prefix, const QString& codedKey, const QString& codedSecret)
{
    // One empty half still passes and stays empty, so isEmpty() of the pair reports it.
    if (codedKey.isEmpty() && codedSecret.isEmpty()) return {};
    const QString k = XorKey();
    return {UnwrapKey(prefix, codedKey, k), UnwrapKey(prefix, codedSecret, k)};
}
