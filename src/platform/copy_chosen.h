#pragma once
// A Copy command copies what the investor chose (the chosen row's address,
// its tag, its code) or nothing: with nothing chosen it leaves the clipboard
// as it was, shows no "copied" tick, and says what to choose. Never the text
// of whatever cell or label happens to be highlighted or shown ("N/A", an
// empty tag cell, a currency symbol).
#include <QString>

namespace platform {

// Puts `chosen` on the clipboard and returns true; with nothing chosen
// (`chosen` empty) the clipboard keeps what it held, the investor reads
// `whatToChoose`, and it returns false. The caller shows its tick only on true.
bool CopyChosen(const QString& chosen, const QString& whatToChoose);

// The text of an address list's Copy with no address chosen.
inline const QString kNoAddressChosen = QStringLiteral("No address chosen. Click the address You want to copy.");

} // namespace platform
