#pragma once
// The floating recommended-currencies window (TForm149): withdrawable coins
// that are cheap to move, in the coin or in the bank currency, worked out on
// showing, on a view switch and every hour (loop 15, pass 77), and a minute
// after a pass that could not be read.
#include "analytics/floating_window.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"
#include "platform/current_row.h"

#include <QPointer>

#include <optional>

class QRadioButton;
class QTimer;
class QTableWidget;
class ProgramState;
namespace exchange { class ExchangeCaches; }
namespace platform { class ReadNote; }

namespace recommended {

struct Row {
    QString coin;
    QString fee, minimum, spread;   // formatted
};
// Whether a coin is listed: every bound strict (fiat fee above 0.01 and
// below 0.5, fiat minimum below 10, bid above 0.00001, an ask, spread below
// 10 %, fewer than 500 confirmations).
struct Figures {
    Decimal fiatFee, fiatMinimum, bid, ask, spread, confirmations;
};
bool Listed(const Figures& f);
// The coins that pass the filter, in list order; BTC never. A coin whose
// figures lie beyond the number range (an absurd fee or rate) is left out,
// the others are listed. `coinView`: fee and minimum in the coin
// ("0.0000  0000"), else in the bank currency ("0.0000"); the spread with two decimals.
// A coin whose market against BTC the exchange does not list (`listed`) has
// no price there and is left out; nullopt (no list, never a shorter one)
// when a figure a coin is judged by was not read: the bank currency's BTC
// bid, a listed market's bid or ask, the fee or confirmations of a coin
// with a market.
std::optional<QList<Row>> Rows(const TCurrencies& withdrawable, const TTickers& tickers, const exchange::Listing& listed,
                               const QString& bankCurrency, bool coinView);

} // namespace recommended

class TForm149 : public FloatingWindow {
    Q_OBJECT
public:
    TForm149(ProgramState& state, db::Database& database, exchange::ExchangeCaches& caches, QWidget* parent = nullptr);
    ~TForm149() override;

    QTableWidget* StringGrid3 = nullptr;
    QRadioButton* RadioButton1 = nullptr;   // "in cryptocurrency"
    QRadioButton* RadioButton2 = nullptr;   // "in " + bank currency
    platform::MenuEntry Close;
    platform::CurrentRowFollower* coinRows = nullptr;
    std::atomic<bool> Enabled{false};

    // One pass: the withdrawable currencies and the tickers are read on a
    // worker, the rows applied here.
    void Timer();
    // Passes started and not yet applied (for tests).
    int runningPasses() const { return running_->load(); }
    // The count runningPasses reads, which the loop's passes join too.
    std::shared_ptr<std::atomic<int>> passCount() const { return running_; }
    // A pass's rows in `view` (the coin, or the bank currency the figures are
    // in); nullopt when what they are worked out of could not be read (the
    // currencies, the tickers, a figure the answers lacked): the rows shown
    // in the same view stay, those of another view go, pricesNote says so,
    // and a pass runs again a minute later (retryTimer) rather than at the
    // next hour.
    void ApplyRows(quint64 generation, const std::optional<QList<recommended::Row>>& rows, const QString& view);
    QTimer* retryTimer = nullptr;
    platform::ReadNote* pricesNote = nullptr;
    QStringList LayoutValues() const override;
    void Restore(const QStringList& values);
    void StartWorker();
    // What a pass needs, read on the window thread.
    struct PassInput {
        exchange::Listing listed;  // the markets the exchange lists (the client's cache)
        QString bankCurrency;
        bool coinView = true;
        // The units of the rows: the coin's, or the bank currency's.
        QString view() const { return coinView ? QStringLiteral("coin") : bankCurrency; }
    };
    PassInput passInput() const;
    quint64 nextGeneration() { return ++generation_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fitColumns();
    ProgramState& state_;
    db::Database& database_;
    exchange::ExchangeCaches& caches_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<quint64> generation_{0};
    QString rowsView_;  // the view of the rows shown (empty: none read in this showing)
};
