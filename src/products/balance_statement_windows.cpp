#include "products/balance_statement_windows.h"
#include "platform/named_waits.h"

#include "platform/read_state.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "platform/nested_loop.h"
#include "platform/seams.h"
#include "products/swap_balance_toolbar_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

namespace {

const QString kSecondParagraph = QStringLiteral(
    "At the same time, I note that this confirmation is irrevocable and the only way to cancel it is to cancel the "
    "entire transaction. But the last confirmation starts the whole transaction");

QLabel* statement(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A declaration with its check box at the left.
QCheckBox* addDeclaration(QWidget* parent, QBoxLayout* column, const QString& name, const QString& text) {
    auto* row = new QHBoxLayout;
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(statement(parent, text), 1);
    column->addLayout(row);
    return box;
}

// "Confirm" and "Cancel" at the right of a new row; each caption logs its
// command, each picture runs it without a log line.
void addCommands(platform::WindowBase* window, QBoxLayout* column, const QString& logName, platform::MenuEntry& confirm,
                 platform::MenuEntry& cancel, std::function<void()> onConfirm) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    confirm = platform::makeMenuEntry(window->body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                      QStringLiteral("Confirm"), row);
    cancel = platform::makeMenuEntry(window->body(), QStringLiteral("Image2"), QStringLiteral("Label2"),
                                     QStringLiteral("Cancel"), row);
    column->addLayout(row);
    QObject::connect(confirm.caption, &platform::ClickLabel::clicked, window, [caption = confirm.caption, logName, onConfirm] {
        platform::logFromCaption(caption, logName + QStringLiteral(" - Confirm command"));
        onConfirm();
    });
    QObject::connect(cancel.caption, &platform::ClickLabel::clicked, window, [caption = cancel.caption, window, logName] {
        platform::logFromCaption(caption, logName + QStringLiteral(" - Cancel command"));
        window->close();
    });
}

Decimal numberOf(const QString& text) {
    const std::optional<Decimal> d = Decimal::parse(text.trimmed());
    return d ? *d : Decimal();
}

// Stores a balance confirmation of the request the statement window was
// opened for, refreshes the request window and tells the investor; the
// statement window closes unless the database failed.
template <class Store>
sbreq::Status storeConfirmation(TForm109* requests, QWidget* statement, Store&& store) {
    sbreq::Status s = sbreq::Status::Changed;
    try {
        s = store();
    } catch (const db::DbError&) {
        platform::ShowError(QStringLiteral("Database error. The balance was not confirmed"));
        return sbreq::Status::NoConnection;
    }
    requests->Timer1Timer();
    platform::ShowInfo(s == sbreq::Status::Stored ? QStringLiteral("Account balance confirmed")
                                                  : QStringLiteral("The request has changed meanwhile. Nothing was confirmed"));
    statement->close();
    return s;
}

} // namespace

// ---- TForm115 ----------------------------------------------------------------------------

TForm115::TForm115(QWidget* parent) : platform::WindowBase(QStringLiteral("Form115"), parent) {
    setWindowTitle(QStringLiteral("Statement"));
    setClientSize(620, 420);
    auto* column = new QVBoxLayout(body());
    CheckBox1 = addDeclaration(body(), column, QStringLiteral("CheckBox1"),
                               QStringLiteral("I confirm that I am not expecting any incoming deposits in cryptocurrencies or "
                                              "fiat currencies.  I understand that otherwise the incoming funds will not be "
                                              "credited to my account."));
    CheckBox2 = addDeclaration(body(), column, QStringLiteral("CheckBox2"),
                               QStringLiteral("I hereby confirm that my account balance is ready for a transaction according to "
                                              "the pre-agreed business conditions with my Quillmont partner."));
    column->addWidget(statement(body(), kSecondParagraph));
    column->addStretch(1);
    auto* control = new QLabel(QStringLiteral("Quillmont balance control"), body());
    control->setObjectName(QStringLiteral("Label4"));
    column->addWidget(control);
    ProgressBar1 = new QProgressBar(body());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    column->addWidget(ProgressBar1);
    Label5 = new QLabel(QStringLiteral("please wait"), body());
    Label5->setObjectName(QStringLiteral("Label5"));
    column->addWidget(Label5);
    addCommands(this, column, QStringLiteral("Statement #F115"), ConfirmEntry, CancelEntry, [this] { Confirm(); });

    readBalances = [this]() -> std::optional<TBalances> {
        if (!Form109) return TBalances();
        const auto investor = Form109->programState().Investor.snapshot();
        ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_SB_ReadTrade, investor->SC_SB_ReadTrade);
        if (pair.isEmpty()) return TBalances();
        TQuillmontApi api;
        TBalances b = api.GetBalances(pair.key, pair.secret);
        pair = {};
        if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
        return b;
    };
    feeOf = [this](const QString& coin, const Decimal& quantity) { return CalculateFee(coin, quantity); };
    probes_ = new workers::WindowRead(this, {110, QStringLiteral("Form115.TControlReads.Execute")});
    followTimer = platform::followWhileShown(this, 5000, QStringLiteral("FollowTimer"), [this] { followReads(); });
}

void TForm115::followReads() {
    if (!isVisible() || controlling_ || unread_ == Unread::None || !Form109) return;
    if (unread_ == Unread::Fees) {
        // The currencies as the last pass left them: answering, and another list than the control judged.
        const exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
        if (caches.CurrenciesState.get().failing() || caches.CurrencyList.snapshot() == controlledWith_) return;
    }
    // The balances and the prices read again off the window thread; the
    // control runs again with what they answered (once the read that failed
    // answers), reading nothing itself.
    const auto investor = Form109->programState().Investor.snapshot();
    probes_->start<ControlReads>(
        [prefix = investor->prefix, ak = investor->AK_SB_ReadTrade, sc = investor->SC_SB_ReadTrade] {
            ControlReads out;
            ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
            if (pair.isEmpty()) {
                out.balances = TBalances();
            } else {
                TQuillmontApi api;
                TBalances b = api.GetBalances(pair.key, pair.secret);
                if (api.lastStatus() == exchange::CallStatus::Ok) out.balances = std::move(b);
            }
            pair = {};
            TQuillmontApi api;
            TTickers t = api.GetTickers();
            if (api.lastStatus() == exchange::CallStatus::Ok) out.tickers = std::move(t);
            return out;
        },
        [this](ControlReads& reads) {
            if (!isVisible() || controlling_) return;
            // The read that failed still fails: the control stays as it said.
            if (!reads.balances || (unread_ == Unread::Prices && !reads.tickers)) return;
            controlWith(reads);
        },
        workers::WindowRead::Start::IfIdle);
}

bool TForm115::controlWith(const ControlReads& reads) {
    heldTickers_ = &reads.tickers;
    struct Release {
        const std::optional<TTickers>*& held;
        ~Release() { held = nullptr; }
    } release{heldTickers_};
    return runControl(reads.balances);
}

sbreq::RCalFee TForm115::CalculateFee(const QString& coin, const Decimal& quantity) {
    if (!Form109 || Form109->database().CheckConnection() != 1) {
        // Nothing computed is no fee: the coin does not pass the control.
        sbreq::RCalFee none;
        none.outcome = sbreq::RCalFee::Outcome::NoConnection;
        return none;
    }
    ProgramState& state = Form109->programState();
    const auto options = state.Options.snapshot();
    const platform::Config& config = platform::Config::current();
    sbreq::FeeEnvironment env;
    env.feeCurrency = Decipher(options->FeeCurrency);
    env.feePercent = numberOf(Decipher(options->SB_Withdrawal_Fee));
    const Decimal btFee = numberOf(Decipher(options->BTFee));
    env.marketMinimum = [&state](const QString& base, const QString& quote) {
        return numberOf(refresh::GetDBMarket(state, base, quote).c4);
    };
    // The state first: a pass replaces its list before its state. Fees of a
    // currencies read that fails now are not current: no coin passes on them.
    const bool currenciesFailing = exchange::ExchangeCaches::current().CurrenciesState.get().failing();
    const auto currencies = exchange::ExchangeCaches::current().CurrencyList.snapshot();
    env.txFee = [this, currencies, currenciesFailing](const QString& c) {
        const exchange::Figure fee = currenciesFailing ? exchange::Figure() : currencies->GetCurrency(c).TxFee;
        if (!fee) feesUnread_ = true;  // no minimal withdrawal of 0: the control says so
        return fee;
    };
    // One ticker read serves every step of this coin.
    std::optional<TTickers> tickers;
    env.convert = [this, &tickers, btFee](const QString& sell, const Decimal& quantity, const QString& buy) {
        if (!tickers) {
            if (heldTickers_) {
                // The prices the follower's read answered: nothing read here.
                tickers = heldTickers_->value_or(TTickers());
                if (!*heldTickers_) pricesUnread_ = true;
            } else {
                TQuillmontApi api;
                tickers = api.GetTickers();
                // Prices not given convert to nothing: the control says so.
                if (api.lastStatus() != exchange::CallStatus::Ok) pricesUnread_ = true;
            }
        }
        return CALCULATE_Ammount(*tickers, sell, quantity, buy, btFee);
    };
    const int waitMs = config.integer(QStringLiteral("swap_balance/market_wait_ms"), 0);
    env.marketReads = config.integer(QStringLiteral("swap_balance/market_reads"), 1);
    env.stepLimit = config.integer(QStringLiteral("swap_balance/fee_step_limit"), 1000);
    // The windows keep painting and answering meanwhile: what the pause
    // delivers is no part of the opening's wait.
    env.waitForMarkets = [waitMs] { platform::RunEventsFor(waitMs); };
    // A minimum not read is said once by the control's status line, never by
    // a box per coin.
    return sbreq::CalculateFee(env, coin, quantity);
}

bool TForm115::QuillmontControl() { return runControl(readBalances ? readBalances() : TBalances()); }

bool TForm115::runControl(const std::optional<TBalances>& read) {
    controlling_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{controlling_};
    controlledWith_ = exchange::ExchangeCaches::current().CurrencyList.snapshot();
    unread_ = Unread::None;
    // Balances the exchange did not give are no empty account.
    if (!read) {
        unread_ = Unread::Balances;
        ConfirmEntry.setEnabled(false);
        Label5->setText(platform::ReadNote::sentence(QStringLiteral("The balances"), {}));
        return false;
    }
    const TBalances& balances = *read;
    pricesUnread_ = false;
    feesUnread_ = false;
    if (balances.isEmpty()) {
        ConfirmEntry.setEnabled(false);
        Label5->setText(sbreq::StatusText(sbreq::ControlStatus::Empty));
        return false;
    }
    ProgressBar1->setRange(0, balances.Count());
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    Label5->setText(QStringLiteral("please wait"));
    platform::RunEvents();
    const sbreq::ControlResult r = sbreq::BalanceControl(balances, feeOf, [this] {
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        platform::RunEvents();
    });
    ProgressBar1->hide();
    const bool ok = r.status == sbreq::ControlStatus::Successful;
    ConfirmEntry.setEnabled(ok);
    // No coin passed, but the fees were worked out without prices: that is no
    // call for a higher deposit.
    QString status = !ok && pricesUnread_  ? platform::ReadNote::sentence(QStringLiteral("The prices"), {})
                     : !ok && feesUnread_ ? platform::ReadNote::sentence(QStringLiteral("The blockchain fees"), {})
                                          : sbreq::StatusText(r.status);
    unread_ = ok ? Unread::None : pricesUnread_ ? Unread::Prices : feesUnread_ ? Unread::Fees : Unread::None;
    // A coin whose market minimum was not read: said once, beside the status.
    if (!ok && !pricesUnread_ && !feesUnread_ && r.minTradeSizeMissing)
        status += QLatin1Char('\n') + kMinTradeSizeUnreadable;
    Label5->setText(status);
    return ok;
}

sbreq::Status TForm115::Confirm() {
    // A command that writes, and the refresh of the request that shows it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    const QString refusal = sbreq::OwnStatementRefusal(CheckBox1->isChecked(), CheckBox2->isChecked());
    if (!refusal.isEmpty()) {
        platform::ShowInfo(refusal);
        return sbreq::Status::Changed;
    }
    if (!Form109) return sbreq::Status::Changed;
    ProgramState& state = Form109->programState();
    const QString login = state.Investor.snapshot()->login;
    return storeConfirmation(Form109, this, [&] {
        return sbreq::ConfirmOwnBalance(Form109->database().CON_4, state.DB.SBRequests, request.id,
                                        sbreq::RoleOf(request, login), login);
    });
}

void TForm115::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Statement #F115 window opened"));
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    ConfirmEntry.setEnabled(false);
    Label5->setText(QStringLiteral("please wait"));
    centreOnScreen();
    // The control runs once the window is on screen.
    QTimer::singleShot(0, this, [this] {
        // The rest of the opening: its control decides by the balances and
        // prices as they stand now.
        const platform::NamedWait opening(platform::WaitFor::Opening);
        if (isVisible()) QuillmontControl();
    });
}

// ---- TForm116 ----------------------------------------------------------------------------

TForm116::TForm116(QWidget* parent) : platform::WindowBase(QStringLiteral("Form116"), parent) {
    setWindowTitle(QStringLiteral("Statement"));
    setClientSize(620, 300);
    auto* column = new QVBoxLayout(body());
    CheckBox1 = addDeclaration(body(), column, QStringLiteral("CheckBox1"),
                               QStringLiteral("I hereby confirm that my Quillmont partner's account balance is ready for a "
                                              "transaction according to the pre-agreed business conditions with me. "));
    column->addWidget(statement(body(), kSecondParagraph));
    column->addStretch(1);
    addCommands(this, column, QStringLiteral("Statement #F116"), ConfirmEntry, CancelEntry, [this] { Confirm(); });
}

sbreq::Status TForm116::Confirm() {
    // A command that writes, and the refresh of the request that shows it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!Form109) return sbreq::Status::Changed;
    ProgramState& state = Form109->programState();
    const QString login = state.Investor.snapshot()->login;
    const sbreq::Role role = sbreq::RoleOf(request, login);
    const QString refusal = sbreq::PartnerStatementRefusal(request, role, CheckBox1->isChecked());
    if (!refusal.isEmpty()) {
        platform::ShowInfo(refusal);
        return sbreq::Status::Changed;
    }
    return storeConfirmation(Form109, this, [&] {
        return sbreq::ConfirmPartnerBalance(Form109->database().CON_4, state.DB.SBRequests, request.id, role, login);
    });
}

void TForm116::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Statement #F116 window opened"));
    CheckBox1->setChecked(false);
    ConfirmEntry.setEnabled(true);
    centreOnScreen();
}
