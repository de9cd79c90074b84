#pragma once
// The consumer account's "For signature" card (Card2): the investor's
// unsigned payments and the unsigned encashments he set up, listed by the
// worker TPrint_For_SignatureThread under one of three filters, the details
// of the selected row, "Sign all" (after a mailed code) and "Delete selected".
// The rules and statements are those of payment_orders.h.
#include "consumer_account/list_card.h"
#include "consumer_account/payment_orders.h"
#include "core/worker.h"
#include "platform/window_base.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class QLabel;
class QRadioButton;
class QTableWidget;
namespace db { class Database; }

namespace consumer_account {

// Lists the rows of one filter on a private connection and hands them to the
// window thread.
class TPrint_For_SignatureThread final : public TListThread<QList<ForSignatureRow>> {
public:
    static workers::WorkerId Id();
    TPrint_For_SignatureThread(ForSignatureFilter filter, Deliver deliver,
                               workers::WorkerEnv env = workers::WorkerEnv::current());
};

class ForSignatureCard : public QObject {
    Q_OBJECT
public:
    // Builds the card's controls into `card` beside the "All" filter button.
    ForSignatureCard(QWidget* card, QRadioButton* all, db::Database* database);

    QRadioButton *RadioButton5 = nullptr, *RadioButton6 = nullptr, *RadioButton7 = nullptr;
    platform::ClickLabel *Label137 = nullptr, *Label138 = nullptr, *Label139 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    platform::CurrentRowFollower* rows = nullptr;  // the details follow StringGrid1's current row
    QLabel *Label21 = nullptr, *Label22 = nullptr, *Label23 = nullptr, *Label24 = nullptr, *Label25 = nullptr,
           *Label41 = nullptr;
    QLabel *Label48 = nullptr, *Label49 = nullptr, *Label50 = nullptr, *Label51 = nullptr;
    QLabel *Label183 = nullptr, *Label184 = nullptr, *Label185 = nullptr;
    platform::MenuEntry signAll;         // Image26 / Label26 "Sign all"
    platform::MenuEntry deleteSelected;  // Image25 / Label27 "Delete selected"

    void setDatabase(db::Database* database) { database_ = database; }
    ForSignatureFilter filter() const;
    // Starts the list worker for the chosen filter (it reads each row's
    // details with the rows).
    void Print_For_Signature();
    // The details of the current row, from the rows listed: a row move reads
    // nothing.
    void For_Signature_Details();
    // "Sign all" was clicked: the rows listed now, with the filter they were
    // listed for, are the ones the code signs (taken again by the next click).
    void takeListedForSigning();
    // After the code: signs the rows taken when "Sign all" was clicked, by id,
    // whatever the list shows since (the code window lets the investor go on
    // working); a row added for signature meanwhile stays unsigned and the
    // message says so. False when none was taken.
    bool Sign_All();
    void Delete_Selected();
    // "Sign all" runs this (the window's Sign2: the rows taken, the gates and
    // the code mail).
    std::function<void()> requestSignAll;

    int loadsShown() const { return loadsShown_; }
    QList<qint64> listedIds() const;

private:
    void fill(const QList<ForSignatureRow>& rows, ForSignatureFilter listedFor);
    void hideDetails();
    db::Database& database() const;

    db::Database* database_ = nullptr;
    int loadsShown_ = 0;
    quint64 loadsStarted_ = 0;  // the number of the newest load: only its rows show
    ForSignatureFilter shownFilter_ = ForSignatureFilter::All;  // the filter of the rows shown
    QList<ForSignatureRow> shown_;                              // the rows shown, with their details
    struct ToSign {
        QList<qint64> ids;
        ForSignatureFilter filter = ForSignatureFilter::All;
    };
    std::optional<ToSign> toSign_;
};

} // namespace consumer_account
