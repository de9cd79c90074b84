#pragma once
// The on-screen keyboard (TForm71): passwords and a few plain entries are
// typed with the mouse instead of the system keyboard. The typing rules live
// in VirtualKeyboard, which tests drive without clicking.
//
// The shifted "7" types the two characters "&&" (stored password digests
// were made from that text) and its key shows one "&"; the display line
// shows each "&&" as one "&" too, while a masked display has one "*" per
// typed character.
#include "platform/window_base.h"

#include <QList>
#include <QString>

class QLabel;

// The typing rules: 47 character keys (lower and shifted face), Shift, Caps
// Lock, Space and backspace.
class VirtualKeyboard {
public:
    struct Key {
        QString lower;
        QString shifted;
    };
    // The character keys, row by row (rows 1 to 4 of the keyboard).
    static const QList<QList<Key>>& rows();
    // All character keys in row order.
    static const QList<Key>& keys();
    // Index of the key whose lower face is `lower`; -1 when none.
    static int indexOf(const QString& lower);

    // A fresh showing: empty text, lower faces, Shift and Caps Lock off.
    void reset();
    // A character key: its current face is appended; a pending Shift then
    // turns off (the faces return to lower case, even while Caps Lock is on).
    void pressCharacter(int index);
    void pressSpace();
    void pressBackspace();  // removes the last character; nothing on an empty text
    void pressShift();      // toggles Shift and the faces
    void pressCapsLock();   // toggles Caps Lock and the faces; off also turns Shift off

    bool isShift() const { return shift_; }
    bool isCapsLock() const { return capsLock_; }
    // Whether the keys currently show their shifted faces.
    bool showsShiftedFaces() const { return shiftedFaces_; }
    // The characters a key types with its current face.
    QString face(int index) const;
    // How typed text is shown on a key face or the display line: "&&" as "&".
    static QString shown(const QString& typed);
    QString text() const { return text_; }
    // The display line: the text as shown, or one "*" per typed character
    // when `masked`.
    QString display(bool masked) const;

private:
    QString text_;
    bool shift_ = false;
    bool capsLock_ = false;
    bool shiftedFaces_ = false;
};

class TForm71 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm71(QWidget* parent = nullptr);

    // Set by the caller before showing: true masks the display.
    bool IsPasswd = false;
    // The typed text (hidden) and the display line.
    QLabel* Label55 = nullptr;
    QLabel* Label56 = nullptr;
    // The character keys in row order, and the other keys.
    QList<platform::ClickLabel*> characterKeys;
    platform::ClickLabel* Backspace = nullptr;
    platform::ClickLabel* CapsLock = nullptr;
    platform::ClickLabel* Enter = nullptr;
    platform::ClickLabel* ShiftLeft = nullptr;
    platform::ClickLabel* ShiftRight = nullptr;
    platform::ClickLabel* Space = nullptr;

    // What the caller reads after the keyboard returns (also after the
    // system's close command): the typed text.
    QString typedText() const { return keyboard_.text(); }
    // The key whose lower face is `lower` (nullptr when none).
    platform::ClickLabel* key(const QString& lower) const;
    const VirtualKeyboard& state() const { return keyboard_; }

    // Empty text, lower faces, Shift and Caps Lock off (every showing).
    void Reset();
    // A log-out drops what was typed (a secondary password): the caller
    // whose keyboard it ends reads an empty text.
    void forgetSession() override { Reset(); }
    // Shows the keyboard modally (masked or not) and returns the typed text.
    static QString Ask(TForm71* keyboard, bool isPasswd);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    VirtualKeyboard keyboard_;
};
