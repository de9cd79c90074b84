/*
 * Builds the withdrawal window for the accounts FT, SB, DD and SF and keeps its amount, fees,
 * total and Send button consistent with each other. FormShow resets the state and reads prices and
 * balance; after that a timer and the balance moves bring newer answers in through startOwnReads
 * and takeOwnReads. Amount changes pass through applyFee, which computes the figures, and then
 * through judge, which turns them into one refusal text or enables Send. The flags working and
 * settingUp_ hold back the followers while a submission or a showing decides. The request itself
 * is sent by a registered sender, which takes its figures from figuresToSend.
 */
#include "funds/withdrawal_window.h"
#include "platform/link.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "funds/fee_calculation_window.h"
#include "platform/config.h"
#include "platform/read_state.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Registered by the withdrawal commands at start-up, checked with the program.
platform::Link<void(WithdrawalWindow&, WithdrawalDestination)> withdrawalDestinationFiller{
    "funds", "withdrawalDestinationFiller"};
platform::Link<void(WithdrawalWindow&)> withdrawalRequestSender{"funds", "withdrawalRequestSender"};
auto& destinationFiller() { return withdrawalDestinationFiller; }
auto& requestSender() { return withdrawalRequestSender; }

// The order in which the cards enter the stack. Cards are brought to the front by widget and not
// by position, so the order does not decide which one is shown. A name the constructor does not
// compare with falls to the External card.
const QStringList kFreeTradingCards = {QStringLiteral("Book"), QStringLiteral("Bank"), QStringLiteral("Partners"),
                                       QStringLiteral("Me"), QStringLiteral("External")};
const QStringList kOtherCards = {QStringLiteral("Bank"), QStringLiteral("Book"), QStringLiteral("Partners"),
                                 QStringLiteral("Me"), QStringLiteral("External")};

// Adds what the product demands of its opener. The constructor turns both flags into rules for its
// callbacks: pausesOpener makes the two timer callbacks mandatory, closesOtherWindows makes
// onClosing mandatory.
WithdrawalMember withOpener(WithdrawalMember m, bool pausesOpener, bool closesOtherWindows) {
    m.pausesOpener = pausesOpener;
    m.closesOtherWindows = closesOtherWindows;
    return m;
}

// keyIndex selects the slot of Keys that FormShow fills with the product's key pair, so it has to
// name a slot filled there. The bank prefix is derived from the product: "FT" gives "WITHDRAW FT
// ", the start of the message on the bank card.
WithdrawalMember makeMember(QString name, QString product, int keyIndex, QString log, QString coinPrefix,
                            bool ibanForCrypto, QStringList cards, bool bookFirst, withdrawal::FeeWording wording) {
    WithdrawalMember m;
    m.componentName = std::move(name);
    m.product = product;
    m.keyIndex = keyIndex;
    m.openingLog = std::move(log);
    m.coinPrefix = std::move(coinPrefix);
    m.ibanForCrypto = ibanForCrypto;
    m.bankPrefix = QStringLiteral("WITHDRAW ") + product + QLatin1Char(' ');
    m.cardOrder = std::move(cards);
    m.bookCardBeforeBank = bookFirst;
    m.wording = std::move(wording);
    return m;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// How often a showing window compares its fees with the shared read.
constexpr int kFeesFollowMs = 5000;

// Shares as exact fixed-point fractions, so no floating-point rounding enters an amount. The order
// is 25, 50, 75, 100 %, the same as that of the share buttons, because both are reached by the
// same index.
const Decimal kShares[4] = {Decimal::fromRaw(Decimal::unit() / 4), Decimal::fromRaw(Decimal::unit() / 2),
                            Decimal::fromRaw(Decimal::unit() * 3 / 4), Decimal(1)};

} // namespace

// The value of the enumerator is the index into the table, so the entries must stand in the order
// of WithdrawalProduct; a new product needs its entry at the matching place. The table is built at
// the first call and lives until the program ends, so the returned reference stays valid.
const WithdrawalMember& withdrawalMember(WithdrawalProduct product) {
    static const WithdrawalMember members[] = {
        withOpener(makeMember(QStringLiteral("Form86"), QStringLiteral("FT"), 3,
                              QStringLiteral("Withdrawal for Free trading window opened"),
                              QStringLiteral("cryptocurrency : "), true, kFreeTradingCards, true,
                              {QStringLiteral("Initial request for fee : "), QStringLiteral("Final request for fee : ")}),
                   true, true),
        withOpener(makeMember(QStringLiteral("Form114"), QStringLiteral("SB"), 5,
                              QStringLiteral("Withdrawal window #F114 opened"), QStringLiteral("Cryptocurrency : "), true,
                              kOtherCards, false, {}),
                   true, false),
        withOpener(makeMember(QStringLiteral("Form127"), QStringLiteral("DD"), 6,
                              QStringLiteral("Withdrawal window #F127 opened"), QStringLiteral("Cryptocurrency : "), true,
                              kOtherCards, false, {}),
                   true, false),
        withOpener(makeMember(QStringLiteral("Form137"), QStringLiteral("SF"), 4, QString(),
                              QStringLiteral("Cryptocurrency : "), false, kOtherCards, false, {}),
                   false, false),
    };
    return members[static_cast<int>(product)];
}

// Without a filler openDestination still works, but merely selects a card and, for Bank, copies
// the IBAN. Without a sender setSendAllowed keeps Send disabled, whatever judge decides.
void setWithdrawalDestinationFiller(DestinationFiller filler) { destinationFiller() = std::move(filler); }
void setWithdrawalRequestSender(RequestSender sender) { requestSender() = std::move(sender); }
bool hasWithdrawalDestinationFiller() { return static_cast<bool>(destinationFiller()); }
bool hasWithdrawalRequestSender() { return static_cast<bool>(requestSender()); }

namespace {
// Translates a flag of the member into the rule of a callback slot: a product that pauses its
// opener may not leave the timer callbacks empty, while for another product an empty callback is a
// normal state. The calls therefore test the callback first.
platform::LinkSlot::May mayBeEmptyUnless(bool needed) {
    return needed ? platform::LinkSlot::May::NotBeEmpty : platform::LinkSlot::May::BeEmpty;
}
} // namespace

// Creates the widgets and connects them, but reads no figure: balance, fees and keys come with
// FormShow, at each showing. Send starts disabled and stays so until judge finds no refusal.
WithdrawalWindow::WithdrawalWindow(const WithdrawalMember& member, QWidget* parent)
    : platform::WindowBase(member.componentName, parent),
      stopOpenerTimers(this, "stopOpenerTimers", mayBeEmptyUnless(member.pausesOpener)),
      restartOpenerTimers(this, "restartOpenerTimers", mayBeEmptyUnless(member.pausesOpener)),
      onClosing(this, "onClosing", mayBeEmptyUnless(member.closesOtherWindows)),
      member_(member),
      share_([](int percent, const Decimal& balance) {
          // Maps a percentage to its entry of kShares: 75 / 25 = 3, less 1 gives index 2, which is
          // three quarters. The clamp keeps the index in the table: 0 % would be taken as 25 %,
          // and 130 % as 100 %.
          return withdrawal::shareAmount(balance, kShares[size_t(std::clamp(percent / 25, 1, 4) - 1)]);
      }) {
    setClientSize(700, 600);
    setOpeningLog(member.openingLog);
    setWindowTitle(QStringLiteral("Withdraw cryptocurrency"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(22, 16, 22, 14);
    column->setSpacing(6);

    Label3 = label(body(), QStringLiteral("Label3"), QStringLiteral("Withdrawal"));
    // Replaces the object name given one line earlier, so a lookup by name or a style rule finds
    // this label as "Title" and not as "Label3".
    Label3->setObjectName(QStringLiteral("Title"));
    column->addWidget(Label3);
    Label2 = label(body(), QStringLiteral("Label2"));
    column->addWidget(Label2);

    // Amount and share.
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(label(body(), QStringLiteral("Label4"), QStringLiteral("Amount : ")));
    NumberBox1 = new QLineEdit(body());
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    NumberBox1->setAlignment(Qt::AlignCenter);
    NumberBox1->setMaxLength(60);
    // A number only: digits and one decimal separator (a text such as
    // "0.0002.500000" is never taken, nor read as 0).
    NumberBox1->setValidator(new QRegularExpressionValidator(withdrawal::amountPattern(), NumberBox1));
    amountRow->addWidget(NumberBox1, 1);
    Image3 = platform::makePicture(QStringLiteral("Image3"), QString::fromLatin1(platform::symbol::kClear), body(),
                                   QStringLiteral("Clear"));
    amountRow->addWidget(Image3);
    column->addLayout(amountRow);
    // textEdited is raised by the investor's typing and not by setText, so amounts written by the
    // program do not end the chosen share or come back in here. A text with the same value, such
    // as "0.50" after "0.5", starts no new fee computation.
    connect(NumberBox1, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An amount typed is the investor's own: no share is chosen any more.
        endShare();
        const Decimal typed = withdrawal::lineValue(text);
        if (typed == amount_) return;
        amount_ = typed;
        NumberBox1Change();
    });
    // Brings the text to eight decimals once typing has finished, so "0.5" becomes "0.50000000".
    // Doing it at each key would move the cursor under the investor's hands.
    connect(NumberBox1, &QLineEdit::editingFinished, this, [this] { NumberBox1->setText(FormatFixed(amount_, 8)); });
    connect(Image3, &platform::ClickLabel::clicked, this, [this] {
        endShare();
        setAmount(Decimal());
    });

    auto* shareRow = new QHBoxLayout;
    const QString shareTexts[4] = {QStringLiteral("25 %"), QStringLiteral("50 %"), QStringLiteral("75 %"),
                                   QStringLiteral("100 %")};
    // Button i stands for (i + 1) * 25 %. The buttons share one parent and are exclusive by Qt's
    // default, so choosing one releases the others; endShare has to work around that. The caption
    // is a separate widget and needs its own connection to the same choice.
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(body());
        r->setObjectName(QStringLiteral("RadioButton%1").arg(3 + i));
        shareButtons[size_t(i)] = r;
        auto* l = new platform::ClickLabel(QStringLiteral("Label%1").arg(9 + i), shareTexts[i], body());
        shareLabels[size_t(i)] = l;
        shareRow->addWidget(r);
        shareRow->addWidget(l);
        shareRow->addSpacing(14);
        connect(r, &QRadioButton::clicked, this, [this, i] { chooseShare(i); });
        connect(l, &platform::ClickLabel::clicked, this, [this, i] { chooseShare(i); });
    }
    // setChecked does not raise clicked, so chooseShare does not run here, before there is a
    // balance to take a share of.
    shareButtons[3]->setChecked(true);
    shareRow->addStretch(1);
    column->addLayout(shareRow);

    // Destinations.
    auto* destRow = new QHBoxLayout;
    using platform::makeMenuEntry;
    myAccounts = makeMenuEntry(body(), QStringLiteral("Image8"), QStringLiteral("Label31"), QStringLiteral("My accounts"), destRow);
    partners = makeMenuEntry(body(), QStringLiteral("Image9"), QStringLiteral("Label32"), QStringLiteral("Quillmont partners"), destRow);
    addressBook = makeMenuEntry(body(), QStringLiteral("Image10"), QStringLiteral("Label33"), QStringLiteral("Address book"), destRow);
    external = makeMenuEntry(body(), QStringLiteral("Image11"), QStringLiteral("Label34"), QStringLiteral("External"), destRow);
    bank = makeMenuEntry(body(), QStringLiteral("Image12"), QStringLiteral("Label37"), QStringLiteral("Bank"), destRow);
    destRow->addStretch(1);
    column->addLayout(destRow);
    connect(myAccounts.caption, &platform::ClickLabel::clicked, this, [this] { openDestination(WithdrawalDestination::MyAccounts); });
    connect(partners.caption, &platform::ClickLabel::clicked, this, [this] { openDestination(WithdrawalDestination::Partners); });
    connect(addressBook.caption, &platform::ClickLabel::clicked, this, [this] { openDestination(WithdrawalDestination::AddressBook); });
    connect(external.caption, &platform::ClickLabel::clicked, this, [this] { openDestination(WithdrawalDestination::External); });
    connect(bank.caption, &platform::ClickLabel::clicked, this, [this] { openDestination(WithdrawalDestination::Bank); });

    // Cards.
    CardPanel1 = new QStackedWidget(body());
    CardPanel1->setObjectName(QStringLiteral("CardPanel1"));
    CardPanel1->setMinimumHeight(170);
    auto card = [this](const QString& name) {
        auto* w = new QWidget(CardPanel1);
        w->setObjectName(QStringLiteral("Card") + name);
        return w;
    };
    bookCard = card(QStringLiteral("Book"));
    bankCard = card(QStringLiteral("Bank"));
    partnersCard = card(QStringLiteral("Partners"));
    meCard = card(QStringLiteral("Me"));
    externalCard = card(QStringLiteral("External"));
    {
        auto* g = new QGridLayout(bankCard);
        Label14 = label(bankCard, QStringLiteral("Label14"), QStringLiteral("My IBAN : "));
        Label15 = label(bankCard, QStringLiteral("Label15"));
        Label47 = label(bankCard, QStringLiteral("Label47"), QStringLiteral("SWIFT BIC code : "));
        Label48 = label(bankCard, QStringLiteral("Label48"));
        Label22 = label(bankCard, QStringLiteral("Label22"), QStringLiteral("Account currency : "));
        Label23 = label(bankCard, QStringLiteral("Label23"));
        Label19 = label(bankCard, QStringLiteral("Label19"), QStringLiteral("Message : "));
        Label21 = label(bankCard, QStringLiteral("Label21"));
        Label21->setWordWrap(true);
        Label21->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const QLabel* rows[4][2] = {{Label14, Label15}, {Label47, Label48}, {Label22, Label23}, {Label19, Label21}};
        for (int r = 0; r < 4; ++r) {
            g->addWidget(const_cast<QLabel*>(rows[r][0]), r, 0, Qt::AlignTop);
            g->addWidget(const_cast<QLabel*>(rows[r][1]), r, 1);
        }
        g->setColumnStretch(1, 1);
        g->setRowStretch(4, 1);
    }
    {
        auto* v = new QVBoxLayout(meCard);
        Label35 = label(meCard, QStringLiteral("Label35"), QStringLiteral("Address : "));
        Label36 = label(meCard, QStringLiteral("Label36"), QStringLiteral("Tag : "));
        Label35->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Label36->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(Label35);
        v->addWidget(Label36);
        v->addStretch(1);
    }
    {
        auto* g = new QGridLayout(externalCard);
        Edit1 = new QLineEdit(externalCard);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        Edit2 = new QLineEdit(externalCard);
        Edit2->setObjectName(QStringLiteral("Edit2"));
        g->addWidget(label(externalCard, QStringLiteral("Label38"), QStringLiteral("Address : ")), 0, 0);
        g->addWidget(Edit1, 0, 1);
        g->addWidget(label(externalCard, QStringLiteral("Label39"), QStringLiteral("Tag : ")), 1, 0);
        g->addWidget(Edit2, 1, 1);
        g->setRowStretch(2, 1);
    }
    // These two cards get an empty layout and no widgets here, so content added later has a layout
    // to go into.
    new QVBoxLayout(bookCard);
    new QVBoxLayout(partnersCard);
    // Each of the five cards has to be added once: setCurrentWidget can bring forward only a
    // widget that is already in the stack.
    for (const QString& name : member.cardOrder) {
        if (name == QLatin1String("Book")) CardPanel1->addWidget(bookCard);
        else if (name == QLatin1String("Bank")) CardPanel1->addWidget(bankCard);
        else if (name == QLatin1String("Partners")) CardPanel1->addWidget(partnersCard);
        else if (name == QLatin1String("Me")) CardPanel1->addWidget(meCard);
        else CardPanel1->addWidget(externalCard);
    }
    // A stacked widget starts with the page added first, which differs between the products; this
    // gives them the same first card until FormShow opens a destination.
    CardPanel1->setCurrentWidget(partnersCard);
    column->addWidget(CardPanel1, 1);

    // Fee lines.
    auto* fees = new QGridLayout;
    // Returns the value label, which starts empty and is filled later by takeBlockchainFees or
    // applyFee. The caption label is not kept, as its text does not change.
    auto feeRow = [&](int row, const QString& capName, const QString& caption, const QString& valueName) {
        fees->addWidget(label(body(), capName, caption), row, 0);
        QLabel* v = label(body(), valueName);
        fees->addWidget(v, row, 1);
        return v;
    };
    Label13 = feeRow(0, QStringLiteral("Label8"), QStringLiteral("Blockchain withdrawal fee : "), QStringLiteral("Label13"));
    Label26 = feeRow(1, QStringLiteral("Label25"), QStringLiteral("Quillmont withdrawal fee : "), QStringLiteral("Label26"));
    Label20 = feeRow(2, QStringLiteral("Label18"), QStringLiteral("Minimal withdrawal amount : "), QStringLiteral("Label20"));
    Label6 = feeRow(3, QStringLiteral("Label1"), QStringLiteral("Witdrawal amount + fees : "), QStringLiteral("Label6"));
    Image7 = platform::makePicture(QStringLiteral("Image7"), QString::fromLatin1(platform::symbol::kHelp), body(),
                                   QStringLiteral("Quillmont fee calculation"));
    fees->addWidget(Image7, 1, 2);
    fees->setColumnStretch(1, 1);
    column->addLayout(fees);
    connect(Image7, &platform::ClickLabel::clicked, this, &WithdrawalWindow::Image7Click);

    Label28 = label(body(), QStringLiteral("Label28"),
                    QStringLiteral("If the fees plus withdrawal amount exceed total amount on account, amount deposited "
                                   "to the second account will be lower"));
    Label28->setWordWrap(true);
    column->addWidget(Label28);
    Label24 = label(body(), QStringLiteral("Label24"));
    Label24->setWordWrap(true);
    column->addWidget(Label24);
    const QString amber = QStringLiteral("color: rgb(195, 122, 38);");
    Label28->setStyleSheet(amber);
    Label24->setStyleSheet(amber);

    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    send = makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label29"),
                         QStringLiteral("Send withdrawal request"), commands);
    commands->addSpacing(20);
    cancel = makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label30"), QStringLiteral("Cancel"), commands);
    column->addLayout(commands);
    send.setEnabled(false);
    connect(send.caption, &platform::ClickLabel::clicked, this, [this] {
        // A command: it decides by the gates, the balance and the destination
        // as they stand now, and stores the request.
        const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
        if (working || !sendAllowed_) return;
        if (const RequestSender& sender = requestSender()) sender(*this);
    });
    // Two readers, because the reads are independent: the pass for balance and prices may run at
    // the same time as an address read started by Load, and neither has to wait for the other or
    // discards its answer.
    ownReads_ = new workers::WindowRead(this, {103, member_.componentName + QStringLiteral(".TOwnReads.Execute")});
    ownAddressReads_ = new workers::WindowRead(meCard, {103, member_.componentName + QStringLiteral(".TOwnAddressRead.Execute")});
    followTimer = platform::followWhileShown(this, kFeesFollowMs, QStringLiteral("FollowTimer"),
                                             [this] { followSharedReads(); });
    // A command of this program that moves the account's money (its own fee
    // orders, an order elsewhere) moves the balance the amount is judged by.
    platform::followBalanceMoves(this, [this](const platform::BalanceMove& move) { followMove(move); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] {
        // The caption logs; its picture cancels without a log line.
        const QString& p = member_.product;
        platform::logFromCaption(cancel.caption, p == QLatin1String("FT")   ? QStringLiteral("Withdrawal for Free trading - Cancel command")
                                                 : p == QLatin1String("SB") ? QStringLiteral("Withdrawal window #F114 - Cancel command")
                                                 : p == QLatin1String("DD") ? QStringLiteral("Withdrawal window #F127 - Cancel command")
                                                                            : QString());
        close();
    });
}

WithdrawalWindow::~WithdrawalWindow() = default;

// Both readers must get the same database as the window. Without a database set, FormShow falls
// back to the program's shared instance for the market minimums.
void WithdrawalWindow::setDatabase(db::Database* database) {
    database_ = database;
    ownReads_->setDatabase(database);
    ownAddressReads_->setDatabase(database);
}

// Upper case, because the fee code compares it with the coin, which is brought to upper case too.
// It is deciphered from the options at each call, so a changed setting takes effect at the next
// fee computation.
QString WithdrawalWindow::feeCurrency() {
    return Decipher(ProgramState::current().Options.snapshot()->FeeCurrency).toUpper();
}

// A spontaneous event comes from the window system, for example when a minimised window is
// restored. Running FormShow then would throw away the amount and destination the investor has
// already entered.
void WithdrawalWindow::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

// Counterpart of the stopOpenerTimers call in FormShow. A refused close leaves the window open and
// the opener paused, so the callbacks run only once the event is accepted. Visibility is noted
// first, before the base class handles the event.
void WithdrawalWindow::closeEvent(QCloseEvent* e) {
    const bool shown = isVisible();  // a window never shown stopped nothing
    platform::WindowBase::closeEvent(e);
    if (!e->isAccepted() || !shown) return;
    if (restartOpenerTimers) restartOpenerTimers();
    if (onClosing) onClosing();
}

void WithdrawalWindow::showCard(const QString& name) {
    if (name == QLatin1String("Book")) CardPanel1->setCurrentWidget(bookCard);
    else if (name == QLatin1String("Bank")) CardPanel1->setCurrentWidget(bankCard);
    else if (name == QLatin1String("Partners")) CardPanel1->setCurrentWidget(partnersCard);
    else if (name == QLatin1String("Me")) CardPanel1->setCurrentWidget(meCard);
    else CardPanel1->setCurrentWidget(externalCard);
}

// A registered filler takes over the whole job, card included. The fallback selects the card and,
// for Bank, puts the IBAN into Edit1 as the destination and empties the tag, so FormShow must have
// set IBAN before it opens the Bank destination.
void WithdrawalWindow::openDestination(WithdrawalDestination destination) {
    if (const DestinationFiller& fill = destinationFiller()) {
        fill(*this, destination);
        return;
    }
    switch (destination) {
    case WithdrawalDestination::MyAccounts: showCard(QStringLiteral("Me")); break;
    case WithdrawalDestination::Partners: showCard(QStringLiteral("Partners")); break;
    case WithdrawalDestination::AddressBook: showCard(QStringLiteral("Book")); break;
    case WithdrawalDestination::External: showCard(QStringLiteral("External")); break;
    case WithdrawalDestination::Bank:
        showCard(QStringLiteral("Bank"));
        Edit1->setText(IBAN);
        Edit2->clear();
        break;
    }
}

// Prepares one showing from the start; the order of the steps matters. Prices and minimum trade
// sizes come before the fee computation, the balance before the amount, and the IBAN before the
// Bank destination is opened. settingUp_ holds back the follower, late answers and the check in
// NumberBox1Change until the figures belong together. Prices and balance are read on the calling
// thread, so the method returns only after the exchange has answered or failed.
void WithdrawalWindow::FormShow() {
    settingUp_ = true;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const auto options = state.Options.snapshot();
    // 3. The key pairs as stored.
    Keys = {};
    // The pairs stay in their stored form here and are unwrapped just before an exchange call.
    // Members reach their own pair by keyIndex, Load reaches a chosen account's pair by number.
    // The slots not listed, slot 0 among them, hold empty pairs.
    Keys[1] = {investor->AK, investor->SR};
    Keys[2] = {investor->AK_RS_ROnly, investor->SC_RS_ROnly};
    Keys[3] = {investor->AK_FT_ReadTrade, investor->SC_FT_ReadTrade};
    Keys[4] = {investor->AK_SF_ReadTrade, investor->SC_SF_ReadTrade};
    Keys[5] = {investor->AK_SB_ReadTrade, investor->SC_SB_ReadTrade};
    Keys[6] = {investor->AK_DD_ReadTrade, investor->SC_DD_ReadTrade};
    Keys[7] = {investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade};
    // True unless a price is needed and missing: a coin that is not fiat needs no BTC price for
    // its minimum, so for it the flag must not block the fee. takeFiatAsk decides it again for a
    // fiat coin.
    askRead_ = true;
    fiatBtcMinimum_ = Decimal();
    // A new showing: nothing of an earlier one is shown or held.
    ownReads_->drop();
    balanceMoved_ = false;
    readAfterSubmission_ = false;
    fees_ = {};
    serviceFee_.reset();
    totalText_.clear();
    for (QLabel* l : {Label13, Label20, Label26, Label6}) platform::clearFigure(l);
    // 4. The opener's refresh timers.
    if (stopOpenerTimers) stopOpenerTimers();
    const QString coin = Coin.toUpper();
    const QString fee = feeCurrency();
    // 5, 6. Minimum trade sizes against BTC. A fiat coin has no market
    // against BTC as base: its minimum is that of the market "BTC-<FIAT>" on
    // which the request buys BTC with it, valued in the fiat.
    {
        db::Database& guard = database_ ? *database_ : db::Database::instance();
        const bool connected = guard.CheckConnection() == 1;
        const auto rows = state.DBMarketList.snapshot();
        // The prices of the fee (and of a fiat coin's minimum), read once for
        // the showing; the follower reads them again while the window shows.
        {
            // lastStatus speaks of the latest call on this object, so it is asked right after
            // GetTickers. A failed read is kept as an empty optional and not as an empty ticker
            // list, so that later code can tell prices not read from a market that is not listed.
            TQuillmontApi api;
            TTickers tickers = api.GetTickers();
            tickers_ = api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TTickers>(std::move(tickers))
                                                                    : std::nullopt;
        }
        if (IsFiatCurrency(coin)) {
            fiatBtcMinimum_ = GetMinTradeSize(*rows, connected, QStringLiteral("BTC"), coin);
            takeFiatAsk(tickers_ ? tickers_->GetTicker(QStringLiteral("BTC-") + coin).AskRate : exchange::Figure());
        } else {
            MinTradeSize = GetMinTradeSize(*rows, connected, coin, QStringLiteral("BTC"));
        }
        FT_FeeCurrency_MinTradeSize = GetMinTradeSize(*rows, connected, fee, QStringLiteral("BTC"));
    }
    // 8. Coin line.
    Label2->setText(member_.coinPrefix + coin);
    // 10, 11. Blockchain fees: taken from the shared read by every fee
    // computation (takeBlockchainFees), the first one below.
    // 12. The balance of the member's account.
    {
        // Without a key pair or a coin no call is made, and the balance counts as read and 0. A
        // failed call also leaves a figure in MaxQuantity, but balanceRead_ is then false and
        // judge refuses on that before it compares amounts.
        const WithdrawalKey& k = Keys[size_t(member_.keyIndex)];
        const ApiKeyPair pair = UnwrapKeyPair(investor->prefix, k.ak, k.sc);
        Decimal available;
        balanceRead_ = true;
        if (!pair.isEmpty() && !coin.isEmpty()) {
            TQuillmontApi api;
            available = api.GetBalance_fast(pair.key, pair.secret, coin).Available;
            // A balance the exchange did not give is no balance of 0 to judge the amount by.
            balanceRead_ = api.lastStatus() == exchange::CallStatus::Ok;
        }
        // A negative balance is taken as 0, so that neither a share nor the cap on the amount can
        // become negative.
        if (available.isNegative()) available = Decimal();
        MaxQuantity = MyFloatToStr(available);
    }
    // 13. Bank lines hidden, destination fields empty.
    IBAN.clear();
    BankMessage.clear();
    for (QLabel* l : {Label14, Label15, Label47, Label48, Label22, Label23, Label19, Label21}) l->setVisible(false);
    for (QLabel* l : {Label15, Label48, Label23, Label21}) l->clear();
    Edit1->setEnabled(true);
    Edit2->setEnabled(true);
    Edit1->clear();
    Edit2->clear();
    // 14. A fiat coin in the currency of the investor's bank account.
    const QString bankCurrency = Decipher(investor->BankCurrency).toUpper();
    // Reached only when the coin is the currency of the investor's own account. The labels show
    // that account, while IBAN is the address the request goes to, taken from the options by
    // currency and by ibanForCrypto. For FT the message reads "WITHDRAW FT", then the login, "
    // send to IBAN " with the account and " SWIFT " with its code. Another shared currency gets
    // the labels and the message, but IBAN stays empty.
    if (!coin.isEmpty() && coin == bankCurrency) {
        if (coin == QLatin1String("EUR")) IBAN = member_.ibanForCrypto ? options->EUR_IBAN_to_crypto : options->EUR_IBAN;
        else if (coin == QLatin1String("USD")) IBAN = member_.ibanForCrypto ? options->USD_IBAN_to_crypto : options->USD_IBAN;
        for (QLabel* l : {Label14, Label15, Label47, Label48, Label22, Label23, Label19, Label21}) l->setVisible(true);
        Label15->setText(Decipher(investor->BankIBAN));
        Label48->setText(Decipher(investor->BankSWIFTCODE));
        Label23->setText(bankCurrency);
        BankMessage = member_.bankPrefix + Decipher(investor->login) + QStringLiteral(" send to IBAN ") +
                      Decipher(investor->BankIBAN) + QStringLiteral(" SWIFT ") + Decipher(investor->BankSWIFTCODE);
        Label21->setText(BankMessage);
    }
    // 15, 16. The destination buttons and the first destination.
    const bool fiat = Coin == QLatin1String("EUR") || Coin == QLatin1String("USD");
    myAccounts.setEnabled(!fiat);
    partners.setEnabled(!fiat);
    addressBook.setEnabled(!fiat);
    bank.setEnabled(fiat);
    if (!fiat) {
        openDestination(WithdrawalDestination::Partners);
    } else {
        if (member_.bookCardBeforeBank) showCard(QStringLiteral("Book"));
        openDestination(WithdrawalDestination::Bank);
    }
    // 17. A fiat coin against a bank account in the other currency.
    bool refuse = false;
    if (coin == QLatin1String("EUR") && bankCurrency == QLatin1String("USD")) {
        platform::ShowInfo(QStringLiteral("Can not withdraw EUR to USD bank account"));
        refuse = true;
    } else if (coin == QLatin1String("USD") && bankCurrency == QLatin1String("EUR")) {
        platform::ShowInfo(QStringLiteral("Can not withdraw USD to EUR bank account"));
        refuse = true;
    }
    // 18-21. 100 %, the fee lines, the amount and the share computation.
    shareButtons[3]->setChecked(true);
    // With settingUp_ set, setAmount computes the fee but does not judge. CalculateProfit then
    // applies the checked 100 % share and ends in judge, so Send is decided once, on the final
    // amount. If the balance was not read, the share waits and the refusal says so.
    setAmount(withdrawal::lineValue(MaxQuantity));
    CalculateProfit();
    settingUp_ = false;
    if (refuse) {
        // Closed once the show has completed (a modal loop must be running to end).
        QTimer::singleShot(0, this, [self = QPointer<WithdrawalWindow>(this)] {
            if (self) self->close();
        });
    }
}

// Rewrites the box in any case but recomputes only when the value differs. A caller that needs new
// figures for an unchanged amount, such as takeShare, has to run applyFee itself. The chosen share
// survives, since setText raises no textEdited.
void WithdrawalWindow::setAmount(const Decimal& value) {
    NumberBox1->setText(FormatFixed(value, 8));
    if (value == amount_) return;
    amount_ = value;
    NumberBox1Change();
}

// Sets the minimum trade size of a fiat coin from its BTC minimum and the ask price. With a
// minimum of 0.0005 BTC and no ask, askRead_ becomes false and applyFee reports no fee; with a
// minimum of 0 no price is needed and it stays true. fiatBtcMinimum_ must be set before the call.
void WithdrawalWindow::takeFiatAsk(const exchange::Figure& ask) {
    // A minimum valued at a price not read is no minimum of 0: the fee is not computed.
    askRead_ = !(fiatBtcMinimum_ > Decimal()) || ask.has_value();
    MinTradeSize = withdrawal::fiatMinTradeSize(
        fiatBtcMinimum_, ask.value_or(Decimal()),
        withdrawal::lineValue(Decipher(ProgramState::current().Options.snapshot()->BTFee)));
}

// Collects the current state for one computation. takeBlockchainFees has to run first, because
// fees_ and FT_FeeCurrency_MinWithdrawal come from it. A missing blockchain fee enters as 0 just
// to let the computation run; applyFee then discards the result. The pass limit bounds the fee
// steps and is 100000 unless configured.
withdrawal::FeeInput WithdrawalWindow::feeInput() const {
    ProgramState& state = ProgramState::current();
    const auto options = state.Options.snapshot();
    withdrawal::FeeInput in;
    in.coin = Coin.toUpper();
    in.feeCurrency = feeCurrency();
    in.feePercentText = Decipher(options->FT_Withdrawal_Fee);
    in.amount = amount_;
    in.blockchainFee = fees_.coinFee.value_or(Decimal());
    in.maxQuantity = MaxQuantity;
    in.minTradeSize = MinTradeSize;
    in.feeCurrencyMinTradeSize = FT_FeeCurrency_MinTradeSize;
    in.feeCurrencyMinWithdrawal = FT_FeeCurrency_MinWithdrawal;
    in.wording = member_.wording;
    in.passLimit = platform::Config::current().integer(QStringLiteral("withdrawal/fee_step_limit"), 100000);
    return in;
}

void WithdrawalWindow::takeBlockchainFees() {
    // A fee the currencies' answer lacked is no fee of 0: it shows no new
    // text, and the service fee, which needs both, is not computed (Send
    // refused). A read that is not current keeps its last answer, shown marked.
    fees_ = withdrawal::sharedFeesOf(exchange::ExchangeCaches::current(), Coin, feeCurrency());
    const QString coin = Coin.toUpper();
    FT_FeeCurrency_MinWithdrawal = withdrawal::minimalWithdrawalOf(fees_.feeCoinFee).value_or(Decimal());
    const std::optional<Decimal> coinMinimal = withdrawal::minimalWithdrawalOf(fees_.coinFee);
    const std::optional<QString> minimal =
        coinMinimal ? std::optional<QString>(MyFloatToStr(*coinMinimal)) : std::nullopt;
    platform::showFigure(Label13, coin,
                         fees_.coinFee ? std::optional<QString>(MyFloatToStr(*fees_.coinFee)) : std::nullopt,
                         fees_.current);
    platform::showFigure(Label20, coin, minimal, fees_.current);
}

// Recomputes the service fee and the total for amount_ and shows them. The variant is remembered
// so that followers can repeat the same kind of computation later. It does not decide about Send:
// callers must follow it with judge or MinimalAmount, or the refusal still describes the earlier
// figures.
void WithdrawalWindow::applyFee(withdrawal::FeeVariant variant) {
    lastVariant_ = variant;
    takeBlockchainFees();
    withdrawal::FeeInput in = feeInput();
    // The tickers as last read (the opening's, or the follower's newest
    // answer): no computation reads them itself, so none waits on the
    // exchange on the window thread.
    std::function<std::optional<Decimal>(const Decimal&)> conversion;
    const Decimal btFee = withdrawal::lineValue(Decipher(ProgramState::current().Options.snapshot()->BTFee));
    const QString coin = in.coin, fee = in.feeCurrency;
    // The conversion is built at the first amount converted and reused for the remaining passes of
    // this computation, so they work with the same prices. The lambda refers to a local variable
    // and must not be kept beyond this call.
    in.convert = [this, &conversion, coin, fee, btFee](const Decimal& amount) {
        // Tickers not read give no value (never one at prices of 0).
        if (!conversion) conversion = withdrawal::feeConversion(tickers_ ? *tickers_ : TTickers(), coin, fee, btFee);
        return conversion(amount);
    };
    // Busy while it runs; afterwards the flag is as it was (a running
    // submission keeps it set).
    const withdrawal::FeeResult r = [&] {
        // The flag is restored by a destructor, so it returns to its earlier value even if the
        // computation throws. Simply setting it to false would let the followers and Send in
        // during a running submission, which also recomputes fees through here.
        const bool wasWorking = working;
        working = true;
        struct Restore {
            bool& flag;
            bool value;
            ~Restore() { flag = value; }
        } restore{working, wasWorking};
        return withdrawal::computeFee(in, variant);
    }();
    Mnozstvo = r.mnozstvo;
    // Computed only from both fees read (a fee of 0 stands in for none in the rule).
    feeComputed_ = askRead_ && fees_.coinFee && fees_.feeCoinFee && r.computed;
    // Fee and total are emptied together when the computation does not count, so figuresToSend
    // cannot hand out a figure left from an earlier amount.
    serviceFee_ = feeComputed_ ? std::optional<Decimal>(r.serviceFee) : std::nullopt;
    totalText_ = feeComputed_ ? r.totalText : QString();
    // The fee and the total are of the amount they were computed for.
    const QString subject = coin + QLatin1Char(' ') + MyFloatToStr(amount_);
    platform::showFigure(Label26, subject,
                         serviceFee_ ? std::optional<QString>(MyFloatToStr(*serviceFee_)) : std::nullopt,
                         fees_.current);
    platform::showFigure(Label6, subject, feeComputed_ ? std::optional<QString>(totalText_) : std::nullopt, fees_.current);
    // The total is capped at a balance a command moved: not current until it is read.
    if (balanceMoved_) platform::markMoved(Label6);
    // Only an amount change hands its steps to the fee window; a computation for a share leaves
    // the steps shown there as they were.
    if (variant == withdrawal::FeeVariant::AmountChange && feeSteps) feeSteps->setSteps(r.lines);
}

// Takes over newer fees from the shared read and tells whether a figure the investor sees has
// changed. Equal fees only move the time of the last answer forward, without a new computation. A
// changed fee of the fee coin that leaves service fee and total as they were gives false; a
// blockchain fee going from 0.0005 to 0.0006 gives true. The old figures must be noted before
// applyFee overwrites them.
bool WithdrawalWindow::bringToSharedRead() {
    const withdrawal::SharedFees now = withdrawal::sharedFeesOf(exchange::ExchangeCaches::current(), Coin, feeCurrency());
    if (now.sameFigures(fees_)) {
        fees_.lastAnswer = now.lastAnswer;
        return false;
    }
    const auto shown = std::make_tuple(fees_.coinFee, serviceFee_, totalText_);
    applyFee(lastVariant_);
    judge(amount_);
    return shown != std::make_tuple(fees_.coinFee, serviceFee_, totalText_);
}

void WithdrawalWindow::followSharedReads() {
    // A submission carries the figures it took; the window follows again once it ended.
    if (working || settingUp_ || !isVisible()) return;
    bringToSharedRead();
    startOwnReads();
}

// Reads balance and prices off the window thread. The reading part works on copies and does not
// touch the window; the result comes back through takeOwnReads. The timer leaves a read already
// under way alone, whereas a balance move passes anew, since a read begun before the move may
// still carry the old balance.
void WithdrawalWindow::startOwnReads(bool anew) {
    const auto investor = ProgramState::current().Investor.snapshot();
    const WithdrawalKey& k = Keys[size_t(member_.keyIndex)];
    const QString coin = Coin.toUpper();
    ownReads_->start<OwnReads>(
        [prefix = investor->prefix, ak = k.ak, sc = k.sc, coin] {
            OwnReads out;
            const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
            if (!pair.isEmpty() && !coin.isEmpty()) {
                // Set apart from the balance itself, so that takeOwnReads can tell a balance that
                // failed to arrive, which blocks Send, from one that was not asked for because
                // there is no key or coin, which leaves the earlier state in place.
                out.balanceAsked = true;
                TQuillmontApi api;
                const Decimal available = api.GetBalance_fast(pair.key, pair.secret, coin).Available;
                if (api.lastStatus() == exchange::CallStatus::Ok) out.balance = available;
            }
            TQuillmontApi api;
            TTickers tickers = api.GetTickers();
            if (api.lastStatus() == exchange::CallStatus::Ok) out.tickers = std::move(tickers);
            return out;
        },
        [this](OwnReads& reads) { takeOwnReads(reads); },
        anew ? workers::WindowRead::Start::Anew : workers::WindowRead::Start::IfIdle);
}

// Takes over one pass of startOwnReads. Prices are stored first, because the fee computation at
// the end converts with them. An answer arriving during a submission or a showing is dropped
// whole, so the figures in use do not change halfway.
void WithdrawalWindow::takeOwnReads(const OwnReads& reads) {
    // A submission or a showing under way decides alone.
    if (working || settingUp_ || !isVisible()) return;
    // The newest answers, success or failure: prices not read convert
    // nothing, a balance not read judges nothing (Send refused until the
    // next pass answers).
    tickers_ = reads.tickers;
    if (IsFiatCurrency(Coin.toUpper()))
        takeFiatAsk(tickers_ ? tickers_->GetTicker(QStringLiteral("BTC-") + Coin.toUpper()).AskRate : exchange::Figure());
    if (reads.balanceAsked) {
        balanceRead_ = reads.balance.has_value();
        // Cleared even when the read failed: balanceRead_ is then false and keeps Send refused,
        // with the text for a balance not read instead of the one for a balance being read.
        balanceMoved_ = false;
        if (reads.balance) {
            const Decimal available = reads.balance->isNegative() ? Decimal() : *reads.balance;
            MaxQuantity = MyFloatToStr(available);
        }
        // The share chosen is that share of the balance read now (a choice
        // that waited for it included); a typed amount stays as typed,
        // refused while the balance does not cover it.
        const ShareChoice::Outcome outcome = share_.balanceRead(heldBalance());
        // takeShare, reached from here, already computes the fee and judges its own amount, so
        // doing both again below would be needless work.
        if (outcome.applied()) {
            applyShare(outcome);
            return;
        }
    }
    applyFee(lastVariant_);
    judge(amount_);
}

// Gives the sender the figures of one submission, after bringing them up to the shared read. A
// standing refusal goes before a changed fee, and that before a fee not computed. When refusal is
// set, the fee fields are not filled and must not be used. After a changed fee the new figures are
// on show, so a second Send passes if they have stayed the same and nothing else refuses.
WithdrawalWindow::SendFigures WithdrawalWindow::figuresToSend() {
    SendFigures out;
    out.changed = bringToSharedRead();
    out.refusal = !refusal_.isEmpty() ? refusal_ : out.changed ? withdrawal::kFeeChanged : QString();
    if (!out.refusal.isEmpty() || !serviceFee_ || !fees_.coinFee) {
        if (out.refusal.isEmpty()) out.refusal = withdrawal::kFeeNotComputed;
        return out;
    }
    out.serviceFee = *serviceFee_;
    out.blockchainFee = *fees_.coinFee;
    out.total = totalText_;
    return out;
}

// The single place that decides about Send. The first reason that applies wins: balance not read,
// balance moved, amount above the balance, fees unusable, fee not computed, and last the minimum.
// With a balance of 1.5 and an amount of 2 the investor reads about the balance, whatever the fees
// are. The minimum check runs with 0 for missing fees, but its answer counts only when the earlier
// tests have passed, so those zeros do not decide anything.
void WithdrawalWindow::judge(const Decimal& amount) {
    const Decimal coinFee = fees_.coinFee.value_or(Decimal());
    const Decimal minimal = withdrawal::minimalWithdrawalOf(fees_.coinFee).value_or(Decimal());
    const withdrawal::MinimumCheck check = withdrawal::MinimalAmount(
        coinFee, serviceFee_.value_or(Decimal()), minimal, amount, shareButtons[3]->isChecked());
    refusal_ = !balanceRead_       ? withdrawal::kBalanceNotRead
               : balanceMoved_     ? withdrawal::balanceBeingReadText()
               : amount > withdrawal::lineValue(MaxQuantity) ? withdrawal::kAboveBalance
               : !fees_.usable()   ? withdrawal::feesRefusal(fees_)
               : !feeComputed_     ? withdrawal::kFeeNotComputed
               : check.sendAllowed ? QString()
                                   : check.alert;
    Label24->setText(refusal_);
    setSendAllowed(refusal_.isEmpty());
}

// Runs after amount_ has changed. A corrected amount is assigned directly and not through
// setAmount, which would call back into this method. While settingUp_ is set the check is left to
// the caller.
void WithdrawalWindow::NumberBox1Change() {
    const Decimal clamped = withdrawal::clampAmount(amount_, withdrawal::lineValue(MaxQuantity));
    if (clamped != amount_) {
        amount_ = clamped;
        NumberBox1->setText(FormatFixed(amount_, 8));
    }
    applyFee(withdrawal::FeeVariant::AmountChange);
    // The minimum follows the amount that will be sent (the share choice
    // checks its own amount at its end).
    if (!settingUp_) judge(amount_);
}

// Also reached from the caption, whose click does not check the button by itself. Index 2 gives (2
// + 1) * 25 = 75 %. When no current balance is held, share_ keeps the choice, and takeOwnReads
// applies it once a balance arrives.
void WithdrawalWindow::chooseShare(int index) {
    if (index < 0 || index > 3) return;
    shareButtons[size_t(index)]->setChecked(true);
    // The share of the balance as read now; not current, the choice waits
    // for its read (Send refused meanwhile, the alert line says why).
    applyShare(share_.choose({(index + 1) * 25, false}, heldBalance()));
}

// Applies the share whose button is checked, using the balance held now. After a typed amount no
// button is checked, and the amount is left alone.
void WithdrawalWindow::CalculateProfit() {
    int checked = -1;
    for (int i = 0; i < 4; ++i)
        if (shareButtons[size_t(i)]->isChecked()) checked = i;
    if (checked >= 0) chooseShare(checked);
}

// Empty means that no balance can be relied on, which is different from a balance of 0: a share of
// 0 would be applied at once, while an empty value makes the share wait.
std::optional<Decimal> WithdrawalWindow::heldBalance() const {
    if (!balanceRead_ || balanceMoved_) return std::nullopt;
    return withdrawal::lineValue(MaxQuantity);
}

void WithdrawalWindow::applyShare(const ShareChoice::Outcome& outcome) {
    if (outcome.applied()) {
        takeShare(outcome.amount);
        return;
    }
    // Nothing worked out: the amount stays, judged as it is.
    applyFee(lastVariant_);
    judge(amount_);
}

// The amount passes through its text form, so that the number used is the one that can be shown;
// rounding there could lift it above the balance, hence the cap. The old value of settingUp_ is
// put back and not simply false, because FormShow calls this while still setting up. applyFee runs
// even for an unchanged amount, since the share variant has its own computation.
void WithdrawalWindow::takeShare(const Decimal& amount) {
    const Decimal max = withdrawal::lineValue(MaxQuantity);
    WithDrawalAmount = MyFloatToStr(amount);
    Decimal box = withdrawal::lineValue(WithDrawalAmount);
    if (box > max) box = max;
    const bool wasSettingUp = settingUp_;
    settingUp_ = true;  // the share's own check below decides
    setAmount(box);
    settingUp_ = wasSettingUp;
    applyFee(withdrawal::FeeVariant::ShareChoice);
    MinimalAmount();
}

// Also drops a share still waiting for a balance; otherwise the next read would replace the amount
// the investor has just typed.
void WithdrawalWindow::endShare() {
    share_.end();
    // No share is left chosen: every button off (an exclusive group keeps
    // one on unless it is let go for the moment).
    for (QRadioButton* r : shareButtons) {
        if (!r->isChecked()) continue;
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

// Reacts to moves of this account's key and coin only. A hidden window can ignore them, because
// FormShow reads the balance afresh at the next showing.
void WithdrawalWindow::followMove(const platform::BalanceMove& move) {
    if (!isVisible() || !move.touches(Keys[size_t(member_.keyIndex)].ak, Coin)) return;
    // Not current from now on: nothing is sent and no share is worked out
    // from it until its read answers; a read on its way is older.
    balanceMoved_ = true;
    platform::markMoved(Label6);
    judge(amount_);
    // takeOwnReads would discard an answer arriving now, so the read is noted and left to
    // submissionEnded.
    if (working || settingUp_) {
        readAfterSubmission_ = true;
        return;
    }
    startOwnReads(true);
}

// Makes up for the read that followMove put off. The working flag must be cleared before the
// answer arrives, or takeOwnReads drops it and the balance stays marked as moved until a later
// pass of the timer.
void WithdrawalWindow::submissionEnded() {
    if (!readAfterSubmission_) return;
    readAfterSubmission_ = false;
    if (isVisible()) startOwnReads(true);
}

// Judges the amount of the last share, kept as text in WithDrawalAmount, and not amount_. It is
// meant for the end of takeShare, which sets that text; a typed amount is judged through
// NumberBox1Change.
void WithdrawalWindow::MinimalAmount() { judge(withdrawal::lineValue(WithDrawalAmount)); }

// sendAllowed_ keeps the decision of judge even when no sender is registered, while the button
// needs both. A sender registered later therefore enables the button only at the next judgement.
void WithdrawalWindow::setSendAllowed(bool on) {
    sendAllowed_ = on;
    send.setEnabled(on && static_cast<bool>(requestSender()));
}

void WithdrawalWindow::Image7Click() {
    if (feeSteps) platform::ExecModal(feeSteps);
}

// Fills the destination with the investor's own address on account i. The number selects a slot of
// Keys, which FormShow must have filled before; values outside 1 to 10 are ignored.
void WithdrawalWindow::Load(int i) {
    if (i < 1 || i > 10) return;
    AppIdx = i;
    // The destination of an account chosen comes with its read, made off the
    // window thread: until it answers no destination is filled (Send refuses
    // one), and none of the account chosen before stays.
    CardPanel1->setCurrentWidget(meCard);
    Edit1->clear();
    Edit2->clear();
    Label35->setText(QStringLiteral("Address : "));
    Label36->setText(QStringLiteral("Tag : "));
    const auto investor = ProgramState::current().Investor.snapshot();
    ownAddressReads_->start<std::optional<TAddresses>>(
        [prefix = investor->prefix, key = Keys[size_t(i)]]() -> std::optional<TAddresses> {
            const ApiKeyPair pair = UnwrapKeyPair(prefix, key.ak, key.sc);
            // An account without keys gives an empty list and not an empty optional, so the
            // investor is told that there is no address instead of that it could not be read.
            if (pair.isEmpty()) return TAddresses();
            TQuillmontApi api;
            TAddresses addresses = api.GetAddresses(pair.key, pair.secret);
            if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
            return addresses;
        },
        [this, i](std::optional<TAddresses>& addresses) {
            // Drops an answer that has come too late: another account was chosen meanwhile, or
            // another card is in front. Without this test it would overwrite the destination that
            // the investor has chosen since.
            if (AppIdx != i || CardPanel1->currentWidget() != meCard) return;
            showOwnAddress(addresses);
        });
}

// Distinguishes three results: a list not read, a list without the coin, and an address found. In
// the first two Edit1 stays empty, so there is no destination to send to, and a message gives the
// reason.
void WithdrawalWindow::showOwnAddress(const std::optional<TAddresses>& addresses) {
    Edit1->clear();
    Edit2->clear();
    const QString coin = Coin.toUpper();
    // An address list the exchange did not give is no account without an
    // address: no destination is filled, and the investor reads why.
    const auto tell = [](const QString& text) { platform::ShowInfo(text); };
    if (!addresses) {
        Label35->setText(QStringLiteral("Address : "));
        Label36->setText(QStringLiteral("Tag : "));
        tell(withdrawal::kOwnAddressNotRead);
        return;
    }
    bool found = false;
    // The loop does not stop at a match, so with several entries for the coin the address of the
    // last one stands.
    for (const TAddress& a : *addresses) {
        if (a.currencySymbol.toUpper() != coin) continue;
        found = true;
        Edit1->setText(a.cryptoAddress);
        if (!a.cryptoAddressTag.isEmpty()) Edit2->setText(a.cryptoAddressTag);
    }
    // Read back from the edit fields, so the card shows exactly the destination that those fields
    // hold.
    Label35->setText(QStringLiteral("Address : ") + Edit1->text());
    Label36->setText(QStringLiteral("Tag : ") + Edit2->text());
    if (!found) tell(QStringLiteral("No deposit addrress generated for ") + coin + QStringLiteral(". Generate new one"));
}
