/*
 * Shows the investor's results and transactions for a chosen year, with a chart, and sends that
 * year's summary as a message and a mail. Load_History reads the rows, matches the sales and
 * refills the year list; the current year row then leads to StringGrid1Click, which computes view_
 * and fills the tables and the chart. Label6Click sends what year_ and view_ hold. Whatever
 * empties the screen must therefore empty these two as well, or the mail would carry figures no
 * longer shown.
 */
#include "analytics/tax_advisor_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/mail.h"
#include "core/message_store.h"
#include "core/program_state.h"
#include "platform/seams.h"
#include "platform/table_rows.h"
#include "shell/login_flow.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QPieSeries>
#include <QPointer>
#include <QTableWidget>

namespace {

// Both headers start hidden; a list that needs column titles sets its labels and shows the
// horizontal header again afterwards.
QTableWidget* makeList(QWidget* parent, const QString& name, int columns) {
    auto* t = new QTableWidget(0, columns, parent);
    t->setObjectName(name);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setStyleSheet(QStringLiteral("QTableWidget { background: rgb(36,41,48); font-weight: bold; }"));
    platform::shareColumnWidths(t);  // none narrower than its header
    return t;
}

// The rows must exist before setItem, which ignores a position outside the table. The table owns
// the items and frees those it replaces.
void fill(QTableWidget* t, const QList<QPair<QString, QString>>& rows) {
    t->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* a = new QTableWidgetItem(rows[i].first);
        auto* b = new QTableWidgetItem(rows[i].second);
        a->setForeground(Qt::white);
        b->setForeground(QColor(192, 192, 192));
        t->setItem(i, 0, a);
        t->setItem(i, 1, b);
    }
}

} // namespace

TForm151::TForm151(QWidget* parent) : platform::WindowBase(QStringLiteral("Form151"), parent) {
    setOpeningLog(QStringLiteral("Tax advisor window opened"));
    setClientSize(984, 561);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Tax advisor"), body());
    title->setObjectName(QStringLiteral("Title"));
    title->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    column->addLayout(row, 1);
    auto addColumn = [&](QLabel* heading, QWidget* content, int stretch) {
        auto* c = new QVBoxLayout;
        c->addWidget(heading);
        c->addWidget(content, 1);
        row->addLayout(c, stretch);
    };
    StringGrid1 = makeList(body(), QStringLiteral("StringGrid1"), 1);
    addColumn(new QLabel(QStringLiteral("Year"), body()), StringGrid1, 1);
    StringGrid2 = makeList(body(), QStringLiteral("StringGrid2"), 2);
    // What the amounts are: a result of a sale; a purchase (paid, below 0) or a sale (received).
    StringGrid2->setHorizontalHeaderLabels({QStringLiteral("Sold"), QStringLiteral("Profit or loss")});
    StringGrid2->horizontalHeader()->show();
    Label2 = new QLabel(QStringLiteral("Profil (Loss)"), body());
    Label2->setObjectName(QStringLiteral("Label2"));
    addColumn(Label2, StringGrid2, 3);
    Series1 = new QPieSeries(this);
    Chart1 = new QChart;
    // The chart takes over ownership of the series, and the view created below takes over the
    // chart, which is why the chart is made without a parent.
    Chart1->addSeries(Series1);
    Chart1->setTitle(QStringLiteral("Revenue / Cost chart"));
    Chart1->legend()->setAlignment(Qt::AlignBottom);
    Chart1->setBackgroundBrush(QColor(36, 41, 48));
    Chart1->setTitleBrush(Qt::white);
    Chart1->legend()->setLabelColor(Qt::white);
    auto* view = new QChartView(Chart1, body());
    view->setRenderHint(QPainter::Antialiasing);
    addColumn(new QLabel(QStringLiteral("Chart"), body()), view, 3);
    StringGrid3 = makeList(body(), QStringLiteral("StringGrid3"), 2);
    StringGrid3->setHorizontalHeaderLabels({QStringLiteral("Bought or sold"), QStringLiteral("Paid (-) or received")});
    StringGrid3->horizontalHeader()->show();
    addColumn(new QLabel(QStringLiteral("Transaction history"), body()), StringGrid3, 3);
    auto* footer = new QHBoxLayout;
    column->addLayout(footer);
    refresh = platform::makeMenuEntry(body(), QStringLiteral("Image5"), QStringLiteral("Label5"), QStringLiteral("Refresh"), footer);
    sendToMail = platform::makeMenuEntry(body(), QStringLiteral("Image6"), QStringLiteral("Label6"),
                                         QStringLiteral("Send to mail"), footer);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label7"), QStringLiteral("Close"), footer);
    connect(refresh.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Tax advisor - Refresh command"));
        const platform::NamedWait wait(platform::WaitFor::Command);
        Load_History();
    });
    connect(sendToMail.caption, &platform::ClickLabel::clicked, this, &TForm151::Label6Click);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Tax advisor - Close command"));
        close();
    });
    // The row passed in is ignored, because the handler asks for the current row itself.
    yearRows = platform::followCurrentRow(StringGrid1, [this](int, platform::RowChange) { StringGrid1Click(); });
    // Hidden is also a state that the code reads: while StringGrid2 is hidden, Label6Click refuses
    // to send.
    for (QTableWidget* t : {StringGrid1, StringGrid2, StringGrid3}) t->hide();
}

// Asked at each call, so a state or database set after construction still takes effect; without
// one the program-wide object is used.
ProgramState& TForm151::st() const { return state ? *state : ProgramState::current(); }
db::Database& TForm151::dbm() const { return database ? *database : db::Database::instance(); }

void TForm151::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;  // restored or uncovered: the year chosen stays
    // Above the legislative toolbar that opened it.
    if (QWidget* toolbar = platform::forms().byName(QStringLiteral("Form120")); toolbar && toolbar->isVisible())
        platform::PlaceOnPosition(this, toolbar);
    Load_History();
}

// Puts the window into its state without data. Hiding the second table also blocks the mail
// command.
void TForm151::clearView() {
    for (QTableWidget* t : {StringGrid1, StringGrid2, StringGrid3}) {
        t->hide();
        t->setRowCount(0);
    }
    Series1->clear();
    Label2->setText(QStringLiteral("Profil (Loss)"));
    year_.clear();
    view_ = {};
}

// Returns false only when reading or computing failed. A history without sales counts as success
// and leaves an empty view.
bool TForm151::Load_History() {
    // Emptied before reading, so a failure or a missing connection cannot leave old results
    // behind. Without a connection the code below runs on empty lists and clears the view.
    HistoryList.clear();
    HistoryListCopy.clear();
    ProfitList.clear();
    skippedRows = 0;
    if (dbm().CheckConnection() == 1) {
        try {
            const tax::LoadResult r =
                tax::LoadHistory(dbm().CON_4, st().DB.CashFlow, st().Investor.snapshot()->login);
            HistoryList = r.history;
            skippedRows = r.skipped;
        } catch (const db::DbError& e) {
            // Nothing of an earlier load stays on screen (nor goes out by mail).
            clearView();
            platform::ShowError(e.message());
            return false;
        }
    }
    // The matching reduces the quantities in its list, while the transaction table needs them as
    // recorded, so HistoryList stays untouched.
    HistoryListCopy = HistoryList;
    // The two exception types share no base narrower than std::exception, hence two handlers for
    // one outcome.
    try {
        ProfitList = tax::MatchSales(HistoryListCopy);
    } catch (const std::overflow_error&) {
        return failedSums();
    } catch (const std::domain_error&) {
        return failedSums();
    }
    const QStringList years = tax::Years(ProfitList);
    // The figures show the current year once the list is filled: the first
    // at the window's showing, the year chosen before after a Refresh while
    // it is listed (none when it is gone).
    yearRows->refill([&] {
        StringGrid1->setRowCount(int(years.size()));
        for (int i = 0; i < years.size(); ++i) {
            auto* item = new QTableWidgetItem(years[i]);
            item->setForeground(Qt::white);
            StringGrid1->setItem(i, 0, item);
        }
        // Years come from sales, so a history of purchases alone also ends here and its
        // transactions are not shown.
        if (years.isEmpty()) {
            clearView();
            return;
        }
        StringGrid1->show();
    });
    return true;
}

// Drops the lists along with the view, so a later click on a year cannot compute from
// half-finished results. The false is there for Load_History to pass on.
bool TForm151::failedSums() {
    HistoryList.clear();
    HistoryListCopy.clear();
    ProfitList.clear();
    clearView();
    platform::ShowError(QStringLiteral("The tax summary could not be computed: an amount of the recorded trades is out of range"));
    return false;
}

void TForm151::StringGrid1Click() {
    // The chart and the results are taken away before anything is computed, so an early return
    // leaves no figures of the previous year and no way to mail them.
    Series1->clear();
    StringGrid2->hide();
    const int row = yearRows->currentRow();
    if (row < 0 || !StringGrid1->item(row, 0)) {
        // No year chosen (the one chosen is no longer listed after a
        // Refresh): nothing of it stays shown, nor goes out by mail.
        StringGrid3->hide();
        Label2->setText(QStringLiteral("Profil (Loss)"));
        year_.clear();
        view_ = {};
        return;
    }
    try {
        view_ = tax::ShowYear(StringGrid1->item(row, 0)->text().toInt(), ProfitList, HistoryList,
                              Decipher(st().Investor.snapshot()->BankCurrency));
    } catch (const std::overflow_error&) {
        failedSums();
        return;
    }
    // Set only after ShowYear has succeeded, so year_ and view_ belong to the same year.
    year_ = StringGrid1->item(row, 0)->text();
    fill(StringGrid2, view_.profitRows);
    StringGrid2->show();
    // Both slices as sizes: the cost sum is 0 or negative.
    QPieSlice* revenue = Series1->append(QStringLiteral("Revenue"), view_.revenue.abs().toDouble());
    QPieSlice* cost = Series1->append(QStringLiteral("Cost"), view_.cost.abs().toDouble());
    revenue->setBrush(kRevenueColour);
    cost->setBrush(kCostColour);
    for (QPieSlice* s : {revenue, cost}) s->setBorderColor(Chart1->backgroundBrush().color());
    // With a revenue of 300 and a cost of -100 the total is 400 and the labels read 75% and 25%. A
    // year whose results are all 0 has a total of 0; the test below then writes 0 and avoids the
    // division.
    const double total = (view_.revenue.abs() + view_.cost.abs()).toDouble();
    for (QPieSlice* s : Series1->slices())
        s->setLabel(s->label() + QStringLiteral(" ") +
                    MyFloatToStr(total > 0 ? RoundTo(s->value() * 100.0 / total, -1) : 0.0) + QStringLiteral("%"));
    Label2->setText(view_.heading);
    StringGrid3->hide();
    fill(StringGrid3, view_.transactions);
    StringGrid3->show();
}

void TForm151::Label6Click() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    // isHidden tells whether the table itself was hidden, which here means that no year is shown;
    // isVisible would also depend on the window around it.
    if (StringGrid2->isHidden()) {
        platform::ShowInfo(QStringLiteral("There are no transactions. Can not generate email"));
        return;
    }
    platform::logActivity(QStringLiteral("Tax advisor - Send to mail command"));
    // One copy of the record serves both the message and the mail, so a change of investor data in
    // between cannot mix the two.
    const RInvestor investor = *st().Investor.snapshot();
    const ComposedMail mail =
        tax::ComposeTaxMail(Decipher(investor.name), Decipher(investor.Surname), year_, view_);
    MessagesTable store(dbm());
    MessageStore::Notice notice;
    // Id 17 and login trader give "17_trader".
    notice.recipient = Decipher(investor.id) + QLatin1Char('_') + Decipher(investor.login);
    notice.subject = mail.subject;
    notice.body = mail.body;
    // Stored before the mail is tried, so the message remains even when the mail cannot be sent.
    store.SendMessage(notice);
    // A sender function set on the window takes the place of the shared mail sender. It may return
    // null, which is reported as not sent.
    TForm3* s = sender ? sender() : &login::MailSender();
    if (!s) {
        platform::ShowError(QStringLiteral("Email was not sent"));
        return;
    }
    // The sender's own result is reported when its worker ends.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(s, &TForm3::mailDone, this, [connection](SendOutcome outcome) {
        QObject::disconnect(*connection);
        if (IsDelivered(outcome.send)) platform::ShowInfo(QStringLiteral("Email sended"));
        else platform::ShowError(QStringLiteral("Email was not sent: ") + ToString(outcome.send));
    });
    // If the sender is not running, the handler is removed here, or it would wait and report the
    // result of some later mail.
    if (s->Gmail(MailAccountFrom(*st().Options.snapshot()), Decipher(investor.Mail), mail.subject, mail.body, QString()) ==
        TForm3::HandOff::NotRunning) {
        QObject::disconnect(*connection);
        platform::ShowError(QStringLiteral("Email was not sent"));
    }
}
