/*
 * Builds a page that lists coins under a search box. A load reads the rows through a page read and
 * keeps them in coins_; loading and searching both redraw from that copy through listCoins, so a
 * search costs no database read. filtered_ starts false and is set by the first search, and from
 * then on a reload is filtered as well, by whatever text Edit1 holds when the rows are listed.
 */
#include "analytics/coin_list_page.h"

#include "core/program_state.h"
#include "platform/icons.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QListWidget>

TFrame63::TFrame63(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame631"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Cryptocurrencies"));
    auto* search = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("Find"));
    search->addWidget(Edit1, 1);
    searchPicture = platform::makePicture(QStringLiteral("ImageSearch"), QStringLiteral("Search"), this, QStringLiteral("Search"));
    clearPicture = platform::makePicture(QStringLiteral("ImageClear"), QLatin1String(platform::symbol::kClear), this, QStringLiteral("Clear"));
    search->addWidget(searchPicture);
    search->addWidget(clearPicture);
    column->addLayout(search);
    ControlList1 = new QListWidget(this);
    ControlList1->setObjectName(QStringLiteral("ControlList1"));
    column->addWidget(ControlList1, 1);
    moves = atopt::addMovePictures(this, column, ControlList1, [this] { return ctx_.connected(); });
    connect(searchPicture, &platform::ClickLabel::clicked, this, &TFrame63::Search);
    connect(clearPicture, &platform::ClickLabel::clicked, this, &TFrame63::ClearSearch);
}

void TFrame63::Load_CryptoCurrencies() {
    if (!ctx_.connected()) return;
    // Made on the first load that finds a connection, then reused by later loads.
    if (!reads_) reads_ = atopt::pageReads(this, 179, QStringLiteral("Frame631.TCoinsRead.Execute"), ctx_);
    // Read off the window thread as the page opens; the search lists from what it read.
    atopt::readForPage<QList<atopt::CoinItem>>(
        reads_, ctx_,
        [table = ctx_.S().DB.Currencies](const db::ConnectionPtr& c) { return atopt::ReadCoins(c, table); },
        [this](QList<atopt::CoinItem>& read) {
            coins_ = read;
            listCoins();
        });
}

void TFrame63::listCoins() {
    const QList<atopt::CoinItem> coins = filtered_ ? atopt::FilterCoins(coins_, Edit1->text()) : coins_;
    moves.rows->refill([&] {
        ControlList1->clear();
        for (const atopt::CoinItem& c : coins) {
            // Giving the list as parent appends the item and makes the list its owner, so no
            // addItem call follows.
            auto* item = new QListWidgetItem(c.coin + QStringLiteral("    ") + c.description, ControlList1);
            item->setSizeHint(QSize(0, 30));
        }
    });
}

void TFrame63::Search() {
    filtered_ = true;
    listCoins();
}

void TFrame63::ClearSearch() {
    // Emptying the box redraws nothing by itself, since no handler follows its text. Going through
    // Search also sets filtered_, so the list comes from FilterCoins with an empty text.
    Edit1->clear();
    Search();
}
