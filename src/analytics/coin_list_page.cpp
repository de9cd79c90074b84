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

void TFrame63::Load_CryptoCurrencies() { listCoins(); }

void TFrame63::listCoins() {
    if (!ctx_.connected()) return;
    QList<atopt::CoinItem> coins;
    try {
        coins = atopt::ReadCoins(ctx_.D().CON_4, ctx_.S().DB.Currencies);
    } catch (const db::DbError&) {
        return;
    }
    if (filtered_) coins = atopt::FilterCoins(coins, Edit1->text());
    moves.rows->refill([&] {
        ControlList1->clear();
        for (const atopt::CoinItem& c : coins) {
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
    Edit1->clear();
    Search();
}
