/*
 * Loads the key/value settings table into ROptions and manages the installation counter kept in
 * the same table. The load is driven by kFields: applyRows matches each row against it and store
 * converts the value by its form. Load_Options2 fills a copy at start and then installs it,
 * whereas reloadPass applies its rows inside one update and then derives the fiat permissions from
 * the new record. The load, InstallationNum and claimInstallationNumber share the counter row and
 * insert it when it is missing. assignInstallationCode turns a claimed number into the registry
 * value.
 */
#include "core/settings.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/worker.h"
#include "platform/registry.h"

#include <QThread>

#include <stdexcept>

namespace settings {

namespace {

using O = ROptions;

// The key of every field and the form its value takes there.
const Field kFields[] = {
    {"E1", Form::AsStored, &O::initialCatalog, false},
    {"E3", Form::AsStored, &O::ServerDataSource, false},
    {"E5", Form::AsStored, &O::BaseURL, false},
    {"E6", Form::AsStored, &O::ml, false},
    {"E7", Form::AsStored, &O::hs, false},
    {"NB2", Form::AsStored, &O::NB2, false},
    {"NB3", Form::AsStored, &O::NB3, false},
    {"M_TS3", Form::AsStored, &O::ForceNewVersion, false},
    {"M_TS4", Form::AsStored, &O::ForceMinPeriod, false},
    {"M_TS6", Form::AsStored, &O::HideFiatCurrencies, false},
    {"M_TS8", Form::AsStored, &O::HideFiatSalesCost, false},
    {"M_E12", Form::AsStored, &O::SQL_U, false},
    {"M_E16", Form::AsStored, &O::SQL_P, false},
    {"M_TS7", Form::AsStored, &O::DeUnUs, false},
    {"NB6", Form::AsStored, &O::Share, false},
    {"NB5", Form::AsStored, &O::Fees, false},
    {"NB10", Form::AsStored, &O::NotLowerThan, false},
    {"M_TS9", Form::AsStored, &O::GeneralWith, false},
    {"M_NB1", Form::AsStored, &O::ReferalDiscount, false},
    {"M_NB11", Form::AsStored, &O::InvitingDiscount, false},
    {"M_TS12", Form::ProductSwitch, &O::RegularSaving, false},
    {"M_TS13", Form::ProductSwitch, &O::AutomatedTrading, false},
    {"M_TS11", Form::ProductSwitch, &O::FreeTrading, false},
    {"M_TS15", Form::ProductSwitch, &O::ConsumerAccount, false},
    {"M_TS16", Form::ProductSwitch, &O::SwapBalance, false},
    {"M_E29", Form::AsStored, &O::MinTradeSize, false},
    {"M_NB13", Form::AsStored, &O::RS_Deposit_Fee, false},
    {"M_NB14", Form::AsStored, &O::RS_Withdrawal_Fee, false},
    {"M_TS14", Form::CipheredFlag, &O::RS_ForceMinPeriod, false},
    {"M_NB15", Form::AsStored, &O::RS_MinWithdrawalPeriod, false},
    {"M_E30", Form::AsStored, &O::BTFee, false},
    {"M_E9", Form::AsStored, &O::FeeCurrency, false},
    {"M_NB16", Form::AsStored, &O::CA_FeeQuantity, false},
    {"M_NB17", Form::AsStored, &O::CA_FeeDay, false},
    {"M_E33", Form::AsStored, &O::Default_Address, false},
    {"M_E34", Form::AsStored, &O::Default_Tag, false},
    {"M_E35", Form::AsStored, &O::Quillmont_ReferalCode, false},
    {"M_NB18", Form::AsStored, &O::FT_Withdrawal_Fee, false},
    {"M_NB19", Form::AsStored, &O::FT_Withdrawal_Fee_minBTCeq, false},
    {"M_NB20", Form::AsStored, &O::ProductActivation_FeeQuantity, false},
    {"M_NB7", Form::AsStored, &O::SwapBalance_FeeQuantity, false},
    {"InsNum", Form::Counter, &O::InstallationNum, false},
    {"V", Form::Deciphered, &O::Version_c2, false},
    {"V", Form::DecipheredC3, &O::Version_c3, false},
    {"M_NB8", Form::AsStored, &O::SB_Withdrawal_Fee, false},
    {"M_NB9", Form::AsStored, &O::SB_Withdrawal_Fee_minBTCeq, false},
    {"M_TS17", Form::ProductSwitch, &O::DD, false},
    {"M_NB12", Form::AsStored, &O::DD_FeeQuantity, false},
    {"M_NB21", Form::AsStored, &O::DD_Withdrawal_Fee, false},
    {"M_NB22", Form::AsStored, &O::DD_Withdrawal_Fee_minBTCeq, false},
    {"M_TS18", Form::ProductSwitch, &O::SF, false},
    {"M_E10", Form::AsStored, &O::SMTP, false},
    {"M_E8", Form::AsStored, &O::IMAP, false},
    {"M_E11", Form::AsStored, &O::IMAPhost, false},
    {"M_TS19", Form::OnOff, &O::IMAPdeleteMails, false},
    {"M_E13", Form::Hours, &O::TimeZoneDiff, true},
    {"M_NB23", Form::Integer, &O::DBTimeout, true},
    {"M_TS20", Form::Deciphered, &O::ThreadErrors, true},
    {"M_TS21", Form::Deciphered, &O::CanRegisterEURAccount, false},
    {"M_TS22", Form::Deciphered, &O::CanRegisterUSDAccount, false},
    {"M_TS23", Form::AsStored, &O::CanEURDeposit, false},
    {"M_TS24", Form::AsStored, &O::CanUSDDeposit, false},
    {"M_TS25", Form::AsStored, &O::CanEURWithdraw, false},
    {"M_TS26", Form::AsStored, &O::CanUSDWithdraw, false},
    {"M_NB24", Form::Integer, &O::TradeTimeLock, false},
    {"M_NB25", Form::Integer, &O::MaxAmountOfLimitOrders, false},
    {"M_NB30", Form::Number, &O::MaxFileSize, false},
};

// Each entry gives the field, then the key of the first provider, then the key of the second;
// swapping the two would load one provider's bank details for the other. applyProviderRows picks
// the column.
const ProviderField kProviderFields[] = {
    {&O::C_Name, "M_E31", "M_E46"},
    {&O::C_Add1, "M_E17", "M_E14"},
    {&O::C_Add2, "M_E18", "M_E15"},
    {&O::C_Add3, "M_E19", "M_E32"},
    {&O::C_Add4, "M_E20", "M_E37"},
    {&O::EUR_IBAN, "M_E21", "M_E38"},
    {&O::USD_IBAN, "M_E22", "M_E40"},
    {&O::EUR_SWIFTCODE, "M_E25", "M_E42"},
    {&O::USD_SWIFTCODE, "M_E26", "M_E43"},
    {&O::EUR_IBAN_to_crypto, "M_E23", "M_E41"},
    {&O::USD_IBAN_to_crypto, "M_E24", "M_E39"},
};

// Has to equal the key of the Counter entry in kFields: applyRows sets counterSeen by this
// constant but fills InstallationNum by the key in the table.
const QString kCounterKey = QStringLiteral("InsNum");

std::optional<int> readInteger(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// Stores one row's value into one field; false when the number is malformed.
bool store(ROptions& o, const Field& f, const Row& row) {
    auto text = [&] { return Decipher(row.c2); };
    // The form decides which member type std::get asks for: int for Integer and Counter, bool for
    // OnOff, Decimal for Number, TimeZoneHours for Hours, QString for the rest. An entry in
    // kFields that pairs a form with another of these types still compiles but throws
    // std::bad_variant_access when its row is stored.
    switch (f.form) {
    case Form::AsStored:
        o.*std::get<QString O::*>(f.field) = row.c2;
        return true;
    case Form::Deciphered:
        o.*std::get<QString O::*>(f.field) = text();
        return true;
    case Form::DecipheredC3:
        o.*std::get<QString O::*>(f.field) = Decipher(row.c3);
        return true;
    case Form::ProductSwitch:
        o.*std::get<QString O::*>(f.field) = isOn(row.c2) ? QStringLiteral("true") : QStringLiteral("false");
        return true;
    case Form::CipheredFlag:
        o.*std::get<QString O::*>(f.field) = Encipher(isOn(row.c2) ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case Form::OnOff:
        o.*std::get<bool O::*>(f.field) = isOn(row.c2);
        return true;
    case Form::Integer:
    case Form::Counter: {
        const QString t = text();
        // Empty text is 0 only for the counter. For an Integer key it goes on to readInteger,
        // fails there and leaves the field as it was.
        if (f.form == Form::Counter && t.isEmpty()) {
            o.*std::get<int O::*>(f.field) = 0;
            return true;
        }
        const auto v = readInteger(t);
        if (!v) return false;
        o.*std::get<int O::*>(f.field) = *v;
        return true;
    }
    case Form::Number: {
        // Stored with "." whatever the user's locale.
        const auto v = Decimal::parse(text().trimmed());
        if (!v) return false;
        o.*std::get<Decimal O::*>(f.field) = *v;
        return true;
    }
    case Form::Hours: {
        // An unreadable difference is kept as such: the exchange times are
        // then shown unshifted, marked as UTC, and the start-up says why
        // (timeZoneNotice).
        const auto v = ReadTimeZoneHours(text());
        o.*std::get<TimeZoneHours O::*>(f.field) = v.value_or(TimeZoneHours::unreadable());
        // The one form that writes its field and still reports the value as malformed.
        return v.has_value();
    }
    }
    return false;
}

} // namespace

std::span<const Field> fields() { return kFields; }
std::span<const ProviderField> providerFields() { return kProviderFields; }

QString timeZoneNotice(const ROptions& options) {
    return options.TimeZoneDiff.readable ? QString() : kTimeZoneNotWholeHours;
}

bool isOn(const QString& stored) { return Decipher(stored) == QLatin1String("tssOn"); }

ApplyResult applyRows(ROptions& options, const QList<Row>& rows, Pass pass) {
    ApplyResult result;
    for (const Row& row : rows) {
        // Set by the key alone, even when the number is unreadable, so that a damaged counter row
        // is not taken for a missing one, which would set InstallationNum to 0.
        if (row.c1 == kCounterKey) result.counterSeen = true;
        // The loop runs on after a match because one key can fill several fields: a row "V" gives
        // Version_c2 from c2 and Version_c3 from c3.
        for (const Field& f : kFields) {
            if (row.c1 != QLatin1String(f.key)) continue;
            if (pass == Pass::Reload && f.startupOnly) continue;
            if (!store(options, f, row) && !result.malformed.contains(row.c1)) result.malformed.append(row.c1);
        }
    }
    return result;
}

void applyProviderRows(ROptions& options, const QList<Row>& rows, const QString& providerStored) {
    // The provider is compared in enciphered form, so this relies on Encipher giving the same text
    // for the same input.
    const bool quillmont = providerStored == Encipher(QStringLiteral("Quillmont"));
    const bool talvek = providerStored == Encipher(QStringLiteral("Talvek & Partners"));
    if (!quillmont && !talvek) return;
    for (const Row& row : rows)
        for (const ProviderField& f : kProviderFields)
            if (row.c1 == QLatin1String(quillmont ? f.quillmontKey : f.talvekKey)) options.*f.field = row.c2;
}

// Stored currency and switches are compared with freshly enciphered texts, without deciphering.
// With bank currency EUR, CanEURDeposit holding the cipher of "tssOn" and CanEURWithdraw anything
// else, CanFIATDeposit becomes the cipher of "true" and CanFIATWithdraw that of "false"; the USD
// switches are not looked at.
void applyFiatPermissions(const ROptions& options, RInvestor& investor) {
    const QString eur = Encipher(QStringLiteral("EUR"));
    const QString usd = Encipher(QStringLiteral("USD"));
    const QString on = Encipher(QStringLiteral("tssOn"));
    auto flag = [&](const QString& sw) { return Encipher(sw == on ? QStringLiteral("true") : QStringLiteral("false")); };
    if (investor.BankCurrency == eur) {
        investor.CanFIATDeposit = flag(options.CanEURDeposit);
        investor.CanFIATWithdraw = flag(options.CanEURWithdraw);
    } else if (investor.BankCurrency == usd) {
        investor.CanFIATDeposit = flag(options.CanUSDDeposit);
        investor.CanFIATWithdraw = flag(options.CanUSDWithdraw);
    }
}

QString installationCodeFor(int n) { return Encipher(QStringLiteral("InstallationCode_%1").arg(n)); }

// ---- Loading ------------------------------------------------------------------

QList<Row> readRows(const db::ConnectionPtr& connection) {
    db::Query q(connection, QStringLiteral("Select c1,c2,c3 from %1").arg(db::SettingsTableName()));
    q.exec();
    QList<Row> rows;
    while (q.next()) rows.append({q.text(0), q.text(1), q.text(2)});
    return rows;
}

namespace {

// Inserts the counter row with the cipher of "0" unless one exists already
// (a concurrent start may have inserted it a moment ago).
void insertCounterRow(const db::ConnectionPtr& connection) {
    const QString table = db::SettingsTableName();
    // Test and insert are one statement, so a row that is already there means zero rows inserted
    // and no error. The key is bound twice, first as the new c1 and last for the test.
    db::Query q(connection, QStringLiteral("Insert into %1 (c1,c2) select ?, ? where not exists "
                                           "(select 1 from %1 where c1=?)").arg(table));
    q.bind(kCounterKey).bind(Encipher(QStringLiteral("0"))).bind(kCounterKey);
    q.exec();
}

} // namespace

LoadResult loadInto(const db::ConnectionPtr& connection, ROptions& options, Pass pass) {
    LoadResult result;
    if (!connection) {
        result.status = LoadStatus::NoConnection;
        return result;
    }
    try {
        const QList<Row> rows = readRows(connection);
        // All changes go to a copy. A DbError from the insert further down skips the assignment
        // back, and the caller's options stay as they were.
        ROptions next = options;
        // A marker that applyRows leaves in place when the number is unreadable. With 5 in options
        // and a deciphered text such as "abc", next keeps -1, gets the 5 back below, and "InsNum"
        // is listed as malformed.
        next.InstallationNum = -1;
        const ApplyResult applied = applyRows(next, rows, pass);
        if (!applied.counterSeen) {
            insertCounterRow(connection);
            next.InstallationNum = 0;
        } else if (next.InstallationNum < 0) {
            next.InstallationNum = options.InstallationNum;  // the counter row was unreadable
        }
        options = next;
        result.malformed = applied.malformed;
        result.status = LoadStatus::Loaded;
    } catch (const db::DbError& e) {
        result.status = LoadStatus::Failed;
        result.error = e.message();
    }
    return result;
}

LoadResult Load_Options2(ProgramState& state, const db::ConnectionPtr& given, db::Database& database) {
    const db::ConnectionPtr connection = given ? given : database.NewConnection();
    ROptions options = state.Options.get();
    LoadResult result = loadInto(connection, options, Pass::Startup);
    if (result.status == LoadStatus::Loaded) {
        state.Options.replace(options);
        // Only a successful load reaches the database manager; otherwise these two calls are
        // skipped. The four connection values are handed over as stored, because their entries in
        // kFields have the form AsStored.
        database.setTimeout(options.DBTimeout);
        database.setMainParameters(options.initialCatalog, options.ServerDataSource, options.SQL_U, options.SQL_P);
    }
    return result;
}

LoadResult reloadPass(ProgramState& state, db::Database& database) {
    LoadResult result;
    db::ConnectionPtr connection = database.NewConnection();
    if (!connection) {
        result.status = LoadStatus::NoConnection;
        return result;
    }
    // Rows are read first; the record is then changed in one step, so readers
    // see either the previous or the new settings, never a mixture.
    QList<Row> rows;
    try {
        rows = readRows(connection);
    } catch (const db::DbError& e) {
        result.status = LoadStatus::Failed;
        result.error = e.message();
        connection->close();
        return result;
    }
    bool counterSeen = false;
    // The insert of a missing counter row is a database statement, so only the flag is carried out
    // of the update and the insert follows afterwards. An unreadable counter needs no marker here,
    // as applyRows keeps the value already in the record.
    state.Options.update([&](ROptions& o) {
        const ApplyResult applied = applyRows(o, rows, Pass::Reload);
        counterSeen = applied.counterSeen;
        result.malformed = applied.malformed;
    });
    if (!counterSeen) {
        try {
            insertCounterRow(connection);
            state.Options.update([](ROptions& o) { o.InstallationNum = 0; });
        } catch (const db::DbError& e) {
            // A failed insert does not fail the pass: the settings are already applied, the status
            // still becomes Loaded, and error carries the message.
            result.error = e.message();
        }
    }
    // Taken after the reload, so the permissions follow the new switches; taking it earlier would
    // apply the previous ones.
    const auto options = state.Options.snapshot();
    state.Investor.update([&](RInvestor& inv) { applyFiatPermissions(*options, inv); });
    connection->close();
    result.status = LoadStatus::Loaded;
    return result;
}

namespace {

// Worker 48: one reload pass under the worker pattern (run flag, guard,
// slot, count and list, failure report).
class TLoad_OptionsThread final : public workers::Worker {
public:
    explicit TLoad_OptionsThread(workers::WorkerEnv env) : workers::Worker(workers::Process::LoadOptions, env) {}

protected:
    void Execute() override {
        const LoadResult r = reloadPass(env_.S(), env_.Db());
        // The exception is how an unsuccessful pass leaves Execute. Malformed keys do not count as
        // failure, since the status is Loaded then too. With NoConnection the text is empty.
        if (r.status != LoadStatus::Loaded) throw std::runtime_error(r.error.toStdString());
    }
};

} // namespace

QThread* Load_Options(ProgramState& state, db::Database& database) {
    if (!state.CanStart()) return nullptr;
    auto* worker = new TLoad_OptionsThread(workers::WorkerEnv{&state, &database});
    return workers::Worker::Launch(worker) ? worker : nullptr;
}

bool CheckMaintanence(const db::ConnectionPtr& connection) {
    if (!connection) return false;
    db::Query q(connection, QStringLiteral("Select c1,c2 from %1 where c1=?").arg(db::SettingsTableName()));
    q.bind(QStringLiteral("TS1"));
    q.exec();
    if (!q.next()) return false;
    return isOn(q.text(1));
}

namespace {

// isNull is kept because SQL equality never matches NULL: the claim needs a different condition
// for such a row than for one holding text.
struct CounterRow {
    QVariant id;
    QString stored;
    bool isNull = false;
};

// The order makes the row with the lowest id the counter should the key occur twice, so rival
// claims compete for the same row.
std::optional<CounterRow> readCounterRow(const db::ConnectionPtr& connection) {
    db::Query q(connection, QStringLiteral("Select id, c2 from %1 where c1=? order by id").arg(db::SettingsTableName()));
    q.bind(kCounterKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    return CounterRow{q.value(0), q.text(1), q.value(1).isNull()};
}

std::optional<int> counterValue(const CounterRow& row) {
    const QString t = Decipher(row.stored);
    if (t.isEmpty()) return 0;
    return readInteger(t);
}

} // namespace

std::optional<int> InstallationNum(const db::ConnectionPtr& connection) {
    if (!connection) return std::nullopt;
    try {
        auto row = readCounterRow(connection);
        if (!row) {
            insertCounterRow(connection);
            return 0;
        }
        return counterValue(*row);
    } catch (const db::DbError&) {
        return std::nullopt;
    }
}

// Returns the increased counter, so a counter at 0 yields 1. Suppose two installations both read
// 7: the first update finds c2 unchanged, writes 8 and returns 8. The second changes no row, reads
// 8 on its next pass and takes 9.
std::optional<int> claimInstallationNumber(const db::ConnectionPtr& connection) {
    if (!connection) return std::nullopt;
    const QString table = db::SettingsTableName();
    try {
        // Each pass either wins the compare-and-swap or sees a counter that
        // another installation has just moved on, and tries again.
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto row = readCounterRow(connection);
            if (!row) {
                insertCounterRow(connection);
                // The number is not taken from the insert: the next pass reads the row back,
                // whoever inserted it, and goes through the same compare-and-swap.
                continue;
            }
            const auto current = counterValue(*row);
            if (!current) return std::nullopt;
            const int next = *current + 1;
            db::Query u(connection);
            if (row->isNull) {
                u.prepare(QStringLiteral("update %1 set c2=? where id=? and c2 is null").arg(table));
                u.bind(Encipher(QString::number(next))).bind(row->id);
            } else {
                u.prepare(QStringLiteral("update %1 set c2=? where id=? and c2=?").arg(table));
                // The comparison uses the text exactly as read, not a fresh cipher of the number,
                // so a stored value that merely counts as 0 because it deciphers to nothing also
                // matches.
                u.bind(Encipher(QString::number(next))).bind(row->id).bind(row->stored);
            }
            u.exec();
            if (u.rowsAffected() == 1) return next;
            QThread::yieldCurrentThread();
        }
    } catch (const db::DbError&) {
    }
    return std::nullopt;
}

// The number is claimed in the database before the registry is written. If the program stops in
// between, that number is skipped and the next start claims another, which leaves a gap rather
// than a number used twice.
InstallCodeStatus assignInstallationCode(ProgramState& state, const db::ConnectionPtr& connection,
                                         const platform::Registry& registry) {
    const QString p3 = QStringLiteral("p3");
    InstallCodeStatus status = InstallCodeStatus::Existing;
    std::optional<int> claimed;
    if (registry.RegReadString(p3) == QLatin1String("0")) {
        const auto n = claimInstallationNumber(connection);
        claimed = n;
        if (n) {
            registry.RegWriteString(p3, installationCodeFor(*n));
            status = InstallCodeStatus::Assigned;
        } else {
            // Stands for every failed claim, including an unreadable counter, not just a missing
            // connection.
            status = InstallCodeStatus::NoConnection;
        }
    }
    // Read back after the write, so InstallCode holds what the registry actually returns.
    const QString code = registry.RegReadString(p3);
    state.Options.update([&](ROptions& o) {
        // Unclaimed: keep the empty code rather than recording the "0" of a
        // missing value with every login attempt.
        if (status != InstallCodeStatus::NoConnection) o.InstallCode = code;
        if (claimed) o.InstallationNum = *claimed;
    });
    return status;
}

} // namespace settings
