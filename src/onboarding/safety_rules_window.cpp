/*
 * Shows the safety rules as a list of cards and records the investor's confirmation when the
 * window closes. One table feeds the list, the log lines and the texts, so a list row and its card
 * share the same index. Opening shows the first card and the time of the last confirmation;
 * picking another row logs and shows that card. An accepted close writes an enciphered server time
 * to the investor's row and then to the record in memory.
 */
#include "onboarding/safety_rules_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/server_clock.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QListWidget>
#include <QTextBrowser>

namespace {

// One rule card. `caption` is the list entry and also the key by which showCardContent recognises
// "Application" and "Orders", so renaming either needs the same change there. The strings are read
// as Latin-1, so keep them within that set.
struct Card {
    const char* caption;
    const char* log;
    const char* text;
};

// Operator wording on the fixed topics.
const Card kCards[] = {
    {"Trusted devices", "Safety rules - Trusted devices card opened",
     "Work with Quillmont only on computers you trust and administer yourself. Never use devices open to strangers "
     "or to your extended family, and avoid activities that risk malware on that computer. Company accounts install "
     "the client on a computer kept for this purpose only."},
    {"Passwords", "Safety rules - Passwords card opened",
     "Use unique passwords that you use nowhere else. Passwords are stored one-way and cannot be decoded, not even "
     "by Quillmont. The primary password logs you in, the secondary password authorises withdrawal instructions, and "
     "the inheritance password serves the inheritance procedure after death. Quillmont never asks for your passwords."},
    {"Security Q & A", "Safety rules - Security question and answer",
     "Choose a simple answer that is easy to remember. The question and answer secure the reset of your primary and "
     "secondary passwords."},
    {"Deposits", "Safety rules - Deposits card opened",
     "Never deposit, buy cryptocurrency or give access to your account at someone else's request. Deposit addresses "
     "may change: always take the current one from the application. A deposit below the minimum is credited only "
     "together with later deposits once their total exceeds the minimum. When in doubt, deposit in two steps: a small "
     "amount first, the rest after it was credited."},
    {"Telephone support", "Safety rules - telephone support card opened",
     "Quillmont never phones its clients. Anybody calling you in the name of Quillmont is a fraudster."},
    {"Credit card", "Safety rules - Credit card card opened", "Quillmont never asks for your credit card data."},
    {"Withdrawals", "Safety rules - Withdrawals card opened",
     "Fiat withdrawals go only to the paired bank account whose statement you sent, never to another account. Some "
     "coins may be held or traded but not withdrawn. Withdrawal requests are accepted only from the client "
     "application or from court proceedings, and minimum quantities apply."},
    {"Virtual keyboard", "Safety rules - Virtual keyboard card opened",
     "The on-screen keyboard protects your passwords and mailed codes against key loggers."},
    {"Application", "Safety rules - Application card opened",
     "Download the client only from the two published sources: %1 and %2. It must carry the developer's digital "
     "signature. The client checks for newer versions and updates itself."},
    {"Email", "Safety rules - Email code card opened",
     "Your mail address receives the one-time codes of the second factor. Guard your mailbox and use a different "
     "password for it. Quillmont never deals with its clients directly by mail."},
    {"History", "Safety rules - History card opened",
     "Every instruction is recorded. When in doubt, check the login and instruction history."},
    {"Personal meeting", "Safety rules - personal meeting card opened",
     "Quillmont holds no personal meetings: all communication is written, through the platform."},
    {"Orders", "Safety rules - Orders card opened",
     "Rules against market manipulation: the minimum time between two manual trades in any product, and the maximum "
     "number of identical limit orders regardless of their direction."},
};

} // namespace

// Returns NoConnection before touching anything, Stored after a successful write, and Failed when
// no row matched or the database threw. `error` may be null; it is filled only for Failed.
ConfirmStatus StoreSafetyConfirmation(ProgramState& state, db::Database& database, QString* error) {
    if (database.CheckConnection() != 1) return ConfirmStatus::NoConnection;
    try {
        // Date and time come from the server, so a wrong clock on the investor's computer does not
        // affect the stamp.
        const QString stamp =
            serverclock::ServerDate(database) + QLatin1Char(' ') + serverclock::ServerTime(database);
        const QString value = Encipher(stamp);
        const QString loginKey = state.Investor.snapshot()->login;
        // A table name cannot be a bound parameter and is put in as text; the values are bound in
        // the order of the question marks, stamp first and login second.
        db::Query q(database.CON_4, QStringLiteral("update %1 set c176=? where c1=?").arg(state.DB.Investors));
        q.bind(value).bind(loginKey);
        q.exec();
        // An update that matches no row is not an error for the database, so the count has to be
        // tested to notice it.
        if (q.rowsAffected() < 1) {
            if (error) *error = QStringLiteral("No investor row");
            return ConfirmStatus::Failed;
        }
        // Memory follows only after the row is written, so a failed store leaves the earlier stamp
        // on display at the next opening.
        state.Investor.update([&](RInvestor& r) { r.SafetyRulesTimeStamp = value; });
        return ConfirmStatus::Stored;
    } catch (const db::DbError& e) {
        if (error) *error = e.message();
        return ConfirmStatus::Failed;
    }
}

// Built once from the card table in table order, which lets a row number of the list serve
// directly as a card index.
const QStringList& TForm163::CardCaptions() {
    static const QStringList list = [] {
        QStringList l;
        for (const Card& c : kCards) l << QString::fromLatin1(c.caption);
        return l;
    }();
    return list;
}

TForm163::TForm163(QWidget* parent) : platform::WindowBase(QStringLiteral("Form163"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Safety rules"));
    setClientSize(820, 480);
    auto* column = new QVBoxLayout(body());
    auto* row = new QHBoxLayout;
    column->addLayout(row, 1);
    Cards = new QListWidget(body());
    Cards->setObjectName(QStringLiteral("Cards"));
    Cards->addItems(CardCaptions());
    Cards->setFixedWidth(190);
    row->addWidget(Cards);
    auto* right = new QVBoxLayout;
    row->addLayout(right, 1);
    Text = new QTextBrowser(body());
    Text->setObjectName(QStringLiteral("Text"));
    right->addWidget(Text, 1);
    OrdersInterval = new QLabel(body());
    OrdersInterval->setObjectName(QStringLiteral("OrdersInterval"));
    OrdersLimit = new QLabel(body());
    OrdersLimit->setObjectName(QStringLiteral("OrdersLimit"));
    right->addWidget(OrdersInterval);
    right->addWidget(OrdersLimit);
    auto* notice = new QLabel(
        QStringLiteral("By closing this window, you confirm that you have read the Safety rules in detail."), body());
    notice->setWordWrap(true);
    column->addWidget(notice);
    Confirmation = new QLabel(body());
    Confirmation->setObjectName(QStringLiteral("Confirmation"));
    column->addWidget(Confirmation);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("CloseLabel"),
                                         QStringLiteral("Close"), column);
    // The entry uses the ordinary close, so it passes through closeEvent and stores the
    // confirmation like any other way of closing.
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    connect(Cards, &QListWidget::currentRowChanged, this, &TForm163::ShowCard);
}

// A state set on the window takes precedence over the program's current one.
ProgramState& TForm163::st() const { return state ? *state : ProgramState::current(); }

// Reacts to a change of row, logs it and then fills the card. Qt reports -1 when no row is
// current; with 13 cards, 0 to 12 are accepted.
void TForm163::ShowCard(int index) {
    if (index < 0 || index >= int(std::size(kCards))) return;
    platform::logActivity(QString::fromLatin1(kCards[index].log));
    showCardContent(index);
}

// Fills the card without logging, so that showEvent can use it for the first card, which the
// investor did not pick.
void TForm163::showCardContent(int index) {
    if (index < 0 || index >= int(std::size(kCards))) return;
    const Card& c = kCards[index];
    QString text = QString::fromLatin1(c.text);
    // Only this text has %1 and %2. The two-argument form of arg replaces both in one pass, so a
    // percent sign in the first address cannot be mistaken for a marker.
    if (QLatin1String(c.caption) == QLatin1String("Application"))
        text = text.arg(platform::Config::current().text(QStringLiteral("registration/download_source1")),
                        platform::Config::current().text(QStringLiteral("registration/download_source2")));
    Text->setPlainText(text);
    // The two labels belong to the Orders card and are hidden for the others. Their numbers are
    // read anew each time: a TradeTimeLock of 30 shows "30 seconds".
    const bool orders = QLatin1String(c.caption) == QLatin1String("Orders");
    OrdersInterval->setVisible(orders);
    OrdersLimit->setVisible(orders);
    if (orders) {
        const auto o = st().Options.snapshot();
        OrdersInterval->setText(QString::number(o->TradeTimeLock) + QStringLiteral(" seconds"));
        OrdersLimit->setText(QString::number(o->MaxAmountOfLimitOrders));
    }
    if (Cards->currentRow() != index) {
        // The first fill of the window's showing (its card list never changes):
        // the first card, as the window opens on it; otherwise the investor's
        // own choice of card is current already.
        const QSignalBlocker block(Cards);
        // With signals open, this would call ShowCard and log the first card as if it had been
        // chosen.
        Cards->setCurrentRow(index);
    }
}

void TForm163::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Being restored or uncovered is no new opening: the card being read stays and nothing is
    // logged.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Safety rules window opened"));
    showCardContent(0);
    const QString stamp = st().Investor.snapshot()->SafetyRulesTimeStamp;
    // An empty stamp means no confirmation is on record, and the label stays blank.
    Confirmation->setText(stamp.isEmpty() ? QString()
                                          : QStringLiteral("Safety rules confirmated : ") + Decipher(stamp) +
                                                QStringLiteral(" in Quillmont timezone"));
}

void TForm163::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // A refused close leaves the window open and confirms nothing.
    if (!e->isAccepted()) return;
    // Only a stored confirmation counts: offline nothing is marked. Closing
    // the rules is the investor's confirmation, written as he closes them.
    const platform::NamedWait wait(platform::WaitFor::Command);
    // The outcome is kept in `lastStore`, and the window closes whether or not the write
    // succeeded. The database set on the window is used first, otherwise the program's own.
    lastStore = StoreSafetyConfirmation(st(), database ? *database : db::Database::instance());
}
