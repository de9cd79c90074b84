#include "funds/address_book_window.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace {
QLabel* marker(const QString& name, QWidget* parent) {
    auto* l = new platform::IconLabel(name, QString(), parent);
    l->setIcon(QString::fromLatin1(platform::symbol::kLockMarker), 18);
    l->setIconColour(platform::toggleOnColor());
    l->setToolTip(QStringLiteral("Not activated"));
    return l;
}
} // namespace

TForm158::TForm158(QWidget* parent) : platform::WindowBase(QStringLiteral("Form158"), parent) {
    setClientSize(560, 360);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Address book"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    auto* grid = new QGridLayout;
    column->addLayout(grid);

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
        grid->addWidget(t.entry.image, row, 0);
        grid->addWidget(t.entry.caption, row, 1);
        grid->addWidget(t.marker, row, 2);
        ++row;
    }
    column->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    column->addWidget(closeCommand, 0, Qt::AlignRight);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);
}

QList<TForm158::Tile> TForm158::tiles() const {
    return {{Image5, automatedTrading}, {Image11, freeTrading}, {Image33, consumerAccount},
            {Image6, regularSaving},    {Image9, swapBalance},  {Image10, depositDistribution},
            {Image8, safeBox}};
}
