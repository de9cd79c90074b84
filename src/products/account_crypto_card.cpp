/*
 * Builds the crypto deposit card and keeps it filled: a coin list, the chosen coin's deposit
 * address and tag, its notice and its minimal deposit. A worker reads coins, addresses and
 * minimums off the window thread and hands them to setCoins, which caches them; choosing a coin
 * then works from that cache without asking the exchange for addresses. Label37 holds the chosen
 * coin, and the address reads and showAddress take it from there. Both the initial read and later
 * ones end in showAddress, which also decides whether the follow timer has to read again.
 * Generating an address goes to the exchange directly and then replaces the cache.
 */
#include "products/account_crypto_card.h"

#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "funds/crypto_deposit_window.h"
#include "core/busy_window.h"
#include "core/database.h"
#include "core/schema.h"
#include "platform/named_waits.h"
#include "exchange/quillmont_api.h"
#include "platform/icons.h"
#include "platform/seams.h"
#include "platform/window_base.h"
#include "products/account_cards.h"
#include "shell/heartbeat.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>

namespace account {

namespace {
// The card's log lines; the safe box writes none.
void cardLog(Kind kind, const QString& what) {
    if (kind != Kind::SafeBox) platform::logActivity(members(kind).logPrefix + what);
}
}  // namespace

// The identity comes from the kind's member table, so the product kinds share this one worker
// class under the worker and slot listed for each.
workers::WorkerId TPrint_CurrenciesThread::Id(Kind kind) {
    return workers::WorkerId(members(kind).worker, members(kind).workerSlot);
}

// Runs one query per coin and keys the result by the upper-case symbol, which is how
// ComboBox1Change looks it up. A coin without a row gets "0", so a missing key means the minimums
// were not read, not that there is none. A database error leaves through the exception, and the
// caller then gets no partial map.
QHash<QString, QString> readMinimalDeposits(const db::ConnectionPtr& c, const QStringList& coins) {
    QHash<QString, QString> minimums;
    const QString table = db::Schema::physicalName(QStringLiteral("MinDeposits"));
    for (const QString& coin : coins) {
        const QString symbol = coin.toUpper();
        // The table name is put into the text because SQL cannot bind an identifier; the coin
        // symbol is bound as a value.
        db::Query q(c, QStringLiteral("select c2 from %1 where c1=?").arg(table));
        q.bind(symbol);
        q.exec();
        minimums.insert(symbol, q.next() ? q.value(0).toString() : QStringLiteral("0"));
    }
    return minimums;
}

TPrint_CurrenciesThread::TPrint_CurrenciesThread(Kind kind, WrappedPair pair,
                                                 std::function<void(const CoinsRead&)> deliver, workers::WorkerEnv env)
    : workers::Worker(Id(kind), env), pair_(std::move(pair)), deliver_(std::move(deliver)) {}

// The three reads fail independently: coins report through read.ok, addresses through an empty
// optional, and minimums through an empty map. A failure in one therefore still lets the others
// reach the card.
void TPrint_CurrenciesThread::Execute() {
    CoinsRead read;
    const auto rows = env_.S().DBMarketList.snapshot();
    const QString tr = env_.S().sc.snapshot()->TR;
    read.coins = cryptoCoins(*rows, tr, &read.ok);
    read.addresses = ReadAddressesWhole(pair_.prefix, pair_.key, pair_.secret);
    try {
        // Without a connection the map stays empty, which the card treats like a failed read: it
        // shows no amount rather than "0".
        if (const db::ConnectionPtr c = NewConnection()) read.minimums = readMinimalDeposits(c, read.coins);
    } catch (const db::DbError&) {
        read.minimums.clear();  // not read: the card shows no minimum
    }
    // Widgets may only be touched on the window thread, so delivery goes there. The lambda refers
    // to read on this stack frame, so it must have run before Execute returns.
    workers::RunOnWindowThread([&] {
        if (deliver_) deliver_(read);
    });
}

// Both this object and the card widget are children of panel, so Qt destroys them with it. The
// card becomes a page of the stack only at the end, through addWidget.
CryptoCard::CryptoCard(Kind k, QStackedWidget* panel) : QObject(panel), kind(k) {
    setObjectName(QStringLiteral("CryptoCard"));
    card = new QWidget(panel);
    card->setObjectName(QStringLiteral("CardCrypto"));
    auto* l = new QVBoxLayout(card);
    auto* heading = new QLabel(QStringLiteral("Crypto deposit"), card);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    heading->setFont(f);
    l->addWidget(heading);
    l->addWidget(new QLabel(QStringLiteral("Select cryptocurrency"), card));
    ComboBox1 = new QComboBox(card);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    l->addWidget(ComboBox1);
    Label37 = new QLabel(QStringLiteral("Cryptocurrency transfer instructions"), card);
    Label37->setObjectName(QStringLiteral("Label37"));
    l->addWidget(Label37);
    Label40 = new QLabel(card);
    Label40->setObjectName(QStringLiteral("Label40"));
    Label40->setWordWrap(true);
    Label40->hide();
    l->addWidget(Label40);
    l->addWidget(new QLabel(QStringLiteral("Deposit address"), card));
    Memo2 = new QPlainTextEdit(card);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setMaximumHeight(50);
    l->addWidget(Memo2);
    auto* row = new QHBoxLayout;
    l->addLayout(row);
    copyAddress = new platform::ClickLabel(QStringLiteral("CopyAddress"), QStringLiteral("Copy address"), card);
    copiedAddress = new platform::IconLabel(QStringLiteral("Image31"), {}, card);
    copiedAddress->setIcon(QString::fromLatin1(platform::symbol::kConfirmed));
    copiedAddress->hide();
    showAll = new platform::ClickLabel(QStringLiteral("Label38"), QStringLiteral("Show all addresses"), card);
    generateNew = new platform::ClickLabel(QStringLiteral("Label39"), QStringLiteral("Generate new"), card);
    row->addWidget(copyAddress);
    row->addWidget(copiedAddress);
    row->addWidget(showAll);
    row->addWidget(generateNew);
    row->addStretch(1);
    // Tag field, warning and copy command share one container so that showAddress can show or hide
    // them together.
    tagRow = new QWidget(card);
    auto* t = new QVBoxLayout(tagRow);
    t->addWidget(new QLabel(QStringLiteral("Address Tag"), tagRow));
    Memo3 = new QPlainTextEdit(tagRow);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setReadOnly(true);
    Memo3->setMaximumHeight(40);
    t->addWidget(Memo3);
    auto* tagWarning = new QLabel(
        QStringLiteral("If the TAG is not included in Your transfer, we can not credit  Your account. Do not directly "
                       "deposit from an exchange or pool unless they allow You to specify a TAG."),
        tagRow);
    tagWarning->setWordWrap(true);
    t->addWidget(tagWarning);
    auto* tagCommands = new QHBoxLayout;
    copyTag = new platform::ClickLabel(QStringLiteral("CopyTag"), QStringLiteral("Copy tag"), tagRow);
    // The object name depends on the kind and pairs with the minimum picture below: for the
    // deposit distribution they are Image35 and Image36, otherwise Image33 and Image35. Changing
    // one alone could give two widgets on the card the same name. The member Image35 is the
    // minimum picture in either case.
    copiedTag = new platform::IconLabel(kind == Kind::DepositDistribution ? QStringLiteral("Image35") : QStringLiteral("Image33"),
                                        {}, tagRow);
    copiedTag->setIcon(QString::fromLatin1(platform::symbol::kConfirmed));
    copiedTag->hide();
    tagCommands->addWidget(copyTag);
    tagCommands->addWidget(copiedTag);
    tagCommands->addStretch(1);
    t->addLayout(tagCommands);
    tagRow->hide();
    l->addWidget(tagRow);
    auto* minimum = new QHBoxLayout;
    Label45 = new QLabel(QStringLiteral("Minimal deposit = "), card);
    Label45->setObjectName(QStringLiteral("Label45"));
    Image35 = platform::makePicture(
        kind == Kind::DepositDistribution ? QStringLiteral("Image36") : QStringLiteral("Image35"), QString::fromLatin1(platform::symbol::kInformation), card,
        QStringLiteral("If the minimum amount is not met, the deposit will remain in your blockchain address until "
                       "another deposit is made to meet the minimum amount required."));
    minimum->addWidget(Label45);
    minimum->addWidget(Image35);
    minimum->addStretch(1);
    // Positions are counted from Label40, at index 4 here: this row goes in at 5 and Label41 then
    // at 6, pushing the "Deposit address" caption from 5 to 7. Label41's offset of 2 relies on
    // this row being inserted first.
    l->insertLayout(l->indexOf(Label40) + 1, minimum);
    Label41 = new QLabel(QStringLiteral("Please do not deposit funds from the same address then lower generated"), card);
    Label41->setObjectName(QStringLiteral("Label41"));
    Label41->setWordWrap(true);
    Label41->setStyleSheet(QStringLiteral("color: #c37a26;"));
    Label41->hide();
    l->insertWidget(l->indexOf(Label40) + 2, Label41);
    Label46 = new QLabel(card);
    Label46->setObjectName(QStringLiteral("Label46"));
    Label46->setWordWrap(true);
    l->addWidget(Label46);
    l->addStretch(1);
    panel->addWidget(card);

    // QComboBox emits activated only for a choice by the user, not when code sets the index, so
    // setCoins has to call ComboBox1Change itself.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(copyAddress, &platform::ClickLabel::clicked, this, &CryptoCard::CopyAddress);
    connect(copyTag, &platform::ClickLabel::clicked, this, &CryptoCard::CopyTag);
    connect(showAll, &platform::ClickLabel::clicked, this, &CryptoCard::Label38Click);
    connect(Image35, &platform::ClickLabel::clicked, this, [this] { platform::ShowInfo(Image35->toolTip()); });
    connect(generateNew, &platform::ClickLabel::clicked, this, &CryptoCard::Label39Click);
    // An address that could not be read is read again while the card shows.
    followTimer = workers::readAgainWhileShown<TAddresses>(
        card, {114, QStringLiteral("CryptoCard.TAddressRead.Execute")}, QStringLiteral("CryptoFollowTimer"), 5000,
        [this] { return addressUnread_ && !Label37->text().isEmpty(); },
        [this] {
            // Keys and coin are captured by value when the job is made, so the job itself reads no
            // widget or member of the card.
            return std::function<std::optional<TAddresses>()>([wrapped = wrappedPair(kind), coin = Label37->text().toUpper()] {
                return ReadAddressesWhole(wrapped.prefix, wrapped.key, wrapped.secret, coin);
            });
        },
        [this](TAddresses& addresses) {
            addresses_ = addresses;  // another coin chosen now shows its address from them
            // Passing true says the list was read, but showAddress can still set addressUnread_
            // when the coin's type or tag is not known, and the timer's condition then stays met.
            showAddress(addresses, true);
        });
}

void CryptoCard::Print_Currencies() {
    // The read can outlast the card; the QPointer turns null when the card is destroyed, and the
    // result is then dropped.
    QPointer<CryptoCard> self(this);
    // The worker's guard is the window's database (the program's own by default).
    workers::WorkerEnv env = workers::WorkerEnv::current();
    if (hooks && hooks->database) env.database = hooks->database;
    workers::Worker::Launch(new TPrint_CurrenciesThread(
        kind, wrappedPair(kind),
        [self](const CoinsRead& read) {
            if (self) self->setCoins(read);
        },
        env));
}

// Addresses and minimums are stored before the list is filled, because the closing ComboBox1Change
// reads both. When the coin details failed, the error is shown and the card is still filled with
// whatever coins came. An empty list leaves the coin empty, which clears the address fields.
void CryptoCard::setCoins(const CoinsRead& read) {
    addresses_ = read.addresses;
    minimums_ = read.minimums;
    ComboBox1->clear();
    ComboBox1->addItems(read.coins);
    if (!read.ok) platform::ShowError(kNoCurrencyDetails);
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
}

void CryptoCard::ComboBox1Change() {
    // Set first, since the steps below, showAddress included, take the coin from this label and
    // not from the list.
    Label37->setText(ComboBox1->currentText());
    const TCurrency record = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(Label37->text());
    Label40->setText(brandedNotice(record.Notice, heartbeat::delistingWord()));
    Label40->setVisible(!Label40->text().isEmpty());
    // The addresses as the card's read holds them; not read: the field says
    // so and the follower reads them again.
    showAddress(addresses_.value_or(TAddresses()), addresses_.has_value() || Label37->text().isEmpty());
    const QString coin = Label37->text().toUpper();
    // A minimum not read shows none.
    const QString minimum = minimums_.value(coin);
    // With a row of 0.01 the line reads "Minimal deposit = 0.01", with no row "Minimal deposit =
    // 0", and with minimums not read the part after the equals sign stays empty.
    Label45->setText(QStringLiteral("Minimal deposit = ") + minimum);
    // Only the exact answer "true" hides the warning; any other value, an empty one included,
    // shows it for a chosen coin.
    Label41->setVisible(!coin.isEmpty() && ::WithdrawalControlAsRead(coin) != QLatin1String("true"));
}

void CryptoCard::Label38Click() {
    // Its gates are read again as it acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    // An unset connected callback counts as connected.
    if (connected && !connected()) return;
    cardLog(kind, QStringLiteral("Crypto deposit - Show all addresses command"));
    if (refusedNow()) return;
    if (hooks && hooks->showAllAddresses) hooks->showAllAddresses(members(kind).priznak);
}

// Copies the text as the field shows it, without a new read. The copied marks of address and tag
// exclude each other, so the visible one names what was copied last.
void CryptoCard::CopyAddress() {
    // Its gates are read again as it acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    cardLog(kind, QStringLiteral("Crypto deposit - Copy Address to clipboard command"));
    if (refusedNow()) return;
    QApplication::clipboard()->setText(Memo2->toPlainText());
    copiedAddress->show();
    copiedTag->hide();
}

void CryptoCard::CopyTag() {
    // Its gates are read again as it acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    cardLog(kind, QStringLiteral("Crypto deposit - Copy Address Tag to clipboard command"));
    if (refusedNow()) return;
    QApplication::clipboard()->setText(Memo3->toPlainText());
    copiedAddress->hide();
    copiedTag->show();
}

bool CryptoCard::refusedNow() const { return platform::RefusedBy(gateNow); }

void CryptoCard::prepare() {
    for (QPlainTextEdit* memo : {Memo2, Memo3})
        memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(36,41,48); }"));
    // Replaces the style sheet the constructor gave Label41 with the same colour, #c37a26 being
    // rgb(195,122,38), and gives it to Label45 as well.
    for (QLabel* label : {Label41, Label45}) label->setStyleSheet(QStringLiteral("color: rgb(195,122,38);"));
    copiedAddress->hide();
    copiedTag->hide();
}

void CryptoCard::preload() {
    // Set before the worker starts, so it tells that the read was begun, not that coins have
    // arrived.
    Print_CurrenciesEnter = true;
    Print_Currencies();
}

// Reads the whole list on the calling thread, unlike the follow timer's job. Success replaces the
// cache; failure empties it, so that choosing another coin shows "not read" instead of an outdated
// address. With no coin chosen nothing is asked, and the empty fields count as read.
void CryptoCard::LoadAddress() {
    TAddresses addresses;
    bool read = true;
    if (!Label37->text().isEmpty()) {
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        addresses = api.GetAddresses(pair.key, pair.secret);
        // The status separates an empty list the exchange gave from a call that failed; the
        // returned list alone does not tell.
        read = api.lastStatus() == exchange::CallStatus::Ok;
        if (read) addresses_ = addresses;
        else addresses_.reset();
    }
    showAddress(addresses, read);
}

void CryptoCard::showAddress(const TAddresses& addresses, bool read) {
    const QString coin = Label37->text();
    // The full sentence is set again on each call because the replacement at the end uses up the
    // XXX mark; without this, the text would keep naming the first coin shown.
    Label46->setText(QStringLiteral("Depositing tokens and cryptocurrencies other than XXX to this address may result "
                                    "in Your funds being lost."));
    TAddress a;
    if (!coin.isEmpty()) a = addresses.GetAddress(coin.toUpper());
    // An address of a coin whose type was not read, or given without the tag
    // its coin needs, is no identity to show or copy (a deposit without the
    // tag is lost).
    const QString notRead = read && !coin.isEmpty() ? IdentityNotRead(a, coin) : QString();
    // Blanking the whole record clears the tag too, so the address, its copy command and the tag
    // row all disappear together.
    if (!notRead.isEmpty()) a = TAddress{};
    // This flag drives the follow timer: it reads on while the flag is set and a coin is chosen,
    // and a complete answer ends that.
    addressUnread_ = !read || !notRead.isEmpty();
    // An address the exchange did not give is no account without one: the
    // empty field says so, rather than inviting a new address.
    Memo2->setPlaceholderText(!read ? kAddressNotRead : notRead);
    // The placeholder set above is visible only while this text is empty, so an address that was
    // read covers it.
    Memo2->setPlainText(a.cryptoAddress);
    copyAddress->setVisible(!a.cryptoAddress.isEmpty());
    copiedAddress->hide();
    Memo3->setPlainText(a.cryptoAddressTag);
    copiedTag->hide();
    if (!a.cryptoAddressTag.isEmpty()) platform::ShowInfo(kTagNotice);
    tagRow->setVisible(!a.cryptoAddressTag.isEmpty());
    Label46->setText(Label46->text().replace(QStringLiteral("XXX"), coin, Qt::CaseInsensitive));
}

void CryptoCard::Label39Click() {
    // A command that writes: the exchange makes the address, and the list
    // read again shows it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (connected && !connected()) return;
    const QString coin = Label37->text();
    if (coin.isEmpty() || ComboBox1->count() == 0) return;
    cardLog(kind, QStringLiteral("Crypto deposit - Generate new address command"));
    if (refusedNow()) return;
    // No address is made for a coin whose type was not read (whether its
    // deposits need a tag is not known).
    if (!CoinNeedsTag(coin)) {
        platform::ShowError(exchange::kCoinTypeNotRead);
        return;
    }
    // Takes the previous address out of the field, so it cannot pass for the new one while the
    // exchange works.
    Memo2->clear();
    copiedAddress->hide();
    // The busy window while the exchange makes and lists the address.
    BusyScope busy(hooks && hooks->busyWindow ? hooks->busyWindow() : nullptr);
    {
        // This scope ends the unwrapped pair's life before LoadAddress, which unwraps its own.
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        api.GenerateAddress(pair.key, pair.secret, coin, true);
    }
    // What the card shows comes from this fresh list, not from the generate call. The busy window
    // lasts through this read too, as its scope ends with the method.
    LoadAddress();
}

}  // namespace account
