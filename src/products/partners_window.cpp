#include "products/partners_window.h"
#include "platform/named_waits.h"

#include "exchange/coin_helpers.h"
#include "platform/copy_chosen.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "platform/config.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "platform/session_end.h"
#include "platform/table_rows.h"
#include "core/window_read.h"
#include "core/worker.h"
#include "products/partner_acceptance.h"
#include "products/partner_addresses.h"
#include "products/partner_request_store.h"
#include "products/swap_requests.h"
#include "core/numeric.h"
#include "core/server_clock.h"
#include "shell/command_gates.h"
#include "shell/heartbeat.h"
#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

namespace {
// What a Copy says with nothing chosen to copy.
const QString kNoPartnerChosen = QStringLiteral("No partner chosen. Click the partner whose referal code You want to copy.");
const QString kNoCurrencyChosen = QStringLiteral("No address chosen. Choose the currency whose address You want to copy.");
const QString kNoTagChosen = QStringLiteral("The chosen address has no tag.");

// Where a "Currency" entry keeps its address and tag.
constexpr int kAddressRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;

QTableWidget* makeGrid(QWidget* parent, const QString& name, int columns) {
    auto* g = new QTableWidget(0, columns, parent);
    g->setObjectName(name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(30);
    return g;
}

void setCell(QTableWidget* g, int row, int column, const QString& text) {
    g->setItem(row, column, new QTableWidgetItem(text));
}

QString cell(const QTableWidget* g, int row, int column) {
    const QTableWidgetItem* i = g->item(row, column);
    return i ? i->text() : QString();
}

QWidget* card(QStackedWidget* stack, const QString& name, const QString& heading, QVBoxLayout*& column) {
    auto* w = new QWidget(stack);
    w->setObjectName(name);
    column = new QVBoxLayout(w);
    auto* title = new QLabel(heading, w);
    title->setObjectName(name + QStringLiteral("Heading"));
    column->addWidget(title);
    stack->addWidget(w);
    return w;
}

QStringList kPartnerHeaders() {
    return {QString(), QStringLiteral("Name"), QStringLiteral("Referal code"), QStringLiteral("Can encash")};
}

// A command: its picture and its caption `name`, which the window shows,
// hides, enables and disables (the picture follows it).
platform::ClickLabel* command(QWidget* parent, QBoxLayout* row, const QString& name, const QString& caption) {
    const platform::MenuEntry e = platform::makeMenuEntry(parent, name + QStringLiteral("Picture"), name, caption, row);
    e.image->setFollowsCaption(true);
    return e.caption;
}

// Process 64: the partner's deposit addresses, read with his consumer-account
// pair on a connection of its own; the result goes to the window thread.
class TDetailsThread final : public workers::Worker {
public:
    TDetailsThread(TForm93* window, quint64 generation, QString code, std::shared_ptr<std::atomic<int>> running,
                   workers::WorkerEnv env)
        : workers::Worker({64, QStringLiteral("TDetailsThread.execute")}, env),
          window_(window),
          generation_(generation),
          code_(std::move(code)),
          running_(std::move(running)),
          session_(platform::SessionsEnded()) {
        ++*running_;
    }
    ~TDetailsThread() override { --*running_; }

protected:
    void Execute() override {
        // The session it was started in has ended: nothing is read for it.
        if (platform::SessionsEnded() != session_) return;
        const db::ConnectionPtr c = NewConnection();
        const partners::PartnerAddresses found = partners::LoadPartnerAddresses(c, env_.S().DB.Investors, code_);
        QPointer<TForm93> w = window_;
        const quint64 generation = generation_;
        const QString code = code_;
        workers::RunOnWindowThread([&] {
            if (w) w->ApplyDetails(generation, code, found.addresses, found.offered, found.read);
        });
    }

private:
    QPointer<TForm93> window_;
    quint64 generation_;
    QString code_;
    std::shared_ptr<std::atomic<int>> running_;
    unsigned long session_;
};

} // namespace

TForm93::TForm93(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form93"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Quillmont partners"));
    setClientSize(1000, 640);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    frame.status->addWidget(Image38);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu,
                                     {QStringLiteral("Partners"), QStringLiteral("New"), QStringLiteral("Requests for me"),
                                      QStringLiteral("My requests"), QStringLiteral("Invite friend"),
                                      QStringLiteral("Send swap balance request")});
    action().image->hide();
    action().caption->hide();
    frame.menu->addStretch(1);
    platform::ClickLabel* closeCommand = command(body(), frame.menu, QStringLiteral("CloseLabel"), QStringLiteral("Close"));
    connect(closeCommand, &platform::ClickLabel::clicked, this, [this] {
        isSBRequest = 0;
        isDDRequest = 0;
        close();
    });

    // Partner list.
    QVBoxLayout* col = nullptr;
    PartnersList = card(CardPanel1, QStringLiteral("PartnersList"), QStringLiteral("My Quillmont partners"), col);
    auto* filter = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Can encash only"), PartnersList);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    filter->addWidget(CheckBox1);
    filter->addStretch(1);
    col->addLayout(filter);
    auto* listRow = new QHBoxLayout;
    StringGrid1 = makeGrid(PartnersList, QStringLiteral("StringGrid1"), 4);
    // Named from the start: before the first list loads the grid shows its
    // headers, not the column numbers.
    StringGrid1->setHorizontalHeaderLabels(kPartnerHeaders());
    listRow->addWidget(StringGrid1, 1);
    DetailsPanel = new QWidget(PartnersList);
    DetailsPanel->setObjectName(QStringLiteral("DetailsPanel"));
    auto* details = new QVBoxLayout(DetailsPanel);
    details->addWidget(new QLabel(QStringLiteral("Referal code"), DetailsPanel));
    // A box, its "Copy" and the "copied" mark, which keeps its place while
    // hidden so that "Copy" never moves.
    auto copyRow = [](QWidget* parent, QBoxLayout* into, QWidget* box, const QString& name, platform::ClickLabel*& copy,
                      QLabel*& mark) {
        auto* row = new QHBoxLayout;
        if (auto* line = qobject_cast<QLineEdit*>(box)) line->setReadOnly(true);
        box->setStyleSheet(QStringLiteral("background-color: rgb(36,41,48);"));
        row->addWidget(box, 1);
        const platform::MenuEntry entry =
            platform::makeMenuEntry(parent, name + QStringLiteral("Picture"), name, QStringLiteral("Copy"));
        entry.image->setFollowsCaption(true);
        copy = entry.caption;
        row->addWidget(entry.image, 0, Qt::AlignTop);
        row->addWidget(copy, 0, Qt::AlignTop);
        mark = new QLabel(QStringLiteral("copied"), parent);
        mark->setObjectName(name + QStringLiteral("Mark"));
        platform::keepPlaceWhenHidden(mark);
        mark->hide();
        row->addWidget(mark, 0, Qt::AlignTop);
        into->addLayout(row);
    };
    Edit3 = new QLineEdit(DetailsPanel);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    copyRow(DetailsPanel, details, Edit3, QStringLiteral("CopyCode"), CopyCode, CodeMark);
    CheckBox3 = new QCheckBox(QStringLiteral("Can encash"), DetailsPanel);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    details->addWidget(CheckBox3);
    Label12 = new QLabel(QStringLiteral("Quillmont partner can withdraw funds from Your account and will see Your name, surname "
                                        "and company  in case of company account"),
                         DetailsPanel);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setWordWrap(true);
    Label12->hide();
    details->addWidget(Label12);
    AddressPanel = new QWidget(DetailsPanel);
    AddressPanel->setObjectName(QStringLiteral("AddressPanel"));
    auto* address = new QVBoxLayout(AddressPanel);
    address->addWidget(new QLabel(QStringLiteral("Currency"), AddressPanel));
    ComboBox1 = new QComboBox(AddressPanel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    address->addWidget(ComboBox1);
    address->addWidget(new QLabel(QStringLiteral("Address"), AddressPanel));
    // An address is long: the box shows it whole, on as many lines as it takes.
    Edit4 = new platform::ReadOnlyText(QStringLiteral("Edit4"), AddressPanel);
    copyRow(AddressPanel, address, Edit4, QStringLiteral("CopyAddress"), CopyAddress, AddressMark);
    TagLabel = new QLabel(QStringLiteral("Tag (Memo)"), AddressPanel);
    address->addWidget(TagLabel);
    Edit5 = new QLineEdit(AddressPanel);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    copyRow(AddressPanel, address, Edit5, QStringLiteral("CopyTag"), CopyTag, TagMark);
    AddressPanel->hide();
    details->addWidget(AddressPanel);
    addressesNote = new platform::ReadNote(QStringLiteral("AddressesNote"), QStringLiteral("The partner's deposit addresses"),
                                           DetailsPanel);
    addressesNote->setWordWrap(true);
    details->addWidget(addressesNote);
    details->addStretch(1);
    listRow->addWidget(DetailsPanel, 1);
    col->addLayout(listRow, 1);
    ListToolBar = new QWidget(PartnersList);
    auto* tools = new QHBoxLayout(ListToolBar);
    Ascending = command(ListToolBar, tools, QStringLiteral("Ascending"), QStringLiteral("Ascending"));
    Descending = command(ListToolBar, tools, QStringLiteral("Descending"), QStringLiteral("Descending"));
    DeleteLinkCommand = command(ListToolBar, tools, QStringLiteral("DeletePartner"), QStringLiteral("Delete"));
    tools->addStretch(1);
    col->addWidget(ListToolBar);

    // New request.
    NewPartner = card(CardPanel1, QStringLiteral("NewPartner"), QStringLiteral("New Quillmont partner"), col);
    col->addWidget(new QLabel(QStringLiteral("Name"), NewPartner));
    Edit1 = new QLineEdit(NewPartner);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    col->addWidget(Edit1);
    col->addWidget(new QLabel(QStringLiteral("Referal code"), NewPartner));
    Edit2 = new QLineEdit(NewPartner);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    col->addWidget(Edit2);
    CheckBox2 = new QCheckBox(QStringLiteral("Can encash"), NewPartner);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    col->addWidget(CheckBox2);
    col->addStretch(1);
    auto* send = new QHBoxLayout;
    SendRequestCommand = command(NewPartner, send, QStringLiteral("SendRequest"), QStringLiteral("Send request"));
    send->addStretch(1);
    col->addLayout(send);

    // Requests for me / my requests.
    RequestsForMe = card(CardPanel1, QStringLiteral("RequestsForMe"), QStringLiteral("Requests for me"), col);
    StringGrid2 = makeGrid(RequestsForMe, QStringLiteral("StringGrid2"), 10);
    col->addWidget(StringGrid2, 1);
    AcceptRejectPanel = new QWidget(RequestsForMe);
    auto* ar = new QHBoxLayout(AcceptRejectPanel);
    AcceptCommand = command(AcceptRejectPanel, ar, QStringLiteral("Accept"), QStringLiteral("Accept"));
    RejectCommand = command(AcceptRejectPanel, ar, QStringLiteral("Reject"), QStringLiteral("Reject"));
    ar->addStretch(1);
    col->addWidget(AcceptRejectPanel);
    Myrequest = card(CardPanel1, QStringLiteral("Myrequest"), QStringLiteral("My requests"), col);
    StringGrid3 = makeGrid(Myrequest, QStringLiteral("StringGrid3"), 10);
    col->addWidget(StringGrid3, 1);
    DeletePanel = new QWidget(Myrequest);
    auto* dp = new QHBoxLayout(DeletePanel);
    DeleteRequestCommand = command(DeletePanel, dp, QStringLiteral("DeleteRequest"), QStringLiteral("Delete"));
    dp->addStretch(1);
    col->addWidget(DeletePanel);
    for (QTableWidget* g : {StringGrid2, StringGrid3})
        platform::keepColumnWidths(g, [](const QTableWidget& grid) { return partners::RequestColumnWidths(grid.width()); });

    // Invitation.
    InviteFriend = card(CardPanel1, QStringLiteral("InviteFriend"), QStringLiteral("Invite friend"), col);
    col->addWidget(new QLabel(QStringLiteral("Mail"), InviteFriend));
    Edit6 = new QLineEdit(QStringLiteral("@"), InviteFriend);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    col->addWidget(Edit6);
    col->addWidget(new QLabel(QStringLiteral("Your name and surname will be displayed in invitation mail"), InviteFriend));
    col->addStretch(1);
    auto* inv = new QHBoxLayout;
    SendInvitationCommand = command(InviteFriend, inv, QStringLiteral("SendInvitation"), QStringLiteral("Send invitation mail"));
    inv->addStretch(1);
    col->addLayout(inv);

    Timer1 = platform::followWhileShown(this, 60000, QStringLiteral("Timer1"), [this] { Timer1Timer(); });
    requestsForMeRead_ = new workers::WindowRead(this, {121, QStringLiteral("Form93.TRequestsForMeRead.Execute")}, &database_);
    myRequestsRead_ = new workers::WindowRead(this, {122, QStringLiteral("Form93.TMyRequestsRead.Execute")}, &database_);
    partnersRead_ = new workers::WindowRead(PartnersList, {187, QStringLiteral("Form93.TPartnersRead.Execute")}, &database_);
    for (workers::WindowRead* read : {requestsForMeRead_, myRequestsRead_, partnersRead_}) read->setState(&state_);
    addressesFollowTimer = platform::followWhileShown(PartnersList, 5000, QStringLiteral("AddressesFollowTimer"), [this] {
        if (addressesNote->failed() && detailsApplied_ == detailsGeneration_) Details();
    });

    auto on = [this](platform::ClickLabel* l, void (TForm93::*f)()) {
        connect(l, &platform::ClickLabel::clicked, this, [this, f] { (this->*f)(); });
    };
    on(menu.entries[0].caption, &TForm93::PartnersCard);
    on(menu.entries[1].caption, &TForm93::NewCard);
    on(menu.entries[2].caption, &TForm93::RequestsForMeCard);
    on(menu.entries[3].caption, &TForm93::MyRequestsCard);
    on(menu.entries[4].caption, &TForm93::InviteFriendCard);
    on(menu.entries[5].caption, &TForm93::PickerAction);
    on(Ascending, &TForm93::AtoZSort);
    on(Descending, &TForm93::ZtoASort);
    on(DeleteLinkCommand, &TForm93::DeleteSelectedPartner);
    on(SendRequestCommand, &TForm93::Insert);
    on(AcceptCommand, &TForm93::Accept);
    on(RejectCommand, &TForm93::Reject);
    on(DeleteRequestCommand, &TForm93::DeleteRequest);
    on(SendInvitationCommand, &TForm93::Invitation_Mail);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { Start(); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    partnerRows = platform::followCurrentRow(StringGrid1, [this](int, platform::RowChange) { StringGrid1Click(); });
    // A request grid's commands act on its current row: without one they are disabled.
    requestsForMeRows = platform::followCurrentRow(StringGrid2, [this](int row, platform::RowChange) {
        AcceptCommand->setEnabled(row >= 0);
        RejectCommand->setEnabled(row >= 0);
    });
    myRequestRows = platform::followCurrentRow(StringGrid3, [this](int row, platform::RowChange) {
        DeleteRequestCommand->setEnabled(row >= 0);
    });
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        heldEntry_ = entryKey(ComboBox1->currentIndex());  // the entry chosen, for the next read of the partner's details
        ComboBox1Change();
    });
    // Each Copy copies what the chosen partner's row and "Currency" entry
    // hold, never the text a box happens to show.
    connect(CopyCode, &platform::ClickLabel::clicked, this, [this] {
        CopyToClipboard(selectedCode(), kNoPartnerChosen, CodeMark,
                        QStringLiteral("Quillmont partners - My Quillmont partners - Referal code to clipboard command"));
    });
    connect(CopyAddress, &platform::ClickLabel::clicked, this, [this] {
        const bool partner = !selectedCode().isEmpty();
        CopyToClipboard(partner ? entryKey(ComboBox1->currentIndex()).cryptoAddress : QString(),
                        partner ? kNoCurrencyChosen : kNoPartnerChosen, AddressMark,
                        QStringLiteral("Quillmont partners - My Quillmont partners - Address to clipboard command"));
    });
    connect(CopyTag, &platform::ClickLabel::clicked, this, [this] {
        const bool partner = !selectedCode().isEmpty();
        CopyToClipboard(partner ? entryKey(ComboBox1->currentIndex()).cryptoAddressTag : QString(),
                        partner ? kNoTagChosen : kNoPartnerChosen, TagMark,
                        QStringLiteral("Quillmont partners - My Quillmont partners - Address Tag to clipboard command"));
    });
    CardPanel1->setCurrentWidget(PartnersList);
}

TForm93::TForm93(QWidget* parent) : TForm93(ProgramState::current(), db::Database::instance(), parent) {}

bool TForm93::connected() { return database_.CheckConnection() == 1; }

bool TForm93::verified(const QString& refusal) {
    if (state_.Investor.snapshot()->IsVerified == state_.sc.snapshot()->TR) return true;
    platform::ShowInfo(refusal);
    return false;
}

bool TForm93::stillVerified(const QString& refusal) {
    QString said;
    try {
        said = gates::accountRefusalNow(database_.CON_4, state_.Investor.snapshot()->login, state_.sc.snapshot()->TR);
    } catch (const db::DbError&) {
        said = gates::kNotRead;
    }
    if (said == gates::kNotVerified) said = refusal;
    if (said.isEmpty()) return true;
    platform::ShowInfo(said);
    return false;
}

void TForm93::EnableControls() {
    CardPanel1->setEnabled(true);
    menu.setEnabled(true);
    if (currentProductAccess().banned) DisableControls();
}

void TForm93::DisableControls() {
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}

void TForm93::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): the card, the partner and
    // his entry chosen stay.
    if (!e->spontaneous()) FormShow();
}

void TForm93::FormShow() {
    sessionOver_ = false;
    platform::logActivity(QStringLiteral("Quillmont partners window opened"));
    // A new showing: the partner shown first starts at his first entry.
    entriesOf_.clear();
    heldEntry_.reset();
    Row = 0;
    Edit3->clear();
    Label12->hide();
    ListToolBar->setEnabled(true);
    if (hubToolbar) {
        if (QWidget* hub = hubToolbar()) platform::PlaceOnPosition(this, hub);
    }
    Start();
    showCard(PartnersList);
    platform::passRan(Timer1);
}

void TForm93::closeEvent(QCloseEvent* e) {
    isSBRequest = 0;
    isDDRequest = 0;
    platform::WindowBase::closeEvent(e);
}

void TForm93::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    sizeColumns();
}

void TForm93::sizeColumns() {
    StringGrid1->setColumnHidden(0, true);
    StringGrid1->setColumnWidth(1, 285);
    StringGrid1->setColumnHidden(2, true);
    StringGrid1->setColumnHidden(3, true);
    for (QTableWidget* g : {StringGrid2, StringGrid3}) platform::reapplyColumnWidths(g);
}

void TForm93::showCard(QWidget* c) { CardPanel1->setCurrentWidget(c); }

void TForm93::LoadPartners() {
    if (!connected()) return;
    try {
        state_.PartnerList.replace(heartbeat::readPartners(database_.CON_4, state_.Investor.snapshot()->login));
    } catch (const db::DbError&) {
    }
}

namespace {

// The figure the partner grid shows (FigureReads): the rows of a read made at
// once (an opening, a command) are newer than those of a card's read
// started before it.
const QString kPartnersFigure = QStringLiteral("partners");

} // namespace

void TForm93::Start(bool atOnce) {
    ++startCount;
    if (!connected()) return;
    const bool picker = isSBRequest == 1 || isDDRequest == 1;
    action().image->setVisible(picker);
    action().caption->setVisible(picker);
    CheckBox1->setVisible(!picker);
    if (picker) {
        CheckBox1->setChecked(false);
        action().caption->setText(isSBRequest == 1 ? QStringLiteral("Send swap balance request")
                                                   : QStringLiteral("Add Quillmont partner to list"));
    }
    const partners::PickerMode mode = isSBRequest == 1   ? partners::PickerMode::SwapBalance
                                      : isDDRequest == 1 ? partners::PickerMode::DepositDistribution
                                                         : partners::PickerMode::List;
    const partners::Tables tables = partners::TablesOf(state_);
    const auto list = state_.PartnerList.snapshot();
    const bool canEncashOnly = CheckBox1->isChecked();
    using Answer = std::optional<QList<partners::GridRow>>;
    const auto apply = [this, mode](Answer& rows, const workers::Fresh& fresh) {
        // A failed read keeps the grid as it was; so does an answer older than
        // rows shown since.
        if (rows && fresh(kPartnersFigure)) showPartners(mode, *rows);
    };
    // The list mode reads nothing (the partners as the heartbeat read them).
    if (atOnce || mode == partners::PickerMode::List) {
        workers::readAtOnce<Answer>(
            this, {kPartnersFigure},
            [&]() -> Answer {
                try {
                    return partners::GridRows(database_.CON_4, tables, *list, mode, canEncashOnly);
                } catch (const db::DbError&) {
                    return std::nullopt;
                }
            },
            apply);
        return;
    }
    partnersRead_->start<Answer>(
        {kPartnersFigure},
        [database = &database_, tables, list, mode, canEncashOnly]() -> Answer {
            const db::ConnectionPtr c = database->NewConnection();
            if (!c) return std::nullopt;
            try {
                return partners::GridRows(c, tables, *list, mode, canEncashOnly);
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        apply);
}

void TForm93::showPartners(partners::PickerMode mode, const QList<partners::GridRow>& read) {
    QList<partners::GridRow> rows = read;
    partners::SortRows(rows, sort != QStringLiteral("ZA"));
    // The window's opening (or a picker mode set or ended: another list)
    // shows the first partner; a refill keeps the partner current that was,
    // by his link's id, wherever his row lands, and leaves none current when
    // he is no longer listed.
    partnerRows->listing(QString::number(int(mode)));
    // The details panel shows the row current once the grid is filled.
    partnerRows->refill([&] {
        fillGrid(rows);
        const bool any = !rows.isEmpty();
        StringGrid1->setVisible(any);
        DetailsPanel->setVisible(any);
        ListToolBar->setVisible(any);
    });
    Row = platform::currentRowOf(StringGrid1) + 1;
}

void TForm93::fillGrid(const QList<partners::GridRow>& rows) {
    StringGrid1->clear();
    StringGrid1->setHorizontalHeaderLabels(kPartnerHeaders());
    StringGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        setCell(StringGrid1, i, 0, rows[i].id);
        setCell(StringGrid1, i, 1, rows[i].name);
        setCell(StringGrid1, i, 2, rows[i].code);
        setCell(StringGrid1, i, 3, rows[i].canEncash);
    }
    sizeColumns();
}

QList<partners::GridRow> TForm93::gridRows() const {
    QList<partners::GridRow> out;
    for (int i = 0; i < StringGrid1->rowCount(); ++i)
        out << partners::GridRow{cell(StringGrid1, i, 0), cell(StringGrid1, i, 1), cell(StringGrid1, i, 2), cell(StringGrid1, i, 3)};
    return out;
}

void TForm93::AtoZSort() {
    if (!connected()) return;
    sort = QStringLiteral("AZ");
    sortGrid(true);
}

void TForm93::ZtoASort() {
    if (!connected()) return;
    sort = QStringLiteral("ZA");
    sortGrid(false);
}

void TForm93::sortGrid(bool ascending) {
    // The partner the details panel shows stays the selected one, so that
    // Delete, "Can encash" and the picker's command act on him.
    const int current = platform::currentRowOf(StringGrid1);
    const QString selectedId = current < 0 ? QString() : cell(StringGrid1, current, 0);
    auto rows = gridRows();
    const int row = partners::SortKeepingSelection(rows, ascending, selectedId);
    // The panel already shows the partner selected again.
    partnerRows->quietly([&] {
        fillGrid(rows);
        if (row > 0) {
            partnerRows->select(row - 1);
            Row = row;
        }
    });
}

QString TForm93::selectedCode() const {
    const int r = platform::currentRowOf(StringGrid1);
    return r < 0 ? QString() : cell(StringGrid1, r, 2);
}

void TForm93::StringGrid1Click() {
    const int r = platform::currentRowOf(StringGrid1);
    // The same partner shown again (a refill of the grid) keeps the entry
    // chosen in his "Currency" box (heldEntry_) for the read of his details
    // below; another partner starts at his first entry.
    const QString code = r < 0 ? QString() : cell(StringGrid1, r, 2);
    if (code.isEmpty() || code != entriesOf_) heldEntry_.reset();
    entriesOf_ = code;
    for (QLabel* m : {CodeMark, AddressMark, TagMark}) m->hide();
    Edit4->clear();
    Edit5->clear();
    ComboBox1->clear();
    // The partner's own commands need a partner current.
    DeleteLinkCommand->setEnabled(r >= 0);
    CheckBox3->setEnabled(r >= 0);
    if (r < 0) {
        // No partner current: the panel shows nothing of the one shown before,
        // and an address pass still running for him is not applied.
        ++detailsGeneration_;
        Edit3->clear();
        CheckBox3->setChecked(false);
        Label12->hide();
        Addresses = TAddresses();
        AddressPanel->hide();
        addressesNote->reset();
        return;
    }
    Row = r + 1;
    Edit3->setText(cell(StringGrid1, r, 2));
    const bool encash = cell(StringGrid1, r, 3) == QStringLiteral("true");
    CheckBox3->setChecked(encash);
    Label12->setVisible(encash);
    Details();
}

void TForm93::forgetSession() {
    sessionOver_ = true;
    ++detailsGeneration_;
}

void TForm93::Details() {
    if (!state_.CanStart() || sessionOver_) return;
    workers::Worker::Launch(new TDetailsThread(this, ++detailsGeneration_, selectedCode(), running_,
                                               workers::WorkerEnv{&state_, &database_}));
}

void TForm93::ApplyDetails(quint64 generation, const QString& code, const TAddresses& addresses, const QList<TAddress>& offered,
                           bool read) {
    if (generation == detailsGeneration_) detailsApplied_ = generation;
    if (generation != detailsGeneration_ || code != selectedCode()) return;  // a newer selection wins
    Addresses = addresses;
    ComboBox1->clear();
    // Each partner chosen is a new showing: addresses that could not be read
    // are no partner without addresses, and the note says so.
    addressesNote->reset();
    addressesNote->readEnded(read);
    AddressPanel->setVisible(read && !addresses.isEmpty());
    // Each entry keeps its own address and tag beside the symbol: a currency may have several addresses.
    // An entry of a coin whose type was not read, or without the tag its coin
    // needs, is an identity not read: never among those offered.
    for (const TAddress& a : offered) {
        ComboBox1->addItem(a.currencySymbol);
        ComboBox1->setItemData(ComboBox1->count() - 1, a.cryptoAddress, kAddressRole);
        ComboBox1->setItemData(ComboBox1->count() - 1, a.cryptoAddressTag, kTagRole);
    }
    // A partner newly shown: his first entry; shown again: the entry chosen
    // before while it is offered, none when it is gone.
    int chosen = -1;
    if (read && ComboBox1->count() > 0 && !heldEntry_) chosen = 0;
    for (int i = 0; read && heldEntry_ && i < ComboBox1->count() && chosen < 0; ++i) {
        const TAddress a = entryKey(i);
        if (!heldEntry_->currencySymbol.isEmpty() && a.currencySymbol == heldEntry_->currencySymbol &&
            a.cryptoAddress == heldEntry_->cryptoAddress && a.cryptoAddressTag == heldEntry_->cryptoAddressTag)
            chosen = i;
    }
    ComboBox1->setCurrentIndex(chosen);
    if (read && ComboBox1->count() > 0) heldEntry_ = entryKey(chosen);
    ComboBox1Change();
}

TAddress TForm93::entryKey(int index) const {
    TAddress key;
    if (index < 0 || index >= ComboBox1->count()) return key;
    key.currencySymbol = ComboBox1->itemText(index);
    key.cryptoAddress = ComboBox1->itemData(index, kAddressRole).toString();
    key.cryptoAddressTag = ComboBox1->itemData(index, kTagRole).toString();
    return key;
}

void TForm93::CopyToClipboard(const QString& chosen, const QString& whatToChoose, QLabel* mark, const QString& logLine) {
    platform::logActivity(logLine);
    if (!platform::CopyChosen(chosen, whatToChoose)) return;
    for (QLabel* m : {CodeMark, AddressMark, TagMark}) m->setVisible(m == mark);
}

void TForm93::ComboBox1Change() {
    for (QLabel* m : {CodeMark, AddressMark, TagMark}) m->hide();
    // The entry's own address and tag (none current: nothing).
    const TAddress a = entryKey(ComboBox1->currentIndex());
    Edit4->setText(a.cryptoAddress);
    const QString tag = a.cryptoAddressTag;
    Edit5->setText(tag);
    Edit5->setVisible(!tag.isEmpty());
    CopyTag->setVisible(!tag.isEmpty());
    TagLabel->setVisible(!tag.isEmpty());
}

void TForm93::CheckBox3Click() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    const bool on = CheckBox3->isChecked();
    const int r = platform::currentRowOf(StringGrid1);
    if (r < 0 || !connected()) {
        // Nothing is stored: the box shows what is stored, not the click.
        CheckBox3->setChecked(!on);
        return;
    }
    try {
        const partners::Status s = partners::SetCanEncash(database_.CON_4, partners::TablesOf(state_), cell(StringGrid1, r, 0),
                                                          state_.Investor.snapshot()->login, on);
        if (s == partners::Status::Stored) {
            Label12->setVisible(on);
            setCell(StringGrid1, r, 3, on ? QStringLiteral("true") : QStringLiteral("false"));
        } else {
            CheckBox3->setChecked(!on);
        }
    } catch (const db::DbError&) {
        CheckBox3->setChecked(!on);
    }
    LoadPartners();
}

void TForm93::DeleteSelectedPartner() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!connected()) return;
    const int r = platform::currentRowOf(StringGrid1);
    if (r < 0) return;
    // The link is taken before the question; the grid may be filled anew meanwhile.
    const QString link = cell(StringGrid1, r, 0);
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete selected partner ?"))) return;
    platform::logActivity(QStringLiteral("Quillmont partners - My Quillmont partners - Delete selected command"));
    partners::Status status = partners::Status::Changed;
    try {
        status = partners::DeleteLink(database_.CON_4, partners::TablesOf(state_), link, state_.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        return;
    }
    LoadPartners();
    Start();
    if (status != partners::Status::Stored)
        platform::ShowInfo(QStringLiteral("The Quillmont partner is no longer in Your list. Nothing was deleted"));
}

namespace {

// The figure a requests card shows (FigureReads): a card's read at once (its
// opening, a command) is newer than a pass's read started before it.
QString requestsFigure(bool forMe) {
    return forMe ? QStringLiteral("requests:for-me") : QStringLiteral("requests:mine");
}

} // namespace

void TForm93::fillRequests(bool forMe) {
    if (!connected()) return;
    const partners::Tables t = partners::TablesOf(state_);
    const auto investor = state_.Investor.snapshot();
    using Answer = std::optional<partners::RequestsShown>;
    workers::readAtOnce<Answer>(
        this, {requestsFigure(forMe)},
        [&]() -> Answer {
            try {
                return partners::ReadRequests(database_.CON_4, t, forMe, investor->MyReferalCode, investor->login);
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        [&](Answer& answer, const workers::Fresh&) {
            if (answer) showRequests(forMe, *answer);
        });
}

void TForm93::readRequests(bool forMe, bool anew) {
    if (!connected()) return;
    const partners::Tables t = partners::TablesOf(state_);
    const auto investor = state_.Investor.snapshot();
    const QString ownCode = investor->MyReferalCode, login = investor->login;
    db::Database* database = &database_;
    using Answer = std::optional<partners::RequestsShown>;
    (forMe ? requestsForMeRead_ : myRequestsRead_)
        ->start<Answer>(
            {requestsFigure(forMe)},
            [database, t, forMe, ownCode, login]() -> Answer {
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return std::nullopt;
                try {
                    Answer answer = partners::ReadRequests(c, t, forMe, ownCode, login);
                    c->close();
                    return answer;
                } catch (const db::DbError&) {
                    return std::nullopt;
                }
            },
            [this, forMe](Answer& answer, const workers::Fresh& fresh) {
                // A failed read keeps the rows; an answer older than the
                // card's own read, or for a card no longer shown, is dropped.
                if (!answer || !fresh(requestsFigure(forMe))) return;
                if (CardPanel1->currentWidget() != (forMe ? RequestsForMe : Myrequest)) return;
                showRequests(forMe, *answer);
            },
            anew ? workers::WindowRead::Start::Anew : workers::WindowRead::Start::IfIdle);
}

void TForm93::showRequests(bool forMe, const partners::RequestsShown& shown) {
    QTableWidget* grid = forMe ? StringGrid2 : StringGrid3;
    QWidget* commands = forMe ? AcceptRejectPanel : DeletePanel;
    const QList<partners::RequestRow>& rows = shown.rows;
    const QStringList& names = shown.names;
    // The card's opening makes the first request current; a refill (the
    // timer, a command) keeps the request current that was, by its id, and
    // none when it is gone.
    platform::CurrentRowFollower* follower = forMe ? requestsForMeRows : myRequestRows;
    follower->refill([&] {
        grid->clear();
        QStringList headers(7, QString());
        headers << (forMe ? QStringList{QStringLiteral("Request from"), QStringLiteral("Referal code of requester"),
                                        QStringLiteral("Could I encash ?")}
                          : QStringList{QStringLiteral("Request to"), QStringLiteral("Referal code of partner"),
                                        QStringLiteral("Can encash ?")});
        grid->setHorizontalHeaderLabels(headers);
        grid->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            const QStringList values{r.id, r.c1, r.c2, r.c3, r.c4, r.c5, r.c6, names[i], forMe ? r.c5 : r.c2, Decipher(r.c4)};
            for (int c = 0; c < values.size(); ++c) setCell(grid, i, c, values[c]);
        }
        grid->setVisible(!rows.isEmpty());
        commands->setVisible(!rows.isEmpty());
    });
    sizeColumns();
}

void TForm93::RequestsToMe() { fillRequests(true); }
void TForm93::MyRequests() { fillRequests(false); }

void TForm93::Timer1Timer() {
    if (CardPanel1->currentWidget() == RequestsForMe) readRequests(true, false);
    else if (CardPanel1->currentWidget() == Myrequest) readRequests(false, false);
}

void TForm93::PartnersCard() {
    if (!connected()) return;
    platform::logActivity(QStringLiteral("Quillmont partners - Partners card active"));
    // The card opened from another: the partner shown starts at his first entry.
    if (CardPanel1->currentWidget() != PartnersList) {
        entriesOf_.clear();
        heldEntry_.reset();
    }
    // A card change: in a picker mode its partners are read off the window thread.
    Start(false);
    showCard(PartnersList);
}

void TForm93::NewCard() {
    if (!connected() || !verified(kNewPartnerNotVerified)) return;
    platform::logActivity(QStringLiteral("Quillmont partners - New card active"));
    Edit1->clear();
    Edit2->clear();
    showCard(NewPartner);
}

void TForm93::RequestsForMeCard() {
    if (!connected() || !verified(kNewPartnerNotVerified)) return;
    platform::logActivity(QStringLiteral("Quillmont partners - Requests for me card active"));
    requestsForMeRows->opening();  // the card opened (also chosen again while it shows)
    showCard(RequestsForMe);
    // A card change reads off the window thread; the rows of the card's
    // last showing stay until the answer, which makes its first request
    // current (or the one the investor clicked meanwhile).
    readRequests(true, true);
    platform::passRan(Timer1);
}

void TForm93::MyRequestsCard() {
    if (!connected() || !verified(kNewPartnerNotVerified)) return;
    platform::logActivity(QStringLiteral("Quillmont partners - My requests card active"));
    myRequestRows->opening();  // the card opened (also chosen again while it shows)
    showCard(Myrequest);
    readRequests(false, true);  // off the window thread, as above
    platform::passRan(Timer1);
}

void TForm93::InviteFriendCard() {
    if (!connected() || !verified(kInviteNotVerified)) return;
    platform::logActivity(QStringLiteral("Quillmont partners - Invite friend card active"));
    Edit6->setText(QStringLiteral("@"));
    showCard(InviteFriend);
}

void TForm93::Insert() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    platform::logActivity(QStringLiteral("Quillmont partners - New Quillmont partner - Send request command"));
    if (!connected() || !stillVerified(kNewPartnerNotVerified)) return;
    const QString name = Edit1->text();
    const QString code = Edit2->text();
    const auto investor = state_.Investor.snapshot();
    const auto sc = state_.sc.snapshot();
    try {
        const bool exists = partnerreq::CodeExists(database_.CON_4, state_.DB.Investors, code);
        const QStringList errors = partners::NewRequestErrors(name, code, exists);
        for (const QString& e : errors) platform::ShowError(e);
        if (!errors.isEmpty()) return;
        partnerreq::Insert(database_.CON_4, state_.DB.PartnersRequests,
                           {name, code, investor->login, CheckBox2->isChecked() ? sc->TR : sc->FL, investor->MyReferalCode, {}});
    } catch (const db::DbError&) {
        return;
    }
    Edit1->clear();
    Edit2->clear();
    platform::ShowInfo(QStringLiteral("New Quillmont partner request sended. Wait for confirmation."));
}

partners::RequestRow TForm93::selectedRequest(QTableWidget* grid) const {
    const int r = platform::currentRowOf(grid);
    if (r < 0) return {};
    return partners::RequestRow{cell(grid, r, 0), cell(grid, r, 1), cell(grid, r, 2), cell(grid, r, 3),
                                cell(grid, r, 4), cell(grid, r, 5), cell(grid, r, 6)};
}

void TForm93::sendDecision(bool accepted, const partners::RequestRow& row) {
    const auto requester = partners::InvDetails(database_.CON_4, partners::TablesOf(state_), row.c3);
    if (storeMessage) storeMessage(accepted ? partners::Accept_Mail(requester, row) : partners::Reject_Mail(requester, row));
}

void TForm93::Accept() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    platform::logActivity(QStringLiteral("Quillmont partners - Requests for me - Accept command"));
    if (!connected() || platform::currentRowOf(StringGrid2) < 0) return;
    // The request is taken before the question: the 60-second refill may
    // select another row while it is open.
    const QString chosen = selectedRequest(StringGrid2).id;
    if (!platform::Ask(QStringLiteral("Are You sure You want to accept selected request ?"))) return;
    if (!stillVerified(kNewPartnerNotVerified)) return;
    const auto investor = state_.Investor.snapshot();
    partners::RequestRow row;
    partners::RInvDetails2 requester;
    try {
        if (partners::Accept(database_.CON_4, partners::TablesOf(state_), chosen, investor->MyReferalCode, &row) !=
            partners::Status::Stored) {
            RequestsToMe();
            platform::ShowInfo(partners::RequestGoneText(partners::Decision::Accept));
            return;
        }
        requester = partners::InvDetails(database_.CON_4, partners::TablesOf(state_), row.c3);
        if (storeMessage) storeMessage(partners::Accept_Mail(requester, row));
    } catch (const db::DbError&) {
        RequestsToMe();
        return;
    }
    RequestsToMe();
    if (checkPartnersRequest) checkPartnersRequest();
    LoadPartners();
    Start();
    partners::OfferReverseRequest(row, requester, openReverseRequest);
}

void TForm93::Reject() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    platform::logActivity(QStringLiteral("Quillmont partners - Requests for me - Reject command"));
    if (!connected() || platform::currentRowOf(StringGrid2) < 0) return;
    const QString chosen = selectedRequest(StringGrid2).id;
    if (!platform::Ask(QStringLiteral("Are You sure You want to reject selected request ?"))) return;
    if (!stillVerified(kNewPartnerNotVerified)) return;
    partners::RequestRow row;
    partners::Status status = partners::Status::Changed;
    try {
        status = partners::Reject(database_.CON_4, partners::TablesOf(state_), chosen,
                                  state_.Investor.snapshot()->MyReferalCode, &row);
        if (status == partners::Status::Stored) sendDecision(false, row);
    } catch (const db::DbError&) {
        status = partners::Status::NoConnection;
    }
    FormShow();
    if (checkPartnersRequest) checkPartnersRequest();
    if (status == partners::Status::Changed) platform::ShowInfo(partners::RequestGoneText(partners::Decision::Reject));
}

void TForm93::DeleteRequest() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    platform::logActivity(QStringLiteral("Quillmont partners - My requests - Delete command"));
    if (!connected() || platform::currentRowOf(StringGrid3) < 0) return;
    const QString chosen = selectedRequest(StringGrid3).id;
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete selected request ?"))) return;
    partners::Status status = partners::Status::Changed;
    try {
        status = partners::DeleteOwn(database_.CON_4, partners::TablesOf(state_), chosen, state_.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        status = partners::Status::NoConnection;
    }
    FormShow();  // back to the partner list
    if (status == partners::Status::Changed) platform::ShowInfo(partners::RequestGoneText(partners::Decision::Delete));
}

void TForm93::Invitation_Mail() {
    // Its gates are read again as it acts before the mail goes.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    platform::logActivity(QStringLiteral("Quillmont partners - Invite friend - Send invitation mail command"));
    if (!stillVerified(kInviteNotVerified)) return;
    const auto investor = state_.Investor.snapshot();
    const QString name = Decipher(investor->name);
    const QString surname = Decipher(investor->Surname);
    const QString web = platform::Config::current().text(QStringLiteral("partners/web_address"), QString()).trimmed();
    const bool started = sendMail && sendMail(Edit6->text(), partners::InvitationSubject(name, surname),
                                              partners::InvitationBody(Edit1->text(), name, surname, web));
    if (!started) {
        // The address stays for another try.
        platform::ShowError(QStringLiteral("Invitation mail was not sent. Try again later"));
        return;
    }
    platform::ShowInfo(QStringLiteral("Invitation mail sended. Thank you"));
    Edit6->setText(QStringLiteral("@"));
    Edit6->setFocus();
}

void TForm93::PickerAction() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (isSBRequest == 1) {
        // No partner chosen: no code is mailed for an empty choice.
        if (platform::currentRowOf(StringGrid1) < 0 || selectedCode().isEmpty()) return;
        platform::logActivity(QStringLiteral("Quillmont partners - Send swap balance command"));
        // The partner is taken now: the request the code confirms is his,
        // whatever the grid shows when the code is typed.
        swapPartnerCode_ = selectedCode();
        if (openSwapCode) openSwapCode();
    } else if (isDDRequest == 1) {
        // The schema's own insert answers an empty code ("Wrong referal code").
        platform::logActivity(QStringLiteral("Quillmont partners - Send deposit distribution command"));
        if (addDDPartner) addDDPartner(selectedCode());
    }
}

bool TForm93::InsertRequest() {
    if (!connected()) return false;
    const QString code = swapPartnerCode_;
    if (code.isEmpty()) return false;
    sbreq::InsertStatus status = sbreq::InsertStatus::NoConnection;
    try {
        status = sbreq::SendRequest(database_, state_, code);
    } catch (const db::DbError& e) {
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Swap balance request was not created. Try again later")));
        return false;
    } catch (const ConversionError&) {
        // An unreadable server clock stores nothing.
        platform::ShowError(QStringLiteral("Swap balance request was not created. Try again later"));
        return false;
    }
    // A partner who fails a check, or oneself, is refused with the partners window still open.
    if (status == sbreq::InsertStatus::NotVerified || status == sbreq::InsertStatus::Blocked ||
        status == sbreq::InsertStatus::NoSwapBalance || status == sbreq::InsertStatus::Self) {
        platform::ShowInfo(sbreq::MessageOf(status));
        return false;
    }
    if (status == sbreq::InsertStatus::Stored && refreshSwapPanel) refreshSwapPanel();
    platform::ShowInfo(sbreq::MessageOf(status));
    close();
    return status == sbreq::InsertStatus::Stored;
}
