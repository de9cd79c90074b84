#pragma once
// The three product menus the hub shows in its place: Investment solutions
// (TForm132), Daily solutions (TForm133) and Business solutions (TForm134).
// Each product has an entry (icon and caption) that opens it through the
// hub, a lock marker that starts its activation through the hub, and a
// hidden state label ("enabled"/"disabled") that the hub fills and reads.
// The menus hold no rules of their own.
#include "platform/link.h"
#include "platform/window_base.h"

#include <QPointer>

class TForm73;

// The placement of a menu over the hub: the hub's top; centred on the hub,
// or 0 when that would not be positive (integer halves).
QPoint menuPosition(const QRect& hub, int menuWidth);

class ProductMenuBase : public platform::WindowBase {
    Q_OBJECT
public:
    ProductMenuBase(const QString& componentName, const QString& title, int width, QWidget* parent);

    // The window closes only while this is 1 (its own "Close" sets it).
    int ClosePriznak = 0;
    platform::Link<QPointer<TForm73>> hub{this, "hub"};
    QLabel* Label1 = nullptr;                 // title
    platform::MenuEntry closeCommand;         // Image7 / Label15 "Close"

    // Places the menu over the hub.
    void ToPosition1();
    // "Close": logs, sets ClosePriznak and closes.
    void CloseCommand();

protected:
    // Adds a product tile: entry (icon + caption), lock marker, hidden state label.
    struct Tile {
        platform::MenuEntry entry;
        platform::ClickLabel* marker = nullptr;
        QLabel* stateLabel = nullptr;
    };
    Tile addTile(const QString& image, const QString& label, const QString& caption, const QString& hint,
                 const QString& marker, const QString& stateLabel);
    void closeEvent(QCloseEvent* e) override;
    // Every showing (after the opening log): ClosePriznak 0, then prepareShowing().
    void showEvent(QShowEvent* e) override;
    // What a showing does besides: places the menu over the hub.
    virtual void prepareShowing() { ToPosition1(); }
    // Whether closing brings the hub back.
    virtual bool returnsToHub() const { return true; }
    QString closeLog_;
    QBoxLayout* row_ = nullptr;
};

class TForm132 : public ProductMenuBase {
    Q_OBJECT
public:
    explicit TForm132(QWidget* parent = nullptr);
    platform::MenuEntry automatedTrading;  // Image14 / Label21
    platform::MenuEntry regularSaving;     // Image17 / Label22
    platform::ClickLabel* Image1 = nullptr;  // AT lock marker
    platform::ClickLabel* Image2 = nullptr;  // RS lock marker
    QLabel* Label6 = nullptr;  // AT state
    QLabel* Label5 = nullptr;  // RS state
};

class TForm133 : public ProductMenuBase {
    Q_OBJECT
public:
    explicit TForm133(QWidget* parent = nullptr);
    platform::MenuEntry consumerAccount;  // Image14 / Label21
    platform::MenuEntry freeTrading;      // Image1 / Label12
    platform::MenuEntry safeBox;          // Image3 / Label2
    platform::ClickLabel* Image5 = nullptr;  // CA lock marker
    platform::ClickLabel* Image2 = nullptr;  // FT lock marker
    platform::ClickLabel* Image6 = nullptr;  // SF lock marker
    QLabel* Label17 = nullptr;  // CA state
    QLabel* Label7 = nullptr;   // FT state
    QLabel* Label4 = nullptr;   // SF state
    // The monthly-fee warning (hint "Messages"): opens the fees window.
    platform::ClickLabel* Image12 = nullptr;
    void Image12Click();
};

class TForm134 : public ProductMenuBase {
    Q_OBJECT
public:
    explicit TForm134(QWidget* parent = nullptr);
    platform::MenuEntry swapBalance;          // Image14 / Label21
    platform::MenuEntry depositDistribution;  // Image17 / Label22
    platform::ClickLabel* Image5 = nullptr;   // SB lock marker
    platform::ClickLabel* Image1 = nullptr;   // DD lock marker
    QLabel* Label32 = nullptr;  // SB state
    QLabel* Label2 = nullptr;   // DD state
    // 0 just shown, 1 a product was opened from it, 2 closed by its "Close".
    int Priznak2 = 0;
protected:
    // A showing starts over (Priznak2 0) and keeps the menu where it is.
    void prepareShowing() override { Priznak2 = 0; }
    bool returnsToHub() const override { return Priznak2 == 2; }
};
