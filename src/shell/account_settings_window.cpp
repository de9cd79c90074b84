/*
 * Shows the account options in one window: a side menu and a stack of pages, with Select_Frame
 * bringing a page to the front. A password change goes from the check page through a background
 * read to decideCurrentPasswords, which opens the new-passwords page and leaves the compared
 * credentials in checked_ for UpdatePassword. Page reads run on connections of their own and
 * return to the window through a second lambda, while writes are called directly from the command
 * handlers. The shared investor record takes new passwords or a new photo only after the write
 * reports Stored. The identity verification pages come from a registered factory and are built
 * when first needed.
 */
#include "shell/account_settings_window.h"
#include "platform/named_waits.h"
#include "platform/version.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "platform/seams.h"
#include "shell/camera_test.h"
#include "shell/login_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStackedWidget>

namespace settings_ui {

// Registered by the composition root, checked with the program.
platform::Link<SettingsVerificationPages(QWidget*, std::function<void(const QString&)>)> verificationPagesFactory{
    "settings", "verificationPagesFactory"};
auto& factory() { return verificationPagesFactory; }

const QString kPageColour = QStringLiteral("background-color: rgb(36, 41, 48);");
const QString kMaxChars = QStringLiteral("Max 255 characters");

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    // Labels that nothing looks up by name are made with an empty one and get no object name.
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

QLabel* titleLabel(QWidget* parent, const QString& text) {
    QLabel* l = makeLabel(parent, {}, text);
    l->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    return l;
}

// A field that only the on-screen keyboard fills, with its keyboard and clear keys.
QLineEdit* addFieldRow(QWidget* page, QGridLayout* grid, int row, const QString& caption, const QString& name,
                       bool masked, platform::ClickLabel** keyOut) {
    grid->addWidget(makeLabel(page, {}, caption), row, 0);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(name);
    // Read-only and without focus, the field takes nothing from the physical keyboard. setText and
    // clear still work from code and still emit textChanged, which the checks rely on.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    grid->addWidget(edit, row, 1);
    // The key names derive from the field's: "Edit1" gives "Edit1Keyboard" and "Edit1Clear". The
    // clear key is wired up here; the keyboard key goes back through keyOut for the window to
    // connect.
    auto* key = platform::makePicture(name + QStringLiteral("Keyboard"), QString::fromLatin1(platform::symbol::kKeyboard),
                                      page, QStringLiteral("Keyboard"));
    auto* clear = platform::makePicture(name + QStringLiteral("Clear"), QString::fromLatin1(platform::symbol::kClear),
                                        page, QStringLiteral("Clear"));
    QObject::connect(clear, &platform::ClickLabel::clicked, edit, &QLineEdit::clear);
    grid->addWidget(key, row, 2);
    grid->addWidget(clear, row, 3);
    *keyOut = key;
    return edit;
}

} // namespace settings_ui


// The factory has to be set before the verification pages are first needed: once
// ensureVerificationPages has built them, a later factory is not asked.
void SetVerificationPagesFactory(VerificationPagesFactory f) { settings_ui::factory() = std::move(f); }
bool HasVerificationPagesFactory() { return static_cast<bool>(settings_ui::factory()); }

// ---------------------------------------------------------------- pages

TFrame8::TFrame8(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frame81"));
    auto* row = new QHBoxLayout(this);
    auto* text = new QVBoxLayout;
    text->addWidget(settings_ui::titleLabel(this, QStringLiteral("Profile")));
    // InvestorDetails fills these seven labels from an array in a fixed order, so a change in
    // their number must be made in both loops.
    for (int i = 0; i < 7; ++i) {
        Lines[i] = settings_ui::makeLabel(this, QStringLiteral("Label%1").arg(i + 1));
        text->addWidget(Lines[i]);
    }
    text->addSpacing(8);
    text->addWidget(settings_ui::makeLabel(this, {}, QStringLiteral("Referal Code")));
    auto* code = new QHBoxLayout;
    ReferalCode = settings_ui::makeLabel(this, QStringLiteral("Label10"), QStringLiteral("N/A"));
    ReferalCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code->addWidget(ReferalCode);
    CopyCode = platform::makeMenuEntry(this, QStringLiteral("Image3"), QStringLiteral("Label11"),
                                       QStringLiteral("Copy referal code"), code);
    // Hidden until CopyReferalCode shows it; InvestorDetails hides it again each time the profile
    // is opened.
    auto* copied = new platform::IconLabel(QStringLiteral("Image9"), QString(), this);
    copied->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
    CopyConfirmation = copied;
    CopyConfirmation->hide();
    code->addWidget(CopyConfirmation);
    code->addStretch(1);
    text->addLayout(code);
    text->addStretch(1);
    row->addLayout(text, 1);
    auto* photo = new QVBoxLayout;
    Photo = settings_ui::makeLabel(this, QStringLiteral("Image1"));
    // The fixed size gives showPhoto a known target to scale to, even before the layout has run.
    Photo->setFixedSize(160, 160);
    Photo->setAlignment(Qt::AlignCenter);
    Photo->setStyleSheet(QStringLiteral("border: 1px solid gray;"));
    photo->addWidget(Photo);
    auto* commands = new QHBoxLayout;
    NewPhoto = platform::makeMenuEntry(this, QStringLiteral("Image5"), QStringLiteral("Label12"),
                                       QStringLiteral("New photo"), commands);
    photo->addLayout(commands);
    auto* commands2 = new QHBoxLayout;
    Update = platform::makeMenuEntry(this, QStringLiteral("Image6"), QStringLiteral("Label13"), QStringLiteral("Update"),
                                     commands2);
    Cancel = platform::makeMenuEntry(this, QStringLiteral("Image7"), QStringLiteral("Label14"), QStringLiteral("Cancel"),
                                     commands2);
    photo->addLayout(commands2);
    photo->addStretch(1);
    row->addLayout(photo);
}

// ShownPhoto keeps the image at full size while the label gets a scaled copy: 800 x 400 becomes
// 160 x 80 in the 160 x 160 box. A null image, which is also what QImage gives for a file it can't
// load, shows "No photo".
void TFrame8::showPhoto(const QImage& image) {
    ShownPhoto = image;
    if (image.isNull()) {
        Photo->setPixmap({});
        Photo->setText(QStringLiteral("No photo"));
        return;
    }
    Photo->setPixmap(QPixmap::fromImage(image.scaled(Photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// TForm7::build depends on this column's order: it inserts the field grid at index 2, after the
// title and subtitle, and moves Memo1 into that grid. An item added above Memo1 would shift that
// place.
TFrame12::TFrame12(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frame121"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(settings_ui::titleLabel(this, QStringLiteral("Type current passwords")));
    column->addWidget(settings_ui::makeLabel(this, {}, QStringLiteral("and security answer")));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFixedHeight(54);
    column->addWidget(Memo1);
    column->addStretch(1);
}

// Only the headings and the stretch are made here. TForm7::build inserts the field grid at index 2
// and the command row at index 3, so both land between the subtitle and the stretch.
TFrame13::TFrame13(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frame131"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(settings_ui::titleLabel(this, QStringLiteral("Type new passwords")));
    column->addWidget(settings_ui::makeLabel(this, {}, QStringLiteral("security question and answer")));
    column->addStretch(1);
}

TFrame70::TFrame70(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frame701"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(settings_ui::titleLabel(this, QStringLiteral("PIN")));
    column->addWidget(settings_ui::makeLabel(this, {}, QStringLiteral("PIN is used in Quillmont multi device application")));
    column->addWidget(settings_ui::makeLabel(this, {}, QStringLiteral("for fast access information in read only mode")));
    // Whether this line is shown follows from the read that ChangePIN starts; UpdatePin hides it
    // after a successful write.
    NoPinLabel = settings_ui::makeLabel(this, QStringLiteral("Label5"), QStringLiteral("You have no PIN"));
    NoPinLabel->setStyleSheet(QStringLiteral("color: #ffd34d;"));
    column->addWidget(NoPinLabel);
    column->addWidget(settings_ui::makeLabel(this, {}, QStringLiteral("New PIN")));
    auto* field = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    // Only the digit keys and the clear key fill this field; TForm7::build connects them.
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    field->addWidget(Edit1, 1);
    ClearKey = platform::makePicture(QStringLiteral("Image2"), QString::fromLatin1(platform::symbol::kClear), this,
                                     QStringLiteral("Clear"));
    field->addWidget(ClearKey);
    column->addLayout(field);
    auto* pad = new QGridLayout;
    for (int d = 0; d < 10; ++d) {
        auto* key = new platform::ClickLabel(QStringLiteral("Digit%1").arg(d), QString::number(d), this,
                                             platform::ClickLabel::Hover::Key);
        key->setAlignment(Qt::AlignCenter);
        key->setMinimumSize(32, 28);
        Digits.append(key);
        // Digits 1 to 9 come first and 0 last, five to a row: 1 gets slot 0 (row 0, column 0), 6
        // gets slot 5 (row 1, column 0) and 0 gets slot 9 (row 1, column 4). In Digits the index
        // still equals the digit.
        const int slot = d == 0 ? 9 : d - 1;
        pad->addWidget(key, slot / 5, slot % 5);
    }
    column->addLayout(pad);
    auto* commands = new QHBoxLayout;
    Update = platform::makeMenuEntry(this, QStringLiteral("Image28"), QStringLiteral("Label28"), QStringLiteral("Update"),
                                     commands);
    commands->addStretch(1);
    column->addLayout(commands);
    column->addStretch(1);
}

TFrame32::TFrame32(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Frame321"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(settings_ui::titleLabel(this, QStringLiteral("About Quillmont")));
    QLabel* text = settings_ui::makeLabel(this, {},
                             QStringLiteral("Quillmont investor client\n\nThe desktop client of the Quillmont managed "
                                            "cryptocurrency investment service."));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(settings_ui::makeLabel(this, {}, QStringLiteral("Version :")));
    // The version is asked for once, when the page is built.
    Label9 = settings_ui::makeLabel(this, QStringLiteral("Label9"), platform::RunningVersion());
    versionRow->addWidget(Label9);
    versionRow->addStretch(1);
    column->addLayout(versionRow);
    column->addStretch(1);
}

// ---------------------------------------------------------------- window

TForm7::TForm7(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form7"), parent), state_(state), database_(database) {
    setWindowTitle(caption());
    setClientSize(860, 520);
    // The keyboard and the file dialog are held as callables, so they can be replaced from outside
    // without opening real dialogs. Both are tested before use, and an empty one turns its command
    // into nothing.
    keyboard = [](bool isPasswd) { return TForm71::Ask(platform::forms().get<TForm71>(), isPasswd); };
    choosePhotoFile = [this] {
        return platform::ChooseFile(platform::FileChoice::Open, QStringLiteral("New photo"),
                                    QStringLiteral("All (*.jpg *.jpeg *.png);;Portable Network Graphics "
                                                   "(*.png);;JPEG Image File (*.jpeg *.jpg)"));
    };
    // Must run before the readers below are made, since they are given Frame121 and Frame701,
    // which build creates.
    build();
    questionRead_ = new workers::WindowRead(Frame121, {170, QStringLiteral("Form7.TQuestionRead.Execute")}, &database_);
    questionRead_->setState(&state_);
    pinRead_ = new workers::WindowRead(Frame701, {171, QStringLiteral("Form7.TPinRead.Execute")}, &database_);
    pinRead_->setState(&state_);
    // The password comparison has a reader separate from the question's, though both belong to the
    // check page: dropping or restarting the comparison while typing must not cancel the question
    // still being read.
    passwordsRead_ = new workers::WindowRead(Frame121, {191, QStringLiteral("Form7.TPasswordsRead.Execute")}, &database_);
    passwordsRead_->setState(&state_);
}

// Covers a window destroyed without being closed first; closeEvent does the same for a normal
// close. The pages still exist here, because child widgets are deleted only after this body has
// run.
TForm7::~TForm7() { camerasOff(); }

// The callable is looked up at the click, not when the field is built, so a replacement set later
// takes effect. Its result replaces the whole text of the field, and on the check page that change
// starts the comparison.
QLineEdit* TForm7::keyboardField(QWidget* page, QGridLayout* grid, int row, const QString& caption, const QString& name,
                                 bool masked) {
    platform::ClickLabel* key = nullptr;
    QLineEdit* edit = settings_ui::addFieldRow(page, grid, row, caption, name, masked, &key);
    connect(key, &platform::ClickLabel::clicked, this, [this, edit] {
        if (keyboard) edit->setText(keyboard(true));
    });
    return edit;
}

void TForm7::build() {
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(8, 8, 8, 8);
    auto* menu = new QVBoxLayout;
    menu->setSpacing(6);
    QLabel* title = settings_ui::titleLabel(body(), QStringLiteral("Options"));
    setDraggable(title);
    menu->addWidget(title);
    // Without `into` the entry gets a line of its own in the menu. With it the caller owns the
    // line and adds it to the menu itself, which lets the identity entry carry its status icons
    // beside the caption.
    auto entry = [&](const QString& n, const QString& text, QBoxLayout* into = nullptr) {
        QBoxLayout* line = into ? into : new QHBoxLayout;
        platform::MenuEntry e = platform::makeMenuEntry(body(), QStringLiteral("MenuImage") + n,
                                                        QStringLiteral("Label") + n, text, line);
        if (!into) {
            // The cast holds because a line made in this lambda is always a QHBoxLayout.
            static_cast<QHBoxLayout*>(line)->addStretch(1);
            menu->addLayout(line);
        }
        return e;
    };
    Profile = entry(QStringLiteral("9"), QStringLiteral("Profile"));
    ChangePinEntry = entry(QStringLiteral("8"), QStringLiteral("Change PIN code"));
    ChangePasswordEntry = entry(QStringLiteral("7"), QStringLiteral("Change password"));
    auto* identity = new QHBoxLayout;
    IdentityEntry = entry(QStringLiteral("3"), QStringLiteral("Identity verification"), identity);
    // FormShow shows at most one of the three status icons, by the verification state; for a state
    // of Other none is visible.
    Image12 = platform::makeWarningIcon(QStringLiteral("Image12"), body(), QStringLiteral("Verify account"));
    Image4 = platform::makePicture(QStringLiteral("Image4"), QString::fromLatin1(platform::symbol::kConfirmed), body(),
                                   QStringLiteral("Verify account"), 20);
    Image4->hide();
    Image17 = platform::makePicture(QStringLiteral("Image17"), QString::fromLatin1(platform::symbol::kWaiting), body(),
                                    QStringLiteral("Verify account"), 20);
    Image17->hide();
    identity->addWidget(Image12);
    identity->addWidget(Image4);
    identity->addWidget(Image17);
    identity->addStretch(1);
    menu->addLayout(identity);
    CameraEntry = entry(QStringLiteral("1"), QStringLiteral("Camera test"));
    AboutEntry = entry(QStringLiteral("2"), QStringLiteral("About Quillmont"));
    menu->addStretch(1);
    CloseEntry = entry(QStringLiteral("4"), QStringLiteral("Close"));
    row->addLayout(menu);

    Pages = new QStackedWidget(body());
    Pages->setObjectName(QStringLiteral("Pages"));
    // Index 0 stays an empty page. Select_Frame goes there first and remains there when the asked
    // page doesn't exist.
    Pages->addWidget(new QWidget(Pages));  // nothing in front
    Frame81 = new TFrame8(Pages);
    Frame121 = new TFrame12(Pages);
    Frame131 = new TFrame13(Pages);
    Frame701 = new TFrame70(Pages);
    Frame321 = new TFrame32(Pages);
    Frame1672 = new CameraTestView(Pages);
    Frame1672->setObjectName(QStringLiteral("Frame1672"));
    // These names are the keys Select_Frame looks up, so renaming one here means changing the
    // callers' strings too. The verification pages join the same map later.
    const std::pair<const char*, QWidget*> own[] = {{"frame81", Frame81},   {"frame121", Frame121},
                                                    {"frame131", Frame131}, {"frame701", Frame701},
                                                    {"frame321", Frame321}, {"frame1672", Frame1672}};
    for (const auto& [name, page] : own) {
        Pages->addWidget(page);
        byName_.insert(QString::fromLatin1(name), page);
    }
    row->addWidget(Pages, 1);

    // Check page fields.
    {
        auto* grid = new QGridLayout;
        // Object names such as "Edit1" repeat on several pages, so a lookup by name has to start
        // from the page and not from the window.
        Frame121->Edit1 = keyboardField(Frame121, grid, 0, QStringLiteral("Primary password"), QStringLiteral("Edit1"), true);
        Frame121->Edit2 =
            keyboardField(Frame121, grid, 1, QStringLiteral("Secondary password"), QStringLiteral("Edit2"), true);
        grid->addWidget(settings_ui::makeLabel(Frame121, {}, QStringLiteral("Security question")), 2, 0);
        Frame121->Edit3 = keyboardField(Frame121, grid, 3, QStringLiteral("Security answer"), QStringLiteral("Edit3"), true);
        grid->addWidget(settings_ui::makeLabel(Frame121, {}, QStringLiteral("not case sensitive")), 4, 1);
        auto* column = static_cast<QVBoxLayout*>(Frame121->layout());
        // Index 2 is the place after the title and subtitle that TFrame12's constructor added.
        column->insertLayout(2, grid);
        // The question box sits between the secondary password and the answer.
        column->removeWidget(Frame121->Memo1);
        grid->addWidget(Frame121->Memo1, 2, 1);
        // Connected once all three fields exist, because the check reads all of them whichever one
        // changed.
        for (QLineEdit* e : {Frame121->Edit1, Frame121->Edit2, Frame121->Edit3})
            connect(e, &QLineEdit::textChanged, this, [this, e] { fieldChanged(e); });
    }
    // New-passwords page fields.
    {
        auto* grid = new QGridLayout;
        Frame131->Edit1 = keyboardField(Frame131, grid, 0, QStringLiteral("Primary password"), QStringLiteral("Edit1"), true);
        Frame131->Edit2 = keyboardField(Frame131, grid, 1, QStringLiteral("Retype"), QStringLiteral("Edit2"), true);
        Frame131->Edit3 =
            keyboardField(Frame131, grid, 2, QStringLiteral("Secondary password"), QStringLiteral("Edit3"), true);
        Frame131->Edit4 = keyboardField(Frame131, grid, 3, QStringLiteral("Retype"), QStringLiteral("Edit4"), true);
        // Question and answer are shown in plain and have no retype field; only the two passwords
        // are compared with a second typing.
        Frame131->Edit5 = keyboardField(Frame131, grid, 4, QStringLiteral("Question"), QStringLiteral("Edit5"), false);
        Frame131->Edit6 = keyboardField(Frame131, grid, 5, QStringLiteral("Answer"), QStringLiteral("Edit6"), false);
        grid->addWidget(settings_ui::makeLabel(Frame131, {}, QStringLiteral("not case sensitive")), 6, 1);
        auto* column = static_cast<QVBoxLayout*>(Frame131->layout());
        column->insertLayout(2, grid);
        auto* commands = new QHBoxLayout;
        Frame131->ChangePassword = platform::makeMenuEntry(Frame131, QStringLiteral("Image20"), QStringLiteral("Label20"),
                                                           QStringLiteral("Change password"), commands);
        commands->addStretch(1);
        column->insertLayout(3, commands);
        connect(Frame131->ChangePassword.caption, &platform::ClickLabel::clicked, this, [this] { UpdatePassword(); });
    }
    // PIN page.
    for (platform::ClickLabel* d : Frame701->Digits)
        connect(d, &platform::ClickLabel::clicked, this, [this, d] { Frame701->Edit1->setText(Frame701->Edit1->text() + d->text()); });
    connect(Frame701->ClearKey, &platform::ClickLabel::clicked, Frame701->Edit1, &QLineEdit::clear);
    // Clearing emits textChanged again, but the nested call sees size 0 and ends there. The limit
    // is met at 255 characters; the 256th digit empties the whole field instead of being cut off.
    connect(Frame701->Edit1, &QLineEdit::textChanged, this, [this] {
        if (Frame701->Edit1->text().size() > account_settings::kMaxFieldLength) {
            Frame701->Edit1->clear();
            platform::ShowInfo(settings_ui::kMaxChars);
        }
    });
    connect(Frame701->Update.caption, &platform::ClickLabel::clicked, this, [this] { UpdatePin(); });
    // Profile page.
    connect(Frame81->NewPhoto.caption, &platform::ClickLabel::clicked, this, &TForm7::OpenProfilePhoto);
    connect(Frame81->Update.caption, &platform::ClickLabel::clicked, this, [this] { UploadProfilePhoto(); });
    connect(Frame81->Cancel.caption, &platform::ClickLabel::clicked, this, &TForm7::CancelProfilePhoto);
    connect(Frame81->CopyCode.caption, &platform::ClickLabel::clicked, this, &TForm7::CopyReferalCode);

    // Side menu.
    const std::pair<platform::MenuEntry*, void (TForm7::*)()> commands[] = {
        {&Profile, &TForm7::Label9Click},       {&ChangePinEntry, &TForm7::Label8Click},
        {&ChangePasswordEntry, &TForm7::Label7Click}, {&IdentityEntry, &TForm7::Label3Click},
        {&CameraEntry, &TForm7::Label1Click},   {&AboutEntry, &TForm7::Label2Click},
        {&CloseEntry, &TForm7::Label4Click}};
    // An entry's icon passes its click to the caption.
    for (const auto& [e, handler] : commands) connect(e->caption, &platform::ClickLabel::clicked, this, handler);
    // A status icon only explains the state; the caption beside it is what runs Label3Click.
    connect(Image12, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Please send verification request")); });
    connect(Image4, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Identity verificated. No further action required")); });
    connect(Image17, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Your verification request has been send. Please wait")); });
    setClosePredicate([] { return true; });
}

// ---------------------------------------------------------------- helpers

bool TForm7::guard() { return database_.CheckConnection() == 1; }

// The toolbar window is looked up by name at each call, so this window also works when no toolbar
// exists. Icon and caption are switched together to keep them in the same state.
void TForm7::setQuestionnaireEntry(bool enabled) {
    QWidget* toolbar = platform::forms().byName(QStringLiteral("Form141"));
    if (!toolbar) return;
    for (const char* name : {"Image17", "Label22"})
        if (auto* w = toolbar->findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(enabled);
}

void TForm7::ensureVerificationPages() {
    // Without a factory the flag stays false, so a later call can still build the pages once one
    // is registered.
    if (verificationLoaded_ || !settings_ui::factory()) return;
    // Set before the factory runs: the callback it receives leads to Select_Frame and so back
    // here, and the flag keeps such a nested call from building the pages twice.
    verificationLoaded_ = true;
    verification_ = std::make_unique<SettingsVerificationPages>(this, "verification");
    *verification_ = settings_ui::factory()(Pages, [this](const QString& frame) { Select_Frame(frame); });
    for (auto it = verification_->pages.cbegin(); it != verification_->pages.cend(); ++it) {
        // Null pages are skipped, and a name already in the map keeps its first page, so the
        // factory can't replace one of the window's own pages.
        if (!it.value() || byName_.contains(it.key())) continue;
        Pages->addWidget(it.value());
        byName_.insert(it.key(), it.value());
    }
}

// Stops the test page's camera and, once the verification pages exist, theirs as well. The hook
// may be unset, hence the test before the call.
void TForm7::camerasOff() {
    if (Frame1672) Frame1672->Stop();
    if (verification_ && verification_->cameraOff) verification_->cameraOff();
}

void TForm7::fieldChanged(QLineEdit* field) {
    if (field->text().size() > account_settings::kMaxFieldLength) {
        field->clear();  // runs the check again with the emptied field
        platform::ShowInfo(settings_ui::kMaxChars);
        // Returning here avoids a second check, since the nested call made by clear has already
        // run ControlCurrentPasswords.
        return;
    }
    ControlCurrentPasswords();
}

// ---------------------------------------------------------------- pages

QString TForm7::currentFrame() const { return current_; }

// The stack goes blank and current_ empties before the lookup, so an unknown name leaves an empty
// page rather than the previous one. Cameras are not stopped here; the menu handlers call
// camerasOff before they come here.
void TForm7::Select_Frame(const QString& frame) {
    Pages->setCurrentIndex(0);
    current_.clear();
    static const QStringList verificationNames = {QStringLiteral("frame231"), QStringLiteral("frame651"),
                                                  QStringLiteral("frame261"), QStringLiteral("frame1661"),
                                                  QStringLiteral("frame1671")};
    // The pages must be built before the lookup, because they enter byName_ only then.
    if (verificationNames.contains(frame)) ensureVerificationPages();
    QWidget* page = byName_.value(frame);
    if (!page) return;
    if (frame == QLatin1String("frame1672")) {
        platform::logActivity(QStringLiteral("Verification - Camera window opened"));
        Frame1672->Start();
    } else if (verificationNames.contains(frame) && verification_ && verification_->beforeFront) {
        verification_->beforeFront(frame);
    }
    Pages->setCurrentWidget(page);
    // Set before afterFront runs, so that hook sees the new page as the current one, while
    // beforeFront still finds no current page.
    current_ = frame;
    if (verificationNames.contains(frame) && verification_ && verification_->afterFront)
        verification_->afterFront(frame);
}

void TForm7::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Running FormShow then would throw the investor back to the profile and drop a
    // finished password check.
    if (!e->spontaneous()) FormShow();
}

void TForm7::closeEvent(QCloseEvent* e) {
    camerasOff();
    platform::WindowBase::closeEvent(e);
}

void TForm7::FormShow() {
    if (QWidget* hub = platform::forms().byName(QStringLiteral("Form73"))) platform::PlaceOnPosition(this, hub);
    platform::logActivity(QStringLiteral("Open Options window"));
    checked_.reset();  // a showing starts on the profile: no check carries over
    // Switched off first and on again only for a Verified state, so an entry enabled at an earlier
    // showing does not stay enabled.
    setQuestionnaireEntry(false);
    const auto investor = state_.Investor.snapshot();
    const auto v = account_settings::VerificationOf(investor->IsVerified, state_.sc.snapshot()->TR);
    Image12->setVisible(v == account_settings::Verification::Request);
    Image4->setVisible(v == account_settings::Verification::Verified);
    Image17->setVisible(v == account_settings::Verification::Waiting);
    if (v == account_settings::Verification::Verified) setQuestionnaireEntry(true);
    InvestorDetails();
}

// Fills the page from the record in memory without reading the database. It runs at each showing,
// for the Profile entry, and after a password change to leave the new-passwords page.
void TForm7::InvestorDetails() {
    platform::logActivity(QStringLiteral("Open investor profile details"));
    Frame81->setStyleSheet(settings_ui::kPageColour);
    Frame81->CopyConfirmation->hide();
    const auto investor = state_.Investor.snapshot();
    const account_settings::ProfileLines p = account_settings::ProfileFor(*investor);
    // The order must match the label order on the page: two name lines, login, mail, mobile,
    // address, country.
    const QString lines[7] = {p.line1, p.line2, p.login, p.mail, p.mobile, p.address, p.country};
    for (int i = 0; i < 7; ++i) Frame81->Lines[i]->setText(lines[i]);
    Frame81->ReferalCode->setText(p.referralCode);
    Frame81->showPhoto(investor->ProfilePhoto);
    Select_Frame(QStringLiteral("frame81"));
}

// Only previews the chosen file; UploadProfilePhoto stores it. A cancelled dialog gives an empty
// path and leaves the earlier choice and preview untouched.
void TForm7::OpenProfilePhoto() {
    if (!guard() || !choosePhotoFile) return;
    const QString path = choosePhotoFile();
    if (path.isEmpty()) return;
    Frame81->ProfilePhotoPath = path;
    Frame81->showPhoto(QImage(path));
}

account_settings::PhotoStatus TForm7::UploadProfilePhoto() {
    using account_settings::PhotoStatus;
    // Limit and login are read at the moment of the command, and the same limit goes into the
    // message, so the text names the value that was applied.
    const Decimal limit = state_.Options.snapshot()->MaxFileSize;
    const QString login = state_.Investor.snapshot()->login;
    const PhotoStatus status = account_settings::UploadPhoto(database_, login, Frame81->ProfilePhotoPath, limit);
    const QString message = account_settings::PhotoMessage(status, limit);
    if (status != PhotoStatus::Stored) {
        platform::ShowError(message);
        return status;
    }
    // The file is loaded again for the label and the record. This happens only after Stored, so a
    // refused upload never changes the investor's picture in memory.
    const QImage uploaded(Frame81->ProfilePhotoPath);
    Frame81->showPhoto(uploaded);
    state_.Investor.update([&](RInvestor& i) { i.ProfilePhoto = uploaded; });
    platform::ShowInfo(message);
    return status;
}

// Returns the preview to the picture in the shared record, which is the one loaded or last
// uploaded.
void TForm7::CancelProfilePhoto() { Frame81->showPhoto(state_.Investor.snapshot()->ProfilePhoto); }

void TForm7::CopyReferalCode() {
    if (QClipboard* c = QApplication::clipboard()) c->setText(Frame81->ReferalCode->text());
    Frame81->CopyConfirmation->show();
}

void TForm7::ChangePasswords() {
    platform::logActivity(QStringLiteral("Change investor password"));
    showCheckPage();
}

// Serves both the first opening and the return after a Changed status. Resetting checked_ first
// means that new passwords can't be stored until a fresh comparison has succeeded.
void TForm7::showCheckPage() {
    checked_.reset();
    {
        // Emptying the fields checks nothing.
        const QSignalBlocker b2(Frame121->Edit2), b3(Frame121->Edit3);
        Frame121->Edit2->clear();
        Frame121->Edit3->clear();
    }
    // Emptied before the read starts, so a question from an earlier opening isn't shown while the
    // current one is on its way.
    Frame121->Memo1->clear();
    Select_Frame(QStringLiteral("frame121"));
    Frame121->setStyleSheet(settings_ui::kPageColour);
    // The question as stored now (another client of the investor may have
    // changed it), read off the window thread; the check itself reads the
    // credentials again.
    using account_settings::WriteStatus;
    // The login is copied here, before the work starts, and the worker opens a connection of its
    // own. Only the second lambda touches widgets. The answer starts as NoConnection, which
    // ReadCredentials also returns when the new connection is null.
    questionRead_->start<std::pair<WriteStatus, investor::Credentials>>(
        [database = &database_, login = state_.Investor.snapshot()->login] {
            std::pair<WriteStatus, investor::Credentials> answer{WriteStatus::NoConnection, {}};
            answer.first = account_settings::ReadCredentials(database->NewConnection(), login, answer.second);
            return answer;
        },
        [this](std::pair<WriteStatus, investor::Credentials>& answer) {
            const bool read = answer.first == WriteStatus::Stored;
            // After a failed read the box stays empty, and the error message tells this apart from
            // an account without a question.
            Frame121->Memo1->setPlainText(read ? Decipher(answer.second.c30) : QString());
            if (!read)
                platform::ShowError(account_settings::FailureMessage(answer.first, QStringLiteral("read the security question")));
        });
}

// Runs at each change of a check-page field. Withdrawing checked_ first ties permission to store
// new passwords to the exact texts that were compared.
void TForm7::ControlCurrentPasswords() {
    checked_.reset();
    const QString primary = Frame121->Edit1->text(), secondary = Frame121->Edit2->text(),
                  answer = Frame121->Edit3->text();
    // Nothing to compare until all three are typed; a read on its way decides nothing.
    if (primary.isEmpty() || secondary.isEmpty() || answer.isEmpty()) {
        passwordsRead_->drop();
        return;
    }
    // All three typed: compared with what is stored now, read off the window
    // thread. Typing waits for nothing; a change while a read is on its way
    // starts a newer one, whose answer alone decides.
    using account_settings::WriteStatus;
    const QString login = state_.Investor.snapshot()->login;
    // The typed texts travel with the read, so that decideCurrentPasswords can tell whether the
    // fields still hold what this read was started for.
    passwordsRead_->start<std::pair<WriteStatus, investor::Credentials>>(
        [database = &database_, login] {
            std::pair<WriteStatus, investor::Credentials> read{WriteStatus::NoConnection, {}};
            read.first = account_settings::ReadCredentials(database->NewConnection(), login, read.second);
            return read;
        },
        [this, login, primary, secondary, answer](std::pair<WriteStatus, investor::Credentials>& read) {
            decideCurrentPasswords(read.first, read.second, login, {primary, secondary, answer});
        });
}

// Of the ways through here, only a match on unchanged fields opens the new-passwords page. If the
// read began with the answer "pari" and the field now says "paris", this result is dropped and the
// read started by the later change decides.
void TForm7::decideCurrentPasswords(account_settings::WriteStatus read, const investor::Credentials& stored,
                                    const QString& login, const QStringList& typed) {
    // The investor typed on since: this comparison is of a text no longer there.
    if (typed != QStringList{Frame121->Edit1->text(), Frame121->Edit2->text(), Frame121->Edit3->text()}) return;
    if (read != account_settings::WriteStatus::Stored) {
        // Not read: refused, and said (a mismatch says nothing).
        platform::ShowError(account_settings::FailureMessage(read, QStringLiteral("check the passwords")));
        return;
    }
    // The list holds primary, secondary and answer in the order ControlCurrentPasswords put them.
    // A mismatch stays silent because this comparison follows every change of a field, not a
    // command.
    if (!account_settings::CurrentPasswordsMatch(stored, login, typed[0], typed[1], typed[2])) return;
    platform::logActivity(
        QStringLiteral("Control primary, secondary password and security question procedure successfull"));
    // Kept as read, because UpdatePasswords puts these values into its where clause. The write
    // then succeeds only against the very row that was compared.
    checked_ = stored;
    for (QLineEdit* e : Frame131->fields()) e->clear();
    Select_Frame(QStringLiteral("frame131"));
}

account_settings::WriteStatus TForm7::UpdatePassword() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    using account_settings::WriteStatus;
    const account_settings::NewPasswords typed{Frame131->Edit1->text(), Frame131->Edit2->text(),
                                               Frame131->Edit3->text(), Frame131->Edit4->text(),
                                               Frame131->Edit5->text(), Frame131->Edit6->text()};
    // A working copy: UpdatePasswords changes it on success, and the shared record takes the
    // values further down.
    RInvestor record = *state_.Investor.snapshot();
    const WriteStatus status = account_settings::UpdatePasswords(database_, state_.DB.Investors, record, checked_, typed);
    if (status == WriteStatus::Invalid) {
        // One box: the first check that fails, in the checks' order.
        const QStringList errors =
            account_settings::NewPasswordErrors(typed, record.login, checked_);
        // The status carries no text, so the checks run once more on the same input to get their
        // messages.
        if (!errors.isEmpty()) platform::ShowError(errors.first());
        return status;
    }
    if (status == WriteStatus::Changed) {
        // Nothing stored over what another client stored: the new values are
        // dropped and the check page shows the question as stored now.
        platform::ShowError(account_settings::kPasswordsChangedMeanwhile);
        for (QLineEdit* e : Frame131->fields()) e->clear();
        // Opening the check page also resets checked_, so the investor has to pass the comparison
        // again against the values stored now. A missing check reaches this branch too, as
        // UpdatePasswords answers it with Changed.
        showCheckPage();
        return status;
    }
    // For a lost connection, a missing row or a database error the typed values and checked_ stay,
    // so the command can be repeated without typing again.
    if (status != WriteStatus::Stored) {
        platform::ShowError(account_settings::FailureMessage(status, QStringLiteral("update passwords")));
        return status;
    }
    // The row no longer holds these credentials. A second write based on them would match no row
    // and be reported as Changed.
    checked_.reset();
    platform::logActivity(
        QStringLiteral("Update primary, secondary password and security question procedure successfull"));
    // Only the five changed fields are copied. Assigning the whole working copy would undo
    // whatever else changed in the shared record since the snapshot was taken.
    state_.Investor.update([&](RInvestor& i) {
        i.password = record.password;
        i.password_EXT = record.password_EXT;
        i.secondary_password = record.secondary_password;
        i.question = record.question;
        i.Answer = record.Answer;
    });
    // The new secrets do not stay in the fields, nor the old ones on the check page.
    for (QLineEdit* e : Frame131->fields()) e->clear();
    {
        // Without the blocker, clearing this field would emit textChanged and run
        // ControlCurrentPasswords.
        const QSignalBlocker b(Frame121->Edit1);
        Frame121->Edit1->clear();
    }
    platform::ShowInfo(QStringLiteral("Passwords, security question and answer updated"));
    InvestorDetails();
    return status;
}

void TForm7::ChangePIN() {
    if (database_.CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Change investor PIN code"));
    // Hidden until the read answers, so the page makes no statement about the PIN while that is
    // unknown.
    Frame701->NoPinLabel->hide();
    Frame701->Edit1->clear();
    Select_Frame(QStringLiteral("frame701"));
    Frame701->setStyleSheet(settings_ui::kPageColour);
    // Whether a PIN is stored, read off the window thread.
    pinRead_->start<account_settings::PinState>(
        [database = &database_, table = state_.DB.Investors, login = state_.Investor.snapshot()->login] {
            return account_settings::ReadPin(database->NewConnection(), table, login);
        },
        [this](account_settings::PinState& pin) {
            // Shown only when the row was read and holds no PIN. A failed read or a missing row
            // leaves the line hidden instead of claiming there is none.
            Frame701->NoPinLabel->setVisible(pin.status == account_settings::WriteStatus::Stored && !pin.hasPin);
        });
}

account_settings::WriteStatus TForm7::UpdatePin() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    using account_settings::WriteStatus;
    const QString pin = Frame701->Edit1->text();
    if (!guard()) {
        platform::ShowError(account_settings::FailureMessage(WriteStatus::NoConnection, QStringLiteral("update PIN code")));
        return WriteStatus::NoConnection;
    }
    // The empty PIN is answered here because FailureMessage has no text for Invalid; left to the
    // write, it would bring up an empty error box. A PIN that is too long doesn't get this far, as
    // the field empties itself beyond 255 characters.
    if (pin.isEmpty()) {
        platform::ShowInfo(QStringLiteral("PIN can not be empty"));
        return WriteStatus::Invalid;
    }
    const WriteStatus status =
        account_settings::UpdatePin(database_, state_.DB.Investors, state_.Investor.snapshot()->login, pin);
    if (status != WriteStatus::Stored) {
        platform::ShowError(account_settings::FailureMessage(status, QStringLiteral("update PIN code")));
        return status;
    }
    platform::logActivity(QStringLiteral("PIN code updated"));
    // Emptied so the PIN doesn't stay readable on the page, and the "no PIN" line goes because one
    // is stored now.
    Frame701->Edit1->clear();
    Frame701->NoPinLabel->hide();
    platform::ShowInfo(QStringLiteral("PIN code updated"));
    return status;
}

void TForm7::IdentityVerification() {
    platform::logActivity(QStringLiteral("Open investor account activation"));
    const auto v =
        account_settings::VerificationOf(state_.Investor.snapshot()->IsVerified, state_.sc.snapshot()->TR);
    if (v == account_settings::Verification::Verified)
        platform::ShowInfo(QStringLiteral("Your identity verification request has been approved. No further activity required"));
    if (v == account_settings::Verification::Waiting)
        platform::ShowInfo(QStringLiteral("Your identity verification request has been sent, please wait for answer"));
    // Only a state of Request goes on to the form. Verified and Waiting have had their message
    // above; Other ends here without one.
    if (v != account_settings::Verification::Request) return;
    if (TForm1* main = TForm1::instance()) {
        // Starts the request with empty fields, so nothing entered for an earlier attempt is
        // carried into this one. Without a main window there is nothing to empty.
        RIdentityVerification& iv = main->IdentityVerification;
        for (QString* f : {&iv.DateOfBirth, &iv.PlaceOfBirth, &iv.ID_Front, &iv.ID_Back, &iv.ID_Type, &iv.ID_Valid,
                           &iv.ID_Number, &iv.ID_Issued, &iv.Selfie, &iv.BTC_Balance_Initial, &iv.BTC_Balance_Origin})
            f->clear();
    }
    // Called before selectPassport, since that hook exists only once the pages are built. Without
    // a factory the hook is skipped and Select_Frame stays on the empty page.
    ensureVerificationPages();
    if (verification_ && verification_->selectPassport) verification_->selectPassport();
    Select_Frame(QStringLiteral("frame231"));
    if (QWidget* page = byName_.value(QStringLiteral("frame231"))) page->setStyleSheet(settings_ui::kPageColour);
}

void TForm7::VerifyAccount() {
    // The order matters: showing a hidden window runs FormShow, which opens the profile.
    // Label3Click has to come after it, or the profile would replace the identity page.
    show();
    raise();
    Label3Click();
}

// ---------------------------------------------------------------- side menu

void TForm7::Label9Click() {
    // The cameras stop before the connection is checked, so they go off even when the check fails
    // and the handler ends with the page unchanged.
    camerasOff();
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Options - Profile command"));
    InvestorDetails();
}

void TForm7::Label8Click() {
    camerasOff();
    // Tested before the activity is logged, so the log holds only commands that went ahead.
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Options - Change PIN code command"));
    ChangePIN();
}

void TForm7::Label7Click() {
    camerasOff();
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Options - Change password command"));
    ChangePasswords();
}

void TForm7::Label3Click() {
    camerasOff();
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Options - Identity verification command"));
    IdentityVerification();
}

void TForm7::Label1Click() {
    // Turning the cameras off first makes a second click a restart: Select_Frame starts the test
    // camera again. No connection check here, as the handler itself reads nothing from the
    // database.
    camerasOff();
    platform::logActivity(QStringLiteral("Options - Camera test"));
    Select_Frame(QStringLiteral("frame1672"));
}

void TForm7::Label2Click() {
    camerasOff();
    // The page holds fixed text and the version, so it opens without a connection too.
    platform::logActivity(QStringLiteral("Options - About Quillmont command"));
    Select_Frame(QStringLiteral("frame321"));
}

void TForm7::Label4Click() {
    platform::logActivity(QStringLiteral("Options - Close command"));
    // The cameras are not stopped here; close leads to closeEvent, which does it for each way of
    // closing the window.
    close();
}

// The window is built from the current program state, so that state has to exist before this is
// called.
void registerAccountSettingsWindow(platform::Forms& forms, db::Database& database) {
    forms.create<TForm7>(ProgramState::current(), database);
}
