#pragma once
// The screen-layout toolbar (TForm145): opens floating market windows,
// saves their arrangement and settings as the investor's layout, restores
// and deletes it. Rows are written and read by analytics/screen_layout.h.
#include "analytics/floating_window.h"
#include "platform/window_base.h"

#include <QList>
#include <QPointer>

#include <array>
#include <functional>

class ProgramState;
class TTickers;
namespace db { class Database; }

class TForm145 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm145(QWidget* parent = nullptr);
    TForm145(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm145() override;

    bool ClosePriznak = false;
    // The window counters per kind: the last number given out.
    int Last_Chart_ID = 0, Last_Portfolio_ID = 0, Last_RateTable_ID = 0, Last_MetaData_ID = 0, Last_Recommended_ID = 0;

    platform::MenuEntry Chart, Portfolio, AskBid, MetaDataEntry, Save, Delete, CloseEntry;
    platform::ClickLabel* RecommendedPicture = nullptr;   // the caption beside it takes no clicks

    // The open windows of a kind, in opening order.
    QList<FloatingWindow*> windows(layout::Kind kind) const;
    int floatingWindowCount() const;

    // Makes a window of a kind (owner: the toolbar); a kind without a maker opens nothing.
    using Maker = std::function<FloatingWindow*(TForm145* owner)>;
    void setMaker(layout::Kind kind, Maker maker);

    // A new window of a kind (the command of its kind).
    FloatingWindow* NewWindow(layout::Kind kind);
    void Save_Layout();
    void Delete_Layout();
    void Load_Layout();
    // Closes and frees every floating window and empties the lists.
    void Close_Layout();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The boxes of the toolbar's own commands open over the toolbar.
    void takeActivation();
    int& counter(layout::Kind kind);
    FloatingWindow* create(layout::Kind kind, const QString& number);
    void remove(FloatingWindow* w);
    void restore(FloatingWindow* w, const layout::Row& row, const std::function<const TTickers&()>& tickers);
    ProgramState& state_;
    db::Database& database_;
    std::array<QList<QPointer<FloatingWindow>>, 5> lists_;
    std::array<Maker, 5> makers_;
};
