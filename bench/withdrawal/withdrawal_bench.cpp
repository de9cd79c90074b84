// Goals: a withdrawal fee computation with 1,000 step-up passes on one fixed
// ticker list under 5 ms; the address book's list of 1,000 entries (read,
// deciphered, filtered and shown in the window) under 50 ms.
#include <benchmark/benchmark.h>

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "exchange/coin_helpers.h"
#include "funds/address_book_window.h"
#include "funds/withdrawal_fee.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// The parse result is dereferenced unchecked, so pass only literals that Decimal can parse.
Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// Both named markets are priced in BTC, so the fixed prices put one ETH at about 0.05 / 0.001 = 50
// LTC; the benchmark's step count rests on that ratio.
TTickers fixedTickers() {
    TTickers t;
    t.Add({QStringLiteral("ETH-BTC"), exchange::FigureOf(QStringLiteral("0.05")), exchange::FigureOf(QStringLiteral("0.05")), exchange::FigureOf(QStringLiteral("0.0501")), {}});
    t.Add({QStringLiteral("LTC-BTC"), exchange::FigureOf(QStringLiteral("0.001")), exchange::FigureOf(QStringLiteral("0.00099")), exchange::FigureOf(QStringLiteral("0.001")), {}});
    for (int i = 0; i < 300; ++i)  // a realistic list: the look-ups search among many markets
        t.Add({QStringLiteral("C%1-BTC").arg(i), exchange::FigureOf(QStringLiteral("0.1")), exchange::FigureOf(QStringLiteral("0.1")), exchange::FigureOf(QStringLiteral("0.1")), {}});
    return t;
}

void BM_FeeStepUp1000Passes(benchmark::State& state) {
    const TTickers tickers = fixedTickers();
    withdrawal::FeeInput in;
    in.coin = QStringLiteral("ETH");
    in.feeCurrency = QStringLiteral("LTC");
    in.feePercentText = QStringLiteral("0.5");
    in.amount = D("0.02");
    in.maxQuantity = QStringLiteral("0.02");
    in.minTradeSize = D("0.001");  // steps of 0.0001 ETH, about 0.005 LTC
    // At about 50 LTC per ETH, 5 LTC is 0.1 ETH, or roughly 1,000 steps of 0.0001 ETH. Changing
    // the ticker prices or either minimum changes the number of passes.
    in.feeCurrencyMinTradeSize = D("5.0");
    int passes = 0;
    for (auto _ : state) {
        // Built inside the timed loop, so the measured time includes preparing the conversion as
        // well as the fee passes.
        in.convert = withdrawal::feeConversion(tickers, in.coin, in.feeCurrency, D("0.25"));
        const withdrawal::FeeResult r = withdrawal::computeFee(in, withdrawal::FeeVariant::AmountChange);
        passes = r.passes;
        benchmark::DoNotOptimize(r.serviceFee);
    }
    // Reports the passes of the last iteration, which shows whether the time really belongs to
    // about 1,000 of them.
    state.counters["passes"] = passes;
}
BENCHMARK(BM_FeeStepUp1000Passes)->Unit(benchmark::kMillisecond);

class AlwaysOnline final : public platform::Internet {
public:
    bool isOnline() override { return true; }
};

// Members are destroyed in reverse order, so the temporary directory, declared first, is removed
// only after the database object is gone. The program state is registered by address and must live
// as long as anything uses it.
struct BookFixture {
    QTemporaryDir dir;
    db::Database database;
    ProgramState programState;
    BookFixture() {
        const platform::Config base = platform::Config::load(QStringLiteral(QM_DEFAULT_CONFIG));
        QMap<QString, QString> values;
        // Keeps every default setting and replaces only the server path, so the connections use
        // the database seeded in the temporary directory.
        for (const QString& k : base.keys()) values.insert(k, base.text(k));
        values.insert(QStringLiteral("bootstrap/server"), dir.path());
        platform::Config::setCurrent(platform::Config::fromValues(values, base.baseDir()));
        platform::CodePage::setCurrent(QStringLiteral("windows-1252"));
        devdb::Init(dir.path(), QDateTime::currentDateTime());
        database.configure(platform::Config::current());
        const db::ConnectionPtr boot = database.OpenBootstrap();
        // Returns the c2 value stored under a c1 key, or a null string when there is no such row.
        auto stored = [&](const char* key) {
            db::Query q(boot, QStringLiteral("select c2 from %1 where c1=?").arg(db::SettingsTableName()));
            q.bind(QString::fromLatin1(key)).exec();
            return q.next() ? q.text(0) : QString();
        };
        // These parameters come from the bootstrap connection and must be set before the working
        // connections open.
        database.setMainParameters(stored("E1"), stored("E3"), stored("M_E12"), stored("M_E16"));
        database.OpenWorkingConnections();
        database.CheckConnection();
        // The same enciphered login goes into the current investor and into c1 of each row, which
        // makes the entries this investor's own.
        const QString owner = Encipher(QStringLiteral("bench"));
        RInvestor investor;
        investor.login = owner;
        programState.Investor.replace(investor);
        ProgramState::setCurrent(&programState);
        QSqlDatabase h = database.CON_4->handle();
        // One transaction around the inserts avoids a separate commit for each of the 1,000 rows.
        h.transaction();
        QSqlQuery q(h);
        q.prepare(QStringLiteral("insert into %1 (c1, c2, c3, c4, c5, c6, c7, c8) values (?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(db::Schema::physicalName(QStringLiteral("AddressBook"))));
        for (int i = 0; i < 1000; ++i) {
            // Values are bound by position, so their order must follow c1 to c8. Only every third
            // row has a company: i = 0, 3 and 6 get one, while 1 and 2 get a null string that is
            // not enciphered.
            for (const QString& v : {owner, Encipher(QStringLiteral("Name %1").arg(i)),
                                     Encipher(QStringLiteral("Surname %1").arg(i)),
                                     i % 3 ? QString() : Encipher(QStringLiteral("Company %1").arg(i)),
                                     Encipher(QStringLiteral("BTC")), Encipher(QStringLiteral("bc1qbenchaddress%1").arg(i)),
                                     QString(), Encipher(QStringLiteral("notice"))})
                q.addBindValue(v);
            q.exec();
        }
        h.commit();
    }
};

void BM_LoadBook1000Entries(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static fixture seeds the database only once and stays outside the timed loop.
    static BookFixture fixture;
    TForm158 book;
    book.setDatabase(&fixture.database);
    for (auto _ : state) {
        book.LoadBook();
        benchmark::DoNotOptimize(book.StringGrid2->rowCount());
    }
    state.counters["rows"] = book.StringGrid2->rowCount();
}
BENCHMARK(BM_LoadBook1000Entries)->Unit(benchmark::kMillisecond);

} // namespace

// The platform variable must be set before QApplication is built, because Qt picks its platform
// plugin there. The online stub is assigned after the real seams are installed so that it has the
// last word, and it is static because the seams keep only its address.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static AlwaysOnline online;
    platform::installRealSeams();
    platform::seams().internet = &online;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
