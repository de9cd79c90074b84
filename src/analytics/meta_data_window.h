#pragma once
// The floating meta-data chart (TForm148): the service's price curve of one
// coin against the BTC price, read from the coin's curve table in the second
// catalog (loop 16, pass 75, hourly), and the current market position on it
// (loop 17, pass 76, every minute).
#include "analytics/floating_window.h"
#include "core/database.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <memory>
#include <optional>

class QComboBox;
class QSpinBox;
class QTabWidget;
class QCustomPlot;
class QCPGraph;
class ProgramState;
namespace platform { class ReadNote; }

namespace metadata {

inline constexpr int kMinDensity = 1, kMaxDensity = 100, kDefaultDensity = 10;

// A coin the curve query may name: one of `coins` (the coin list) and made
// of letters and digits only.
bool CurveCoinAllowed(const QString& coin, const QStringList& coins);
// The curve statement of `coin` (its table name quoted; the density is the
// one bound value), or nothing when the coin is not allowed.
std::optional<QString> CurveStatement(const QString& coin, const QStringList& coins);

struct CurvePoint {
    double x = 0, y = 0;
    QString label;   // the text of xx
};
enum class CurveStatus { Read, Refused };
struct Curve {
    CurveStatus status = CurveStatus::Refused;
    QList<CurvePoint> points;   // in the order the table returns them
};
// The points with xx = 1 or xx divisible by `density` (kept within 1..100).
// A refused coin runs nothing; a failing statement throws db::DbError.
Curve ReadCurve(const db::ConnectionPtr& second, const QString& coin, const QStringList& coins, int density);

// The current position: X the "BTC-USD" ask, Y the coin's "-BTC" ask times X
// rounded to 6 decimals (Y = X for BTC; 0 without a market).
struct Position {
    Decimal x, y;
};
// The coin's current point at the tickers' asks (BTC-USD, and <COIN>-BTC for
// a coin other than BTC); nullopt when the answer lacked one.
std::optional<Position> CurrentPosition(const QString& coin, const TTickers& tickers);

// A value of the coin's axis as "#,##0.########": the thousands grouped, at
// most eight decimals and none for a whole number (system number format).
QString AxisValue(double value);

} // namespace metadata

class TForm148 : public FloatingWindow {
    Q_OBJECT
public:
    TForm148(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm148() override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;   // "Chart"
    QWidget* TabSheet2 = nullptr;   // "Config"
    QCustomPlot* Chart1 = nullptr;
    QCPGraph* Series1 = nullptr;    // the curve
    QCPGraph* Series2 = nullptr;    // the current position
    QComboBox* ComboBox1 = nullptr; // coin
    QComboBox* ComboBox3 = nullptr; // size
    QSpinBox* NumberBox1 = nullptr; // density
    platform::MenuEntry Close;
    std::atomic<bool> CurveEnabled{false}, PointEnabled{false};

    void Print_Currencies();
    void ComboBox3Change();
    // The "Chart" tab shown: one curve pass and one point pass at once (on a worker).
    void TabSheet1Show();
    void StartWorker();
    QStringList LayoutValues() const override;
    // A saved layout row's settings (coin, size, density); shows the "Chart" tab.
    void Restore(const QStringList& values);

    // What a pass reads of the window (window thread).
    struct PassInput {
        QString coin;
        QStringList coins;
        int density = metadata::kDefaultDensity;
    };
    PassInput passInput() const;
    // The answers of a curve pass and a point pass, read for `coin` by the
    // read numbered `read` (workers::FigureReads of the window, "curve" and
    // "position", numbered on the window thread as the pass starts). An
    // answer shows only while `coin` is still the coin chosen and no read of
    // the same figure started after it has shown: a late answer (of a coin
    // chosen before, or overtaken) changes nothing.
    void ApplyCurve(quint64 read, const QString& coin, const QList<metadata::CurvePoint>& points);
    // A point pass of `coin`: its position, or nullopt when the tickers could
    // not be read. Then the point of the same coin stays, drawn as not
    // current (hollow and grey), another coin's goes, and positionNote says so.
    void ApplyPosition(quint64 read, const QString& coin, const std::optional<metadata::Position>& p);
    platform::ReadNote* positionNote = nullptr;  // under the chart: the position's last read failed
    // Whether the point drawn is of a read that failed.
    bool positionNotCurrent() const { return positionNotCurrent_; }
    // One-off passes started and not yet ended (for tests).
    int runningPasses() const { return running_->load(); }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool answerShows(quint64 read, const QString& coin, const QString& figure);
    ProgramState& state_;
    db::Database& database_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    QString positionCoin_;  // the coin of the point drawn (empty: none)
    bool positionNotCurrent_ = false;
};
