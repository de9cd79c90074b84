// quillmont-devdb: the development database.
//   quillmont-devdb [--config PATH] init [DIR]   create and seed both catalogs (replacing them)
//   quillmont-devdb [--config PATH] ensure [DIR] bring the catalogs up to the current seed, keeping what they hold
//   quillmont-devdb [--config PATH] tick [DIR]   keep the server clock current and execute waiting monthly-fee
//                                                orders as the service would (until SIGTERM/SIGINT)
// DIR defaults to the bootstrap server folder of the configuration.
#include "devdb/seed.h"

#include "platform/codepage.h"
#include "platform/config.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested.store(true); }

int usage() {
    std::fprintf(stderr, "usage: quillmont-devdb [--config PATH] init|ensure|tick [DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        const platform::Config config = platform::Config::load(platform::Config::locate(args));
        platform::Config::setCurrent(config);
        platform::CodePage::setCurrent(config.text(QStringLiteral("cipher/codepage"), QStringLiteral("windows-1252")));
        const qsizetype c = args.indexOf(QStringLiteral("--config"));
        if (c >= 0) args.remove(c, qMin<qsizetype>(2, args.size() - c));
        if (args.isEmpty() || args.size() > 2) return usage();
        const QString command = args.at(0);
        const QString dir = args.size() > 1 ? args.at(1) : config.path(QStringLiteral("bootstrap/server"));
        if (command == QLatin1String("ensure") && QFile::exists(devdb::CatalogFiles(dir).mainFile)) {
            devdb::Ensure(dir, QDateTime::currentDateTime());
            return 0;
        }
        if (command == QLatin1String("init") || command == QLatin1String("ensure")) {
            const devdb::Catalogs files = devdb::Init(dir, QDateTime::currentDateTime());
            const devdb::DemoAccount& d = devdb::Demo();
            QTextStream out(stdout);
            out << "created " << files.mainFile << "\ncreated " << files.secondFile << "\n"
                << "demo investor: login \"" << d.login << "\", password \"" << d.password
                << "\", secondary password \"" << d.secondaryPassword << "\"\n";
            return 0;
        }
        if (command == QLatin1String("tick")) {
            std::signal(SIGTERM, onSignal);
            std::signal(SIGINT, onSignal);
            devdb::RunTick(dir, stopRequested);
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmont-devdb: %s\n", e.what());
        return 1;
    }
}
