#include "funds/withdrawal_request_sender.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/message_store.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "exchange/coin_helpers.h"
#include "exchange/quillmont_api.h"
#include "funds/withdrawal_request.h"
#include "funds/withdrawal_window.h"
#include "platform/seams.h"
#include "shell/login_flow.h"
#include "trading/order_lists.h"
#include "trading/order_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <optional>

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
    ~WorkingScope() { w_.working = false; }
    WorkingScope(const WorkingScope&) = delete;
    WorkingScope& operator=(const WorkingScope&) = delete;

private:
    WithdrawalWindow& w_;
};

struct Account {
    QString prefix, ak, sc;  // as stored
    Decimal available(const QString& coin) const {
        const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
        if (pair.isEmpty()) return Decimal();
        TQuillmontApi api;
        const Decimal v = api.GetBalance_fast(pair.key, pair.secret, coin).Available;
        return v.isNegative() ? Decimal() : v;
    }
};

// Fills and runs one order window; true when the exchange took the order.
bool runOrder(OrderWindow* w, const Account& account, const QString& caption, const QString& coin,
              const QString& quote, const QString& quantity) {
    if (!w) return false;
    w->AK_Glob = account.ak;
    w->SC_Glob = account.sc;
    w->Prefix_Glob = account.prefix;
    w->setWindowTitle(caption);
    w->marketQuoteCurrency = quote;
    w->Coin = coin;
    w->Plan = quantity;
    w->TimeInForce = QStringLiteral("IMMEDIATE_OR_CANCEL");
    w->Ask = QStringLiteral("0");
    w->Bid = QStringLiteral("0");
    w->Order_Type = QStringLiteral("MARKET");
    platform::ExecModal(w);
    return w->sent() && w->accepted();
}

// One fee order and what it moved on the account: the balances of the coin
// it spends (`from`) and of the coin it brings (`to`), read before and after.
struct Leg {
    bool accepted = false;
    Conversion moved;
};
Leg runConversion(OrderWindow* w, const Account& account, const QString& caption, const QString& coin,
                  const QString& quote, const QString& quantity, const QString& from, const QString& to) {
    const Decimal from0 = account.available(from);
    const Decimal to0 = account.available(to);
    Leg leg;
    leg.accepted = runOrder(w, account, caption, coin, quote, quantity);
    leg.moved = {from0 - account.available(from), from, account.available(to) - to0, to};
    return leg;
}

Decimal lineOf(const QString& text) { return lineValue(text); }

// The window's values that a submission sends, taken once when Send runs.
struct Shown {
    QString coin;
    Decimal amount;         // the amount box (without fees)
    QString serviceFee;     // the service fee line, in the coin
    QString blockchainFee;  // the blockchain fee line
    QString total;          // the total line
    QString address, tag;   // Edit1, Edit2
    QString bankMessage;    // the bank message line (empty unless a bank withdrawal)
    WithdrawalKey key;      // the member's key pair as stored
    static Shown of(const WithdrawalWindow& w) {
        return {w.Coin,           w.amount(),      w.Label26->text(), w.Label13->text(),
                w.Label6->text(), w.Edit1->text(), w.Edit2->text(),   w.Label21->text(),
                w.Keys[size_t(w.member().keyIndex)]};
    }
};

} // namespace

SendStatus SendWithdrawalRequest(WithdrawalWindow& w, const SenderEnv& env) {
    if (w.working) return SendStatus::Busy;
    WorkingScope working(w);
    // What the window shows when Send runs is what is sent: the question, the
    // busy window and the order windows below let events run, so nothing
    // after this point reads the window's lines again.
    const Shown shown = Shown::of(w);
    db::Database& database = env.database ? *env.database : db::Database::instance();
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const auto options = state.Options.snapshot();
    const WithdrawalMember& member = w.member();
    const QString coin = shown.coin.toUpper();
    const QString feeCurrencyPlain = Decipher(options->FeeCurrency);
    const QString feeCurrency = feeCurrencyPlain.toUpper();

    // The send caption logs; its picture sends without a log line.
    platform::logFromCaption(w.send.caption, sendLogText(member.product));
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
    const bool yes = platform::Ask(QStringLiteral("Are You sure You want to withdraw ") + shown.total +
                                   QLatin1Char(' ') + coin + QStringLiteral(" ?"));
    if (database.CheckConnection() != 1 || !yes) return SendStatus::NothingDone;

    // 5, 6. The busy window stays up until the final message, which it never hides.
    std::optional<BusyScope> busy;
    busy.emplace(env.busy);
    QCoreApplication::processEvents();
    auto refuse = [&busy](const QString& text, SendStatus status) {
        busy.reset();
        platform::ShowError(text);
        return status;
    };
    QString serverDate, serverTime;
    try {
        serverDate = serverclock::ServerDate(database);
        serverTime = serverclock::ServerTime(database);
    } catch (const db::DbError&) {
    }
    if (serverDate.isEmpty() || serverTime.isEmpty()) return refuse(kNoServerTime, SendStatus::NoServerTime);
    // Before any fee is bought, the request must be storable now: another
    // client of the investor may have sent a request for the coin since the
    // window opened, or may hold the database's lock. Asked in a transaction
    // begun as the store begins its own; the store checks once more.
    const QString table = requestTable(member.product);
    switch (checkStorable(database, database.CON_4, table, investor->login, coin)) {
    case StoreCheck::Free: break;
    case StoreCheck::AlreadyPending: return refuse(trading::pendingWithdrawalText(), SendStatus::Pending);
    case StoreCheck::Busy: return refuse(db::BusyText(), SendStatus::StoreBusy);
    case StoreCheck::NoConnection:
    case StoreCheck::Failed: return refuse(kStoreFailed, SendStatus::StoreFailed);
    }

    const Account account{investor->prefix, shown.key.ak, shown.key.sc};
    const Decimal serviceFee = lineOf(shown.serviceFee);
    const Decimal btFee = lineOf(Decipher(options->BTFee));

    // What the fee orders converted on the account: an answer without a
    // stored request names it, since it stays there.
    QList<Conversion> converted;
    auto refuseAfterOrders = [&](const QString& text, SendStatus status) {
        return refuse(withFeeKept(text, converted), status);
    };
    auto record = [&converted](const Leg& leg) {
        if (leg.moved.sold > Decimal() || leg.moved.bought > Decimal()) converted << leg.moved;
    };

    // 7. The fee in the fee coin.
    Decimal fee;
    if (feeCurrency == coin) {
        fee = serviceFee;
    } else {
        const QString btc = QStringLiteral("BTC");
        Decimal gained;
        bool accepted = true;
        if (coin == btc) {
            // The service fee line is already in BTC: there is no market of
            // BTC with itself to sell on (such an order is refused and would
            // leave no fee to buy), so the fee coin is bought with the fee itself.
            gained = serviceFee;
        } else {
            Leg leg;
            if (IsFiatCurrency(coin)) {
                TQuillmontApi api;
                const TTickers tickers = api.GetTickers();
                const Decimal ask = exchange::RateOf(tickers.GetTicker(btc + QLatin1Char('-') + coin).AskRate);
                const Decimal quantity = fiatFeeQuantity(serviceFee, ask, btFee);
                if (quantity > Decimal())
                    leg = runConversion(env.buy, account, QStringLiteral("BUY BTC"), btc, coin, MyFloatToStr(quantity),
                                        coin, btc);
            } else {
                leg = runConversion(env.sell, account, QStringLiteral("SELL ") + coin, coin, btc, shown.serviceFee,
                                    coin, btc);
            }
            record(leg);
            accepted = leg.accepted;
            gained = leg.moved.bought;
        }
        if (!accepted) {
            if (member.product == QLatin1String("FT") && env.refreshFreeTradingOrders) env.refreshFreeTradingOrders();
            return refuseAfterOrders(kOrderRefused, SendStatus::OrderRefused);
        }
        if (feeCurrency == btc) {
            fee = gained;  // no market of BTC with itself
        } else {
            TQuillmontApi api;
            const Decimal quantity = gained > Decimal() ? feeCoinQuantity(api.GetTickers(), feeCurrency, gained, btFee)
                                                        : Decimal();
            Leg leg;
            if (quantity > Decimal())
                leg = runConversion(env.buy, account, QStringLiteral("BUY ") + feeCurrencyPlain, feeCurrencyPlain, btc,
                                    MyFloatToStr(quantity), btc, feeCurrency);
            record(leg);
            if (member.product == QLatin1String("FT") && env.refreshFreeTradingOrders) env.refreshFreeTradingOrders();
            if (!leg.accepted)
                return quantity > Decimal() ? refuseAfterOrders(kOrderRefused, SendStatus::OrderRefused)
                                            : refuseAfterOrders(kNoFee, SendStatus::NoFee);
            fee = leg.moved.bought;
        }
    }
    // 8. Rounded and reduced; a fee of nothing writes nothing.
    fee = reducedFee(fee, member.product);
    if (fee <= Decimal()) return refuseAfterOrders(kNoFee, SendStatus::NoFee);
    // 9. The amount, at most what the account holds.
    const Decimal amount = cappedAmount(lineOf(shown.blockchainFee), shown.amount, account.available(coin),
                                        feeCurrency == coin ? fee : Decimal());

    // 10, 12. Both rows together.
    RequestInput in;
    in.loginKey = investor->login;
    in.login = Decipher(investor->login);
    in.coin = coin;
    in.feeCurrency = feeCurrencyPlain;
    in.amount = amount;
    in.fee = fee;
    in.address = shown.address;
    in.tag = shown.tag;
    in.bankMessage = shown.bankMessage;
    in.defaultAddress = options->Default_Address;
    in.defaultTag = options->Default_Tag;
    in.serverDate = serverDate;
    in.serverTime = serverTime;
    const StoreStatus stored = storeRequestRows(database, database.CON_4, table, {withdrawalRow(in), feeRow(in)});
    // Refused after all (another client stored a request of the coin or took
    // the lock since the check, or the store failed): the answer names what
    // the fee orders converted.
    if (stored == StoreStatus::Busy) return refuseAfterOrders(db::BusyText(), SendStatus::StoreBusy);
    if (stored == StoreStatus::AlreadyPending)
        return refuseAfterOrders(trading::pendingWithdrawalText(), SendStatus::Pending);
    if (stored != StoreStatus::Stored) return refuseAfterOrders(kStoreFailed, SendStatus::StoreFailed);
    // 11. The confirmation mail, after the rows are stored.
    {
        MessagesTable store(database);
        const NoticeMailer mailer{store, login::MailSender(), MailAccountFrom(*options)};
        WithDrawalConfirmation3_Mail(mailer, Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login),
                                     Decipher(investor->name), Decipher(investor->Surname), Decipher(investor->Mail), {},
                                     shown.address, shown.tag, shown.coin, MyFloatToStr(shown.amount),
                                     shown.serviceFee, shown.blockchainFee);
    }
    // 13, 14, 15. The close handler restarts the opener's timers.
    busy.reset();
    platform::ShowInfo(QStringLiteral("Withdrawal request sent"));
    w.close();
    return SendStatus::Stored;
}

void registerWithdrawalRequestSender(SenderEnv env) {
    setWithdrawalRequestSender([env](WithdrawalWindow& w) { SendWithdrawalRequest(w, env); });
}

} // namespace withdrawal
