/*
 * Builds a tabbed page with a crypto deposit address and tag, the bank details and reference for a
 * fiat deposit, and the investor's own bank data. FillCrypto and TabSheet3Show start exchange
 * reads off the window thread; their answers end in showCrypto and showReference, which fill the
 * boxes and note whether the address could be read. While it could not, a follow timer repeats the
 * read for its tab and hands the answer to the same show method. The constructor starts neither
 * card read. Copying does not trust the state the page was opened in: a click goes through
 * refusalNow first.
 */
#include "analytics/at_deposit_page.h"
#include "platform/named_waits.h"
#include "core/window_read.h"

#include "analytics/automated_trading_options.h"
#include "exchange/coin_helpers.h"
#include "core/cipher.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "exchange/quillmont_api.h"
#include "platform/icons.h"
#include "platform/seams.h"
#include "shell/command_gates.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QTabWidget>

namespace {
// A box that shows the whole of its text (an address, a reference) to copy.
platform::ReadOnlyText* readOnlyBox(const QString& name, QWidget* parent) { return new platform::ReadOnlyText(name, parent); }
} // namespace

// The widgets are built first, then the tab signals are connected, then the timers and readers are
// made. The methods that fill the tabs use these members without null tests, so none of them may
// run before the constructor is done.
TFrame38::TFrame38(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame381"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Deposit for automated trading"));
    Label5 = new QLabel(QLatin1String(atopt::kDefaultMinimumDepositLine), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    column->addWidget(Label5);
    for (const char* text :
         {"Please don't forget. We highly recommend do not make deposit during automated trading activities. All "
          "deposits before the start of automatic trading are OK and marked as an initial deposit. All other deposits "
          "are recorded by the system as profits.",
          "We recommend sending one amount in excess of the minimum deposit. If the initial deposit does not exceed the "
          "required amount, we will wait for the next deposit. Automatic trading will start.  It is not possible to "
          "withdraw before the system starts. "}) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setWordWrap(true);
        column->addWidget(l);
    }
    PageControl1 = new QTabWidget(this);
    column->addWidget(PageControl1, 1);

    // A box with its copy picture and tick.
    auto addCopyRow = [this](QGridLayout* grid, int row, const QString& caption, platform::ReadOnlyText* box, QWidget* parent,
                             bool fiat) {
        // The order of the addCopyRow calls fixes the names and the list positions: address, tag,
        // IBAN, SWIFT code, message. The third call finds two pictures in the list and so makes
        // ImageCopy3 and ImageTick3 for the IBAN.
        grid->addWidget(new QLabel(caption, parent), row, 0);
        grid->addWidget(box, row, 1);
        auto* copy = platform::makePicture(QStringLiteral("ImageCopy%1").arg(copyPictures.size() + 1),
                                           QLatin1String(platform::symbol::kCopy), parent, QStringLiteral("Copy"));
        auto* tick = new platform::IconLabel(QStringLiteral("ImageTick%1").arg(ticks.size() + 1), {}, parent);
        tick->setIcon(QLatin1String(platform::symbol::kConfirmed), 18);
        tick->hide();
        grid->addWidget(copy, row, 2);
        grid->addWidget(tick, row, 3);
        // The box, the tick and the flag are captured by value, because the click comes long after
        // the constructor's locals are gone.
        connect(copy, &platform::ClickLabel::clicked, this, [this, box, tick, fiat] {
            // The card's gates may have turned while it stayed open: read now.
            const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
            if (const QString refusal = refusalNow(fiat); !refusal.isEmpty()) {
                platform::ShowInfo(refusal);
                return;
            }
            // Reached only with an empty refusal. The tick then stays until FillCrypto or
            // showCrypto hides the ticks again.
            QApplication::clipboard()->setText(box->text());
            tick->show();
        });
        copyPictures << copy;
        ticks << tick;
    };

    // Crypto tab.
    auto* crypto = new QWidget;
    auto* cryptoColumn = new QVBoxLayout(crypto);
    Label2 = new QLabel(QStringLiteral("Default cryptocurrency : "), crypto);
    Label2->setObjectName(QStringLiteral("Label2"));
    cryptoColumn->addWidget(Label2);
    auto* cryptoGrid = new QGridLayout;
    Edit3 = readOnlyBox(QStringLiteral("Edit3"), crypto);
    Edit4 = readOnlyBox(QStringLiteral("Edit4"), crypto);
    addCopyRow(cryptoGrid, 0, QStringLiteral("Deposit address"), Edit3, crypto, false);
    addCopyRow(cryptoGrid, 1, QStringLiteral("Deposit TAG (do not forget)"), Edit4, crypto, false);
    cryptoGrid->setColumnStretch(1, 1);
    cryptoColumn->addLayout(cryptoGrid);
    cryptoColumn->addStretch(1);
    PageControl1->addTab(crypto, QStringLiteral("Crypto"));

    // Fiat tab with its two inner tabs.
    auto* fiat = new QWidget;
    auto* fiatColumn = new QVBoxLayout(fiat);
    fiatColumn->setContentsMargins(0, 0, 0, 0);
    PageControl2 = new QTabWidget(fiat);
    fiatColumn->addWidget(PageControl2);
    auto* account = new QWidget;
    auto* accountStack = new QGridLayout(account);
    // The panels fill their tab: the whole width goes to the boxes, which
    // show the account and the reference whole.
    accountStack->setContentsMargins(2, 2, 2, 2);
    // Behind the panels: the texts shown when a panel is hidden.
    auto* notComplete = new QLabel(QStringLiteral("Try again later. Product configuration is not complete."), account);
    notComplete->setObjectName(QStringLiteral("LabelNotComplete"));
    // The label and Panel1 share one grid cell. The panel is created later and so lies on top, and
    // hiding it is enough to bring the text into view.
    accountStack->addWidget(notComplete, 0, 0, Qt::AlignTop);
    Panel1 = new QWidget(account);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Without a filled background the text behind the panel would show through between its boxes.
    Panel1->setAutoFillBackground(true);
    accountStack->addWidget(Panel1, 0, 0);
    auto* panel1Stack = new QGridLayout(Panel1);
    panel1Stack->setContentsMargins(0, 0, 0, 0);
    auto* notAllowed = new QLabel(QStringLiteral("Fiat deposit is not allowed"), Panel1);
    notAllowed->setObjectName(QStringLiteral("LabelNotAllowed"));
    panel1Stack->addWidget(notAllowed, 0, 0, Qt::AlignTop);
    // The same layering once more inside Panel1: hiding Panel2 uncovers the "not allowed" text,
    // while hiding Panel1 takes both away and uncovers the "not complete" text.
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAutoFillBackground(true);
    panel1Stack->addWidget(Panel2, 0, 0);
    auto* bankGrid = new QGridLayout(Panel2);
    bankGrid->setContentsMargins(4, 4, 4, 4);
    bankGrid->setHorizontalSpacing(4);
    bankGrid->setVerticalSpacing(4);
    RichEdit2 = readOnlyBox(QStringLiteral("RichEdit2"), Panel2);
    RichEdit3 = readOnlyBox(QStringLiteral("RichEdit3"), Panel2);
    RichEdit1 = readOnlyBox(QStringLiteral("RichEdit1"), Panel2);
    addCopyRow(bankGrid, 0, QStringLiteral("IBAN"), RichEdit2, Panel2, true);
    addCopyRow(bankGrid, 1, QStringLiteral("SWIFT CODE"), RichEdit3, Panel2, true);
    addCopyRow(bankGrid, 2, QStringLiteral("MESSAGE"), RichEdit1, Panel2, true);
    information = platform::makePicture(QStringLiteral("ImageInformation"), QLatin1String(platform::symbol::kInformation),
                                        Panel2, QStringLiteral("Information"));
    bankGrid->addWidget(information, 2, 4);
    bankGrid->setColumnStretch(1, 1);
    bankGrid->setRowStretch(3, 1);
    connect(information, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Without a message, it is not possible to credit your account")); });
    PageControl2->addTab(account, QStringLiteral("Deposit account"));
    auto* own = new QWidget;
    auto* ownColumn = new QVBoxLayout(own);
    // Six lines, in step with the captions and values of TabSheet4Show, which indexes ownBank from
    // 0 to 5. A change to one count needs the other.
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(own);
        l->setObjectName(QStringLiteral("LabelBank%1").arg(i + 1));
        ownColumn->addWidget(l);
        ownBank << l;
    }
    ownColumn->addStretch(1);
    PageControl2->addTab(own, QStringLiteral("My bank account"));
    PageControl1->addTab(fiat, QStringLiteral("Fiat"));
    // Connected after the tabs are added, because adding the first tab to a QTabWidget already
    // emits currentChanged. TabSheet3Show would then run while referenceRead_ is still null.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) TabSheet3Show();
        else TabSheet4Show();
    });
    // Coming back to the Fiat tab refreshes the investor's own bank data if that inner tab is in
    // front. With the deposit account in front nothing is read here; that tab relies on an earlier
    // TabSheet3Show.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && PageControl2->currentIndex() == 1) TabSheet4Show();
    });
    // Addresses that could not be read are read again while their tab shows,
    // off the window thread; the tab is filled with what the read answered.
    cryptoFollowTimer = workers::readAgainWhileShown<atopt::CryptoDepositAddress>(
        crypto, {115, QStringLiteral("Frame38.TAddressRead.Execute")}, QStringLiteral("CryptoFollowTimer"), 5000,
        [this] { return cryptoUnread_; },
        [this] {
            // The keys and the coin are copied into the returned function, so the read itself does
            // not touch the page or its context. The coin is taken anew for every repeat and
            // follows a changed option.
            ProgramState& st = ctx_.S();
            const auto investor = st.Investor.snapshot();
            return std::function<std::optional<atopt::CryptoDepositAddress>()>(
                [prefix = investor->prefix, ak = investor->AK, sc = investor->SR,
                 coin = Decipher(st.Options.snapshot()->FeeCurrency)]() -> std::optional<atopt::CryptoDepositAddress> {
                    // The address made then shows; no box comes of a tick.
                    atopt::CryptoDepositAddress a = atopt::ReadCryptoDepositAddress(prefix, ak, sc, coin, false);
                    // The reverse of the test that sets cryptoUnread_ in showCrypto, so an address
                    // passed on from here clears the flag and ends the repeats.
                    if (!a.read || !a.notRead.isEmpty()) return std::nullopt;
                    return a;
                });
        },
        [this](atopt::CryptoDepositAddress& address) { showCrypto(address); });
    // Repeats only after showReference was given no addresses. An answered read goes back through
    // showReference, which then clears referenceUnread_.
    referenceFollowTimer = workers::readAgainWhileShown<TAddresses>(
        account, {115, QStringLiteral("Frame38.TReferenceRead.Execute")}, QStringLiteral("ReferenceFollowTimer"), 5000,
        [this] { return referenceUnread_; },
        [this] {
            const auto investor = ctx_.S().Investor.snapshot();
            return std::function<std::optional<TAddresses>()>(
                [prefix = investor->prefix, ak = investor->AK, sc = investor->SR] {
                    return ReadAddressesWhole(prefix, ak, sc);
                });
        },
        [this](TAddresses& addresses) { showReference(addresses); });
    // Crypto and reference reads have a reader each, as both can be under way at once: FillCrypto
    // and TabSheet3Show start them independently.
    cryptoRead_ = atopt::pageReads(crypto, 180, QStringLiteral("Frame38.TCardAddressRead.Execute"), ctx_);
    referenceRead_ = atopt::pageReads(account, 181, QStringLiteral("Frame38.TCardReferenceRead.Execute"), ctx_);
}

namespace atopt {

// Asks for the account's address list first and generates an address only if the list was read,
// the coin is known, its identity was accepted and no address came with it. The caller tells the
// outcomes apart by `read`, then `notRead`, then the address itself.
CryptoDepositAddress ReadCryptoDepositAddress(const QString& prefix, const QString& ak, const QString& sc,
                                              const QString& coin, bool told) {
    CryptoDepositAddress out;
    out.coin = coin;
    const QString key = GetKey(prefix, ak);
    const QString secret = GetKey(prefix, sc);
    TQuillmontApi api;
    // An empty address alone cannot tell a failed call from an account that has none. The status
    // is therefore taken directly after this call, before a generation could follow on the same
    // api object.
    out.address = api.GetAddresses(key, secret).GetAddress(coin);
    // A list the exchange did not give is no account without an address:
    // nothing is generated over it.
    out.read = api.lastStatus() == exchange::CallStatus::Ok;
    // An address of a coin whose type was not read, or given without the tag
    // its coin needs, is an identity not read: nothing shown, copied or
    // generated over it.
    out.notRead = out.read && !coin.isEmpty() ? IdentityNotRead(out.address, coin) : QString();
    // The reason in notRead has to be tested again below: the address emptied here would otherwise
    // look like a missing one and a new one would be generated.
    if (!out.notRead.isEmpty()) out.address = TAddress{};
    // `read` keeps the outcome of the list call and is not set again after a generation.
    if (out.read && out.notRead.isEmpty() && out.address.cryptoAddress.isEmpty() && !coin.isEmpty())
        out.address = api.GenerateAddress(key, secret, coin, told);
    return out;
}

} // namespace atopt

// Reads the stored gates at the moment of the click and returns the first refusal met. The running
// check comes before the deposit gates, so its text wins when both would refuse.
QString TFrame38::refusalNow(bool fiat) const {
    ProgramState& s = ctx_.S();
    const QString login = s.Investor.snapshot()->login;
    const QString tr = s.sc.snapshot()->TR;
    const db::ConnectionPtr connection = ctx_.D().CON_4;
    try {
        // Any stored value other than the marker refuses. A missing one is compared as an empty
        // text and so refuses too when the marker is filled.
        if (gates::investorColumnNow(connection, login, QStringLiteral("c56")).value_or(QString()) != tr)
            return kDepositWhileRunning;
    } catch (const db::DbError&) {
        // A failed read of the column refuses the copy, since an unknown state must not pass for
        // permission.
        return gates::kNotRead;
    }
    return gates::depositRefusalNow(connection, login, tr, gates::DepositGates{QStringLiteral("AT"), fiat, false});
}

// Empties the crypto tab at once and starts the read that fills it. `told` is passed through to
// the generation; the follow timer passes false instead, so that a repeat does not open a box.
void TFrame38::FillCrypto(bool told) {
    ProgramState& s = ctx_.S();
    const auto investor = s.Investor.snapshot();
    const QString coin = Decipher(s.Options.snapshot()->FeeCurrency);
    // Nothing of an earlier showing stays while the address is read.
    Label2->setText(QStringLiteral("Default cryptocurrency : ") + coin);
    Edit3->setPlaceholderText(QString());
    Edit3->clear();
    Edit4->clear();
    // The list holds the ticks of the bank rows as well, so these disappear together with the
    // crypto ones.
    for (platform::IconLabel* t : ticks) t->hide();
    cryptoRead_->setState(&s);
    cryptoRead_->start<atopt::CryptoDepositAddress>(
        [prefix = investor->prefix, ak = investor->AK, sc = investor->SR, coin, told] {
            return atopt::ReadCryptoDepositAddress(prefix, ak, sc, coin, told);
        },
        [this](atopt::CryptoDepositAddress& a) { showCrypto(a); });
}

// Common end of the card's read and of the follow timer's, so both leave the tab in the same
// state.
void TFrame38::showCrypto(const atopt::CryptoDepositAddress& a) {
    const auto investor = ctx_.S().Investor.snapshot();
    // The coin comes back with the answer, not from the options, so the label names the coin the
    // address was read for even if the option changed meanwhile.
    Label2->setText(QStringLiteral("Default cryptocurrency : ") + a.coin);
    // The empty field says why no address shows.
    cryptoUnread_ = !a.read || !a.notRead.isEmpty();
    // A failed list gives the general text, a rejected identity its own reason, and a good read
    // clears the text. In both failure cases the address below is empty, which leaves room for the
    // words.
    Edit3->setPlaceholderText(!a.read ? atopt::kAddressNotRead : a.notRead);
    Edit3->setText(a.address.cryptoAddress);
    Edit4->setText(a.address.cryptoAddressTag);
    for (platform::IconLabel* t : ticks) t->hide();
    // The permission is held enciphered and is compared in that form, which needs Encipher to give
    // the same result for the same text. Panel2 is switched here and not in showReference, so the
    // Fiat tab depends on a finished crypto read.
    Panel2->setVisible(investor->CanFIATDeposit == Encipher(QStringLiteral("true")));
}

// Without an AK no read is started, and hiding Panel1 uncovers the text that the configuration is
// not complete.
void TFrame38::TabSheet3Show() {
    ProgramState& s = ctx_.S();
    const auto investor = s.Investor.snapshot();
    if (investor->AK.isEmpty()) {
        Panel1->hide();
        return;
    }
    RichEdit1->setPlaceholderText(QString());
    // Only the message is emptied, as it alone depends on the exchange's answer. IBAN and SWIFT
    // code come from the options and stay until showReference writes them again.
    RichEdit1->clear();
    referenceRead_->setState(&s);
    referenceRead_->start<std::optional<TAddresses>>(
        [prefix = investor->prefix, ak = investor->AK, sc = investor->SR] { return ReadAddressesWhole(prefix, ak, sc); },
        [this](std::optional<TAddresses>& addresses) { showReference(addresses); });
}

void TFrame38::showReference(const std::optional<TAddresses>& readAddresses) {
    ProgramState& s = ctx_.S();
    const auto investor = s.Investor.snapshot();
    // Tested again although TabSheet3Show did so: the investor's data may have changed while the
    // read was under way.
    if (investor->AK.isEmpty()) {
        Panel1->hide();
        return;
    }
    Panel1->show();
    RichEdit1->clear();
    RichEdit2->clear();
    RichEdit3->clear();
    const QString currency = Decipher(investor->BankCurrency);
    const bool read = readAddresses.has_value();
    const QString address = read ? readAddresses->GetAddress(currency).cryptoAddress : QString();
    // Set only past the AK test above, so a hidden panel does not start the repeats by itself.
    referenceUnread_ = !read;
    const atopt::ServiceBankAccount bank = atopt::ServiceBankAccountFor(*s.Options.snapshot(), currency);
    // The bank details are shown even if the exchange gave no addresses; just the message stays
    // empty then.
    RichEdit2->setText(bank.iban);
    RichEdit3->setText(bank.swift);
    // No payment reference is formed from an address the exchange did not give.
    RichEdit1->setPlaceholderText(read ? QString() : atopt::kAddressNotRead);
    RichEdit1->setText(read ? atopt::DepositReference(Decipher(investor->login), currency, address) : QString());
}

// Fills the lines from the investor snapshot alone, with no exchange or database read, so it needs
// no reader and can run directly on a tab change.
void TFrame38::TabSheet4Show() {
    const auto investor = ctx_.S().Investor.snapshot();
    const QString captions[] = {QStringLiteral("Name : "), QStringLiteral("Address : "), QStringLiteral("Currency : "),
                                QStringLiteral("IBAN : "), QStringLiteral("SWIFT BIC code : "), QStringLiteral("Beneficiary : ")};
    const QString values[] = {investor->BankName, investor->BankAddress, investor->BankCurrency,
                              investor->BankIBAN, investor->BankSWIFTCODE, investor->BankBeneficiary};
    // Captions, values and labels are matched by position: i = 3 puts "IBAN : " and the deciphered
    // BankIBAN into LabelBank4. Reordering one array alone would put data under a wrong caption.
    for (int i = 0; i < 6; ++i) ownBank[i]->setText(captions[i] + Decipher(values[i]));
}
