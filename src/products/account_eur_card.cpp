/*
 * Shows the SEPA instructions for one product account and forms the message that routes a transfer
 * to it. eurRefusal decides whether the card may open, and prepare picks between the instructions
 * and the not-allowed notice. fill writes the bank data, brings the card to the front and starts
 * the address read, whose answer showReference turns into the message or a text saying why there
 * is none. addressUnread_ joins the two ways of reading: showReference sets it when no addresses
 * came, and followTimer reads again while it is set. The copy commands ask gateNow again before
 * touching the clipboard.
 */
#include "products/account_eur_card.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"
#include "exchange/quillmont_api.h"
#include "funds/fiat_deposit_window.h"
#include "platform/icons.h"
#include "platform/named_waits.h"
#include "platform/seams.h"
#include "platform/window_base.h"
#include "products/account_cards.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace account {

namespace {

// Returns a reference into `investor`, so the caller must keep that record alive while using it.
// The key stays wrapped, because eurRefusal only tests whether it is empty. The safe box is the
// fall-through case.
const QString& wrappedKeyOf(Kind kind, const RInvestor& investor) {
    return kind == Kind::SwapBalance           ? investor.AK_SB_ReadTrade
           : kind == Kind::DepositDistribution ? investor.AK_DD_ReadTrade
                                               : investor.AK_SF_ReadTrade;
}

// The log line of a copy picture; the safe box writes none.
void eurLog(Kind kind, const QString& what) {
    if (kind == Kind::SwapBalance) platform::logActivity(QStringLiteral("Swap balance - Fiat deposit - ") + what);
    if (kind == Kind::DepositDistribution)
        platform::logActivity(QStringLiteral("Deposit distribution - Euro deposit - ") + what);
}

QLabel* eurText(const QString& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Starts hidden; the copy handlers show one mark and hide the other, so the visible one tells
// which text was copied last.
platform::IconLabel* eurCopiedMark(const QString& name, QWidget* parent) {
    auto* m = new platform::IconLabel(name, {}, parent);
    m->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
    m->hide();
    return m;
}

}  // namespace

// The first failing test wins, so an investor who is neither allowed fiat nor verified reads
// kFiatNotAllowed. CanFIATDeposit is compared in its enciphered form, while IsVerified is compared
// with the `tr` text that the caller passes in.
QString eurRefusal(Kind kind, const RInvestor& investor, const QString& tr, const CommandStates& states) {
    if (investor.CanFIATDeposit != Encipher(QStringLiteral("true"))) return kFiatNotAllowed;
    if (investor.IsVerified != tr) return kNotVerified;
    if (wrappedKeyOf(kind, investor).isEmpty()) return kNoConfiguration;
    // commandStates closes `eur` for a banned partner account without giving a reason, hence the
    // fallback text.
    if (!states.eur) return states.eurReason.isEmpty() ? kBannedReason : states.eurReason;
    return {};
}

bool EurCard::refusedNow() const { return platform::RefusedBy(gateNow); }

// The panel is the QObject parent of this object and of the card, so neither is deleted by hand.
// Both reads are set up here, but the first one starts only in fill.
EurCard::EurCard(Kind k, QStackedWidget* panel) : QObject(panel), kind(k), panel_(panel) {
    setObjectName(QStringLiteral("EurCard"));
    card = new QWidget(panel);
    card->setObjectName(QStringLiteral("CardEur"));
    auto* l = new QVBoxLayout(card);
    heading = eurText(QStringLiteral("EUR deposit"), card);
    heading->setObjectName(QStringLiteral("EurHeading"));
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    heading->setFont(f);
    l->addWidget(heading);
    notAllowed = eurText(kFiatNotAllowed, card);
    notAllowed->setObjectName(QStringLiteral("FiatNotAllowed"));
    notAllowed->hide();
    l->addWidget(notAllowed);

    Panel47 = new QWidget(card);
    Panel47->setObjectName(QStringLiteral("Panel47"));
    auto* p = new QVBoxLayout(Panel47);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(eurText(QStringLiteral("SEPA transfer instructions"), Panel47, true));
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    // `row` is captured by reference, so a caption lands in the row being built. The last widget
    // of a row carries the `row++`: the IBAN caption, text, picture and mark all sit in row 0, and
    // the BIC caption then goes to row 1. A widget added after the increment would slip into the
    // next row.
    auto caption = [&](const QString& text) { grid->addWidget(eurText(text, Panel47), row, 0, Qt::AlignTop); };
    caption(QStringLiteral("IBAN number : "));
    Label25 = eurText({}, Panel47);
    Label25->setObjectName(QStringLiteral("Label25"));
    Label25->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(Label25, row, 1);
    Image22 = platform::makePicture(QStringLiteral("Image22"), QString::fromLatin1(platform::symbol::kCopy), Panel47,
                                    QStringLiteral("Copy to clipboard"));
    grid->addWidget(Image22, row, 2);
    ibanCopied = eurCopiedMark(QStringLiteral("Image23"), Panel47);
    grid->addWidget(ibanCopied, row++, 3);
    caption(QStringLiteral("BIC / SWIFT code :"));
    Label261 = eurText({}, Panel47);
    Label261->setObjectName(QStringLiteral("Label261"));
    grid->addWidget(Label261, row++, 1);
    caption(QStringLiteral("Recipient name : "));
    Edit2 = new QLineEdit(Panel47);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    grid->addWidget(Edit2, row++, 1);
    caption(QStringLiteral("Recipient address : "));
    recipientAddress = eurText({}, Panel47);
    recipientAddress->setObjectName(QStringLiteral("Label28"));
    grid->addWidget(recipientAddress, row++, 1);
    caption(QStringLiteral("Message to recipient : "));
    Memo1 = new QPlainTextEdit(Panel47);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(56);
    grid->addWidget(Memo1, row, 1);
    Image28 = platform::makePicture(QStringLiteral("Image28"), QString::fromLatin1(platform::symbol::kCopy), Panel47,
                                    QStringLiteral("Copy to clipboard"));
    grid->addWidget(Image28, row, 2, Qt::AlignTop);
    messageCopied = eurCopiedMark(QStringLiteral("Image29"), Panel47);
    grid->addWidget(messageCopied, row++, 3, Qt::AlignTop);
    p->addLayout(grid);
    p->addWidget(eurText(QStringLiteral("Important deposit instructions"), Panel47, true));
    for (const char* line :
         {"Deposit minimum of 50 USD (EUR) per SEPA transfer. No deposit maximum.",
          "Enter Message to recipient into the Message (memo, notes) field on your SEPA transfer.",
          "Deposits are credited within 6 business days after they are settled in our bank account.",
          "Make sure to include the text above in your SEPA transfer Message (memo/notes) to properly route the "
          "deposit to your account.",
          "SEPA transfers are common for Euro payments within the European Union but may not be supported by every "
          "bank. Ask your bank whether it can send a SEPA transfer to your Quillmont account.",
          "The bank account you transfer from must be held in the same name as your Quillmont account."})
        p->addWidget(eurText(QString::fromLatin1(line), Panel47));
    l->addWidget(Panel47);
    l->addStretch(1);
    panel->addWidget(card);

    addressRead_ = new workers::WindowRead(card, {141, QStringLiteral("EurCard.TAddressRead.Execute")});
    // A deposit address that could not be read is read again while the card shows.
    followTimer = workers::readAgainWhileShown<TAddresses>(
        card, {142, QStringLiteral("EurCard.TAddressFollowRead.Execute")}, QStringLiteral("EurFollowTimer"), 5000,
        [this] { return addressUnread_; },
        [this] {
            // The wrapped pair is fetched when this lambda runs and copied into the read, so the
            // read itself uses no member of the card.
            return std::function<std::optional<TAddresses>()>(
                [pair = wrappedPair(kind)] { return ReadAddressesWhole(pair.prefix, pair.key, pair.secret); });
        },
        [this](TAddresses& addresses) { showReference(addresses); });
    // Copies the label's text as it stands, so the clipboard gets exactly the IBAN shown.
    connect(Image22, &platform::ClickLabel::clicked, this, [this] {
        // Its gates are read again as it acts.
        const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
        // Logged before the gates are asked, so a refused copy leaves its line as well.
        eurLog(kind, QStringLiteral("Copy IBAN to clipboard command"));
        if (refusedNow()) return;
        QApplication::clipboard()->setText(Label25->text());
        ibanCopied->show();
        messageCopied->hide();
    });
    connect(Image28, &platform::ClickLabel::clicked, this, [this] {
        // Its gates are read again as it acts.
        const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
        eurLog(kind, QStringLiteral("Copy Message to clipboard command"));
        if (refusedNow()) return;
        // Image28 is visible only while Memo1 holds a reference, which keeps a placeholder text or
        // an empty message from being copied.
        QApplication::clipboard()->setText(Memo1->toPlainText());
        ibanCopied->hide();
        messageCopied->show();
    });
}

// Uses the same enciphered comparison as the first test of eurRefusal, so the notice and the
// refusal agree for the same investor record. Exactly one of Panel47 and notAllowed is made
// visible.
void EurCard::prepare() {
    const auto investor = ProgramState::current().Investor.snapshot();
    const bool allowed = investor->CanFIATDeposit == Encipher(QStringLiteral("true"));
    Panel47->setVisible(allowed);
    notAllowed->setVisible(!allowed);
    heading->setText(Decipher(investor->BankCurrency) + QStringLiteral(" deposit"));
}

void EurCard::fill() {
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const QString bank = Decipher(investor->BankCurrency);
    // The message to recipient of an earlier showing is no reference of
    // this one: none until the read answers.
    Memo1->clear();
    Memo1->setPlaceholderText(QString());
    // The copy command stays hidden until showReference has a message to copy.
    Image28->hide();
    // Clearing the flag keeps followTimer from repeating an earlier failed read while the new one
    // is under way.
    addressUnread_ = false;
    const funds::FiatBankData data = funds::fiatBankData(*state.Options.snapshot(), bank);
    Edit2->setText(data.name);
    // Upper-casing lets "eur" match as "EUR". For a currency other than these two, the IBAN and
    // SWIFT labels are not written here.
    const QString c = bank.toUpper();
    if (c == QLatin1String("EUR") || c == QLatin1String("USD")) {
        Label25->setText(data.iban);
        Label261->setText(data.swift);
    }
    recipientAddress->setText(data.address.join(QLatin1Char('\n')));
    ibanCopied->hide();
    messageCopied->hide();
    // The card comes to the front before the read starts, so the bank data can be seen while the
    // address is still awaited.
    panel_->setCurrentWidget(card);
    // Taken on the window thread and captured by value, so the read does not reach back into the
    // card for its keys.
    const WrappedPair pair = wrappedPair(kind);
    // The database has to be set before start, since it guards the read. Without hooks the read
    // starts with no database set here.
    if (hooks && hooks->database) addressRead_->setDatabase(hooks->database);
    addressRead_->start<std::optional<TAddresses>>(
        [pair] { return ReadAddressesWhole(pair.prefix, pair.key, pair.secret); },
        [this](std::optional<TAddresses>& addresses) { showReference(addresses); });
}

// Takes the answer of both fill's read and followTimer's. There are three outcomes: no addresses
// (flag set, read again), addresses without one for the bank currency (kNoAddress, not read
// again), and a usable address (message and copy command shown).
void EurCard::showReference(const std::optional<TAddresses>& addresses) {
    // Everything from an earlier answer is removed first, so the early returns below cannot leave
    // an old message or its copy command behind.
    Memo1->clear();
    messageCopied->hide();
    Image28->hide();
    if (!addresses) {
        // An address list the exchange did not give is no account without an
        // address: the field says it could not be read, and the read is made
        // again while the card shows.
        addressUnread_ = true;
        Memo1->setPlaceholderText(kAddressNotRead);
        return;
    }
    // An answer came, even if it holds no address for this currency, so followTimer has nothing
    // more to read.
    addressUnread_ = false;
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString bank = Decipher(investor->BankCurrency);
    // The address is looked up under the upper-case currency code, so "eur" asks for "EUR". A
    // blank address makes fiatReference return nullopt, which becomes the kNoAddress text.
    const std::optional<QString> reference =
        fiatReference(kind, Decipher(investor->login), bank, addresses->GetAddress(bank.toUpper()).cryptoAddress);
    Memo1->setPlaceholderText(reference ? QString() : kNoAddress);
    if (!reference) return;
    Memo1->setPlainText(*reference);
    Image28->show();
}

}  // namespace account
