// The regular-savings charts on the development database: the fiat chart
// over 5,000 valuations (query, decipher, draw; goal under 150 ms) and one
// coin's history over 1,000 purchases (goal under 50 ms).
#include "core/window_read.h"
#include <benchmark/benchmark.h>

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/settings.h"
#include "devdb/seed.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/seams.h"
#include "products/regular_saving_window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <qcustomplot.h>

namespace {

// Times two charts of one savings window, from the call that starts a reading until its answer is
// shown. Both benchmarks share a single Fixture, which fills a temporary database with enciphered
// rows and then opens the window on it. Since the readings run off the window thread, each pass
// must call answered() to run the event loop until none is in flight. main prepares the
// application and the seams first, because the Fixture is built only when a benchmark asks for it.
class AlwaysOnline final : public platform::Internet {
public:
    bool isOnline() override { return true; }
};

// The members' order matters on destruction: the window goes first, then the state and the
// database, and the temporary directory last.
struct Fixture {
    QTemporaryDir dir;
    db::Database database;
    ProgramState state;
    std::unique_ptr<TForm74> window;
    Fixture() {
        const platform::Config base = platform::Config::load(QStringLiteral(QM_DEFAULT_CONFIG));
        QMap<QString, QString> values;
        // Copies the default values so that one of them, bootstrap/server, can be pointed at the
        // temporary directory.
        for (const QString& k : base.keys()) values.insert(k, base.text(k));
        values.insert(QStringLiteral("bootstrap/server"), dir.path());
        platform::Config::setCurrent(platform::Config::fromValues(values, base.baseDir()));
        platform::CodePage::setCurrent(QStringLiteral("windows-1252"));
        devdb::Init(dir.path(), QDateTime::currentDateTime());
        database.configure(platform::Config::current());
        const db::ConnectionPtr boot = database.OpenBootstrap();
        // Reads one setting over the bootstrap connection; a missing key gives an empty string.
        auto stored = [&](const char* key) {
            db::Query q(boot, QStringLiteral("select c2 from %1 where c1=?").arg(db::SettingsTableName()));
            q.bind(QString::fromLatin1(key)).exec();
            return q.next() ? q.text(0) : QString();
        };
        // These values come from the bootstrap database and have to be set before the working
        // connections are opened.
        database.setMainParameters(stored("E1"), stored("E3"), stored("M_E12"), stored("M_E16"));
        database.OpenWorkingConnections();
        database.CheckConnection();
        state.setCanStart(true);
        formNamesAndMarkers(state);
        RInvestor investor;
        investor.login = Encipher(QStringLiteral("bench"));
        state.Investor.replace(investor);
        ROptions options;
        options.RS_Withdrawal_Fee = Encipher(QStringLiteral("2"));
        state.Options.replace(options);
        // 5,000 valuations and 1,000 purchases of one coin.
        db::Query begin(database.CON_4, QStringLiteral("begin"));
        // Puts all 6,000 inserts into one transaction, which spares a commit per row. It must run
        // on CON_4, the connection the inserts use.
        begin.exec();
        for (int i = 0; i < 5000; ++i) {
            db::Query q(database.CON_4, QStringLiteral("insert into %1 (c1,c3,c4) values (?,?,?)").arg(state.DB.RegularSavingSumar));
            // Values climb by 1.25 from 800.00 to 7048.75. The date is month/year, one month per
            // row: i = 13 gives 2/2001, and the last row, i = 4999, gives 8/2416.
            q.bind(investor.login).bind(Encipher(QString::number(800 + i * 1.25, 'f', 2)))
                .bind(Encipher(QStringLiteral("%1/%2").arg(i % 12 + 1).arg(2000 + i / 12)));
            q.exec();
        }
        for (int i = 0; i < 1000; ++i) {
            db::Query q(database.CON_4,
                        QStringLiteral("insert into %1 (c1,c3,c4,c5) values (?,?,?,?)").arg(state.DB.RegularSaving));
            // Each purchase has a month of its own, from 1/2000 to 4/2083.
            q.bind(investor.login).bind(Encipher(QStringLiteral("ETH"))).bind(Encipher(QStringLiteral("0.0524")))
                .bind(Encipher(QStringLiteral("%1/%2").arg(i % 12 + 1).arg(2000 + i / 12)));
            q.exec();
        }
        db::Query commit(database.CON_4, QStringLiteral("commit"));
        commit.exec();
        window = std::make_unique<TForm74>(state, database);
        window->resize(1200, 700);
    }
};

// Built on the first call, which the benchmarks make before their loops, so the seeding is not
// timed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The window's reads run off the window thread: until their answers are shown.
void answered() {
    while (workers::WindowReadsInFlight() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_FiatChart5000(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.window->Print_Summary_Chart();
        // Inside the loop on purpose: without it a pass would time only the start of the reading.
        answered();
        benchmark::DoNotOptimize(f.window->summaryBalance->data()->size());
    }
}
BENCHMARK(BM_FiatChart5000)->Unit(benchmark::kMillisecond);

void BM_CoinHistory1000(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Has to be the coin the purchases were seeded with, or the history would have none of
        // them to draw.
        f.window->readHistory(QStringLiteral("ETH"));
        answered();
        benchmark::DoNotOptimize(f.window->historyBars->data()->size());
    }
}
BENCHMARK(BM_CoinHistory1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads this while constructing QApplication, so it has to come first.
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
