/*
 * Clicks on labelled keys become text here, with the window holding no typing rules of its own.
 * The constructor makes one label per table entry; a click on a typing or modifier key changes
 * keyboard_ and then calls refresh(), which redraws the faces, the bold modifiers and both text
 * labels from that state. A key is identified by its position in the flattened table, so the
 * table, the labels and the click handlers must keep the same order. Ask() wraps one modal round:
 * clear, run, read the text.
 */
#include "core/onscreen_keyboard_window.h"

#include "platform/seams.h"

#include <QBoxLayout>
#include <QLabel>
#include <QShowEvent>

namespace {

VirtualKeyboard::Key okw_key(const char* lower, const char* shifted) { return {QString::fromLatin1(lower), QString::fromLatin1(shifted)}; }

QList<VirtualKeyboard::Key> okw_letters(const char* row) {
    QList<VirtualKeyboard::Key> out;
    for (const char* c = row; *c; ++c) {
        const QChar ch = QLatin1Char(*c);
        out << VirtualKeyboard::Key{QString(ch), QString(ch.toUpper())};
    }
    return out;
}

} // namespace

const QList<QList<VirtualKeyboard::Key>>& VirtualKeyboard::rows() {
    // Built once on the first call, so the returned reference stays valid and indexes never shift
    // during a run.
    static const QList<QList<VirtualKeyboard::Key>> table = [] {
        QList<QList<VirtualKeyboard::Key>> r;
        r << QList<VirtualKeyboard::Key>{okw_key("`", "~"), okw_key("1", "!"), okw_key("2", "@"), okw_key("3", "#"), okw_key("4", "$"), okw_key("5", "%"), okw_key("6", "^"),
                        okw_key("7", "&&"), okw_key("8", "*"), okw_key("9", "("), okw_key("0", ")"), okw_key("-", "_"), okw_key("=", "+")};
        r << okw_letters("qwertyuiop") + QList<VirtualKeyboard::Key>{okw_key("[", "{"), okw_key("]", "}"), okw_key("\\", "|")};
        r << okw_letters("asdfghjkl") + QList<VirtualKeyboard::Key>{okw_key(";", ":"), okw_key("'", "\"")};
        r << okw_letters("zxcvbnm") + QList<VirtualKeyboard::Key>{okw_key(",", "<"), okw_key(".", ">"), okw_key("/", "?")};
        return r;
    }();
    return table;
}

// Joins the rows in order; they hold 13, 13, 11 and 10 keys, so the rows start at indexes 0, 13,
// 26 and 37.
const QList<VirtualKeyboard::Key>& VirtualKeyboard::keys() {
    static const QList<VirtualKeyboard::Key> flat = [] {
        QList<VirtualKeyboard::Key> all;
        for (const auto& row : rows()) all += row;
        return all;
    }();
    return flat;
}

int VirtualKeyboard::indexOf(const QString& lower) {
    const auto& all = keys();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].lower == lower) return i;
    return -1;
}

void VirtualKeyboard::reset() {
    text_.clear();
    shift_ = capsLock_ = shiftedFaces_ = false;
}

// An index outside the table gives an empty text, so pressing it would append nothing.
QString VirtualKeyboard::face(int index) const {
    if (index < 0 || index >= keys().size()) return {};
    return shiftedFaces_ ? keys()[index].shifted : keys()[index].lower;
}

QString VirtualKeyboard::shown(const QString& typed) {
    QString out = typed;
    out.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

// The face is read before Shift is dropped, so Shift, a, a types "Aa". With Caps Lock alone shift_
// is false and the faces stay shifted: a, a types "AA".
void VirtualKeyboard::pressCharacter(int index) {
    text_ += face(index);
    if (shift_) {
        shift_ = false;
        shiftedFaces_ = false;
    }
}

void VirtualKeyboard::pressSpace() { text_ += QLatin1Char(' '); }

void VirtualKeyboard::pressBackspace() {
    if (!text_.isEmpty()) text_.chop(1);
}

// The faces follow Shift alone, so with Caps Lock on a second press of Shift brings back the lower
// faces while capsLock_ stays true.
void VirtualKeyboard::pressShift() {
    shift_ = !shift_;
    shiftedFaces_ = shift_;
}

void VirtualKeyboard::pressCapsLock() {
    capsLock_ = !capsLock_;
    shiftedFaces_ = capsLock_;
    // Without this a pending Shift would remain set, and shown bold, over lower faces.
    if (!capsLock_) shift_ = false;
}

QString VirtualKeyboard::display(bool masked) const {
    return masked ? QString(text_.size(), QLatin1Char('*')) : shown(text_);
}

// ------------------------------------------------------------------ window

TForm71::TForm71(QWidget* parent) : platform::WindowBase(QStringLiteral("Form71"), parent) {
    using platform::ClickLabel;
    setClientSize(726, 302);
    auto* column = new QVBoxLayout(body());
    column->setSpacing(6);

    Label56 = new QLabel(body());
    Label56->setObjectName(QStringLiteral("Label56"));
    // Typed characters such as "<" must appear as they are and not be read as rich text.
    Label56->setTextFormat(Qt::PlainText);
    Label56->setMinimumHeight(28);
    column->addWidget(Label56);
    // Kept out of the layout and hidden: it carries the raw text, where "&&" is still two
    // characters.
    Label55 = new QLabel(body());
    Label55->setObjectName(QStringLiteral("Label55"));
    Label55->setTextFormat(Qt::PlainText);
    Label55->hide();

    auto makeKey = [this](const QString& name, const QString& text) {
        auto* key = new ClickLabel(name, text, body(), ClickLabel::Hover::Key);
        key->setTextFormat(Qt::PlainText);
        key->setAlignment(Qt::AlignCenter);
        key->setMinimumSize(36, 30);
        return key;
    };

    // Runs on across the rows and is not restarted, so it equals the key's index in keys(): "a"
    // opens the third row at 26 and its label is named "Key27".
    int index = 0;
    const auto& rows = VirtualKeyboard::rows();
    for (int r = 0; r < rows.size(); ++r) {
        auto* line = new QHBoxLayout;
        if (r == 2) {
            CapsLock = makeKey(QStringLiteral("CapsLock"), QStringLiteral("Caps Lock"));
            line->addWidget(CapsLock);
        }
        if (r == 3) {
            ShiftLeft = makeKey(QStringLiteral("ShiftLeft"), QStringLiteral("Shift"));
            line->addWidget(ShiftLeft);
        }
        for (int i = 0; i < rows[r].size(); ++i, ++index) {
            auto* key = makeKey(QStringLiteral("Key%1").arg(index + 1), rows[r][i].lower);
            // The handler needs its own copy, because index keeps changing after the connection is
            // made.
            const int keyIndex = index;
            connect(key, &ClickLabel::clicked, this, [this, keyIndex] {
                keyboard_.pressCharacter(keyIndex);
                refresh();
            });
            characterKeys << key;
            line->addWidget(key);
        }
        if (r == 0) {
            Backspace = makeKey(QStringLiteral("Backspace"), QStringLiteral("<----"));
            line->addWidget(Backspace);
        }
        if (r == 2) {
            Enter = makeKey(QStringLiteral("Enter"), QStringLiteral("Enter"));
            line->addWidget(Enter);
        }
        if (r == 3) {
            ShiftRight = makeKey(QStringLiteral("ShiftRight"), QStringLiteral("Shift"));
            line->addWidget(ShiftRight);
        }
        column->addLayout(line);
    }
    Space = makeKey(QStringLiteral("Space"), QStringLiteral("Space"));
    Space->setMinimumWidth(300);
    column->addWidget(Space, 0, Qt::AlignHCenter);

    auto* note = new QLabel(
        QStringLiteral("Safety first. Sensitive data is entered via the virtual keyboard to prevent their theft via keyloggers"),
        body());
    note->setWordWrap(true);
    column->addWidget(note);

    auto act = [this](ClickLabel* key, void (VirtualKeyboard::*press)()) {
        connect(key, &ClickLabel::clicked, this, [this, press] {
            (keyboard_.*press)();
            refresh();
        });
    };
    act(Space, &VirtualKeyboard::pressSpace);
    act(Backspace, &VirtualKeyboard::pressBackspace);
    act(ShiftLeft, &VirtualKeyboard::pressShift);
    act(ShiftRight, &VirtualKeyboard::pressShift);
    act(CapsLock, &VirtualKeyboard::pressCapsLock);
    // Enter adds no character; it only closes the dialog, and the text stays in keyboard_ for the
    // caller.
    connect(Enter, &ClickLabel::clicked, this, &QDialog::accept);
    // Has to come after all keys exist, since refresh() uses the Shift and Caps Lock pointers
    // unchecked.
    refresh();
}

platform::ClickLabel* TForm71::key(const QString& lower) const {
    const int i = VirtualKeyboard::indexOf(lower);
    return i < 0 ? nullptr : characterKeys.value(i);
}

void TForm71::refresh() {
    for (int i = 0; i < characterKeys.size(); ++i) characterKeys[i]->setText(VirtualKeyboard::shown(keyboard_.face(i)));
    auto bold = [](QWidget* w, bool on) {
        QFont f = w->font();
        f.setBold(on);
        w->setFont(f);
    };
    bold(ShiftLeft, keyboard_.isShift());
    bold(ShiftRight, keyboard_.isShift());
    bold(CapsLock, keyboard_.isCapsLock());
    Label55->setText(keyboard_.text());
    Label56->setText(keyboard_.display(IsPasswd));
}

void TForm71::Reset() {
    keyboard_.reset();
    refresh();
}

void TForm71::showEvent(QShowEvent* e) {
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; what was typed so far is then kept.
    if (!e->spontaneous()) Reset();
    platform::WindowBase::showEvent(e);
}

QString TForm71::Ask(TForm71* keyboard, bool isPasswd) {
    if (!keyboard) return {};
    // Set before Reset(), whose refresh() already reads it to choose the masked or plain display.
    keyboard->IsPasswd = isPasswd;
    keyboard->Reset();
    platform::ExecModal(keyboard);
    // The dialog's result is not looked at: the text typed so far is returned however the keyboard
    // was closed.
    return keyboard->typedText();
}
