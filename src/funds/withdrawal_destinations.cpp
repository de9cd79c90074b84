/*
 * Fills the destination of a withdrawal window. fillDestination finds or builds the window's
 * DestinationCards, runs the command chosen, which shows its card and sets or clears the address
 * and tag fields Edit1 and Edit2, and then colours the command's caption. The partners and the
 * address book are read by background jobs on connections of their own, and an answer is dropped
 * when another destination was chosen meanwhile. For a request to a book entry, bookDestination
 * gives the entry shown, checkBookEntry compares it with the table, and showBookAsItStands reads
 * the card again at once.
 */
#include "funds/withdrawal_destinations.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "exchange/quillmont_api.h"
#include "funds/address_book_store.h"
#include "funds/partner_deposit_addresses.h"
#include "funds/withdrawal_window.h"
#include "platform/current_row.h"
#include "platform/seams.h"
#include "shell/product_states.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTableWidget>

namespace withdrawal {

// A text over the limit gives an empty string, not a cut one: a shortened address would be another
// address. A text of exactly kDestinationLimit characters passes.
QString limitDestination(const QString& text) { return text.size() > kDestinationLimit ? QString() : text; }

// Asks for the partners one after another, in the order of `links`. A database error fails the
// whole read (nullopt), a partner whose list did not come is named in notRead, and one that is not
// found is passed over. A partner with two addresses in the coin gives two rows under the same
// name.
std::optional<PartnerAddresses> partnerAddresses(const db::ConnectionPtr& connection, const TPartnerList& links,
                                                 const QString& coin, PartnerAccount account) {
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    PartnerAddresses out;
    // Both sides are compared in upper case, so "btc" finds an address listed as "BTC".
    const QString wanted = coin.toUpper();
    for (const RPartner1& link : links) {
        funds::PartnerDeposit deposit;
        try {
            // A new API object for each partner, so nothing it holds from one partner's account is
            // carried into the next call.
            TQuillmontApi api;
            deposit = funds::PartnerDepositAddresses(connection, investors, link.partner_referal_code, api, account);
        } catch (const db::DbError&) {
            // The addresses gathered so far are given up too, so that a list broken off halfway is
            // not taken for the complete one.
            return std::nullopt;
        }
        if (!deposit.found) continue;
        // The caption is stored enciphered; the plain name serves both the list and the note about
        // partners not read.
        const QString name = Decipher(link.caption);
        // An address list the exchange did not give is no partner without an
        // address in the coin.
        if (!deposit.ok) {
            out.notRead << name;
            continue;
        }
        for (const TAddress& a : deposit.addresses) {
            // A partner whose list was read but holds nothing in this coin is neither offered nor
            // named as unread.
            if (a.currencySymbol.toUpper() != wanted) continue;
            out.addresses.append({name, a.currencySymbol, a.cryptoAddress, a.cryptoAddressTag});
        }
    }
    return out;
}

// No value means the whole read failed and gives the general text. Otherwise the unread partners
// are named: "A" and "B" give "The addresses of A, B could not be read. Try again later." An empty
// result means there is nothing to report, and Print_Partners hides the note on it.
QString partnersNotReadText(const std::optional<PartnerAddresses>& read) {
    if (!read) return QStringLiteral("The partners' addresses could not be read. Try again later.");
    if (read->notRead.isEmpty()) return {};
    return QStringLiteral("The addresses of %1 could not be read. Try again later.")
        .arg(read->notRead.join(QStringLiteral(", ")));
}

// The number chooseProduct passes to the window's Load. It differs from the enum's own order, so a
// cast cannot replace the switch. Without a default label, a compiler can warn when a new product
// has no case; a value outside the enum gives 0.
int ownProductKeyIndex(OwnProduct p) {
    switch (p) {
    case OwnProduct::ConsumerAccount: return 7;
    case OwnProduct::FreeTrading: return 3;
    case OwnProduct::SafeBox: return 4;
    case OwnProduct::SwapBalance: return 5;
    case OwnProduct::DepositDistribution: return 6;
    }
    return 0;
}

// Works out, for each of the investor's own products, whether it can be chosen and whether its
// lock is shown. The two are separate because the safe box can be closed without a lock; for the
// other four one is the opposite of the other.
std::array<OwnProductState, kOwnProducts> ownProductStates(const RInvestor& investor, const QString& tr,
                                                          const QString& exemptLoginKey) {
    std::array<OwnProductState, kOwnProducts> s{};
    // A field counts as activated when it deciphers to any text at all; what the text says is not
    // looked at.
    auto activated = [](const QString& field) { return !Decipher(field).isEmpty(); };
    // The order must follow the values of OwnProduct, since the loop uses i for both arrays. The
    // null slot is the safe box, which depends on more than one field and is settled after the
    // loop.
    const QString* fields[] = {&investor.ConsumerAccountActivated, &investor.FreeTradingActivated, nullptr,
                               &investor.SwapBalanceActivated, &investor.DepositDistributionActivated};
    for (int i = 0; i < kOwnProducts; ++i) {
        if (!fields[i]) continue;
        const bool on = activated(*fields[i]);
        s[size_t(i)] = {on, !on};
    }
    // The first rule that applies decides, so the order matters. A box that is not open has
    // neither choice nor lock, even if it was activated; an open one not yet activated shows the
    // lock.
    OwnProductState& box = s[size_t(OwnProduct::SafeBox)];
    // Once open and activated, the box can be chosen unless the fee field says "false". With
    // "false" it takes the exempt login to open it, and without that it is disabled with no lock.
    // An empty exemptLoginKey exempts nobody, not even an investor whose login is empty.
    if (investor.Is_SF_Open != tr) box = {false, false};
    else if (!activated(investor.SafeBoxActivated)) box = {false, true};
    else if (investor.CA_IsFeePaid != QLatin1String("false")) box = {true, false};
    else if (!exemptLoginKey.isEmpty() && investor.login == exemptLoginKey) box = {true, false};
    else box = {false, false};
    return s;
}

// The stored value is compared in its enciphered form, which relies on Encipher giving the same
// result for the same text. An empty field or any other value means not allowed.
bool fiatWithdrawalAllowed(const RInvestor& investor) {
    return investor.CanFIATWithdraw == Encipher(QStringLiteral("true"));
}

namespace {

// One pointer shared by all withdrawal windows, set by the registered filler before it fills a
// destination. It is null until then, and the code that uses it falls back on
// db::Database::instance(). It does not own the database.
db::Database*& destinationDatabase() {
    static db::Database* database = nullptr;
    return database;
}

// Indexed by OwnProduct, like products, locks and the result of ownProductStates; a new product
// needs its caption at the matching place.
const QStringList kProductCaptions = {QStringLiteral("Consumer account"), QStringLiteral("Free trading"),
                                      QStringLiteral("Safe box"), QStringLiteral("Swap balance"),
                                      QStringLiteral("Deposit distribution")};

// The controls this code adds to the window's cards, made on first use.
class DestinationCards : public QObject {
public:
    // The window is the parent, so the cards go when it goes and w_ stays valid for their
    // lifetime. The object name set here is what cardsOf searches for. The partners, book and
    // own-accounts cards must already have their QVBoxLayout, because the controls are added to
    // it.
    explicit DestinationCards(WithdrawalWindow& w) : QObject(&w), w_(w) {
        setObjectName(QStringLiteral("DestinationCards"));
        // Decides which product of the partner the caption names. Print_Partners makes the same
        // choice for the account it reads, so a change to one needs the same change to the other.
        const bool ft = w.member().product == QLatin1String("FT");
        // Partners.
        auto* pv = qobject_cast<QVBoxLayout*>(w.partnersCard->layout());
        Label27 = new QLabel(ft ? QStringLiteral("Quillmont partners, Consumer account product")
                                : QStringLiteral("Quillmont partners, Free trading product"),
                             w.partnersCard);
        Label27->setObjectName(QStringLiteral("Label27"));
        ComboBox1 = new QComboBox(w.partnersCard);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        Label41 = new QLabel(QStringLiteral("Address : "), w.partnersCard);
        Label41->setObjectName(QStringLiteral("Label41"));
        Label42 = new QLabel(QStringLiteral("Tag : "), w.partnersCard);
        Label42->setObjectName(QStringLiteral("Label42"));
        // Lets the user mark and copy the address and the tag.
        for (QLabel* l : {Label41, Label42}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Under the list: the partners whose addresses could not be read.
        partnersNote = new QLabel(w.partnersCard);
        partnersNote->setObjectName(QStringLiteral("PartnersNote"));
        partnersNote->setWordWrap(true);
        partnersNote->hide();
        pv->addWidget(Label27);
        pv->addWidget(ComboBox1);
        pv->addWidget(partnersNote);
        pv->addWidget(Label41);
        pv->addWidget(Label42);
        pv->addStretch(1);
        // activated comes only from the user's own choice, not from filling the list or from
        // setCurrentIndex, which is why Print_Partners calls ComboBox1Change itself.
        connect(ComboBox1, &QComboBox::activated, this, [this](int) { ComboBox1Change(); });
        partnerReads_ = new workers::WindowRead(w.partnersCard, {103, w.member().componentName + QStringLiteral(".TPartnersRead.Execute")});

        // Book.
        auto* bv = qobject_cast<QVBoxLayout*>(w.bookCard->layout());
        // Column 0, hidden below, holds the entry's id and column 1 the text shown.
        // StringGrid1Click gets the id back from the hidden cell, so sorting out which entry was
        // chosen does not depend on the row number.
        StringGrid1 = new QTableWidget(0, 2, w.bookCard);
        StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
        StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
        StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
        StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        StringGrid1->horizontalHeader()->hide();
        StringGrid1->verticalHeader()->hide();
        StringGrid1->verticalHeader()->setDefaultSectionSize(25);
        StringGrid1->setColumnHidden(0, true);
        StringGrid1->horizontalHeader()->setStretchLastSection(true);
        // The search line is a panel of its own so that SearchBook can hide it as a whole when the
        // book has no entry in the coin.
        PanelX = new QWidget(w.bookCard);
        PanelX->setObjectName(QStringLiteral("PanelX"));
        auto* find = new QHBoxLayout(PanelX);
        find->setContentsMargins(0, 0, 0, 0);
        find->addWidget(new QLabel(QStringLiteral("Find"), PanelX));
        SearchBox1 = new QLineEdit(PanelX);
        SearchBox1->setObjectName(QStringLiteral("SearchBox1"));
        find->addWidget(SearchBox1, 1);
        Image13 = platform::makePicture(QStringLiteral("Image13"), QStringLiteral("Find"), PanelX, QStringLiteral("Find"));
        Image15 = platform::makePicture(QStringLiteral("Image15"), QString::fromLatin1(platform::symbol::kClear), PanelX,
                                        QStringLiteral("Clear"));
        find->addWidget(Image13);
        find->addWidget(Image15);
        Label44 = new QLabel(QStringLiteral("Address : "), w.bookCard);
        Label44->setObjectName(QStringLiteral("Label44"));
        Label45 = new QLabel(QStringLiteral("Tag : "), w.bookCard);
        Label45->setObjectName(QStringLiteral("Label45"));
        bv->addWidget(StringGrid1, 1);
        bv->addWidget(PanelX);
        bv->addWidget(Label44);
        bv->addWidget(Label45);
        // The destination follows the current row (no row: no destination).
        bookRows = platform::followCurrentRow(StringGrid1, [this](int, platform::RowChange) { StringGrid1Click(); });
        // The search lists the entries as read again: nothing is read.
        connect(Image13, &platform::ClickLabel::clicked, this, [this] { SearchBook(); });
        // Emptying the field does not list anything by itself, since only Return and the two
        // pictures are connected to SearchBook; hence the call after clear().
        connect(Image15, &platform::ClickLabel::clicked, this, [this] {
            SearchBox1->clear();
            SearchBook();
        });
        connect(SearchBox1, &QLineEdit::returnPressed, this, [this] { SearchBook(); });
        bookReads_ = new workers::WindowRead(w.bookCard, {103, w.member().componentName + QStringLiteral(".TBookRead.Execute")});
        // Kept apart from bookReads_: choosing a row drops the entry read still running, and that
        // must not stop a read of the list.
        entryReads_ = new workers::WindowRead(w.bookCard, {103, w.member().componentName + QStringLiteral(".TBookEntryRead.Execute")});

        // Me: the products above the address lines.
        auto* mv = qobject_cast<QVBoxLayout*>(w.meCard->layout());
        auto* row = new QHBoxLayout;
        const QString names[kOwnProducts] = {QStringLiteral("Label46"), QStringLiteral("Label37"),
                                             QStringLiteral("Label38"), QStringLiteral("Label39"),
                                             QStringLiteral("Label40")};
        // Each product's lock over its icon over its caption, so that the five
        // stand side by side in the window's width.
        for (int i = 0; i < kOwnProducts; ++i) {
            auto* col = new QVBoxLayout;
            locks[size_t(i)] = platform::makePicture(QStringLiteral("Lock%1").arg(i + 1),
                                                     QString::fromLatin1(platform::symbol::kLockMarker), w.meCard,
                                                     QStringLiteral("Not available"), 16);
            // A hidden lock keeps its space, so the icon and caption below it stay in line with
            // the other products whether or not the lock shows.
            QSizePolicy keep = locks[size_t(i)]->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            locks[size_t(i)]->setSizePolicy(keep);
            col->addWidget(locks[size_t(i)], 0, Qt::AlignHCenter);
            products[size_t(i)] = platform::makeMenuEntry(w.meCard, QStringLiteral("ProductImage%1").arg(i + 1), names[i],
                                                          kProductCaptions[i]);
            products[size_t(i)].caption->setAlignment(Qt::AlignHCenter);
            col->addWidget(products[size_t(i)].image, 0, Qt::AlignHCenter);
            col->addWidget(products[size_t(i)].caption, 0, Qt::AlignHCenter);
            row->addLayout(col);
            // A copy for this round of the loop, captured by value, so that each caption chooses
            // its own product when it is clicked later.
            const OwnProduct p = OwnProduct(i);
            connect(products[size_t(i)].caption, &platform::ClickLabel::clicked, this, [this, p] { chooseProduct(p); });
        }
        row->addStretch(1);
        mv->insertLayout(0, row);

        // External: paste and clear beside each field; at most 255 characters.
        auto* g = qobject_cast<QGridLayout*>(w.externalCard->layout());
        // The search stays inside the external card because the own-accounts card uses the names
        // Label38 and Label39 too, for the captions of two products.
        if (auto* cap = w.externalCard->findChild<QLabel*>(QStringLiteral("Label38")))
            cap->setText(QStringLiteral("Cryptocurrency address "));
        if (auto* cap = w.externalCard->findChild<QLabel*>(QStringLiteral("Label39"))) cap->setText(QStringLiteral("Tag"));
        QLineEdit* edits[2] = {w.Edit1, w.Edit2};
        // Round 0 makes Image1 (paste) and Image4 (clear) for the address, round 1 makes Image2
        // and Image5 for the tag.
        for (int i = 0; i < 2; ++i) {
            QLineEdit* e = edits[i];
            auto* paste = platform::makePicture(QStringLiteral("Image%1").arg(1 + i), QStringLiteral("Paste"),
                                                w.externalCard, QStringLiteral("Paste from clipboard"));
            auto* clear = platform::makePicture(QStringLiteral("Image%1").arg(4 + i),
                                                QString::fromLatin1(platform::symbol::kClear), w.externalCard,
                                                QStringLiteral("Clear"));
            if (g) {
                g->addWidget(paste, i, 2);
                g->addWidget(clear, i, 3);
            }
            // setText emits textChanged, so pasted text meets the length rule below like typed
            // text.
            connect(paste, &platform::ClickLabel::clicked, this, [e] {
                e->setText(QApplication::clipboard() ? QApplication::clipboard()->text() : QString());
            });
            connect(clear, &platform::ClickLabel::clicked, e, &QLineEdit::clear);
            // The rule of limitDestination applied to the field: a text over the limit empties it
            // whole. It also holds for text set by code, such as a partner's address or a book
            // entry. clear() emits the signal once more, but with an empty text that passes the
            // test, so it ends there.
            connect(e, &QLineEdit::textChanged, e, [e](const QString& text) {
                if (text.size() > kDestinationLimit) e->clear();
            });
        }
    }

    // last_ is set first because the answers of the background reads test it. The fields are
    // emptied before the read starts, so no address of the destination used before remains while
    // the partners are being read.
    void partnersCommand() {
        last_ = WithdrawalDestination::Partners;
        w_.Edit1->clear();
        w_.Edit2->clear();
        w_.CardPanel1->setCurrentWidget(w_.partnersCard);
        Print_Partners(w_.Coin.toUpper());
    }

    // The partners' addresses in the coin, read off the window thread (every
    // partner's row and his account's addresses, one after another): until
    // they answer none is offered and no destination is filled.
    void Print_Partners(const QString& currency) {
        db::Database* database = destinationDatabase() ? destinationDatabase() : &db::Database::instance();
        // Nothing is read without a connection, and the destination stays empty as partnersCommand
        // left it.
        if (database->CheckConnection() != 1) return;
        ComboBox1->clear();
        // Cleared together with the list: row i of ComboBox1 stands for partners_[i], and
        // ComboBox1Change depends on that.
        partners_.clear();
        partnersNote->hide();
        Label41->setText(QStringLiteral("Address : "));
        Label42->setText(QStringLiteral("Tag : "));
        // Taken on the window thread and then copied into the job, so that the job works on a
        // fixed list and touches neither ProgramState nor this window.
        const auto links = ProgramState::current().PartnerList.snapshot();
        // A withdrawal from Free trading goes to the partner's Consumer account, one from any
        // other product to his Free trading account.
        const PartnerAccount account = w_.member().product == QLatin1String("FT") ? PartnerAccount::ConsumerAccount
                                                                                 : PartnerAccount::FreeTrading;
        partnerReads_->setDatabase(database);
        partnerReads_->start<std::optional<PartnerAddresses>>(
            [database, links = *links, currency, account]() -> std::optional<PartnerAddresses> {
                // The job opens its own connection instead of sharing the window's. If that fails,
                // the empty result shows the same note as a read that failed.
                const db::ConnectionPtr connection = database->NewConnection();
                if (!connection) return std::nullopt;
                return partnerAddresses(connection, links, currency, account);
            },
            [this](std::optional<PartnerAddresses>& found) {
                // The user may have gone on to another destination while the read ran; a late
                // answer must not write over that one's address.
                if (last_ != WithdrawalDestination::Partners) return;
                // A read that failed, whole or for some partners, says so.
                const QString notRead = partnersNotReadText(found);
                // Set before the test for a failed read, so that the note shows both when nothing
                // was read and when only some partners are missing.
                partnersNote->setText(notRead);
                partnersNote->setVisible(!notRead.isEmpty());
                if (!found) return;
                // The addresses are stored before the list is filled, since ComboBox1Change looks
                // them up by row.
                partners_ = found->addresses;
                for (const PartnerAddress& p : partners_) ComboBox1->addItem(p.name);
                // The first partner becomes the destination without a click. With no address in
                // the coin the list stays empty, and so do Edit1 and Edit2.
                if (ComboBox1->count() > 0) {
                    ComboBox1->setCurrentIndex(0);
                    ComboBox1Change();
                }
            });
    }

    // Looks the address up by row and not by name, as one partner may be listed twice. With no
    // current row (-1) the fields are left as they are.
    void ComboBox1Change() {
        const int i = ComboBox1->currentIndex();
        if (i < 0 || i >= partners_.size()) return;
        w_.Edit1->setText(partners_[i].address);
        w_.Edit2->setText(partners_[i].tag);
        // Shows what the field holds and not what was read: an address over the length limit has
        // been emptied by then, and the label says so.
        Label41->setText(QStringLiteral("Address : ") + w_.Edit1->text());
        Label42->setText(QStringLiteral("Tag : ") + w_.Edit2->text());
    }

    // Opens the card empty and starts the read. Until it answers there is no list, no entry and no
    // address, so nothing from an earlier opening can be sent to.
    void bookCommand() {
        last_ = WithdrawalDestination::AddressBook;
        w_.CardPanel1->setCurrentWidget(w_.bookCard);
        w_.Edit1->clear();
        w_.Edit2->clear();
        bookShown_.reset();
        // No value means the read has not answered yet, and SearchBook then does nothing. An empty
        // list means it has answered without entries.
        entries_.reset();
        // The card opened (also chosen again while it shows): no entry of an
        // earlier read is listed before its own answers, and then its first
        // entry is current.
        entryReads_->drop();
        bookRows->reload([&] {
            StringGrid1->setRowCount(0);
            StringGrid1->hide();
            PanelX->hide();
        });
        bookRows->opening();
        LoadBook(false);
    }

    // The same fallback as in Print_Partners: the database given at registration, or the program's
    // shared one.
    db::Database* database() const {
        return destinationDatabase() ? destinationDatabase() : &db::Database::instance();
    }

    // The book's entries in the coin, read off the window thread (the card
    // chosen) or at once (`atOnce`: a command's own check found the entry
    // other than shown, inside its wait), then listed.
    void LoadBook(bool atOnce) {
        db::Database* database = this->database();
        // Login and coin are taken here, on the window thread, and handed to the job by value.
        const QString login = ProgramState::current().Investor.snapshot()->login;
        const QString coin = w_.Coin;
        // The read at once replaces any background read still running; without the drop, its older
        // answer could arrive later and overwrite the fresh list. It uses the existing connection
        // CON_4 and has filled the grid by the time it returns.
        if (atOnce) {
            bookReads_->drop();
            takeBook(addressbook::Store(database->CON_4, login).forCoin(coin));
            return;
        }
        bookReads_->setDatabase(database);
        bookReads_->start<std::optional<QList<addressbook::Entry>>>(
            [database, login, coin]() -> std::optional<QList<addressbook::Entry>> {
                const db::ConnectionPtr connection = database->NewConnection();
                if (!connection) return std::nullopt;
                return addressbook::Store(connection, login).forCoin(coin);
            },
            [this](std::optional<QList<addressbook::Entry>>& entries) {
                if (last_ != WithdrawalDestination::AddressBook) return;
                takeBook(entries);
            });
    }

    // Takes the answer of either kind of read. One that gave nothing is held as an empty list, so
    // entries_ has a value from here on and SearchBook is free to fill the grid.
    void takeBook(const std::optional<QList<addressbook::Entry>>& entries) {
        entries_ = entries ? *entries : QList<addressbook::Entry>();
        SearchBook();
    }

    // How the book list is filled: the card opened by the Address book
    // command has its first entry current; every other fill (the search,
    // its clearing, the card shown as the entries stand) keeps the entry
    // current that was, by its id, and none when it is no longer listed.
    // The entries as last read; nothing is read here.
    void SearchBook() {
        if (!entries_) return;  // the card's read is on its way
        const std::optional<QList<addressbook::Entry>>& entries = entries_;
        bookRows->refill([&] {
            // The grid is rebuilt from nothing and shown again by the first entry that matches. If
            // the book has entries but none matches, the grid stays hidden while the search line
            // remains, so that the user can change the search.
            StringGrid1->setRowCount(0);
            if (!entries || entries->isEmpty()) {
                StringGrid1->hide();
                PanelX->hide();
                return;
            }
            StringGrid1->hide();
            PanelX->show();
            const QString search = SearchBox1->text();
            for (const addressbook::Entry& e : *entries) {
                if (!addressbook::matchesSearch(e, search)) continue;
                const int r = StringGrid1->rowCount();
                const QString id = QString::number(e.id);
                StringGrid1->insertRow(r);
                // Written as decimal text and read back with toLongLong, so the two must stay in
                // step.
                StringGrid1->setItem(r, 0, new QTableWidgetItem(id));
                StringGrid1->setItem(r, 1, new QTableWidgetItem(addressbook::displayText(e)));
                StringGrid1->show();
            }
        });
    }

    // The destination of the current row's entry, read by its id and owner.
    // No current row (a search that matches no entry, the entry's row gone),
    // or an entry that can no longer be read (another client deleted it, or
    // it names another coin now), empties the destination, so that Send
    // refuses instead of sending to the entry shown before.
    // The entry is read off the window thread (a row chosen): until it
    // answers no destination is filled.
    void StringGrid1Click() {
        // The row follower can call this while another destination is in use; the fields then
        // belong to that one and must not be touched.
        if (last_ != WithdrawalDestination::AddressBook) return;
        const int r = bookRows->currentRow();
        entryReads_->drop();  // the entry of a row chosen before answers nothing now
        // Empties the destination before the new read starts, so the entry of the row chosen
        // before cannot be sent to in the meantime.
        showBookEntry(std::nullopt);
        if (r < 0 || !StringGrid1->item(r, 0)) return;
        const qint64 id = StringGrid1->item(r, 0)->text().toLongLong();
        db::Database* database = this->database();
        const QString login = ProgramState::current().Investor.snapshot()->login;
        // During showBookAsItStands the entry is read directly, so the fields already hold it when
        // that call returns.
        if (atOnce_) return showBookEntry(addressbook::Store(database->CON_4, login).entry(id));
        entryReads_->setDatabase(database);
        entryReads_->start<std::optional<addressbook::Entry>>(
            [database, login, id] { return addressbook::readEntry(*database, login, id); },
            [this, id](std::optional<addressbook::Entry>& e) {
                // The current row is looked at again when the answer comes, and it is compared by
                // id, since a search may have moved the entry. Entry 7 asked for in row 2 is still
                // accepted if it now stands in row 0, but dropped if row 2 now holds entry 9.
                const int row = bookRows->currentRow();
                if (last_ != WithdrawalDestination::AddressBook || row < 0 || !StringGrid1->item(row, 0) ||
                    StringGrid1->item(row, 0)->text().toLongLong() != id)
                    return;
                showBookEntry(e);
            });
    }

    // Sets bookShown_, the two fields and the labels from the same entry, so that they agree. No
    // entry empties them all.
    void showBookEntry(std::optional<addressbook::Entry> e) {
        // An entry in another coin than the window's is treated as no entry. The coin is raised to
        // upper case here, so the entry's currency has to be in upper case to match.
        if (e && e->currency != w_.Coin.toUpper()) e.reset();
        if (e) bookShown_ = BookDestination{e->id, e->currency, e->address, e->tag};
        else bookShown_.reset();
        w_.Edit1->setText(e ? e->address : QString());
        w_.Edit2->setText(e ? e->tag : QString());
        Label44->setText(QStringLiteral("Address : ") + w_.Edit1->text());
        Label45->setText(QStringLiteral("Tag : ") + w_.Edit2->text());
    }

    // The entry the destination holds while the address book is the destination.
    std::optional<BookDestination> bookDestination() const {
        if (last_ != WithdrawalDestination::AddressBook || !bookShown_) return std::nullopt;
        // If a field was changed or emptied after the entry was shown, the destination is no
        // longer that entry, and the caller gets none.
        if (w_.Edit1->text() != bookShown_->address || w_.Edit2->text() != bookShown_->tag) return std::nullopt;
        return bookShown_;
    }

    // The book card read again while the address book is the destination
    // (at once: Send found its entry other than shown).
    void showBookAsItStands() {
        if (last_ != WithdrawalDestination::AddressBook) return;
        // The flag reaches StringGrid1Click, which the row follower calls while the list is filled
        // again. It works because LoadBook(true), takeBook and SearchBook run one after another
        // inside this call; a step made to run later would find the flag already off.
        atOnce_ = true;
        LoadBook(true);
        atOnce_ = false;
    }

    // The permission is tested before anything is changed, so after a refusal the earlier
    // destination keeps its card, its address and last_.
    void bankCommand() {
        const auto investor = ProgramState::current().Investor.snapshot();
        if (!fiatWithdrawalAllowed(*investor)) {
            platform::ShowInfo(kFiatNotAllowed);
            return;
        }
        last_ = WithdrawalDestination::Bank;
        w_.CardPanel1->setCurrentWidget(w_.bankCard);
        // The bank account's IBAN takes the place of the address. A bank transfer has no tag, so
        // one left from a crypto destination is removed.
        w_.Edit1->setText(w_.IBAN);
        w_.Edit2->clear();
    }

    // Opens with the Consumer account chosen. The states are worked out again on each use of the
    // command, so a product activated in the investor's data since then is unlocked.
    void myAccountsCommand() {
        last_ = WithdrawalDestination::MyAccounts;
        chooseProduct(OwnProduct::ConsumerAccount);
        const auto investor = ProgramState::current().Investor.snapshot();
        const auto states = ownProductStates(*investor, ProgramState::current().sc.snapshot()->TR, products::feeExemptLoginKey());
        for (int i = 0; i < kOwnProducts; ++i) {
            // Set separately, as a product can be disabled without a lock: an open, activated safe
            // box with its fee unpaid is greyed with no lock over it.
            products[size_t(i)].setEnabled(states[size_t(i)].enabled);
            locks[size_t(i)]->setVisible(states[size_t(i)].locked);
        }
        w_.CardPanel1->setCurrentWidget(w_.meCard);
    }

    // Marks the one caption and takes the colour off the others, then has the window load that
    // product. For the safe box this is Load(4).
    void chooseProduct(OwnProduct p) {
        for (int i = 0; i < kOwnProducts; ++i)
            products[size_t(i)].caption->setStyleSheet(i == int(p) ? QStringLiteral("color: rgb(255, 214, 0);")
                                                                   : QString());
        w_.Load(ownProductKeyIndex(p));
    }

    // Leaves both fields empty for the user to type or paste into; the length rule set in the
    // constructor guards them.
    void externalCommand() {
        last_ = WithdrawalDestination::External;
        w_.Edit1->clear();
        w_.Edit2->clear();
        w_.CardPanel1->setCurrentWidget(w_.externalCard);
    }

    QLabel *Label27 = nullptr, *Label41 = nullptr, *Label42 = nullptr, *Label44 = nullptr, *Label45 = nullptr;
    QLabel* partnersNote = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    platform::CurrentRowFollower* bookRows = nullptr;
    QWidget* PanelX = nullptr;
    QLineEdit* SearchBox1 = nullptr;
    platform::ClickLabel *Image13 = nullptr, *Image15 = nullptr;
    // products and locks are both indexed by OwnProduct.
    std::array<platform::MenuEntry, kOwnProducts> products{};
    std::array<platform::ClickLabel*, kOwnProducts> locks{};
    // In the order of ComboBox1's rows.
    QList<PartnerAddress> partners_;
    // One reader for each kind of read, so that starting or dropping one leaves the others alone.
    workers::WindowRead* partnerReads_ = nullptr;
    workers::WindowRead* bookReads_ = nullptr;
    workers::WindowRead* entryReads_ = nullptr;

private:
    WithdrawalWindow& w_;
    // The destination command used last, and the book entry it showed.
    std::optional<WithdrawalDestination> last_;
    // The entry as it was read, kept to tell whether the fields still hold it and to compare it
    // with the table before a request.
    std::optional<BookDestination> bookShown_;
    std::optional<QList<addressbook::Entry>> entries_;  // the book's entries in the coin as last read
    bool atOnce_ = false;  // a command's refresh reads at once, inside its wait (showBookAsItStands)
};

// Builds the controls the first time a destination is chosen and finds them again by name
// afterwards, so a window has one set. No other direct child of the window may use that name. The
// window owns the new object.
DestinationCards& cardsOf(WithdrawalWindow& w) {
    if (auto* c = w.findChild<DestinationCards*>(QStringLiteral("DestinationCards"), Qt::FindDirectChildrenOnly))
        return *c;
    return *new DestinationCards(w);
}

// Colours the caption of the command in use and resets the rest. An entry without a caption is
// passed over.
void colourCommands(WithdrawalWindow& w, WithdrawalDestination d) {
    const std::pair<WithdrawalDestination, platform::MenuEntry*> entries[] = {
        {WithdrawalDestination::MyAccounts, &w.myAccounts}, {WithdrawalDestination::Partners, &w.partners},
        {WithdrawalDestination::AddressBook, &w.addressBook}, {WithdrawalDestination::External, &w.external},
        {WithdrawalDestination::Bank, &w.bank}};
    for (const auto& [dest, entry] : entries)
        if (entry->caption) entry->caption->setStyleSheet(dest == d ? QStringLiteral("color: rgb(255, 214, 0);") : QString());
}

} // namespace

// `destination` is the number of a WithdrawalDestination value. The command runs first and the
// colouring follows, because the bank command can refuse.
void fillDestination(WithdrawalWindow& w, int destination) {
    DestinationCards& cards = cardsOf(w);
    const auto d = WithdrawalDestination(destination);
    switch (d) {
    case WithdrawalDestination::Partners: cards.partnersCommand(); break;
    case WithdrawalDestination::AddressBook: cards.bookCommand(); break;
    case WithdrawalDestination::Bank: cards.bankCommand(); break;
    case WithdrawalDestination::MyAccounts: cards.myAccountsCommand(); break;
    case WithdrawalDestination::External: cards.externalCommand(); break;
    }
    // A refused bank command leaves the earlier card showing, and the earlier command then keeps
    // its colour. Coming from Partners, for example, the current card is still partnersCard and d
    // is Bank, so nothing is recoloured.
    if (w.CardPanel1->currentWidget() == w.bankCard || d != WithdrawalDestination::Bank) colourCommands(w, d);
}

// Searches for the cards without cardsOf, so that merely asking does not build them.
std::optional<BookDestination> bookDestination(WithdrawalWindow& w) {
    // No destination command ran yet: no cards, no book entry.
    auto* cards = w.findChild<DestinationCards*>(QStringLiteral("DestinationCards"), Qt::FindDirectChildrenOnly);
    return cards ? cards->bookDestination() : std::nullopt;
}

// Reads the entry again by id for this login and compares it with what the window showed, so that
// a request does not go to an address changed or deleted by another client since then.
BookEntryCheck checkBookEntry(const db::ConnectionPtr& connection, const QString& loginKey,
                              const BookDestination& shown) {
    const addressbook::Store store(connection, loginKey);
    const std::optional<addressbook::Entry> now = store.entry(shown.id);
    // No entry has two meanings, told apart by the store's last error: without an error the entry
    // was deleted, with one nothing is known about it.
    if (!now) return store.lastError().isEmpty() ? BookEntryCheck::Gone : BookEntryCheck::Unreadable;
    // One difference is enough: the same address with tag 13 instead of 12 counts as changed,
    // since the tag is part of the destination.
    if (now->currency != shown.coin.toUpper() || now->address != shown.address || now->tag != shown.tag)
        return BookEntryCheck::Changed;
    return BookEntryCheck::Unchanged;
}

// The text for the user, empty for Unchanged. The other three say that no request was sent, so
// they fit only where the request was held back.
QString bookEntryText(BookEntryCheck check) {
    switch (check) {
    case BookEntryCheck::Unchanged: break;
    case BookEntryCheck::Gone:
        return QStringLiteral("The address-book entry chosen as the destination no longer exists. No withdrawal request "
                              "was sent. Choose the destination again.");
    case BookEntryCheck::Changed:
        return QStringLiteral("The address-book entry chosen as the destination was changed meanwhile. No withdrawal "
                              "request was sent. Check the destination shown and send the request again.");
    case BookEntryCheck::Unreadable:
        return QStringLiteral("The address-book entry chosen as the destination could not be read. No withdrawal "
                              "request was sent. Try again later.");
    }
    return {};
}

// Does nothing when no destination command has run in this window yet.
void showBookAsItStands(WithdrawalWindow& w) {
    if (auto* cards = w.findChild<DestinationCards*>(QStringLiteral("DestinationCards"), Qt::FindDirectChildrenOnly))
        cards->showBookAsItStands();
}

// Makes the filler that the withdrawal windows call when a destination is chosen. It holds a
// reference, so `database` must outlive the registration.
void registerWithdrawalDestinations(db::Database& database) {
    setWithdrawalDestinationFiller([&database](WithdrawalWindow& w, WithdrawalDestination d) {
        // Set before the fill, because the cards take their database from this pointer as soon as
        // a command runs.
        destinationDatabase() = &database;
        fillDestination(w, int(d));
    });
}

} // namespace withdrawal
