/*
 * Runs the deposit-distribution toolbar: it builds the window, keeps it current from background
 * passes and starts the user's commands. Timer1Timer launches a TTimer1_ExecuteThread, which loads
 * through dd::Store on its own connection and hands the result to ApplyPass on the window thread.
 * ApplyPass replaces the shared request record, from which the commands, panels and dialogs take
 * their state. A generation number lets the window drop results of passes overtaken by a newer
 * one. Creating a request goes through InsertRequest and TInsertRequestThread, which reads the
 * exchange before it writes to the database.
 */
#include "products/deposit_distribution_toolbar_window.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"

#include "platform/seams.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/connection_alert_window.h"
#include "core/keys.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "core/server_clock.h"
#include "exchange/quillmont_api.h"
#include "products/deposit_notice_window.h"
#include "products/deposit_restrictions_window.h"
#include "products/expected_deposit_window.h"
#include "products/dialog_parts.h"
#include "products/distribution_schema_window.h"
#include "products/partners_window.h"
#include "products/provision_window.h"
#include "products/request_confirmation_window.h"
#include "products/request_details_window.h"
#include "products/request_history_window.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QTimer>

namespace {

const workers::WorkerId kRefreshPass{63, QStringLiteral("Form121.TTimer1_ExecuteThread.Execute")};
const workers::WorkerId kInsertRequest{70, QStringLiteral("TInsertRequestThread.Execute")};

// The investor's name parts are held enciphered; the joined result is plain and is enciphered anew
// when the Store writes it.
QString FullName(const RInvestor& i) { return Decipher(i.name) + QLatin1Char(' ') + Decipher(i.Surname); }

// Qt allows widgets on the GUI thread only, so workers show their messages through here. The
// lambda holds its own copy of the text.
void ShowOnWindowThread(platform::MessageKind kind, const QString& text) {
    workers::RunOnWindowThread([kind, text] { platform::ShowMessage(kind, text); });
}

} // namespace

// ---------------------------------------------------------------- process 63

TTimer1_ExecuteThread::TTimer1_ExecuteThread(TForm121* window, quint64 generation, workers::WorkerEnv env)
    : workers::Worker(kRefreshPass, env),
      window_(window),
      running_(window->running_),
      store_(window->Store()),
      fee_(Decipher(env.S().Options.snapshot()->DD_Withdrawal_Fee)),
      generation_(generation) {
    // Counted on construction, not in Execute, so a worker is included from before its launch
    // until its destruction. The store, fee and generation are copied here too, and Execute then
    // touches the window only in calls on the window thread.
    ++*running_;
}

TTimer1_ExecuteThread::~TTimer1_ExecuteThread() { --*running_; }

void TTimer1_ExecuteThread::Execute() {
    // The worker opens a connection of its own and leaves the window thread's CON_4 alone.
    const db::ConnectionPtr c = NewConnection();
    const dd::LoadedRequest loaded = store_.Load_DDRequest(c, fee_);
    const dd::RKey keys = store_.Load_Keys(c);
    // The QPointer turns null when the window is destroyed. It is tested inside the lambdas, on
    // the thread where the window lives, so the window cannot go between test and call.
    QPointer<TForm121> w = window_;
    const quint64 generation = generation_;
    // The lambda refers to locals of this method, so the call has to finish before Execute moves
    // on; a version that only queued it would need copies.
    workers::RunOnWindowThread([&] {
        if (w) w->ApplyPass(generation, loaded, keys);
    });
    // Runs after the result is shown, so loaded still carries the old state and a successful move
    // has to be passed on separately through ApplyReady. Without a request the pointer is empty
    // and ReadyCheck returns false.
    if (store_.ReadyCheck(c, loaded.request)) {
        const QString pointer = loaded.request.IDPointer;
        workers::RunOnWindowThread([&] {
            if (w) w->ApplyReady(generation, pointer);
        });
    }
}

// ---------------------------------------------------------------- process 70

TInsertRequestThread::TInsertRequestThread(TForm121* window, workers::WorkerEnv env)
    : workers::Worker(kInsertRequest, env), window_(window), running_(window->running_), store_(window->Store()) {
    ++*running_;
    // One snapshot serves the name, referral code and keys, so they all belong to the same state
    // of the investor record.
    const auto investor = env.S().Investor.snapshot();
    values_.ownerFullName = FullName(*investor);
    values_.ownerReferralCode = investor->MyReferalCode;
    // Taken from the window as they stand at launch. They must already be enciphered, since the
    // Store writes them unchanged.
    values_.amount = window->depamount;
    values_.currency = window->depcurrency;
    px_ = investor->prefix;
    ak_ = investor->AK_DD_ReadTrade;
    sc_ = investor->SC_DD_ReadTrade;
    timeZoneDiff_ = env.S().Options.snapshot()->TimeZoneDiff;
}

TInsertRequestThread::~TInsertRequestThread() { --*running_; }

void TInsertRequestThread::Execute() {
    // The baseline: the account's newest completed deposit. A failed read is
    // not an empty list: no request is written over deposits not seen.
    TClosedDeposits closed;
    exchange::CallStatus read = exchange::CallStatus::Ok;
    {
        ApiKeyPair pair = UnwrapKeyPair(px_, ak_, sc_);
        TQuillmontApi api;
        // An empty pair is treated like a failed read: the user gets the same message and no
        // request is written.
        if (pair.isEmpty()) {
            read = exchange::CallStatus::NotSent;
        } else {
            // An exception from the exchange call becomes a status here, so it ends in the message
            // below instead of leaving the worker.
            try {
                closed = api.GetClosedDeposits(pair.key, pair.secret, QStringLiteral("0"), QStringLiteral("2"),
                                               QStringLiteral("100"), timeZoneDiff_);
                read = api.lastStatus();
            } catch (const std::exception&) {
                read = exchange::CallStatus::BadAnswer;
            }
        }
        // The unwrapped pair is dropped before any message or database work starts.
        pair = {};
    }
    if (read != exchange::CallStatus::Ok) {
        ShowOnWindowThread(platform::MessageKind::Error,
                           QStringLiteral("Can not read deposits of Your deposit distribution account. "
                                          "Request was not created"));
        return;
    }
    // Reached only after a successful read, so "-1" in the baseline means that there was no
    // completed deposit to use, not that the exchange failed to answer.
    values_.baseline = dd::BaselineFrom(closed);
    dd::Status status = dd::Status::Changed;
    try {
        const db::ConnectionPtr c = NewConnection();
        // Date and time come from the server clock, so requests from different computers share one
        // time base.
        values_.date = serverclock::ServerDate_2(env_.Db(), c);
        values_.time = serverclock::ServerTime_2(env_.Db(), c);
        const QStringList parts = values_.date.split(QLatin1Char('.'));
        // Thrown as a DbError so that an unreadable clock takes the same path as a failed write,
        // before parts is indexed.
        if (parts.size() != 3 || values_.time.isEmpty()) throw db::DbError(QStringLiteral("server clock unreadable"));
        // A date of "31.01.2024" splits into day, month and year and is passed on in reverse,
        // which gives the index 20240131.
        values_.dayIndex = DateToIndex2(parts[2], parts[1], parts[0]);
        status = store_.InsertRequest(c, values_);
    } catch (const workers::Stopping&) {
        // Must stand before the catch-all, which would otherwise put up an error message while the
        // worker is being stopped.
        throw;
    } catch (const db::DbError& e) {
        ShowOnWindowThread(platform::MessageKind::Error,
                           db::WriteFailureText(e, QStringLiteral("Deposit distribution request was not created. Try again later")));
        // Passed on after the message, so the worker's own failure handling still sees the error.
        throw;
    } catch (...) {
        ShowOnWindowThread(platform::MessageKind::Error,
                           QStringLiteral("Deposit distribution request was not created. Try again later"));
        throw;
    }
    QPointer<TForm121> w = window_;
    if (status == dd::Status::HasRequest) {
        // Another client of the owner created one meanwhile: the toolbar shows it.
        workers::RunOnWindowThread([&] {
            platform::ShowInfo(QStringLiteral("You already have a deposit distribution request. Request was not created"));
            if (w) w->Timer1Timer();
        });
        return;
    }
    // InsertRequest returns only HasRequest or Stored, so at this point the request is written.
    // The pass started after the message brings it into the toolbar.
    workers::RunOnWindowThread([&] {
        platform::ShowInfo(QStringLiteral("Deposit distribution request sended. Click Distribution settings icon. "));
        if (w) w->Timer1Timer();
    });
}

// ---------------------------------------------------------------- the toolbar

TForm121::TForm121(ProgramState& state, db::Database& database, QWidget* parent)
    : ProductToolbar(QStringLiteral("Form121"), QStringLiteral("Deposit distribution toolbar opened"), parent),
      state_(state),
      database_(database) {
    build();
}

TForm121::TForm121(QWidget* parent) : TForm121(ProgramState::current(), db::Database::instance(), parent) {}

// The workers hold no pointer into the window that outlives it (their calls
// on the window thread find it gone), and the program's state and database
// they use outlive them (they count among its running workers): the window
// does not wait for them.
TForm121::~TForm121() = default;

void TForm121::build() {
    setWindowTitle(QStringLiteral("Deposit distribution"));
    setClientSize(900, 170);
    // The toolbar has a Close tile of its own in the command row.
    closeCommand->hide();
    Label1 = parts::addTitle(body(), nullptr, QStringLiteral("Label1"), QStringLiteral("Deposit distribution [no request]"));
    column->insertWidget(0, Label1);
    setDraggable(Label1);
    // Running position in commandRow: the order of the calls below is the order on screen, and the
    // marker inserted after Confirm request has to advance it as well.
    int at = 0;
    // Each command's picture above its caption, so the nine fit the window.
    auto entry = [&](const char* image, const char* label, const char* text) {
        auto* cell = new QHBoxLayout;
        platform::MenuEntry e = platform::makeToolbarTile(body(), QString::fromLatin1(image), QString::fromLatin1(label),
                                                          QString::fromLatin1(text), cell);
        commandRow->insertLayout(at++, cell);
        return e;
    };
    NewRequestEntry = entry("Image2", "Label4", "New request");
    SettingsEntry = entry("Image1", "Label2", "Distribution settings");
    InfoEntry = entry("Image8", "Label16", "Request info");
    ConfirmEntry = entry("Image3", "Label5", "Confirm request");
    Image20 = parts::makeMarker(body(), QStringLiteral("Image20"));
    commandRow->insertWidget(at++, Image20);
    CancelEntry = entry("Image5", "Label11", "Cancel request");
    BalanceEntry = entry("Image10", "Label18", "My balance");
    HistoryEntry = entry("Image6", "Label13", "Request history");
    RestrictionsEntry = entry("Image4", "Label7", "Deposit restrictions");
    CloseEntry = entry("Image7", "Label15", "Close");
    Image14 = new platform::ConnectionIcon(QStringLiteral("Image14"), body());
    commandRow->addWidget(Image14);
    // Opens the alert in its red look.
    Image14->setOpener([this] {
        if (!Form54) return;
        Form54->setStyleSheet(QStringLiteral("background-color: rgb(255,92,91);"));  // 5987327 as RGB
        if (Form54->Label2) Form54->Label2->setStyleSheet(QStringLiteral("color: white;"));
        if (Form54->Label4) Form54->Label4->setStyleSheet(QStringLiteral("color: white;"));
        platform::ExecModal(Form54);
    });

    auto* panels = new QHBoxLayout;
    Panel1 = parts::makePanel(body(), QStringLiteral("Panel1"), QStringLiteral("No request"));
    Image15 = parts::makeMarker(body(), QStringLiteral("Image15"));
    auto* confirmations = new QVBoxLayout;
    Panel2 = parts::makePanel(body(), QStringLiteral("Panel2"), QStringLiteral("Confirmations"));
    parts::setPanelLook(Panel2, parts::PanelLook::Teal);
    auto* lower = new QHBoxLayout;
    Panel3 = parts::makePanel(body(), QStringLiteral("Panel3"), QStringLiteral("My confirmation"));
    Image16 = parts::makeMarker(body(), QStringLiteral("Image16"));
    Panel4 = parts::makePanel(body(), QStringLiteral("Panel4"), QStringLiteral("Partners confirmations "));
    Image11 = parts::makeMarker(body(), QStringLiteral("Image11"));
    lower->addWidget(Panel3, 1);
    lower->addWidget(Image16);
    lower->addWidget(Panel4, 1);
    lower->addWidget(Image11);
    confirmations->addWidget(Panel2);
    confirmations->addLayout(lower);
    panels->addWidget(Panel1, 1);
    panels->addWidget(Image15);
    panels->addLayout(confirmations, 3);
    column->addLayout(panels);
    // The casts give the list one element type; without them the differing panel types would not
    // deduce.
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel3),
                       static_cast<QWidget*>(Panel4)})
        setDraggable(w);

    auto on = [this](const platform::MenuEntry& e, auto handler) {
        // With this as context, Qt drops the connection when the window is destroyed.
        connect(e.caption, &platform::ClickLabel::clicked, this, handler);
    };
    on(NewRequestEntry, [this] { NewRequest(); });
    on(SettingsEntry, [this] { DistributionSettings(); });
    on(InfoEntry, [this] { RequestInfo(); });
    on(ConfirmEntry, [this] { ConfirmRequest(); });
    on(CancelEntry, [this] { CancelRequest(); });
    on(BalanceEntry, [this] { MyBalance(); });
    on(HistoryEntry, [this] { RequestHistory(); });
    on(RestrictionsEntry, [this] { DepositRestrictions(); });
    on(CloseEntry, [this] { CloseCommand(); });

    // Before the first pass only New request is possible.
    for (const auto* e : {&SettingsEntry, &InfoEntry, &ConfirmEntry, &CancelEntry}) e->setEnabled(false);

    // Each dialog is created once and opened again by the commands, so what it holds survives from
    // one opening to the next; ConfirmRequest therefore hands Form125 a new request every time.
    Form122 = new TForm122(*this);
    Form123 = new TForm123(*this);
    Form124 = new TForm124(*this);
    Form125 = new TForm125(*this);
    Form128 = new TForm128(*this);
    Form129 = new TForm129(*this);
    Form130 = new TForm130(this);
    Form131 = new TForm131(this);
}

QString TForm121::loginKey() const { return state_.Investor.snapshot()->login; }

// Built anew on each call, so it works for the investor logged in at that moment; a running worker
// keeps the copy it was given.
dd::Store TForm121::Store() const {
    return dd::Store(state_.DB.DDRequests, state_.DB.DDPartners, state_.DB.Investors, loginKey());
}

void TForm121::showEvent(QShowEvent* e) {
    ProductToolbar::showEvent(e);
    // Spontaneous show events come from the window system, for instance on restoring a minimized
    // window, and need no extra pass.
    if (e->spontaneous()) return;
    Timer1Timer();
    platform::passRan(Timer1);
    if (Form58) Form58->close();
}

// Called first by the commands that need the database; besides answering, it brings the connection
// icon in line with the result.
bool TForm121::CheckConnection() {
    const bool ok = database_.CheckConnection() == 1;
    Image14->setVisible(!ok);
    return ok;
}

// Also called outside the timer: on showing the window, around a cancel and after an insert. Each
// call that gets as far as launching begins a new generation, so passes may overlap and only the
// newest one is applied.
void TForm121::Timer1Timer() {
    if (!state_.CanStart()) return;
    // The worker guard: a pass without a connection only shows the icon.
    if (!database_.ConnectionForThread()) {
        Image14->show();
        return;
    }
    Image14->hide();
    workers::Worker::Launch(new TTimer1_ExecuteThread(this, generation_.begin(), env()));
}

void TForm121::ApplyPass(quint64 generation, const dd::LoadedRequest& loaded, const dd::RKey& keys) {
    // If a pass is still loading when a cancel starts the next one, its late result would bring
    // the deleted request back on screen; here it is dropped.
    if (!generation_.isCurrent(generation)) return;
    // Has to come before the states are worked out below, which read the member and not loaded.
    request = loaded.request;
    // The keys go into the shared investor state, where the next TInsertRequestThread picks them
    // up.
    state_.Investor.update([&](RInvestor& i) {
        i.AK_DD_ReadTrade = keys.ak;
        i.SC_DD_ReadTrade = keys.sc;
        i.DD_Mail = keys.DD_mail;
    });
    // Filled with every pass applied, whether open or not; RequestInfo opens it without handing
    // anything over.
    if (Form124) Form124->Fill(loaded);
    Panel4->setText(loaded.panel4Caption);
    parts::setPanelLook(Panel4, loaded.partnersConfirmed ? parts::PanelLook::Teal : parts::PanelLook::Grey);
    Image11->setVisible(loaded.partnersConfirmed);

    const dd::CommandStates s = dd::CommandStatesFor(request, loginKey());
    NewRequestEntry.setEnabled(s.newRequest);
    SettingsEntry.setEnabled(s.settings);
    InfoEntry.setEnabled(s.info);
    ConfirmEntry.setEnabled(s.confirm);
    CancelEntry.setEnabled(s.cancel);
    BalanceEntry.setEnabled(true);

    const dd::PanelStates p = dd::PanelStatesFor(request, loginKey());
    Panel1->setText(p.panel1Caption);
    parts::setPanelLook(Panel1, p.panel1Teal ? parts::PanelLook::Teal : parts::PanelLook::Grey);
    Image15->setVisible(p.panel1Teal);
    Label1->setText(p.title);
    // On Keep both the colour and Image16 stay as an earlier pass left them. Image20 is set
    // outside this block, so it is hidden for a request in preparation.
    if (p.panel3 != dd::Look::Keep) {
        parts::setPanelLook(Panel3, p.panel3 == dd::Look::Teal ? parts::PanelLook::Teal : parts::PanelLook::Grey);
        Image16->setVisible(p.myConfirmation);
    }
    Image20->setVisible(p.confirmMarker);
}

// Changes the record only; tiles and panels keep their look until the next pass. The pointer is
// compared so that the new state cannot land on another request.
void TForm121::ApplyReady(quint64 generation, const QString& idPointer) {
    if (generation_.isCurrent(generation) && request.IDPointer == idPointer) request.stav = dd::StateText("ready");
}

// Read back from the tiles, so it tells what the user can click now, which may lag behind
// request.stav after ApplyReady.
dd::CommandStates TForm121::commandStates() const {
    dd::CommandStates s;
    s.newRequest = NewRequestEntry.isEnabled();
    s.settings = SettingsEntry.isEnabled();
    s.info = InfoEntry.isEnabled();
    s.confirm = ConfirmEntry.isEnabled();
    s.cancel = CancelEntry.isEnabled();
    return s;
}

// ---------------------------------------------------------------- commands

void TForm121::NewRequest() {
    if (!CheckConnection()) return;
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - New request command"));
    if (!platform::Ask(QStringLiteral("Are You sure You want to create new request ???"))) return;
    // The command ends with the code window; the request itself is made through InsertRequest,
    // which is not called here.
    OpenCodeWindow(Form52, QStringLiteral("DD"), sendCodeMail, Form58);
}

bool TForm121::InsertRequest() {
    if (!CheckConnection()) return false;
    // Reset before the dialog opens, so a 1 left from an earlier run cannot pass for consent when
    // the dialog is just closed.
    AddPriznak = 0;
    platform::ExecModal(Form129);
    if (AddPriznak != 1) return false;
    // True means that the worker was launched, not that a request was stored; the worker reports
    // that outcome itself.
    return workers::Worker::Launch(new TInsertRequestThread(this, env()));
}

void TForm121::DistributionSettings() {
    if (!CheckConnection()) return;
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - Distribution settings command"));
    platform::ExecModal(Form122);
}

void TForm121::RequestInfo() {
    if (!CheckConnection()) return;
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - Request info command"));
    platform::ExecModal(Form124);  // which holds the refresh while it shows
}

void TForm121::ConfirmRequest() {
    if (!CheckConnection()) return;
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - Confirm request command"));
    // The dialog gets a copy, so passes applied while it is open do not change what it confirms.
    // Should the request move on meanwhile, the conditions in Store::Confirm find no matching row.
    Form125->request = request;
    platform::ExecModal(Form125);
}

dd::Status TForm121::CancelRequest() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    // Copied before the refresh, because a pass may replace the member while the question is on
    // screen; the user's answer has to apply to the request he was asked about.
    const dd::RRequest current = request;
    Timer1Timer();
    // A "ready" request, or none at all, ends here without a question. The Store tests the state
    // again when it deletes, as this copy may be out of date by then.
    if (current.stav != dd::StateText("pending") && current.stav != dd::StateText("null")) return dd::Status::Changed;
    if (!CheckConnection()) return dd::Status::NoConnection;
    const bool owner = current.from == loginKey();
    if (!owner) {
        if (!platform::Ask(QStringLiteral("Are You sure You want to cancel your participation in this request ???")))
            return dd::Status::Changed;
    } else {
        if (!platform::Ask(QStringLiteral("Are You sure You want to delete actual request ???"))) return dd::Status::Changed;
        platform::logActivity(QStringLiteral("Deposit distribution toolbar - Cancel request command"));
    }
    dd::Status status = dd::Status::Changed;
    try {
        // An owner deletes the request with all its participants, a partner only his own row.
        status = owner ? Store().CancelRequest(database_.CON_4, current) : Store().CancelParticipation(database_.CON_4, current);
    } catch (const db::DbError& e) {
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Database error. Request was not deleted")));
        // A database error is returned as NoConnection and skips the refresh below.
        return dd::Status::NoConnection;
    }
    // Refreshes whatever the outcome, since Changed also means that the toolbar was showing an old
    // state.
    Timer1Timer();
    if (status == dd::Status::Stored) platform::ShowInfo(QStringLiteral("Request deleted"));
    else platform::ShowInfo(QStringLiteral("The request has changed meanwhile. Nothing was deleted"));
    return status;
}

void TForm121::MyBalance() {
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - My balance command"));
    // Form126 is not among the windows created in build, so it may be absent. No connection check
    // is made for this command.
    if (Form126) platform::ExecModal(Form126);
}

void TForm121::RequestHistory() {
    if (!CheckConnection()) return;
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - Request history command"));
    platform::ExecModal(Form128);
}

void TForm121::DepositRestrictions() {
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - Deposit restrictions command"));
    platform::ExecModal(Form130);
}

void TForm121::CloseCommand() {
    platform::logActivity(QStringLiteral("Deposit distribution toolbar - Close command"));
    if (Form93) {
        // Cleared before close, so that anything Form93 runs while closing already finds 0.
        Form93->isDDRequest = 0;
        Form93->close();
    }
    ProductToolbar::CloseCommand();
}
