#include "consumer_account/balance_card.h"

#include "core/keys.h"
#include "core/numeric.h"
#include "exchange/quillmont_api.h"
#include "trading/market_checks.h"

namespace consumer_account {

bool keepBalance(const TBalance& balance, const QString& search, bool showZero) {
    if (!search.isEmpty() && !balance.Currency.contains(search, Qt::CaseInsensitive)) return false;
    if (!showZero && !(RoundTo(balance.Available, -12) > Decimal())) return false;
    return balance.Currency != kCreditToken;
}

QList<QStringList> balanceRows(const TBalances& balances, const QString& search, bool showZero) {
    QList<QStringList> rows;
    for (int i = 0; i < balances.Count(); ++i) {
        const TBalance& b = balances[i];
        if (keepBalance(b, search, showZero))
            rows << QStringList{b.Currency, MyFloatToStr(b.Balance), MyFloatToStr(b.Available)};
    }
    return rows;
}

DepositState depositState(const QString& currency, bool banned, const TCurrencies& currencies,
                          const exchange::CoinTypeMarkers& markers) {
    DepositState s;
    if (banned) {
        s.enabled = false;
        s.reasons << kBannedReason;
        return s;
    }
    if (trading::WithdrawalControlLite(currencies.GetCurrency(currency), markers) != QLatin1String("true")) {
        s.enabled = false;
        s.reasons << kControlReason;
    }
    return s;
}

workers::WorkerId TShowBalancesThread::Id() {
    return workers::WorkerId(36, QStringLiteral("Form94.TShowBalancesThread.Execute"));
}

TShowBalancesThread::TShowBalancesThread(int number, std::function<void(const BalancePass&)> deliver,
                                         workers::WorkerEnv env)
    : workers::Worker(Id(), env), number_(number), deliver_(std::move(deliver)) {}

void TShowBalancesThread::Execute() {
    BalancePass pass;
    pass.number = number_;
    {
        const auto investor = env_.S().Investor.snapshot();
        ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
        TQuillmontApi api;
        pass.balances = api.GetBalances(pair.key, pair.secret);
        pair.key.fill(QChar(u'0'));
        pair.secret.fill(QChar(u'0'));
        pass.ok = api.lastStatus() == exchange::CallStatus::Ok;
    }
    workers::RunOnWindowThread([&] {
        if (deliver_) deliver_(pass);
    });
}

} // namespace consumer_account
