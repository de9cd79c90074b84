#pragma once
// The parts the regular-savings window (TForm74) and the plan window
// (TForm72) share: the plan editor (coin list and portfolio), the bank
// transfer instructions and the fee lines. The two windows differ in the
// minimum's factor, in what the search does and in the column widths; the
// panels take those as their mode.
#include "exchange/exchange_records.h"
#include "platform/current_row.h"
#include "platform/read_only_text.h"
#include "platform/window_base.h"
#include "products/regular_saving_rules.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class ProgramState;
class QLineEdit;
class QTimer;
class QRadioButton;
class QTableWidget;
namespace db { class Database; }
namespace workers { class WindowRead; }

class RegularSavingPlanPanel : public QObject {
public:
    struct Mode {
        int factor = 5;              // minimum = factor × RoundTo(2 × S × rate, −2)
        bool searchFilters = true;   // true: the search text filters the list; false: it selects a row
        bool proportionalWidths = true;  // (width − 15) × 0.15/0.25/0.2/0.2/0.2; else 80/120/100/100/100
        QString namePrefix;          // prefix of the component names (two windows, one test over all)
    };
    RegularSavingPlanPanel(ProgramState& state, db::Database& database, Mode mode, QWidget* owner);

    // The coin list with its search, paging and choice, and the five detail lines.
    QWidget* listPart = nullptr;
    // The five portfolio, the counter, the amount, the currency, the minimum and "Add to portfolio".
    QWidget* portfolioPart = nullptr;

    QTableWidget* coinList = nullptr;
    platform::CurrentRowFollower* coinRows = nullptr;  // the detail lines follow the current coin
    QLineEdit* searchEdit = nullptr;
    platform::ClickLabel *searchIcon = nullptr, *clearIcon = nullptr;
    platform::ClickLabel *firstIcon = nullptr, *previousIcon = nullptr, *nextIcon = nullptr, *lastIcon = nullptr;
    QRadioButton *showAll = nullptr, *showRecommended = nullptr;
    std::array<QLabel*, 5> details{};
    platform::MenuEntry addEntry;
    std::array<QLabel*, rs::kSlotCount> slotLabels{};
    std::array<platform::ClickLabel*, rs::kSlotCount> removeIcons{};
    QLabel* counter = nullptr;        // "0".."5" (followed by "/5")
    QLineEdit* amountEdit = nullptr;
    QLabel* currencyLabel = nullptr;  // "EUR" at design
    QLabel* minimumLabel = nullptr;   // "0.00" until computed

    // The list: headers only, details and search emptied.
    void FormatTable();
    // The markets quoted in BTC from the cache ("Recommended" by the bank
    // currency), filtered by the search text when the mode filters. The coin
    // current stays current while it is listed (a search, a choice of "All"
    // or "Recommended"); the first only at the plan's load (Reset).
    void PrintCoins();
    void SearchClick();
    void ClearClick();
    void MoveTo(int row);
    void ShowDetails(int row);
    // "Add to portfolio" and the remove crosses.
    void Add();
    void Remove(int slot);
    // Computes and shows the minimum, the markets and tickers read now (an
    // opening's, a command's, inside its named wait).
    void MinAmount();
    // The same with the markets and tickers read off the window thread (a
    // coin added or removed, a tab or card chosen): until the answer the
    // minimum shows nothing and is not available; the answer computes it for
    // the portfolio as it stands then.
    void MinAmountLater();
    // Fresh state: "Recommended", counter "0", minimum "0.00", amount 0, list refilled.
    void Reset();
    // The stored plan into the portfolio, the amount and (when `takeCurrency`)
    // the currency label, read now (an opening's, a command's); false when
    // offline or unreadable (portfolio unchanged).
    bool LoadPlan(bool takeCurrency);
    // The stored plan and then the minimum read off the window thread (a
    // card chosen): the answer fills the portfolio as LoadPlan does (a
    // failed read leaves it unchanged, no plan shown to store over) and
    // computes the minimum. What the investor typed or chose meanwhile stays:
    // an amount typed keeps over the stored amount, coins added or removed
    // keep over the stored coins (the plan read is still the one stored over).
    void LoadPlanLater(bool takeCurrency);

    rs::Slots portfolio() const;
    int count() const;
    Decimal amount() const;
    std::optional<Decimal> minimum() const { return minimum_; }
    // Validates the plan and stores it with one statement, only over the
    // plan the last LoadPlan read (`shown()`); the in-memory plan changes only
    // after it was stored. Shows the refusal or failure message; a plan
    // stored meanwhile by another client (or none read) is read again and
    // shown. True when stored.
    bool Store();
    // The stored plan the portfolio was loaded from (none when not read).
    const std::optional<rs::Plan>& shown() const { return shown_; }

private:
    void applyWidths();
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The investor's own entries since the plan's read began (LoadPlanLater).
    bool amountTyped_ = false;
    bool coinsChosen_ = false;
    // What the stored plan read gave: into the portfolio; reads nothing.
    void showPlan(const std::optional<rs::Plan>& plan, bool takeCurrency);
    // The minimum computed from markets and tickers as read (nullopt: not read).
    void showMinimum(const std::optional<TMarkets>& markets, const std::optional<TTickers>& tickers);
    ProgramState& state_;
    db::Database& database_;
    Mode mode_;
    std::optional<Decimal> minimum_;  // none until MinAmount computed it
    std::optional<rs::Plan> shown_;   // the stored plan the portfolio shows, as read
    bool takeCurrency_ = false;       // what the last LoadPlan was asked
    workers::WindowRead* minimumRead_ = nullptr;  // MinAmountLater's read
    workers::WindowRead* planRead_ = nullptr;     // LoadPlanLater's read
};

// The deposit instructions' notice: the account has no address of the bank
// currency, or its addresses could not be read.
// What storing the plan says when another client stored a plan after this
// form read it, and when no stored plan was read for the form: nothing
// stored, the plan as stored now shown.
inline const QString kPlanChanged =
    QStringLiteral("The plan was changed meanwhile. Nothing was stored; the plan is shown as it is stored now.");
inline const QString kPlanNotRead =
    QStringLiteral("The stored plan could not be read. Nothing was stored; try again.");
inline const QString kAddressMissing = QStringLiteral("Deposit address is not available. Try again later");
inline const QString kAddressNotRead = QStringLiteral("The deposit address could not be read. Try again later.");

class RegularSavingDepositPanel : public QWidget {
public:
    struct Mode {
        QString swiftPrefix;       // "SWIFT " or "SWIFT BIC code "
        QString incompleteText;    // the text without the product's key pair
        bool logCopies = true;     // copy commands write their log lines
        QString namePrefix;
    };
    RegularSavingDepositPanel(Mode mode, QWidget* parent);

    QLabel* notAllowedLabel = nullptr;   // "Fiat deposit is not allowed at this time"
    QLabel* incompleteLabel = nullptr;   // configuration not complete
    QWidget* details = nullptr;          // FROM and DEPOSIT TO
    QLabel *fromIban = nullptr, *fromSwift = nullptr, *fromCurrency = nullptr;
    platform::ReadOnlyText *ibanEdit = nullptr, *swiftEdit = nullptr, *messageEdit = nullptr;
    std::array<platform::ClickLabel*, 3> copyIcons{};  // IBAN, SWIFT CODE, MESSAGE
    std::array<platform::IconLabel*, 3> copyMarks{};
    platform::ClickLabel* helpIcon = nullptr;
    QLabel* addressMissing = nullptr;    // no deposit address, or none read: no reference
    // The gates the instructions were shown under (the fiat-deposit
    // permission, the verification, a blocked account, the product's
    // availability), read again by each copy command: a refusal copies
    // nothing and says why. None: the copies act.
    std::function<QString()> gate;

    // The FROM lines from the investor's own bank account.
    void FillFrom(const RInvestor& investor);
    // The instructions: receiving account of `accountCurrency`, the reference
    // from the product account's deposit address of the bank currency (read
    // here, inside an opening's named wait, or taken from `readAddresses`,
    // the addresses a read made elsewhere answered).
    void Fill(const ProgramState& state, const QString& accountCurrency, const TAddresses* readAddresses = nullptr);
    // The same with the addresses read off the window thread (a card or tab
    // chosen): the instructions show at once without a reference, which the
    // answer forms (or, not read, the notice says so and followTimer reads
    // again).
    void FillLater(ProgramState& state, const QString& accountCurrency);
    // The client whose database guards FillLater's read (none: the program's).
    db::Database* database = nullptr;
    void Copy(int field);
    // While the panel shows no reference because the address could not be
    // read, each tick reads the addresses again off the window thread; once
    // they answer, the instructions are filled again with that answer.
    QTimer* followTimer = nullptr;

private:
    // The instructions but the reference; false when they show no details.
    bool fillDetails(const ProgramState& state, const QString& accountCurrency);
    // The reference from the addresses as read (nullopt: not read); reads nothing.
    void showReference(const ProgramState& state, const std::optional<TAddresses>& addresses);
    Mode mode_;
    const ProgramState* filledState_ = nullptr;  // what the last Fill was given
    QString filledCurrency_;
    bool addressUnread_ = false;
    workers::WindowRead* addressRead_ = nullptr;  // FillLater's read
};

// The fee lines of both windows.
struct RegularSavingFees {
    QLabel *deposit = nullptr, *withdrawal = nullptr, *period = nullptr, *blockchain = nullptr;
    void build(QWidget* parent, const QString& namePrefix);
    void fill(const ROptions& options);
};
