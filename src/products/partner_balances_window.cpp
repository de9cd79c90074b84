/*
 * Shows the balances of a request's partner in a three-column grid that can be searched and
 * stepped through. ShowBalances gathers what the read needs on the window thread, readPartner
 * works from that copy on the read's own thread, and showAnswer puts the rows, or the reason there
 * are none, back into the window. The showing, Refresh, the find box and Timer1 all start this
 * same path through the one balancesRead_. Without Form109 or a found request the window is
 * emptied instead.
 */
#include "products/partner_balances_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "core/keys.h"
#include "core/worker.h"
#include "exchange/quillmont_api.h"
#include "platform/icons.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "products/swap_balance_toolbar_window.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

TForm113::TForm113(QWidget* parent) : platform::WindowBase(QStringLiteral("Form113"), parent) {
    setWindowTitle(QStringLiteral("Swap balance, partner account"));
    setClientSize(984, 561);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Swap balance, partner account"), body());
    title->setObjectName(QStringLiteral("Label1"));
    column->addWidget(title);
    StringGrid1 = new QTableWidget(0, 3, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->hide();
    column->addWidget(StringGrid1, 1);
    note = new QLabel(body());
    note->setObjectName(QStringLiteral("Note"));
    note->setWordWrap(true);
    note->hide();
    column->addWidget(note);
    balanceRows = platform::followCurrentRow(StringGrid1, {});
    // Rows are known by the coin stored in their first column and not by their number, so a chosen
    // coin can be found again when a refill moves it, say from row 3 to row 5.
    balanceRows->keyIn(0, Qt::UserRole);  // the heading row has no coin

    auto* footer = new QHBoxLayout;
    RefreshEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label2"), QStringLiteral("Refresh"), footer);
    footer->addSpacing(20);
    footer->addWidget(new QLabel(QStringLiteral("Find : "), body()));
    Edit1 = new QLineEdit(body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(160);
    footer->addWidget(Edit1);
    footer->addStretch(1);
    Image5 = platform::makePicture(QStringLiteral("Image5"), platform::symbol::kFirst, body(), QStringLiteral("First"));
    Image6 = platform::makePicture(QStringLiteral("Image6"), platform::symbol::kPrevious, body(), QStringLiteral("Previous"));
    Image7 = platform::makePicture(QStringLiteral("Image7"), platform::symbol::kNext, body(), QStringLiteral("Next"));
    Image8 = platform::makePicture(QStringLiteral("Image8"), platform::symbol::kLast, body(), QStringLiteral("Last"));
    for (platform::ClickLabel* l : {Image5, Image6, Image7, Image8}) footer->addWidget(l);
    footer->addSpacing(20);
    CloseEntry = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label3"), QStringLiteral("Close"), footer);
    column->addLayout(footer);
    // This local label is the fixed advice under the grid. It hides the member of the same name
    // for the rest of the constructor; the member, set up above, carries the reason when a read
    // gives no balances.
    auto* note = new QLabel(QStringLiteral("Please direct your attention to the Available column. Check whether the value given in "
                                           "this column is in accordance with your requirements."),
                            body());
    note->setObjectName(QStringLiteral("Label4"));
    note->setWordWrap(true);
    column->addWidget(note);

    // Only the timer passes Start::IfIdle; the showing, Refresh and the find box use the default
    // start.
    Timer1 = platform::followWhileShown(this, 60000, QStringLiteral("Timer1"), [this] { ShowBalances(Start::IfIdle); });
    balancesRead_ = new workers::WindowRead(this, {94, QStringLiteral("Form113.TShowBalancesRead.Execute")});
    connect(RefreshEntry.caption, &platform::ClickLabel::clicked, this, &TForm113::Refresh);
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, &TForm113::CloseWindow);
    // The investor's own search: the coin he chose stays chosen while it is listed.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { ShowBalances(); });
    connect(Image5, &platform::ClickLabel::clicked, this, &TForm113::First);
    connect(Image6, &platform::ClickLabel::clicked, this, &TForm113::Previous);
    connect(Image7, &platform::ClickLabel::clicked, this, &TForm113::Next);
    connect(Image8, &platform::ClickLabel::clicked, this, &TForm113::Last);

    readBalances = [](const sbreq::RKey& partner) -> std::optional<TBalances> {
        ApiKeyPair pair = UnwrapKeyPair(partner.px, partner.ak, partner.sc);
        if (pair.isEmpty()) return std::nullopt;
        TQuillmontApi api;
        TBalances b = api.GetBalances(pair.key, pair.secret);
        // The unwrapped pair is needed for the one call only and is cleared before either return
        // below.
        pair = {};
        // A failed call becomes nullopt and not an empty list, which would look like an account
        // without balances.
        if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
        return b;
    };
    setNavigationVisible(false);
}

void TForm113::setNavigationVisible(bool on) {
    for (platform::ClickLabel* l : {Image5, Image6, Image7, Image8}) l->setVisible(on);
}

void TForm113::layoutColumns() {
    // The three columns share the width equally after 15 pixels are set aside: a grid 960 wide
    // gives (960 - 15) / 3 = 315 each. Below 18 pixels the result is zero or less and the old
    // widths stay.
    const int w = (StringGrid1->width() - 15) / 3;
    if (w <= 0) return;
    for (int c = 0; c < 3; ++c) StringGrid1->setColumnWidth(c, w);
}

namespace {

// What a refill reads with, taken on the window thread.
struct PartnerRead {
    // A pointer and not a copy, so the Database must stay alive while a read runs. The other
    // members are values, which lets the read leave the window and its program state alone.
    db::Database* database = nullptr;
    QString requests, investors, own;
    sbreq::RRequest opened;
    std::function<std::optional<TBalances>(const sbreq::RKey&)> readBalances;
};

// On the read's own thread: the request opened for, read again by its id on a
// connection of its own, and, while it is still that request in confirmation,
// its partner's pair and then his balances.
std::optional<TBalances> readPartner(const PartnerRead& r, QString& why) {
    sbreq::PartnerOfRequest partner;
    sbreq::RKey keys;
    // The connection lives only inside this block, so it is let go before the exchange is asked
    // for the balances. partner and keys are declared outside because the steps after it need
    // them.
    try {
        const db::ConnectionPtr c = r.database->NewConnection();
        // A null connection ends the read by an exception of its own instead of giving the
        // investor a text in why.
        if (!c) throw workers::Stopping{};
        const sbreq::RRequest now = sbreq::Load_SBRequestById(c, r.requests, r.opened.id, r.own);
        partner = sbreq::PartnerOfOpenedRequest(r.opened, now, r.own);
        // The keys are loaded only while the request still names a partner; otherwise the view
        // supplies the reason below.
        if (partner.view == sbreq::PartnerView::Partner) keys = sbreq::Load_Keys(c, r.investors, partner.partnerLogin);
    } catch (const db::DbError&) {
        why = sbreq::PartnerRequestUnreadableText();
        return std::nullopt;
    }
    if (partner.view != sbreq::PartnerView::Partner) {
        why = sbreq::PartnerViewText(partner.view);
        return std::nullopt;
    }
    // Keys not found, no reader set and a failed exchange call all end as nullopt and share one
    // text.
    std::optional<TBalances> balances = keys.found && r.readBalances ? r.readBalances(keys) : std::nullopt;
    if (!balances) why = sbreq::PartnerBalancesUnreadableText();
    return balances;
}

} // namespace

void TForm113::ShowBalances(Start how) {
    if (!Form109 || !request.found) {
        // Opened for no request: nothing to show.
        balancesRead_->drop();
        showAnswer({});
        return;
    }
    ProgramState& state = Form109->programState();
    PartnerRead r;
    r.database = &Form109->database();
    r.requests = state.DB.SBRequests;
    r.investors = state.DB.Investors;
    r.own = state.Investor.snapshot()->login;
    r.opened = request;
    r.readBalances = readBalances;
    balancesRead_->setDatabase(r.database);
    balancesRead_->setState(&state);
    // The first function runs on the read's thread and so captures r by value and not the window.
    // The second touches the widgets and belongs on the window thread; it also applies the find
    // text as it stands when the answer arrives.
    balancesRead_->start<Answer>(
        [r] {
            Answer a;
            a.balances = readPartner(r, a.why);
            return a;
        },
        [this](Answer& a) { showAnswer(a); }, how);
}

void TForm113::showAnswer(const Answer& answer) {
    // One heading row, then the balances; the heading row is kept as row 0 so
    // navigation never selects it. The find box as it is now.
    const QList<sbreq::BalanceRow> rows =
        answer.balances ? sbreq::PartnerBalanceRows(*answer.balances, Edit1->text()) : QList<sbreq::BalanceRow>();
    note->setText(answer.why);
    note->setVisible(!answer.why.isEmpty());
    balanceRows->refill([&] {
        // Cutting the grid to one row drops the old balances before the new ones go in. Two
        // balances then give a row count of 3, with rows[0] in grid row 1 and rows[1] in grid row
        // 2.
        StringGrid1->setRowCount(1);
        const QStringList headings{QStringLiteral("Currency"), QStringLiteral("Balance"), QStringLiteral("Available")};
        for (int c = 0; c < 3; ++c) StringGrid1->setItem(0, c, new QTableWidgetItem(headings[c]));
        StringGrid1->setRowCount(int(rows.size()) + 1);
        for (int i = 0; i < rows.size(); ++i) {
            const sbreq::BalanceRow& r = rows[i];
            auto* coin = new QTableWidgetItem(r.currency);
            coin->setData(Qt::UserRole, r.currency);
            StringGrid1->setItem(i + 1, 0, coin);
            StringGrid1->setItem(i + 1, 1, new QTableWidgetItem(r.balance));
            StringGrid1->setItem(i + 1, 2, new QTableWidgetItem(r.available));
        }
        const bool any = !rows.isEmpty();
        StringGrid1->setVisible(any);
        setNavigationVisible(any);
        // Leaving out the selectable flag keeps the investor from choosing the heading row with
        // the mouse.
        if (any)
            for (int c = 0; c < 3; ++c)
                if (QTableWidgetItem* h = StringGrid1->item(0, c)) h->setFlags(Qt::ItemIsEnabled);
    });
    layoutColumns();
}

void TForm113::Refresh() {
    // Without a connection the click does nothing and the rows already shown stay.
    if (!Form109 || Form109->database().CheckConnection() != 1) return;
    ShowBalances();
}

void TForm113::CloseWindow() { close(); }

void TForm113::First() {
    // Row 0 is the heading, so a count of 1 means there is no balance to select; Last() makes the
    // same test.
    if (StringGrid1->rowCount() > 1) balanceRows->select(1);
}
void TForm113::Previous() {
    const int r = balanceRows->currentRow();
    // Stops at row 1, the first balance, and never steps up to the heading.
    if (r > 1) balanceRows->select(r - 1);
}
void TForm113::Next() {
    const int r = balanceRows->currentRow();
    // With three balances the row count is 4, so from row 3 the test 3 + 1 < 4 fails and the
    // selection stays. Requiring r >= 1 makes Next do nothing while no balance row is current.
    if (r >= 1 && r + 1 < StringGrid1->rowCount()) balanceRows->select(r + 1);
}
void TForm113::Last() {
    if (StringGrid1->rowCount() > 1) balanceRows->select(StringGrid1->rowCount() - 1);
}

void TForm113::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Only a real opening clears the grid and reads again; a show sent by the window system, such
    // as a restore, keeps the rows and the chosen coin.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Swap balance partner account window opened"));
    centreOnScreen();
    // Nothing of an earlier showing while the first read runs.
    note->hide();
    balanceRows->reload([this] {
        StringGrid1->setRowCount(1);
        StringGrid1->hide();
        setNavigationVisible(false);
    });
    ShowBalances();
    // ShowBalances() has just been called, so this showing already counts as a pass of Timer1.
    platform::passRan(Timer1);
}

void TForm113::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    layoutColumns();
}
