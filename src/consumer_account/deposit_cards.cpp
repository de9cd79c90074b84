/*
 * Runs the crypto and fiat deposit cards of the consumer account and opens the deposit windows
 * from its Balance card. On the crypto card a worker delivers the coins with their minimal
 * deposits, the first coin is chosen, and one read of the account's addresses then serves further
 * choices until the card is entered anew, its coins are listed again or an address is generated.
 * On the fiat card the bank details come from the stored options, while the payment reference is
 * formed from a deposit address read off the window thread. The address or message is cleared
 * while such a read runs, and the copy commands check the deposit gates again before they act.
 */
#include "consumer_account/deposit_cards.h"
#include "platform/read_state.h"

#include "exchange/deposit_reference.h"
#include "funds/deposit_addresses_window.h"

#include "consumer_account/consumer_account_window.h"
#include "consumer_account/deposit_rules.h"
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_entry.h"
#include "funds/fiat_deposit_window.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "platform/window_thread.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace consumer_account {

namespace {

// The card colours of the look: dark field background, orange notes.
const char* kFieldStyle = "background-color: #242930; color: white;";
const char* kNoteStyle = "color: #c37a26;";

QLabel* cardLabel(const char* name, const QString& text, QWidget* parent, bool wrap = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(wrap);
    return l;
}

// The mark starts hidden. A copy command shows it beside the field it copied, and refilling that
// field hides it again.
platform::IconLabel* depositCopiedMark(const char* name, QWidget* parent) {
    auto* m = new platform::IconLabel(QString::fromLatin1(name), {}, parent);
    m->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 20);
    m->hide();
    return m;
}

// The gates the cards and the Balance card's deposit commands checked when
// they opened, as the tables hold them when a command acts (an address
// generated, listed or copied, the bank details or the message copied):
// true, and the gate's text said, when one refuses.
bool depositRefusedNow(TForm94& w, bool fiat) {
    // depositGate returns a callable, which is run at once here. An empty text means the deposit
    // is allowed; any other text is the reason shown to the user.
    const QString refusal = funds::depositGate(w.databaseInUse(), QStringLiteral("CA"), fiat)();
    if (refusal.isEmpty()) return false;
    platform::ShowInfo(refusal);
    return true;
}

platform::ClickLabel* depositCopyIcon(const char* name, QWidget* parent) {
    return platform::makePicture(QString::fromLatin1(name), QString::fromLatin1(platform::symbol::kCopy), parent,
                                 QStringLiteral("Copy to clipboard"));
}

QPlainTextEdit* depositMemo(const char* name, QWidget* parent, int height) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFixedHeight(height);
    return m;
}

// Unwraps the read-and-trade pair from one snapshot, so prefix, key and secret belong together.
// The caller holds plain text afterwards and has to pass the pair to wipe() once its request is
// done.
ApiKeyPair consumerPair() {
    const auto investor = ProgramState::current().Investor.snapshot();
    return UnwrapKeyPair(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
}

// Overwrites the characters in place with '0'. The strings keep their length, so a wiped pair must
// not be tested for emptiness to learn whether keys were there.
void wipe(ApiKeyPair& p) {
    p.key.fill(QChar(u'0'));
    p.secret.fill(QChar(u'0'));
}

// Height 0 means hidden: the row takes no space and its child labels disappear with it. Any
// positive height shows the row at exactly that size.
void setRow(QWidget* row, int height) {
    row->setFixedHeight(height);
    row->setVisible(height > 0);
}

// The empty check comes first so that an investor whose flag was not filled in is never taken as
// verified, whatever the comparison value holds.
bool verified() {
    const ProgramState& s = ProgramState::current();
    const QString v = s.Investor.snapshot()->IsVerified;
    return !v.isEmpty() && v == s.sc.snapshot()->TR;
}

// Upper case, because the result serves as a currency code for choosing the bank account and for
// opening the transfer window.
QString bankCurrency() { return Decipher(ProgramState::current().Investor.snapshot()->BankCurrency).toUpper(); }

} // namespace

// ---- Worker 53 -----------------------------------------------------------------------------

workers::WorkerId TPrint_CurrenciesThread::Id() {
    return workers::WorkerId(53, QStringLiteral("Form94.TPrint_CurrenciesThread.Execute"));
}

TPrint_CurrenciesThread::TPrint_CurrenciesThread(int number, std::function<void(const CoinPass&)> deliver,
                                                 workers::WorkerEnv env)
    : workers::Worker(Id(), env), number_(number), deliver_(std::move(deliver)) {}

// Runs on the worker's thread and works on snapshots, so the window can go on changing its lists
// meanwhile. The result reaches the card through RunOnWindowThread, as widgets may be touched on
// the window thread only. The lambda captures the local pass by reference, so it has to finish
// before Execute returns.
void TPrint_CurrenciesThread::Execute() {
    CoinPass pass;
    pass.number = number_;
    const QString tr = env_.S().sc.snapshot()->TR;
    // Our own copy of the selection: no other caller can refill it under us.
    pass.coins = cryptoDepositCoins(*env_.S().DBMarketList.snapshot(), tr);
    // The minimal deposits of every coin, on the worker's own connection: a
    // coin chosen shows its minimum from these.
    try {
        pass.minimums = readMinimalDeposits(NewConnection());
    } catch (const db::DbError&) {
        // A database error costs just the minimums: the coins are still delivered, and the card
        // gets an unset value rather than a partial table.
        pass.minimums.reset();
    }
    workers::RunOnWindowThread([&] {
        if (deliver_) deliver_(pass);
    });
}

// Returns nullopt when there is no key pair or the request did not end with Ok, so a caller can
// tell "not read" from an account that has no address. The call blocks on the exchange; the cards
// therefore run it inside a window read.
std::optional<TAddresses> readDepositAddresses(const QString& prefix, const QString& ak, const QString& sc) {
    ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    if (pair.isEmpty()) return std::nullopt;
    TQuillmontApi api;
    const TAddresses all = api.GetAddresses(pair.key, pair.secret);
    // The keys are overwritten before the status is looked at, so the failing return leaves no
    // plain pair behind either.
    wipe(pair);
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return all;
}

PaymentReference paymentReferenceOf(const QString& login, const QString& bankCurrency,
                                    const std::optional<TAddresses>& addresses) {
    // An address list the exchange did not give is no account without an
    // address: no reference is formed, and the investor reads why.
    const std::optional<TAddress> a =
        addresses ? std::optional<TAddress>(addresses->GetAddress(bankCurrency)) : std::nullopt;
    // Three outcomes: a formed reference with no refusal; a list that was read but gave no
    // reference, refused with kNoDepositAddress; and no list at all, refused with kAddressNotRead.
    // Exactly one of reference and refusal is meant to be filled, which is what callers test.
    PaymentReference r;
    r.reference = a ? paymentReference(login, bankCurrency, a->cryptoAddress) : QString();
    r.refusal = r.reference.isEmpty() ? (a ? kNoDepositAddress : kAddressNotRead) : QString();
    return r;
}

// The blocking form of the reference, for the Balance card's commands: it reads the addresses on
// the calling thread and shows a refusal itself. The caller needs no second message; an empty
// return means stop. `why` may be null.
QString consumerPaymentReference(QString* why) {
    const auto investor = ProgramState::current().Investor.snapshot();
    const PaymentReference r =
        paymentReferenceOf(Decipher(investor->login), Decipher(investor->BankCurrency),
                           readDepositAddresses(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade));
    if (!r.refusal.isEmpty()) platform::ShowError(r.refusal);
    if (why) *why = r.refusal;
    return r.reference;
}

// ---- Crypto deposit card ------------------------------------------------------------------

CryptoDepositCard::CryptoDepositCard(TForm94* window, QWidget* card) : QObject(window), w_(window), card_(card) {
    // The read belongs to the card widget, while this object belongs to the window. The follow
    // timer ticks every 5000 ms while the card shows, and followAddress decides whether a tick
    // reads anything.
    addressRead_ = new workers::WindowRead(card, {99, QStringLiteral("Form94.TLoadAddress2Read.Execute")});
    followTimer = platform::followWhileShown(card, 5000, QStringLiteral("AddressFollowTimer"), [this] { followAddress(); });
    card->installEventFilter(this);
    auto* l = new QVBoxLayout(card);
    l->setSpacing(4);
    l->addWidget(cardLabel("Label234", QStringLiteral("Select cryptocurrency"), card));
    ComboBox10 = new QComboBox(card);
    ComboBox10->setObjectName(QStringLiteral("ComboBox10"));
    l->addWidget(ComboBox10);
    Label236 = cardLabel("Label236", QStringLiteral("Cryptocurrency transfer instructions"), card);
    l->addWidget(Label236);

    // The notice, the warning and the tag block each sit in a widget of their own, so that setRow
    // can fold a whole block away, margins included, when the chosen coin does not need it.
    row1 = new QWidget(card);
    (new QVBoxLayout(row1))->setContentsMargins(0, 0, 0, 0);
    Label237 = cardLabel("Label237", {}, row1, true);
    row1->layout()->addWidget(Label237);
    l->addWidget(row1);
    row2 = new QWidget(card);
    (new QVBoxLayout(row2))->setContentsMargins(0, 0, 0, 0);
    Label238 = cardLabel("Label238", QStringLiteral("Please do not deposit funds from the same address then lower generated"),
                     row2, true);
    row2->layout()->addWidget(Label238);
    l->addWidget(row2);

    l->addWidget(cardLabel("Label239", QStringLiteral("Deposit address"), card));
    auto* addr = new QHBoxLayout;
    Memo2 = depositMemo("Memo2", card, 40);
    Image82 = depositCopyIcon("Image82", card);
    Image83 = depositCopiedMark("Image83", card);
    addr->addWidget(Memo2, 1);
    addr->addWidget(Image82);
    addr->addWidget(Image83);
    l->addLayout(addr);
    addressNotice = cardLabel("AddressNotice", kNoDepositAddress, card, true);
    addressNotice->hide();
    l->addWidget(addressNotice);

    row4 = new QWidget(card);
    auto* tl = new QVBoxLayout(row4);
    tl->setContentsMargins(0, 0, 0, 0);
    tagCaption = cardLabel("Label240", QStringLiteral("Address Tag"), row4);
    Label241 = cardLabel("Label241",
                     QStringLiteral("If the TAG is not included in Your transfer, we can not credit  Your account. Do "
                                    "not directly deposit from an exchange or pool unless they allow You to specify a TAG."),
                     row4, true);
    auto* tagLine = new QHBoxLayout;
    Memo3 = depositMemo("Memo3", row4, 32);
    Image84 = depositCopyIcon("Image84", row4);
    Image85 = depositCopiedMark("Image85", row4);
    tagLine->addWidget(Memo3, 1);
    tagLine->addWidget(Image84);
    tagLine->addWidget(Image85);
    tl->addWidget(tagCaption);
    tl->addWidget(Label241);
    tl->addLayout(tagLine);
    l->addWidget(row4);

    auto* minLine = new QHBoxLayout;
    Label242 = cardLabel("Label242", QStringLiteral("Minimal deposit = "), card);
    Image86 = platform::makePicture(QStringLiteral("Image86"), QString::fromLatin1(platform::symbol::kInformation), card,
                                    QStringLiteral("Minimal deposit"));
    minLine->addWidget(Label242);
    minLine->addWidget(Image86);
    minLine->addStretch(1);
    l->addLayout(minLine);

    auto* commands = new QHBoxLayout;
    showAll = platform::makeMenuEntry(card, QStringLiteral("Image87"), QStringLiteral("Label243"),
                                      QStringLiteral("Show all addresses"), commands);
    commands->addSpacing(20);
    generate = platform::makeMenuEntry(card, QStringLiteral("Image88"), QStringLiteral("Label244"),
                                       QStringLiteral("Generate new"), commands);
    commands->addStretch(1);
    l->addLayout(commands);
    Label245 = cardLabel("Label245", kOtherTokensWarning, card, true);
    l->addWidget(Label245);
    l->addStretch(1);

    // Until a coin is chosen the optional rows stay folded and there is no address to copy.
    setRow(row1, 0);
    setRow(row2, 0);
    setRow(row4, 0);
    Image82->hide();

    // `activated` fires for the user's choice only, not for setCurrentIndex. Filling the box from
    // code therefore runs no handler, and applyPass has to call ComboBox10Change itself.
    connect(ComboBox10, &QComboBox::activated, this, [this] { ComboBox10Change(); });
    connect(showAll.caption, &platform::ClickLabel::clicked, this, &CryptoDepositCard::Label243Click);
    connect(generate.caption, &platform::ClickLabel::clicked, this, &CryptoDepositCard::Label244Click);
    connect(Image82, &platform::ClickLabel::clicked, this, &CryptoDepositCard::Image82Click);
    connect(Image84, &platform::ClickLabel::clicked, this, &CryptoDepositCard::Image84Click);
    connect(Image86, &platform::ClickLabel::clicked, this, &CryptoDepositCard::Image86Click);
}

// Starts no read. It drops the kept addresses, so the next LoadAddress2 asks the exchange, and it
// hides both copy icons until an address is shown.
void CryptoDepositCard::enter() {
    // A new showing: the account's addresses are read anew for its first coin.
    addresses_.reset();
    Memo2->setStyleSheet(QString::fromLatin1(kFieldStyle));
    Memo3->setStyleSheet(QString::fromLatin1(kFieldStyle));
    Image82->hide();
    Image84->hide();
    Label238->setStyleSheet(QString::fromLatin1(kNoteStyle));
    Label242->setStyleSheet(QString::fromLatin1(kNoteStyle));
}

void CryptoDepositCard::Print_Currencies() {
    if (!ProgramState::current().CanStart()) return;
    // The coins listed anew: their addresses are read anew with them.
    addresses_.reset();
    // Numbers are handed out in starting order, so applyPass can tell an older pass from a newer
    // one. The QPointer covers the other case, a card destroyed before its worker delivers.
    const int number = ++started_;
    QPointer<CryptoDepositCard> self(this);
    workers::Worker::Launch(new TPrint_CurrenciesThread(
        number,
        [self](const CoinPass& pass) {
            if (self) self->applyPass(pass);
        },
        workers::WorkerEnv{&ProgramState::current(), &w_->databaseInUse()}));
}

void CryptoDepositCard::applyPass(const CoinPass& pass) {
    // A pass that ends after a newer one was shown changes nothing.
    if (pass.number <= shown_) return;
    // Example: passes 1 and 2 are started and 2 arrives first, so shown_ becomes 2. Pass 1 then
    // arrives, 1 <= 2 holds, and its coins and minimums are ignored.
    shown_ = pass.number;
    minimums_ = pass.minimums;
    ComboBox10->clear();
    ComboBox10->addItems(pass.coins);
    // One entry or none counts as no currency details. The error is shown, yet the card goes on
    // with what it has: with an empty box the current text is empty, and LoadAddress2 then clears
    // the address and reads nothing.
    if (pass.coins.size() <= 1) platform::ShowError(kNoCurrencyDetails);
    ComboBox10->setCurrentIndex(0);
    Label236->setText(ComboBox10->currentText());
    ComboBox10Change();
}

// Brings the card in line with the chosen coin. Label236 has to be set before LoadAddress2, which
// takes the coin from that label and not from the box; answers arriving later are compared with
// the label as well.
void CryptoDepositCard::ComboBox10Change() {
    const QString coin = ComboBox10->currentText();
    Label236->setText(coin);
    const auto currencies = exchange::ExchangeCaches::current().CurrencyList.snapshot();
    Label237->setText(noticeWithOurName(currencies->GetCurrency(coin).Notice, ProgramState::current().sc.snapshot()->BT));
    // A coin without a notice gives its 40 pixels back to the layout.
    setRow(row1, Label237->text().isEmpty() ? 0 : 40);
    LoadAddress2();
    const QString upper = coin.toUpper();
    // The minimum as the coin list's pass read it: a choice reads nothing.
    Label242->setText(QStringLiteral("Minimal deposit = ") + minimalDeposit(minimums_, upper));
    // Any answer other than the text "true" folds the warning about the sending address away.
    const bool passes = WithdrawalControlAsRead(upper) == QLatin1String("true");
    setRow(row2, passes ? 40 : 0);
    Label238->setVisible(passes);
}

// Entry point for showing the address of the coin in Label236. It clears the shown address, then
// takes one of three ways: no coin, so nothing is read; addresses already kept, so the answer is
// immediate; or a new read. Resetting lastAnswer_ also keeps the follow timer from acting on the
// previous coin's answer.
void CryptoDepositCard::LoadAddress2() {
    const QString coin = Label236->text();
    Label245->setText(otherTokensWarning(coin));
    // Nothing of the coin shown before stays to be copied while the read runs.
    showAddress(addressView(std::nullopt));
    lastAnswer_.reset();
    // The count moves with each load, even one that reads nothing. applyAddress compares it to
    // notice that another load took place while its question was open.
    ++addressReads_;
    addressLost_ = false;
    if (coin.isEmpty()) {
        // A read still running for the coin chosen before is dropped, and the flag goes down with
        // it; left up, it would block the copy commands for good.
        addressRead_->drop();
        addressReading_ = false;
        return;
    }
    // The account's addresses read in this showing give every coin's: a
    // choice shows its address at once, reading nothing.
    if (addresses_) {
        // The running read is dropped first, so that its late answer cannot replace the address
        // shown from the kept list.
        addressRead_->drop();
        addressReading_ = false;
        applyAddress(answerFor(coin, addresses_));
        return;
    }
    readAddresses(workers::WindowRead::Start::Anew);
}

void CryptoDepositCard::readAddresses(workers::WindowRead::Start how) {
    // Only an Anew read raises the flag. A follow pass (IfIdle) leaves it as it was, so the copy
    // commands keep working while the timer quietly asks again.
    addressReading_ = how == workers::WindowRead::Start::Anew || addressReading_;
    const auto investor = ProgramState::current().Investor.snapshot();
    // The wrapped strings are copied here on the window thread. The read's lambda captures them by
    // value and needs neither the card nor the investor's record while it runs.
    const QString prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade;
    addressRead_->setDatabase(&w_->databaseInUse());
    addressRead_->start<std::optional<TAddresses>>(
        [prefix, ak, sc] { return readDepositAddresses(prefix, ak, sc); },
        [this](std::optional<TAddresses>& answer) {
            // A failed read leaves addresses_ unset, so the next choice of a coin reads again. The
            // answer is matched to the coin in Label236 at this moment; one list holds the
            // addresses of all the account's coins, so a choice made meanwhile still gets its own.
            if (answer) addresses_ = answer;
            applyAddress(answerFor(Label236->text(), answer));
        },
        how);
}

// `ok` tells a list that was read but has no address for the coin from a list that was not read;
// addressView turns the difference into what the card says.
AddressAnswer CryptoDepositCard::answerFor(const QString& coin, const std::optional<TAddresses>& addresses) {
    AddressAnswer answer;
    answer.coin = coin;
    answer.ok = addresses.has_value();
    if (addresses) answer.address = addresses->GetAddress(coin);
    return answer;
}

// The timer's pass. It repeats the read only while the last answer for this coin left a notice on
// the card. Once an address shows without one, the ticks cost nothing. A read in progress, or no
// answer yet, also ends the pass.
void CryptoDepositCard::followAddress() {
    const QString coin = Label236->text();
    if (addressReading_ || !lastAnswer_ || lastAnswer_->coin != coin) return;
    if (addressView(*lastAnswer_, CoinNeedsTag(coin)).notice.isEmpty()) return;
    readAddresses(workers::WindowRead::Start::IfIdle);
}

// Last step of every address load, whether the answer was read or taken from the kept list. An
// answer for a coin no longer shown is left out before any state changes, so the flag of the newer
// load stays up.
void CryptoDepositCard::applyAddress(const AddressAnswer& answer) {
    if (!addressAnswerShown(answer.coin, Label236->text())) return;
    addressReading_ = false;
    lastAnswer_ = answer;
    const AddressView v = addressView(answer, CoinNeedsTag(answer.coin));
    // The card is shown in two steps: first the address without the tag block, then, after the tag
    // question has been answered, the full view. The user so reads the question before the tag can
    // be copied.
    AddressView first = v;
    first.tagRows = first.copyTag = false;
    showAddress(first);
    if (v.askTag && w_->isVisible()) {
        // Example: the count is 4 when the question opens. Another coin chosen meanwhile makes it
        // 5, the numbers differ, and the older view is not drawn over the newer coin's.
        const quint64 reads = addressReads_;
        platform::ShowInfo(kTagQuestion);
        // A newer read started while the question was open: its card stays.
        if (reads != addressReads_) return;
    }
    showAddress(v);
}

void CryptoDepositCard::showAddress(const AddressView& v) {
    // Puts a whole view on the card, the empty one included. Everything is set from the view, so
    // nothing of the previous coin remains, and both "copied" marks are hidden because the text
    // now shown has not been copied yet.
    Memo2->clear();
    depositadr = v.address;
    if (!v.address.isEmpty()) Memo2->setPlainText(v.address);
    Image82->setVisible(v.copyAddress);
    Image83->hide();
    Memo3->clear();
    if (!v.tag.isEmpty()) Memo3->setPlainText(v.tag);
    Image85->hide();
    setRow(row4, v.tagRows ? 120 : 0);
    Image84->setVisible(v.copyTag);
    addressNotice->setText(v.notice);
    addressNotice->setVisible(!v.notice.isEmpty());
}

bool CryptoDepositCard::eventFilter(QObject* watched, QEvent* event) {
    // The card left while its address was read drops that read's answer
    // (its window read does); shown again, it reads the address anew.
    if (watched == card_ && !event->spontaneous()) {
        // Spontaneous events come from the window system, as when the window is minimised, and are
        // ignored; only the card being really left or opened counts. LoadAddress2 lowers
        // addressLost_ again, so one showing causes one reload. The event itself is passed on, not
        // consumed.
        if (event->type() == QEvent::Hide && addressReading_) addressLost_ = true;
        else if (event->type() == QEvent::Show && addressLost_) LoadAddress2();
    }
    return QObject::eventFilter(watched, event);
}

void CryptoDepositCard::Label243Click() {
    // Opens the address list once the gates are read again and its rows read.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    // The order matters: the connection first, then the gates, which read the tables, and only
    // then the account and the list window. Any value other than 1 ends the command without a
    // message from here.
    if (w_->databaseInUse().CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Consumer account - Crypto deposit - Show all addresses command"));
    if (depositRefusedNow(*w_, false)) return;
    // The list window gets the wrapped pair and unwraps it per request.
    const auto account = deposits::productAccount(QStringLiteral("CA"));
    TForm82* list = w_->formsInUse().get<TForm82>();
    if (!account || !list) return;
    list->Open(*account);
}

void CryptoDepositCard::Label244Click() {
    // A command: an address generated at the exchange, and the addresses read again.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (w_->databaseInUse().CheckConnection() != 1) return;
    const QString coin = Label236->text();
    if (coin.isEmpty()) return;
    platform::logActivity(QStringLiteral("Consumer account - Crypto deposit - Generate new address command"));
    if (depositRefusedNow(*w_, false)) return;
    // No address is made for a coin whose type was not read (whether its
    // deposits need a tag is not known).
    if (!CoinNeedsTag(coin)) {
        platform::ShowError(exchange::kCoinTypeNotRead);
        return;
    }
    // The old address is removed before the request, so it cannot be taken for the new one while
    // the exchange works.
    Memo2->clear();
    depositadr.clear();
    Image83->hide();
    {
        // The inner block ends the busy scope, and with it the life of the key pair, before the
        // addresses are read again. The pair is unwrapped just for this one request and
        // overwritten right after it.
        BusyScope busy(w_->formsInUse().get<TForm58>());
        ApiKeyPair pair = consumerPair();
        TQuillmontApi api;
        api.GenerateAddress(pair.key, pair.secret, coin, true);
        wipe(pair);
    }
    // The address the exchange now returns, read as every address is.
    addresses_.reset();
    // With the kept list dropped, this call has to ask the exchange; otherwise it would show the
    // address from before the command.
    LoadAddress2();
}

// The copy commands copy nothing while an address is read: what the card
// showed before may be another coin's.
void CryptoDepositCard::Image82Click() {
    if (addressReading_) return;
    // The gates read again when the command acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (depositRefusedNow(*w_, false)) return;
    // Refused commands return above, leaving the clipboard and the marks as they were. After a
    // copy just the mark of this field shows, since the clipboard holds one text at a time.
    QApplication::clipboard()->setText(Memo2->toPlainText());
    Image83->show();
    Image85->hide();
}

void CryptoDepositCard::Image84Click() {
    // Same order as the address copy: no copying during a read, then the gates, then the
    // clipboard. The tag's mark replaces the address's.
    if (addressReading_) return;
    // The gates read again when the command acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (depositRefusedNow(*w_, false)) return;
    QApplication::clipboard()->setText(Memo3->toPlainText());
    Image83->hide();
    Image85->show();
}

void CryptoDepositCard::Image86Click() { platform::ShowInfo(kMinimumExplained); }

// ---- Fiat deposit card --------------------------------------------------------------------

FiatDepositCard::FiatDepositCard(TForm94* window, QWidget* card) : QObject(window), w_(window) {
    // This read forms the payment reference. It is owned by the card widget and started again by
    // each fill().
    referenceRead_ = new workers::WindowRead(card, {150, QStringLiteral("Form94.TPaymentReferenceRead.Execute")});
    auto* l = new QVBoxLayout(card);
    l->setSpacing(4);
    Label216 = cardLabel("Label216", QStringLiteral("EUR deposit"), card);
    l->addWidget(Label216);
    l->addWidget(cardLabel("Label217", QStringLiteral("SEPA transfer instructions"), card));
    l->addWidget(cardLabel("Label218",
                       QStringLiteral("SEPA transfers are common for Euro payments within the European Union but may "
                                      "not be supported by all banks. If your bank supports SEPA, and the name on your "
                                      "Quillmont account is the same as the name on your bank account, you may deposit "
                                      "funds by from your bank's website by initiating a SEPA credit transfer and "
                                      "following the below instructions."),
                       card, true));
    l->addWidget(cardLabel("Label219", QStringLiteral("Important deposit instructions"), card));
    for (const auto& [name, text] : {
             std::pair{"Label220", "The name on the bank account must match the information on your Quillmont account. "
                                   "An approved corporate Quillmont account is required before initiating a wire "
                                   "transfer from a business bank account."},
             std::pair{"Label221", "Deposit minimum of 50 USD (EUR) per SEPA transfer. No deposit maximum."},
             std::pair{"Label222", "Enter Message to recipient into the Message (memo, notes) field on your SEPA transfer."},
             std::pair{"Label223", "Deposits are credited within 6 business days after they are settled in our bank account."}})
        l->addWidget(cardLabel(name, QString::fromUtf8(text), card, true));

    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(cardLabel("Label224", QStringLiteral("IBAN number : "), card), r, 0);
    Label225 = cardLabel("Label225", {}, card);
    Label225->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Image77 = depositCopyIcon("Image77", card);
    Image78 = depositCopiedMark("Image78", card);
    grid->addWidget(Label225, r, 1);
    grid->addWidget(Image77, r, 2);
    grid->addWidget(Image78, r, 3);
    ++r;
    grid->addWidget(cardLabel("Label226", QStringLiteral("Recipient name : "), card), r, 0);
    Edit19 = new QLineEdit(card);
    Edit19->setObjectName(QStringLiteral("Edit19"));
    Edit19->setReadOnly(true);
    grid->addWidget(Edit19, r, 1);
    ++r;
    grid->addWidget(cardLabel("Label227", QStringLiteral("Recipient address : "), card), r, 0);
    Label228 = cardLabel("Label228", {}, card);
    Label229 = cardLabel("Label229", {}, card);
    Label230 = cardLabel("Label230", {}, card);
    Label231 = cardLabel("Label231", {}, card);
    // The address lines advance r themselves: they start at row 2 beside their caption and take
    // rows 2 to 5, leaving r at 6 for the BIC and 7 for the message.
    for (QLabel* a : {Label228, Label229, Label230, Label231}) grid->addWidget(a, r++, 1);
    grid->addWidget(cardLabel("Label260", QStringLiteral("BIC / SWIFT code :"), card), r, 0);
    Label261 = cardLabel("Label261", {}, card);
    grid->addWidget(Label261, r, 1);
    ++r;
    grid->addWidget(cardLabel("Label232", QStringLiteral("Message to recipient : "), card), r, 0);
    Memo1 = depositMemo("Memo1", card, 40);
    Image80 = depositCopyIcon("Image80", card);
    Image81 = depositCopiedMark("Image81", card);
    grid->addWidget(Memo1, r, 1);
    grid->addWidget(Image80, r, 2);
    grid->addWidget(Image81, r, 3);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    Label233 = cardLabel("Label233",
                     QStringLiteral("Make sure to include the text above in your SEPA transfer Message (memo/notes) to "
                                    "properly route the deposit to your account."),
                     card, true);
    l->addWidget(Label233);
    notice = cardLabel("FiatNotice", {}, card, true);
    notice->hide();
    l->addWidget(notice);
    l->addStretch(1);

    connect(Image77, &platform::ClickLabel::clicked, this, &FiatDepositCard::Image77Click);
    connect(Image80, &platform::ClickLabel::clicked, this, &FiatDepositCard::Image80Click);
}

// Called to show the card anew. The bank details stand at once, from the options and the
// investor's bank currency; the message follows when the reference read answers. The copy icon of
// the message is hidden until then, so an empty or older message cannot be copied.
void FiatDepositCard::fill() {
    const auto options = ProgramState::current().Options.snapshot();
    const FiatAccount account = fiatAccountFor(*options, bankCurrency());
    Memo1->setStyleSheet(QString::fromLatin1(kFieldStyle));
    // The message to the recipient is formed from the account's address of
    // the bank currency, read off the window thread: nothing to copy until
    // it answers.
    Memo1->clear();
    Image80->hide();
    notice->clear();
    notice->hide();
    readReference();
    Edit19->setStyleSheet(QString::fromLatin1(kFieldStyle));
    Edit19->setText(account.name);
    Label225->setText(account.iban);
    Label261->setText(account.bic);
    Image78->hide();
    Label228->setText(account.add1);
    Label229->setText(account.add2);
    Label230->setText(account.add3);
    Label231->setText(account.add4);
    Image81->hide();
    Label233->setStyleSheet(QString::fromLatin1(kNoteStyle));
}

void FiatDepositCard::readReference() {
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade;
    // Login and bank currency are deciphered here, before the read starts, and captured by value
    // together with the wrapped keys, so the read takes nothing from the program state.
    const QString login = Decipher(investor->login), bank = Decipher(investor->BankCurrency);
    referenceRead_->setDatabase(&w_->databaseInUse());
    // The answer either fills the message and shows its copy icon, or shows the refusal in the
    // notice. The error window is queued, so it opens after this callback has returned and the
    // card is already up to date; the queued call is discarded if the card is destroyed first.
    referenceRead_->start<PaymentReference>(
        [prefix, ak, sc, login, bank] { return paymentReferenceOf(login, bank, readDepositAddresses(prefix, ak, sc)); },
        [this](PaymentReference& r) {
            Memo1->setPlainText(r.reference);
            Image80->setVisible(!r.reference.isEmpty());
            notice->setText(r.refusal);
            notice->setVisible(!r.refusal.isEmpty());
            // Said once the answer is applied, as the card's opening said it.
            if (!r.refusal.isEmpty())
                QMetaObject::invokeMethod(
                    this, [refusal = r.refusal] { platform::ShowError(refusal); }, Qt::QueuedConnection);
        });
}

void FiatDepositCard::Image77Click() {
    // The gates read again when the command acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    platform::logActivity(QStringLiteral("Consumer account - Fiat deposit - IBAN to clipboard command"));
    // The gates are checked for the fiat side here. On a refusal the reason has been shown and the
    // clipboard keeps its content.
    if (depositRefusedNow(*w_, true)) return;
    QApplication::clipboard()->setText(Label225->text());
    Image78->show();
    Image81->hide();
}

void FiatDepositCard::Image80Click() {
    // The gates read again when the command acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    platform::logActivity(QStringLiteral("Consumer account - Fiat deposit - Message to clipboard command"));
    if (depositRefusedNow(*w_, true)) return;
    QApplication::clipboard()->setText(Memo1->toPlainText());
    // The two marks exclude each other: the message is now on the clipboard, so the IBAN's mark no
    // longer holds.
    Image78->hide();
    Image81->show();
}

// ---- The Balance card's deposit commands ----------------------------------------------------

namespace {
// Shared end of both Balance commands. The reference is read before the window is looked up, so
// the transfer window never opens without a message to show.
void openFiatWindow(TForm94& w, const QString& currency) {
    const QString ref = consumerPaymentReference();
    if (ref.isEmpty()) return;  // no reference to give: said so, nothing opens
    auto* fiat = w.formsInUse().get<TForm83>();
    if (!fiat) return;
    const QString account = QStringLiteral("CA");
    // Holds the window's three follow timers from here until `pause` goes out of scope, after Open
    // has returned.
    const platform::FollowHold pause{w.Timer1, w.Timer2, w.Timer3};
    fiat->Open({account, currency, false, funds::depositGate(w.databaseInUse(), account, true)}, ref);
}
} // namespace

void balanceDepositCommand(TForm94& w) {
    // Opens the deposit window once what it shows is read.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    if (w.databaseInUse().CheckConnection() != 1) return;
    if (!verified()) {
        platform::ShowError(QStringLiteral("Your account is not verificated. Can not continue"));
        return;
    }
    platform::logActivity(QStringLiteral("Consumer account - Balance - Crypto deposit command"));
    const QString cur = w.Label146->text().toUpper();
    // Bank currencies and coins part here: EUR and USD go to the transfer window with a payment
    // reference, other codes to the crypto window. The label's text was made upper case above, so
    // "eur" takes the fiat way too.
    if (cur != QLatin1String("EUR") && cur != QLatin1String("USD")) {
        auto* crypto = w.formsInUse().get<TForm81>();
        if (!crypto) return;
        const QString account = QStringLiteral("CA");
        const platform::FollowHold pause{w.Timer1, w.Timer2, w.Timer3};
        // The window is handed the gate as a callable, not its present answer, so it can be asked
        // again later.
        crypto->Open({account, cur, true, funds::depositGate(w.databaseInUse(), account, false)});
        return;
    }
    openFiatWindow(w, cur);
}

void balanceFiatDepositCommand(TForm94& w) {
    // Opens the transfer window once its payment reference is read.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    if (!verified()) {
        platform::ShowError(QStringLiteral("Your account is not verificated. Can not continue"));
        return;
    }
    platform::logActivity(QStringLiteral("Consumer account - Balance - Fiat deposit command"));
    // Uses the investor's own bank currency, not the currency of the current row as the other
    // deposit command does.
    openFiatWindow(w, bankCurrency());
}

} // namespace consumer_account
