/*
 * Presents the investor's stored data as a set of read-only cards chosen from a side menu. The
 * constructor builds the pages and records each value label in `values_` under its caption, and
 * Fill_CIS() later uses those captions as keys to put the deciphered fields of one investor
 * snapshot into the labels. ShowCard() turns a menu index into a page; text cards were filled at
 * opening, but picture cards share one page and start a background read at each click. Captions,
 * the order of the card table and the order in which pages are added must therefore stay in step.
 */
#include "onboarding/client_information_sheet_window.h"
#include "core/window_read.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/investor_pictures.h"
#include "core/program_state.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStackedWidget>

namespace {

// One entry of the side menu. A null `column` marks a text card; otherwise it names the database
// column that holds the card's picture.
struct CardDef {
    const char* caption;
    const char* log;
    const char* column;  // picture cards: the column read at every click
};
// The position in this table is the index given to ShowCard(), which also relies on it for the
// page lookup and for the referral card at index 9; Fill_CIS() expects the company card at 0.
// Moving an entry means changing those places too.
const CardDef kSheetCards[] = {
    {"Company", "Client information sheet - Company card opened", nullptr},
    {"Identity", "Client information sheet - Identity card opened", nullptr},
    {"Registration", "Client information sheet - Registration card opened", nullptr},
    {"Verification", "Client information sheet - Verification card opened", nullptr},
    {"Selfie photo", "Client information sheet - Selfie photo card opened", "c36"},
    {"Front ID", "Client information sheet - Front ID card opened", "c34"},
    {"Back ID", "Client information sheet - Back ID card opened", "c35"},
    {"Account", "Client information sheet - Bank account card opened", "c80"},
    {"Bank", "Client information sheet - Bank card opened", nullptr},
    {"Referal code", "Client information sheet - Referal code card opened", nullptr},
};

using Field = QString RInvestor::*;
using CompanyField = QString RCompany::*;

} // namespace

TForm28::TForm28(QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form28"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Client Information Sheet"));
    setOpeningLog(QStringLiteral("Client information sheet window opened"));
    setClientSize(760, 460);
    auto* row = new QHBoxLayout(body());
    auto* side = new QVBoxLayout;
    row->addLayout(side);
    Pages = new QStackedWidget(body());
    row->addWidget(Pages, 1);
    // Each pair becomes one row: an empty caption makes a bold group heading, while any other
    // caption makes a value label that is registered for Fill_CIS(). The new page is returned so
    // that the caller can add rows of its own.
    auto page = [this](const QList<QPair<QString, QString>>& lines) {
        auto* w = new QWidget(Pages);
        auto* form = new QFormLayout(w);
        for (const auto& [group, caption] : lines) {
            if (caption.isEmpty()) {
                auto* g = new QLabel(group, w);
                g->setStyleSheet(QStringLiteral("font-weight: bold;"));
                form->addRow(g);
                continue;
            }
            auto* v = new QLabel(w);
            v->setWordWrap(true);
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Keys that share a caption on two cards carry a second blank.
            form->addRow(QString(caption).replace(QStringLiteral("  "), QStringLiteral(" ")), v);
            // The key keeps its double blank although the screen does not show it: the bank's
            // "Name  : " appears as "Name : " yet stays distinct from the investor's "Name : ".
            // Without that, both labels would receive both values and end up with the later one.
            values_ << qMakePair(caption, v);
        }
        Pages->addWidget(w);
        return w;
    };
    auto L = [](const char* c) { return qMakePair(QString(), QString::fromLatin1(c)); };
    auto G = [](const char* g) { return qMakePair(QString::fromLatin1(g), QString()); };
    // Pages are numbered in the order they are added: company 0, identity 1, registration 2,
    // verification 3, pictures 4, bank 5, referral 6. ShowCard() and Fill_CIS() use these numbers
    // directly.
    page({L("Company name : "), L("Company form : "), L("Website : "), L("Business type : "),
          L("Business description : "), L("Country of incorporation : "), L("Company operating location : "),
          L("Registration number : "), L("Date of registration  : "), L("Tax ID : "), L("Number of equity holders : "),
          L("First equity holder : ")});
    page({G("Client Information"), L("Name : "), L("Surname : "), L("Login : "), L("Gender : "), L("Date of Birth : "),
          L("Place of Birth : "), G("Contact Information"), L("Address : "), L("Country : "), L("Mail : "), L("Mobile : "),
          G("Identity Document"), L("Type : "), L("Number : "), L("Valid to : "), L("Issued by : ")});
    page({L("Date of registration : "), L("IP address : "), L("Hostname : "), L("City : "), L("Location : "),
          L("Organization : "), L("Postal : "), L("Timezone : ")});
    page({L("Request of identity verification : "), L("Identity verificated : "), L("Verification status : ")});
    // The picture cards share one page: the text stays visible behind an empty picture.
    auto* picturePage = new QWidget(Pages);
    auto* stack = new QStackedLayout(picturePage);
    // StackAll keeps both labels visible, with Picture in front because the first widget added
    // becomes the current one; a loaded picture is thus drawn over the text.
    stack->setStackingMode(QStackedLayout::StackAll);
    Picture = new QLabel(picturePage);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setAlignment(Qt::AlignCenter);
    auto* missing = new QLabel(QStringLiteral("Photo does not exist "), picturePage);
    missing->setAlignment(Qt::AlignCenter);
    stack->addWidget(Picture);
    stack->addWidget(missing);
    Pages->addWidget(picturePage);
    QWidget* bank = page({L("Name  : "), L("Address  : "), L("Currency : "), L("IBAN : "), L("Beneficiary : "),
                          L("SWIFT BIC code : ")});
    BankDepositsCaption = new QLabel(bank);
    auto* deposits = new QLabel(bank);
    // This row is registered by hand under the key "deposits" because its visible caption contains
    // the currency and changes with the investor, so it could not serve as a key.
    values_ << qMakePair(QStringLiteral("deposits"), deposits);
    static_cast<QFormLayout*>(bank->layout())->addRow(BankDepositsCaption, deposits);
    auto* referral = new QWidget(Pages);
    auto* rl = new QVBoxLayout(referral);
    ReferralBox = new QLabel(referral);
    ReferralBox->setObjectName(QStringLiteral("ReferralBox"));
    rl->addWidget(ReferralBox);
    auto* copyRow = new QHBoxLayout;
    copyReferral = platform::makeMenuEntry(referral, QStringLiteral("Image20"), QStringLiteral("Label20"),
                                           QStringLiteral("Copy referal code"), copyRow);
    CopyTick = new QLabel(QStringLiteral("copied"), referral);
    CopyTick->hide();
    copyRow->addWidget(CopyTick);
    rl->addLayout(copyRow);
    rl->addStretch(1);
    Pages->addWidget(referral);

    // Object names count from 1 while card indexes count from 0, so card 0 gets "Image1" and
    // "Label1". The index is captured by value, which gives each connection its own card.
    for (int i = 0; i < int(std::size(kSheetCards)); ++i) {
        cards << platform::makeMenuEntry(body(), QStringLiteral("Image%1").arg(i + 1), QStringLiteral("Label%1").arg(i + 1),
                                         QString::fromLatin1(kSheetCards[i].caption), side);
        connect(cards.last().caption, &platform::ClickLabel::clicked, this, [this, i] { ShowCard(i); });
    }
    side->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image11"), QStringLiteral("Label11"),
                                         QStringLiteral("Close"), side);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    connect(copyReferral.caption, &platform::ClickLabel::clicked, this, [this] {
        // The code is taken from the investor state at the moment of the click, not from the box,
        // so the placeholder "N/A" is never what gets copied.
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(st().Investor.snapshot()->MyReferalCode);
        CopyTick->show();
    });
}

ProgramState& TForm28::st() const { return state ? *state : ProgramState::current(); }

platform::Forms& TForm28::formsInUse() const { return forms ? *forms : platform::forms(); }

// Returns the text now shown under a key, or an empty string for an unknown one. The key must be
// the registered form, double blanks included: "Address  : " finds the bank's address, "Address :
// " the investor's.
QString TForm28::value(const QString& caption) const {
    for (const auto& [c, label] : values_)
        if (c == caption) return label->text();
    return {};
}

void TForm28::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    if (QWidget* toolbar = formsInUse().byName(QStringLiteral("Form120")); toolbar && toolbar->isVisible())
        platform::PlaceOnPosition(this, toolbar);
    Fill_CIS();
}

void TForm28::Fill_CIS() {
    // One snapshot serves the whole fill, so all the cards describe the same state of the investor
    // even if that state is updated meanwhile.
    const auto inv = st().Investor.snapshot();
    // The account type is held enciphered like the other fields, so it has to be deciphered before
    // the comparison; for any type but "company" the company card is disabled.
    cards[0].setEnabled(Decipher(inv->AccountType) == QLatin1String("company"));
    // The sheet opens on the identity page whatever card was shown last, as the company page does
    // not apply to each investor.
    Pages->setCurrentIndex(1);
    const RCompany& c = inv->Company;
    // The keys must equal the captions given to page() character for character; one that matches
    // no label is skipped without notice. Values are still enciphered here and are deciphered as
    // they are put into the labels.
    const QList<QPair<const char*, QString>> shown{
        {"Company name : ", c.name}, {"Company form : ", c.Form}, {"Website : ", c.Website},
        {"Business type : ", c.BusinessType}, {"Business description : ", c.BusinessDescription},
        {"Country of incorporation : ", c.IncorporationCountry}, {"Company operating location : ", c.OperatingCountry},
        {"Registration number : ", c.RegistrationNumber}, {"Date of registration  : ", c.DateOfRegistration},
        {"Tax ID : ", c.TaxID}, {"Number of equity holders : ", c.NUmOfEquityHolders},
        {"First equity holder : ", c.FirstHolder}, {"Name : ", inv->name}, {"Surname : ", inv->Surname},
        {"Login : ", inv->login}, {"Gender : ", inv->Gender}, {"Date of Birth : ", inv->DateOfBirth},
        {"Place of Birth : ", inv->PlaceOfBirth}, {"Address : ", inv->Address}, {"Country : ", inv->Country},
        {"Mail : ", inv->Mail}, {"Mobile : ", inv->Mobile}, {"Type : ", inv->ID_Type}, {"Number : ", inv->ID_Number},
        {"Valid to : ", inv->ID_Valid}, {"Issued by : ", inv->ID_Issued},
        {"Date of registration : ", inv->Date_of_Registration}, {"IP address : ", inv->ip},
        {"Hostname : ", inv->hostname}, {"City : ", inv->city}, {"Location : ", inv->loc}, {"Organization : ", inv->org},
        {"Postal : ", inv->postal}, {"Timezone : ", inv->timezone}, {"Name  : ", inv->BankName},
        {"Address  : ", inv->BankAddress}, {"Currency : ", inv->BankCurrency}, {"IBAN : ", inv->BankIBAN},
        {"Beneficiary : ", inv->BankBeneficiary}, {"SWIFT BIC code : ", inv->BankSWIFTCODE},
        {"Request of identity verification : ", inv->Date_of_Request_Identity_Verification},
        {"Identity verificated : ", inv->Date_of_Identity_Verification}, {"Verification status : ", inv->IsVerified},
        {"deposits", inv->CanFIATDeposit}};
    for (const auto& [caption, stored] : shown)
        for (auto& [c2, label] : values_)
            if (c2 == QLatin1String(caption)) label->setText(Decipher(stored));
    // For a currency of "EUR" the caption begins with "EUR deposits".
    BankDepositsCaption->setText(Decipher(inv->BankCurrency) + QStringLiteral(" deposits to Quillmont : "));
    CopyTick->hide();
    // Unlike the fields above, the referral code is used as it is stored, without Decipher(); the
    // copy command treats it the same way.
    ReferralBox->setText(inv->MyReferalCode.isEmpty() ? QStringLiteral("N/A") : inv->MyReferalCode);
}

// Logs the card and shows it. A text card needs no more than a page change, while a picture card
// switches to the shared page at once and leaves the image to a background read.
void TForm28::ShowCard(int index) {
    if (index < 0 || index >= cards.size()) return;
    const CardDef& card = kSheetCards[index];
    platform::logActivity(QString::fromLatin1(card.log));
    if (card.column) {
        // The picture is read anew at every click, off the window thread: the
        // card shows at once and the picture when it has been read.
        Picture->clear();
        Pages->setCurrentIndex(4);
        db::Database& db = database ? *database : db::Database::instance();
        // The reader is made at the first picture click and reused afterwards; the database and
        // state are set again each time because either may have been replaced on the window since.
        if (!pictureRead_) pictureRead_ = new workers::WindowRead(Picture, {172, QStringLiteral("Form28.TPictureRead.Execute")});
        pictureRead_->setDatabase(&db);
        pictureRead_->setState(&st());
        // The first function does the reading and gets copies of the login and column, so it
        // touches no widget or window member, and it opens a connection of its own. The login is
        // passed as stored, not deciphered. The second function fills the label; a null image
        // leaves it cleared, so the text behind it stays visible.
        pictureRead_->start<LoadedPicture>(
            [db = &db, login = st().Investor.snapshot()->login, column = QString::fromLatin1(card.column)] {
                return LoadPictureFromDB(db->NewConnection(), login, column);
            },
            [this](LoadedPicture& p) {
                if (!p.image.isNull())
                    Picture->setPixmap(
                        QPixmap::fromImage(p.image).scaled(Pages->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            });
        return;
    }
    // Removes the "copied" mark of an earlier visit, so that it again stands for a copy made since
    // the card was opened.
    if (index == 9) CopyTick->hide();
    // Ten cards map to seven pages: indexes 4 to 7 are the picture cards sharing page 4, so "Bank"
    // at index 8 leads to page 5 and the referral card at 9 to page 6. A new card needs an entry
    // here as well.
    static const int pageOf[] = {0, 1, 2, 3, 4, 4, 4, 4, 5, 6};
    Pages->setCurrentIndex(pageOf[index]);
}
