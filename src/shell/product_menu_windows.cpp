/*
 * Builds three menu windows on one shared base. Each constructor fills a row of tiles through
 * addTile, keeps the returned widgets in its own members and wires their clicks to methods of the
 * hub; while no hub is set, such a click opens or activates nothing. A showing resets
 * ClosePriznak, the close command sets it to 1 and calls close(), and closeEvent then brings the
 * hub back if returnsToHub() agrees. TForm134 replaces the close command with its own, so that
 * Priznak2 can tell a plain close from one that follows the opening of a product.
 */
#include "shell/product_menu_windows.h"

#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QShowEvent>

// Integer arithmetic throughout. A hub at left 100, 400 wide, with a menu 330 wide gives 100 + 200
// - 165 = 135. A hub at left 0, 300 wide, gives 0 + 150 - 165 = -15, which becomes 0.
QPoint menuPosition(const QRect& hub, int menuWidth) {
    int left = hub.left() + hub.width() / 2 - menuWidth / 2;
    if (left <= 0) left = 0;
    return {left, hub.top()};
}

// Lays out the title, the tile row and the close entry from top to bottom. The row stays empty
// here; the derived constructors fill it afterwards, which is why row_ is kept as a member.
ProductMenuBase::ProductMenuBase(const QString& componentName, const QString& title, int width, QWidget* parent)
    : platform::WindowBase(componentName, parent) {
    setClientSize(width, 121);
    // The lambda reads ClosePriznak when it is called, not now, so it follows later changes of the
    // flag.
    setClosePredicate([this] { return ClosePriznak == 1; });
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(8, 4, 8, 4);
    Label1 = new QLabel(title, body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    column->addWidget(Label1);
    row_ = new QHBoxLayout;
    // Stretch 1 gives the spare height to the tiles, while the title and the close entry stay at
    // the edges.
    column->addLayout(row_, 1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label15"),
                                           QStringLiteral("Close"), column);
    // Connected to a named member function rather than a lambda, because TForm134 has to name this
    // exact connection to remove it.
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &ProductMenuBase::CloseCommand);
}

// Tiles stand in the row in the order of the calls. The object names passed in matter beyond this
// class: product_states.cpp finds the widgets by window and name, so a renamed widget must be
// renamed in its tables too. Names need to be unique within one window only; Image1 occurs in all
// three menus.
ProductMenuBase::Tile ProductMenuBase::addTile(const QString& image, const QString& label, const QString& caption,
                                               const QString& hint, const QString& marker, const QString& stateLabel) {
    Tile t;
    auto* tile = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    // The lock marker keeps its place beside the picture while hidden, so the
    // tiles never move; it stands close to the picture it belongs to.
    top->setSpacing(0);
    t.entry = platform::makeMenuEntry(body(), image, label, caption);
    if (!hint.isEmpty()) t.entry.image->setToolTip(hint);
    t.marker = platform::makeWarningIcon(marker, body(), QStringLiteral("Activate"),
                                         QString::fromLatin1(platform::symbol::kLockMarker));
    t.marker->setCursor(Qt::PointingHandCursor);
    top->addWidget(t.entry.image);
    top->addWidget(t.marker, 0, Qt::AlignTop);
    tile->addLayout(top);
    tile->addWidget(t.entry.caption);
    t.stateLabel = new QLabel(QStringLiteral("[disabled]"), body());
    t.stateLabel->setObjectName(stateLabel);
    // An explicit hide() is needed, since Qt would otherwise show the label together with its
    // window.
    t.stateLabel->hide();
    row_->addLayout(tile);
    return t;
}

void ProductMenuBase::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);  // logs the opening
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. It is not a new showing, so the flags and the position must survive it.
    if (e->spontaneous()) return;
    // After an earlier close the flag still holds 1; without this reset the next showing could be
    // closed by any means.
    ClosePriznak = 0;
    prepareShowing();
}

void ProductMenuBase::ToPosition1() {
    // Without a hub there is nothing to measure against, and the menu stays where it is.
    if (!hub) return;
    platform::moveVisibleTo(this, menuPosition(platform::visibleGeometry(hub), visibleGeometry(this).width()));
}

void ProductMenuBase::CloseCommand() {
    platform::logActivity(closeLog_);
    // Must come before close(), which delivers the close event at once and so needs the flag
    // already set.
    ClosePriznak = 1;
    close();
}

void ProductMenuBase::closeEvent(QCloseEvent* e) {
    // The base class goes first because it may refuse the event. The hub is called back only after
    // an accepted close; otherwise it would appear beside a menu that is still open.
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && returnsToHub() && hub) hub->ShowAgain();
}

// ---- Investment solutions ---------------------------------------------------------------

TForm132::TForm132(QWidget* parent)
    : ProductMenuBase(QStringLiteral("Form132"), QStringLiteral("Investment solutions"), 330, parent) {
    // Setting the text after the base constructor has run is early enough, as it is read only when
    // the close command is clicked.
    closeLog_ = QStringLiteral("Investment solutions toolbar - Close command");
    setOpeningLog(QStringLiteral("Investment solutions toolbar opened"));
    // The Tile is only a carrier: its pointers are copied into the public members below, and the
    // widgets themselves belong to the window body.
    Tile at = addTile(QStringLiteral("Image14"), QStringLiteral("Label21"), QStringLiteral("Automated trading"),
                      QStringLiteral("Settings"), QStringLiteral("Image1"), QStringLiteral("Label6"));
    Tile rs = addTile(QStringLiteral("Image17"), QStringLiteral("Label22"), QStringLiteral("Regular saving"),
                      QStringLiteral("Settings"), QStringLiteral("Image2"), QStringLiteral("Label5"));
    automatedTrading = at.entry;
    regularSaving = rs.entry;
    Image1 = at.marker;
    Image2 = rs.marker;
    Label6 = at.stateLabel;
    Label5 = rs.stateLabel;
    connect(automatedTrading.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Investment solutions toolbar - Automated trading command"));
        if (hub) hub->Open_AT();
    });
    connect(regularSaving.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Investment solutions toolbar - Regular savings command"));
        if (hub) hub->Open_RS();
    });
    // The marker leads to activation, whereas the caption beside it opens the product.
    connect(Image1, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Activate_AT();
    });
    connect(Image2, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Activate_RS();
    });
}

// ---- Daily solutions ------------------------------------------------------------------------

TForm133::TForm133(QWidget* parent)
    : ProductMenuBase(QStringLiteral("Form133"), QStringLiteral("Daily solutions"), 334, parent) {
    closeLog_ = QStringLiteral("Daily solutions toolbar - Close command");
    setOpeningLog(QStringLiteral("Daily solutions toolbar window opened"));
    Tile ca = addTile(QStringLiteral("Image14"), QStringLiteral("Label21"), QStringLiteral("Consumer account"),
                      QStringLiteral("Settings"), QStringLiteral("Image5"), QStringLiteral("Label17"));
    Tile ft = addTile(QStringLiteral("Image1"), QStringLiteral("Label12"), QStringLiteral("Free trading"),
                      QStringLiteral("Client Information Sheet"), QStringLiteral("Image2"), QStringLiteral("Label7"));
    // The empty hint leaves the safe box picture without a tooltip.
    Tile sf = addTile(QStringLiteral("Image3"), QStringLiteral("Label2"), QStringLiteral("Safe box"), QString(),
                      QStringLiteral("Image6"), QStringLiteral("Label4"));
    consumerAccount = ca.entry;
    freeTrading = ft.entry;
    safeBox = sf.entry;
    Image5 = ca.marker;
    Image2 = ft.marker;
    Image6 = sf.marker;
    Label17 = ca.stateLabel;
    Label7 = ft.stateLabel;
    Label4 = sf.stateLabel;
    // This icon belongs to no tile and is absent from the tables in product_states.cpp, so
    // applying a product display neither shows nor hides it.
    Image12 = platform::makeWarningIcon(QStringLiteral("Image12"), body(), QStringLiteral("Messages"));
    Image12->setCursor(Qt::PointingHandCursor);
    // In the top right corner, in a place of its own outside the layout: the
    // tiles never move for it, and the title stays centred.
    Image12->move(clientSize().width() - Image12->width() - 4, 2);
    // The title label stretches across nearly the full width and can overlap the icon; raised
    // above it, the icon stays visible and receives the clicks.
    Image12->raise();
    connect(consumerAccount.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Daily solutions toolbar - Consumer account command"));
        if (hub) hub->Open_CA();
    });
    connect(freeTrading.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Daily solutions toolbar - Free trading command"));
        if (hub) hub->Open_FT();
    });
    connect(safeBox.caption, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Open_SF();
    });
    connect(Image5, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Activate_CA();
    });
    connect(Image2, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Activate_FT();
    });
    connect(Image6, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Activate_SF();
    });
    connect(Image12, &platform::ClickLabel::clicked, this, &TForm133::Image12Click);
}

void TForm133::Image12Click() {
    if (hub) hub->ShowFeesWindow();
}

// ---- Business solutions -------------------------------------------------------------------

TForm134::TForm134(QWidget* parent)
    : ProductMenuBase(QStringLiteral("Form134"), QStringLiteral("Business solutions"), 330, parent) {
    closeLog_ = QStringLiteral("Business solutions toolbar - Close command");
    setOpeningLog(QStringLiteral("Business solutions toolbar window opened"));
    Tile sb = addTile(QStringLiteral("Image14"), QStringLiteral("Label21"), QStringLiteral("Swap balance"),
                      QStringLiteral("Settings"), QStringLiteral("Image5"), QStringLiteral("Label32"));
    Tile dd = addTile(QStringLiteral("Image17"), QStringLiteral("Label22"), QStringLiteral("Deposit distribution"),
                      QStringLiteral("Settings"), QStringLiteral("Image1"), QStringLiteral("Label2"));
    swapBalance = sb.entry;
    depositDistribution = dd.entry;
    Image5 = sb.marker;
    Image1 = dd.marker;
    Label32 = sb.stateLabel;
    Label2 = dd.stateLabel;
    // The close command first marks that the menu itself is closing.
    disconnect(closeCommand.caption, &platform::ClickLabel::clicked, this, &ProductMenuBase::CloseCommand);
    // This handler takes the place of the base one. With both connected, the base slot would run
    // first and close the menu before Priznak2 is set, so the hub would not return, and the
    // command would be logged twice.
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(closeLog_);
        // Set before close(), because closeEvent asks returnsToHub() while close() is still
        // running, and that answers true only for 2.
        Priznak2 = 2;
        ClosePriznak = 1;
        close();
    });
    connect(swapBalance.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Business solutions toolbar - Swap balance command"));
        // Set before the hub is called: should the menu be closed in the course of opening the
        // product, returnsToHub() is already false and the hub does not come back over it.
        Priznak2 = 1;
        if (hub) hub->Open_SB();
    });
    connect(depositDistribution.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Business solutions toolbar - Deposit distribution command"));
        Priznak2 = 1;
        if (hub) hub->Open_DD();
    });
    connect(Image1, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Activate_DD();
    });
    connect(Image5, &platform::ClickLabel::clicked, this, [this] {
        if (hub) hub->Activate_SB();
    });
}

