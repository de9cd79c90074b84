/*
 * Builds and runs the two cards an investor passes to get in: the captcha keypad, then login and
 * password, both under a 180-second countdown that ends the program when it runs out. A digit
 * click goes through DigitClick to ControlCaptcha, and a solved captcha turns to the login card
 * and enables its commands. login() then checks the password, loads the investor, shows Form9 and
 * has the code mailed. The typed password lives in main_.psw, while Captcha and Tries do the
 * counting. PrepareShowing must run before the cards are used, since the constructor leaves the
 * countdown stopped; ResumeShowing keeps the state of a run already under way.
 */
#include "shell/login_window_cards.h"
#include "platform/named_waits.h"

#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/onscreen_keyboard_window.h"
#include "platform/registry.h"
#include "platform/seams.h"
#include "shell/captcha.h"
#include "shell/login_code_window.h"
#include "shell/login_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
// The number is the same colour with red in the lowest byte: 5987327 is 0x5B5BFF, which as red,
// green, blue reads ff 5b 5b. The bar colour below follows the same order.
const QString kCardsWaitStyle = QStringLiteral("color: #ff5b5b;");      // colour value 5987327
const QString kCardsBarStyle = QStringLiteral("QProgressBar::chunk { background-color: #37bfbd; }");  // 12435255
// Fixed text, so the field shows that a password is held but not how long it is.
const QString kCardsPasswordMark = QStringLiteral("*..*..*");
// Both counters read "n / 3".
constexpr int kCounterLimit = 3;
// The index is the digit, the text is the object name of its key: digit 0 is Label5, digit 1 is
// Label13. The order here must stay that of the digits.
const char* const kCardsDigitNames[10] = {"Label5",  "Label13", "Label17", "Label18", "Label19",
                                          "Label20", "Label21", "Label22", "Label23", "Label24"};

// Plain text format keeps Qt from reading markup into a caption. The style sheet is set only when
// one is given, so other labels keep the inherited look.
QLabel* cardsLabel(QWidget* parent, const QString& name, const QString& text, const QString& style = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A command of the cards: its picture and caption side by side, kept
// together and apart from the next command.
platform::ClickLabel* cardsCommand(QWidget* parent, QBoxLayout* row, const QString& imageName,
                                   const QString& labelName, const QString& text, platform::PictureLabel** image) {
    // The caption is returned for connecting clicks and the picture goes out through the image
    // pointer, which is written unconditionally and so must not be null.
    const platform::MenuEntry e = platform::makeMenuEntry(parent, imageName, labelName, text);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    pair->addWidget(e.image);
    pair->addWidget(e.caption);
    row->addLayout(pair);
    *image = e.image;
    return e.caption;
}
} // namespace

// Builds the whole widget tree once. It uses main's body, S and Db right away, so these must be
// ready in TForm1 before it creates its cards.
TLoginCards::TLoginCards(TForm1& main) : QWidget(main.body()), main_(main) {
    using platform::ClickLabel;
    setObjectName(QStringLiteral("LoginCards"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    CardPanel = new QStackedWidget(this);
    CardPanel->setObjectName(QStringLiteral("CardPanel1"));
    outer->addWidget(CardPanel);

    // ---- Captcha card
    Card1 = new QWidget(CardPanel);
    Card1->setObjectName(QStringLiteral("Card1"));
    auto* c1 = new QVBoxLayout(Card1);
    Image2 = cardsLabel(Card1, QStringLiteral("Image2"), QString());
    Image2->setFixedSize(captcha::kWidth, captcha::kHeight);
    // Same size as Image2, so a captcha drawn on this background fits the label exactly.
    // ShowCaptcha hands it to DrawCaptcha for each new picture.
    Image4 = QImage(captcha::kWidth, captcha::kHeight, QImage::Format_ARGB32);
    Image4.fill(QColor(0xf2, 0xf2, 0xf2));
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addStretch();
    pictureRow->addWidget(Image2);
    pictureRow->addStretch();
    c1->addLayout(pictureRow);

    Label25 = cardsLabel(Card1, QStringLiteral("Label25"), QString());
    Label25->setAlignment(Qt::AlignCenter);
    c1->addWidget(Label25);
    Edit3 = new QLineEdit(Card1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // Disabled and hidden, the field takes no keyboard input; it only collects the digits that
    // DigitClick appends.
    Edit3->setEnabled(false);
    Edit3->hide();

    auto* keypad = new QGridLayout;
    // Digits 1 to 9 fill three rows by (d - 1) / 3 and (d - 1) % 3: digit 6 gives row 1, column 2.
    // Zero needs its own place, row 3, column 1, because the formula would give it column -1.
    for (int d = 0; d < 10; ++d) {
        auto* key = new ClickLabel(QString::fromLatin1(kCardsDigitNames[d]), QString::number(d), Card1, ClickLabel::Hover::Key);
        key->setAlignment(Qt::AlignCenter);
        key->setMinimumSize(36, 28);
        // d is captured by value, as the loop variable is gone by the time a key is clicked.
        connect(key, &ClickLabel::clicked, this, [this, d] { DigitClick(d); });
        DigitButtons << key;
        // 1 2 3 / 4 5 6 / 7 8 9 / 0
        if (d == 0) keypad->addWidget(key, 3, 1);
        else keypad->addWidget(key, (d - 1) / 3, (d - 1) % 3);
    }
    auto* keypadRow = new QHBoxLayout;
    keypadRow->addStretch();
    keypadRow->addLayout(keypad);
    keypadRow->addStretch();
    c1->addLayout(keypadRow);

    auto* counterRow = new QHBoxLayout;
    Label3 = cardsLabel(Card1, QStringLiteral("Label3"), QString());
    // Shown only from the third captcha on; until then the counter runs unseen.
    Label9 = cardsLabel(Card1, QStringLiteral("Label9"), QStringLiteral("0"), kCardsWaitStyle);
    Label10 = cardsLabel(Card1, QStringLiteral("Label10"), QStringLiteral(" / 3"), kCardsWaitStyle);
    counterRow->addWidget(Label3);
    counterRow->addStretch();
    counterRow->addWidget(Label9);
    counterRow->addWidget(Label10);
    c1->addLayout(counterRow);
    auto* newCaptchaRow = new QHBoxLayout;
    newCaptchaRow->addStretch();
    Label14 = cardsCommand(Card1, newCaptchaRow, QStringLiteral("Image9"), QStringLiteral("Label14"),
                           QStringLiteral("New captcha"), &Image9);
    newCaptchaRow->addStretch();
    c1->addLayout(newCaptchaRow);
    connect(Label14, &ClickLabel::clicked, this, &TLoginCards::NewCaptcha);
    CardPanel->addWidget(Card1);

    // ---- Login card
    Card2 = new QWidget(CardPanel);
    Card2->setObjectName(QStringLiteral("Card2"));
    auto* c2 = new QVBoxLayout(Card2);
    // The window's own margins frame the card.
    c2->setContentsMargins(0, c2->contentsMargins().top(), 0, c2->contentsMargins().bottom());
    // The login and the password: each field framed beside its caption, from
    // the first start on (an empty login field waits for the keyboard).
    auto* fields = new QGridLayout;
    // Not editable, so the current text is either an entry of the list or empty. A new login gets
    // in through LoginTyped.
    ComboBox2 = new QComboBox(Card2);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(false);
    // Teal field, so the (possibly empty) list stands out on the black card.
    ComboBox2->setStyleSheet(QStringLiteral("QComboBox { background-color: #008080; color: white; min-height: 22px; }"
                                            " QComboBox QAbstractItemView { selection-background-color: #008080; }"));
    // The login field: a click opens the remembered logins, or the keyboard
    // while none is remembered; the keyboard picture beside it types a new one.
    ComboBox2->setCursor(Qt::PointingHandCursor);
    ComboBox2->setToolTip(QStringLiteral("Login"));
    // Lets eventFilter below take over mouse clicks while the list is empty.
    ComboBox2->installEventFilter(this);
    Image3 = platform::makePicture(QStringLiteral("Image3"), QString::fromLatin1(platform::symbol::kKeyboard), Card2,
                                   QStringLiteral("Login"));
    Image12 = platform::makePicture(QStringLiteral("Image12"), QString::fromLatin1(platform::symbol::kClear), Card2,
                                    QStringLiteral("Remove"));
    fields->addWidget(cardsLabel(Card2, QStringLiteral("Label31"), QStringLiteral("Login")), 0, 0);
    fields->addWidget(ComboBox2, 0, 1);
    fields->addWidget(Image3, 0, 2);
    fields->addWidget(Image12, 0, 3);

    // The password field: a framed box like the login field; a click on it
    // opens the keyboard as its keyboard picture does.
    auto* passwordField = platform::makeFieldBox(QStringLiteral("Label28"), Card2, QStringLiteral("Password"));
    // Label28 is kept as a plain QLabel for showing the mask; the local pointer keeps the
    // clickable type that the connection further down needs.
    Label28 = passwordField;
    Image5 = platform::makePicture(QStringLiteral("Image5"), QString::fromLatin1(platform::symbol::kKeyboard), Card2,
                                   QStringLiteral("Password"));
    Image7 = platform::makePicture(QStringLiteral("Image7"), QString::fromLatin1(platform::symbol::kBackspace), Card2,
                                   QStringLiteral("Clear"));
    fields->addWidget(cardsLabel(Card2, QStringLiteral("Label29"), QStringLiteral("Password")), 1, 0);
    fields->addWidget(Label28, 1, 1);
    fields->addWidget(Image5, 1, 2);
    fields->addWidget(Image7, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setVerticalSpacing(16);
    c2->addLayout(fields);

    auto* loginCommandRow = new QHBoxLayout;
    loginCommandRow->addStretch();
    Label15 = cardsCommand(Card2, loginCommandRow, QStringLiteral("Image10"), QStringLiteral("Label15"),
                           QStringLiteral("Login"), &Image10);
    Label7 = cardsLabel(Card2, QStringLiteral("Label7"), QStringLiteral("1"), kCardsWaitStyle);
    Label8 = cardsLabel(Card2, QStringLiteral("Label8"), QStringLiteral(" / 3"), kCardsWaitStyle);
    loginCommandRow->addWidget(Label7);
    loginCommandRow->addWidget(Label8);
    loginCommandRow->addStretch();
    c2->addLayout(loginCommandRow);
    Label11 = cardsLabel(Card2, QStringLiteral("Label11"), QString());
    Label11->setAlignment(Qt::AlignCenter);
    c2->addWidget(Label11);

    auto* otherRow = new QHBoxLayout;
    // Three commands, each picture beside its own caption, with room between them.
    otherRow->setSpacing(10);
    otherRow->addStretch(1);
    Label4 = cardsCommand(Card2, otherRow, QStringLiteral("Image11"), QStringLiteral("Label4"),
                          QStringLiteral("New account"), &Image11);
    Label26 = cardsCommand(Card2, otherRow, QStringLiteral("Image6"), QStringLiteral("Label26"),
                           QStringLiteral("Forgot password"), &Image6);
    Label27 = cardsCommand(Card2, otherRow, QStringLiteral("Image13"), QStringLiteral("Label27"),
                           QStringLiteral("Inheritance"), &Image13);
    otherRow->addStretch(1);
    c2->addLayout(otherRow);
    CardPanel->addWidget(Card2);

    connect(Image3, &ClickLabel::clicked, this, [this] {
        LoginTyped(TForm71::Ask(platform::forms().get<TForm71>(), false));
    });
    // An empty answer counts differently in the two fields: PasswordTyped takes it and so clears
    // the held password, while LoginTyped ignores it and keeps the selected login.
    connect(Image5, &ClickLabel::clicked, this, [this] {
        PasswordTyped(TForm71::Ask(platform::forms().get<TForm71>(), true));
    });
    // The click is passed on to Image5, so the password keyboard is opened in one place only.
    connect(passwordField, &ClickLabel::clicked, Image5, &ClickLabel::click);
    connect(Image7, &ClickLabel::clicked, this, &TLoginCards::ClearPassword);
    connect(Image12, &ClickLabel::clicked, this, &TLoginCards::RemoveSelectedLogin);
    connect(Label15, &ClickLabel::clicked, this, [this] { login(); });
    connect(Label4, &ClickLabel::clicked, this, &TLoginCards::NewAccount);
    connect(Label26, &ClickLabel::clicked, this, &TLoginCards::ForgotPassword);
    connect(Label27, &ClickLabel::clicked, this, &TLoginCards::Inheritance);

    // ---- Window
    Label12 = new ClickLabel(QStringLiteral("Label12"), QStringLiteral("Connection failed"), this, ClickLabel::Hover::None);
    Label12->setStyleSheet(kCardsWaitStyle);
    Label12->hide();
    connect(Label12, &ClickLabel::clicked, this, [] { platform::openConnectionAlert(); });
    outer->addWidget(Label12);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // One step of the bar is one second, matching the 1000 ms tick of Timer5.
    ProgressBar1->setRange(0, kLoginSeconds);
    ProgressBar1->setValue(kLoginSeconds);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(6);
    main.setDraggable(ProgressBar1);
    outer->addWidget(ProgressBar1);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch();
    Image8 = platform::makePicture(QStringLiteral("Image8"), QString::fromLatin1(platform::symbol::kExit), this,
                                   QStringLiteral("Exit"));
    exitRow->addWidget(Image8);
    outer->addLayout(exitRow);
    connect(Image8, &ClickLabel::clicked, this, [this] {
        main_.showMinimized();
        main_.close();
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Fires once per start, after 180 * 1000 = 180000 ms.
    Timer1->setSingleShot(true);
    Timer1->setInterval(kLoginSeconds * 1000);
    connect(Timer1, &QTimer::timeout, this, &TLoginCards::Timer1Timer);
    // No interval is set here: startLockout asks the captcha gate for one before each start. The
    // timer repeats, so Timer2Timer has to stop it.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &TLoginCards::Timer2Timer);
    Timer5 = new QTimer(this);
    Timer5->setObjectName(QStringLiteral("Timer5"));
    Timer5->setInterval(1000);
    connect(Timer5, &QTimer::timeout, this, &TLoginCards::Timer5Timer);

    Form9 = new TForm9(main.S, main.Db, &main);
    // Goes through requestClose, so a replaced CloseRequest also covers a close asked for by the
    // code window.
    Form9->CloseProgram = [this] { requestClose(); };
    Form9->ReturnToLogin = [this] { main_.ReturnToLoginWindow(); };

    // The state before the first showing: no login command works until a captcha has been solved.
    setLoginCommandsEnabled(false);
    Label9->hide();
    Label10->hide();
    Label7->hide();
    Label8->hide();
}

// ---------------------------------------------------------------- showing

void TLoginCards::PrepareShowing(ShowStatus status) {
    // After too many attempts nothing is reset and no countdown starts; the cards stay as they
    // are.
    if (status == ShowStatus::TooManyAttempts) return;
    main_.psw.clear();
    Label28->clear();
    Label11->clear();
    Label3->clear();
    Fill_ComboBox2();
    Captcha.reset();
    Tries.reset();
    Label7->setText(QStringLiteral("1"));
    Label9->hide();
    Label10->hide();
    Label7->hide();
    Label8->hide();
    // A lockout left from before would otherwise fire into the new showing, and Timer2Timer would
    // enable the keypad even under maintenance.
    Timer2->stop();
    setLoginCommandsEnabled(false);
    // The answer is kept, because SetLoginControlsVisible needs it again whenever it shows the
    // controls.
    newInvestorsOpen_ = NewInvestors();
    Image11->setVisible(newInvestorsOpen_);
    Label4->setVisible(newInvestorsOpen_);
    StartLoginWindow();
    setKeypadEnabled(status != ShowStatus::Maintenance);
    // Comes last, after the gate has been reset, so this picture is the first one the new count
    // sees.
    ShowCaptcha();
}

// Leaves the countdown alone; starting it again is the work of ResumeLoginWindow. The login
// commands are not enabled here either, so they must have been left enabled by whoever opened the
// other window.
void TLoginCards::ResumeShowing(ShowStatus status) {
    if (status == ShowStatus::TooManyAttempts) return;
    main_.psw.clear();
    Label28->clear();
    Label11->clear();
    if (status == ShowStatus::Maintenance) {
        setKeypadEnabled(false);
        setLoginCommandsEnabled(false);
    }
}

// Timer1 itself is the state, with no separate flag. Being single shot, it turns inactive on
// expiry as well as through StopLoginWindow.
bool TLoginCards::LoginWindowActive() const { return Timer1->isActive(); }

void TLoginCards::SetLoginControlsVisible(bool ok) {
    Label12->setVisible(!ok);
    CardPanel->setVisible(ok);
    // Picture and caption have a visibility of their own, so a restored connection alone must not
    // bring them back: with ok true and registrations closed they stay hidden.
    Image11->setVisible(ok && newInvestorsOpen_);
    Label4->setVisible(ok && newInvestorsOpen_);
}

// Label15 can stand for the whole group, since setLoginCommandsEnabled switches all its members
// together. In the same way the first digit stands for the keypad.
bool TLoginCards::loginCommandsEnabled() const { return Label15->isEnabled(); }
bool TLoginCards::keypadEnabled() const { return !DigitButtons.isEmpty() && DigitButtons.first()->isEnabled(); }

void TLoginCards::setLoginCommandsEnabled(bool on) {
    // The list type is spelled out because the members are of different widget classes, from which
    // the compiler could not deduce a common one. The keyboard, clear and remove pictures are not
    // in the group and stay usable.
    for (QWidget* c : std::initializer_list<QWidget*>{Image10, Label15, Image11, Label4, Image6, Label26, Image13, Label27})
        c->setEnabled(on);
}

void TLoginCards::setKeypadEnabled(bool on) {
    for (auto* d : DigitButtons) d->setEnabled(on);
    // "New captcha" goes off together with the digits, so a running lockout cannot be started over
    // by clicking it again.
    Image9->setEnabled(on);
    Label14->setEnabled(on);
}

// ---------------------------------------------------------------- captcha

void TLoginCards::ShowCaptcha() {
    // Also turns back from the login card, so whoever calls this makes the investor solve a
    // captcha again.
    CardPanel->setCurrentWidget(Card1);
    // The gate moves on first, so that the counter and the value read below belong to the captcha
    // now being shown.
    const login::CaptchaGate::Next next = Captcha.next();
    // The counter reads at most its limit, also while the program closes.
    Label9->setText(QString::number(qMin(Captcha.counter(), kCounterLimit)));
    // From here the labels stay visible, at "3 / 3", until PrepareShowing hides them.
    if (Captcha.counter() == 3) {
        Label9->show();
        Label10->show();
    }
    if (next == login::CaptchaGate::Next::Suspicious) {
        // When Timer2Timer is the caller, the repeating timer is still running at this point. It
        // is stopped before the message so that it cannot tick again while the message is open.
        Timer2->stop();
        platform::ShowInfo(QStringLiteral("Suspicious activity detected. Can not continue."));
        requestClose();
    }
    // The typed digits and their stars are cleared together, so the new picture starts with an
    // empty entry.
    Edit3->clear();
    Label25->clear();
    main_.strCaptcha = Captcha.value();
    Image2->setPixmap(QPixmap::fromImage(captcha::DrawCaptcha(Captcha.value(), Image4)));
}

// There is no confirming key: the entry is checked after each digit, and the digit that completes
// it opens the login card. One star is added per digit, so Label25 always has as many stars as
// Edit3 has digits.
void TLoginCards::DigitClick(int digit) {
    if (digit < 0 || digit > 9) return;
    Edit3->setText(Edit3->text() + QString::number(digit));
    Label25->setText(Label25->text() + QLatin1Char('*'));
    ControlCaptcha();
}

login::CaptchaGate::Check TLoginCards::ControlCaptcha() {
    using Check = login::CaptchaGate::Check;
    // The gate decides and this method only carries out the result on the widgets. A wrong entry
    // keeps its digits, so the next key extends it; only an entry that is too long or a new
    // captcha empties the field.
    const Check result = Captcha.check(Edit3->text(), platform::IsOnline(), main_.registry());
    switch (result) {
    case Check::TooLong:
        Edit3->clear();
        Label25->clear();
        platform::ShowInfo(QStringLiteral("Max 255 characters"));
        break;
    case Check::Empty:
    // Nothing changes on the card here: solved while offline, the captcha does not open the login
    // card.
    case Check::SolvedOffline:
        break;
    case Check::Lockout:
        startLockout();
        setLoginCommandsEnabled(false);
        break;
    case Check::Wrong:
        setLoginCommandsEnabled(false);
        break;
    case Check::Solved:
        // A later tick of Timer2 would call ShowCaptcha and throw the investor back to the captcha
        // card.
        Timer2->stop();
        CardPanel->setCurrentWidget(Card2);
        setLoginCommandsEnabled(true);
        break;
    }
    return result;
}

// Locks the keypad for as long as the gate says at this moment. Timer2Timer ends the wait, and it
// also brings the next captcha.
void TLoginCards::startLockout() {
    setKeypadEnabled(false);
    Timer2->setInterval(Captcha.lockoutMs());
    Label3->setText(QStringLiteral("Wait please"));
    Label3->setStyleSheet(kCardsWaitStyle);
    Timer2->start();
}

// Asking for another picture costs the same wait as a lockout; the new one appears only when
// Timer2 fires.
void TLoginCards::NewCaptcha() { startLockout(); }

// The only way out of a lockout apart from a new showing. The stop is needed because Timer2 would
// otherwise repeat and replace the captcha while it is being typed.
void TLoginCards::Timer2Timer() {
    setKeypadEnabled(true);
    ShowCaptcha();
    Label3->clear();
    Timer2->stop();
}

// ---------------------------------------------------------------- login

login::PasswordStatus TLoginCards::login() {
    // The log-in: the password checked against the stored record, the code mailed.
    const platform::NamedWait wait(platform::WaitFor::Session);
    using login::PasswordStatus;
    // A second click while the first login still runs does nothing.
    if (loggingIn_) return PasswordStatus::Incomplete;
    // Ends without a message or a counted try, and before the running flag is set, so the click
    // can simply be repeated.
    if (main_.Db.CheckConnection() != 1) return PasswordStatus::NoConnection;
    const QString loginText = ComboBox2->currentText();
    if (loginText.isEmpty() || main_.psw.isEmpty()) return PasswordStatus::Incomplete;
    loggingIn_ = true;
    // A shared_ptr calls its deleter even for a null pointer, so the flag is cleared on whichever
    // return below is taken.
    const std::shared_ptr<void> done(nullptr, [this](void*) { loggingIn_ = false; });
    Label11->setText(QStringLiteral("Please wait"));
    // Lets "Please wait" be painted before the check starts. The same events may deliver another
    // click on Login, which the flag set above turns away.
    platform::RunEvents();

    const login::PasswordCheck check = login::CheckPassword(main_.Db, main_.S.DB.Investors, loginText, main_.psw);
    switch (check.status) {
    case PasswordStatus::NoConnection:
    case PasswordStatus::Incomplete:
        Label11->clear();
        return check.status;
    // A failed connection or a blocked investor clears the password but does not use up a try;
    // only failedTry counts.
    case PasswordStatus::Failed:
        Label11->clear();
        ClearPassword();
        platform::ShowError(QStringLiteral("Internet connection failed. Can not login"));
        return check.status;
    case PasswordStatus::Blocked:
        Label11->clear();
        ClearPassword();
        platform::ShowInfo(QStringLiteral("Can not continue. Investor is blocked. More info on Your email"));
        return check.status;
    // An unknown login and a wrong password take the same path, so the message does not tell which
    // of the two was wrong.
    case PasswordStatus::UnknownLogin:
    case PasswordStatus::WrongPassword:
        failedTry(loginText);
        return check.status;
    case PasswordStatus::Accepted:
        break;
    }

    // Disabled while the record loads; both outcomes below enable the commands again.
    setLoginCommandsEnabled(false);
    const login::LoadStatus loaded = login::LoadInvestor(main_.S, main_.Db, loginText, check.matchedExtension);
    if (loaded != login::LoadStatus::Loaded) {
        Label11->clear();
        ClearPassword();
        setLoginCommandsEnabled(true);
        platform::ShowError(QStringLiteral("Internet connection failed. Can not login"));
        return PasswordStatus::Failed;
    }
    // The code window comes up before the mail is sent, so the investor is not left waiting on the
    // login card for the sending.
    showCodeWindow();
    const login::LoginHooks hooks = login::CurrentLoginHooks();
    // Must follow LoadInvestor, as it reads the snapshot just filled. The hook may be unset and is
    // therefore tested first.
    if (hooks.setAutoTradeIndicator) hooks.setAutoTradeIndicator(!main_.S.Investor.snapshot()->AutoTradeDeposit.isEmpty());
    ClearPassword();
    Label11->clear();
    // This window is hidden by now, but ResumeShowing does not enable the commands, so without
    // this line a return from the code window would find them dead.
    setLoginCommandsEnabled(true);
    // A mailer set on the code window takes precedence; otherwise the common sender is used.
    TForm3& sender = Form9->Mailer ? *Form9->Mailer : login::MailSender();
    login::SendLoginCode(main_.S, sender);
    return PasswordStatus::Accepted;
}

void TLoginCards::showCodeWindow() {
    Form9->Label8->clear();
    // The address is held enciphered, so it has to be deciphered before CodeMail gets it for
    // display.
    Form9->Label2->setText(CodeMail(Decipher(main_.S.Investor.snapshot()->Mail)));
    Form9->show();
    platform::RunEvents();
    // Left running, the countdown would end the program while the investor is still entering the
    // code.
    StopLoginWindow();
    main_.hide();
}

// Counts one rejected login. The message comes before the close request, so the investor reads why
// the program ends, and the password is cleared so that the next try must be typed afresh.
void TLoginCards::failedTry(const QString& loginText) {
    activity::UpdateUserActivity(main_.S, main_.Db, loginText, QStringLiteral("false"));
    const login::PasswordTries::After after = Tries.failed();
    // The text is set on each failure but becomes visible only from the last try on; it never
    // reads more than 3.
    Label7->setText(QString::number(qMin(Tries.shown(), kCounterLimit)));
    Label11->clear();
    platform::ShowInfo(QStringLiteral("Incorrect login or password"));
    ClearPassword();
    if (after == login::PasswordTries::After::LastTry) {
        Label7->show();
        Label8->show();
    }
    if (after == login::PasswordTries::After::CloseProgram) requestClose();
}

bool TLoginCards::NewInvestors() { return login::NewInvestorsOpen(main_.Db, main_.S.DB.Info); }

// Refills the list in its stored order and selects the first login. With none remembered the index
// stays -1 and the text empty, which login() answers with Incomplete.
void TLoginCards::Fill_ComboBox2() {
    ComboBox2->clear();
    const QStringList logins = login::RememberedLogins(main_.registry()).list();
    ComboBox2->addItems(logins);
    if (!logins.isEmpty()) ComboBox2->setCurrentIndex(0);
}

bool TLoginCards::eventFilter(QObject* watched, QEvent* e) {
    // With at least one login in the list the combo box handles its own clicks.
    if (watched != ComboBox2 || ComboBox2->count() != 0) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;  // no empty list pops up
    case QEvent::MouseButtonRelease:
        // Acts like a button: only a left release inside the field opens the keyboard, so dragging
        // off before letting go cancels the click.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && ComboBox2->rect().contains(
                static_cast<QMouseEvent*>(e)->position().toPoint()))
            Image3->click();
        return true;
    default:
        return QWidget::eventFilter(watched, e);
    }
}

void TLoginCards::InsertLoginToRegister(const QString& loginText) {
    login::RememberedLogins(main_.registry()).add(loginText);
}

void TLoginCards::LoginTyped(const QString& loginText) {
    if (loginText.isEmpty()) return;
    // Case matters: "Abc" and "abc" are two entries. A login already in the list is selected
    // instead of being added twice.
    int at = ComboBox2->findText(loginText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        ComboBox2->addItem(loginText);
        at = ComboBox2->count() - 1;
    }
    ComboBox2->setCurrentIndex(at);
    // Remembered as soon as it is typed, before a password has been checked; RemoveSelectedLogin
    // takes a mistyped one out again.
    InsertLoginToRegister(loginText);
}

void TLoginCards::PasswordTyped(const QString& password) {
    main_.psw = password;
    Label28->setText(password.isEmpty() ? QString() : kCardsPasswordMark);
}

// Password and mask are emptied together, so the field never shows a mask for a password that is
// gone.
void TLoginCards::ClearPassword() {
    main_.psw.clear();
    Label28->clear();
}

void TLoginCards::RemoveSelectedLogin() {
    const int index = ComboBox2->currentIndex();
    // The index is -1 when the list is empty.
    if (index < 0) return;
    // The combo index is used as the position in the stored list, so both must keep the same
    // order. The refill then shows what is left.
    login::RememberedLogins(main_.registry()).removeAt(index);
    Fill_ComboBox2();
}

void TLoginCards::NewAccount() {
    if (main_.Db.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Database server is currently offline. Please, try again later"));
        return;
    }
    const login::LoginHooks hooks = login::CurrentLoginHooks();
    if (!hooks.openPolicy) return;
    // What the registration logs names the one registering once he is
    // known, never the investor logged in before.
    activity::LogUnder(main_.S);
    // The countdown runs while the policy is read; a registration that
    // shows nothing leaves the investor on this window, its countdown going.
    if (!hooks.openPolicy()) return;
    // Reached only when the registration did open something; until then both the window and its
    // countdown were left alone.
    StopLoginWindow();
    main_.hide();
}

void TLoginCards::ForgotPassword() {
    const login::LoginHooks hooks = login::CurrentLoginHooks();
    if (!hooks.openRecovery) return;   // no recovery window in this build
    // What the recovery logs names the one recovering once he is known.
    activity::LogUnder(main_.S);
    // Unlike NewAccount, the countdown stops before the window opens, so it cannot expire
    // meanwhile. If nothing opened, it starts again with the full 180 seconds, not with the rest.
    StopLoginWindow();
    if (hooks.openRecovery()) main_.hide();
    else ResumeLoginWindow();
}

void TLoginCards::Inheritance() {
    const login::LoginHooks hooks = login::CurrentLoginHooks();
    if (!hooks.openInheritance) return;
    // Same order as in ForgotPassword: stop first, then either hide or start the countdown anew.
    StopLoginWindow();
    if (hooks.openInheritance()) main_.hide();
    else ResumeLoginWindow();
}

// ---------------------------------------------------------------- login window

void TLoginCards::StartLoginWindow() {
    // Starting a running timer restarts it, so a repeated call gives the full time again. Timer1
    // decides the expiry; Timer5 only moves the bar.
    Timer1->start(kLoginSeconds * 1000);
    ProgressBar1->setStyleSheet(kCardsBarStyle);
    ProgressBar1->setValue(kLoginSeconds);
    Timer5->start();
}

// The bar keeps its last value; StartLoginWindow fills it again.
void TLoginCards::StopLoginWindow() {
    Timer1->stop();
    Timer5->stop();
}

void TLoginCards::ResumeLoginWindow() {
    // The bar follows the restarted window.
    StartLoginWindow();
}

void TLoginCards::Timer1Timer() {
    // A replaced ExitStep may return, and the bar must not go on ticking then.
    Timer5->stop();
    exitStep();
}

void TLoginCards::Timer5Timer() {
    // Stops at 1: from 180 the bar gets there after 179 ticks and then waits for Timer1, so it
    // never looks empty while the window still runs.
    if (ProgressBar1->value() > 1) ProgressBar1->setValue(ProgressBar1->value() - 1);
}

void TLoginCards::requestClose() {
    if (CloseRequest) {
        CloseRequest();
        return;
    }
    // The close is queued, so the caller, such as ShowCaptcha or failedTry, finishes before the
    // window handles it. With main_ as context the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, &main_, [m = &main_] { m->close(); });
}

void TLoginCards::exitStep() {
    if (ExitStep) {
        ExitStep();
        return;
    }
    // Set before EndProgram, so that it already holds when the ending begins.
    main_.S.setCanStart(false);
    platform::EndProgram(0);
}
