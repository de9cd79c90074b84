#include "funds/address_book_window.h"

#include "platform/copy_chosen.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "shell/heartbeat.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

// Where a currency row of the own addresses keeps the rest of its key, and
// the whole key (symbol, address and tag) its follower reads.
constexpr int kAddressRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;

// How often the showing window derives its own addresses again from what
// they are judged by (and reads again a list whose read failed).
constexpr int kBookFollowMs = 5000;

// What the book's Copy says when no row is chosen (the own addresses' Copy
// says platform::kNoAddressChosen).
const QString kNoEntryChosen = QStringLiteral("No record chosen. Click the record You want to copy.");
// What Update and Delete say when the entry shown is no longer stored so
// (another client changed it): nothing written, the stored entry shown.
const QString kChangedMeanwhile = QStringLiteral(
    "The record was changed meanwhile. Nothing was changed; the record is shown as it is stored now.");
// What they say when the entry could not be read when it was chosen.
const QString kNotRead = QStringLiteral("The record could not be read. Nothing was changed; choose it again.");
// What Insert and Update say about an entry that names no destination.
const QString kIncomplete = QStringLiteral("Enter the name, the currency and the address of the record");

QLabel* marker(const QString& name, QWidget* parent) {
    auto* l = new platform::IconLabel(name, QString(), parent);
    l->setIcon(QString::fromLatin1(platform::symbol::kLockMarker), 18);
    l->setIconColour(platform::toggleOnColor());
    l->setToolTip(QStringLiteral("Not activated"));
    return l;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Heading"));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPlainTextEdit* memo(const QString& name, QWidget* parent) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setStyleSheet(QStringLiteral("background-color: rgb(36, 41, 48);"));  // 3156260
    return m;
}

QTableWidget* grid(const QString& name, int columns, QWidget* parent) {
    auto* g = new QTableWidget(0, columns, parent);
    g->setObjectName(name);
    g->horizontalHeader()->setVisible(false);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// The log sentence of a product entry (none for the safe box).
QString entryLog(int appIdx) {
    switch (appIdx) {
    case 1: return QStringLiteral("Address book - Automated trading card active");
    case 2: return QStringLiteral("Address book - Regular savings card active");
    case 3: return QStringLiteral("Address book - Free trading card active");
    case 5: return QStringLiteral("Address book - Swap balance card active");
    case 6: return QStringLiteral("Address book - Deposit distribution card active");
    case 7: return QStringLiteral("Address book - Other addresses card active");
    case 8: return QStringLiteral("Address book - Consumer account card active");
    default: return {};
    }
}

} // namespace

TForm158::TForm158(QWidget* parent) : platform::WindowBase(QStringLiteral("Form158"), parent) {
    setClientSize(900, 600);
    setWindowTitle(QStringLiteral("Address book"));
    setOpeningLog(QStringLiteral("Address book window opened"));
    auto* outer = new QHBoxLayout(body());
    outer->setContentsMargins(16, 14, 16, 12);

    // ---- Entry column.
    auto* column = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Address book"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    auto* tileGrid = new QGridLayout;
    column->addLayout(tileGrid);
    Image5 = marker(QStringLiteral("Image5"), body());
    Image11 = marker(QStringLiteral("Image11"), body());
    Image33 = marker(QStringLiteral("Image33"), body());
    Image6 = marker(QStringLiteral("Image6"), body());
    Image9 = marker(QStringLiteral("Image9"), body());
    Image10 = marker(QStringLiteral("Image10"), body());
    Image8 = marker(QStringLiteral("Image8"), body());
    using platform::makeMenuEntry;
    automatedTrading = makeMenuEntry(body(), QStringLiteral("Image14"), QStringLiteral("Label1"), QStringLiteral("Automated trading"));
    freeTrading = makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label12"), QStringLiteral("Free trading"));
    consumerAccount = makeMenuEntry(body(), QStringLiteral("Image34"), QStringLiteral("Label37"), QStringLiteral("Consumer account"));
    regularSaving = makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label22"), QStringLiteral("Regular saving"));
    swapBalance = makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label21"), QStringLiteral("Swap balance"));
    depositDistribution = makeMenuEntry(body(), QStringLiteral("Image4"), QStringLiteral("Label3"), QStringLiteral("Deposit distribution"));
    safeBox = makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label2"), QStringLiteral("Safe box"));
    int row = 0;
    for (const Tile& t : tiles()) {
        tileGrid->addWidget(t.entry.image, row, 0);
        tileGrid->addWidget(t.entry.caption, row, 1);
        tileGrid->addWidget(t.marker, row, 2);
        ++row;
    }
    column->addSpacing(10);
    column->addWidget(heading(QStringLiteral("Other addresses"), body()));
    auto* otherRow = new QHBoxLayout;
    otherAddresses = makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label4"), QStringLiteral("Address book"), otherRow);
    otherRow->addStretch(1);
    column->addLayout(otherRow);
    column->addStretch(1);
    auto* closeRow = new QHBoxLayout;
    closeEntry = makeMenuEntry(body(), QStringLiteral("Image15"), QStringLiteral("Label5"), QStringLiteral("Close"), closeRow);
    closeRow->addStretch(1);
    column->addLayout(closeRow);
    outer->addLayout(column);
    for (const auto& [idx, entry] : productEntries())
        connect(entry.caption, &platform::ClickLabel::clicked, this, [this, idx = idx] { selectEntry(idx); });
    connect(otherAddresses.caption, &platform::ClickLabel::clicked, this, [this] { selectEntry(7); });
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);

    // ---- Cards.
    cards = new QStackedWidget(body());
    cards->setObjectName(QStringLiteral("CardPanel1"));
    outer->addWidget(cards, 1);

    notPublicCard = new QWidget(cards);
    {
        auto* v = new QVBoxLayout(notPublicCard);
        notPublicText = new QLabel(QStringLiteral("Deposit addresses for this financial product are not public"), notPublicCard);
        notPublicText->setObjectName(QStringLiteral("Label6"));
        notPublicText->setWordWrap(true);
        v->addWidget(notPublicText);
        v->addStretch(1);
    }
    cards->addWidget(notPublicCard);

    // Own addresses.
    ownCard = new QWidget(cards);
    {
        auto* v = new QVBoxLayout(ownCard);
        v->addWidget(heading(QStringLiteral("Currencies"), ownCard));
        auto* searchRow = new QHBoxLayout;
        searchRow->addWidget(new QLabel(QStringLiteral("Find"), ownCard));
        SearchBox1 = new QLineEdit(ownCard);
        SearchBox1->setObjectName(QStringLiteral("SearchBox1"));
        searchRow->addWidget(SearchBox1, 1);
        search1 = platform::makePicture(QStringLiteral("Image18"), QStringLiteral("Find"), ownCard, QStringLiteral("Find"));
        clear1 = platform::makePicture(QStringLiteral("Image19"), QString::fromLatin1(platform::symbol::kClear), ownCard,
                                       QStringLiteral("Clear"));
        searchRow->addWidget(search1);
        searchRow->addWidget(clear1);
        // Beside the search: the addresses' last read failed.
        ownNote = new platform::ReadNote(QStringLiteral("OwnAddressesNote"), QStringLiteral("The addresses"), ownCard);
        searchRow->addWidget(ownNote);
        v->addLayout(searchRow);
        auto* body2 = new QHBoxLayout;
        StringGrid1 = grid(QStringLiteral("StringGrid1"), 1, ownCard);
        StringGrid1->setMaximumWidth(160);
        body2->addWidget(StringGrid1);
        auto* right = new QVBoxLayout;
        auto* newRow = new QHBoxLayout;
        newAddress = makeMenuEntry(ownCard, QStringLiteral("Image20"), QStringLiteral("Label7"), QStringLiteral("New address"), newRow);
        newRow->addStretch(1);
        right->addLayout(newRow);
        subCards = new QStackedWidget(ownCard);
        detailsCard = new QWidget(subCards);
        {
            auto* d = new QVBoxLayout(detailsCard);
            d->addWidget(heading(QStringLiteral("Details"), detailsCard));
            Memo1 = memo(QStringLiteral("Memo1"), detailsCard);
            Memo1->setReadOnly(true);
            d->addWidget(Memo1, 1);
            auto* copyRow = new QHBoxLayout;
            copy1 = platform::makePicture(QStringLiteral("Image21"), QString::fromLatin1(platform::symbol::kCopy),
                                          detailsCard, QStringLiteral("Copy"));
            tick1 = new platform::IconLabel(QStringLiteral("Image22"), QString(), detailsCard);
            tick1->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
            copyRow->addWidget(copy1);
            copyRow->addWidget(tick1);
            copyRow->addStretch(1);
            d->addLayout(copyRow);
        }
        newAddressCard = new QWidget(subCards);
        {
            auto* n = new QVBoxLayout(newAddressCard);
            n->addWidget(heading(QStringLiteral("New address"), newAddressCard));
            n->addWidget(new QLabel(QStringLiteral("Select cryptocurrency"), newAddressCard));
            ComboBox10 = new QComboBox(newAddressCard);
            ComboBox10->setObjectName(QStringLiteral("ComboBox10"));
            n->addWidget(ComboBox10);
            Label236 = new QLabel(newAddressCard);
            Label236->setObjectName(QStringLiteral("Label236"));
            Label237 = new QLabel(newAddressCard);
            Label237->setObjectName(QStringLiteral("Label237"));
            Label237->setWordWrap(true);
            Label238 = new QLabel(QStringLiteral("Please do not deposit funds from the same address then lower generated"),
                                  newAddressCard);
            Label238->setObjectName(QStringLiteral("Label238"));
            Label238->setWordWrap(true);
            n->addWidget(Label236);
            n->addWidget(Label237);
            n->addWidget(Label238);
            n->addWidget(new QLabel(QStringLiteral("Deposit address"), newAddressCard));
            Memo3 = memo(QStringLiteral("Memo3"), newAddressCard);
            Memo3->setReadOnly(true);
            Memo3->setMaximumHeight(60);
            n->addWidget(Memo3);
            tagCaption = new QLabel(QStringLiteral("Address Tag"), newAddressCard);
            n->addWidget(tagCaption);
            Memo4 = memo(QStringLiteral("Memo4"), newAddressCard);
            Memo4->setReadOnly(true);
            Memo4->setMaximumHeight(60);
            n->addWidget(Memo4);
            // Under the address: its read failed, or why it is not shown.
            addressNote = new platform::ReadNote(QStringLiteral("NewAddressNote"), QStringLiteral("The deposit address"),
                                                 newAddressCard);
            addressNote->setWordWrap(true);
            n->addWidget(addressNote);
            auto* genRow = new QHBoxLayout;
            generateNew = makeMenuEntry(newAddressCard, QStringLiteral("Image23"), QStringLiteral("Label8"),
                                        QStringLiteral("Generate new"), genRow);
            genRow->addStretch(1);
            n->addLayout(genRow);
            n->addStretch(1);
        }
        subCards->addWidget(detailsCard);
        subCards->addWidget(newAddressCard);
        right->addWidget(subCards, 1);
        body2->addLayout(right, 1);
        v->addLayout(body2, 1);
    }
    cards->addWidget(ownCard);
    // A search or a clear lists the account's addresses as read again: the
    // address chosen stays chosen while it is listed, none is chosen
    // otherwise. Nothing is read.
    connect(search1, &platform::ClickLabel::clicked, this, &TForm158::SearchOwn);
    connect(clear1, &platform::ClickLabel::clicked, this, [this] {
        SearchBox1->clear();
        SearchOwn();
    });
    connect(SearchBox1, &QLineEdit::returnPressed, this, &TForm158::SearchOwn);
    // "Details" shows the address of the current row, by the row's own key
    // (a currency may have several addresses, each its own row).
    ownRows = platform::followCurrentRow(StringGrid1, [this](int r, platform::RowChange) {
        if (QTableWidgetItem* it = r >= 0 ? StringGrid1->item(r, 0) : nullptr) {
            ShowOwnDetails(ownKey(*it));
        } else {
            subCards->setCurrentWidget(detailsCard);
            Memo1->clear();
        }
    });
    ownRows->keyIn(0, kKeyRole);
    connect(copy1, &platform::ClickLabel::clicked, this, [this] {
        // Only the address of the row the investor sees chosen.
        tick1->setVisible(platform::CopyChosen(ownRows->currentRow() < 0 ? QString() : Memo1->toPlainText(),
                                               platform::kNoAddressChosen));
    });
    connect(newAddress.caption, &platform::ClickLabel::clicked, this, &TForm158::OpenNewAddress);
    connect(ComboBox10, &QComboBox::activated, this, [this](int i) { SelectCurrency(ComboBox10->itemText(i)); });
    connect(generateNew.caption, &platform::ClickLabel::clicked, this, &TForm158::GenerateNew);

    // Book.
    bookCard = new QWidget(cards);
    {
        auto* v = new QVBoxLayout(bookCard);
        v->addWidget(heading(QStringLiteral("Currencies"), bookCard));
        auto* searchRow = new QHBoxLayout;
        searchRow->addWidget(new QLabel(QStringLiteral("Find"), bookCard));
        SearchBox2 = new QLineEdit(bookCard);
        SearchBox2->setObjectName(QStringLiteral("SearchBox2"));
        searchRow->addWidget(SearchBox2, 1);
        search2 = platform::makePicture(QStringLiteral("Image24"), QStringLiteral("Find"), bookCard, QStringLiteral("Find"));
        clear2 = platform::makePicture(QStringLiteral("Image25"), QString::fromLatin1(platform::symbol::kClear), bookCard,
                                       QStringLiteral("Clear"));
        searchRow->addWidget(search2);
        searchRow->addWidget(clear2);
        // Beside the search: the book's last read failed.
        bookNote = new platform::ReadNote(QStringLiteral("BookNote"), QStringLiteral("The address book"), bookCard);
        searchRow->addWidget(bookNote);
        v->addLayout(searchRow);
        auto* main = new QHBoxLayout;
        StringGrid2 = grid(QStringLiteral("StringGrid2"), 2, bookCard);
        StringGrid2->setColumnHidden(0, true);
        StringGrid2->setMaximumWidth(240);
        main->addWidget(StringGrid2);
        auto* right = new QVBoxLayout;
        right->addWidget(heading(QStringLiteral("Details"), bookCard));
        Memo2 = memo(QStringLiteral("Memo2"), bookCard);
        Memo2->setReadOnly(true);
        Memo2->setMaximumHeight(150);
        right->addWidget(Memo2);
        auto* copyRow = new QHBoxLayout;
        copy2 = platform::makePicture(QStringLiteral("Image26"), QString::fromLatin1(platform::symbol::kCopy), bookCard,
                                      QStringLiteral("Copy"));
        tick2 = new platform::IconLabel(QStringLiteral("Image27"), QString(), bookCard);
        tick2->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
        copyRow->addWidget(copy2);
        copyRow->addWidget(tick2);
        copyRow->addStretch(1);
        right->addLayout(copyRow);
        auto* commandRow = new QHBoxLayout;
        newCommand = makeMenuEntry(bookCard, QStringLiteral("Image28"), QStringLiteral("Label9"), QStringLiteral("New"), commandRow);
        updateSwitch = makeMenuEntry(bookCard, QStringLiteral("Image29"), QStringLiteral("Label10"), QStringLiteral("Update"), commandRow);
        deleteCommand = makeMenuEntry(bookCard, QStringLiteral("Image30"), QStringLiteral("Label11"), QStringLiteral("Delete"), commandRow);
        commandRow->addStretch(1);
        right->addLayout(commandRow);
        bookForms = new QStackedWidget(bookCard);
        const QString captions[7] = {QStringLiteral("Name"),    QStringLiteral("Surname"), QStringLiteral("Company"),
                                     QStringLiteral("Currency"), QStringLiteral("Address"), QStringLiteral("Tag"),
                                     QStringLiteral("Notice")};
        auto makeForm = [&](const std::array<int, 7>& numbers, const QString& command, const QString& imageName,
                            const QString& labelName, platform::MenuEntry& entry, int pasteBase) {
            auto* form = new QWidget(bookForms);
            auto* g = new QGridLayout(form);
            for (int i = 0; i < 7; ++i) {
                auto* e = new QLineEdit(form);
                e->setObjectName(QStringLiteral("Edit%1").arg(numbers[size_t(i)]));
                edits[size_t(numbers[size_t(i)])] = e;
                g->addWidget(new QLabel(captions[i], form), i, 0);
                g->addWidget(e, i, 1);
                connect(e, &QLineEdit::textChanged, this, [e](const QString& text) {
                    if (text.size() > addressbook::kFieldLimit) e->clear();
                });
                if (i == 4 || i == 5) {
                    auto* paste = platform::makePicture(QStringLiteral("Image%1").arg(pasteBase + i - 4),
                                                        QStringLiteral("Paste"), form, QStringLiteral("Paste"));
                    g->addWidget(paste, i, 2);
                    connect(paste, &platform::ClickLabel::clicked, this,
                            [e] { e->setText(QApplication::clipboard()->text()); });
                }
            }
            auto* row = new QHBoxLayout;
            row->addStretch(1);
            entry = makeMenuEntry(form, imageName, labelName, command, row);
            g->addLayout(row, 7, 0, 1, 3);
            bookForms->addWidget(form);
            return form;
        };
        newForm = makeForm({1, 2, 3, 4, 5, 6, 13}, QStringLiteral("Insert"), QStringLiteral("Image31"),
                           QStringLiteral("Label13"), insertCommand, 40);
        updateForm = makeForm({7, 8, 9, 10, 11, 12, 14}, QStringLiteral("Update"), QStringLiteral("Image32"),
                              QStringLiteral("Label14"), updateCommand, 42);
        right->addWidget(bookForms, 1);
        main->addLayout(right, 1);
        v->addLayout(main, 1);
    }
    cards->addWidget(bookCard);
    // The book's search lists the entries as read again: nothing is read.
    connect(search2, &platform::ClickLabel::clicked, this, &TForm158::SearchBook);
    connect(clear2, &platform::ClickLabel::clicked, this, [this] {
        SearchBox2->clear();
        SearchBook();
    });
    connect(SearchBox2, &QLineEdit::returnPressed, this, &TForm158::SearchBook);
    // Update and Delete act on the entry highlighted: none, they are disabled.
    entryRows = platform::followCurrentRow(StringGrid2, [this](int row, platform::RowChange) {
        updateCommand.setEnabled(row >= 0);
        deleteCommand.setEnabled(row >= 0);
        ShowEntry(selectedId());
    });
    connect(copy2, &platform::ClickLabel::clicked, this, [this] {
        tick2->setVisible(platform::CopyChosen(selectedId() <= 0 ? QString() : Memo2->toPlainText(), kNoEntryChosen));
    });
    connect(newCommand.caption, &platform::ClickLabel::clicked, this, &TForm158::NewClick);
    connect(updateSwitch.caption, &platform::ClickLabel::clicked, this, &TForm158::UpdateSwitchClick);
    connect(deleteCommand.caption, &platform::ClickLabel::clicked, this, &TForm158::DeleteClick);
    connect(insertCommand.caption, &platform::ClickLabel::clicked, this, &TForm158::InsertClick);
    connect(updateCommand.caption, &platform::ClickLabel::clicked, this, &TForm158::UpdateClick);
    tick1->setVisible(false);
    tick2->setVisible(false);
    ownReads_ = new workers::WindowRead(ownCard, {105, QStringLiteral("Form158.TOwnAddressesRead.Execute")});
    newAddressReads_ = new workers::WindowRead(newAddressCard, {105, QStringLiteral("Form158.TNewAddressRead.Execute")});
    bookReads_ = new workers::WindowRead(bookCard, {105, QStringLiteral("Form158.TBookRead.Execute")});
    entryReads_ = new workers::WindowRead(bookCard, {105, QStringLiteral("Form158.TEntryRead.Execute")});
    followTimer = platform::followWhileShown(this, kBookFollowMs, QStringLiteral("FollowTimer"), [this] { followReads(); });
}

void TForm158::setDatabase(db::Database* database) {
    database_ = database;
    ownReads_->setDatabase(database);
    newAddressReads_->setDatabase(database);
    bookReads_->setDatabase(database);
    entryReads_->setDatabase(database);
}

// The reads of a command's refresh, and of the window's opening, are made at
// once inside its named wait.
struct TForm158::AtOnce {
    explicit AtOnce(TForm158& w) : w_(w), was_(w.atOnce_) { w_.atOnce_ = true; }
    ~AtOnce() { w_.atOnce_ = was_; }
    AtOnce(const AtOnce&) = delete;
    AtOnce& operator=(const AtOnce&) = delete;
    TForm158& w_;
    bool was_;
};

QList<TForm158::Tile> TForm158::tiles() const {
    return {{Image5, automatedTrading}, {Image11, freeTrading}, {Image33, consumerAccount},
            {Image6, regularSaving},    {Image9, swapBalance},  {Image10, depositDistribution},
            {Image8, safeBox}};
}

QList<std::pair<int, platform::MenuEntry>> TForm158::productEntries() const {
    return {{1, automatedTrading}, {2, regularSaving},       {3, freeTrading}, {4, safeBox},
            {5, swapBalance},      {6, depositDistribution}, {8, consumerAccount}};
}

db::Database& TForm158::database() const { return database_ ? *database_ : db::Database::instance(); }

bool TForm158::connected() const { return database().CheckConnection() == 1; }

addressbook::Store TForm158::store() const {
    return addressbook::Store(database().CON_4, ProgramState::current().Investor.snapshot()->login);
}

void TForm158::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    // 5 pixels above the utilities toolbar, centred on it.
    if (QWidget* bar = toolbar ? toolbar() : nullptr; bar && bar->isVisible()) platform::PlaceOnPosition(this, bar);
    cards->setCurrentWidget(ownCard);
    tick1->setVisible(false);
    tick2->setVisible(false);
    // A new showing: nothing of an earlier one's addresses is kept as read.
    ownAccount_ = 0;
    ownNote->reset();
    const auto investor = ProgramState::current().Investor.snapshot();
    Keys = {};
    Keys[1] = {investor->AK, investor->SR};
    Keys[2] = {investor->AK_RS_ROnly, investor->SC_RS_ROnly};
    Keys[3] = {investor->AK_FT_ReadTrade, investor->SC_FT_ReadTrade};
    Keys[4] = {investor->AK_SF_ReadTrade, investor->SC_SF_ReadTrade};
    Keys[5] = {investor->AK_SB_ReadTrade, investor->SC_SB_ReadTrade};
    Keys[6] = {investor->AK_DD_ReadTrade, investor->SC_DD_ReadTrade};
    Keys[8] = {investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade};
    // The opening shows the consumer account's addresses as read.
    const AtOnce atOnce(*this);
    selectEntry(8);
}

void TForm158::markSelected(int appIdx) {
    auto paint = [](const platform::MenuEntry& entry, bool selected) {
        entry.caption->setStyleSheet(selected ? QStringLiteral("color: rgb(255, 255, 0);") : QString());
    };
    for (const auto& [idx, entry] : productEntries()) paint(entry, idx == appIdx);
    paint(otherAddresses, appIdx == 7);
}

void TForm158::selectEntry(int appIdx) {
    AppIdx = appIdx;
    markSelected(appIdx);
    const QString log = entryLog(appIdx);
    if (!log.isEmpty()) platform::logActivity(log);
    if (appIdx == 1 || appIdx == 2) {
        cards->setCurrentWidget(notPublicCard);
        return;
    }
    if (appIdx == 7) {
        cards->setCurrentWidget(bookCard);
        // The book's card opened: nothing of an earlier showing is listed
        // before its read, and its first entry becomes current.
        bookNote->reset();
        book_.reset();
        entryReads_->drop();
        shown_.reset();
        entryRows->reload([this] { StringGrid2->setRowCount(0); });
        entryRows->opening();
        LoadBook();
        return;
    }
    // Another account's card: its rows go at once (none of another account
    // shows as this one's); they come with its read.
    if (appIdx != ownAccount_ && !atOnce_) {
        ownNote->reset();
        Addresses = TAddresses();
        ownRead_ = TAddresses();
        ownShown_.clear();
        ownAccount_ = 0;
        ownRows->reload([&] {
            StringGrid1->setVisible(false);
            StringGrid1->setRowCount(0);
            Memo1->clear();
        });
    }
    ownRows->opening();  // the account's card opened: its first address
    Load(appIdx);
}

// ---- Own addresses -------------------------------------------------------------------

TAddresses TForm158::readAddresses(const QString& prefix, const RKey& key, bool* answered) {
    *answered = true;
    const ApiKeyPair pair = UnwrapKeyPair(prefix, key.ak, key.sc);
    if (pair.isEmpty()) return {};
    TQuillmontApi api;
    TAddresses read = api.GetAddresses(pair.key, pair.secret);
    *answered = api.lastStatus() == exchange::CallStatus::Ok;
    return read;
}

void TForm158::Load(int i) {
    if (i < 1 || i > 10) return;
    tick1->setVisible(false);
    ownSearch_ = SearchBox1->text().toUpper();
    const QString prefix = ProgramState::current().Investor.snapshot()->prefix;
    if (atOnce_) {
        bool answered = true;
        const TAddresses read = readAddresses(prefix, Keys[size_t(i)], &answered);
        ownReads_->drop();  // an earlier read answers nothing now
        takeOwnRead(i, read, answered);
        return;
    }
    // The rows come with the read, made off the window thread.
    cards->setCurrentWidget(ownCard);
    ownReads_->start<std::pair<TAddresses, bool>>(
        [prefix, key = Keys[size_t(i)]] {
            bool answered = true;
            TAddresses read = readAddresses(prefix, key, &answered);
            return std::pair(std::move(read), answered);
        },
        [this, i](std::pair<TAddresses, bool>& read) {
            if (AppIdx != i || cards->currentWidget() != ownCard) return;
            takeOwnRead(i, read.first, read.second);
        });
}

void TForm158::SearchOwn() {
    tick1->setVisible(false);
    ownSearch_ = SearchBox1->text().toUpper();
    // The rows of the account shown as last read (none yet: its read, on its
    // way, lists them with this search).
    if (ownAccount_ > 0 && ownAccount_ == AppIdx) showOwn();
}

void TForm158::takeOwnRead(int i, const TAddresses& read, bool answered) {
    // A list the exchange did not give is no account without addresses: the
    // account's rows read before stay (another account's go), and the note says so.
    const bool sameAccount = i == ownAccount_;
    if (!sameAccount) ownNote->reset();
    ownNote->readEnded(answered);
    ownAccount_ = i;
    if (!answered) {
        if (!sameAccount) {
            Addresses = TAddresses();
            ownRead_ = TAddresses();
            ownShown_.clear();
            ownRows->reload([&] {
                StringGrid1->setVisible(false);
                StringGrid1->setRowCount(0);
                Memo1->clear();
            });
        }
        ownRows->readFailed();  // the account's rows stay, and the address chosen
        cards->setCurrentWidget(ownCard);
        return;
    }
    ownRead_ = read;
    showOwn();
    cards->setCurrentWidget(ownCard);
}

QString TForm158::ownDerived() const {
    // What the rows and the note are derived from: the list judged by the
    // currencies as they stand, and the word of that read.
    QStringList out{exchange::SharedReadWord(exchange::kCurrenciesWhat,
                                             exchange::ExchangeCaches::current().CurrenciesState.get())};
    for (const TAddress& a : ownRead_)
        out << a.currencySymbol + QLatin1Char('\t') + a.cryptoAddress + QLatin1Char('\t') + a.cryptoAddressTag +
                   QLatin1Char('\t') + IdentityNotRead(a);
    return out.join(QLatin1Char('\n'));
}

void TForm158::showOwn() {
    ownShown_ = ownDerived();
    Addresses = WholeIdentities(ownRead_);  // an entry of a coin whose type or needed tag was not read is not listed
    const QString search = ownSearch_;
    const auto matches = [&search](const TAddress& a) {
        return search.isEmpty() || a.currencySymbol.toUpper().contains(search);
    };
    // The rows are judged by the currencies as last read: the note says when
    // that read failed, and names each coin it leaves out.
    ownNote->setAside(QStringList{exchange::SharedReadWord(exchange::kCurrenciesWhat,
                                                           exchange::ExchangeCaches::current().CurrenciesState.get()),
                                  LeftOutWord(ownRead_, matches)}
                          .join(QLatin1Char(' '))
                          .trimmed());
    // "Details" shows the current row once the list is filled: the first at
    // the account's opening; after a search, a clear or "Generate new" the
    // address chosen before while it is listed, none when it is not. The
    // sub-card shown stays.
    QWidget* sub = subCards->currentWidget();
    ownRows->refill([&] {
        StringGrid1->setRowCount(0);
        Memo1->clear();
        for (const TAddress& a : Addresses) {
            if (a.cryptoAddress.isEmpty()) continue;
            if (!matches(a)) continue;
            const int r = StringGrid1->rowCount();
            StringGrid1->insertRow(r);
            auto* item = new QTableWidgetItem(a.currencySymbol);
            item->setData(kAddressRole, a.cryptoAddress);
            item->setData(kTagRole, a.cryptoAddressTag);
            item->setData(kKeyRole, a.currencySymbol + QLatin1Char('\n') + a.cryptoAddress + QLatin1Char('\n') +
                                        a.cryptoAddressTag);
            StringGrid1->setItem(r, 0, item);
        }
        // Hidden only when nothing is listed: a grid hidden while it holds the
        // focus hands it on by a Tab of its own, which moves its current row.
        StringGrid1->setVisible(StringGrid1->rowCount() > 0);
    });
    if (sub == newAddressCard) subCards->setCurrentWidget(newAddressCard);
}

void TForm158::followReads() {
    if (!isVisible() || cards->currentWidget() != ownCard || ownAccount_ <= 0) return;
    const QString prefix = ProgramState::current().Investor.snapshot()->prefix;
    // The addresses of an account read off the window thread, and whether they answered.
    const auto addressesOf = [&prefix](const RKey& key) {
        return [prefix, key] {
            bool answered = true;
            TAddresses read = readAddresses(prefix, key, &answered);
            return std::pair(std::move(read), answered);
        };
    };
    if (ownNote->failed()) {
        // The list whose read failed, read again.
        const int account = ownAccount_;
        ownReads_->start<std::pair<TAddresses, bool>>(
            addressesOf(Keys[size_t(account)]),
            [this, account](std::pair<TAddresses, bool>& read) {
                if (account != ownAccount_ || cards->currentWidget() != ownCard) return;
                takeOwnRead(account, read.first, read.second);
            },
            workers::WindowRead::Start::IfIdle);
    } else if (ownDerived() != ownShown_) {
        showOwn();
    }
    if (subCards->currentWidget() != newAddressCard || Label236->text().isEmpty() || newAddressPending_) return;
    if (!newAddressAnswered_) {
        const int i = AppIdx >= 1 && AppIdx <= 10 ? AppIdx : 8;
        const QString coin = Label236->text();
        newAddressReads_->start<std::pair<TAddresses, bool>>(
            addressesOf(Keys[size_t(i)]),
            [this, coin](std::pair<TAddresses, bool>& read) {
                if (Label236->text() != coin || subCards->currentWidget() != newAddressCard) return;
                takeNewAddressRead(read.first, read.second);
            },
            workers::WindowRead::Start::IfIdle);
    } else if (newAddressDerived() != newAddressShown_) {
        showNewAddress();
    }
}

QStringList TForm158::ownCurrencies() const {
    QStringList out;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) out << StringGrid1->item(r, 0)->text();
    return out;
}

TAddress TForm158::ownKey(const QTableWidgetItem& row) {
    TAddress key;
    key.currencySymbol = row.text();
    key.cryptoAddress = row.data(kAddressRole).toString();
    key.cryptoAddressTag = row.data(kTagRole).toString();
    return key;
}

void TForm158::ShowOwnDetails(const TAddress& key) {
    subCards->setCurrentWidget(detailsCard);
    // Nothing of another address stays when the row's own is not there.
    Memo1->clear();
    const auto investor = ProgramState::current().Investor.snapshot();
    for (const TAddress& a : Addresses) {
        if (a.currencySymbol != key.currencySymbol || a.cryptoAddress != key.cryptoAddress ||
            a.cryptoAddressTag != key.cryptoAddressTag)
            continue;
        QStringList lines;
        lines << QString();
        if (!investor->Company.name.isEmpty()) lines << Decipher(investor->Company.name);
        lines << Decipher(investor->name) + QLatin1Char(' ') + Decipher(investor->Surname);
        lines << QString() << QStringLiteral("Cryptocurrency") << a.currencySymbol.toUpper() << QString()
              << QStringLiteral("Address") << a.cryptoAddress;
        if (!a.cryptoAddressTag.isEmpty()) lines << QString() << QStringLiteral("Tag / Memo") << a.cryptoAddressTag;
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
        break;
    }
}

void TForm158::OpenNewAddress() {
    subCards->setCurrentWidget(newAddressCard);
    if (!Print_Currencies()) return;
    if (ComboBox10->count() > 0) {
        ComboBox10->setCurrentIndex(0);
        SelectCurrency(ComboBox10->itemText(0));
    }
    // The card's addresses, read for this showing of it.
    LoadAddress2();
}

bool TForm158::Print_Currencies() {
    ComboBox10->clear();
    ProgramState& state = ProgramState::current();
    const QString tr = state.sc.snapshot()->TR;
    const auto rows = state.DBMarketList.snapshot();
    QStringList items;
    for (const RDBMarket& r : *rows)
        if (r.c3 == QLatin1String("BTC") && r.c10 == tr) items << r.c2;
    if (items.isEmpty()) {
        platform::ShowError(QStringLiteral("Can not read currency details. Try again later"));
        close();
        return false;
    }
    ComboBox10->addItem(QStringLiteral("BTC"));
    ComboBox10->addItems(items);
    return true;
}

void TForm158::SelectCurrency(const QString& symbol) {
    Label236->setText(symbol);
    const auto currencies = exchange::ExchangeCaches::current().CurrencyList.snapshot();
    QString notice = currencies->GetCurrency(symbol).Notice;
    const QString word = heartbeat::delistingWord();
    if (!word.isEmpty()) notice.replace(word, QStringLiteral("Quillmont"), Qt::CaseInsensitive);
    Label237->setText(notice);
    Label237->setFixedHeight(notice.isEmpty() ? 0 : 40);
    // The coin's address from the card's read: a choice reads nothing.
    showNewAddress();
    const bool warn = WithdrawalControlAsRead(symbol.toUpper()) == QLatin1String("true");
    Label238->setVisible(warn);
    Label238->setFixedHeight(warn ? 40 : 0);
}

void TForm158::LoadAddress2() {
    const int i = AppIdx >= 1 && AppIdx <= 10 ? AppIdx : 8;
    const QString prefix = ProgramState::current().Investor.snapshot()->prefix;
    if (atOnce_) {
        bool answered = true;
        const TAddresses list = readAddresses(prefix, Keys[size_t(i)], &answered);
        newAddressReads_->drop();  // an earlier read answers nothing now
        takeNewAddressRead(list, answered);
        return;
    }
    // No address of an earlier read shows while the card's own is on its way.
    newAddressPending_ = true;
    newAddressRead_ = TAddresses();
    newAddressAnswered_ = true;
    addressNote->reset();
    showNewAddress();
    newAddressReads_->start<std::pair<TAddresses, bool>>(
        [prefix, key = Keys[size_t(i)]] {
            bool answered = true;
            TAddresses read = readAddresses(prefix, key, &answered);
            return std::pair(std::move(read), answered);
        },
        [this, i](std::pair<TAddresses, bool>& read) {
            if (AppIdx != i || subCards->currentWidget() != newAddressCard) return;
            takeNewAddressRead(read.first, read.second);
        });
}

void TForm158::takeNewAddressRead(const TAddresses& list, bool answered) {
    newAddressPending_ = false;
    newAddressRead_ = list;
    newAddressAnswered_ = answered;
    addressNote->reset();
    addressNote->readEnded(answered);
    showNewAddress();
}

QString TForm158::newAddressDerived() const {
    const TAddress a = newAddressRead_.GetAddress(Label236->text());
    return QStringList{exchange::SharedReadWord(exchange::kCurrenciesWhat,
                                                exchange::ExchangeCaches::current().CurrenciesState.get()),
                       a.cryptoAddress, a.cryptoAddressTag,
                       newAddressAnswered_ ? IdentityNotRead(a, Label236->text()) : QString()}
        .join(QLatin1Char('\n'));
}

void TForm158::showNewAddress() {
    newAddressShown_ = newAddressDerived();
    if (newAddressPending_) {
        // Not read yet: nothing shows, and no note judges it.
        Memo3->clear();
        Memo4->clear();
        Memo4->setVisible(false);
        tagCaption->setVisible(false);
        return;
    }
    TAddress a = newAddressRead_.GetAddress(Label236->text());
    // No address shown of a coin whose type, or the tag it needs, was not
    // read: the note says why, and when the currencies it was judged by
    // could not be read.
    const QString notRead = newAddressAnswered_ ? IdentityNotRead(a, Label236->text()) : QString();
    if (!notRead.isEmpty() || !newAddressAnswered_) a = TAddress{};
    addressNote->setAside(QStringList{notRead, exchange::SharedReadWord(exchange::kCurrenciesWhat,
                                                                        exchange::ExchangeCaches::current().CurrenciesState.get())}
                              .join(QLatin1Char(' '))
                              .trimmed());
    Memo3->setPlainText(a.cryptoAddress);
    Memo4->setPlainText(a.cryptoAddressTag);
    const bool tagged = !a.cryptoAddressTag.isEmpty();
    Memo4->setVisible(tagged);
    tagCaption->setVisible(tagged);
}

void TForm158::GenerateNew() {
    // A command: it makes a new address at the exchange, and the card and
    // the account's list show it as read now.
    const platform::NamedWait wait(platform::WaitFor::Command);
    const AtOnce atOnce(*this);
    if (!connected() || Label236->text().isEmpty()) return;
    // No address is made for a coin whose type was not read (whether its
    // deposits need a tag is not known).
    if (!CoinNeedsTag(Label236->text())) {
        platform::ShowError(exchange::kCoinTypeNotRead);
        return;
    }
    {
        BusyScope scope(busy);
        const auto investor = ProgramState::current().Investor.snapshot();
        const int i = AppIdx >= 1 && AppIdx <= 10 ? AppIdx : 8;
        const ApiKeyPair pair = UnwrapKeyPair(investor->prefix, Keys[size_t(i)].ak, Keys[size_t(i)].sc);
        TQuillmontApi api;
        if (pair.isEmpty())
            platform::ShowError(QStringLiteral("Can not generate new deposit address for ") + Label236->text().toUpper());
        else
            api.GenerateAddress(pair.key, pair.secret, Label236->text(), true);
        LoadAddress2();
    }
    Load(AppIdx);
    subCards->setCurrentWidget(StringGrid1->rowCount() == 0 ? newAddressCard : detailsCard);
}

// ---- The book --------------------------------------------------------------------------

void TForm158::showNewForm() {
    AppIdx2 = 1;
    bookForms->setCurrentWidget(newForm);
    newCommand.caption->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0);"));
    updateSwitch.caption->setStyleSheet(QString());
}

void TForm158::LoadBook() {
    tick2->setVisible(false);
    for (int n : {1, 2, 3, 4, 5, 6, 13}) edits[size_t(n)]->clear();
    showNewForm();
    // The book's read; its fill reads nothing.
    if (atOnce_) {
        bookReads_->drop();  // an earlier read answers nothing now
        takeBook(store().list());
        return;
    }
    db::Database* database = &this->database();
    const QString login = ProgramState::current().Investor.snapshot()->login;
    bookReads_->start<std::optional<QList<addressbook::Entry>>>(
        [database, login]() -> std::optional<QList<addressbook::Entry>> {
            const db::ConnectionPtr connection = database->NewConnection();
            if (!connection) return std::nullopt;
            return addressbook::Store(connection, login).list();
        },
        [this](std::optional<QList<addressbook::Entry>>& entries) {
            if (cards->currentWidget() != bookCard) return;
            takeBook(entries);
        });
}

void TForm158::takeBook(const std::optional<QList<addressbook::Entry>>& entries) {
    // A book that could not be read is no empty book: the rows read before
    // stay, the entry chosen with them, and the note says so.
    bookNote->readEnded(entries.has_value());
    if (!entries) return entryRows->readFailed();
    book_ = entries;
    SearchBook();
}

void TForm158::SearchBook() {
    tick2->setVisible(false);
    // Nothing read in this showing of the card: nothing to list yet (its
    // read, on its way, lists with this search).
    if (!book_) return;
    // The entry shown is the current row's once the list is filled: the
    // first at the card's opening; after a search or a command the entry
    // chosen before while it is listed, none when it is not (a search that
    // leaves it out, an entry deleted here or by another client): Update and
    // Delete then have nothing to act on until the investor chooses one.
    entryRows->refill([&] { fillBook(*book_); });
}

void TForm158::fillBook(const QList<addressbook::Entry>& entries) {
    StringGrid2->setRowCount(0);
    Memo2->clear();
    for (int n : {7, 8, 9, 10, 11, 12, 14}) edits[size_t(n)]->clear();
    const bool any = !entries.isEmpty();
    StringGrid2->setVisible(any);
    updateSwitch.setVisible(any);
    deleteCommand.setVisible(any);
    const QString search = SearchBox2->text();
    for (const addressbook::Entry& e : entries) {
        if (!addressbook::matchesSearch(e, search)) continue;
        const int r = StringGrid2->rowCount();
        StringGrid2->insertRow(r);
        StringGrid2->setItem(r, 0, new QTableWidgetItem(QString::number(e.id)));
        StringGrid2->setItem(r, 1, new QTableWidgetItem(addressbook::displayText(e)));
    }
    const bool full = entries.size() >= addressbook::kMaxEntries;
    insertCommand.caption->setText(full ? QStringLiteral("Insert [max 1000 records]") : QStringLiteral("Insert"));
    insertCommand.setEnabled(!full);
}

qint64 TForm158::selectedId() const {
    const int r = entryRows->currentRow();
    if (r < 0 || r >= StringGrid2->rowCount()) return 0;
    const QTableWidgetItem* it = StringGrid2->item(r, 0);
    return it ? it->text().toLongLong() : 0;
}

QList<QPair<qint64, QString>> TForm158::bookRows() const {
    QList<QPair<qint64, QString>> out;
    for (int r = 0; r < StringGrid2->rowCount(); ++r)
        out.append({StringGrid2->item(r, 0)->text().toLongLong(), StringGrid2->item(r, 1)->text()});
    return out;
}

void TForm158::ShowEntry(qint64 id) {
    for (int n : {7, 8, 9, 10, 11, 12, 14}) edits[size_t(n)]->clear();
    tick2->setVisible(false);
    showNewForm();
    Memo2->clear();
    shown_.reset();
    entryReads_->drop();  // an entry chosen before answers nothing now
    if (id <= 0) return;
    if (atOnce_) return showEntry(store().entry(id));
    // The entry as stored now, read off the window thread: until it answers
    // the forms show none, and Update and Delete have none to act on.
    db::Database* database = &this->database();
    const QString login = ProgramState::current().Investor.snapshot()->login;
    entryReads_->start<std::optional<addressbook::Entry>>(
        [database, login, id] { return addressbook::readEntry(*database, login, id); },
        [this, id](std::optional<addressbook::Entry>& e) {
            if (selectedId() != id || cards->currentWidget() != bookCard) return;
            showEntry(e);
        });
}

void TForm158::showEntry(const std::optional<addressbook::Entry>& e) {
    if (!e) return;
    shown_ = e;
    edits[7]->setText(e->name);
    edits[8]->setText(e->surname);
    edits[9]->setText(e->company);
    edits[10]->setText(e->currency);
    edits[11]->setText(e->address);
    edits[12]->setText(e->tag);
    edits[14]->setText(e->notice);
    Memo2->setPlainText(addressbook::detailsText(*e));
}

void TForm158::NewClick() {
    platform::logActivity(QStringLiteral("Address book - Other addresses - New card active"));
    for (int n : {1, 2, 3, 4, 5, 6, 13}) edits[size_t(n)]->clear();
    showNewForm();
}

void TForm158::UpdateSwitchClick() {
    platform::logActivity(QStringLiteral("Address book - Other addresses - Update card active"));
    AppIdx2 = 2;
    bookForms->setCurrentWidget(updateForm);
    updateSwitch.caption->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0);"));
    newCommand.caption->setStyleSheet(QString());
}

void TForm158::InsertClick() {
    // A command: it stores the entry, and the book shows it as read now.
    const platform::NamedWait wait(platform::WaitFor::Command);
    const AtOnce atOnce(*this);
    platform::logActivity(QStringLiteral("Address book - Other addresses - New command"));
    showNewForm();
    addressbook::Entry e;
    e.name = edits[1]->text();
    e.surname = edits[2]->text();
    e.company = edits[3]->text();
    e.currency = edits[4]->text();
    e.address = edits[5]->text();
    e.tag = edits[6]->text();
    e.notice = edits[13]->text();
    addressbook::Store book = store();
    switch (book.insert(e)) {
    case addressbook::WriteStatus::Stored: platform::ShowInfo(QStringLiteral("Record inserted")); break;
    case addressbook::WriteStatus::Full:
        platform::ShowError(QStringLiteral("Insert [max 1000 records]"));
        break;
    case addressbook::WriteStatus::Incomplete:
        // Nothing stored; what was typed stays in the form.
        platform::ShowError(kIncomplete);
        return;
    default: platform::ShowError(book.lastError()); return;
    }
    LoadBook();
}

void TForm158::UpdateClick() {
    // A command: it writes the entry, and the book shows it as read now.
    const platform::NamedWait wait(platform::WaitFor::Command);
    const AtOnce atOnce(*this);
    platform::logActivity(QStringLiteral("Address book - Other addresses - Update command"));
    const qint64 id = selectedId();
    if (id <= 0) return;
    if (!shown_ || shown_->id != id) {
        platform::ShowError(kNotRead);
        return;
    }
    addressbook::Entry e;
    e.name = edits[7]->text();
    e.surname = edits[8]->text();
    e.company = edits[9]->text();
    e.currency = edits[10]->text();
    e.address = edits[11]->text();
    e.tag = edits[12]->text();
    e.notice = edits[14]->text();
    addressbook::Store book = store();
    switch (book.update(*shown_, e)) {
    case addressbook::WriteStatus::Stored: platform::ShowInfo(QStringLiteral("Record updated")); break;
    case addressbook::WriteStatus::NotFound:
        platform::ShowError(QStringLiteral("The record no longer exists"));
        break;
    case addressbook::WriteStatus::Changed:
        platform::ShowError(kChangedMeanwhile);
        showStoredAgain(true);
        return;
    case addressbook::WriteStatus::Incomplete:
        platform::ShowError(kIncomplete);
        return;
    default: platform::ShowError(book.lastError()); return;
    }
    LoadBook();
}

void TForm158::DeleteClick() {
    // A command: it deletes the entry, and the book shows what is left as read now.
    const platform::NamedWait wait(platform::WaitFor::Command);
    const AtOnce atOnce(*this);
    const qint64 id = selectedId();
    if (id <= 0) return;
    // The entry is taken before the question: the one shown when Delete was clicked.
    const std::optional<addressbook::Entry> shown = shown_;
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete this record ???"))) return;
    platform::logActivity(QStringLiteral("Address book - Other addresses - Delete command"));
    if (!shown || shown->id != id) {
        platform::ShowError(kNotRead);
        return;
    }
    addressbook::Store book = store();
    switch (book.remove(*shown)) {
    case addressbook::WriteStatus::Stored: platform::ShowInfo(QStringLiteral("Record deleted")); break;
    case addressbook::WriteStatus::NotFound:
        platform::ShowError(QStringLiteral("The record no longer exists"));
        break;
    case addressbook::WriteStatus::Changed:
        platform::ShowError(kChangedMeanwhile);
        showStoredAgain(false);
        return;
    default: platform::ShowError(book.lastError()); return;
    }
    LoadBook();
}

void TForm158::showStoredAgain(bool updateForm) {
    const qint64 id = selectedId();
    // The refill keeps the entry current while it is listed, and its showing
    // reads it again.
    LoadBook();
    if (!updateForm || selectedId() != id || !shown_ || shown_->id != id) return;
    AppIdx2 = 2;
    bookForms->setCurrentWidget(this->updateForm);
    updateSwitch.caption->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0);"));
    newCommand.caption->setStyleSheet(QString());
}
