#pragma once
// The order ticket: side, order type and time in force, the amount with its
// mode and percentages, the order quantity and the TRADE command. The
// free-trading window's "Buy - Sell" card is the full ticket; the quick-trade
// frame uses its trimmed form (market orders only, one TRADE rule, its own
// control names and looks). The state is kept in fields and shown by colour:
// the chosen side, type, option and percentage are yellow.
//
// The rules are in trading/ticket_rules.h; what the ticket needs of its
// owner (prices, balances, the TRADE command) comes through the hooks below.
#include "core/numeric.h"
#include "core/share_choice.h"
#include "platform/balance_moves.h"
#include "platform/window_base.h"
#include "trading/ticket_rules.h"

#include <QFrame>
#include <QLineEdit>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;

// An amount entry: an exact Decimal shown with 8 decimals, never negative
// (a negative value becomes 0). The box takes digits, one decimal separator
// and a leading minus; every keystroke changes the value (a text that is not
// a number yet, such as "" or "-", counts as 0), so a command run without
// Enter reads what is typed. When the editing ends the text shows the value
// with 8 decimals.
class DecimalBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DecimalBox(const QString& componentName, QWidget* parent = nullptr);
    Decimal value() const { return value_; }
    // Sets and shows the value; emits valueChanged when it differs.
    void setValue(const Decimal& v);
signals:
    void valueChanged();
    // The investor typed into the box (a key, a paste, a cut): the value is
    // his own amount (valueChanged follows when it differs).
    void typed();
private:
    void takeTyped(const QString& text);
    void finishTyping();
    Decimal value_;
};

class OrderTicket : public QFrame {
    Q_OBJECT
public:
    enum class Kind { FreeTrading, QuickTrade };
    using Side = trading::ticket::Side;
    using OrderType = trading::ticket::OrderType;
    using AmountMode = trading::ticket::AmountMode;

    explicit OrderTicket(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }

    // ---- State -----------------------------------------------------------------
    Side side() const { return side_; }
    OrderType orderType() const { return type_; }
    AmountMode mode() const { return mode_; }
    // The highlighted percentage control: 25, 50, 75, 100, 0 for the custom
    // box, -1 for none. It is lit while the investor's choice of a share
    // stands (core/share_choice.h): the amount is that share of the balance
    // held now, worked out again at every click of it, every newer read of
    // the balance and the answer of a read a click waited for; an amount
    // typed, an order, the percentages hidden and another market end it.
    int percentChoice() const { return percentChoice_; }
    // The choice of a share that stands (nullopt: none), and whether it
    // waits for its balance to be read.
    const std::optional<ShareChoice::Choice>& shareChosen() const { return share_.chosen(); }
    bool shareWaiting() const { return share_.waiting(); }
    int percentage() const;
    QString TimeInForce;
    // The market the ticket shows (trading::ticket::TicketMarket): every
    // order, percentage, unit caption and price is taken from it. A new
    // market (another symbol) starts anew: no prices or balances of the one
    // before (its limit price included), the unit of the amount mode, the
    // amount 0 and no percentage; one without a symbol leaves no market
    // chosen: TRADE off and the note says so (noMarketText of `quote`); a
    // market that is not online likewise (kMarketOfflineText).
    void setMarket(const trading::ticket::TicketMarket& market);
    const trading::ticket::TicketMarket& shownMarket() const { return market_; }
    // The currency the amount is in: the quote in the total mode, else the coin.
    QString amountCurrency() const;
    Decimal amount() const;
    void setAmount(const Decimal& v);
    Decimal limitPrice() const;
    void setLimitPrice(const Decimal& v);

    // ---- Controls (free-trading names; the quick-trade frame renames the side
    // captions Label9/Label2 and TRADE Label3) ----------------------------------
    QTabWidget* Pages = nullptr;  // "Quantity", "Order Type", "Time in force" (free trading)
    platform::MenuEntry buy, sell;          // Label25/Image30, Label26/Image45
    platform::MenuEntry limit, market;      // Label27/Image32, Label28/Image43
    platform::MenuEntry tifFirst, tifSecond;  // Label70/Image37, Label86/Image44
    platform::ClickLabel* Label40 = nullptr;  // "TimeInForce"
    QComboBox* ComboBox2 = nullptr;  // hidden mode list
    QLabel* Label89 = nullptr;
    platform::ClickLabel* Image16 = nullptr;
    platform::ClickLabel* Image17 = nullptr;
    DecimalBox* NumberBox2 = nullptr;  // amount
    QLabel* Label34 = nullptr;         // amount currency (amountCurrency())
    QLabel* Label36 = nullptr;         // coin of the market
    QLabel* Label37 = nullptr;         // order quantity
    platform::ClickLabel* percentButtons[4] = {};  // Label32 "25", Label31 "50", Label30 "75", Label29 "100"
    QFrame* percentShapes[4] = {};                 // Shape8, Shape7, Shape6, Shape5
    QSpinBox* NumberBox3 = nullptr;
    platform::ClickLabel* Label33 = nullptr;  // "%"
    QFrame* Shape9 = nullptr;
    QFrame* Panel32 = nullptr;
    platform::ClickLabel* Label46 = nullptr;  // "ASK Price" / "BID Price"
    DecimalBox* NumberBox1 = nullptr;         // limit price
    platform::ClickLabel* Label47 = nullptr;  // "+"
    platform::ClickLabel* Label49 = nullptr;  // "-"
    QFrame* Shape13 = nullptr;
    QFrame* Shape15 = nullptr;
    QFrame* Panel30 = nullptr;
    QLabel* Label42 = nullptr;  // quote balance caption
    QLabel* Label43 = nullptr;  // coin balance caption
    platform::ClickLabel* Label44 = nullptr;  // quote balance
    platform::ClickLabel* Label45 = nullptr;  // coin balance
    platform::MenuEntry trade;                // Label38/Image28 (quick trade: Label3)
    platform::ClickLabel* Image11 = nullptr;  // fee notice (free trading)
    // What of the prices and balances is not current (trading::ticket::figuresNote),
    // under the amount; hidden while every read answered.
    QLabel* ReadNote = nullptr;

    // ---- Operations ----------------------------------------------------------------
    void Set_BUY();
    void Set_SELL();
    void Set_LIMIT();
    void Set_MARKET();
    void ShowPrice();
    void HidePrice();
    void IncPrice();
    void DecPrice();
    void Show_Perc();
    void Hide_Perc();
    void PercentClick();
    void ComboBox2Change();
    void switchMode();      // Image16Click, Image17Click
    void setMode(AmountMode m);
    void CoinAmmount();
    void percentButtonClick(int percent);  // 25, 50, 75, 100
    void customPercentClick();             // Label33Click, NumberBox3Click
    void Label44Click();
    void Label45Click();
    void Label46Click();
    void Label47Click();
    void Label49Click();
    void chooseTimeInForce(bool first);    // Label70Click, Label86Click
    void Image11Click();
    // The balance looks of BUY without changing the side (quick-trade opening).
    void applyBuyLooks();
    // A read of the market's prices by the owner's refresh: the ticker it
    // gave, nullopt when the read failed; a read of another market than the
    // ticket's is not its figure. The ticket holds each price as the
    // read left it (trading::ticket::heldAfter: a price the answer lacked is
    // not read, the last one kept for the same market is not current) and
    // recomputes the quantity: a total becomes a quantity only at a current
    // price above 0.
    void setPrices(const QString& market, const std::optional<TTicker>& ticker);
    // A read of the free balance of the quote currency (Label44) and of the
    // coin (Label45): the balance `currency` has, nullopt when the read
    // failed (a currency other than its market's quote or coin is not its
    // figure). The ticket holds it and its label shows it (platform::showFigure:
    // the last text kept, marked), with 8 decimals or, `Plain`, in full.
    enum class BalanceText { Fixed8, Plain };
    void showQuoteBalance(const QString& currency, const std::optional<Decimal>& available);
    void showCoinBalance(const QString& currency, const std::optional<Decimal>& available,
                         BalanceText text = BalanceText::Fixed8);
    // A command of this program changed the free balance of `currency`
    // (platform/balance_moves.h): held and shown as not current until the
    // next read of it answers (the owner starts it), so no share, total or
    // refusal is worked out from it meanwhile. Another currency than its
    // market's quote or coin is not its figure.
    void balanceMoved(const QString& currency);
    // A move published by a command (platform/balance_moves.h) of the
    // account `account` the ticket's desk trades: its quote and coin the move
    // concerns marked (balanceMoved), and counted as shown now among the
    // figures of `desk` (workers::FigureReads: an answer of a read started
    // before is older). The currencies marked, for the desk to read again.
    QStringList followMove(const platform::BalanceMove& move, const QString& account, QWidget* desk);
    // Of `currencies` (any case, repeated), those that are the market's quote
    // or coin now, upper case, once each: the balances a desk's read of them
    // shows on the ticket.
    QStringList ownBalances(const QStringList& currencies) const;
    // The order the ticket shows was handed to the order window: the choice
    // of a share ends there (what the order moves is no longer the balance
    // it was a share of), the amount stays until the order ended.
    void orderHandedOn();
    // The order the ticket handed on ended (whatever its outcome): the
    // amount 0 and the choice of a share ended.
    void orderEnded();
    // Nothing read yet: no prices, no balances, no note (a new showing).
    void clearFigures();
    // The market's prices are not read (a market that is not online): none
    // held, none shown.
    void forgetPrices();
    // The figures as their reads left them, held by the ticket (its labels
    // only show them).
    trading::ticket::TicketFigures figures() const { return figures_; }
    // The order quantity the amount gives (Label37 shows it); nullopt: none,
    // TRADE has nothing to send.
    std::optional<Decimal> quantity() const { return quantity_; }
    // Why TRADE must not send now (no market chosen, the price or the
    // balance it spends not current, a price of 0, no quantity); nullopt: it may.
    std::optional<QString> tradeRefusal() const;
    // How the order window meets the order's amount: a BUY in the total mode
    // is a total it sizes at the ask it reads (the market's price step and
    // minimum with it); a SELL of a percentage of the coin's balance (or the
    // whole balance clicked), unchanged since, may be cut to the balance it
    // reads; any other quantity goes as shown, never cut.
    trading::ticket::PlanTerms planTerms() const;
    // The refusal of the ticket's order by `row`, the list's row of its
    // market now (trading::ticket::marketRefusal: no longer chosen, not
    // online, the quantity below the minimum; a BUY by total by the market
    // alone); empty with no market chosen (tradeRefusal says so) or when the
    // market lets it go.
    QString marketRefusal(const RDBMarket& row) const;

    // ---- Hooks of the owner -----------------------------------------------------------
    // Starts a read of ask and bid off the window thread (the owner's prices
    // read, its answer through setPrices); run at the end of a side switch,
    // which meanwhile shows the side's price as held.
    std::function<void()> refreshPrices;
    // Starts a read of the free balance of `currency` off the window thread
    // (its answer through showQuoteBalance or showCoinBalance): asked when a
    // percentage finds the balance it takes a share of not current.
    std::function<void(const QString& currency)> readBalance;
    // TRADE (caption or picture).
    std::function<void()> tradeCommand;
    // Logged before a side switch runs ("BUY"/"SELL" command of the owner).
    std::function<void(Side)> sideCommand;
    // Shows the time-in-force explanation.
    std::function<void()> showTimeInForce;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildQuantity(QWidget* page);
    void buildOrderType(QWidget* page);
    void buildTimeInForce(QWidget* page);
    void setSide(Side s);
    // The investor's choice of a share (a button, the custom percentage, a
    // click on a balance): worked out from the balance the ticket holds (the
    // owner's reads feed it), never from one read for the click. While that
    // balance is not current nothing is computed (the note says so, the
    // owner is asked to read it again unless a read of it is on its way) and
    // the choice waits, lit, for the read's answer.
    void chooseShare(int percent, bool wholeBalance = false);
    // The choice that stands, worked out again after a read of `currency`
    // (its balance held now).
    void followShare(const QString& currency);
    // What a step of the choice left the amount at.
    void applyShare(const ShareChoice::Outcome& outcome);
    // The choice ends: nothing lit, the custom percentage 0.
    void endShare();
    // The free balance of `currency` as held, when current; nullopt otherwise.
    std::optional<Decimal> heldBalance(const QString& currency) const;
    // The amount now is (or is not) a share of the coin's own balance.
    void setShareOfCoin(bool share);
    void showNote();
    void paintPercent();
    void paintCaption(QWidget* w, bool chosen);
    void setTradeEnabled(bool on);
    QString colourOff() const;

    Kind kind_;
    Side side_ = Side::Buy;
    OrderType type_ = OrderType::Limit;
    AmountMode mode_ = AmountMode::Total;
    int percentChoice_ = -1;
    ShareChoice share_;
    bool percentShown_ = true;
    // The current price of the side's quantity (the ask for BUY, the bid for SELL).
    std::optional<Decimal> sidePrice() const;
    void holdBalance(trading::ticket::HeldFigure& held, platform::ClickLabel* label, const QString& currency,
                     const std::optional<Decimal>& available, BalanceText text);
    trading::ticket::TicketFigures figures_;
    trading::ticket::TicketMarket market_;
    // The amount a share of the coin's own balance gave a SELL (a percentage,
    // the whole balance clicked); nullopt: the amount is not one.
    std::optional<Decimal> shareOfCoin_;
    std::optional<Decimal> quantity_;
    QStringList tifOptions_;
};
