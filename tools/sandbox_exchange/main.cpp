// quillmont-sandbox-exchange: the sandbox exchange as a program, for running
// the client without internet. Listens on 127.0.0.1 only.
//
//   quillmont-sandbox-exchange --port 8643 --cert server.pem --key server.key
//       [--data market_data.json] [--config quillmont.ini] [--accounts accounts.json]
//       [--base-path /v3] [--max-skew-ms 300000] [--live] [--no-control]
//
// Accounts come from the configuration's [sandbox] section (account1_key,
// account1_secret, account1_balances "BTC=0.5 EUR=1000", account2_... up to
// account32_..., and account<N>_state, a JSON file of the account's deposit
// addresses and orders relative to the market data's folder; its "port" is
// used when --port is not given) and/or from a JSON file [{"key": ...,
// "secret": ..., "balances": {"BTC": "1"}, "addresses": ..., "openOrders":
// ..., "closedOrders": ...}] (see Exchange::loadAccountState); secrets
// are never taken from the command line. With --live the tickers move a
// little every few seconds so that the client's markets look alive.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>

#include <cstdio>

#include "sandbox_exchange/configured_accounts.h"
#include "sandbox_exchange/sandbox_server.h"

namespace {

// `error` is written only on failure. Callers test it and not the returned bytes, because an empty
// file also gives an empty result.
QByteArray readFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    return f.readAll();
}

// Returns the exit code so that main can report and leave in one statement, `return fail(...)`.
int fail(const QString& text) {
    std::fprintf(stderr, "quillmont-sandbox-exchange: %s\n", qPrintable(text));
    return 2;
}

// Moves every ticker by a small random step (demo mode only).
void nudgeTickers(sandbox::Exchange& exchange) {
    // tickers() hands out a copy, so the setTicker calls in the loop do not disturb the iteration.
    for (const auto& v : exchange.tickers()) {
        const QJsonObject t = v.toObject();
        const auto last = Decimal::parse(t.value(QStringLiteral("lastTradeRate")).toString());
        if (!last || last->isZero()) continue;
        // generateDouble() lies in [0, 1), so the step lies between -0.002 and +0.002, at most 0.2
        // percent up or down.
        const double step = (QRandomGenerator::global()->generateDouble() - 0.5) * 0.004;
        const auto moved = Decimal::fromDouble(last->toDouble() * (1 + step), 10);
        const auto spread = Decimal::parse(u"0.0005");
        if (!moved || !spread) continue;
        const Decimal l = moved->roundTo(8);
        // Bid and ask are set 0.05 percent either side of the new price: 100 gives a bid of 99.95
        // and an ask of 100.05. The bid thus stays below the ask as long as eight decimals can
        // show the difference.
        exchange.setTicker(t.value(QStringLiteral("symbol")).toString(), l, (l - l * *spread).roundTo(8),
                           (l + l * *spread).roundTo(8));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmont-sandbox-exchange"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Local sandbox exchange (HTTPS on 127.0.0.1) for the Quillmont client."));
    p.addHelpOption();
    p.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port; default: the configuration's sandbox/port, else 0)."), QStringLiteral("port"), QStringLiteral("0")});
    p.addOption({QStringLiteral("cert"), QStringLiteral("Server certificate (PEM, chain may follow)."), QStringLiteral("file")});
    p.addOption({QStringLiteral("key"), QStringLiteral("Server private key (PEM)."), QStringLiteral("file")});
    p.addOption({QStringLiteral("plain-http"), QStringLiteral("Serve plain HTTP instead of HTTPS (debugging only).")});
    p.addOption({QStringLiteral("data"), QStringLiteral("Market data (JSON)."), QStringLiteral("file"), QStringLiteral(QM_SANDBOX_DATA)});
    p.addOption({QStringLiteral("config"), QStringLiteral("Client configuration whose [sandbox] section names a demo account."), QStringLiteral("file")});
    p.addOption({QStringLiteral("accounts"), QStringLiteral("Accounts (JSON array of {key, secret, balances})."), QStringLiteral("file")});
    p.addOption({QStringLiteral("base-path"), QStringLiteral("Path below which the exchange answers."), QStringLiteral("path"), QStringLiteral("/v3")});
    p.addOption({QStringLiteral("max-skew-ms"), QStringLiteral("Refuse signed requests whose timestamp is further off (0: no check)."), QStringLiteral("ms"), QStringLiteral("0")});
    p.addOption({QStringLiteral("live"), QStringLiteral("Move the tickers a little every few seconds.")});
    p.addOption({QStringLiteral("no-control"), QStringLiteral("Do not serve the /_sandbox/ control paths.")});
    p.process(app);

    sandbox::Exchange::Options options;
    options.basePath = p.value(QStringLiteral("base-path"));
    options.maxClockSkewMs = p.value(QStringLiteral("max-skew-ms")).toLongLong();
    options.control = !p.isSet(QStringLiteral("no-control"));
    sandbox::Exchange exchange(options);
    // The market data comes before the accounts because addWithdrawal looks up each currency's fee
    // in it; loaded later, the configured withdrawals would carry a cost of zero.
    if (QString e = exchange.loadMarketDataFile(p.value(QStringLiteral("data"))); !e.isEmpty()) return fail(e);

    int accounts = 0;
    QString configuredPort;
    if (p.isSet(QStringLiteral("config"))) {
        const QString path = p.value(QStringLiteral("config"));
        if (!QFile::exists(path)) return fail(QStringLiteral("no configuration file %1").arg(path));
        QSettings ini(path, QSettings::IniFormat);
        configuredPort = ini.value(QStringLiteral("sandbox/port")).toString();
        // QSettings splits unquoted values at commas; take the text whole.
        const auto text = [&ini](const QString& name) {
            // An unquoted "BTC=0.5,EUR=1000" arrives as a list of two strings. Joining them with a
            // comma restores the text that parseBalances can split again.
            const QVariant v = ini.value(name);
            return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
        };
        // Relative state files are looked up in the folder of the market data, not in that of the
        // configuration or the working directory.
        const sandbox::ConfiguredAccounts opened = sandbox::openConfiguredAccounts(
            exchange, text, QFileInfo(p.value(QStringLiteral("data"))).dir().path());
        if (!opened.error.isEmpty()) return fail(opened.error);
        accounts += opened.opened;
    }
    if (p.isSet(QStringLiteral("accounts"))) {
        QString e;
        const QByteArray data = readFile(p.value(QStringLiteral("accounts")), &e);
        if (!e.isEmpty()) return fail(e);
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        if (!doc.isArray()) return fail(QStringLiteral("the accounts file is not a JSON array"));
        for (const auto& v : doc.array()) {
            const QJsonObject o = v.toObject();
            QMap<QString, QString> balances;
            const QJsonObject b = o.value(QStringLiteral("balances")).toObject();
            // Amounts must be JSON strings here: toString() yields an empty text for a JSON
            // number.
            for (auto it = b.begin(); it != b.end(); ++it) balances.insert(it.key(), it.value().toString());
            const QString key = o.value(QStringLiteral("key")).toString();
            const QString secret = o.value(QStringLiteral("secret")).toString();
            // This is stricter than the configuration, where a pair without key or secret is
            // skipped: in the accounts file it ends the program.
            if (key.isEmpty() || secret.isEmpty()) return fail(QStringLiteral("an account lacks its key or secret"));
            exchange.addAccount(key, secret, balances);
            // The same JSON object carries the addresses and orders beside the key, so it is
            // passed on whole. The account must already have been added, or loadAccountState
            // refuses the key.
            if (QString error = exchange.loadAccountState(key, o); !error.isEmpty()) return fail(error);
            ++accounts;
        }
    }

    // Both stay empty with --plain-http. Server::start takes an empty certificate as the request
    // for plain HTTP, and the message below picks its scheme by the same test.
    QByteArray cert, key;
    if (!p.isSet(QStringLiteral("plain-http"))) {
        if (!p.isSet(QStringLiteral("cert")) || !p.isSet(QStringLiteral("key")))
            return fail(QStringLiteral("--cert and --key are required (or --plain-http)"));
        QString e;
        cert = readFile(p.value(QStringLiteral("cert")), &e);
        // The key is read only after the certificate succeeded, so that the message names the
        // first file that failed.
        if (e.isEmpty()) key = readFile(p.value(QStringLiteral("key")), &e);
        if (!e.isEmpty()) return fail(e);
    }
    bool okPort = false;
    // The command line wins over the configuration. When neither names a port, the option's
    // default "0" is used and the system picks a free one.
    const QString portText = p.isSet(QStringLiteral("port")) || configuredPort.isEmpty() ? p.value(QStringLiteral("port"))
                                                                                          : configuredPort;
    const uint port = portText.toUInt(&okPort);
    if (!okPort || port > 65535) return fail(QStringLiteral("--port is not a port number"));

    // Declared after the exchange it refers to, so it is destroyed first and no connection can
    // reach an exchange that is gone.
    sandbox::Server server(exchange);
    if (QString e = server.start(cert, key, static_cast<quint16>(port)); !e.isEmpty()) return fail(e);
    std::printf("quillmont-sandbox-exchange: listening on %s://127.0.0.1:%u%s (%d account%s)\n",
                cert.isEmpty() ? "http" : "https", server.port(), qPrintable(options.basePath), accounts,
                accounts == 1 ? "" : "s");
    // Output to a pipe is buffered in blocks. Without the flush a program that starts this one and
    // waits for the line, for instance to learn a port chosen by the system, would not see it.
    std::fflush(stdout);

    QTimer live;
    if (p.isSet(QStringLiteral("live"))) {
        // The timer fires in the event loop of the main thread, every five seconds. Without --live
        // it is never started and the tickers change only through requests.
        QObject::connect(&live, &QTimer::timeout, &app, [&exchange] { nudgeTickers(exchange); });
        live.start(5000);
    }
    return app.exec();
}
