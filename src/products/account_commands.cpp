#include "products/account_commands.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/quillmont_api.h"
#include "platform/named_waits.h"
#include "platform/seams.h"
#include "platform/window_base.h"
#include "products/account_eur_card.h"
#include "trading/order_lists.h"

#include <QLabel>

namespace account {

void depositCommand(AccountCards& cards) {
    // Its gates are read again as it acts (the locks, the fiat reference's
    // address) before it opens the deposit window.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (!cards.CheckConnection()) return;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const Kind kind = cards.kind;
    const Members& m = members(kind);
    const QString log = m.logPrefix + QStringLiteral("Balance - Deposit command");
    // The swap balance logs before its refusals, the deposit distribution after
    // the verification; the safe box writes no log.
    if (kind == Kind::SwapBalance) platform::logActivity(log);
    if (investor->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(kNotVerified);
        return;
    }
    if (kind == Kind::DepositDistribution) platform::logActivity(log);
    // A swap-balance account the service has not set up yet takes no deposit of any coin.
    if (kind == Kind::SwapBalance && investor->AK_SB_ReadTrade.isEmpty()) {
        platform::ShowInfo(kNoConfiguration);
        return;
    }
    const CommandStates s = cards.statesNow(cards.locksNow());
    if (!s.deposit) {
        if (!s.depositReason.isEmpty()) platform::ShowInfo(s.depositReason);
        return;
    }
    const QString coin = cards.Label11->text().toUpper();
    if (!isFiat(coin)) {
        if (kind == Kind::SwapBalance)
            platform::ShowInfo(QStringLiteral("I accept that new addresses are generated after Swap balance transaction "
                                              "is finished. Old addresses will not be usable."));
        if (cards.hooks.openCryptoDeposit) cards.hooks.openCryptoDeposit(m.priznak, coin);
        return;
    }
    const Pair probe = unwrapPair(kind);
    if (probe.key.isEmpty()) {
        platform::ShowInfo(kNoConfiguration);
        return;
    }
    // The reference names the bank currency and its address, also on the other fiat row.
    const QString bank = Decipher(investor->BankCurrency);
    TAddress address;
    bool read = false;
    {
        TQuillmontApi api;
        address = api.GetAddresses(probe.key, probe.secret).GetAddress(bank.toUpper());
        read = api.lastStatus() == exchange::CallStatus::Ok;
    }
    // An address list the exchange did not give is no account without an
    // address: no reference is formed, and the investor reads why.
    if (!read) {
        platform::ShowInfo(kAddressNotRead);
        return;
    }
    const std::optional<QString> reference =
        fiatReference(kind, Decipher(investor->login), bank, address.cryptoAddress);
    if (!reference) {
        platform::ShowInfo(kNoAddress);
        return;
    }
    if (cards.hooks.openFiatDeposit) cards.hooks.openFiatDeposit(m.priznak, coin, *reference);
}

void withdrawCommand(AccountCards& cards) {
    // Its gates are read again as it acts.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    if (!cards.CheckConnection()) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not withdraw"));
        return;
    }
    if (cards.Label11->text().isEmpty()) return;
    const Kind kind = cards.kind;
    const QString log = members(kind).logPrefix + QStringLiteral("Balance - Withdraw command");
    // The swap balance logs before its lock, the deposit distribution after the
    // verification; the safe box writes no log.
    if (kind == Kind::SwapBalance) platform::logActivity(log);
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    // The coin judged by the currencies read as it stands now (one that
    // fails refuses, saying why) and by the locks as they stand now, not as
    // they stood when the row was chosen.
    const StateInput now = cards.locksNow();
    const CommandStates s = cards.judgeNow(now);
    if (kind == Kind::SwapBalance && now.ownStatement) {
        platform::ShowInfo(s.withdrawReason);
        return;
    }
    if (investor->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(kNotVerified + QLatin1Char('.'));
        return;
    }
    if (kind == Kind::DepositDistribution) platform::logActivity(log);
    if (Decipher(state.Options.snapshot()->GeneralWith) != QLatin1String("tssOn")) {
        platform::ShowInfo(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later."));
        return;
    }
    if (!s.withdraw) {
        if (!s.withdrawReason.isEmpty()) platform::ShowInfo(s.withdrawReason);
        return;
    }
    const QString coin = cards.Label11->text().toUpper();
    bool pending = false;
    try {
        pending = cards.hooks.database &&
                  trading::hasPendingWithdrawal(cards.hooks.database->CON_4,
                                                db::Schema::physicalName(members(kind).withdrawalTable),
                                                investor->login, coin);
    } catch (const db::DbError&) {
        return;  // a second failure ends the command without a code mail
    }
    if (pending) {
        platform::ShowError(trading::pendingWithdrawalText());
        return;
    }
    if (cards.hooks.startWithdrawal) cards.hooks.startWithdrawal(coin);
}

}  // namespace account
