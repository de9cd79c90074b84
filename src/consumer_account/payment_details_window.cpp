/*
 * Shows one stored payment in a window and lets the user copy its payment code, address and tag.
 * The constructor only lays out captions and empty value labels; showing the window runs FormShow,
 * which reads the row through ReadPaymentDetails and fills them. id and typ are read at that
 * moment, so they need their values before the window is shown. The copy commands take their text
 * from the labels, so the clipboard gets what is on screen, and a single tick marks the last copy.
 */
#include "consumer_account/payment_details_window.h"

#include "consumer_account/history.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/seams.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
QLabel* text(QWidget* parent, const char* name, const QString& caption = {}) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    // The text cannot be selected with the mouse, which leaves the copy pictures as the way to
    // take a value.
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}
platform::IconLabel* tick(QWidget* parent, const char* name) {
    auto* m = new platform::IconLabel(QString::fromLatin1(name), {}, parent);
    m->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
    // Hidden until copy() is given this tick as the mark of the value just copied.
    m->hide();
    return m;
}
void colour(QLabel* l, int tcolor) {
    const QColor c = consumer_account::ColourOf(tcolor);
    // This replaces the label's whole style sheet, so any other style set on it that way is lost;
    // name() gives the "#rrggbb" form.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
}
} // namespace

TForm96::TForm96(QWidget* owner, db::Database* database)
    : platform::WindowBase(QStringLiteral("Form96"), owner), database_(database) {
    // The window deletes itself once closed, so it has to be created with new, and a plain pointer
    // to it goes stale after Close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Payment details"));
    setClientSize(520, 500);
    QWidget* b = body();
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(4);
    Label1 = text(b, "Label1", QStringLiteral("Payment details"));
    QFont f = Label1->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    Label1->setFont(f);
    l->addWidget(Label1);
    Label2 = text(b, "Label2");
    l->addWidget(Label2);

    auto* code = new QHBoxLayout;
    Label3 = text(b, "Label3", QStringLiteral("Quillmont payment code"));
    Label4 = text(b, "Label4");
    Label4->setWordWrap(true);
    Label25 = platform::makePicture(QStringLiteral("Label25"), QString::fromLatin1(platform::symbol::kCopy), b,
                                    QStringLiteral("Copy to clipboard"), 18);
    Image17 = tick(b, "Image17");
    code->addWidget(Label3);
    code->addWidget(Label4, 1);
    code->addWidget(Label25);
    code->addWidget(Image17);
    l->addLayout(code);

    Label7 = text(b, "Label7");
    Label8 = text(b, "Label8");
    l->addWidget(Label7);
    l->addWidget(Label8);
    auto* money = new QHBoxLayout;
    Label9 = text(b, "Label9");
    Label10 = text(b, "Label10");
    QFont big = Label9->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    Label9->setFont(big);
    Label10->setFont(big);
    money->addWidget(Label9);
    money->addWidget(Label10);
    money->addStretch(1);
    l->addLayout(money);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    int row = 0;
    // Adds one grid row: caption, wrapping value and, only when a picture or tick is given, a
    // third cell for them. row is captured by reference and grows with each call, so the order of
    // the calls below is the order on screen.
    const auto line = [&](QLabel* caption, QLabel* value, platform::ClickLabel* copy = nullptr,
                          platform::IconLabel* mark = nullptr) {
        grid->addWidget(caption, row, 0);
        value->setWordWrap(true);
        grid->addWidget(value, row, 1);
        // The copy picture and its "copied" tick side by side: the tick keeps
        // its place while hidden.
        if (copy || mark) {
            auto* commands = new QHBoxLayout;
            commands->setSpacing(0);
            if (copy) commands->addWidget(copy);
            if (mark) commands->addWidget(mark);
            grid->addLayout(commands, row, 2);
        }
        ++row;
    };
    Label11 = text(b, "Label11", QStringLiteral("To address"));
    Label12 = text(b, "Label12");
    Label5 = platform::makePicture(QStringLiteral("Label5"), QString::fromLatin1(platform::symbol::kCopy), b,
                                   QStringLiteral("Copy to clipboard"), 18);
    Image18 = tick(b, "Image18");
    line(Label11, Label12, Label5, Image18);
    Label13 = text(b, "Label13", QStringLiteral("Address Tag"));
    Label14 = text(b, "Label14");
    Label6 = platform::makePicture(QStringLiteral("Label6"), QString::fromLatin1(platform::symbol::kCopy), b,
                                   QStringLiteral("Copy to clipboard"), 18);
    Image19 = tick(b, "Image19");
    line(Label13, Label14, Label6, Image19);
    Label15 = text(b, "Label15");
    line(text(b, "Label27", QStringLiteral("State")), Label15);
    Label16 = text(b, "Label16");
    line(text(b, "Label28", QStringLiteral("Variable symbol")), Label16);
    Label17 = text(b, "Label17");
    line(text(b, "Label29", QStringLiteral("Constant symbol")), Label17);
    Label18 = text(b, "Label18");
    line(text(b, "Label30", QStringLiteral("Specific symbol")), Label18);
    Label19 = text(b, "Label19");
    line(text(b, "Label31", QStringLiteral("Message to recipient")), Label19);
    Label20 = text(b, "Label20");
    line(text(b, "Label32", QStringLiteral("Payers reference")), Label20);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);

    Label21 = text(b, "Label21");
    Label22 = text(b, "Label22");
    Label24 = text(b, "Label24");
    Label26 = text(b, "Label26");
    // Hidden labels take no room in the layout, so a payment without a schedule leaves no gap
    // here. FormShow later shows all four or none.
    for (QLabel* s : {Label21, Label22, Label24, Label26}) {
        s->hide();
        l->addWidget(s);
    }
    l->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    closeEntry = platform::makeMenuEntry(b, QStringLiteral("Image16"), QStringLiteral("Label23"),
                                         QStringLiteral("Close"), bottom);
    l->addLayout(bottom);

    connect(Label25, &platform::ClickLabel::clicked, this, &TForm96::Label25Click);
    connect(Label5, &platform::ClickLabel::clicked, this, &TForm96::Label5Click);
    connect(Label6, &platform::ClickLabel::clicked, this, &TForm96::Label6Click);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &TForm96::Label23Click);
}

// Falls back to the shared instance when the constructor got a null pointer. A database that was
// given must stay alive as long as the window can be shown, since each showing uses it again.
db::Database& TForm96::database() const { return database_ ? *database_ : db::Database::instance(); }

void TForm96::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; skipping them avoids reading the row again and changing the payment code.
    if (!e->spontaneous()) FormShow();
}

void TForm96::FormShow() {
    // On any result but 1 the labels keep what they had, which on a first showing is just the
    // constructor's captions.
    if (database().CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Consumer account - Payment details window opened"));
    colour(Label3, 2521795);
    colour(Label4, 2521795);
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    consumer_account::PaymentDetails d;
    // A failed read ends as not found, so it shows the same text as a missing row and no standard
    // exception leaves the show event. An id that is not a number converts to 0 and is looked up
    // as 0.
    try {
        d = consumer_account::ReadPaymentDetails(database().CON_4, db::Schema::physicalName(QStringLiteral("CAWithdrawal")),
                                                 id.toLongLong(), investor->login, investor->MyReferalCode, typ,
                                                 state.sc.snapshot()->TR);
    } catch (const std::exception&) {
        d = {};
    }
    found_ = d.found;
    // Set before the found check, so a code appears even when the payment is not available. Its
    // time is that of this showing, not of the payment.
    Label4->setText(consumer_account::PaymentCode(platform::Now().time(), id));
    Image17->hide();
    if (!d.found) {
        // Gone, or not the investor's: nothing of it is shown.
        Label2->setText(QStringLiteral("The payment is not available"));
        return;
    }
    Label2->setText(d.name);
    Label7->setText(d.partner);
    Label8->setText(d.dateTime);
    Label9->setText(d.amount);
    Label10->setText(d.currency);
    colour(Label9, d.colour);
    colour(Label10, d.colour);
    Label11->setText(d.addressCaption);
    Label12->setText(d.address);
    Label14->setText(d.tag);
    // Without a tag its caption and copy picture disappear; the value label stays in place with an
    // empty text.
    Label13->setVisible(d.tagCaptionShown);
    Label6->setVisible(d.tagCaptionShown);
    Image18->hide();
    Image19->hide();
    Label15->setText(d.state);
    QLabel* symbols[5] = {Label16, Label17, Label18, Label19, Label20};
    // The order of the array matters: c13 to c17 land beside the captions from "Variable symbol"
    // down to "Payers reference".
    for (int i = 0; i < 5; ++i) symbols[i]->setText(d.symbols[i]);
    const QString lines[4] = {d.firstPayment, d.period, d.validUntil, d.breakText};
    QLabel* schedule[4] = {Label21, Label22, Label24, Label26};
    for (int i = 0; i < 4; ++i) {
        schedule[i]->setText(lines[i]);
        // Visibility is set in both cases, so a window shown again follows the row as it is now.
        schedule[i]->setVisible(d.scheduleShown);
    }
}

void TForm96::copy(const QString& value, platform::IconLabel* mark) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(value);
    // The comparison holds for one tick at most, so a new copy also clears the tick of the one
    // before.
    for (platform::IconLabel* m : {Image17, Image18, Image19}) m->setVisible(m == mark);
}

// Works for an unavailable payment too, since Label4 is filled before FormShow gives up on the
// row.
void TForm96::Label25Click() { copy(Label4->text(), Image17); }
void TForm96::Label5Click() { copy(Label12->text(), Image18); }
void TForm96::Label6Click() { copy(Label14->text(), Image19); }

void TForm96::Label23Click() {
    // Destroyed once the click has been handled (WA_DeleteOnClose defers it).
    close();
}
