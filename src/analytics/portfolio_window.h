#pragma once
// The floating portfolio window (TForm146): a pie of what the investor's
// seven product accounts are worth in the bank currency, the total in the
// chart's title and the slice under the mouse in the line below. Worked out
// when shown and every minute (loop 19, pass 72), every pass on a worker:
// the automated-trading valuation runs as body 73, each exchange account's
// as body 20, through the accounts overview's valuation.
#include "analytics/floating_window.h"
#include "core/investor.h"
#include "core/numeric.h"
#include "shell/accounts_overview.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QChartView;
class QLabel;
class QPieSeries;
class ProgramState;
namespace platform { class ReadNote; }

namespace portfolio {

// Which of the seven accounts count (index appIdx - 1), from the product
// states the hub keeps in the investor record (the same rules that show or
// hide the overview's "not active" markers): a product counts once it was
// requested; the safe box only while it is offered (opened with its password,
// and its fee paid or the account exempt). `tr` is the enciphered "true".
std::array<bool, overview::kAccounts> ActiveAccounts(const RInvestor& investor, const QString& tr,
                                                    const QString& exemptLoginKey);

struct PassInput {
    RInvestor investor;
    std::array<bool, overview::kAccounts> active{};
    QString walletTable;   // physical name of Wallets
    exchange::Listing listed;  // the markets the exchange lists
};
// Values the active accounts one after the other on the calling thread: the
// automated-trading account in body 73 (with a private connection for the
// wallet rows), each other one in body 20. A body that does not run (run
// flag, connection guard) or fails leaves its account unavailable.
overview::OverviewValues Valuate(const workers::WorkerEnv& env, const PassInput& in);

struct Pie {
    QStringList labels;             // the seven product captions, in account order
    QList<Decimal> values;          // the seven values (0 for an inactive account)
    Decimal total;                  // their sum
    QString bankCurrency;
    QString title;                  // "Total " + total + " " + bank currency
};
// The pie of one pass; nullopt when an active account could not be valued
// (the chart then keeps what it shows rather than a total that is too small).
std::optional<Pie> PieOf(const overview::OverviewValues& values, const QString& bankCurrency);
// The line under the chart for the slice under the mouse: "Free trading : 81260.5 EUR".
QString HoverLine(const QString& label, const Decimal& value, const QString& bankCurrency);

} // namespace portfolio

class TForm146 : public FloatingWindow {
    Q_OBJECT
public:
    TForm146(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm146() override;

    QChartView* DBChart1 = nullptr;
    QPieSeries* Series1 = nullptr;
    QLabel* Label1 = nullptr;          // the slice under the mouse
    platform::MenuEntry Close;
    std::atomic<bool> Enabled{false};

    // One pass at once, on a worker (showing).
    void Timer();
    // The chart's title ("Portfolio chart" until the first pass is in).
    QString title() const;
    // Passes started and not yet ended (for tests and benchmarks).
    int runningPasses() const { return running_->load(); }
    // The count runningPasses reads, which the loop's passes join too.
    std::shared_ptr<std::atomic<int>> passCount() const { return running_; }
    void StartWorker();

    // What a pass needs (thread-safe snapshots of the program state).
    portfolio::PassInput passInput() const;
    quint64 nextGeneration() { return ++generation_; }
    // A pass's pie, on the window thread; dropped when a newer pass was
    // started. nullopt: an active account could not be valued; the chart
    // keeps what it shows and valuesNote says so.
    void ApplyPie(quint64 generation, const std::optional<portfolio::Pie>& pie);
    platform::ReadNote* valuesNote = nullptr;  // under the chart: the last pass could not value every account

protected:
    void showEvent(QShowEvent* e) override;

private:
    ProgramState& state_;
    db::Database& database_;
    QList<Decimal> values_;
    QString bank_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<quint64> generation_{0};
};
