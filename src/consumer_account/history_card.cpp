/*
 * Builds the History card, lists the investor's transactions in the background and draws them as
 * items. A changed filter goes through startRead, which gathers its input on the window thread,
 * reads on a worker and hands the rows to listHistory. They then pass from HistoryModel through
 * HistoryFilterProxy, which applies the search text, to HistoryItemDelegate. Row positions in the
 * card are proxy positions and must be mapped before they index the model. itemRows keeps the
 * chosen item over a refill by its transaction id. Mailing a statement reads the rows afresh.
 */
#include "consumer_account/history_card.h"
#include "platform/named_waits.h"

#include "consumer_account/payment_details_window.h"
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/mail.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "core/schema.h"
#include "exchange/exchange_caches.h"
#include "platform/icons.h"
#include "platform/seams.h"
#include "shell/login_flow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace consumer_account {

namespace {
QString L(const char* s) { return QString::fromLatin1(s); }
constexpr int kItemHeight = 62;
} // namespace

// ---- Model and proxy ----------------------------------------------------------------------

void HistoryModel::setRows(QList<HistoryRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A valid parent is itself a row, and rows of this flat list have no children.
int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const HistoryRow& r = rows_.at(index.row());
    if (role == Qt::DisplayRole) return r.incoming ? r.payerName : r.destination;
    // The id is the key by which itemRows finds an item again after a refill; the card registers
    // this same role with keyIn.
    if (role == Qt::UserRole) return r.id;
    return {};
}

void HistoryFilterProxy::setFindText(const QString& text) {
    const QString lower = text.toLower();
    // Repeating the current text must not filter again. An empty text before any search also ends
    // here, so clearing an unused search field leaves the filter off.
    if (lower == find_ && (on_ || lower.isEmpty())) return;
    on_ = true;  // the first search switches the filter on for good
    find_ = lower;
    invalidateRowsFilter();
}

// The cast is unchecked, so the proxy may only be set on a HistoryModel. RowMatches expects
// lower-cased text, which setFindText has already prepared.
bool HistoryFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (!on_ || find_.isEmpty()) return true;
    const auto* m = static_cast<const HistoryModel*>(sourceModel());
    return RowMatches(m->row(sourceRow), find_);
}

// ---- Item drawing ---------------------------------------------------------------------------

HistoryItemLayout historyItemLayout(const HistoryItemView& v, const QRect& item, const QFontMetrics& regular,
                                    const QFontMetrics& bold) {
    HistoryItemLayout at;
    const QRect r = item.adjusted(2, 2, -2, -2);
    const int top = r.top() + 6, lower = r.top() + 32, lineHeight = 22;
    at.date = QRect(r.left() + 10, top, 70, lineHeight);
    at.status = QRect(r.left() + 10, lower, 80, lineHeight);
    // The amount's line, right of the names and left of the "..." button:
    // the amount and coin, and before them the fiat marker and its text.
    const int right = r.right() - 50;
    // The width must be measured with the bold font and the same text that paint draws, or the
    // amount would be cut or leave a gap.
    const int amountWidth = bold.horizontalAdvance(v.amount + QLatin1Char(' ') + v.coin);
    // QRect counts its right edge as part of the rectangle, hence the + 1: with right 547 and
    // width 100 the left edge is 448.
    at.amount = QRect(right - amountWidth + 1, top, amountWidth, lineHeight);
    int lineLeft = at.amount.left();
    if (v.fiatShown) {
        const int textWidth = regular.horizontalAdvance(v.fiatText);
        at.fiatText = QRect(at.amount.left() - textWidth, top, textWidth, lineHeight);
        at.fiatIcon = QRect(at.fiatText.left() - 22, top + 2, 18, 18);
        lineLeft = at.fiatIcon.left();
    }
    // The names take what the amount's line leaves (the line's 260 pixels
    // at least, as the plain items have it).
    const int nameLeft = r.left() + 95;
    // In the 600 wide example 547 - 260 = 287 lies left of the amount at 448 and wins. With a fiat
    // text 200 wide the icon starts at 226, which is then the smaller limit, and the names shrink
    // to 121.
    const int nameRight = std::min(lineLeft, right - 260) - 8;
    // A long amount in a narrow window could make the difference negative; 40 pixels are kept so
    // that the rectangle stays valid.
    const int nameWidth = std::max(40, nameRight - nameLeft);
    at.name = QRect(nameLeft, top, nameWidth, lineHeight);
    at.secondLine = QRect(nameLeft, lower, nameWidth, lineHeight);
    return at;
}

// Both paint and editorEvent take the button's place from here, so the drawn button and the
// clickable area cannot drift apart. In an item 62 high the button starts 18 pixels below the top.
QRect HistoryItemDelegate::buttonRect(const QRect& item) {
    return QRect(item.right() - 40, item.top() + (item.height() - 26) / 2, 32, 26);
}

QSize HistoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width of 600 is a fallback for an option without a rectangle. The height must stay the
    // same for every row, because the view is set to uniform item sizes.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, kItemHeight);
}

void HistoryItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view passes proxy indexes, but the row itself is in the source model. An index taken
    // directly from a HistoryModel works too; with another model nothing is drawn.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model());
    const auto* model = proxy ? qobject_cast<const HistoryModel*>(proxy->sourceModel())
                              : qobject_cast<const HistoryModel*>(index.model());
    if (!model) return;
    const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
    if (!source.isValid() || source.row() >= model->rowCount()) return;
    const HistoryItemView v = ItemViewOf(model->row(source.row()));

    // The painter is shared with the items drawn next, so the pen and font changed below are put
    // back by restore at the end.
    p->save();
    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, selected ? QColor(35, 70, 72) : QColor(40, 44, 50));
    const QColor white(230, 230, 230), grey(150, 150, 150);
    QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);
    const HistoryItemLayout at = historyItemLayout(v, option.rect, QFontMetrics(base), QFontMetrics(bold));

    // Date and status.
    p->setFont(bold);
    p->setPen(white);
    p->drawText(at.date, Qt::AlignLeft | Qt::AlignVCenter, v.date);
    p->setFont(base);
    p->setPen(grey);
    p->drawText(at.status, Qt::AlignLeft | Qt::AlignVCenter, v.status);

    // Names.
    p->setPen(white);
    // The name rectangle can be narrower than the name; eliding ends the text with dots instead of
    // letting it run into the amount.
    p->drawText(at.name, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(v.nameLine, Qt::ElideRight, at.name.width()));
    p->setPen(grey);
    p->drawText(at.secondLine, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(v.secondLine, Qt::ElideRight, at.secondLine.width()));

    // The fiat marker and its text, then the amount and coin in the
    // direction's colour: "100 EUR to -0.0021 BTC".
    if (v.fiatShown) {
        p->setFont(base);
        p->setPen(grey);
        p->drawText(at.fiatText, Qt::AlignRight | Qt::AlignVCenter, v.fiatText);
        // The size 18 matches the icon rectangle of historyItemLayout; a change needs both places.
        const QImage icon = platform::renderIcon(platform::iconFor(QStringLiteral("History fiat marker")), 18,
                                                 platform::iconColour(platform::IconState::Normal));
        p->drawImage(at.fiatIcon.topLeft(), icon);
    }
    p->setFont(bold);
    p->setPen(ColourOf(v.colour));
    p->drawText(at.amount, Qt::AlignRight | Qt::AlignVCenter, v.amount + QLatin1Char(' ') + v.coin);

    // The "..." button.
    const QRect button = buttonRect(option.rect);
    p->setPen(platform::tealColor());
    p->setFont(bold);
    p->drawRoundedRect(button.adjusted(0, 0, -1, -1), 4, 4);
    p->drawText(button, Qt::AlignCenter, QStringLiteral("..."));
    p->restore();
}

bool HistoryItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // The click counts on release of the left button within the button's area. Returning true
    // marks the event as handled; other events go on to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton && buttonRect(option.rect).contains(m->position().toPoint())) {
            emit detailsClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- The card --------------------------------------------------------------------------------

HistoryCard::HistoryCard(QWidget* card, QWidget* owner, db::Database* database)
    : QObject(card), owner_(owner), database_(database) {
    historyRead_ = new workers::WindowRead(card, {117, L("Form94.THistoryRead.Execute")}, database);
    // A vertical layout already on the card is reused, and the new rows are appended below what it
    // holds.
    auto* layout = qobject_cast<QVBoxLayout*>(card->layout());
    if (!layout) layout = new QVBoxLayout(card);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    filterEntry = platform::makeMenuEntry(card, L("Image83"), L("Label83"), L("Filter"), top);
    top->addStretch(1);
    firstIcon = platform::makePicture(L("Image84"), L(platform::symbol::kFirst), card, L("First"));
    previousIcon = platform::makePicture(L("Image85"), L(platform::symbol::kPrevious), card, L("Previous"));
    nextIcon = platform::makePicture(L("Image86"), L(platform::symbol::kNext), card, L("Next"));
    lastIcon = platform::makePicture(L("Image87"), L(platform::symbol::kLast), card, L("Last"));
    for (auto* a : {firstIcon, previousIcon, nextIcon, lastIcon}) top->addWidget(a);
    layout->addLayout(top);

    filterRow = new QWidget(card);
    filterRow->setObjectName(L("HistoryFilterRow"));
    // Two lines: the period, direction and coin; the search and the statement.
    auto* rows = new QVBoxLayout(filterRow);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto* f = new QHBoxLayout;
    auto* g = new QHBoxLayout;
    rows->addLayout(f);
    rows->addLayout(g);
    ComboBox4 = new QComboBox(filterRow);
    ComboBox4->setObjectName(L("ComboBox4"));
    // These entries are the values themselves: filter() reads the shown text, and DayRangeOf and
    // Create_SQL_String compare it with the same constants. A translated entry would fall into the
    // default branch of those comparisons.
    ComboBox4->addItems({kPeriodDay, kPeriodMonth, kPeriodYear});
    DatePicker1 = new QDateEdit(filterRow);
    DatePicker1->setObjectName(L("DatePicker1"));
    DatePicker1->setDisplayFormat(PickerFormatOf(kPeriodMonth));
    // The width is measured on a long month name, so the field does not have to grow when the
    // month format is shown.
    DatePicker1->setMinimumWidth(DatePicker1->fontMetrics().horizontalAdvance(L("September 2026")) + 48);
    DatePicker1->setCalendarPopup(true);
    ComboBox6 = new QComboBox(filterRow);
    ComboBox6->setObjectName(L("ComboBox6"));
    ComboBox6->addItems({kAllTransactions, kDeposits, kWithdrawals});
    ComboBox9 = new QComboBox(filterRow);
    ComboBox9->setObjectName(L("ComboBox9"));
    ComboBox9->addItem(kAllCurrencies);
    Label81 = new QLabel(L("Find text : "), filterRow);
    Label81->setObjectName(L("Label81"));
    Edit7 = new QLineEdit(filterRow);
    Edit7->setObjectName(L("Edit7"));
    findIcon = platform::makePicture(L("Image81"), L("Find"), filterRow, L("Find"));
    clearIcon = platform::makePicture(L("Image82"), L(platform::symbol::kClear), filterRow, L("Clear"));
    for (QWidget* w : {static_cast<QWidget*>(ComboBox4), static_cast<QWidget*>(DatePicker1),
                       static_cast<QWidget*>(ComboBox6), static_cast<QWidget*>(ComboBox9)})
        f->addWidget(w, 1);
    g->addWidget(Label81);
    g->addWidget(Edit7, 1);
    g->addWidget(findIcon);
    g->addWidget(clearIcon);
    g->addSpacing(20);
    sendMail = platform::makeMenuEntry(filterRow, L("Image80"), L("Label82"), L("Send to e-mail"), g);
    // The filter row starts closed. Its height and its visibility are changed together, here and
    // in the click handler of the filter entry.
    filterRow->setFixedHeight(0);
    filterRow->hide();
    layout->addWidget(filterRow);

    model = new HistoryModel(this);
    proxy = new HistoryFilterProxy(this);
    proxy->setSourceModel(model);
    delegate = new HistoryItemDelegate(this);
    ControlList1 = new QListView(card);
    ControlList1->setObjectName(L("ControlList1"));
    ControlList1->setModel(proxy);
    ControlList1->setItemDelegate(delegate);
    ControlList1->setUniformItemSizes(true);
    ControlList1->setSelectionMode(QAbstractItemView::SingleSelection);
    ControlList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ControlList1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(ControlList1, 1);

    totalRow = new QWidget(card);
    totalRow->setObjectName(L("HistoryTotalRow"));
    auto* t = new QHBoxLayout(totalRow);
    t->setContentsMargins(0, 0, 0, 0);
    Label80 = new QLabel(L("Total"), totalRow);
    Label80->setObjectName(L("Label80"));
    Label78 = new QLabel(totalRow);
    Label78->setObjectName(L("Label78"));
    Label79 = new QLabel(totalRow);
    Label79->setObjectName(L("Label79"));
    QFont big = Label78->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label78->setFont(big);
    Label79->setFont(big);
    t->addStretch(1);
    t->addWidget(Label80);
    t->addWidget(Label78);
    t->addWidget(Label79);
    totalRow->setFixedHeight(0);
    totalRow->hide();
    layout->addWidget(totalRow);

    connect(filterEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        // isHidden tells only whether this row was hidden itself. isVisible would also be false
        // while a parent is hidden, and the toggle would then go wrong.
        const bool show = filterRow->isHidden();
        filterRow->setFixedHeight(show ? 60 : 0);
        filterRow->setVisible(show);
    });
    connect(firstIcon, &platform::ClickLabel::clicked, this, &HistoryCard::first);
    connect(previousIcon, &platform::ClickLabel::clicked, this, &HistoryCard::previous);
    connect(nextIcon, &platform::ClickLabel::clicked, this, &HistoryCard::next);
    connect(lastIcon, &platform::ClickLabel::clicked, this, &HistoryCard::last);
    // activated comes only from a choice by the user, so setting the box in code does not list.
    // The picker's format is changed first, to match the new period kind.
    connect(ComboBox4, &QComboBox::activated, this, [this] {
        DatePicker1->setDisplayFormat(PickerFormatOf(ComboBox4->currentText()));
        listAndReport();
    });
    connect(ComboBox6, &QComboBox::activated, this, [this] { listAndReport(); });
    connect(ComboBox9, &QComboBox::activated, this, [this] { ComboBox9Change(); });
    connect(DatePicker1, &QDateEdit::userDateChanged, this, [this] { listAndReport(); });
    // Typing narrows the listed items at once; the find icon lists again.
    connect(Edit7, &QLineEdit::textEdited, this, [this](const QString& text) {
        itemRows->refill([&] { proxy->setFindText(text); });
    });
    connect(findIcon, &platform::ClickLabel::clicked, this, &HistoryCard::search);
    connect(clearIcon, &platform::ClickLabel::clicked, this, &HistoryCard::clearSearch);
    connect(sendMail.caption, &platform::ClickLabel::clicked, this, [this] { Label82Click(); });
    // A click, keys or the navigation icons choose an item; a listing keeps it by its id.
    itemRows = platform::followCurrentRow(ControlList1, [this](int row, platform::RowChange) {
        ControlListPosition = row;
        const HistoryRow* chosen = listedRow(row);
        HistoryIDX = chosen ? QString::number(chosen->id) : QString();
    });
    itemRows->keyIn(0, Qt::UserRole);
    connect(delegate, &HistoryItemDelegate::detailsClicked, this, [this](const QModelIndex& i) {
        // The item must be made current first, because ControlListButton1Click opens the details
        // of the current row and takes no index.
        selectItem(i.row());
        ControlListButton1Click();
    });
}

db::Database& HistoryCard::database() const { return database_ ? *database_ : db::Database::instance(); }

void HistoryCard::setDatabase(db::Database* database) {
    // The read object holds a database pointer of its own, so both must be changed or the card and
    // its reads would use different databases.
    database_ = database;
    historyRead_->setDatabase(database);
}

void HistoryCard::Load_History() {
    // The filter is set first, so that the one listing of the coin list's
    // change lists the opening's period (from its first item when the card
    // opens).
    Format_Filter();
    Fill_Currencies();
}

void HistoryCard::Fill_Currencies() {
    // The blocker holds to the end of the method, so rebuilding the list sends no signals. The
    // closing call to ComboBox9Change then starts exactly one listing and hides the total row.
    const QSignalBlocker block(ComboBox9);
    ComboBox9->clear();
    ComboBox9->addItem(kAllCurrencies);
    // The snapshot stays in a local variable so that the list remains alive throughout the loop.
    const auto currencies = exchange::ExchangeCaches::current().CurrencyList.snapshot();
    for (const TCurrency& c : *currencies) ComboBox9->addItem(c.Symbol);
    ComboBox9->setCurrentIndex(0);
    ComboBox9Change();
}

void HistoryCard::Format_Filter() {
    // With the signals of these three widgets blocked, setting them one after another starts no
    // listing with a half-changed filter. The caller has to list afterwards, as Load_History does
    // through Fill_Currencies.
    const QSignalBlocker a(ComboBox4), b(ComboBox6), c(DatePicker1);
    ComboBox4->setCurrentText(kPeriodMonth);
    DatePicker1->setDisplayFormat(PickerFormatOf(kPeriodMonth));
    ComboBox6->setCurrentText(kAllTransactions);
    Edit7->clear();
    proxy->setFindText({});
    DatePicker1->setDate(platform::Now().date());
}

HistoryFilter HistoryCard::filter() const {
    HistoryFilter f;
    f.periodKind = ComboBox4->currentText();
    f.date = DatePicker1->date();
    f.direction = ComboBox6->currentText();
    f.coin = ComboBox9->currentText();
    return f;
}

void HistoryCard::listAndReport() { Print_History(); }

// The investor's own listing: it clears the old total at once and reports a failure in a message.
bool HistoryCard::Print_History() { return startRead(workers::WindowRead::Start::Anew, true); }

// The quiet refresh: the old total stays until the answer comes, and a failure shows no message.
bool HistoryCard::readHistory() { return startRead(workers::WindowRead::Start::IfIdle, false); }

// Returns false without starting anything when the connection check does not give 1; otherwise the
// result of the start is passed on. The rows arrive later, so a true result does not mean that
// they are listed.
bool HistoryCard::startRead(workers::WindowRead::Start how, bool investors) {
    db::Database& db = database();
    if (db.CheckConnection() != 1) return false;
    // What the read needs is taken here, on the window thread.
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const HistoryQuery query = Create_SQL_String(db::Schema::physicalName(L("CAWithdrawal")), filter(),
                                                 investor->login, investor->MyReferalCode);
    const QString login = investor->login;
    const auto tr = state.sc.snapshot()->TR;
    // The coin is kept with the read, so the total is labelled with the coin it was read for even
    // if the box has changed meanwhile.
    const QString coin = ComboBox9->currentText();
    if (investors) {
        // The investor's own listing (a filter, the date, a search): the
        // total of the coin chosen is not read until it answers; the items
        // listed stay until then, and the one chosen stays chosen while the
        // answer lists it.
        Label78->clear();
        Label79->setText(coin);
    }
    db::Database* database = &db;
    return historyRead_->start<std::optional<QList<HistoryRow>>>(
        [database, query, login, tr]() -> std::optional<QList<HistoryRow>> {
            try {
                return LoadHistoryRows(database->NewConnection(), query, login, tr);
            } catch (const db::DbError&) {
                // No value means a failed read, an empty list a period without transactions. The
                // first leaves the shown items in place, the second clears them.
                return std::nullopt;
            }
        },
        [this, investors, coin](std::optional<QList<HistoryRow>>& listed) {
            if (listed) {
                listHistory(std::move(*listed), coin);
                return;
            }
            itemRows->readFailed();  // the items shown stay, and the one chosen
            // The investor asked for this listing: he is told, once the answer is applied.
            if (investors)
                QMetaObject::invokeMethod(
                    this, [] { platform::ShowError(QStringLiteral("History could not be read. Try again later")); },
                    Qt::QueuedConnection);
        },
        how);
}

void HistoryCard::listHistory(QList<HistoryRow> listed, const QString& coin) {
    ++listings_;
    // The total must be taken before the rows are moved into the model below. It covers the whole
    // listing; a search text narrows the items but not the sum.
    TotalAmount = RunningTotal(listed);
    Label78->setText(TotalText(TotalAmount));
    Label79->setText(coin);
    // For a total above zero the style becomes "color: #64ff8b;", from red 100, green 255 and blue
    // 139.
    const QString css = QStringLiteral("color: %1;").arg(ColourOf(TotalColour(TotalAmount)).name());
    Label78->setStyleSheet(css);
    Label79->setStyleSheet(css);
    // The lambda captures the rows by reference and moves them out, so it can be run only once and
    // before this method returns.
    itemRows->refill([&] { model->setRows(std::move(listed)); });
}

void HistoryCard::ComboBox9Change() {
    listAndReport();
    // The total is computed for mixed coins too, but its row is shown only when one coin is
    // chosen.
    const bool one = ComboBox9->currentText() != kAllCurrencies;
    totalRow->setFixedHeight(one ? 70 : 0);
    totalRow->setVisible(one);
}

int HistoryCard::listedCount() const { return proxy->rowCount(); }

// Takes a position as displayed, after the search filter, and maps it to the model's row. The
// pointer leads into the model's own list and is valid only until the next setRows; a position out
// of range gives null.
const HistoryRow* HistoryCard::listedRow(int position) const {
    if (position < 0 || position >= proxy->rowCount()) return nullptr;
    const QModelIndex source = proxy->mapToSource(proxy->index(position, 0));
    return source.isValid() ? &model->row(source.row()) : nullptr;
}

void HistoryCard::selectItem(int position) {
    if (position < 0 || position >= proxy->rowCount()) return;
    itemRows->select(position);  // the item scrolls into view
}

void HistoryCard::first() {
    if (listedCount() > 0) selectItem(0);
}
void HistoryCard::previous() {
    // At the first item nothing happens, and a current row of -1 fails the test as well.
    if (itemRows->currentRow() > 0) selectItem(itemRows->currentRow() - 1);
}
void HistoryCard::next() {
    // A current row of -1 gives 0 here, so with items listed the first one is chosen. At the last
    // item nothing happens.
    if (itemRows->currentRow() + 1 < listedCount()) selectItem(itemRows->currentRow() + 1);
}
void HistoryCard::last() {
    if (listedCount() > 0) selectItem(listedCount() - 1);
}

// The text is applied to the items already shown, and then the period is read again; the proxy
// filters the new rows with the same text.
void HistoryCard::search() {
    proxy->setFindText(Edit7->text());
    listAndReport();
}

void HistoryCard::clearSearch() {
    Edit7->clear();
    search();
}

// Returns null when no listed row is current. The id and the sign are set before show, so the
// window has them when it appears; the sign is "-" for outgoing rows and empty for incoming ones.
TForm96* HistoryCard::ControlListButton1Click() {
    const HistoryRow* row = listedRow(itemRows->currentRow());
    if (!row) return nullptr;
    auto* details = new TForm96(owner_, database_);
    details->id = QString::number(row->id);
    details->typ = row->incoming ? QString() : QStringLiteral("-");
    details->show();
    return details;
}

bool HistoryCard::Label82Click() {
    // A command: the statement of the period read as it is now and mailed.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (database().CheckConnection() != 1) return false;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    StatementInput in;
    {
        BusyScope busy(busyWindow ? busyWindow() : nullptr);
        platform::RunEvents();
        // The filter is taken once, after the pending events have run, and used for both the query
        // and the statement's heading, so the two describe the same period.
        in.filter = filter();
        const HistoryQuery query = Create_SQL_String(db::Schema::physicalName(L("CAWithdrawal")), in.filter,
                                                     investor->login, investor->MyReferalCode);
        try {
            in.rows = LoadHistoryRows(database().CON_4, query, investor->login, state.sc.snapshot()->TR);
        } catch (const std::exception&) {
            platform::ShowError(QStringLiteral("History could not be read. Try again later"));
            return false;
        }
    }
    // Name, surname and mail address are held enciphered and are deciphered only for this
    // statement, while the login key goes into the query as stored.
    in.firstName = Decipher(investor->name);
    in.surname = Decipher(investor->Surname);
    in.dateText = QLocale().toString(in.filter.date, QLocale::ShortFormat);
    in.findText = Edit7->text();
    // A sender supplied through mailSender takes precedence over the login's own one. Without a
    // sender the result is false, although the rows have been read.
    TForm3* sender = mailSender ? mailSender() : &login::MailSender();
    if (!sender) return false;
    // The sending account lives only in this call.
    return sender->Gmail(MailAccountFrom(*state.Options.snapshot()), Decipher(investor->Mail), kStatementSubject,
                         JoinMailLines(StatementLines(in)), QString()) == TForm3::HandOff::Started;
}

} // namespace consumer_account
