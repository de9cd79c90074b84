// The connection guard's common path (online, connected: no database round
// trip), one bound single-row read of the settings table under the retry
// rule, and one insert that reads its new id, on the development database.
#include <benchmark/benchmark.h>

#include "core/database.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Times three database operations against a temporary, freshly seeded database. The first call to
// fixture() configures the database, reads the main parameters over the bootstrap connection,
// opens the working connections and makes the first connection check, all outside the timed loops.
// The benchmarks then share that one Database, two of them through CON_4. This class makes the
// program count as online, whatever the machine's network does.
class AlwaysOnline final : public platform::Internet {
public:
    bool isOnline() override { return true; }
};

struct Fixture {
    // Outlives database, which is declared after it and so destroyed first.
    QTemporaryDir dir;
    db::Database database;
    Fixture() {
        const platform::Config base = platform::Config::load(QStringLiteral(QM_DEFAULT_CONFIG));
        QMap<QString, QString> values;
        for (const QString& k : base.keys()) values.insert(k, base.text(k));
        // Redirects the configured server to the temporary directory, so the inserts below never
        // reach the configured database.
        values.insert(QStringLiteral("bootstrap/server"), dir.path());
        platform::Config::setCurrent(platform::Config::fromValues(values, base.baseDir()));
        platform::CodePage::setCurrent(QStringLiteral("windows-1252"));
        devdb::Init(dir.path(), QDateTime::currentDateTime());
        database.configure(platform::Config::current());
        const db::ConnectionPtr boot = database.OpenBootstrap();
        // Returns a null string when the settings table has no row for the key.
        auto stored = [&](const char* key) {
            db::Query q(boot, QStringLiteral("select c2 from %1 where c1=?").arg(db::SettingsTableName()));
            q.bind(QString::fromLatin1(key)).exec();
            return q.next() ? q.text(0) : QString();
        };
        database.setMainParameters(stored("E1"), stored("E3"), stored("M_E12"), stored("M_E16"));
        database.OpenWorkingConnections();
        database.CheckConnection();   // the first check rebuilds once
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_CheckConnectionCommonPath(benchmark::State& state) {
    db::Database& d = fixture().database;
    for (auto _ : state) benchmark::DoNotOptimize(d.CheckConnection());
}
BENCHMARK(BM_CheckConnectionCommonPath);

void BM_BoundSettingRead(benchmark::State& state) {
    db::Database& d = fixture().database;
    const QString sql = QStringLiteral("select c2 from %1 where c1=?").arg(db::SettingsTableName());
    for (auto _ : state) {
        // The SQL text is built once outside the loop, but the query object is new in each
        // iteration, so its construction, binding and execution are all timed.
        db::Query q(d.CON_4, sql);
        q.bind(QStringLiteral("M_NB23")).exec();
        benchmark::DoNotOptimize(q.next());
    }
}
BENCHMARK(BM_BoundSettingRead);

void BM_InsertWithNewId(benchmark::State& state) {
    db::Database& d = fixture().database;
    const QString table = db::Schema::physicalName(QStringLiteral("LogTable"));
    // Each iteration leaves its row behind, so the table grows during the run.
    for (auto _ : state)
        benchmark::DoNotOptimize(db::InsertRow(d.CON_4, table, {{QStringLiteral("c8"), QStringLiteral("00")},
                                                                {QStringLiteral("c10"), 2026}}));
}
BENCHMARK(BM_InsertWithNewId);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    static AlwaysOnline online;
    platform::installRealSeams();
    // Set after installRealSeams, so that it replaces the real one, and before the benchmarks run,
    // because the fixture is built inside the first of them.
    platform::seams().internet = &online;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
