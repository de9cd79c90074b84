#pragma once
// The consumer account's "History" card (Card5): the investor's orders of a
// period, coin and direction, read on the window thread over CON_4 into a
// model, searched through a filter proxy and drawn by an item delegate; the
// running total of one coin, navigation, the details window of an item and
// the statement mail. The rules are those of history.h.
#include "consumer_account/history.h"
#include "core/window_read.h"
#include "platform/current_row.h"
#include "platform/window_base.h"

#include <QAbstractListModel>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class TForm3;
class TForm58;
class TForm96;
namespace db { class Database; }

namespace consumer_account {

// The rows of the last listing (the query's whole result).
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<HistoryRow> rows);
    const QList<HistoryRow>& rows() const { return rows_; }
    const HistoryRow& row(int i) const { return rows_.at(i); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<HistoryRow> rows_;
};

// The search (the record filter): off until the first search, then on.
class HistoryFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFindText(const QString& text);
    QString findText() const { return find_; }
    bool filterOn() const { return on_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString find_;
    bool on_ = false;
};

// Where the parts of an item stand in its rectangle `item`: the fiat marker
// and its text ("100 EUR to") read on the amount's line, right before the
// amount and coin they lead to ("-0.0021 BTC"); the names take the room left.
// `regular` and `bold` are the metrics of the item's two fonts.
struct HistoryItemLayout {
    QRect date, status, name, secondLine, amount, fiatIcon, fiatText;
};
HistoryItemLayout historyItemLayout(const HistoryItemView& view, const QRect& item, const QFontMetrics& regular,
                                    const QFontMetrics& bold);

// Draws one item: date, names, fiat marker, amount and coin in the
// direction's colour, status and the "..." button.
class HistoryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The "..." button's place inside an item's rectangle.
    static QRect buttonRect(const QRect& item);
signals:
    void detailsClicked(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class HistoryCard : public QObject {
    Q_OBJECT
public:
    // Builds into `card`; `owner` (the consumer-account window) owns the
    // details windows.
    HistoryCard(QWidget* card, QWidget* owner, db::Database* database);

    // ---- Controls ----
    platform::MenuEntry filterEntry;  // "Filter": shows and hides the filter row
    QWidget* filterRow = nullptr;
    QComboBox* ComboBox4 = nullptr;   // period kind
    QDateEdit* DatePicker1 = nullptr;
    QComboBox* ComboBox6 = nullptr;   // direction
    QComboBox* ComboBox9 = nullptr;   // coin
    QLabel* Label81 = nullptr;        // "Find text : "
    QLineEdit* Edit7 = nullptr;
    platform::ClickLabel* findIcon = nullptr;
    platform::ClickLabel* clearIcon = nullptr;
    platform::MenuEntry sendMail;     // Label82 "Send to e-mail"
    QListView* ControlList1 = nullptr;
    // The item chosen: the first at the card's opening, kept by its id
    // through a listing (a filter, the find text, the 60-second refresh)
    // while it is listed, none otherwise.
    platform::CurrentRowFollower* itemRows = nullptr;
    platform::ClickLabel *firstIcon = nullptr, *previousIcon = nullptr, *nextIcon = nullptr, *lastIcon = nullptr;
    QWidget* totalRow = nullptr;
    QLabel *Label78 = nullptr, *Label79 = nullptr, *Label80 = nullptr;  // total, coin, "Total"

    HistoryModel* model = nullptr;
    HistoryFilterProxy* proxy = nullptr;
    HistoryItemDelegate* delegate = nullptr;

    // ---- State ----
    Decimal TotalAmount;
    int ControlListPosition = -1;  // the position of the item chosen (-1: none)
    QString HistoryIDX;            // its id

    void setDatabase(db::Database* database);
    // The sender of the statement (default: the program's).
    std::function<TForm3*()> mailSender;
    // The busy window shown while the statement is built.
    std::function<TForm58*()> busyWindow;

    // ---- Operations ----
    void Load_History();
    void Fill_Currencies();
    void Format_Filter();
    HistoryFilter filter() const;
    // Lists again from a read off the window thread (worker 117) that the
    // investor asked for (the card's opening, a filter, the date, a search):
    // an answer of a read under way (a pass's, an earlier filter's) is
    // dropped; the total waits for the answer, the items listed stay until
    // then. A read that fails keeps the items and the one chosen and says
    // so. False without a connection.
    bool Print_History();
    // Lists again from a read off the window thread (the card's 60-second
    // pass), unless a read is under way; false without a connection. A read
    // that fails keeps the items and the one chosen.
    bool readHistory();
    void ComboBox9Change();
    // Selects the item at `position` of the list (as a click does).
    void selectItem(int position);
    void first();
    void previous();
    void next();
    void last();
    int listedCount() const;
    // The row of a listed item (nullptr outside the list).
    const HistoryRow* listedRow(int position) const;
    // Opens the details of the selected item; returns the new window.
    TForm96* ControlListButton1Click();
    // "Send to e-mail": false when nothing was handed to the sender.
    bool Label82Click();
    void search();
    void clearSearch();
    int listings() const { return listings_; }

private:
    void listAndReport();
    bool startRead(workers::WindowRead::Start how, bool investors);
    // Lists `listed` (the whole result of the filter, its total of `coin`)
    // keeping the item chosen.
    void listHistory(QList<HistoryRow> listed, const QString& coin);
    workers::WindowRead* historyRead_ = nullptr;
    db::Database& database() const;

    QWidget* owner_ = nullptr;
    db::Database* database_ = nullptr;
    int listings_ = 0;
};

} // namespace consumer_account
