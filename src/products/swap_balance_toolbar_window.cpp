#include "products/swap_balance_toolbar_window.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "platform/seams.h"
#include "products/partners_window.h"
#include "products/swap_request_confirmation_window.h"
#include "products/swap_request_details_window.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace {

// The narrowest width that lays `caption` out in two lines at most (the
// wrap taken at the best space), measured bold as the hover draws it.
int twoLineWidth(const QLabel* label, const QString& caption) {
    QFont bold = label->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int best = fm.horizontalAdvance(caption);
    for (int i = caption.indexOf(QLatin1Char(' ')); i >= 0; i = caption.indexOf(QLatin1Char(' '), i + 1))
        best = std::min(best, std::max(fm.horizontalAdvance(caption.left(i)), fm.horizontalAdvance(caption.mid(i + 1))));
    return best + 2 * label->margin() + 4;
}


void paintCell(QLabel* cell, bool done) {
    cell->setStyleSheet(done ? QStringLiteral("color: rgb(0,128,128); font-weight: bold;") : QStringLiteral("color: rgb(128,128,128);"));
    cell->setProperty("checked", done);
}

} // namespace

namespace sbreq {

ToolbarRead ReadToolbar(const db::ConnectionPtr& c, const ToolbarReadInput& in) {
    ToolbarRead r;
    r.own = in.own;
    try {
        RRequest request = Load_SBRequest(c, in.requests, in.own);
        r.keys = Load_Keys(c, in.investors, in.own);
        if (ReadyDue(request)) {
            // The statement moves the row only while it is still due: the row as it stands decides.
            if (MarkReady(c, in.requests, request.id, in.tr) == Status::Stored) {
                request.stav = Encipher(QStringLiteral("ready"));
                r.ready = ReadyOutcome::MadeReady;
            } else {
                r.ready = ReadyOutcome::MovedByAnother;
                request = Load_SBRequest(c, in.requests, in.own);  // another client moved it
            }
        }
        r.request = request;
        if (in.withDetails) {
            r.details = true;
            r.detailsId = in.detailsId;
            // The details showing keep the request they were opened for.
            r.held = !in.detailsId.isEmpty() && in.detailsId != request.id;
            r.shownInDetails = r.held ? Load_SBRequestById(c, in.requests, in.detailsId, in.own) : request;
            if (r.shownInDetails.found) {
                r.fromName = FullNameOf(c, in.investors, r.shownInDetails.from);
                r.tooName = FullNameOf(c, in.investors, r.shownInDetails.too);
            }
        }
    } catch (const db::DbError&) {
        r.failed = true;
    }
    return r;
}

} // namespace sbreq

TForm109::TForm109(ProgramState& state, db::Database& database, QWidget* parent)
    : ProductToolbar(QStringLiteral("Form109"), QStringLiteral("Swap balance toolbar opened"), parent),
      state_(state),
      database_(database) {
    Image14 = new platform::ConnectionIcon(QStringLiteral("Image14"), body());
    commandRow->insertWidget(0, Image14);
    Title = new QLabel(QStringLiteral("Swap balance [no request]"), body());
    Title->setObjectName(QStringLiteral("Title"));
    column->insertWidget(0, Title);
    // Tighter rows than the other toolbars: the captions wrap in two lines and keep them whole.
    column->setSpacing(3);
    // Each command an icon over its caption, left to right after the warning icon.
    const QStringList captions{QStringLiteral("New request"),       QStringLiteral("Request info"),
                               QStringLiteral("Confirm request"),   QStringLiteral("Cancel request"),
                               QStringLiteral("My balance"),        QStringLiteral("Confirm my balance"),
                               QStringLiteral("Partner balance"),   QStringLiteral("Confirm partner's balance"),
                               QStringLiteral("Request history")};
    for (int i = 0; i < captions.size(); ++i) {
        QString key;
        for (const QChar ch : captions[i])
            if (ch.isLetterOrNumber()) key += ch;
        platform::MenuEntry e = platform::makeMenuEntry(body(), QStringLiteral("Image") + key, QStringLiteral("Label") + key,
                                                        captions[i], nullptr);
        e.caption->setWordWrap(true);
        e.caption->setAlignment(Qt::AlignCenter);
        e.caption->setMinimumWidth(0);
        // The longer captions ("Confirm partner's balance") get the width of two lines.
        e.caption->setFixedWidth(std::max(56, twoLineWidth(e.caption, captions[i])));
        auto* cell = new QVBoxLayout;
        cell->setSpacing(1);
        cell->addWidget(e.image, 0, Qt::AlignHCenter);
        cell->addWidget(e.caption, 0, Qt::AlignHCenter);
        commandRow->insertLayout(1 + i, cell);
        commands.entries.append(e);
    }
    // The status strip: group headings over their two cells.
    auto* strip = new QGridLayout;
    strip->setHorizontalSpacing(10);
    strip->setVerticalSpacing(0);
    auto cellAt = [&](int row, int col, const QString& name, const QString& caption, int span = 1) {
        auto* l = new QLabel(caption, body());
        l->setObjectName(name);
        strip->addWidget(l, row, col, 1, span, Qt::AlignLeft);
        return l;
    };
    CellRequest = cellAt(1, 0, QStringLiteral("CellRequest"), QStringLiteral("Request confirmation"));
    cellAt(0, 1, QStringLiteral("MyAccountGroup"), QStringLiteral("My account"), 2);
    CellMyOwn = cellAt(1, 1, QStringLiteral("CellMyOwn"), QStringLiteral("My confirmation"));
    CellPartnersCheckOfMe = cellAt(1, 2, QStringLiteral("CellPartnersCheckOfMe"), QStringLiteral("Partner confirmation"));
    cellAt(0, 3, QStringLiteral("PartnerAccountGroup"), QStringLiteral("Quillmont partner account"), 2);
    CellPartnersOwn = cellAt(1, 3, QStringLiteral("CellPartnersOwn"), QStringLiteral("Partner confirmation"));
    CellMyCheckOfPartner = cellAt(1, 4, QStringLiteral("CellMyCheckOfPartner"), QStringLiteral("My confirmation"));
    strip->setColumnStretch(5, 1);
    column->addLayout(strip);
    using Command = void (TForm109::*)();
    const Command actions[] = {&TForm109::NewRequest,       &TForm109::RequestInfo,      &TForm109::ConfirmRequest,
                               &TForm109::CancelRequest,    &TForm109::MyBalance,        &TForm109::ConfirmMyBalance,
                               &TForm109::PartnerBalance,   &TForm109::ConfirmPartnerBalance, &TForm109::RequestHistory};
    for (int i = 0; i < 9; ++i)
        connect(commands.entries[i].caption, &platform::ClickLabel::clicked, this, [this, f = actions[i]] { (this->*f)(); });
    apply(sbreq::LookOf({}, {}));
    passRead_ = new workers::WindowRead(this, {120, QStringLiteral("Form109.TRequestRead.Execute")}, &database_);
    passRead_->setState(&state_);
}

TForm109::TForm109(QWidget* parent) : TForm109(ProgramState::current(), db::Database::instance(), parent) {}

void TForm109::showEvent(QShowEvent* e) {
    ProductToolbar::showEvent(e);
    if (e->spontaneous()) return;
    Timer1Timer();
    platform::passRan(Timer1);
}

bool TForm109::guard() {
    const bool ok = database_.CheckConnection() == 1;
    Image14->setVisible(!ok);
    return ok;
}

std::optional<sbreq::RRequest> TForm109::stillShown(const QString& changedText) {
    const QString own = state_.Investor.snapshot()->login;
    const sbreq::RRequest shown = request;
    sbreq::RRequest now;
    try {
        now = sbreq::Load_SBRequestById(database_.CON_4, state_.DB.SBRequests, shown.id, own);
    } catch (const db::DbError&) {
        Image14->show();
        return std::nullopt;
    }
    if (!sbreq::StillAsShown(shown, now, own)) {
        Timer1Timer();
        platform::ShowInfo(changedText);
        return std::nullopt;
    }
    // The same request: the panel shows its confirmations as they stand.
    request = now;
    apply(sbreq::LookOf(request, own));
    return now;
}

void TForm109::apply(const sbreq::PanelLook& l) {
    look_ = l;
    Title->setText(l.title);
    const bool enabled[] = {l.newRequest, l.requestInfo, l.confirmRequest, l.cancel, true,
                            l.confirmMine, l.partnerBalance, l.confirmPartner, true};
    for (int i = 0; i < 9; ++i) {
        commands.entries[i].image->setEnabled(enabled[i]);
        commands.entries[i].caption->setEnabled(enabled[i]);
    }
    commands.entries[2].caption->setProperty("marker", l.confirmRequestMarker);
    commands.entries[5].caption->setProperty("marker", l.confirmMineMarker);
    commands.entries[7].caption->setProperty("marker", l.confirmPartnerMarker);
    paintCell(CellRequest, l.requestConfirmed);
    paintCell(CellMyOwn, l.myOwn);
    paintCell(CellPartnersCheckOfMe, l.partnersCheckOfMe);
    paintCell(CellPartnersOwn, l.partnersOwn);
    paintCell(CellMyCheckOfPartner, l.myCheckOfPartner);
}

namespace {
// What the toolbar's refreshes read, in the order FigureReads keeps.
const QStringList kRequestFigure{QStringLiteral("request")};
} // namespace

sbreq::ToolbarReadInput TForm109::readInput() const {
    sbreq::ToolbarReadInput in;
    in.requests = state_.DB.SBRequests;
    in.investors = state_.DB.Investors;
    in.own = state_.Investor.snapshot()->login;
    in.tr = state_.sc.snapshot()->TR;
    in.withDetails = Form110 != nullptr;
    if (Form110 && Form110->isVisible()) in.detailsId = Form110->requestId;
    return in;
}

void TForm109::followPass() {
    if (!guard()) return;
    const sbreq::ToolbarReadInput in = readInput();
    db::Database* database = &database_;
    passRead_->start<sbreq::ToolbarRead>(
        kRequestFigure,
        [database, in] {
            db::ConnectionPtr c;
            try {
                c = database->NewConnection();
            } catch (const db::DbError&) {
                sbreq::ToolbarRead failed;
                failed.failed = true;
                return failed;
            }
            if (!c) throw workers::Stopping{};
            return sbreq::ReadToolbar(c, in);
        },
        [this](sbreq::ToolbarRead& answer, const workers::Fresh& fresh) { applyRead(answer, fresh(kRequestFigure[0])); },
        workers::WindowRead::Start::IfIdle);
}

void TForm109::Timer1Timer() {
    if (!guard()) return;
    const sbreq::ToolbarReadInput in = readInput();
    const db::ConnectionPtr c = database_.CON_4;
    workers::readAtOnce<sbreq::ToolbarRead>(
        this, kRequestFigure,
        [&] { return sbreq::ReadToolbar(c, in); },
        [this](sbreq::ToolbarRead& answer, const workers::Fresh& fresh) { applyRead(answer, fresh(kRequestFigure[0])); });
}

void TForm109::applyRead(const sbreq::ToolbarRead& answer, bool fresh) {
    if (fresh && answer.failed) Image14->show();
    if (!fresh || answer.failed) {
        // The write it made stands: the account windows close however late it answered.
        if (answer.ready == sbreq::ReadyOutcome::MadeReady && closeAccountWindows) closeAccountWindows();
        return;
    }
    // The own swap-balance pair; a failed load keeps the one held.
    if (answer.keys.found)
        state_.Investor.update([&answer](RInvestor& i) {
            i.AK_SB_ReadTrade = answer.keys.ak;
            i.SC_SB_ReadTrade = answer.keys.sc;
            i.SB_Mail = answer.keys.SB_mail;
        });
    // `request` changes only together with the look it gives: it is the request the panel shows.
    request = answer.request;
    if (request.found) id_glob = request.id;
    apply(sbreq::LookOf(request, answer.own));
    // The details dialog, while it shows what it showed when the read started.
    const QString detailsNow = Form110 && Form110->isVisible() ? Form110->requestId : QString();
    if (Form110 && answer.details && detailsNow == answer.detailsId) {
        const sbreq::RRequest& details = answer.shownInDetails;
        const bool held = answer.held;
        Form110->Label6->setText(details.found ? answer.fromName : QString());
        Form110->Label7->setText(details.found ? answer.tooName : QString());
        Form110->Label8->setText(details.datum);
        Form110->Label9->setText(details.cas);
        Form110->Label10->setText(details.found ? details.state() : QString());
        Form110->note->setVisible(held && !details.found);
        Form110->note->setText(held && !details.found ? QStringLiteral("The swap balance request no longer exists")
                                                      : QString());
        if (!held) Form110->requestId = request.id;
    }
    if (answer.ready == sbreq::ReadyOutcome::MadeReady && closeAccountWindows) closeAccountWindows();
}

void TForm109::NewRequest() {
    // Reads whether a request came meanwhile, then opens the partner picker.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - New request command"));
    sbreq::RRequest now;
    try {
        now = sbreq::Load_SBRequest(database_.CON_4, state_.DB.SBRequests, state_.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        Image14->show();
        return;
    }
    // A request that came since the last pass is shown, not a second one started.
    if (now.found || request.found) {
        Timer1Timer();
        return;
    }
    if (!Form93) return;
    Form93->isSBRequest = 1;
    Form93->show();
    Form93->Start();
}

void TForm109::RequestInfo() {
    // The request read again, then its details opened.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - Request info command"));
    // The details show the request the panel shows after one refresh.
    Timer1Timer();
    if (!request.found) {
        commands.entries[1].caption->setEnabled(false);
        return;
    }
    if (Form110) platform::ExecModal(Form110);
}

void TForm109::ConfirmRequest() {
    // Decides by the request as it stands now.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - Confirm request command"));
    if (!request.found) {
        commands.entries[2].caption->setEnabled(false);
        return;
    }
    const std::optional<sbreq::RRequest> opened = stillShown(QStringLiteral("The request has changed meanwhile. Nothing was confirmed"));
    if (!opened || !Form111) return;
    // The agreement and the code window after it confirm this request, whatever the timer reads meanwhile.
    Form111->request = *opened;
    platform::ExecModal(Form111);
}

void TForm109::CancelRequest() {
    // A command that writes, and the refresh that shows it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - Cancel request command"));
    if (!request.found) {
        commands.entries[3].caption->setEnabled(false);
        return;
    }
    const QString changed = QStringLiteral("The request has changed meanwhile. Nothing was deleted");
    // The request shown now is the one cancelled, in the state shown, whatever the timer reads while the question is open.
    const std::optional<sbreq::RRequest> opened = stillShown(changed);
    if (!opened) return;
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete actual request ???"))) return;
    sbreq::Status s = sbreq::Status::Changed;
    try {
        s = sbreq::Cancel(database_.CON_4, state_.DB.SBRequests, *opened, state_.Investor.snapshot()->login);
    } catch (const db::DbError&) {
        Image14->show();
        return;
    }
    Timer1Timer();
    platform::ShowInfo(s == sbreq::Status::Stored ? QStringLiteral("Request deleted") : changed);
}

void TForm109::MyBalance() {
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - My balance command"));
    if (request.found && request.state() == QStringLiteral("ready")) {
        platform::ShowInfo(QStringLiteral("Swap balance is ready for execute. Open balance preview later"));
        return;
    }
    if (showAccountWindow) showAccountWindow();
}

void TForm109::ConfirmMyBalance() {
    // Decides by the request and the account's open deposits and withdrawals as they stand now.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - Confirm my balance command"));
    if (!request.found) {
        commands.entries[5].caption->setEnabled(false);
        return;
    }
    // The request the statement confirms: the account reads below may let the timer read another meanwhile.
    const std::optional<sbreq::RRequest> opened = stillShown(QStringLiteral("The request has changed meanwhile. Nothing was confirmed"));
    if (!opened) return;
    if (opened->state() != QStringLiteral("for_confirm")) {
        platform::ShowInfo(QStringLiteral("Request is not in confirmation mode"));
        return;
    }
    // A failed read refuses: deposits not seen are not "no deposits".
    const std::optional<int> deposits = openDeposits ? openDeposits() : std::optional<int>();
    const std::optional<int> withdrawals = openWithdrawals ? openWithdrawals() : std::optional<int>();
    if (!deposits || !withdrawals) {
        platform::ShowInfo(QStringLiteral("Can not read Your swap balance account. Please, try again later"));
        return;
    }
    if (*deposits > 0) platform::ShowInfo(QStringLiteral("You have open deposits. Can not continue"));
    if (*withdrawals > 0) platform::ShowInfo(QStringLiteral("You have open withdrawals. Can not continue"));
    if (*deposits > 0 || *withdrawals > 0) return;
    const sbreq::Role role = sbreq::RoleOf(*opened, state_.Investor.snapshot()->login);
    if (sbreq::OwnFlag(*opened, role).isEmpty() && showOwnStatement) showOwnStatement(*opened);
}

void TForm109::PartnerBalance() {
    // The request read again, then the partner's account opened for it.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - Partner balance command"));
    if (!request.found) {
        commands.entries[6].caption->setEnabled(false);
        return;
    }
    // The partner's account is the one of the request shown: the window keeps that request.
    const std::optional<sbreq::RRequest> opened =
        stillShown(QStringLiteral("The request has changed meanwhile. The partner's balance was not opened"));
    if (!opened) return;
    if (opened->state() != QStringLiteral("for_confirm")) {
        platform::ShowInfo(QStringLiteral("Request is not in confirmation mode"));
        return;
    }
    if (showPartnerAccount) showPartnerAccount(*opened);
}

void TForm109::ConfirmPartnerBalance() {
    // Decides by the request as it stands now.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (!guard()) return;
    if (!request.found) {
        commands.entries[7].caption->setEnabled(false);
        return;
    }
    platform::logActivity(QStringLiteral("Swap balance toolbar - Confirm partner balance command"));
    const std::optional<sbreq::RRequest> opened = stillShown(QStringLiteral("The request has changed meanwhile. Nothing was confirmed"));
    if (!opened) return;
    const QString refusal = sbreq::ConfirmPartnerRefusal(*opened, sbreq::RoleOf(*opened, state_.Investor.snapshot()->login));
    if (!refusal.isEmpty()) {
        platform::ShowInfo(refusal);
        return;
    }
    if (showPartnerStatement) showPartnerStatement(*opened);
}

void TForm109::RequestHistory() {
    if (!guard()) return;
    platform::logActivity(QStringLiteral("Swap balance toolbar - Requests history command"));
    if (showHistory) showHistory();
}

void TForm109::CloseCommand() {
    platform::logActivity(QStringLiteral("Swap balance toolbar - Close command"));
    if (Form93) {
        Form93->isSBRequest = 0;
        Form93->close();
    }
    if (Form110) Form110->close();
    ProductToolbar::CloseCommand();
}
