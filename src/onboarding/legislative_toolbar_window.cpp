/*
 * Runs a toolbar whose entries open the legal and safety windows. A click handler finds its target
 * by form name through window() and shows it, so a form that is not found simply does not open.
 * Some commands first need a database connection, and the tax advisor also needs a matching
 * verification state. The database, forms and state members replace the program-wide objects when
 * set. ClosePriznak decides whether the window may close, and an accepted close brings the hub
 * back.
 */
#include "onboarding/legislative_toolbar_window.h"

#include "core/activity_log.h"
#include "core/busy_window.h"
#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/policy_window.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QShowEvent>

TForm120::TForm120(QWidget* parent) : platform::WindowBase(QStringLiteral("Form120"), parent) {
    setClientSize(900, 127);
    // The flag becomes 1 in the Close entry's handler and returns to 0 at each opening, so a close
    // requested in another way finds 0 and is refused.
    setClosePredicate([this] { return ClosePriznak == 1; });
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Legislative and safety"), body());
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    cis = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"), QStringLiteral("CIS"), row);
    cis.image->setToolTip(QStringLiteral("Client Information Sheet"));
    banned = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label2"),
                                     QStringLiteral("Banned countries"), row);
    taxAdvisor = platform::makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label3"),
                                         QStringLiteral("Tax advisor"), row);
    Image4 = platform::makeWarningIcon(QStringLiteral("Image4"), body(), QStringLiteral("Activate"),
                                       QString::fromLatin1(platform::symbol::kLockMarker));
    Image4->setCursor(Qt::PointingHandCursor);
    Image4->show();
    row->addWidget(Image4);
    safety = platform::makeMenuEntry(body(), QStringLiteral("Image5"), QStringLiteral("Label5"),
                                     QStringLiteral("Safety rules"), row);
    policy = platform::makeMenuEntry(body(), QStringLiteral("Image6"), QStringLiteral("Label6"),
                                     QStringLiteral("Quillmont policy"), row);
    privacy = platform::makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label7"),
                                      QStringLiteral("Privacy policy"), row);
    risk = platform::makeMenuEntry(body(), QStringLiteral("Image8"), QStringLiteral("Label8"),
                                   QStringLiteral("Risk disclousure"), row);
    row->addStretch(1);
    // Unlike Image4, this icon is not shown here; its visibility is left to the banned-country
    // hook set below.
    Image12 = platform::makeWarningIcon(QStringLiteral("Image12"), body(), QStringLiteral("Banned country"));
    Image12->setCursor(Qt::PointingHandCursor);
    row->addWidget(Image12);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image9"), QStringLiteral("CloseLabel"),
                                         QStringLiteral("Close"), row);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        // The flag must be set before close(), because the predicate is asked while the close is
        // being handled.
        ClosePriznak = 1;
        close();
    });
    connect(cis.caption, &platform::ClickLabel::clicked, this, &TForm120::CisClick);
    connect(banned.caption, &platform::ClickLabel::clicked, this, &TForm120::BannedClick);
    connect(taxAdvisor.caption, &platform::ClickLabel::clicked, this, &TForm120::TaxAdvisorClick);
    connect(safety.caption, &platform::ClickLabel::clicked, this, &TForm120::SafetyClick);
    connect(policy.caption, &platform::ClickLabel::clicked, this, &TForm120::PolicyClick);
    connect(privacy.caption, &platform::ClickLabel::clicked, this, &TForm120::PrivacyClick);
    connect(risk.caption, &platform::ClickLabel::clicked, this, &TForm120::RiskClick);
    connect(Image12, &platform::ClickLabel::clicked, this, &TForm120::Image12Click);
    // The banned-country check shows the icon exactly while the investor is marked.
    activity::SetBannedIconHook([self = QPointer<TForm120>(this)](bool visible) {
        // The hook is kept outside this window and may outlive it. The QPointer turns null when
        // the window is destroyed, and the call then does nothing.
        if (self) self->Image12->setVisible(visible);
    });
    // The callback is tested at the click, so it can be set after construction; without one the
    // icon does nothing.
    connect(Image4, &platform::ClickLabel::clicked, this, [this] {
        if (activateTaxAdvisor) activateTaxAdvisor();
    });
}

// Only a result of 1 counts as connected. The database member, when set, takes the place of the
// shared instance.
bool TForm120::online() const { return (database ? *database : db::Database::instance()).CheckConnection() == 1; }

// May return null, so callers test the result before using it.
QWidget* TForm120::window(const QString& name) const { return (forms ? *forms : platform::forms()).byName(name); }

void TForm120::CisClick() {
    // The connection is tested before logging, so a click made offline leaves no entry in the
    // activity log.
    if (!online()) return;
    platform::logActivity(QStringLiteral("Legislative toolbar - CIS command"));
    // The busy window covers the sheet's filling; it closes once the sheet shows.
    BusyScope busy(qobject_cast<TForm58*>(window(QStringLiteral("Form58"))));
    // show() returns at once, so the busy scope ends with this function and not when the sheet is
    // closed.
    if (QWidget* w = window(QStringLiteral("Form28"))) w->show();
}

void TForm120::BannedClick() {
    if (!online()) return;
    platform::logActivity(QStringLiteral("Legislative toolbar - Banned countries command"));
    if (QWidget* w = window(QStringLiteral("Form84"))) w->show();
}

void TForm120::TaxAdvisorClick() {
    if (!online()) return;
    ProgramState& s = state ? *state : ProgramState::current();
    const QString tr = s.sc.snapshot()->TR;
    // The window opens only when the investor's IsVerified equals the TR value. The empty test
    // comes first because an empty IsVerified would equal an empty TR and pass. A refused click is
    // neither logged nor answered with a message.
    if (tr.isEmpty() || s.Investor.snapshot()->IsVerified != tr) return;
    platform::logActivity(QStringLiteral("Legislative toolbar - Tax advisor command"));
    // The busy window covers the tax advisor's loading; it closes once the window shows.
    BusyScope busy(qobject_cast<TForm58*>(window(QStringLiteral("Form58"))));
    if (QWidget* w = window(QStringLiteral("Form151"))) w->show();
}

void TForm120::SafetyClick() {
    if (!online()) return;
    platform::logActivity(QStringLiteral("Legislative toolbar - Safety command"));
    // This window runs modally, so the call returns only after it is closed; a form that is not a
    // QDialog is skipped.
    if (auto* w = qobject_cast<QDialog*>(window(QStringLiteral("Form163")))) platform::ExecModal(w);
}

void TForm120::PolicyClick() {
    if (auto* w = dynamic_cast<TForm164*>(window(QStringLiteral("Form164")))) {
        // The mark must be set before the modal call, which returns only once the policy window is
        // closed.
        w->priznak = QStringLiteral("---");
        platform::ExecModal(w);
    }
}

// There is no connection test here or in RiskClick, so both texts can be opened offline.
void TForm120::PrivacyClick() {
    platform::logActivity(QStringLiteral("Legislative toolbar - Privacy policy command"));
    if (QWidget* w = window(QStringLiteral("Form20"))) w->show();
}

void TForm120::RiskClick() {
    platform::logActivity(QStringLiteral("Legislative toolbar - Risk disclosure command"));
    if (QWidget* w = window(QStringLiteral("Form19"))) w->show();
}

void TForm120::Image12Click() {
    platform::ShowInfo(QStringLiteral("You are from banned country. Withdrawals are disabled."));
}

void TForm120::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show, such as a restore from the minimised state, is not an opening: the flag
    // and the position stay and nothing is logged.
    if (e->spontaneous()) return;
    // Without this reset, the 1 left by the last close would let the reopened window be closed in
    // any way.
    ClosePriznak = 0;
    platform::logActivity(QStringLiteral("Legislative toolbar opened"));
    if (hub) {
        const QRect h = platform::visibleGeometry(hub);
        const QRect own = platform::visibleGeometry(this);
        // Centres the toolbar on the hub and aligns their tops. A hub at 100 with width 1000 and a
        // toolbar 900 wide give 100 + 500 - 450 = 150. A hub at 0 with width 800 gives -50, which
        // becomes 0 so that the left edge stays visible.
        const int left = h.left() + h.width() / 2 - own.width() / 2;
        platform::moveVisibleTo(this, QPoint(left > 0 ? left : 0, h.top()));
    }
}

void TForm120::closeEvent(QCloseEvent* e) {
    // The base class runs first because it settles whether the close is accepted; after a refused
    // close the toolbar stays and the hub must not be called back.
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && hub) hub->ShowAgain();
}
