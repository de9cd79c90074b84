// Goals: listing 10,000 rows of the consumer account's history (the query,
// the running total, the model and the selection) under 200 ms; one search
// keystroke over them (the filter and the selection) under 50 ms.
#include <benchmark/benchmark.h>

#include "consumer_account/history_card.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Times the history card over a temporary database filled with generated rows. The first benchmark
// to call fixture() pays for the whole set-up before its timed loop: configuration, seeded
// database, connections, investor, rows and then the card. Later calls get the same card, so rows
// and filter text carry over from one benchmark to the next. main installs the platform seams
// first, because the set-up already uses them, and replaces the internet seam with this class so
// that the program counts as online.
class AlwaysOnline final : public platform::Internet {
public:
    bool isOnline() override { return true; }
};

struct HistoryFixture {
    // Declared before database, so the directory is removed only after the database object is
    // destroyed.
    QTemporaryDir dir;
    db::Database database;
    ProgramState programState;
    QWidget host;
    consumer_account::HistoryCard* card = nullptr;

    HistoryFixture() {
        const platform::Config base = platform::Config::load(QStringLiteral(QM_DEFAULT_CONFIG));
        QMap<QString, QString> values;
        for (const QString& k : base.keys()) values.insert(k, base.text(k));
        // Only the server entry changes: it points to the temporary directory, so the seeding and
        // the 10,000 inserts stay out of the configured database.
        values.insert(QStringLiteral("bootstrap/server"), dir.path());
        platform::Config::setCurrent(platform::Config::fromValues(values, base.baseDir()));
        platform::CodePage::setCurrent(QStringLiteral("windows-1252"));
        devdb::Init(dir.path(), QDateTime::currentDateTime());
        database.configure(platform::Config::current());
        const db::ConnectionPtr boot = database.OpenBootstrap();
        // Reads one setting by its key; a key with no row gives a null string.
        auto stored = [&](const char* key) {
            db::Query q(boot, QStringLiteral("select c2 from %1 where c1=?").arg(db::SettingsTableName()));
            q.bind(QString::fromLatin1(key)).exec();
            return q.next() ? q.text(0) : QString();
        };
        // The parameters come from the bootstrap connection and have to be set before the working
        // connections open, as CON_4 is used below.
        database.setMainParameters(stored("E1"), stored("E3"), stored("M_E12"), stored("M_E16"));
        database.OpenWorkingConnections();
        database.CheckConnection();
        // The same string serves as the investor's login and as c1 of the outgoing rows, so the
        // two match exactly.
        const QString owner = Encipher(QStringLiteral("bench"));
        RInvestor investor;
        investor.login = owner;
        investor.MyReferalCode = QStringLiteral("BENCH001");
        programState.Investor.replace(investor);
        programState.sc.update([](RShortCuts& s) { s.TR = Encipher(QStringLiteral("true")); });
        // The card is handed no program state, so the current one is set before the card is built.
        ProgramState::setCurrent(&programState);

        // 10,000 rows of this month, every third incoming, every tenth in fiat format.
        const QDate today = platform::Now().date();
        QSqlDatabase h = database.CON_4->handle();
        // One transaction around all the inserts spares a commit for each row.
        h.transaction();
        QSqlQuery q(h);
        q.prepare(QStringLiteral("insert into %1 (c1,c2,c3,c10,c18,c19,c29,c30,c41,c42,c43,c44,c45,c46) "
                                 "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                      .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
        const char* statuses[] = {"pending", "started", "closed"};
        for (int i = 0; i < 10000; ++i) {
            const bool incoming = i % 3 == 0;
            // Days run from 1 to 28, which each month has: row 30 falls on day 3. Some dates may
            // lie after today.
            const QDate d(today.year(), today.month(), 1 + i % qMin(28, today.daysInMonth()));
            // Values bind by position, so their order has to follow the column list above. Row 0
            // is incoming: c1 is the partner and c19 holds the investor's own code, BENCH001. Row
            // 1 is outgoing: c1 is the owner and c19 is OTHER001.
            q.addBindValue(incoming ? Encipher(QStringLiteral("partner")) : owner);
            q.addBindValue(Encipher(i % 5 ? QStringLiteral("BTC") : QStringLiteral("EUR")));
            q.addBindValue(Encipher(QStringLiteral("0.%1").arg(1000 + i)));
            // The status follows the same i % 3 as the direction, so incoming rows are all pending
            // and outgoing ones are started or closed.
            q.addBindValue(Encipher(QString::fromLatin1(statuses[i % 3])));
            q.addBindValue(Encipher(QStringLiteral("Recipient %1").arg(i)));
            q.addBindValue(incoming ? QStringLiteral("BENCH001") : QStringLiteral("OTHER001"));
            q.addBindValue(d.toString(QStringLiteral("yyyyMMdd")).toLongLong());
            q.addBindValue(Encipher(QStringLiteral("Payment %1").arg(i)));
            q.addBindValue(Encipher(QStringLiteral("0.%1").arg(999 + i)));
            q.addBindValue(Encipher(QStringLiteral("Payer %1").arg(i)));
            // True for rows 0, 10, 20 and so on; these are also multiples of 5, so their currency
            // in c2 is EUR.
            q.addBindValue(Encipher(i % 10 ? QStringLiteral("false") : QStringLiteral("true")));
            q.addBindValue(Encipher(QStringLiteral("100")));
            q.addBindValue(Encipher(QStringLiteral("calc")));
            q.addBindValue(Encipher(QStringLiteral("EUR")));
            q.exec();
        }
        h.commit();
        new QVBoxLayout(&host);
        card = new consumer_account::HistoryCard(&host, &host, &database);
        card->Format_Filter();
        host.resize(760, 560);
        host.show();
    }
};

HistoryFixture& fixture() {
    static HistoryFixture f;
    return f;
}

void BM_ListHistory10000Rows(benchmark::State& state) {
    HistoryFixture& f = fixture();
    for (auto _ : state) {
        f.card->Print_History();
        // Handles the events the listing has queued, so their cost is part of the measured time.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = f.card->listedCount();
}
BENCHMARK(BM_ListHistory10000Rows)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    HistoryFixture& f = fixture();
    // Lists the rows first, so this benchmark also works when it is run alone.
    f.card->Print_History();
    int n = 0;
    for (auto _ : state) {
        // One typed letter more, then one less: each is one keystroke.
        const QString text = (n++ % 2) ? QStringLiteral("recipient 12") : QStringLiteral("recipient 1");
        f.card->Edit7->setText(text);
        // setText does not emit textEdited, which Qt keeps for the user's own typing, so the
        // signal is sent by hand.
        emit f.card->Edit7->textEdited(text);
        QCoreApplication::processEvents();
    }
    // Counts the rows for the last text set, so it depends on whether the number of iterations was
    // odd or even.
    state.counters["listed"] = f.card->listedCount();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static AlwaysOnline online;
    platform::installRealSeams();
    // Has to follow installRealSeams, which would otherwise put the real one back. The seam keeps
    // a plain pointer, hence the static object.
    platform::seams().internet = &online;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
