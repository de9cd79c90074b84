/*
 * Shows a modal window that gives the deposit address, tag and minimal deposit of one coin for one
 * product account, and can ask the exchange for a new address. Free functions in funds work out
 * the coin list, section heights and minima; the window keeps the last addresses and minima it
 * read. Open stores the account, gate and coin before showing, since the show event starts the
 * reading from them. After that a choice of coin redraws from what is held, and a timer reads the
 * addresses again while one is missing. The command handlers ask the gate afresh on each click.
 */
#include "funds/crypto_deposit_window.h"
#include "platform/named_waits.h"
#include "core/window_read.h"

#include "core/busy_window.h"
#include "core/database.h"
#include "core/schema.h"
#include "exchange/coin_helpers.h"
#include "exchange/deposit_reference.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "core/refresh_workers.h"
#include "platform/config.h"
#include "platform/seams.h"
#include "core/cipher.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace funds {

// BTC is put in first without looking at the rows, so the list is never empty and index 0 is valid
// even when no market is found. Callers must therefore test anyMarket, not the size of the list,
// to learn whether the market rows gave anything.
DepositCurrencies depositCurrencies(const TDBMarketList& rows, const QString& tr) {
    DepositCurrencies out;
    out.symbols << QStringLiteral("BTC");
    for (const RDBMarket& r : refresh::GetDBMarkets(rows, {}, QStringLiteral("BTC"), tr, {}, {})) {
        // With an empty tr only the rows whose c10 is empty too are kept. With a non-empty tr
        // nothing is dropped here, and the choice rests on what GetDBMarkets returned for it.
        if (tr.isEmpty() && r.c10 != tr) continue;
        out.symbols << r.c2;
        out.anyMarket = true;
    }
    return out;
}

// Compares without regard to case: with BTC, LTC in the list, "ltc" gives 1 and "xyz" gives -1. An
// empty wish means the first entry, or -1 if there are no entries. The caller has to handle -1
// before using the result as a position.
int depositCurrencyIndex(const QStringList& symbols, const QString& wanted) {
    if (wanted.isEmpty()) return symbols.isEmpty() ? -1 : 0;
    const QString w = wanted.toUpper();
    for (int i = 0; i < symbols.size(); ++i)
        if (symbols[i].toUpper() == w) return i;
    return -1;
}

QString brandedNotice(const QString& notice, const QString& brandWord) {
    // An empty search word has to be turned away here, because QString::replace finds an empty
    // string at every position and would scatter the new word through the whole notice.
    if (brandWord.isEmpty()) return notice;
    QString out = notice;
    out.replace(brandWord, QStringLiteral("Quillmont"), Qt::CaseInsensitive);
    return out;
}

// One height in pixels for each section of the window, in the order in which the constructor makes
// them; 0 means the section is hidden. With a caution and the generate button but no notice or tag
// the sum is 130 + 0 + 40 + 70 + 0 + 50 + 40 + 100 = 430; a tag adds 120 and makes it 550.
QList<int> depositRowHeights(bool notice, bool caution, bool generate, bool tag) {
    return {130, notice ? 40 : 0, caution ? 40 : 0, 70, tag ? 120 : 0, 50, generate ? 40 : 0, 100};
}

// Tells two cases apart by its text: an empty string when there is no connection, "0" when the
// table was read but has no row for the currency.
QString Get_MinDeposit(db::Database& database, const QString& currency) {
    if (database.CheckConnection() != 1) return {};
    db::Query q(database.CON_4,
                QStringLiteral("select c2 from %1 where c1=?").arg(db::Schema::physicalName(QStringLiteral("MinDeposits"))));
    q.bind(currency);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("0");
}

// Reads the whole table at once, so that changing the coin later needs no query. nullopt means not
// read, while an empty hash means read with no rows; minDepositOf relies on that difference.
std::optional<QHash<QString, QString>> MinDeposits(db::Database& database) {
    if (database.CheckConnection() != 1) return std::nullopt;
    db::Query q(database.CON_4,
                QStringLiteral("select c1, c2 from %1").arg(db::Schema::physicalName(QStringLiteral("MinDeposits"))));
    q.exec();
    QHash<QString, QString> out;
    while (q.next()) {
        const QString currency = q.value(0).toString();
        // The first row of a currency, as the look-up of one takes it.
        if (!out.contains(currency)) out.insert(currency, q.value(1).toString());
    }
    return out;
}

// Gives an empty text while the minima are unread, so the label shows no figure instead of a false
// zero. A currency without a row gives "0". The key is matched with its case, which is why
// SelectCurrency passes the symbol in upper case.
QString minDepositOf(const std::optional<QHash<QString, QString>>& minima, const QString& currency) {
    if (!minima) return {};
    return minima->value(currency, QStringLiteral("0"));
}

} // namespace funds

namespace {
const QString kCryptoFooter = QStringLiteral(
    "Depositing tokens and cryptocurrencies other than XXX to this address may result in Your funds being lost.");

QFrame* cryptoSection(QWidget* parent, QVBoxLayout* column) {
    auto* f = new QFrame(parent);
    // Without this a child frame does not paint its own background, and the dark palette colour
    // set at the end of the constructor would not show.
    f->setAutoFillBackground(true);
    column->addWidget(f);
    return f;
}

QLabel* cryptoTick(const QString& name, QWidget* parent) {
    auto* t = new platform::IconLabel(name, {}, parent);
    t->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
    // Stays hidden until something is copied; the copy handlers show it.
    t->hide();
    return t;
}
} // namespace

TForm81::TForm81(QWidget* parent) : platform::WindowBase(QStringLiteral("Form81"), parent) {
    setWindowTitle(QStringLiteral("Cryptocurrency deposit"));
    setOpeningLog(QStringLiteral("Deposit advisor #F81 window opened"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The count must equal the number of heights from depositRowHeights, since applyHeights uses
    // the same index for both lists.
    for (int i = 0; i < 8; ++i) rows << cryptoSection(body(), column);

    // 0: title, product, currency list, the coin in large type
    auto* r0 = new QGridLayout(rows[0]);
    r0->addWidget(new QLabel(QStringLiteral("Deposit advisor for"), rows[0]), 0, 0);
    ProductName = new QLabel(rows[0]);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    r0->addWidget(ProductName, 0, 1);
    r0->addWidget(new QLabel(QStringLiteral("Select cryptocurrency"), rows[0]), 1, 0);
    ComboBox1 = new QComboBox(rows[0]);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    r0->addWidget(ComboBox1, 1, 1);
    Label1 = new QLabel(QStringLiteral("Cryptocurrency transfer instructions"), rows[0]);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPointSize(20);
    big.setBold(true);
    Label1->setFont(big);
    r0->addWidget(Label1, 0, 2, 2, 1, Qt::AlignRight);
    // The activated signal comes only from a choice made by the user. Filling the box or setting
    // its index from code does not send it, so FillCurrencies has to call SelectCurrency itself.
    connect(ComboBox1, &QComboBox::activated, this, [this] { SelectCurrency(); });

    // 1: notice, 2: caution
    NoticeLabel = new QLabel(rows[1]);
    NoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    NoticeLabel->setWordWrap(true);
    (new QVBoxLayout(rows[1]))->addWidget(NoticeLabel);
    CautionLabel = new QLabel(QStringLiteral("Please do not deposit funds from the same address then lower generated"), rows[2]);
    CautionLabel->setObjectName(QStringLiteral("CautionLabel"));
    CautionLabel->setWordWrap(true);
    (new QVBoxLayout(rows[2]))->addWidget(CautionLabel);

    // 3: address
    auto* r3 = new QGridLayout(rows[3]);
    r3->addWidget(new QLabel(QStringLiteral("Deposit address"), rows[3]), 0, 0);
    AddressTick = cryptoTick(QStringLiteral("AddressTick"), rows[3]);
    r3->addWidget(AddressTick, 0, 1);
    CopyAddress = platform::makePicture(QStringLiteral("CopyAddress"), QString::fromLatin1(platform::symbol::kCopy),
                                        rows[3], QStringLiteral("Copy to clipboard"), 18);
    r3->addWidget(CopyAddress, 0, 2);
    Edit1 = new QLineEdit(rows[3]);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    r3->addWidget(Edit1, 1, 0, 1, 3);
    connect(CopyAddress, &platform::ClickLabel::clicked, this, &TForm81::CopyAddressClick);

    // 4: tag
    auto* r4 = new QGridLayout(rows[4]);
    r4->addWidget(new QLabel(QStringLiteral("Address Tag"), rows[4]), 0, 0);
    TagTick = cryptoTick(QStringLiteral("TagTick"), rows[4]);
    r4->addWidget(TagTick, 0, 1);
    CopyTag = platform::makePicture(QStringLiteral("CopyTag"), QString::fromLatin1(platform::symbol::kCopy), rows[4],
                                    QStringLiteral("Copy to clipboard"), 18);
    r4->addWidget(CopyTag, 0, 2);
    Edit2 = new QLineEdit(rows[4]);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    r4->addWidget(Edit2, 1, 0, 1, 3);
    auto* tagWarning = new QLabel(
        QStringLiteral("If the TAG is not included in Your transfer, we can not credit  Your account. Do not directly "
                       "deposit from an exchange or pool unless they allow You to specify a TAG."),
        rows[4]);
    tagWarning->setWordWrap(true);
    r4->addWidget(tagWarning, 2, 0, 1, 3);
    connect(CopyTag, &platform::ClickLabel::clicked, this, &TForm81::CopyTagClick);

    // 5: minimal deposit, information, "Show all addresses"
    auto* r5 = new QHBoxLayout(rows[5]);
    MinDepositLabel = new QLabel(QStringLiteral("Minimal deposit = "), rows[5]);
    MinDepositLabel->setObjectName(QStringLiteral("MinDepositLabel"));
    r5->addWidget(MinDepositLabel);
    MinDepositInfo = platform::makePicture(QStringLiteral("MinDepositInfo"),
                                           QString::fromLatin1(platform::symbol::kInformation), rows[5], {}, 18);
    r5->addWidget(MinDepositInfo);
    r5->addStretch(1);
    Button4 = new QPushButton(QStringLiteral("Show all addresses"), rows[5]);
    Button4->setObjectName(QStringLiteral("Button4"));
    r5->addWidget(Button4);
    connect(MinDepositInfo, &platform::ClickLabel::clicked, this, [] {
        platform::ShowInfo(QStringLiteral("If the minimum amount is not met, the deposit will remain in your blockchain "
                                          "address until another deposit is made to meet the minimum amount required."));
    });
    connect(Button4, &QPushButton::clicked, this, &TForm81::ShowAllAddresses);

    // 6: "Generate new"
    Button1 = new QPushButton(QStringLiteral("Generate new"), rows[6]);
    Button1->setObjectName(QStringLiteral("Button1"));
    (new QHBoxLayout(rows[6]))->addWidget(Button1, 0, Qt::AlignLeft);
    connect(Button1, &QPushButton::clicked, this, &TForm81::GenerateNew);

    // 7: footer and Close
    auto* r7 = new QVBoxLayout(rows[7]);
    FooterLabel = new QLabel(kCryptoFooter, rows[7]);
    FooterLabel->setObjectName(QStringLiteral("FooterLabel"));
    FooterLabel->setWordWrap(true);
    r7->addWidget(FooterLabel);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    r7->addLayout(closeRow);
    auto entry = platform::makeMenuEntry(rows[7], QStringLiteral("Image1"), QStringLiteral("Label2"),
                                         QStringLiteral("Close"), closeRow);
    connect(entry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);

    // Colours: the window, every section and both boxes dark teal; the
    // minimal deposit and the caution orange.
    const QColor dark(18, 48, 48), orange(195, 122, 38);
    // Both roles are needed: a line edit paints its field with Base, while plain widgets use
    // Window.
    for (QWidget* w : std::initializer_list<QWidget*>{body(), Edit1, Edit2}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, dark);
        p.setColor(QPalette::Base, dark);
        w->setPalette(p);
    }
    for (QFrame* f : rows) {
        QPalette p = f->palette();
        p.setColor(QPalette::Window, dark);
        f->setPalette(p);
    }
    for (QLabel* l : {MinDepositLabel, CautionLabel}) l->setStyleSheet(QStringLiteral("color: rgb(195, 122, 38);"));
    Q_UNUSED(orange);
    applyHeights();
    // An address that could not be read, or that the account did not have
    // yet (one generated elsewhere, or still being made after "Generate
    // new"), is read again while the window shows.
    followTimer = workers::readAgainWhileShown<TAddresses>(
        this, {113, QStringLiteral("Form81.TAddressRead.Execute")}, QStringLiteral("FollowTimer"), 5000,
        [this] { return (addressUnread_ || Edit1->text().isEmpty()) && !Label1->text().isEmpty(); },
        [this]() -> std::function<std::optional<TAddresses>()> {
            const auto account = deposits::productAccount(priznak);
            // An empty function means there is no account to read for, so this round has no job to
            // run.
            if (!account) return {};
            // The account's values and the coin are copied into the job, so it does not depend on
            // the window or on a coin chosen while it runs. The key and secret are passed on still
            // wrapped.
            return [a = *account, coin = Label1->text()] {
                return ReadAddressesWhole(a.prefix, a.wrappedKey, a.wrappedSecret, coin);
            };
        },
        [this](TAddresses& addresses) {
            // Still no address of the coin: nothing changes.
            if (!addressUnread_ && addresses.GetAddress(Label1->text()).cryptoAddress.isEmpty()) return;
            // The addresses the follower read: nothing read again here.
            showAddress(addresses, true);
            applyHeights();
        });
}

db::Database& TForm81::database() const { return database_ ? *database_ : db::Database::instance(); }

void TForm81::setDatabase(db::Database* database) {
    database_ = database;
    // The follower's reads (a child of the window; WindowRead has no meta-object of its own).
    for (QObject* child : children())
        if (auto* reads = dynamic_cast<workers::WindowRead*>(child)) reads->setDatabase(database);
}

// The account, gate and coin must be in place before ExecModal, because showing the window runs
// FillCurrencies, which takes the wanted coin from Label1 and the account from priznak.
void TForm81::Open(const funds::DepositOpening& opening) {
    priznak = opening.account;
    gate = opening.gate;
    Label1->setText(opening.currency.toUpper());
    Button4->setVisible(opening.showAllAddresses);
    platform::ExecModal(this);
}

// Evaluates the gate on each call and keeps no answer, so a command sees the state at the moment
// of the click.
bool TForm81::refusedNow() const { return platform::RefusedBy(gate); }

QList<int> TForm81::rowHeights() const {
    return funds::depositRowHeights(noticeShown_, cautionShown_, generateShown_, tagShown_);
}

// Turns the four section flags into the layout: each section gets its fixed height, those with 0
// are hidden, and the window is resized to the sum. It must be called again after a flag changes,
// as nothing else resizes the window.
void TForm81::applyHeights() {
    const QList<int> h = rowHeights();
    int total = 0;
    for (int i = 0; i < rows.size(); ++i) {
        rows[i]->setFixedHeight(h[i]);
        rows[i]->setVisible(h[i] > 0);
        total += h[i];
    }
    // The rows inside the window's own border.
    body()->ensurePolished();
    // The frame's border lies on both sides, hence twice its width. With heights adding up to 430
    // and a border of 1 the client height is 432.
    setClientSize(560, total + 2 * body()->frameWidth());
}

void TForm81::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): the coin and what was read
    // stay; an address that could not be read is read again by the follower.
    if (e->spontaneous()) return;
    closing_ = false;
    // Paired with hosts.closed in closeEvent, using the same account number.
    hosts.shown(priznak);
    AddressTick->hide();
    TagTick->hide();
    FillCurrencies();
}

void TForm81::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // A refused close leaves the window open, so the host must not be told that it has closed.
    if (!e->isAccepted()) return;
    hosts.closed(priznak);
}

// Runs once for each real showing: fills the selector, reads the minima and the addresses, then
// displays the coin asked for. Without any market it stops early, before those reads, and queues
// the close.
void TForm81::FillCurrencies() {
    ComboBox1->clear();
    ProgramState& state = ProgramState::current();
    const funds::DepositCurrencies list =
        funds::depositCurrencies(*state.DBMarketList.snapshot(), state.sc.snapshot()->TR);
    ComboBox1->addItems(list.symbols);
    if (!list.anyMarket) {
        platform::ShowError(QStringLiteral("Can not read currency details. Try again later"));
        // Closed once the showing has finished (a close inside the show event
        // would leave the modal loop running).
        closing_ = true;
        QMetaObject::invokeMethod(this, [this] { if (isVisible()) close(); }, Qt::QueuedConnection);
        return;
    }
    // What every coin's choice shows, read once for the showing.
    minDeposits_.reset();
    // A database error is reported but does not stop the opening. The minima then stay unset and
    // the label shows no figure.
    try {
        minDeposits_ = funds::MinDeposits(database());
    } catch (const db::DbError& e) {
        platform::ShowError(e.message());
    }
    // Label1 still holds the coin wanted by the opening at this point; SelectCurrency overwrites
    // it with the selector's text.
    int index = funds::depositCurrencyIndex(list.symbols, Label1->text());
    if (index < 0) {
        platform::ShowInfo(QStringLiteral("Deposits of selected cryptocurrency are temporarly offline. Try again later "
                                          "or select another cryptocurrency"));
        // Falls back to the first entry, which is BTC, so the window still shows a coin that can
        // be used.
        index = 0;
    }
    ComboBox1->setCurrentIndex(index);
    // Has to come before SelectCurrency, which only displays the addresses already held and does
    // not ask the exchange.
    readAddresses();
    SelectCurrency();
}

// Redraws the window for the selector's coin from held data. Label1 is set first because
// everything after it, including the address look-up and the follower, takes the coin from there.
void TForm81::SelectCurrency() {
    Label1->setText(ComboBox1->currentText());
    Button1->setEnabled(true);
    generateShown_ = true;
    const TCurrency currency =
        exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(Label1->text());
    // The word to be replaced in notices is kept enciphered in the configuration. If it comes out
    // empty, brandedNotice leaves the notice as it is.
    const QString word = Decipher(platform::Config::current().text(QStringLiteral("heartbeat/delisting_word")));
    NoticeLabel->setText(funds::brandedNotice(currency.Notice, word));
    noticeShown_ = !NoticeLabel->text().isEmpty();
    // The coin's address and minimum as the opening read them: a choice reads nothing.
    showHeldAddress();
    MinDepositLabel->setText(QStringLiteral("Minimal deposit = ") +
                             funds::minDepositOf(minDeposits_, Label1->text().toUpper()));
    // The caution is hidden only for the exact answer "true"; any other text, an empty one
    // included, shows it.
    cautionShown_ = ::WithdrawalControlAsRead(Label1->text().toUpper()) != QLatin1String("true");
    // Needed although showHeldAddress has already applied the heights, because the caution flag
    // was set after that call.
    applyHeights();
}

// Replaces the held addresses and records whether the exchange answered. Without a product account
// the result is empty but counts as read, so the field stays blank without the not-read text.
// After a failed call the flag is false, which makes the follower try again.
void TForm81::readAddresses() {
    TAddresses addresses;
    bool read = true;
    if (const auto account = deposits::productAccount(priznak)) {
        const ApiKeyPair keys = account->unwrap();
        TQuillmontApi api;
        addresses = api.GetAddresses(keys.key, keys.secret);
        // The status belongs to the last call of this api object, so it must be taken after
        // GetAddresses.
        read = api.lastStatus() == exchange::CallStatus::Ok;
    }
    addresses_ = addresses;
    addressesRead_ = read;
}

void TForm81::LoadAddress() {
    readAddresses();
    showHeldAddress();
}

void TForm81::showAddress(const TAddresses& addresses, bool read) {
    addresses_ = addresses;
    addressesRead_ = read;
    showHeldAddress();
}

// Single place where the held addresses reach the screen, used by a coin's choice, a fresh load
// and the follower. It looks up the current coin, holds back an address that can't be fully
// identified, and sets the flags for the tag section and for reading again.
void TForm81::showHeldAddress() {
    const bool read = addressesRead_;
    // Restores the text with its XXX mark first. The last line replaces the mark with the coin, so
    // without this reset a change from LTC to ETH would still show LTC.
    FooterLabel->setText(kCryptoFooter);
    if (const auto account = deposits::productAccount(priznak)) ProductName->setText(account->name);
    TAddress a = addresses_.GetAddress(Label1->text());
    // An address of a coin whose type was not read, or given without the tag
    // its coin needs, is no identity to show or copy: a deposit made from it
    // could be lost.
    const QString notRead = read ? IdentityNotRead(a, Label1->text()) : QString();
    // Clears the address and the tag together, so neither can be shown or copied on its own.
    if (!notRead.isEmpty()) a = TAddress{};
    // The follower keeps reading while this is set. It is also set when the exchange did answer
    // but the address was held back.
    addressUnread_ = !read || !notRead.isEmpty();
    // An address the exchange did not give is no account without one: the
    // empty field says so, rather than inviting a new address.
    Edit1->setPlaceholderText(!read ? funds::kAddressNotRead : notRead);
    Edit1->setText(a.cryptoAddress);
    CopyAddress->setVisible(!a.cryptoAddress.isEmpty());
    AddressTick->hide();
    Edit2->setText(a.cryptoAddressTag);
    TagTick->hide();
    // Derived from the tag's text alone: a coin without a tag gets neither the section nor the
    // copy picture.
    tagShown_ = !Edit2->text().isEmpty();
    // The message appears each time an address with a tag is displayed, so also on changing to
    // such a coin and when the follower brings one.
    if (tagShown_)
        platform::ShowInfo(
            QStringLiteral("I understand that deposits without both the TAG and ADDRESS will be lost. Continue"));
    CopyTag->setVisible(tagShown_);
    applyHeights();
    FooterLabel->setText(FooterLabel->text().replace(QStringLiteral("XXX"), Label1->text(), Qt::CaseInsensitive));
}

// Asks the exchange for a new address and then reads the whole list again, as the address shown
// comes from that reading and not from the reply to the command. If the new one is not listed yet,
// the field stays empty and the follower goes on looking.
void TForm81::GenerateNew() {
    // A command: it makes a new address at the exchange and shows it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (database().CheckConnection() != 1) return;
    if (Label1->text().isEmpty()) return;
    platform::logActivity(QStringLiteral("Deposit advisor #F81 - Generate new address command"));
    if (refusedNow()) return;
    // No address is made for a coin whose type was not read (whether its
    // deposits need a tag is not known).
    if (!CoinNeedsTag(Label1->text())) {
        platform::ShowError(exchange::kCoinTypeNotRead);
        return;
    }
    // The old address is removed before the request, so it can't be taken for the new one while
    // waiting.
    Edit1->clear();
    AddressTick->hide();
    {
        BusyScope scope(busy);
        // Lets pending events run, so that the emptied field can be painted before the exchange is
        // called.
        platform::RunEvents();
        if (const auto account = deposits::productAccount(priznak)) {
            const ApiKeyPair keys = account->unwrap();
            TQuillmontApi api;
            api.GenerateAddress(keys.key, keys.secret, Label1->text(), true);
        }
        LoadAddress();
    }
}

// The window does not open the list itself: it hands the account number to the showAllAddresses
// callback, and does nothing if none is set. The click is logged before the gate is asked, so a
// refused one is logged too.
void TForm81::ShowAllAddresses() {
    // It opens the address list once the gates, read now, allow it.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    if (database().CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Deposit advisor #F81 - Show all addresses command"));
    if (refusedNow()) return;
    if (!deposits::productAccount(priznak)) return;
    if (showAllAddresses) showAllAddresses(priznak);
}

void TForm81::CopyAddressClick() {
    // A command: it copies only while the gates, read now, allow it.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    platform::logActivity(QStringLiteral("Deposit advisor #F81 - Copy Address to clipboard command"));
    if (refusedNow()) return;
    if (Edit1->text().isEmpty()) return;  // no address read: nothing to copy
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(Edit1->text());
    // The two ticks exclude each other, because the clipboard holds one text: the visible tick
    // marks what was copied last.
    TagTick->hide();
    AddressTick->show();
}

// Works like the address copy but has no check for an empty text; the picture that calls it is
// visible only while the coin has a tag.
void TForm81::CopyTagClick() {
    // A command: it copies only while the gates, read now, allow it.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    platform::logActivity(QStringLiteral("Deposit advisor #F81 - Copy Address Tag to clipboard command"));
    if (refusedNow()) return;
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(Edit2->text());
    AddressTick->hide();
    TagTick->show();
}
