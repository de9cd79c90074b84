/*
 * Holds the rules and database work behind the automated-trading option pages: minimum deposit and
 * period, deposits, withdrawal requests, coins, referrals and program choice. The two period
 * checks return a refusal text, empty when withdrawal is allowed, and read their settings at the
 * moment of the call with the session's values as fallback. StoreWithdrawalRequest takes such a
 * check as its gate and runs it, the search for a pending request and the insert in one
 * transaction. Yes/no columns are compared in stored form with a marker the caller passes, so
 * writers and readers must use the same one.
 */
#include "analytics/automated_trading_options.h"

#include "analytics/automated_trading.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "core/server_clock.h"
#include "core/settings.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "platform/config.h"
#include "shell/command_gates.h"

#include <QLocale>

namespace atopt {

namespace {
// For display lists. Code that decides on a value compares the deciphered text itself, since
// "true" would no longer match once in capitals.
QString up(const QString& stored) { return Decipher(stored).toUpper(); }
} // namespace

QString MinimumDepositLine(const RInvestor& investor, const QString& trueMarker, const QString& previous) {
    // The tests run from the smallest program to the largest and a later one overwrites: with both
    // lite and profi set, 15 000 USD is shown. With none set, the caller's previous line stays.
    QString line = previous;
    if (investor.lite == trueMarker) line = QStringLiteral("The minimum deposit is equivalent 5 000 USD.");
    if (investor.medium == trueMarker) line = QStringLiteral("The minimum deposit is equivalent 10 000 USD.");
    if (investor.profi == trueMarker) line = QStringLiteral("The minimum deposit is equivalent 15 000 USD.");
    return line;
}

std::optional<QDate> EarliestWithdrawalDate(const QString& verificationDate, int months) {
    // Dots become slashes so that 31.08.2023 and 31/08/2023 are split by the same code, day first.
    const QString text = verificationDate.trimmed().replace(QLatin1Char('.'), QLatin1Char('/'));
    if (text.isEmpty()) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3) return std::nullopt;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = parts[2].toInt(&okY);
    // The year must have four characters, so "31.08.23" is refused rather than taken as the year
    // 23.
    if (!okD || !okM || !okY || parts[2].size() != 4) return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    // addMonths stays within the target month: 31/08/2023 plus 6 months gives 29 February 2024.
    return date.addMonths(months);
}

PeriodGate CheckPeriod(const QString& forceMinPeriodPlain, const std::optional<QDate>& earliest, const QDate& today) {
    // Only the exact text "tssOn" enforces the period; any other value opens the gate, even
    // without a date.
    if (forceMinPeriodPlain != QLatin1String("tssOn")) return PeriodGate::Open;
    if (!earliest) return PeriodGate::NoDate;
    // The earliest date itself is already open.
    return today < *earliest ? PeriodGate::TooEarly : PeriodGate::Open;
}

Period MinimumPeriod(const QString& forceMinPeriodPlain, const QString& verificationDate, const QString& monthsPlain,
                     const QDate& today) {
    const std::optional<int> months = at::MonthsOf(monthsPlain);
    Period p;
    // Unreadable months count as 0 here just to keep the date: an empty earliest then means an
    // unknown verification date and not an unknown period.
    p.earliest = EarliestWithdrawalDate(verificationDate, months.value_or(0));
    // Reported before a missing date, and only while the switch is on; with the switch off,
    // unreadable months refuse nothing.
    if (forceMinPeriodPlain == QLatin1String("tssOn") && !months) p.gate = PeriodGate::NoPeriod;
    else p.gate = CheckPeriod(forceMinPeriodPlain, p.earliest, today);
    return p;
}

namespace {
// The minimum-period switch "M_TS4" as the settings hold it ("tssOn" or
// "tssOff"; a value that is neither is not read, gates::NotRead), the
// session's value without a row.
QString forceSwitchNow(const db::ConnectionPtr& connection, const QString& forceFallback) {
    const std::optional<bool> on = gates::switchNow(connection, QStringLiteral("M_TS4"), gates::Guard::InTransaction);
    if (!on) return Decipher(forceFallback);
    // Turned back into the two texts that CheckPeriod and ProfitPeriodRefusalNow compare with.
    return *on ? QStringLiteral("tssOn") : QStringLiteral("tssOff");
}
} // namespace

// An empty result means that the withdrawal may go on. The reads use the in-transaction guard, so
// the call belongs inside the transaction that stores the request. The fallbacks arrive
// enciphered, as the session holds them.
QString AccountPeriodRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QDate& today,
                                const QString& forceFallback, const QString& nb2Fallback) {
    using gates::Guard;
    const QString force = forceSwitchNow(connection, forceFallback);
    const QString months = gates::settingNow(connection, QStringLiteral("NB2"), Guard::InTransaction).value_or(Decipher(nb2Fallback));
    const QString verified =
        Decipher(gates::investorColumnNow(connection, loginKey, QStringLiteral("c49"), Guard::InTransaction).value_or(QString()));
    const Period period = MinimumPeriod(force, verified, months, today);
    // Tested before the gate, so an unknown verification date refuses even with the period switch
    // off. It also guarantees the date that the message below prints.
    if (!period.earliest) return QStringLiteral("The date of Your identity verification is not known. Can not withdraw");
    if (period.gate == PeriodGate::NoPeriod) return at::kUnknownPeriod;
    // NoDate and NoPeriod have been answered above, so what remains here is a date still to come.
    if (period.gate != PeriodGate::Open)
        return QStringLiteral("Too early for withdraw. Minimum ") + months +
               QStringLiteral(" months from date of identity verification ") + verified + QStringLiteral(". Possible ") +
               QLocale().toString(*period.earliest, QLocale::ShortFormat);
    return {};
}

// Same contract as AccountPeriodRefusalNow, but the period runs from the start of automated
// trading, and today's date comes from the settings instead of a parameter.
QString ProfitPeriodRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey,
                               const QString& forceFallback, const QString& nb2Fallback) {
    using gates::Guard;
    const QString force = forceSwitchNow(connection, forceFallback);
    // With the switch off nothing further is read, so missing months or a missing start date
    // cannot refuse.
    if (force != QLatin1String("tssOn")) return {};
    const QString nb2Text = gates::settingNow(connection, QStringLiteral("NB2"), Guard::InTransaction).value_or(Decipher(nb2Fallback));
    const std::optional<int> nb2 = at::MonthsOf(nb2Text);
    if (!nb2) return at::kUnknownPeriod;
    // A missing or unreadable part of the date becomes 0. That puts today earlier on the scale of
    // TooEarly, so the gap leads towards a refusal and not towards an early payout.
    const auto number = [&](const char* key) {
        const auto stored = gates::settingNow(connection, QString::fromLatin1(key), Guard::InTransaction);
        return stored ? int(at::AmountOf(*stored).toInt64().value_or(0)) : 0;
    };
    const QString start =
        Decipher(gates::investorColumnNow(connection, loginKey, QStringLiteral("c135"), Guard::InTransaction).value_or(QString()));
    // The three settings are passed as year, month and day. TooEarly also answers true for a start
    // that is not eight digits, so an unreadable start gives this same message.
    if (at::TooEarly(start, *nb2, number("S_DT1"), number("S_DT2"), number("S_DT3")))
        return QStringLiteral("Too early for withdraw. Minimum ") + nb2Text +
               QStringLiteral(" months from date of automated trading start.");
    return {};
}

WithdrawalSwitches ReadWithdrawalSwitches(const db::ConnectionPtr& connection) {
    WithdrawalSwitches out;
    // All rows are walked, so if a key occurs twice the later row wins; a key that does not occur
    // leaves its member at the default.
    for (const auto& [key, value] : serverclock::ReadSettingsRows(connection)) {
        if (key == QLatin1String("M_TS4")) out.forceMinPeriod = value;
        else if (key == QLatin1String("M_TS9")) out.generalWith = value;
    }
    return out;
}

QString DepositReference(const QString& login, const QString& bankCurrency, const QString& address) {
    // The parts are joined before enciphering, giving one stored value such as the enciphered form
    // of "AT_user1_EUR_" followed by the address.
    return Encipher(QStringLiteral("AT_") + login + QLatin1Char('_') + bankCurrency + QLatin1Char('_') + address);
}

// The currency must already be deciphered and in capitals; for any other text both fields come
// back empty.
ServiceBankAccount ServiceBankAccountFor(const ROptions& options, const QString& bankCurrencyPlain) {
    if (bankCurrencyPlain == QLatin1String("EUR")) return {Decipher(options.EUR_IBAN), Decipher(options.EUR_SWIFTCODE)};
    if (bankCurrencyPlain == QLatin1String("USD")) return {Decipher(options.USD_IBAN), Decipher(options.USD_SWIFTCODE)};
    return {};
}

QList<DepositItem> ReadDeposits(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey) {
    db::Query q(connection, QStringLiteral("Select c2, c3, c4, c5, c6 from %1 where c1=? order by id desc").arg(table));
    q.bind(investorKey);
    q.exec();
    QList<DepositItem> out;
    // The item's fields follow a different order from the select: c4, c5, c2, c3, c6. A change to
    // the column list must be carried over to these positions.
    while (q.next())
        out << DepositItem{up(q.text(2)), up(q.text(3)), up(q.text(0)), up(q.text(1)), up(q.text(4))};
    return out;
}

QString ShareOf(const WithdrawalRequest& request) {
    // A request for all funds ignores the chosen share and is stored as 100.
    return request.allFunds ? QStringLiteral("100") : request.share;
}

bool HasPendingAccountRequest(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey) {
    // The state and kind are matched as enciphered text, so they must be written exactly as
    // StoreWithdrawalRequest writes them: "pending" in c21 and "account" in c18.
    db::Query q(connection, QStringLiteral("Select c1, c18, c21 from %1 where c1=? and c21=? and c18=?")
                                .arg(db::dialect::GuardedTable(connection->driver(), table)));
    q.bind(investorKey).bind(Encipher(QStringLiteral("pending"))).bind(Encipher(QStringLiteral("account")));
    q.exec();
    return q.next();
}

RequestStatus StoreWithdrawalRequest(const db::ConnectionPtr& connection, const QString& table,
                                     const WithdrawalRequest& request, const QString& trueMarker,
                                     const std::function<QString(const db::ConnectionPtr&)>& gate, QString* refusal) {
    // Both variables live outside the lambda because it can only return whether to commit; they
    // carry the reason for a stop to the status below.
    bool pending = false;
    QString refused;
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(connection, [&] {
        // The gate is asked inside the transaction, so its answer and the insert belong together.
        // The text is set anew on each run, so a rerun does not keep the first run's refusal.
        refused = gate ? gates::refusalInTransaction([&] { return gate(connection); }) : QString();
        if (!refused.isEmpty()) return false;
        pending = HasPendingAccountRequest(connection, table, request.investorKey);
        // Returning false ends the transaction without an insert, which keeps an investor from
        // having two open account requests.
        if (pending) return false;
        // The caller's marker is stored as it is, because ReadWithdrawals compares c20 with it
        // without deciphering.
        const QString flag = request.allFunds ? trueMarker : Encipher(QStringLiteral("false"));
        db::Query q(connection, QStringLiteral("Insert into %1 (c1,c16,c17,c18,c19,c20,c21,c7,c8,c23) "
                                               "values(?,?,?,?,?,?,?,?,?,?)").arg(table));
        // Values are bound by position, and the column list is not in numeric order: address and
        // tag go to c7 and c8 after the state in c21, and the last marker goes to c23.
        q.bind(request.investorKey)
            .bind(Encipher(request.serverDate))
            .bind(Encipher(request.serverTime))
            .bind(Encipher(QStringLiteral("account")))
            .bind(Encipher(ShareOf(request)))
            .bind(flag)
            .bind(Encipher(QStringLiteral("pending")))
            .bind(Encipher(request.address))
            .bind(Encipher(request.tag))
            .bind(trueMarker);
        q.exec();
        return true;
    });
    // The refusal counts only if the transaction was really rolled back; a busy or failed outcome
    // is reported as such even when a text was set.
    if (outcome == db::RerunOutcome::RolledBack && !refused.isEmpty()) {
        if (refusal) *refusal = refused;
        return RequestStatus::Gated;
    }
    // The pending flag tells a stop for an open request from other endings.
    return db::StatusOf(outcome, pending,
                        RequestStatus::Stored, RequestStatus::AlreadyPending, RequestStatus::Busy, RequestStatus::Failed);
}

QList<WithdrawalItem> ReadWithdrawals(const db::ConnectionPtr& connection, const QString& table,
                                      const QString& investorKey, const QString& trueMarker) {
    db::Query q(connection, QStringLiteral("Select c18, c5, c2, c3, c6, c16, c17, c21, c19, c20 from %1 "
                                           "where c1=? order by id desc").arg(table));
    q.bind(investorKey);
    q.exec();
    QList<WithdrawalItem> out;
    while (q.next()) {
        WithdrawalItem w;
        w.coin = up(q.text(0));
        w.quantity = up(q.text(1));
        w.payoutDate = up(q.text(2));
        w.payoutTime = up(q.text(3));
        w.address = up(q.text(4));
        w.requestDate = up(q.text(5));
        w.requestTime = up(q.text(6));
        w.state = up(q.text(7));
        // c19 holds the bare number, so a stored 50 is shown as "50% of profit".
        w.share = up(q.text(8)) + QStringLiteral("% of profit");
        // Compared in stored form, unlike the other columns, because the marker is passed in that
        // form.
        w.trading = q.text(9) == trueMarker ? QStringLiteral("finish trading") : QStringLiteral("continue trading");
        out << w;
    }
    return out;
}

double StrategyFigure(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& loginKey) {
    db::Query q(connection, QStringLiteral("Select c58 from %1 where c1=?").arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return 0;
    // The sign is dropped, so a stored -2.5 gives 2.5. Unreadable text gives 0, the same as a
    // missing investor row.
    return at::AmountOf(Decipher(q.text(0))).abs().toDouble();
}

QStringList InitialInvestmentValues(const RInvestor& investor) {
    // Empty texts get a default so that the page has no blank fields.
    auto orText = [](const QString& v, const char* fallback) { return v.isEmpty() ? QString::fromLatin1(fallback) : v; };
    const QString btc = Decipher(investor.Initial_BTC_Balance);
    const QString usd = Decipher(investor.Initial_USD_Balance);
    const QString eur = Decipher(investor.Initial_EUR_Balance);
    QString connected = Decipher(investor.Automated_Trading_Connected);
    // Only "true" is reworded; another non-empty text is shown as it was deciphered.
    if (connected == QLatin1String("true")) connected = QStringLiteral("yes");
    // The result has five fixed positions: BTC, USD, EUR, connected, date of connection. BTC is
    // parsed and formatted as a number, so unreadable text there counts as 0, while USD and EUR
    // stay text.
    return {btc.isEmpty() ? QStringLiteral("0.00000000") : db::Database::ToReg(MyFloatToStr(at::AmountOf(btc))),
            orText(db::Database::ToReg(usd), "0.00"), orText(db::Database::ToReg(eur), "0.00"), orText(connected, "no"),
            orText(Decipher(investor.Date_of_connection), "no")};
}

QList<CoinItem> ReadCoins(const db::ConnectionPtr& connection, const QString& table) {
    // Both columns hold plain text, so they are put in capitals without deciphering.
    db::Query q(connection, QStringLiteral("Select Coin, Popis from %1  order by Coin").arg(table));
    q.exec();
    QList<CoinItem> out;
    while (q.next()) out << CoinItem{q.text(0).toUpper(), q.text(1).toUpper()};
    return out;
}

QList<CoinItem> FilterCoins(const QList<CoinItem>& coins, const QString& search) {
    // An empty search returns the list unchanged; otherwise a match in either the coin or its
    // description is enough, whatever the case.
    if (search.isEmpty()) return coins;
    QList<CoinItem> out;
    for (const CoinItem& c : coins)
        if (c.coin.contains(search, Qt::CaseInsensitive) || c.description.contains(search, Qt::CaseInsensitive)) out << c;
    return out;
}

Decimal DiscountPercent(const QString& feeText, const Decimal& discount) {
    // Returns 0 where there is nothing to compare: no fee or no discount.
    if (feeText.isEmpty() || feeText == QLatin1String("0") || discount == Decimal()) return {};
    const Decimal fee = at::AmountOf(feeText);
    if (fee == Decimal()) return {};   // "0.0", "0.00" or unreadable: no division by zero
    // The discount as a part of the full fee: a fee of 0.5 less 0.1 leaves 0.4, which is 80
    // percent, so the result is 20.
    return (Decimal(100) - (fee - discount) * Decimal(100) / fee).roundTo(2);
}

QString TitleOf(const QString& genderPlain) {
    return genderPlain == QLatin1String("Female") ? QStringLiteral("Mrs.") : QStringLiteral("Mr.");
}

std::optional<QString> ReferrerLine(const db::ConnectionPtr& connection, const QString& investorsTable,
                                    const QString& whoIsReferal, const QString& trueMarker) {
    // No value means there is no referral code to look up, which a caller can tell from the text
    // for a search without result.
    if (whoIsReferal.isEmpty()) return std::nullopt;
    // The referrer is found by c89, and only with automated trading connected. A known referrer
    // without it therefore gives the "no referal" line too.
    db::Query q(connection, QStringLiteral("Select c3, c47, c89, c62 from %1 where c89=? and c62=?").arg(investorsTable));
    q.bind(whoIsReferal).bind(trueMarker);
    q.exec();
    if (!q.next()) return QStringLiteral("I have no referal investor");
    return QStringLiteral("My referal : ") + TitleOf(Decipher(q.text(1))) + QLatin1Char(' ') + Decipher(q.text(0)) +
           QStringLiteral(", automated trading active is ") + Decipher(q.text(3));
}

QStringList InvitedLines(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& myCode) {
    // An empty code could match investors whose c90 is empty as well.
    if (myCode.isEmpty()) return {};
    // The opposite direction to ReferrerLine: c90 holds the code an investor was invited with.
    // There is no condition on c62, so invited investors without automated trading are listed too.
    db::Query q(connection, QStringLiteral("Select c3, c47, c62, c90 from %1 where c90=?").arg(investorsTable));
    q.bind(myCode);
    q.exec();
    QStringList out;
    // Whatever does not decipher to "true" is printed as "false", so the line never shows odd
    // stored text.
    while (q.next())
        out << TitleOf(Decipher(q.text(1))) + QLatin1Char(' ') + Decipher(q.text(0)) +
                   QStringLiteral(", automated trading active is ") +
                   (Decipher(q.text(2)) == QLatin1String("true") ? QStringLiteral("true") : QStringLiteral("false"));
    return out;
}

ProgramChoice ChoiceOf(Program program, const QString& trueMarker) {
    const QString no = Encipher(QStringLiteral("false"));
    // At most one of the three gets the true marker and the others an enciphered "false", so
    // storing all three together clears the earlier choice.
    return {program == Program::Lite ? trueMarker : no, program == Program::Medium ? trueMarker : no,
            program == Program::Professional ? trueMarker : no};
}

QString DepositTextOf(Program program) {
    switch (program) {
    case Program::Lite: return QStringLiteral("5 000 USD");
    case Program::Medium: return QStringLiteral("10 000 USD");
    // Breaks out to the return after the switch, which gives the function a result for any value;
    // PortfolioTextOf is built the same way.
    case Program::Professional: break;
    }
    return QStringLiteral("15 000 USD");
}

QString PortfolioTextOf(Program program, int professionalSize) {
    switch (program) {
    case Program::Lite: return QStringLiteral("50 cryptocurrencies");
    case Program::Medium: return QStringLiteral("100 cryptocurrencies");
    case Program::Professional: break;
    }
    // Only this program's size is variable; the caller passes it in, and the other two are fixed
    // texts.
    return QStringLiteral("%1 cryptocurrencies").arg(professionalSize);
}

int ProfessionalPortfolioSize() {
    // 150 applies when the configuration does not set a size.
    return platform::Config::current().integer(QStringLiteral("automated_trading/professional_portfolio"), 150);
}

} // namespace atopt
