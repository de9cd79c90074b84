/*
 * Lets an investor put together a monthly savings plan, shows the bank details for paying into it,
 * and lists the fees. In the plan editor a coin from the list goes into a free slot, a change of
 * slots voids the minimum and has it read again, and Store checks slots, amount and minimum before
 * it writes. The plan last read is kept in shown_ and handed along when storing, so a successful
 * load has to come before a store. Slow reads run in WindowRead workers, and a newer read drops
 * the one on its way. The deposit panel fills the bank fields at once and the payment reference
 * once the addresses have arrived.
 */
#include "products/regular_saving_panels.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/schema.h"
#include "core/settings.h"
#include "exchange/quillmont_api.h"
#include "platform/icons.h"
#include "platform/named_waits.h"
#include "platform/seams.h"
#include "platform/table_rows.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {

QLabel* rsLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// QTableWidget gives a null item for a cell that was never set or a row out of range; both read as
// empty text here.
QString rsCell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// ---- Plan editor ---------------------------------------------------------------------------

RegularSavingPlanPanel::RegularSavingPlanPanel(ProgramState& state, db::Database& database, Mode mode, QWidget* owner)
    : QObject(owner), state_(state), database_(database), mode_(std::move(mode)) {
    // The prefix starts the object names in both parts, so two panels in one window keep their
    // names apart as long as their prefixes differ.
    const QString& p = mode_.namePrefix;
    // This part and portfolioPart are children of the owner, and neither is put into a layout
    // here: whoever creates the panel places them.
    listPart = new QWidget(owner);
    listPart->setObjectName(p + QStringLiteral("CoinListPart"));
    auto* column = new QVBoxLayout(listPart);
    column->setContentsMargins(0, 0, 0, 0);

    auto* searchRow = new QHBoxLayout;
    searchEdit = new QLineEdit(listPart);
    searchEdit->setObjectName(p + QStringLiteral("SearchEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("Currency"));
    searchRow->addWidget(searchEdit);
    searchIcon = platform::makePicture(p + QStringLiteral("SearchImage"), QStringLiteral("Search"), listPart,
                                       QStringLiteral("Search"));
    clearIcon = platform::makePicture(p + QStringLiteral("ClearImage"), platform::symbol::kClear, listPart,
                                      QStringLiteral("Clear"));
    searchRow->addWidget(searchIcon);
    searchRow->addWidget(clearIcon);
    searchRow->addStretch(1);
    firstIcon = platform::makePicture(p + QStringLiteral("FirstImage"), platform::symbol::kFirst, listPart);
    previousIcon = platform::makePicture(p + QStringLiteral("PreviousImage"), platform::symbol::kPrevious, listPart);
    nextIcon = platform::makePicture(p + QStringLiteral("NextImage"), platform::symbol::kNext, listPart);
    lastIcon = platform::makePicture(p + QStringLiteral("LastImage"), platform::symbol::kLast, listPart);
    for (QWidget* w : {firstIcon, previousIcon, nextIcon, lastIcon}) searchRow->addWidget(w);
    searchRow->addWidget(rsLabel(p + QStringLiteral("ShowLabel"), QStringLiteral("Show"), listPart));
    showAll = new QRadioButton(QStringLiteral("All"), listPart);
    showAll->setObjectName(p + QStringLiteral("RadioAll"));
    showRecommended = new QRadioButton(QStringLiteral("Recommended"), listPart);
    showRecommended->setObjectName(p + QStringLiteral("RadioRecommended"));
    showRecommended->setChecked(true);
    searchRow->addWidget(showAll);
    searchRow->addWidget(showRecommended);
    column->addLayout(searchRow);

    coinList = new QTableWidget(0, 5, listPart);
    coinList->setObjectName(p + QStringLiteral("CoinList"));
    coinList->setHorizontalHeaderLabels({QStringLiteral("Currency"), QStringLiteral("Full name"),
                                         QStringLiteral("Market notice"), QStringLiteral("Currency notice"),
                                         QStringLiteral("Status")});
    coinList->setSelectionBehavior(QAbstractItemView::SelectRows);
    coinList->setSelectionMode(QAbstractItemView::SingleSelection);
    coinList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    coinList->verticalHeader()->hide();
    // Proportional column widths depend on the width of the list, so its resize events are passed
    // to eventFilter, which works them out again.
    coinList->installEventFilter(this);
    column->addWidget(coinList, 1);
    for (int i = 0; i < 5; ++i) {
        details[i] = rsLabel(p + QStringLiteral("DetailLine%1").arg(i + 1), {}, listPart);
        column->addWidget(details[i]);
    }

    portfolioPart = new QWidget(owner);
    portfolioPart->setObjectName(p + QStringLiteral("PortfolioPart"));
    auto* grid = new QGridLayout(portfolioPart);
    for (int i = 0; i < rs::kSlotCount; ++i) {
        grid->addWidget(rsLabel(p + QStringLiteral("SlotNumber%1").arg(i + 1), QStringLiteral("#%1").arg(i + 1),
                              portfolioPart), i, 0);
        // The slot labels are themselves the portfolio: there is no second copy of the coins. A
        // slot counts as free when its text equals kEmptySlot, so code that frees a slot has to
        // write exactly that text.
        slotLabels[i] = rsLabel(p + QStringLiteral("Slot%1").arg(i + 1), QString::fromLatin1(rs::kEmptySlot), portfolioPart);
        grid->addWidget(slotLabels[i], i, 1);
        removeIcons[i] = platform::makePicture(p + QStringLiteral("RemoveSlot%1").arg(i + 1), platform::symbol::kClose,
                                               portfolioPart, QStringLiteral("Remove"));
        grid->addWidget(removeIcons[i], i, 2);
        connect(removeIcons[i], &platform::ClickLabel::clicked, this, [this, i] { Remove(i); });
    }
    auto* counterRow = new QHBoxLayout;
    counter = rsLabel(p + QStringLiteral("Counter"), QStringLiteral("0"), portfolioPart);
    counterRow->addWidget(counter);
    // The total is literal text and does not follow kSlotCount; a change of the slot count has to
    // be carried over here by hand.
    counterRow->addWidget(rsLabel(p + QStringLiteral("CounterOf"), QStringLiteral("/5"), portfolioPart));
    counterRow->addStretch(1);
    grid->addLayout(counterRow, rs::kSlotCount, 0, 1, 3);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(rsLabel(p + QStringLiteral("AmountCaption"), QStringLiteral("Amount"), portfolioPart));
    amountEdit = new QLineEdit(QStringLiteral("0"), portfolioPart);
    amountEdit->setObjectName(p + QStringLiteral("AmountEdit"));
    // Qt sends textEdited for the user's typing but not for setText, so an amount filled in from a
    // stored plan does not count as typed.
    connect(amountEdit, &QLineEdit::textEdited, this, [this] { amountTyped_ = true; });
    amountRow->addWidget(amountEdit);
    currencyLabel = rsLabel(p + QStringLiteral("CurrencyLabel"), QStringLiteral("EUR"), portfolioPart);
    amountRow->addWidget(currencyLabel);
    amountRow->addWidget(rsLabel(p + QStringLiteral("PerMonth"), QStringLiteral("/ month"), portfolioPart));
    grid->addLayout(amountRow, rs::kSlotCount + 1, 0, 1, 3);
    auto* minimumRow = new QHBoxLayout;
    minimumLabel = rsLabel(p + QStringLiteral("MinimumLabel"), QStringLiteral("0.00"), portfolioPart);
    // The label is cleared while a minimum is being read; the fixed least width keeps the caption
    // beside it from jumping to the left.
    minimumLabel->setMinimumWidth(90);
    minimumRow->addWidget(minimumLabel);
    minimumRow->addWidget(rsLabel(p + QStringLiteral("MinimalCaption"), QStringLiteral("minimal"), portfolioPart));
    minimumRow->addStretch(1);
    grid->addLayout(minimumRow, rs::kSlotCount + 2, 0, 1, 3);
    auto* addRow = new QHBoxLayout;
    addEntry = platform::makeMenuEntry(portfolioPart, p + QStringLiteral("AddImage"), p + QStringLiteral("AddLabel"),
                                       QStringLiteral("Add to portfolio"), addRow);
    addRow->addStretch(1);
    grid->addLayout(addRow, rs::kSlotCount + 3, 0, 1, 3);
    grid->setRowStretch(rs::kSlotCount + 4, 1);

    connect(addEntry.caption, &platform::ClickLabel::clicked, this, [this] { Add(); });
    connect(searchIcon, &platform::ClickLabel::clicked, this, [this] { SearchClick(); });
    connect(clearIcon, &platform::ClickLabel::clicked, this, [this] { ClearClick(); });
    connect(firstIcon, &platform::ClickLabel::clicked, this, [this] { MoveTo(0); });
    connect(previousIcon, &platform::ClickLabel::clicked, this,
            [this] { MoveTo(std::max(0, coinRows->currentRow() - 1)); });
    // The target is capped at the last row: with 8 rows, Next from row 7 gives min(7, 8) = 7 and
    // stays there. On an empty list the cap is -1, which MoveTo turns away.
    connect(nextIcon, &platform::ClickLabel::clicked, this,
            [this] { MoveTo(std::min(coinList->rowCount() - 1, coinRows->currentRow() + 1)); });
    connect(lastIcon, &platform::ClickLabel::clicked, this, [this] { MoveTo(coinList->rowCount() - 1); });
    // Another choice lists the coins again: the coin chosen stays chosen
    // while it is listed, none otherwise.
    for (QRadioButton* r : {showAll, showRecommended})
        connect(r, &QRadioButton::clicked, this, [this] {
            // The key has to be held before FormatTable, which empties the list and with it the
            // current row; PrintCoins then finds the coin again by that key.
            coinRows->holdKey();
            FormatTable();
            PrintCoins();
        });
    // The click handlers above reach coinRows through this panel at the moment of the click, so it
    // is enough that it exists before the first one.
    coinRows = platform::followCurrentRow(coinList, [this](int row, platform::RowChange) { ShowDetails(row); });
    applyWidths();
    // Minimum and plan have a worker each, because a coin added while the plan is still being read
    // starts a minimum read of its own, and neither may cancel the other by accident.
    minimumRead_ = new workers::WindowRead(listPart, {144, p + QStringLiteral("Plan.TMinimumRead.Execute")}, &database_);
    minimumRead_->setState(&state_);
    planRead_ = new workers::WindowRead(listPart, {145, p + QStringLiteral("Plan.TPlanRead.Execute")}, &database_);
    planRead_->setState(&state_);
}

namespace {

// The markets and tickers a minimum is computed from, read on any thread
// (nullopt: not read).
struct MinimumFigures {
    std::optional<TMarkets> markets;
    std::optional<TTickers> tickers;
};

// Uses an API object of its own and nothing of the panel, which is what lets MinAmount call it
// directly and the workers call it in the background. Tickers are asked for only after the markets
// were read, since a minimum needs both.
MinimumFigures readMinimumFigures() {
    MinimumFigures read;
    TQuillmontApi api;
    TMarkets markets = api.GetMarkets();
    // lastStatus tells about the latest call, so it has to be looked at before the next request
    // replaces it.
    if (api.lastStatus() != exchange::CallStatus::Ok) return read;
    read.markets = std::move(markets);
    TTickers tickers = api.GetTickers();
    if (api.lastStatus() == exchange::CallStatus::Ok) read.tickers = std::move(tickers);
    return read;
}

} // namespace

bool RegularSavingPlanPanel::eventFilter(QObject* watched, QEvent* e) {
    // The event is only observed: the base filter returns false, so the table still handles its
    // own resize.
    if (watched == coinList && e->type() == QEvent::Resize) applyWidths();
    return QObject::eventFilter(watched, e);
}

void RegularSavingPlanPanel::applyWidths() {
    if (mode_.proportionalWidths) {
        static const double f[] = {0.15, 0.25, 0.2, 0.2, 0.2};
        // The shares add up to 1. A list 815 pixels wide leaves 800, which gives 120, 200, 160,
        // 160 and 160 before fitToHeaders makes its adjustments.
        const int w = coinList->width() - 15;
        QList<int> widths;
        // A list not laid out yet can be narrower than the 15 pixels taken off, which would make a
        // width negative; the lower bound of 1 prevents that.
        for (int i = 0; i < 5; ++i) widths << std::max(1, static_cast<int>(std::lround(w * f[i])));
        platform::applyColumnWidths(coinList, platform::fitToHeaders(*coinList, widths));
    } else {
        // 500 pixels in all; the notices' headers take from the others' room.
        platform::applyColumnWidths(coinList, platform::fitToHeaders(*coinList, {80, 120, 100, 100, 100}));
    }
}

void RegularSavingPlanPanel::FormatTable() {
    // Emptying goes through coinRows, not straight to the table, so that the loss of the rows is
    // not taken for the investor choosing another coin.
    coinRows->reload([this] {
        coinList->setRowCount(0);
        applyWidths();
    });
    // With the search text gone, a PrintCoins that follows lists the coins unfiltered.
    searchEdit->clear();
}

void RegularSavingPlanPanel::PrintCoins() {
    // Offline, the rows already listed stay as they are.
    if (database_.CheckConnection() != 1) return;
    const QString tr = state_.sc.snapshot()->TR;
    const QString bank = Decipher(state_.Investor.snapshot()->BankCurrency).toUpper();
    QString c11, c12;
    // Recommended narrows the query by the investor's bank currency: EUR fills c11, USD fills c12.
    // With another bank currency both stay empty, and the query is the same one that All makes.
    if (showRecommended->isChecked()) {
        if (bank == QLatin1StringView("EUR")) c11 = tr;
        else if (bank == QLatin1StringView("USD")) c12 = tr;
    }
    const TDBMarketSubList markets = refresh::GetDBMarkets(state_, {}, QStringLiteral("BTC"), {}, c11, c12);
    // Where the mode filters, the text may stand anywhere in the currency and case is ignored:
    // "tc" keeps both BTC and LTC. Otherwise the search text plays no part in the listing.
    const QString search = mode_.searchFilters ? searchEdit->text().trimmed() : QString();
    QList<RDBMarket> listed;
    for (const RDBMarket& m : markets)
        if (search.isEmpty() || m.c2.contains(search, Qt::CaseInsensitive)) listed.append(m);
    // When nothing matches, the list is not refilled: rows from an earlier listing remain, and
    // after FormatTable it stays empty.
    if (listed.isEmpty()) return;
    // The details show the coin current once the list is filled: the first
    // at the plan's load, else the coin chosen before while it is listed
    // (none when it is not: "Add to portfolio" then asks for one).
    coinRows->refill([&] {
        coinList->setRowCount(0);
        for (const RDBMarket& m : listed) {
            const int row = coinList->rowCount();
            coinList->insertRow(row);
            // The order has to match the header labels set in the constructor. ShowDetails,
            // SearchClick and Add read cells by position, so a moved column has to be changed
            // there too.
            const QStringList cells{m.c2, m.c6, m.c8, m.c9, m.c5};
            for (int c = 0; c < cells.size(); ++c) coinList->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
    });
}

void RegularSavingPlanPanel::SearchClick() {
    // The mode decides what a search does: either list again with the text as a filter, or keep
    // the rows and move to the matching coin.
    if (mode_.searchFilters) {
        PrintCoins();
        return;
    }
    const QString text = searchEdit->text().trimmed();
    // Here the whole currency has to match, apart from case. The loop runs to the end, so of
    // several equal rows the last one is chosen; without a match the selection stays where it is.
    int found = -1;
    for (int row = 0; row < coinList->rowCount(); ++row)
        if (rsCell(coinList, row, 0).compare(text, Qt::CaseInsensitive) == 0) found = row;
    if (found >= 0) MoveTo(found);
}

void RegularSavingPlanPanel::ClearClick() {
    searchEdit->clear();
    // Without filtering, the search never shortened the list, so clearing the text leaves nothing
    // to list again.
    if (mode_.searchFilters) PrintCoins();
}

void RegularSavingPlanPanel::MoveTo(int row) {
    // Callers pass computed rows unchecked, among them -1 for the last row of an empty list; such
    // a row changes nothing.
    if (row < 0 || row >= coinList->rowCount()) return;
    coinRows->select(row);
}

void RegularSavingPlanPanel::ShowDetails(int row) {
    if (row < 0 || row >= coinList->rowCount()) {
        for (QLabel* d : details) d->clear();  // no coin selected
        return;
    }
    details[0]->setText(QStringLiteral("Currency : ") + rsCell(coinList, row, 0));
    details[1]->setText(QStringLiteral("Full name : ") + rsCell(coinList, row, 1));
    // The lines have an order of their own: Status, the last column, comes third, and the currency
    // notice stands before the market notice.
    details[2]->setText(QStringLiteral("Status : ") + rsCell(coinList, row, 4));
    details[3]->setText(QStringLiteral("Currency notice : ") + rsCell(coinList, row, 3));
    details[4]->setText(QStringLiteral("Market notice : ") + rsCell(coinList, row, 2));
}

void RegularSavingPlanPanel::Add() {
    const int row = coinRows->currentRow();
    if (row < 0 || row >= coinList->rowCount()) {
        platform::ShowInfo(QStringLiteral("Select cryptocurrency You want to add"));
        return;
    }
    // The first free slot from the top takes the coin, so a gap left by Remove is filled before
    // the slots below it. With every slot taken the loop ends without a change, and no minimum is
    // read.
    for (QLabel* slot : slotLabels) {
        if (slot->text() != QLatin1StringView(rs::kEmptySlot)) continue;
        slot->setText(rsCell(coinList, row, 0));
        // Marks the slots as the investor's own choice, so that a plan still being read by
        // LoadPlanLater does not replace them when it arrives.
        coinsChosen_ = true;
        counter->setText(QString::number(count()));
        MinAmountLater();
        return;
    }
}

void RegularSavingPlanPanel::Remove(int slot) {
    if (slot < 0 || slot >= rs::kSlotCount) return;
    // A slot that is already empty ends here, so a needless click neither marks the coins as
    // chosen nor starts another minimum read.
    if (slotLabels[slot]->text() == QLatin1StringView(rs::kEmptySlot)) return;
    // The slots below do not move up; the gap stays until Add fills it.
    slotLabels[slot]->setText(QString::fromLatin1(rs::kEmptySlot));
    coinsChosen_ = true;
    counter->setText(QString::number(count()));
    MinAmountLater();
}

void RegularSavingPlanPanel::MinAmount() {
    minimumRead_->drop();  // this minimum is newer than one read on its way
    // Reads on the calling thread and blocks until the exchange has answered or failed, so the
    // minimum is settled on return. Store relies on that; Add and Remove take MinAmountLater to
    // keep the window responsive.
    const MinimumFigures read = readMinimumFigures();
    showMinimum(read.markets, read.tickers);
}

void RegularSavingPlanPanel::MinAmountLater() {
    // Nothing of the portfolio before stays as its minimum, and none is
    // available to store by until the answer.
    minimum_.reset();
    minimumLabel->clear();
    // The reading function captures nothing of the panel, since it runs beside the window. Slots
    // and currency are taken in showMinimum, when the answer comes, so the minimum is for the
    // portfolio then on screen.
    minimumRead_->start<MinimumFigures>([] { return readMinimumFigures(); },
                                        [this](MinimumFigures& read) { showMinimum(read.markets, read.tickers); });
}

void RegularSavingPlanPanel::showMinimum(const std::optional<TMarkets>& markets, const std::optional<TTickers>& tickers) {
    // One missing figure is enough to leave minimum_ empty. Store judges by minimum_, while the
    // label only displays it, so an unreadable exchange leads to "unavailable" and not to a
    // minimum of zero.
    minimum_ = markets && tickers ? rs::MinimumAmount(portfolio(), currencyLabel->text(), *markets, *tickers, mode_.factor)
                                  : std::nullopt;
    minimumLabel->setText(minimum_ ? FloatToStr(*minimum_) : QStringLiteral("unavailable"));
}

void RegularSavingPlanPanel::Reset() {
    // Setting the button from code does not send clicked, so the handler that lists the coins
    // stays quiet and the list is filled just once, by the calls at the end. The slots and shown_
    // are left alone; loading a plan replaces them.
    showRecommended->setChecked(true);
    counter->setText(QStringLiteral("0"));
    minimumLabel->setText(QStringLiteral("0.00"));
    minimum_.reset();  // unavailable until computed: a plan is never checked against the shown 0.00
    amountEdit->setText(QStringLiteral("0"));
    FormatTable();
    PrintCoins();
}

bool RegularSavingPlanPanel::LoadPlan(bool takeCurrency) {
    // Remembered before the first return, so that Store can repeat the load with the same choice
    // about the currency even when this one fails.
    takeCurrency_ = takeCurrency;
    if (database_.CheckConnection() != 1) return false;
    planRead_->drop();  // this plan is newer than one read on its way
    std::optional<rs::Plan> plan;
    try {
        plan = rs::LoadPlan(database_.CON_4, db::Schema::physicalName(QStringLiteral("Investors")),
                            state_.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        // After a failed read no plan counts as shown, and Store writes nothing until a load has
        // succeeded.
        shown_.reset();
        for (QLabel* slot : slotLabels) slot->setText(QString::fromLatin1(rs::kEmptySlot));
        return false;
    }
    // The result true means that the read raised no database error; whether a plan came with it
    // can be seen from shown_.
    showPlan(plan, takeCurrency);
    return true;
}

void RegularSavingPlanPanel::LoadPlanLater(bool takeCurrency) {
    takeCurrency_ = takeCurrency;
    if (database_.CheckConnection() != 1) return;  // offline: the portfolio unchanged
    // No plan is shown to store over, and no minimum, until the answer.
    amountTyped_ = false;
    // The marks for typed amount and chosen coins start afresh with this read: from here on they
    // record what the investor enters while it is under way.
    coinsChosen_ = false;
    shown_.reset();
    for (QLabel* slot : slotLabels) slot->setText(QString::fromLatin1(rs::kEmptySlot));
    counter->setText(QString::number(count()));
    minimum_.reset();
    minimumLabel->clear();
    // A minimum still on its way belongs to the slots just emptied; arriving late, it would be
    // shown as the minimum of the new plan.
    minimumRead_->drop();
    struct PlanRead {
        bool ok = false;
        std::optional<rs::Plan> plan;
        MinimumFigures figures;
    };
    // The reading function gets this pointer and copies of the table name and login, not the
    // panel, so it touches no widget. The database object has to outlive the read.
    db::Database* database = &database_;
    const QString table = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString login = state_.Investor.snapshot()->login;
    planRead_->start<PlanRead>(
        [database, table, login] {
            PlanRead read;
            try {
                // The read opens a connection of its own and does not share CON_4, which LoadPlan
                // uses on the window's side. Without a connection, ok stays false and the empty
                // portfolio remains.
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return read;
                read.plan = rs::LoadPlan(c, table, login);
                c->close();
                read.ok = true;
            } catch (const db::DbError&) {
                return read;
            }
            // Read in the same run so that plan and minimum appear together. A failure here does
            // not spoil the plan: ok is already true, and only the minimum becomes unavailable.
            read.figures = readMinimumFigures();
            return read;
        },
        [this, takeCurrency](PlanRead& read) {
            if (!read.ok) return;  // the portfolio stays empty: nothing read to store over
            // The investor's entries made while the plan was read stay over it.
            const rs::Slots chosen = portfolio();
            // Slots and amount have to be taken before showPlan, which overwrites both.
            const QString typed = amountEdit->text();
            showPlan(read.plan, takeCurrency);
            // The chosen slots go back as a set, the empty ones included. If the stored plan holds
            // five coins and the investor added one meanwhile, the form shows that single coin and
            // a counter of 1, while shown_ still holds the stored plan for Store.
            if (coinsChosen_) {
                for (int i = 0; i < rs::kSlotCount; ++i) slotLabels[i]->setText(chosen[i]);
                counter->setText(QString::number(count()));
            }
            if (amountTyped_) amountEdit->setText(typed);
            // Comes last because it works from the slots and the currency as they finally stand,
            // with the investor's entries put back.
            showMinimum(read.figures.markets, read.figures.tickers);
        });
}

void RegularSavingPlanPanel::showPlan(const std::optional<rs::Plan>& plan, bool takeCurrency) {
    shown_.reset();
    // Slots are emptied first, as a plan with fewer coins fills only some of them and would
    // otherwise leave coins of the previous one between its own.
    for (QLabel* slot : slotLabels) slot->setText(QString::fromLatin1(rs::kEmptySlot));
    if (plan) {
        for (int i = 0; i < rs::kSlotCount; ++i)
            if (!plan->coins[i].isEmpty()) slotLabels[i]->setText(plan->coins[i]);
        // The currency label keeps its text when the caller did not ask for the plan's currency or
        // the plan names none; in the same way, a plan without an amount leaves the amount field
        // alone.
        if (takeCurrency && !plan->currency.isEmpty()) currencyLabel->setText(plan->currency);
        if (plan->amount) amountEdit->setText(FloatToStr(*plan->amount));
    }
    // Kept as read, before any entry of the investor is laid over it; with no plan it stays empty,
    // and Store then refuses to write.
    shown_ = plan;
    counter->setText(QString::number(count()));
}

rs::Slots RegularSavingPlanPanel::portfolio() const {
    rs::Slots s;
    // A free slot is returned as the kEmptySlot text, not as an empty string; code that takes
    // these slots has to tell free ones by that text.
    for (int i = 0; i < rs::kSlotCount; ++i) s[i] = slotLabels[i]->text();
    return s;
}

int RegularSavingPlanPanel::count() const { return rs::FilledSlots(portfolio()); }

Decimal RegularSavingPlanPanel::amount() const {
    // Text that is no number gives a default Decimal and not an exception, so a typing error
    // reaches Store as an amount to be judged.
    try {
        return MyStrToFloat(amountEdit->text());
    } catch (const std::exception&) {
        return Decimal();
    }
}

bool RegularSavingPlanPanel::Store() {
    // Coins and amount are taken once at the start, so that what is checked is also what is
    // written, copied to the investor and kept in shown_.
    const rs::Slots coins = portfolio();
    const Decimal value = amount();
    // A minimum still on its way (a coin just added or removed) is read now:
    // the command decides by it.
    if (!minimum_ && minimumRead_->busy() && rs::FilledSlots(coins) == rs::kSlotCount) MinAmount();
    switch (rs::ValidatePlan(coins, value, minimum_)) {
    case rs::PlanVerdict::NotFiveCoins:
        platform::ShowInfo(QStringLiteral("Please, select 5 cryptocurrencies"));
        return false;
    case rs::PlanVerdict::MinimumUnavailable:
        platform::ShowError(QStringLiteral("The minimal monthly amount is not available. Try again later"));
        return false;
    case rs::PlanVerdict::AmountTooLow:
        platform::ShowError(QStringLiteral("Monthly amount is low"));
        return false;
    case rs::PlanVerdict::Valid:
        break;
    }
    const QString currency = currencyLabel->text();
    if (!shown_) {
        // No stored plan was read for this form: nothing is written over one
        // it never showed. The plan is read again (and shown) for the next try.
        if (database_.CheckConnection() != 1) {
            platform::ShowError(QStringLiteral("Internet connection failed. The plan was not stored"));
            return false;
        }
        platform::ShowError(kPlanNotRead);
        // Loading replaces the slots with the stored plan, and the amount too if it has one, so
        // the investor sees what is there before trying again. The load cleared nothing of the
        // minimum, hence the new reading right after it.
        if (LoadPlan(takeCurrency_)) MinAmount();
        return false;
    }
    // The plan last shown goes along with the new one. On the answer Changed, the plan is loaded
    // again, so that the next try starts from what is stored now.
    const rs::StoreStatus status = rs::StorePlan(database_, db::Schema::physicalName(QStringLiteral("Investors")),
                                                 state_.Investor.snapshot()->login, *shown_, coins, currency, value);
    switch (status) {
    case rs::StoreStatus::Stored:
        // The investor data in memory follows only after the database has taken the plan; on the
        // other answers it keeps the old plan.
        state_.Investor.update([&](RInvestor& i) { rs::ApplyPlan(i, coins, currency, value); });
        shown_ = rs::PlanAsWritten(coins, currency, value);  // the form shows the plan stored now
        return true;
    case rs::StoreStatus::Changed:
        platform::ShowError(kPlanChanged);
        if (LoadPlan(takeCurrency_)) MinAmount();
        return false;
    case rs::StoreStatus::NoConnection:
        platform::ShowError(QStringLiteral("Internet connection failed. The plan was not stored"));
        return false;
    case rs::StoreStatus::Failed:
        platform::ShowError(QStringLiteral("Database error. The plan was not stored"));
        return false;
    }
    // Each status above returns by itself; a value outside the list counts as not stored.
    return false;
}

// ---- Deposit instructions ------------------------------------------------------------------

RegularSavingDepositPanel::RegularSavingDepositPanel(Mode mode, QWidget* parent) : QWidget(parent), mode_(std::move(mode)) {
    const QString& p = mode_.namePrefix;
    setObjectName(p + QStringLiteral("DepositInstructions"));
    auto* column = new QVBoxLayout(this);
    notAllowedLabel = rsLabel(p + QStringLiteral("NotAllowedLabel"), QStringLiteral("Fiat deposit is not allowed at this time"), this);
    incompleteLabel = rsLabel(p + QStringLiteral("IncompleteLabel"), mode_.incompleteText, this);
    column->addWidget(notAllowedLabel);
    column->addWidget(incompleteLabel);
    details = new QWidget(this);
    details->setObjectName(p + QStringLiteral("TransferDetails"));
    auto* grid = new QGridLayout(details);
    int row = 0;
    grid->addWidget(rsLabel(p + QStringLiteral("FromCaption"), QStringLiteral("FROM"), details), row++, 0, 1, 4);
    fromIban = rsLabel(p + QStringLiteral("FromIban"), {}, details);
    fromSwift = rsLabel(p + QStringLiteral("FromSwift"), {}, details);
    fromCurrency = rsLabel(p + QStringLiteral("FromCurrency"), {}, details);
    for (QLabel* l : {fromIban, fromSwift, fromCurrency}) grid->addWidget(l, row++, 0, 1, 4);
    grid->addWidget(rsLabel(p + QStringLiteral("ToCaption"), QStringLiteral("DEPOSIT TO"), details), row++, 0, 1, 4);
    const QStringList captions{QStringLiteral("IBAN"), QStringLiteral("SWIFT CODE"), QStringLiteral("MESSAGE")};
    const QStringList names{QStringLiteral("Iban"), QStringLiteral("Swift"), QStringLiteral("Message")};
    // Pointers to the member pointers let one loop create the three fields. Their order, IBAN,
    // SWIFT, message, is also the index that Copy, its log texts, the copy icons and the marks go
    // by.
    std::array<platform::ReadOnlyText**, 3> edits{&ibanEdit, &swiftEdit, &messageEdit};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(rsLabel(p + names[i] + QStringLiteral("Caption"), captions[i], details), row, 0);
        *edits[i] = new platform::ReadOnlyText(p + names[i] + QStringLiteral("Edit"), details);
        grid->addWidget(*edits[i], row, 1);
        copyIcons[i] = platform::makePicture(p + QStringLiteral("Copy") + names[i], platform::symbol::kCopy, details,
                                             QStringLiteral("Copy to clipboard"));
        platform::keepPlaceWhenHidden(copyIcons[i]);  // hidden while its field is empty
        grid->addWidget(copyIcons[i], row, 2);
        copyMarks[i] = new platform::IconLabel(p + QStringLiteral("Copied") + names[i], {}, details);
        copyMarks[i]->setIcon(QString::fromLatin1(platform::symbol::kConfirmed));
        copyMarks[i]->hide();
        grid->addWidget(copyMarks[i], row, 3);
        connect(copyIcons[i], &platform::ClickLabel::clicked, this, [this, i] { Copy(i); });
        ++row;
    }
    helpIcon = platform::makePicture(p + QStringLiteral("MessageHelp"), platform::symbol::kHelp, details,
                                     QStringLiteral("Message"));
    // The fields take grid rows 5, 6 and 7 and the loop leaves row at 8, so row - 1 puts the help
    // picture beside the message, the field it explains.
    grid->addWidget(helpIcon, row - 1, 4);
    connect(helpIcon, &platform::ClickLabel::clicked, this, [] {
        platform::ShowInfo(QStringLiteral("Without a message, it is not possible to credit your account"));
    });
    addressMissing = rsLabel(p + QStringLiteral("AddressMissing"), kAddressMissing, details);
    addressMissing->hide();
    grid->addWidget(addressMissing, row++, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    column->addWidget(details);
    column->addStretch(1);
    // Neither notice applies until fillDetails has looked at the investor's data and decides which
    // one to show.
    notAllowedLabel->hide();
    incompleteLabel->hide();
    addressRead_ = new workers::WindowRead(this, {146, p + QStringLiteral("DepositInstructions.TFillRead.Execute")});
    // Repeats the address read at an interval of 5000 as long as the last one failed. The
    // condition also asks for filledState_, because both functions after it dereference that
    // pointer and it is set only by a first fill.
    followTimer = workers::readAgainWhileShown<TAddresses>(
        this, {116, p + QStringLiteral("DepositInstructions.TAddressRead.Execute")}, QStringLiteral("FollowTimer"), 5000,
        [this] { return addressUnread_ && filledState_; },
        [this] {
            const auto investor = filledState_->Investor.snapshot();
            // Prefix and keys are copied into the reading function, so it needs neither the panel
            // nor the snapshot while it runs.
            return std::function<std::optional<TAddresses>()>(
                [prefix = investor->prefix, ak = investor->AK_RS_ROnly, sc = investor->SC_RS_ROnly] {
                    return ReadAddressesWhole(prefix, ak, sc);
                });
        },
        [this](TAddresses& addresses) {
            // The addresses the follower read: nothing read again here.
            Fill(*filledState_, filledCurrency_, &addresses);
        });
}

void RegularSavingDepositPanel::FillFrom(const RInvestor& investor) {
    // Bank details are stored enciphered and deciphered only for display. These labels describe
    // the investor's own account; Fill does not set them, so this has to be called as well.
    fromIban->setText(QStringLiteral("My IBAN ") + Decipher(investor.BankIBAN));
    fromSwift->setText(mode_.swiftPrefix + Decipher(investor.BankSWIFTCODE));
    fromCurrency->setText(QStringLiteral("Currency ") + Decipher(investor.BankCurrency));
}

bool RegularSavingDepositPanel::fillDetails(const ProgramState& state, const QString& accountCurrency) {
    // Only the address is kept, for the follow timer to fill again later; the state therefore has
    // to outlive this panel.
    filledState_ = &state;
    filledCurrency_ = accountCurrency;
    // Keeps the follow timer from repeating an earlier failure; showReference sets the mark again
    // if this fill's own read fails.
    addressUnread_ = false;
    if (addressRead_) addressRead_->drop();  // the reference of an earlier fill is not this one's
    const auto investor = state.Investor.snapshot();
    // Without the key for reading addresses there is nothing to look up: the notice takes the
    // place of the details, and false tells the caller not to start a read.
    if (investor->AK_RS_ROnly.isEmpty()) {
        incompleteLabel->show();
        notAllowedLabel->hide();
        details->hide();
        return false;
    }
    incompleteLabel->hide();
    // The flag is stored enciphered, so it is compared with "true" enciphered in the same way. Any
    // other content counts as not allowed.
    const bool allowed = investor->CanFIATDeposit == Encipher(QStringLiteral("true"));
    notAllowedLabel->setVisible(!allowed);
    // When deposits are not allowed the details are only hidden: the fields are still filled, and
    // the result is still true.
    details->setVisible(allowed);
    ibanEdit->clear();
    swiftEdit->clear();
    messageEdit->clear();
    const rs::ReceivingAccount account = rs::ReceivingAccountFor(accountCurrency, *state.Options.snapshot());
    ibanEdit->setText(account.iban);
    swiftEdit->setText(account.swift);
    addressMissing->hide();
    for (platform::IconLabel* mark : copyMarks) mark->hide();
    // A field with nothing in it (no reference formed yet) has nothing to copy.
    const std::array<platform::ReadOnlyText*, 3> fields{ibanEdit, swiftEdit, messageEdit};
    // The message was cleared just above, so its copy command is hidden at this point until
    // showReference brings a reference.
    for (int i = 0; i < 3; ++i) copyIcons[i]->setVisible(!fields[i]->text().isEmpty());
    return true;
}

void RegularSavingDepositPanel::Fill(const ProgramState& state, const QString& accountCurrency,
                                     const TAddresses* readAddresses) {
    if (!fillDetails(state, accountCurrency)) return;
    // The follow timer passes addresses it has already read. Without them the next lines read on
    // the calling thread and block until the answer.
    if (readAddresses) return showReference(state, *readAddresses);
    const auto investor = state.Investor.snapshot();
    showReference(state, ReadAddressesWhole(investor->prefix, investor->AK_RS_ROnly, investor->SC_RS_ROnly));
}

void RegularSavingDepositPanel::FillLater(ProgramState& state, const QString& accountCurrency) {
    if (!fillDetails(state, accountCurrency)) return;
    const auto investor = state.Investor.snapshot();
    // The database is optional for this panel; the read is given one only if it was set.
    if (database) addressRead_->setDatabase(database);
    addressRead_->setState(&state);
    addressRead_->start<std::optional<TAddresses>>(
        [prefix = investor->prefix, ak = investor->AK_RS_ROnly, sc = investor->SC_RS_ROnly] {
            return ReadAddressesWhole(prefix, ak, sc);
        },
        [this, &state](std::optional<TAddresses>& addresses) { showReference(state, addresses); });
}

void RegularSavingDepositPanel::showReference(const ProgramState& state, const std::optional<TAddresses>& addresses) {
    const auto investor = state.Investor.snapshot();
    const QString bank = Decipher(investor->BankCurrency);
    const bool read = addresses.has_value();
    // A failed read sets the mark that keeps the follow timer asking. A list that was read but
    // holds no address clears it, since asking again at once is of no use.
    addressUnread_ = !read;
    // An address list the exchange did not give is no account without an
    // address: no reference, and the notice says it could not be read.
    const auto reference =
        read ? rs::DepositReference(Decipher(investor->login), bank, addresses->GetAddress(bank).cryptoAddress)
             : std::nullopt;
    messageEdit->clear();
    if (reference) messageEdit->setText(*reference);
    addressMissing->setText(read ? kAddressMissing : kAddressNotRead);
    addressMissing->setVisible(!reference);
    // Index 2 is the message. Its mark spoke of the reference copied before, which may not be the
    // one shown now.
    copyMarks[2]->hide();
    copyIcons[2]->setVisible(!messageEdit->text().isEmpty());
}

void RegularSavingDepositPanel::Copy(int field) {
    static const char* const logs[] = {"Regular savings - Copy IBAN to clipboard command",
                                       "Regular savings - Copy SWIFT to clipboard command",
                                       "Regular savings - Copy Message to clipboard command"};
    // The index is used on arrays of three entries, so it is checked before the first access.
    if (field < 0 || field > 2) return;
    // Its gates are read again as it acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (platform::RefusedBy(gate)) return;
    const std::array<platform::ReadOnlyText*, 3> edits{ibanEdit, swiftEdit, messageEdit};
    if (edits[field]->text().isEmpty()) return;  // nothing shown, nothing copied (its command is hidden)
    if (QClipboard* c = QApplication::clipboard()) c->setText(edits[field]->text());
    // The clipboard holds one text at a time, so the mark moves to the field copied last and the
    // other two lose theirs.
    for (int i = 0; i < 3; ++i) copyMarks[i]->setVisible(i == field);
    if (mode_.logCopies) platform::logActivity(QString::fromLatin1(logs[field]));
}

// ---- Fees ----------------------------------------------------------------------------------

void RegularSavingFees::build(QWidget* parent, const QString& p) {
    // The labels are children of the given parent, which deletes them. build has to run before
    // fill, which writes through the pointers set here; three labels stay empty until then.
    auto* column = new QVBoxLayout(parent);
    deposit = rsLabel(p + QStringLiteral("DepositFee"), {}, parent);
    withdrawal = rsLabel(p + QStringLiteral("WithdrawalFee"), {}, parent);
    period = rsLabel(p + QStringLiteral("MinimalPeriod"), {}, parent);
    blockchain = rsLabel(p + QStringLiteral("BlockchainFees"), QStringLiteral("Quillmont does not respond for blockchain fees"),
                       parent);
    for (QLabel* l : {deposit, withdrawal, period, blockchain}) column->addWidget(l);
    column->addStretch(1);
}

void RegularSavingFees::fill(const ROptions& o) {
    // The options hold the figures enciphered, and they are shown as deciphered, without rounding:
    // a stored 1.5 ends in "1.5 % from deposited amount". The blockchain notice is fixed text and
    // is not touched here.
    deposit->setText(QStringLiteral("Quillmont deposit fee : ") + Decipher(o.RS_Deposit_Fee) +
                     QStringLiteral(" % from deposited amount"));
    withdrawal->setText(QStringLiteral("Quillmont withdrawal fee : ") + Decipher(o.RS_Withdrawal_Fee) +
                        QStringLiteral(" % from withdrawal amount"));
    period->setText(QStringLiteral("Minimal withdrawal period ") + Decipher(o.RS_MinWithdrawalPeriod) +
                    QStringLiteral(" month"));
}
