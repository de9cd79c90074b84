/*
 * Shows the partner requests of one of two modes, those addressed to the investor or those he
 * made, and lets him accept, reject or delete the current one. The grid is filled by two paths
 * that both end in showRequests(): FormShow() reads at once on the shared connection, while
 * modeChosen() reads through requestsRead_ on a connection of its own. The checked radio decides
 * the mode, and rowsForMe_ records which mode the rows belong to. Accept(), Reject() and Delete()
 * share one order: check the connection and the current row, take the request's id, ask, write,
 * then call FormShow() to list the result.
 */
#include "products/partner_requests_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "platform/seams.h"
#include "products/partner_acceptance.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>

// The state and the database are kept by reference and must outlive the window. The grid and the
// menu entries are built before requestRows because its callback enables and disables those
// entries.
TForm138::TForm138(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form138"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("My Quillmont partners requests"));
    setClientSize(800, 420);
    auto* column = new QVBoxLayout(body());
    auto* heading = new QLabel(QStringLiteral("My Quillmont partners requests"), body());
    column->addWidget(heading);
    auto* choice = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("requests for me"), body());
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("my requests"), body());
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    choice->addWidget(RadioButton1);
    choice->addWidget(RadioButton2);
    choice->addStretch(1);
    column->addLayout(choice);
    Label1 = new QLabel(QStringLiteral("Request from"), body());
    Label1->setObjectName(QStringLiteral("Label1"));
    column->addWidget(Label1);
    StringGrid1 = new QTableWidget(0, 10, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // Columns 0 to 6 are the window's store of each request: showRequests() writes them and
    // selected() reads them back by number, so a column moved in one place must move in the
    // others.
    for (int i = 0; i <= 6; ++i) StringGrid1->setColumnHidden(i, true);
    StringGrid1->setColumnWidth(7, 305);
    StringGrid1->setColumnWidth(8, 305);
    StringGrid1->setColumnWidth(9, 135);
    column->addWidget(StringGrid1, 1);
    auto* commands = new QHBoxLayout;
    using platform::makeMenuEntry;
    remove = makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label8"), QStringLiteral("Delete"), commands);
    accept = makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label5"), QStringLiteral("Accept"), commands);
    reject = makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label13"), QStringLiteral("Reject"), commands);
    commands->addStretch(1);
    closeCommand = makeMenuEntry(body(), QStringLiteral("ImageClose"), QStringLiteral("CloseLabel"), QStringLiteral("Close"), commands);
    // The caption logs; its picture closes without a log line.
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logFromCaption(closeCommand.caption, QStringLiteral("My Quillmont partners requests - Close command"));
        close();
    });
    column->addLayout(commands);
    connect(remove.caption, &platform::ClickLabel::clicked, this, [this] { Delete(); });
    connect(accept.caption, &platform::ClickLabel::clicked, this, [this] { Accept(); });
    connect(reject.caption, &platform::ClickLabel::clicked, this, [this] { Reject(); });
    requestRows = platform::followCurrentRow(StringGrid1, [this](int row, platform::RowChange) {
        for (const platform::MenuEntry* e : {&accept, &reject, &remove}) e->setEnabled(row >= 0);
    });
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { modeChosen(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { modeChosen(); });
    requestsRead_ = new workers::WindowRead(this, {143, QStringLiteral("Form138.TRequestsRead.Execute")}, &database_);
    requestsRead_->setState(&state_);
    // setChecked() emits no clicked signal, so modeChosen() does not run here; the first read
    // waits for showEvent().
    RadioButton1->setChecked(true);
}

TForm138::TForm138(QWidget* parent) : TForm138(ProgramState::current(), db::Database::instance(), parent) {}

// Only sets the controls and reads nothing: the rows follow with the next FormShow(). Checking
// RadioButton1 unchecks RadioButton2, as both have the same parent, and so forMe() turns true.
void TForm138::PrepareRequestsForMe() {
    remove.image->hide();
    remove.caption->hide();
    accept.image->show();
    accept.caption->show();
    reject.image->show();
    reject.caption->show();
    Label1->setText(QStringLiteral("Request from"));
    RadioButton1->setChecked(true);
}

// Tests the second radio, so that with neither checked the mode is still "requests for me".
bool TForm138::forMe() const { return !RadioButton2->isChecked(); }

void TForm138::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();  // restored or uncovered: the mode and the request chosen stay
}

// Both fill paths call this before they read. When the check fails, the headings stay as they were
// and the caller stops.
bool TForm138::prepareMode() {
    if (database_.CheckConnection() != 1) return false;
    platform::logActivity(QStringLiteral("My Quillmont partners requests window opened"));
    const bool mine = forMe();
    Label1->setText(mine ? QStringLiteral("Request from") : QStringLiteral("Request to"));
    // Labels are assigned by position: seven empty ones stand for the hidden columns 0 to 6, so
    // the three texts land on columns 7, 8 and 9.
    StringGrid1->setHorizontalHeaderLabels(
        {QString(), QString(), QString(), QString(), QString(), QString(), QString(),
         mine ? QStringLiteral("Request from") : QStringLiteral("Request to"),
         mine ? QStringLiteral("Referal code of requester") : QStringLiteral("Referal code of partner"),
         mine ? QStringLiteral("Could I encash ?") : QStringLiteral("Can encash ?")});
    return true;
}

// Runs on the window thread and returns with the grid already refilled, which the commands rely on
// when they show their message afterwards.
void TForm138::FormShow() {
    if (!prepareMode()) return;
    const bool mine = forMe();
    const partners::Tables t = partners::TablesOf(state_);
    const auto investor = state_.Investor.snapshot();
    partners::RequestsShown shown;
    try {
        shown = partners::ReadRequests(database_.CON_4, t, mine, investor->MyReferalCode, investor->login);
    } catch (const db::DbError&) {
        // A failed read leaves the grid's rows alone, and a mode's read still under way is not
        // dropped, so its answer can still arrive.
        return;
    }
    requestsRead_->drop();  // this answer is newer than a mode's read on its way
    showRequests(mine, shown);
}

void TForm138::modeChosen() {
    const bool mine = forMe();
    // An empty rowsForMe_ is unequal to true and to false alike. With rows for me listed (true), a
    // click on "my requests" gives mine = false and empties the grid; a click back before the
    // answer compares empty with true and passes through here again.
    if (rowsForMe_ != mine) {
        // The rows of the other mode are another list: none of them stays to
        // be acted on while this mode's read runs off the window thread. (The
        // same mode chosen again keeps its rows, and its request, until the
        // answer refills them.)
        rowsForMe_.reset();
        requestRows->listing(mine ? QStringLiteral("for me") : QStringLiteral("mine"));
        requestRows->reload([this] { StringGrid1->setRowCount(0); });
        StringGrid1->hide();
        for (const platform::MenuEntry* e : {&accept, &reject, &remove}) {
            e->image->hide();
            e->caption->hide();
        }
    }
    // Comes after the emptying: without a connection the other mode's rows are gone too, and the
    // grid and its commands stay hidden.
    if (!prepareMode()) return;
    const partners::Tables t = partners::TablesOf(state_);
    const auto investor = state_.Investor.snapshot();
    db::Database* database = &database_;
    using Answer = std::optional<partners::RequestsShown>;
    // The first function runs off the window thread, so it captures copies and the database
    // pointer and touches neither the window nor state_. The second one may use the widgets.
    requestsRead_->start<Answer>(
        [database, t, mine, ownCode = investor->MyReferalCode, login = investor->login]() -> Answer {
            try {
                // The read opens its own connection and leaves CON_4 to the window thread. No
                // connection and a database error both become an empty Answer, which stays
                // distinct from a successful read that found no requests.
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return std::nullopt;
                Answer answer = partners::ReadRequests(c, t, mine, ownCode, login);
                c->close();
                return answer;
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        [this, mine](Answer& answer) {
            // A mode chosen again since reads anew; a failed read lists nothing.
            if (forMe() != mine) return;
            if (!answer) return requestRows->readFailed();
            showRequests(mine, *answer);
        });
}

// Expects names to run parallel to rows: names[i] belongs to rows[i].
void TForm138::showRequests(bool mine, const partners::RequestsShown& shown) {
    rowsForMe_ = mine;
    const QList<partners::RequestRow>& rows = shown.rows;
    const QStringList& names = shown.names;
    // A refill in the mode the grid holds keeps its current request by id;
    // the other mode is another list, opened at its first request.
    requestRows->listing(mine ? QStringLiteral("for me") : QStringLiteral("mine"));
    // The function captures this method's locals by reference, so it is valid only while
    // showRequests() runs.
    requestRows->refill([&] {
        StringGrid1->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            // Ten values for columns 0 to 9. Column 8 repeats c5 for requests to the investor and
            // c2 for his own; c4 stays as read in hidden column 4 and is shown deciphered in
            // column 9.
            const QStringList values{r.id, r.c1, r.c2, r.c3, r.c4, r.c5, r.c6, names[i], mine ? r.c5 : r.c2, Decipher(r.c4)};
            for (int c = 0; c < values.size(); ++c) StringGrid1->setItem(i, c, new QTableWidgetItem(values[c]));
        }
        // With no rows the grid and all three commands are hidden. With rows, "Accept" and
        // "Reject" show in one mode and "Delete" in the other, never together.
        const bool any = !rows.isEmpty();
        StringGrid1->setVisible(any);
        for (const platform::MenuEntry* e : {&accept, &reject}) {
            e->image->setVisible(any && mine);
            e->caption->setVisible(any && mine);
        }
        remove.image->setVisible(any && !mine);
        remove.caption->setVisible(any && !mine);
    });
}

// Rebuilds the request from the hidden columns of the current row. Without a current row all its
// fields are empty, and a missing cell reads as empty text.
partners::RequestRow TForm138::selected() const {
    const int r = requestRows->currentRow();
    if (r < 0) return {};
    auto text = [&](int c) {
        const QTableWidgetItem* i = StringGrid1->item(r, c);
        return i ? i->text() : QString();
    };
    return partners::RequestRow{text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
}

void TForm138::Accept() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    platform::logActivity(QStringLiteral("My Quillmont partners requests - Accept command"));
    if (database_.CheckConnection() != 1 || requestRows->currentRow() < 0) return;
    // The request is taken before the question: the list may be read again meanwhile.
    const QString chosen = selected().id;
    if (!platform::Ask(QStringLiteral("Are You sure You want to accept selected request ?"))) return;
    partners::RequestRow row;
    partners::RInvDetails2 requester;
    partners::Status status = partners::Status::Changed;
    try {
        // Only the id goes in from the grid. The request itself comes back through row, and its c3
        // then finds the requester for the message.
        status = partners::Accept(database_.CON_4, partners::TablesOf(state_), chosen, state_.Investor.snapshot()->MyReferalCode,
                                  &row);
        if (status == partners::Status::Stored) {
            requester = partners::InvDetails(database_.CON_4, partners::TablesOf(state_), row.c3);
            if (storeMessage) storeMessage(partners::Accept_Mail(requester, row));
        }
    } catch (const db::DbError&) {
        status = partners::Status::NoConnection;
    }
    // Runs whatever the outcome was, so the list is read again before a message opens over it.
    FormShow();
    if (checkPartnersRequest) checkPartnersRequest();
    if (status == partners::Status::Changed) platform::ShowInfo(partners::RequestGoneText(partners::Decision::Accept));
    if (status != partners::Status::Stored) return;
    // Reached only for a stored acceptance, since row and requester are filled only then.
    partners::OfferReverseRequest(row, requester, openReverseRequest);
}

// Follows the order of Accept() but offers no reverse request, so row is needed only inside the
// try block.
void TForm138::Reject() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    platform::logActivity(QStringLiteral("My Quillmont partners requests - Reject command"));
    if (database_.CheckConnection() != 1 || requestRows->currentRow() < 0) return;
    // Taken before the question for the same reason as in Accept().
    const QString chosen = selected().id;
    if (!platform::Ask(QStringLiteral("Are You sure You want to reject selected request ?"))) return;
    partners::Status status = partners::Status::Changed;
    try {
        partners::RequestRow row;
        status = partners::Reject(database_.CON_4, partners::TablesOf(state_), chosen,
                                  state_.Investor.snapshot()->MyReferalCode, &row);
        // The requester's details are read only when there is a storeMessage link to receive the
        // message.
        if (status == partners::Status::Stored && storeMessage)
            storeMessage(partners::Reject_Mail(partners::InvDetails(database_.CON_4, partners::TablesOf(state_), row.c3), row));
    } catch (const db::DbError&) {
        status = partners::Status::NoConnection;
    }
    FormShow();
    if (checkPartnersRequest) checkPartnersRequest();
    if (status == partners::Status::Changed) platform::ShowInfo(partners::RequestGoneText(partners::Decision::Reject));
}

// Works on the investor's own requests: the write is given his login, where Accept() and Reject()
// pass his MyReferalCode. It stores no message and does not call checkPartnersRequest.
void TForm138::Delete() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    platform::logActivity(QStringLiteral("My Quillmont partners requests - Delete command"));
    if (database_.CheckConnection() != 1 || requestRows->currentRow() < 0) return;
    const QString chosen = selected().id;
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete selected request ?"))) return;
    partners::Status status = partners::Status::Changed;
    try {
        status = partners::DeleteOwn(database_.CON_4, partners::TablesOf(state_), chosen, state_.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        status = partners::Status::NoConnection;
    }
    FormShow();
    // Shown after the refresh, and only when the status is Changed; a stored deletion is seen from
    // the list alone.
    if (status == partners::Status::Changed) platform::ShowInfo(partners::RequestGoneText(partners::Decision::Delete));
}
