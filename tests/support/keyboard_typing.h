#pragma once
// Typing on the program's on-screen keyboard as an investor does: key by key,
// Shift before a capital or an upper sign, the space bar for a space.

#include "core/onscreen_keyboard_window.h"
#include "support/window_input.h"

#include <QString>

#include <gtest/gtest.h>

namespace testing_support {

// How the keys are pressed: by their own click (the keyboard need not
// show), or by clicks the keyboard's window takes as a person's.
enum class KeyPress { Direct, ThroughTheWindow };

inline void typeOn(TForm71* keyboard, const QString& text, KeyPress how = KeyPress::Direct) {
    const auto press = [how](platform::ClickLabel* key) {
        if (how == KeyPress::Direct) key->click();
        else ASSERT_TRUE(testing_support::click(key));
    };
    for (const QChar ch : text) {
        if (ch == QLatin1Char(' ')) {
            press(keyboard->Space);
            continue;
        }
        const QString c(ch);
        QString lower;
        bool shift = false;
        for (const VirtualKeyboard::Key& k : VirtualKeyboard::keys()) {
            if (k.lower == c) lower = k.lower;
            else if (k.shifted == c || (k.lower.size() == 1 && k.lower.at(0).isLetter() && k.lower.toUpper() == c)) {
                lower = k.lower;
                shift = true;
            }
            if (!lower.isEmpty()) break;
        }
        ASSERT_FALSE(lower.isEmpty()) << "no key for " << c.toStdString();
        if (shift) press(keyboard->ShiftLeft);
        platform::ClickLabel* key = keyboard->key(lower);
        ASSERT_NE(key, nullptr) << lower.toStdString();
        press(key);
    }
}

} // namespace testing_support
