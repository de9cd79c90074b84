#include "funds/deposit_addresses_window.h"
#include "core/window_read.h"

#include "exchange/quillmont_api.h"
#include "platform/copy_chosen.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "platform/table_rows.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Where a row keeps its key: the currency, the address and the tag.
constexpr int kAddressKeyRole = Qt::UserRole;
} // namespace

TForm82::TForm82(QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form82"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Deposits addresses"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setClientSize(880, 480);
    auto* column = new QVBoxLayout(body());
    StringGrid1 = new QTableWidget(0, 4, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("Currency"), QStringLiteral("Deposit address"), QStringLiteral("Deposit address TAG"),
         QStringLiteral("Status")});
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(25);
    setColumnWidths();
    column->addWidget(StringGrid1, 1);
    // Under the grid, which stretches: the search and the commands do not move.
    addressesNote = new platform::ReadNote(QStringLiteral("AddressesNote"), QStringLiteral("The deposit addresses"), body());
    column->addWidget(addressesNote);
    // The row current is the investor's choice (a click or keys) or, at the
    // window's opening, the first row's address; a search keeps the address
    // chosen while it is listed and chooses none otherwise. The grid keeps
    // cell selection: Copy copies the tag from the tag's cell.
    addressRows = platform::followCurrentRow(StringGrid1, {});
    addressRows->keyIn(0, kAddressKeyRole);
    addressRows->startInColumn(1);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The tick of an earlier copy goes as soon as another cell is current (a
    // click, keys, a refill) or the cell is clicked.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { CopyTick->hide(); });
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { CopyTick->hide(); });

    auto* bar = new QHBoxLayout;
    column->addLayout(bar);
    SearchBox1 = new QLineEdit(body());
    SearchBox1->setObjectName(QStringLiteral("SearchBox1"));
    SearchBox1->setPlaceholderText(QStringLiteral("Search"));
    bar->addWidget(SearchBox1);
    ClearSearch = platform::makePicture(QStringLiteral("ClearSearch"), QString::fromLatin1(platform::symbol::kClear),
                                        body(), QStringLiteral("Clear"));
    bar->addWidget(ClearSearch);
    // A search filters the rows already read: it reads nothing.
    connect(SearchBox1, &QLineEdit::textChanged, this, [this] {
        platform::logActivity(QStringLiteral("Deposit addresses #F82 window opened"));
        FilterList();
    });
    connect(ClearSearch, &platform::ClickLabel::clicked, SearchBox1, &QLineEdit::clear);
    bar->addStretch(1);
    copyEntry = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label2"), QStringLiteral("Copy"),
                                        bar);
    CopyTick = new platform::IconLabel(QStringLiteral("CopyTick"), {}, body());
    static_cast<platform::IconLabel*>(CopyTick)->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
    CopyTick->hide();
    bar->addWidget(CopyTick);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                         QStringLiteral("Close"), bar);
    connect(copyEntry.caption, &platform::ClickLabel::clicked, this, &TForm82::CopyClick);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);
    listReads_ = new workers::WindowRead(this, {111, QStringLiteral("Form82.TAddressesRead.Execute")});
    followTimer = platform::followWhileShown(this, 5000, QStringLiteral("FollowTimer"), [this] { followReads(); });
}

void TForm82::setDatabase(db::Database* database) { listReads_->setDatabase(database); }

void TForm82::followReads() {
    if (!isVisible() || !addressesNote->failed()) return;
    listReads_->start<ListRead>([a = account] { return readList(a); }, [this](ListRead& read) { showList(read); },
                                workers::WindowRead::Start::IfIdle);
}

TForm82::ListRead TForm82::readList(const deposits::ProductAccount& account) {
    // The account's addresses and the withdrawable currencies that decide
    // which of them are listed, both under the note.
    ListRead out;
    const ApiKeyPair keys = account.unwrap();  // for this request only
    if (keys.isEmpty()) return out;
    TQuillmontApi api;
    out.addresses = api.GetAddresses(keys.key, keys.secret);
    out.read = api.lastStatus() == exchange::CallStatus::Ok;
    if (out.read && !out.addresses.isEmpty()) {
        out.withdrawable = api.GetCurrenciesOnlyWithdrawable();
        out.read = api.lastStatus() == exchange::CallStatus::Ok;
    }
    out.brandMarkers = {api.markers().BT, api.markers().RX};
    return out;
}

void TForm82::Open(const deposits::ProductAccount& a) {
    account = a;
    setWindowTitle(QStringLiteral("My deposit addresses for ") + a.name);
    platform::ExecModal(this);
}

void TForm82::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): nothing chosen changes.
    if (e->spontaneous()) return;
    // A new showing lists nothing of an earlier one before its read, and its
    // first fill chooses the first address.
    addressRows->reload([this] { StringGrid1->setRowCount(0); });
    addressesNote->reset();
    lastRead_ = ListRead{};
    listed_ = false;
    ShowList();
}

void TForm82::ShowList() {
    platform::logActivity(QStringLiteral("Deposit addresses #F82 window opened"));
    CopyTick->hide();
    listReads_->drop();  // a read again started by the follower answers nothing now
    showList(readList(account));
}

void TForm82::showList(const ListRead& list) {
    const bool read = list.read;
    // A list that could not be read is no account without addresses: the
    // rows read before stay, the address chosen with them, and the note says so.
    addressesNote->readEnded(read);
    if (!read) {
        addressRows->readFailed();
        return;
    }
    lastRead_ = list;
    listed_ = true;
    FilterList();
}

void TForm82::FilterList() {
    CopyTick->hide();
    if (!listed_) return;  // nothing read in this showing: nothing to filter
    const TAddresses& addresses = lastRead_.addresses;
    const TCurrencies& withdrawable = lastRead_.withdrawable;
    const QStringList& brandMarkers = lastRead_.brandMarkers;
    StringGrid1->setColumnCount(4);
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("Currency"), QStringLiteral("Deposit address"), QStringLiteral("Deposit address TAG"),
         QStringLiteral("Status")});
    setColumnWidths();
    addressRows->refill([&] {
        addresses.Print(StringGrid1, SearchBox1->text(), withdrawable, brandMarkers);
        const auto text = [this](int r, int c) {
            const QTableWidgetItem* item = StringGrid1->item(r, c);
            return item ? item->text() : QString();
        };
        for (int r = 0; r < StringGrid1->rowCount(); ++r) {
            for (int c = 0; c < 4; ++c)
                if (QTableWidgetItem* item = StringGrid1->item(r, c)) item->setTextAlignment(Qt::AlignCenter);
            if (QTableWidgetItem* item = StringGrid1->item(r, 0))
                item->setData(kAddressKeyRole, text(r, 0) + QLatin1Char('\n') + text(r, 1) + QLatin1Char('\n') + text(r, 2));
        }
    });
}

void TForm82::setColumnWidths() {
    // 120, 600, 120 and a hidden status; a column is never narrower than its
    // header ("Deposit address TAG" needs more than 120 pixels), and the
    // address gives up what the grid lacks for that, so nothing scrolls
    // sideways.
    platform::keepColumnWidths(StringGrid1, [](const QTableWidget& grid) {
        const auto header = [&grid](int c) { return grid.horizontalHeader()->sectionSizeHint(c); };
        const int currency = std::max(120, header(0)), tag = std::max(120, header(2));
        const int room = grid.viewport()->width() - currency - tag;
        return QList<int>{currency, std::max(header(1), std::min(600, room)), tag, 0};
    });
}

void TForm82::CopyClick() {
    // The address of the row chosen (none highlighted: none chosen), or its
    // tag when the tag's cell is the one chosen and the address has a tag;
    // never a currency symbol or an empty cell.
    const QStringList key = addressRows->currentKey().split(QLatin1Char('\n'));  // currency, address, tag
    const QString address = key.value(1), tag = key.value(2);
    const bool tagChosen = StringGrid1->currentColumn() == 2 && !tag.isEmpty();
    CopyTick->hide();
    if (platform::CopyChosen(tagChosen ? tag : address, platform::kNoAddressChosen)) CopyTick->show();
}

void TForm82::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && onClosed) onClosed();
}
