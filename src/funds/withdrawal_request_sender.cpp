#include "funds/withdrawal_request_sender.h"

#include "platform/balance_moves.h"
#include "platform/named_waits.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/message_store.h"
#include "core/program_state.h"
#include "exchange/coin_helpers.h"
#include "funds/withdrawal_destinations.h"
#include "funds/withdrawal_window.h"
#include "platform/seams.h"
#include "shell/login_flow.h"
#include "trading/order_placement.h"
#include "trading/order_window.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <optional>
#include <tuple>

namespace withdrawal {

namespace {

// The member's send log line (the safe box logs none).
QString sendLogText(const QString& product) {
    if (product == QLatin1String("FT")) return QStringLiteral("Withdrawal for Free trading - Send withdrawal request command");
    if (product == QLatin1String("SB")) return QStringLiteral("Withdrawal window #F114 - Send withdrawal command");
    if (product == QLatin1String("DD")) return QStringLiteral("Withdrawal window #F127 - Send withdrawal request command");
    return {};
}

// Sets the window's `working` for the lifetime of the scope.
class WorkingScope {
public:
    explicit WorkingScope(WithdrawalWindow& w) : w_(w) { w_.working = true; }
    ~WorkingScope() {
        w_.working = false;
        w_.submissionEnded();
    }
    WorkingScope(const WorkingScope&) = delete;
    WorkingScope& operator=(const WorkingScope&) = delete;

private:
    WithdrawalWindow& w_;
};

// Fills and runs one order window; what the exchange answered for its order.
FeeOrderResult runOrder(OrderWindow* w, const Submission& shown, const QString& prefix, const FeeOrder& order) {
    if (!w) return {};
    w->AK_Glob = shown.ak;
    w->SC_Glob = shown.sc;
    w->Prefix_Glob = prefix;
    w->setWindowTitle(order.caption);
    w->marketQuoteCurrency = order.quote;
    w->Coin = order.coin;
    w->Plan = order.quantity;
    w->TimeInForce = QStringLiteral("IMMEDIATE_OR_CANCEL");
    w->Ask = QStringLiteral("0");
    w->Bid = QStringLiteral("0");
    w->Order_Type = QStringLiteral("MARKET");
    platform::ExecModal(w);
    if (!w->sent()) return {};
    return {w->outcome(), w->placedOrder(), w->sentOrder()};
}

// What a submission sends, taken once when Send runs: the figures as the
// shared read gives them at that moment (WithdrawalWindow::figuresToSend),
// the amount, destination and bank message the window holds.
Submission submissionOf(const WithdrawalWindow& w, const WithdrawalWindow::SendFigures& figures) {
    const WithdrawalKey& key = w.Keys[size_t(w.member().keyIndex)];
    Submission s;
    s.product = w.member().product;
    s.coin = w.Coin;
    s.amount = w.amount();
    s.serviceFee = MyFloatToStr(figures.serviceFee);
    s.blockchainFee = MyFloatToStr(figures.blockchainFee);
    s.total = figures.total;
    s.address = w.Edit1->text();
    s.tag = w.Edit2->text();
    s.bankMessage = w.BankMessage;
    s.ak = key.ak;
    s.sc = key.sc;
    return s;
}

// The figures as the shared read gives them now, equal to `taken` when
// given: otherwise the reason is shown and the status returned.
std::optional<SendStatus> figuresRefused(WithdrawalWindow& w, WithdrawalWindow::SendFigures& now,
                                         const WithdrawalWindow::SendFigures* taken = nullptr) {
    now = w.figuresToSend();
    if (now.refusal.isEmpty() && taken &&
        std::tie(now.serviceFee, now.blockchainFee, now.total) !=
            std::tie(taken->serviceFee, taken->blockchainFee, taken->total)) {
        now.changed = true;
        now.refusal = kFeeChanged;
    }
    if (now.refusal.isEmpty()) return std::nullopt;
    platform::ShowError(now.refusal);
    return now.changed ? SendStatus::FeeChanged : SendStatus::FeesRefused;
}

// Where the investor sees whether a fee order stands.
const QString kWhereToSeeFeeOrders = QStringLiteral("the account's orders and balances");

// Before the fee orders: an earlier order of the account on a market they
// trade on whose placing ended unknown (an earlier fee order, or one of the
// order ticket) is looked up and named, and the investor asked, as before
// any other order of that market. False when he said No.
bool feeOrdersAllowed(const SenderEnv& env, const Submission& shown, const QString& prefix, const QString& feeCurrency) {
    if (!env.sell && !env.buy) return true;
    trading::OrderToPlace account;
    account.ak = shown.ak;
    account.sc = shown.sc;
    account.prefix = prefix;
    account.whereToSee = kWhereToSeeFeeOrders;
    for (const QString& market : feeMarkets(shown.coin, feeCurrency))
        if (!trading::anotherOrderAllowed(env.sell, env.buy, env.busy, account, market)) return false;
    return true;
}

// Fee orders whose result is not known stay unresolved for their account
// and market, in the window of their side, as the order ticket keeps its own.
void keepUnresolved(const SenderEnv& env, const Submission& shown, const QList<exchange::SentOrder>& unknown) {
    for (const exchange::SentOrder& sent : unknown) {
        OrderWindow* w = sent.direction.compare(QLatin1String("SELL"), Qt::CaseInsensitive) == 0
                             ? static_cast<OrderWindow*>(env.sell)
                             : static_cast<OrderWindow*>(env.buy);
        if (w) w->unresolved.add(shown.ak, sent);
    }
}

} // namespace

SendStatus SendWithdrawalRequest(WithdrawalWindow& w, const SenderEnv& env) {
    if (w.working) return SendStatus::Busy;
    WorkingScope working(w);
    // The send caption logs; its picture sends without a log line.
    platform::logFromCaption(w.send.caption, sendLogText(w.member().product));
    // What is sent is taken now, the figures from the shared read as it
    // stands (the window shows them so first): the question, the busy window
    // and the order windows below let events run, so nothing after this
    // point reads the window again.
    WithdrawalWindow::SendFigures figures;
    if (const std::optional<SendStatus> refused = figuresRefused(w, figures)) return *refused;
    const Submission shown = submissionOf(w, figures);
    // The address-book entry the destination shows, as it was read.
    const std::optional<BookDestination> bookEntry = bookDestination(w);
    db::Database& database = env.database ? *env.database : db::Database::instance();
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const auto options = state.Options.snapshot();
    const WithdrawalMember& member = w.member();
    const QString coin = shown.coin.toUpper();

    // 1, 2, 3, 4.
    if (database.CheckConnection() != 1) return SendStatus::NothingDone;
    if (const QString r = WithdrawalControl(coin); r != QLatin1String("true")) {
        platform::ShowInfo(r);
        return SendStatus::NotAllowed;
    }
    if (shown.address.trimmed().isEmpty()) {
        platform::ShowError(kNoDestination);
        return SendStatus::NoDestination;
    }
    if (!feeOrdersAllowed(env, shown, investor->prefix, Decipher(options->FeeCurrency))) return SendStatus::NothingDone;
    const bool yes = platform::Ask(QStringLiteral("Are You sure You want to withdraw ") + shown.total +
                                   QLatin1Char(' ') + coin + QStringLiteral(" ?"));
    if (database.CheckConnection() != 1 || !yes) return SendStatus::NothingDone;
    // The question let events run: a pass may have brought other fees
    // meanwhile. Only the figures the investor said Yes to, still current, go.
    {
        WithdrawalWindow::SendFigures again;
        if (const std::optional<SendStatus> refused = figuresRefused(w, again, &figures)) return *refused;
    }
    // An address-book destination is sent only as it was shown: the entry is
    // read again by its id; changed or gone (another client of the investor),
    // nothing is sent and the card shows the entry as it stands.
    if (bookEntry) {
        const BookEntryCheck check = checkBookEntry(database.CON_4, investor->login, *bookEntry);
        if (check != BookEntryCheck::Unchanged) {
            platform::ShowError(bookEntryText(check));
            showBookAsItStands(w);
            return SendStatus::DestinationChanged;
        }
    }

    // 5. The busy window stays up until the final message, which it never hides.
    std::optional<BusyScope> busy;
    busy.emplace(env.busy);
    platform::RunEvents();

    // The claim, the fee orders through the SELL and BUY windows, the rows.
    bool ordersMoved = false;  // a fee order stands, or may
    const PlaceFeeOrder place = [&](const FeeOrder& order) {
        OrderWindow* window = order.sell ? static_cast<OrderWindow*>(env.sell) : static_cast<OrderWindow*>(env.buy);
        FeeOrderResult result = runOrder(window, shown, investor->prefix, order);
        if (result.outcome == exchange::OrderOutcome::Placed || result.outcome == exchange::OrderOutcome::Unknown)
            ordersMoved = true;
        return result;
    };
    std::function<void()> afterPurchase;
    if (member.product == QLatin1String("FT")) afterPurchase = env.refreshFreeTradingOrders;
    // The exchange's answers other than an order's own are awaited off the
    // window thread while the busy window blocks input: the windows paint.
    const exchange::CallDeadline::Runner offWindow = [busy = env.busy](const std::function<void()>& step) {
        runWhileBusy(busy, step);
    };
    const SubmissionOutcome outcome =
        submitRequest(database, *investor, *options, shown, place, afterPurchase, offWindow);
    // The outcome moved the account's money (the fee orders, the request
    // stored): every window showing its balances reads them again now.
    if (ordersMoved || outcome.status == SendStatus::Stored) platform::balancesMoved({shown.ak, {}});
    if (outcome.status != SendStatus::Stored) {
        keepUnresolved(env, shown, outcome.unknownOrders);
        busy.reset();
        platform::ShowError(outcome.answer);
        return outcome.status;
    }
    // 11. The confirmation mail, after the rows are stored, in one form
    // whether capped or not: the amount without fees the request sends (the
    // amount typed, or what the amount stored leaves once the blockchain fee
    // is paid) and both fees.
    const QString quantity = MyFloatToStr(outcome.quantity);
    {
        MessagesTable store(database);
        const NoticeMailer mailer{store, login::MailSender(), MailAccountFrom(*options)};
        WithDrawalConfirmation3_Mail(mailer, Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login),
                                     Decipher(investor->name), Decipher(investor->Surname), Decipher(investor->Mail), {},
                                     shown.address, shown.tag, shown.coin, quantity,
                                     shown.serviceFee, shown.blockchainFee);
    }
    // 13, 14, 15. The close handler restarts the opener's timers.
    busy.reset();
    platform::ShowInfo(outcome.capped ? sentCappedText(outcome.stored.amount, coin)
                                      : QStringLiteral("Withdrawal request sent"));
    w.close();
    return SendStatus::Stored;
}

void registerWithdrawalRequestSender(SenderEnv env) {
    setWithdrawalRequestSender([env](WithdrawalWindow& w) { SendWithdrawalRequest(w, env); });
}

} // namespace withdrawal
