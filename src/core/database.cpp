/*
 * Builds, checks and repairs the program's database connections and runs statements over them,
 * through SQLite or ODBC. A connection string is filled from a template, parsed into attributes
 * and adapted to a Qt driver; Connection then opens a named Qt connection that belongs to the
 * thread that built it. Database keeps two long-lived connections, CON_4 and CON_6, and its mutex
 * guards the shared settings, hooks and count of held transactions. Query runs a statement, waits
 * for another client's lock where its thread does so, and may rebuild the connection once before
 * giving up. Settings must be loaded before a connection is built.
 */
#include "core/database.h"
#include "platform/window_thread.h"

#include "core/cipher.h"
#include "core/sql_dialect.h"
#include "core/statement_timeout.h"
#include "platform/config.h"
#include "platform/fill_reads.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <climits>
#include <optional>

namespace db {

// The message is kept twice, as UTF-8 bytes for what() and as a QString for display. timedOut lets
// WriteFailureText tell a busy database from other failures.
DbError::DbError(const QString& message, const QString& sql, bool timedOut)
    : std::runtime_error(message.toStdString()), message_(message), sql_(sql), timedOut_(timedOut) {}

// ---- Connection-string template ------------------------------------------

QString ConnectionStringTemplate() {
    // xexexe and xoxoxo stand as whole parts because their replacement brings its own keyword, as
    // in Password=value; xixixi and xaxaxa follow a keyword and receive the bare value.
    static const QStringList parts = {
        QStringLiteral("Provider=SQLOLEDB"),
        QStringLiteral("xexexe"),
        QStringLiteral("Persist Security Info=True"),
        QStringLiteral("xoxoxo"),
        QStringLiteral("Initial Catalog=xixixi"),
        QStringLiteral("Data Source=xaxaxa"),
        QStringLiteral("Use Procedure for Prepare=1"),
        QStringLiteral("Auto Translate=True"),
        QStringLiteral("Packet Size=4096"),
        QStringLiteral("Initial File Name=\"\""),
        QStringLiteral("Use Encryption for Data=False"),
        QStringLiteral("Tag with column collation when possible=False"),
        QStringLiteral("MARS Connection=False"),
        QStringLiteral("DataTypeCompatibility=0"),
        QStringLiteral("Trust Server Certificate=False"),
        QStringLiteral("Application Intent=READWRITE"),
        QStringLiteral("MultisubnetFailover=False"),
        QStringLiteral("Use FMTONLY=False"),
        QStringLiteral("Authentication=\"\""),
        QStringLiteral("Access Token=\"\""),
    };
    QString out;
    for (const QString& p : parts) out += p + QLatin1Char(';');
    return out;
}

QString PasswordKeyword() { return QStringLiteral("Password="); }
QString UserKeyword() { return QStringLiteral("User ID="); }

// Quotes a value that ParseConnectionString would otherwise cut at a semicolon, trim, or take for
// a quoted one. Inner double quotes are doubled: a;b"c becomes "a;b""c", and parsing gives a;b"c
// back. An empty value stays unquoted.
QString QuoteConnectionValue(const QString& value) {
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\'')) ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs) return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString FillConnectionString(const QString& tmpl, const QString& catalog, const QString& server,
                             const QString& passwordPart, const QString& userPart) {
    // The four placeholders are replaced case-insensitively, in the order
    // catalog, server, password part, user part. One pass over the template:
    // a value is never searched again, so a value that happens to contain
    // placeholder text stays intact.
    struct Ph { QLatin1StringView text; const QString* value; };
    const Ph ph[] = {{QLatin1StringView("xixixi"), &catalog}, {QLatin1StringView("xaxaxa"), &server},
                     {QLatin1StringView("xexexe"), &passwordPart}, {QLatin1StringView("xoxoxo"), &userPart}};
    QString out;
    out.reserve(tmpl.size() + 64);
    qsizetype i = 0;
    // With the catalog shop, the text "Initial Catalog=" is copied character by character; at
    // xixixi the value shop is written, the scan skips six characters and goes on at the
    // semicolon.
    while (i < tmpl.size()) {
        bool hit = false;
        for (const Ph& p : ph) {
            if (QStringView(tmpl).mid(i, 6).compare(p.text, Qt::CaseInsensitive) == 0 &&
                tmpl.size() - i >= 6) {
                out += *p.value;
                i += 6;
                hit = true;
                break;
            }
        }
        if (!hit) out += tmpl.at(i++);
    }
    return out;
}

// Splits the text into name and value pairs from left to right. Names are stored in lower case, so
// lookups must use lower case too, and a repeated name keeps its last value. For example, Data
// Source="a;b";User ID=x gives "data source" the value a;b and "user id" the value x.
QMap<QString, QString> ParseConnectionString(const QString& filled) {
    QMap<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = filled.size();
    while (i < n) {
        // name up to '='
        const qsizetype eq = filled.indexOf(QLatin1Char('='), i);
        const qsizetype semi = filled.indexOf(QLatin1Char(';'), i);
        // An equals sign beyond the next semicolon belongs to a later part, so the current part
        // has no value. With no semicolon left either, the text is finished.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            if (semi < 0) break;
            i = semi + 1;   // a part without "=" (an unfilled placeholder): skipped
            continue;
        }
        const QString name = filled.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && filled.at(i) == QLatin1Char(' ')) ++i;
        QString value;
        if (i < n && (filled.at(i) == QLatin1Char('"') || filled.at(i) == QLatin1Char('\''))) {
            const QChar q = filled.at(i++);
            while (i < n) {
                if (filled.at(i) == q) {
                    // Two quote characters in a row stand for one inside the value; a lone one
                    // closes it. If the closing quote is missing, the value runs to the end of the
                    // text.
                    if (i + 1 < n && filled.at(i + 1) == q) { value += q; i += 2; continue; }
                    ++i;
                    break;
                }
                value += filled.at(i++);
            }
            // Whatever stands between the closing quote and the next semicolon is dropped.
            const qsizetype end = filled.indexOf(QLatin1Char(';'), i);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = filled.indexOf(QLatin1Char(';'), i);
            value = filled.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!name.isEmpty()) out.insert(name, value);
    }
    return out;
}

// Driver text other than odbc, compared without regard to case or outer spaces, selects SQLite.
// The time-out is not read here; driverSpec fills it in for each build.
AdapterSettings AdapterSettings::fromConfig(const platform::Config& config) {
    AdapterSettings s;
    s.driver = config.text(QStringLiteral("bootstrap/driver"), QStringLiteral("sqlite")).trimmed().toLower() ==
                       QLatin1String("odbc")
                   ? Driver::Odbc
                   : Driver::Sqlite;
    s.odbcDriver = config.text(QStringLiteral("bootstrap/odbc_driver"), QStringLiteral("FreeTDS"));
    s.odbcEncryption = config.text(QStringLiteral("bootstrap/odbc_encrypt"), QStringLiteral("require"));
    s.baseFolder = config.baseDir();
    return s;
}

namespace {

// Wraps a value in braces when a character in it would end or confuse an ODBC attribute, and
// doubles closing braces: a}b becomes {a}}b}. Plain values, and the empty one, pass through as
// they are.
QString odbcValue(const QString& v) {
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')) &&
        !v.contains(QLatin1Char('=')) && (v.isEmpty() || (!v.front().isSpace() && !v.back().isSpace())))
        return v;
    QString e = v;
    e.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

} // namespace

// Turns a filled string into the driver name, database name and options for Qt. If the catalog or
// server is missing, databaseName stays empty, and Connection::rebuild then records an error
// without trying to open.
DriverSpec AdaptConnectionString(const QString& filled, const AdapterSettings& settings) {
    const auto attrs = ParseConnectionString(filled);
    DriverSpec params;
    params.driver = settings.driver;
    params.catalog = attrs.value(QStringLiteral("initial catalog"));
    params.server = attrs.value(QStringLiteral("data source"));
    const QString user = attrs.value(QStringLiteral("user id"));
    const QString password = attrs.value(QStringLiteral("password"));
    if (settings.driver == Driver::Sqlite) {
        params.qtDriver = QStringLiteral("QSQLITE");
        if (!params.catalog.isEmpty() && !params.server.isEmpty()) {
            // A relative server is a folder below the base folder: base /srv/app, server data and
            // catalog shop give /srv/app/data/shop.sqlite.
            const QString folder = QDir::isAbsolutePath(params.server)
                                       ? params.server
                                       : settings.baseFolder + QLatin1Char('/') + params.server;
            params.databaseName = QDir::cleanPath(folder + QLatin1Char('/') + params.catalog + QStringLiteral(".sqlite"));
        }
        // Busy time-out in milliseconds; "no time-out" waits a long time.
        const qint64 ms = settings.timeoutSeconds > 0 ? qint64(settings.timeoutSeconds) * 1000 : 600000;
        // The seconds were multiplied in 64 bits and are capped here at INT_MAX, so a huge setting
        // cannot wrap into a negative wait; 30 seconds gives 30000.
        params.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMin<qint64>(ms, INT_MAX));
        return params;
    }
    params.qtDriver = QStringLiteral("QODBC");
    if (params.server.isEmpty() || params.catalog.isEmpty()) return params;
    QString host = params.server, port;
    // The server may carry a port after a comma: "db1, 1433" is split into the host db1 and the
    // port 1433. Without a comma no PORT attribute is written.
    const qsizetype comma = host.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    // Each piece is formatted on its own and then appended, so a percent sequence inside one
    // value, such as a password containing %1, is not taken for a marker of a later piece.
    QString cs = QStringLiteral("DRIVER={%1};SERVER=%2;").arg(settings.odbcDriver, odbcValue(host));
    if (!port.isEmpty()) cs += QStringLiteral("PORT=%1;").arg(odbcValue(port));
    cs += QStringLiteral("DATABASE=%1;").arg(odbcValue(params.catalog));
    if (!user.isEmpty()) cs += QStringLiteral("UID=%1;").arg(odbcValue(user));
    if (!password.isEmpty()) cs += QStringLiteral("PWD=%1;").arg(odbcValue(password));
    cs += QStringLiteral("Encryption=%1;ClientCharset=UTF-8;").arg(
        settings.odbcEncryption.isEmpty() ? QStringLiteral("require") : settings.odbcEncryption);
    // Qt's ODBC driver accepts a complete connection string as the database name. User and
    // password travel inside it, which is why the separate userName and password fields are left
    // unset here.
    params.databaseName = cs;
    if (settings.timeoutSeconds > 0)
        // Qt's ODBC connect options know the login and connection time-outs;
        // the statement time-out is a statement attribute, set on every
        // prepared statement (StatementDeadline).
        params.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                  .arg(settings.timeoutSeconds);
    return params;
}

// ---- Connection -------------------------------------------------------------

namespace {
// Counted atomically because several threads may build connections at once; a fresh number gives
// each rebuild its own name in Qt's process-wide registry.
std::atomic<quint64> connectionCounter{0};

// Qt's registry of named connections is guarded by Qt's own lock, which the
// thread sanitizer cannot see (Qt is not built with it): our calls into the
// registry take this lock too, so that their order is visible.
std::mutex& qtRegistry() {
    static std::mutex m;
    return m;
}
// The false argument keeps Qt from opening the connection as a side effect of looking it up.
QSqlDatabase registered(const QString& name) {
    std::lock_guard l(qtRegistry());
    return QSqlDatabase::database(name, false);
}
} // namespace

Connection::Connection(Database* owner, Target target) : owner_(owner), target_(target) {}

Connection::~Connection() { removeQt(); }

Driver Connection::driver() const {
    std::lock_guard l(mutex_);
    return spec_.driver;
}

bool Connection::isOpen() const {
    std::lock_guard l(mutex_);
    if (qtName_.isEmpty()) return false;
    // A Qt connection may be used only on its own thread, so other threads get the remembered
    // flag. It changes on rebuild, close and removal, and does not notice a link that has dropped
    // since.
    if (QThread::currentThread() != thread_) return open_;
    return registered(qtName_).isOpen();
}

QString Connection::lastError() const {
    std::lock_guard l(mutex_);
    return lastError_;
}

QThread* Connection::thread() const {
    std::lock_guard l(mutex_);
    return thread_;
}

// Gives an invalid handle when nothing is built, and throws on a foreign thread. The returned
// object shares the registered connection, so callers must let go of it before the connection is
// rebuilt or removed; Qt complains about connections removed while in use.
QSqlDatabase Connection::handle() const {
    std::lock_guard l(mutex_);
    if (qtName_.isEmpty()) return QSqlDatabase();
    if (QThread::currentThread() != thread_)
        throw DbError(QStringLiteral("A database connection was used outside the thread that owns it"));
    return registered(qtName_);
}

void Connection::close() {
    std::lock_guard l(mutex_);
    if (qtName_.isEmpty()) return;
    // Another thread can do no more than clear the flag, since the Qt connection may be touched
    // only by its owner.
    if (QThread::currentThread() == thread_) registered(qtName_).close();
    open_ = false;
}

// The name is taken out under the lock and the registry is called after the lock is released. A
// second call finds an empty name and does nothing, so the destructor can follow an explicit
// removal.
void Connection::removeQt() {
    QString name;
    {
        std::lock_guard l(mutex_);
        name = qtName_;
        qtName_.clear();
        open_ = false;
    }
    // After the application object is gone (static destruction at exit) the
    // driver registry may already be destroyed: the process ends anyway.
    if (!name.isEmpty() && QCoreApplication::instance()) {
        std::lock_guard l(qtRegistry());
        QSqlDatabase::removeDatabase(name);
    }
}

// Replaces the Qt connection behind this object and makes the calling thread its owner, so it must
// run on the thread that will use it. A failed open does not throw: the reason goes into
// lastError_, the name is still stored, and Query::runOnce later reports that reason.
void Connection::rebuild(const DriverSpec& params, bool emptyString) {
    removeQt();
    const QString name = QStringLiteral("qm-db-%1").arg(++connectionCounter);
    QString error;
    bool opened = false;
    {
        // This scope ends the local QSqlDatabase copy before the name is published, so that no
        // stray copy is alive when removeDatabase is called for it later.
        QSqlDatabase db;
        {
            std::lock_guard l(qtRegistry());
            db = QSqlDatabase::addDatabase(params.qtDriver, name);
        }
        db.setDatabaseName(params.databaseName);
        if (!params.userName.isEmpty()) db.setUserName(params.userName);
        if (!params.password.isEmpty()) db.setPassword(params.password);
        db.setConnectOptions(params.connectOptions);
        // The order decides which reason is stored: no string, then no driver, then no file. The
        // driver has to be asked about separately because addDatabase returns an object even for
        // an unknown driver, and isValid is what reveals it.
        if (emptyString || params.databaseName.isEmpty()) {
            error = QStringLiteral("No connection string");
        } else if (!db.isValid()) {
            error = QStringLiteral("The database driver %1 is not available").arg(params.qtDriver);
        } else if (params.driver == Driver::Sqlite && !QFileInfo(params.databaseName).isFile()) {
            // A missing catalog is a server that does not answer, never a new empty file.
            error = QStringLiteral("The catalog %1 is not available").arg(params.catalog);
        } else {
            opened = db.open();
            if (!opened) error = db.lastError().text();
        }
    }
    // Name, settings, error, owner and flag are replaced under one lock, so another thread sees
    // either no connection or the complete new one.
    std::lock_guard l(mutex_);
    qtName_ = name;
    spec_ = params;
    lastError_ = error;
    thread_ = QThread::currentThread();
    open_ = opened;
}

// ---- Database ---------------------------------------------------------------

bool HasControls(ConnectionWindow window) {
    return window != ConnectionWindow::Hub && window != ConnectionWindow::AutomatedTrading &&
           window != ConnectionWindow::FreeTrading;
}

namespace {
// The enumerator's value is the index, so the names must stand in the order of the
// ConnectionWindow enumerators. A new window needs an entry here, or its name would be a null
// pointer.
const char* connectionWindowName(ConnectionWindow window) {
    static const char* const names[ConnectionWindowCount] = {
        "window(TForm73)", "window(TForm6)",   "window(TForm74)",  "window(TForm94)", "window(TForm51)",
        "window(TForm112)", "window(TForm126)", "window(TForm136)", "window(TForm93)", "window(TForm77)"};
    return names[static_cast<int>(window)];
}
} // namespace

// The controls slot is declared as one that must not stay empty, except for the three windows that
// HasControls rules out.
ConnectionWindowHooks::ConnectionWindowHooks(const platform::LinkGroup* manager, ConnectionWindow window)
    : LinkGroup(manager, connectionWindowName(window)),
      controls_(HasControls(window) ? platform::LinkSlot::May::NotBeEmpty : platform::LinkSlot::May::BeEmpty) {}

// The hook groups exist from the start because applyConnectionState dereferences every slot.
// Without a bootstrap/server entry the object stays unconfigured until configure is called.
Database::Database() {
    for (int i = 0; i < ConnectionWindowCount; ++i)
        windows_[i] = std::make_unique<ConnectionWindowHooks>(&links_, static_cast<ConnectionWindow>(i));
    CS4 = CS6 = ConnectionStringTemplate();
    const platform::Config& c = platform::Config::current();
    if (c.has(QStringLiteral("bootstrap/server"))) configure(c);
}

Database::~Database() { releaseConnections(); }

// The pointers are swapped out under the lock and the Qt connections removed after it, so the
// mutex is not held during driver work. Whoever still has a copy of a pointer gets an invalid
// handle from it. Clearing netState_ makes the next online check rebuild CON_4.
void Database::releaseConnections() {
    ConnectionPtr c4, c6;
    {
        std::lock_guard l(mutex_);
        c4.swap(CON_4);
        c6.swap(CON_6);
        netState_.clear();
    }
    if (c4) c4->removeQt();
    if (c6) c6->removeQt();
}

// Created on first use and destroyed at process exit, possibly after the application object, which
// is the case removeQt tests for.
Database& Database::instance() {
    static Database d;
    return d;
}

// Loads settings and opens nothing. Connections that already exist keep their old settings until
// they are rebuilt.
void Database::configure(const platform::Config& config) {
    std::lock_guard l(mutex_);
    bootstrapAdapter_ = AdapterSettings::fromConfig(config);
    adapter_ = bootstrapAdapter_;
    bootCatalog_ = config.text(QStringLiteral("bootstrap/catalog"), {});
    bootServer_ = config.text(QStringLiteral("bootstrap/server"), {});
    bootUser_ = config.text(QStringLiteral("bootstrap/user"), {});
    bootPassword_ = config.text(QStringLiteral("bootstrap/password"), {});
    secondCatalog_ = config.text(QStringLiteral("bootstrap/second_catalog"), {});
    // A missing or blank setting becomes the word system, which is kept as it is; other text is a
    // file name and is read again as a path.
    odbcCaFile_ = config.text(QStringLiteral("bootstrap/odbc_ca_file"), QStringLiteral("system")).trimmed();
    if (odbcCaFile_.isEmpty()) odbcCaFile_ = QStringLiteral("system");
    if (odbcCaFile_ != QLatin1String("system")) odbcCaFile_ = config.path(QStringLiteral("bootstrap/odbc_ca_file"));
    // The working connections' server (E3) may be a relative folder: it is
    // taken from the bootstrap server folder.
    if (bootstrapAdapter_.driver == Driver::Sqlite && !bootServer_.isEmpty())
        adapter_.baseFolder = config.path(QStringLiteral("bootstrap/server"));
    // Only noted here; prepareOdbc writes the FreeTDS file when the next connection is built.
    if (bootstrapAdapter_.driver == Driver::Odbc) {
        odbcConfigPending_ = true;
    }
    // A missing, zero or negative setting gives 30 seconds, stored as 30000 milliseconds.
    const int configured = config.integer(QStringLiteral("bootstrap/statement_timeout"), 30);
    configuredTimeoutMs_.store(configured > 0 ? configured * 1000 : 30000);
}

// The stored values pass through Decipher once, here, and are kept in its result form. They take
// effect when a Main connection is next built; an open CON_4 is not changed.
void Database::setMainParameters(const QString& storedCatalog, const QString& storedServer,
                                 const QString& storedUser, const QString& storedPassword) {
    std::lock_guard l(mutex_);
    mainCatalog_ = Decipher(storedCatalog);
    mainServer_ = Decipher(storedServer);
    mainUser_ = Decipher(storedUser);
    mainPassword_ = Decipher(storedPassword);
}

// 45 seconds is stored as 45000. Zero, a negative number or one whose milliseconds would not fit
// an int is stored as 0, which statementTimeoutMs reads as "use the configured limit".
void Database::setTimeout(int seconds) { setTimeoutMs(seconds > 0 && seconds < INT_MAX / 1000 ? seconds * 1000 : 0); }

void Database::setTimeoutMs(int milliseconds) { timeoutMs_.store(qMax(0, milliseconds)); }

int Database::statementTimeoutMs() const {
    const int set = timeoutMs_.load();
    return set > 0 ? set : configuredTimeoutMs_.load();
}

// The callback is copied under the lock and called without it, so an observer can call back into
// this object without blocking itself.
void Database::observe(const QString& sql, int attempt) {
    std::function<void(const QString&, int)> observer;
    {
        std::lock_guard l(mutex_);
        observer = observer_;
    }
    if (observer) observer(sql, attempt);
}

void Database::setStatementObserver(std::function<void(const QString&, int)> observer) {
    std::lock_guard l(mutex_);
    observer_ = std::move(observer);
}

// Remembers the calling thread, because LockWaiter uses these hooks on that thread alone; it must
// therefore be called on the thread that is to wait. Three empty hooks switch the waiting off. The
// test for emptiness comes before the moves, which leave the sources in no defined state.
void Database::setLockWait(LockWait wait) {
    std::lock_guard l(mutex_);
    const bool any = wait.began || wait.pass || wait.ended;
    lockWaitBegan_ = std::move(wait.began);
    lockWaitPass_ = std::move(wait.pass);
    lockWaitEnded_ = std::move(wait.ended);
    lockWaitThread_ = any ? QThread::currentThread() : nullptr;
}

// Asked before NewConnection and NewConnection6 build anything: an answer of false gives their
// caller a null connection. With no callback set, building goes ahead.
void Database::setRunFlag(std::function<bool()> canStart) {
    std::lock_guard l(mutex_);
    canStart_ = std::move(canStart);
}

bool Database::hasRunFlag() const {
    std::lock_guard l(mutex_);
    return static_cast<bool>(canStart_);
}

// Bootstrap and Main share the template CS4 and differ in their values; Second uses CS6 with its
// own catalog but the bootstrap server and login. Values are quoted before filling, so that the
// parser gets back what was put in.
QString Database::filledString(Target target) const {
    std::lock_guard l(mutex_);
    auto part = [](const QString& keyword, const QString& value) { return keyword + QuoteConnectionValue(value); };
    switch (target) {
    case Target::Bootstrap:
        return FillConnectionString(CS4, QuoteConnectionValue(bootCatalog_), QuoteConnectionValue(bootServer_),
                                    part(PasswordKeyword(), bootPassword_), part(UserKeyword(), bootUser_));
    case Target::Main:
        if (CS4.isEmpty()) return {};
        return FillConnectionString(CS4, QuoteConnectionValue(mainCatalog_), QuoteConnectionValue(mainServer_),
                                    part(PasswordKeyword(), mainPassword_), part(UserKeyword(), mainUser_));
    case Target::Second:
        return FillConnectionString(CS6, QuoteConnectionValue(secondCatalog_), QuoteConnectionValue(bootServer_),
                                    part(PasswordKeyword(), bootPassword_), part(UserKeyword(), bootUser_));
    }
    return {};
}

// Main takes adapter_, whose base folder can be the bootstrap server folder; the other targets
// take bootstrapAdapter_. filledString locks the mutex itself, so it runs before the lock below is
// taken.
DriverSpec Database::driverSpec(Target target) const {
    const QString filled = filledString(target);
    AdapterSettings s;
    {
        std::lock_guard l(mutex_);
        s = target == Target::Main ? adapter_ : bootstrapAdapter_;
    }
    s.timeoutSeconds = timeout();
    return AdaptConnectionString(filled, s);
}

// Writes the FreeTDS settings after a configure call that chose ODBC. The pending flag is taken
// under the lock, so of several threads one does the writing. FreeTDS finds the file through
// FREETDSCONF, which is why rebuild calls this before it opens a connection.
void Database::prepareOdbc() {
    QString ca;
    {
        std::lock_guard l(mutex_);
        if (!odbcConfigPending_) return;
        odbcConfigPending_ = false;
        ca = odbcCaFile_;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/freetds.conf");
    // Written whole beside it and moved in place: another client (or a test
    // beside this one) reading it meanwhile never sees it half written.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        const QString text = QStringLiteral(
                                 "# Written by the Quillmont client: encrypted connections with a verified\n"
                                 "# server certificate.\n[global]\n\tencryption = require\n\tca file = %1\n"
                                 "\tcheck certificate hostname = yes\n\ttds version = 7.4\n")
                                 .arg(ca.isEmpty() ? QStringLiteral("system") : ca);
        f.write(text.toUtf8());
        f.commit();
        qputenv("FREETDSCONF", QFile::encodeName(path));
    }
}

// The result is an object even when opening failed, so callers must ask isOpen and not just test
// the pointer.
ConnectionPtr Database::create(Target target) {
    ConnectionPtr c(new Connection(this, target));
    rebuild(c);
    return c;
}

// Rebuilds in place: everyone who holds this pointer sees the new Qt connection, and the calling
// thread becomes its owner. The settings are read afresh, so changed parameters take effect here.
void Database::rebuild(const ConnectionPtr& connection) {
    if (!connection) return;
    prepareOdbc();
    const Target t = connection->target();
    const DriverSpec params = driverSpec(t);
    bool empty;
    {
        std::lock_guard l(mutex_);
        empty = (t == Target::Second ? CS6 : CS4).isEmpty();
    }
    connection->rebuild(params, empty);
    ++rebuilds_;
}

ConnectionPtr Database::OpenBootstrap() { return create(Target::Bootstrap); }

// Fills empty slots only; a connection already there is kept, even a closed one. Opening happens
// outside the mutex because it can take long. If the first open fails, Reconnect tries once more,
// and the result is stored either way; CheckConnection later repairs CON_4.
void Database::OpenWorkingConnections() {
    ConnectionPtr c4, c6;
    {
        std::lock_guard l(mutex_);
        c4 = CON_4;
        c6 = CON_6;
    }
    if (!c4) {
        c4 = create(Target::Main);
        if (!c4->isOpen()) Reconnect(4, c4);
        std::lock_guard l(mutex_);
        CON_4 = c4;
    }
    if (!c6) {
        c6 = create(Target::Second);
        if (!c6->isOpen()) Reconnect(6, c6);
        std::lock_guard l(mutex_);
        CON_6 = c6;
    }
}

// Index 4 means Main and 6 means Second; another index returns the connection untouched. A null
// connection is replaced by a new one, an existing one takes on the index's target and is rebuilt
// in place. The result may still be closed.
ConnectionPtr Database::Reconnect(int index, ConnectionPtr connection) {
    if (index != 4 && index != 6) return connection;
    const Target t = index == 4 ? Target::Main : Target::Second;
    if (!connection) return create(t);
    connection->target_ = t;
    rebuild(connection);
    return connection;
}

// Empty before the first check and after releaseConnections, otherwise "true" or "false" as the
// last check found the network.
QString Database::net_s0() const {
    std::lock_guard l(mutex_);
    return netState_;
}

namespace {
// Connection checks running on this thread (Database::CheckConnection).
thread_local int t_checkingConnection = 0;
// Marks a running check by counting, not with a flag: if a window hook called by the check starts
// another check, the end of the inner one must not clear the mark of the outer one.
struct CheckingConnection {
    CheckingConnection() { ++t_checkingConnection; }
    ~CheckingConnection() { --t_checkingConnection; }
    CheckingConnection(const CheckingConnection&) = delete;
    CheckingConnection& operator=(const CheckingConnection&) = delete;
};
} // namespace

// Returns 1 when the network is up and CON_4 is open, otherwise 0. It compares the network state
// with the one recorded last time, rebuilds CON_4 when needed, and finally tells the windows.
// Since a rebuild hands CON_4 to the calling thread, the check belongs on the thread that uses
// CON_4.
int Database::CheckConnection() {
    // The connection guard is the one database work a follower's pass does
    // on the window thread: it must know now, before the pass starts its
    // read, whether there is a connection to read through, and it rebuilds
    // the connection the window thread owns (no other thread may). So it,
    // and what it runs (the windows' connection hooks), are no pass's read
    // (Query::exec).
    const CheckingConnection checking;
    const platform::NamedWait wait(platform::WaitFor::ConnectionCheck);
    int ok = 1;
    const bool online = platform::IsOnline();
    QString state;
    {
        std::lock_guard l(mutex_);
        state = netState_;
    }
    // Fetched anew under the lock at each use, because a rebuild stores a new pointer when the
    // slot was empty.
    auto con4 = [this] {
        std::lock_guard l(mutex_);
        return CON_4;
    };
    auto rebuildCon4 = [&] {
        ConnectionPtr c = Reconnect(4, con4());
        std::lock_guard l(mutex_);
        CON_4 = c;
    };
    // The connection has just come back (or this is the first check): rebuild.
    if (online && state != QLatin1String("true")) rebuildCon4();
    {
        // Records the network alone, not whether the server answered. With the network up and the
        // server down, the state is "true", and later checks repair the connection through the
        // isOpen test below.
        std::lock_guard l(mutex_);
        netState_ = online ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (!online) ok = 0;
    if (online) {
        // An exception counts as a failed check and goes no further, so the windows are still told
        // the state. When the network has just returned and the rebuild above failed, this is the
        // second try; if CON_4 is still closed after it, the result is 0.
        try {
            if (!con4() || !con4()->isOpen()) rebuildCon4();
            if (!con4()->isOpen()) ok = 0;
        } catch (...) {
            ok = 0;
        }
    }
    applyConnectionState(ok == 1);
    return ok;
}

// The window thread shares CON_4 after a fresh check; another thread gets a new connection of its
// own, because a connection works only on the thread that built it. Null means there is none to be
// had.
ConnectionPtr Database::ConnectionOfThisThread() {
    if (platform::OnWindowThread()) return CheckConnection() == 1 ? CON_4 : nullptr;
    return ConnectionForThread() ? NewConnection() : nullptr;
}

// Takes the state of CON_4 as the sign that the server answers, before a thread spends time on
// opening its own connection. Off the owner's thread this relies on the remembered open flag.
bool Database::ConnectionForThread() const {
    ConnectionPtr c;
    {
        std::lock_guard l(mutex_);
        c = CON_4;
    }
    return c && c->isOpen() && platform::IsOnline();
}

void Database::setConnectionBookkeeping(std::function<ConnectionPtr(int, const ConnectionBuilder&)> wrap) {
    std::lock_guard l(mutex_);
    bookkeeping_ = std::move(wrap);
}

bool Database::hasConnectionBookkeeping() const {
    std::lock_guard l(mutex_);
    return static_cast<bool>(bookkeeping_);
}

// The callbacks are copied under the lock and called after it. A registered bookkeeping function
// receives the builder and supplies the result; without one the builder runs at once. The thread
// that runs the builder owns the new connection.
ConnectionPtr Database::NewConnection() {
    std::function<bool()> run;
    std::function<ConnectionPtr(int, const ConnectionBuilder&)> wrap;
    bool empty;
    {
        std::lock_guard l(mutex_);
        run = canStart_.function();
        wrap = bookkeeping_.function();
        empty = CS4.isEmpty();
    }
    if (run && !run()) return nullptr;
    platform::waitedOnWindowThread(QStringLiteral("a new database connection"));
    const ConnectionBuilder build = [this, empty] {
        // With an empty string the user sees a message, but the caller still receives an object, a
        // closed one, and must check isOpen.
        ConnectionPtr c = create(Target::Main);
        if (empty) platform::ShowError(QStringLiteral("No connection string"));
        return c;
    };
    return wrap ? wrap(3, build) : build();
}

// Follows the same path as NewConnection for the second catalog, but shows no message when the
// connection string is empty.
ConnectionPtr Database::NewConnection6() {
    std::function<bool()> run;
    std::function<ConnectionPtr(int, const ConnectionBuilder&)> wrap;
    {
        std::lock_guard l(mutex_);
        run = canStart_.function();
        wrap = bookkeeping_.function();
    }
    if (run && !run()) return nullptr;
    platform::waitedOnWindowThread(QStringLiteral("a new database connection (second catalog)"));
    const ConnectionBuilder build = [this] { return create(Target::Second); };
    return wrap ? wrap(2, build) : build();
}

// Checks the connection first, which may rebuild it, then runs the statement on CON_4. A missing
// connection is reported by the return value, a failing statement by a DbError from exec, so
// callers have to handle both.
ExecStatus Database::Execute_SQL_4(const QString& sql, const QVariantList& values) {
    if (CheckConnection() == 0) return ExecStatus::NoConnection;
    ConnectionPtr c;
    {
        std::lock_guard l(mutex_);
        c = CON_4;
    }
    Query q(c, sql);
    q.bindAll(values);
    q.exec();
    return ExecStatus::Done;
}

// Every full stop is replaced, so the text must be a plain number without grouping: 12.5 becomes
// 12,5 under a German locale, while 1.234.5 would get two commas.
QString Database::ToReg(const QString& s, const QLocale& locale) {
    QString out = s;
    out.replace(QLatin1Char('.'), locale.decimalPoint());
    return out;
}

QString Database::ToReg(const QString& s) { return ToReg(s, QLocale()); }

void Database::registerWindow(ConnectionWindow window, ConnectionWindowHooks hooks) {
    std::lock_guard l(mutex_);
    *windows_[static_cast<int>(window)] = std::move(hooks);
}

ConnectionWindowHooks Database::windowHooks(ConnectionWindow window) const {
    std::lock_guard l(mutex_);
    return *windows_[static_cast<int>(window)];
}

void Database::clearWindows() {
    std::lock_guard l(mutex_);
    for (auto& w : windows_) *w = ConnectionWindowHooks();
}

// The hooks are copied under the lock and called without it, on the thread that ran the check.
// They are called after every check, changed or not, so a hook must put up with repeats.
void Database::applyConnectionState(bool ok) {
    ConnectionWindowHooks hooks[ConnectionWindowCount];
    {
        std::lock_guard l(mutex_);
        for (int i = 0; i < ConnectionWindowCount; ++i) hooks[i] = *windows_[i];
    }
    for (const auto& h : hooks) {
        if (h.setProblemIconVisible) h.setProblemIconVisible(!ok);
        if (ok && h.enableControls) h.enableControls();
        if (!ok && h.disableControls) h.disableControls();
    }
}

// ---- Held transactions ------------------------------------------------------------

namespace {
// The managers whose held transactions the calling thread holds (one entry
// per open hold).
thread_local std::vector<const Database*> t_holding;
} // namespace

bool Database::transactionHeld() const {
    std::lock_guard l(mutex_);
    return held_ > 0;
}

// Answers for the calling thread alone, from its own list, and so needs no lock; transactionHeld
// answers for all threads.
bool Database::transactionHeldHere() const {
    return std::find(t_holding.begin(), t_holding.end(), this) != t_holding.end();
}

// False means that no transaction is held and the step was not kept, so the caller must run it
// itself. True means it is queued and will run on the thread that ends the last hold. Testing and
// queueing share one lock, so the last hold cannot end between them.
bool Database::keepUntilNoTransactionHeld(std::function<void()> then, HoldClock* clock) {
    std::lock_guard l(mutex_);
    if (held_ == 0) return false;
    afterHolds_.push_back(std::move(then));
    if (clock) *clock = firstHold_;
    return true;
}

// Of overlapping holds the first stores its clock: going from 0 to 1 sets firstHold_, going from 1
// to 2 leaves it. Each call needs a matching holdEnded on the same thread, whose list gets an
// entry here.
void Database::holdTaken(HoldClock clock) {
    t_holding.push_back(this);
    std::lock_guard l(mutex_);
    if (held_++ == 0) firstHold_ = std::move(clock);
}

// Removes one entry from this thread's list, as a thread can have several holds open. Going from 2
// to 1 runs nothing; going from 1 to 0 takes the kept steps out under the lock and runs them in
// order after releasing it, so a step can itself hold or queue again.
void Database::holdEnded() {
    const auto mine = std::find(t_holding.begin(), t_holding.end(), this);
    if (mine != t_holding.end()) t_holding.erase(mine);
    std::vector<std::function<void()>> kept;
    {
        std::lock_guard l(mutex_);
        if (held_ > 0 && --held_ == 0) {
            kept.swap(afterHolds_);
            firstHold_ = HoldClock();
        }
    }
    for (const auto& step : kept) {
        try {
            step();
        } catch (...) {  // a kept step never stops the end of the hold
        }
    }
}

// ---- Waiting for another client's lock ----------------------------------------

namespace {
// A lock wait of the calling thread is running: a statement run meanwhile
// (from the `pass` hook) waits inside the driver.
thread_local bool t_inLockWait = false;
// How long a wait lasts before the busy window is shown: a lock held for a
// moment by another client's short write shows nothing.
constexpr int kBusyWindowAfterMs = 100;
// The pause between two attempts of a waiting statement.
constexpr int kLockRetryMs = 5;
} // namespace

// The wait of one statement (or one begin) for another client's lock on a
// thread that waits through the LockWait hooks.
class LockWaiter {
public:
    // The hooks are copied only on the thread that registered them, and not while that thread is
    // already waiting; otherwise a statement started from a hook would run the same hooks inside
    // themselves.
    explicit LockWaiter(Database* owner) : heldHere_(owner && owner->transactionHeldHere()) {
        if (!owner || t_inLockWait) return;
        std::lock_guard l(owner->mutex_);
        if (owner->lockWaitThread_ == QThread::currentThread())
            hooks_ = LockWait{owner->lockWaitBegan_.function(), owner->lockWaitPass_.function(),
                              owner->lockWaitEnded_.function()};
    }
    // Runs on success, failure and exception alike, so the thread's wait mark is not left behind
    // by the waiter that set it. The ended hook is paired with began: a wait too short to reach
    // began calls neither.
    ~LockWaiter() {
        if (!waiting_) return;
        t_inLockWait = false;
        if (began_ && hooks_ && hooks_->ended) hooks_->ended();
    }
    LockWaiter(const LockWaiter&) = delete;
    LockWaiter& operator=(const LockWaiter&) = delete;

    // Whether the statement leaves its lock waits to this object (also on a
    // thread that holds a held transaction of the manager: it never waits).
    bool active() const { return hooks_.has_value() || heldHere_; }
    // After a failed attempt: when another client holds the lock and the
    // caller waits (nothing of the statement ran), pauses and makes the
    // deadline ready for the next attempt; false when the failure stands.
    bool waitAfter(const QSqlError& e, const StatementDeadline& deadline) {
        // Another attempt needs three things: the wait was left to the caller, the error is a lock
        // held elsewhere, and time remains. Any other failure goes back to the caller at once.
        if (!deadline.callerWaits() || !IsLockBusy(e.nativeErrorCode()) || deadline.expired()) return false;
        // The lock is this thread's own held transaction's: nothing let
        // run meanwhile could end it.
        if (heldHere_) return false;
        step();
        deadline.reinstall();
        return true;
    }

private:
    // One pause between two attempts.
    void step() {
        // The clock starts at the first failed attempt, not when the statement started.
        if (!waiting_) {
            waiting_ = true;
            t_inLockWait = true;
            since_.start();
        }
        // With pauses of 5 ms, a lock that clears after 30 ms calls no hook. Once 100 ms have
        // passed, began is called a single time, and pass then runs before every further pause.
        if (!began_ && since_.elapsed() >= kBusyWindowAfterMs) {
            began_ = true;
            if (hooks_->began) hooks_->began();
        }
        if (began_ && hooks_->pass) hooks_->pass();
        QThread::msleep(kLockRetryMs);
    }

    bool heldHere_ = false;
    std::optional<LockWait> hooks_;
    bool waiting_ = false;
    bool began_ = false;
    QElapsedTimer since_;
};

// ---- Transactions ---------------------------------------------------------------

void BeginTransaction(const ConnectionPtr& c) {
    if (!c) throw DbError(QStringLiteral("No database connection"));
    QSqlDatabase h = c->handle();
    // A closed connection is opened here once, since the first statement of a transaction is the
    // last point where this is harmless; later, Query::exec does not rebuild inside a transaction.
    if (!h.isOpen() && !h.open()) throw DbError(h.lastError().text());
    const QString begin = dialect::BeginStatement(c->driver());
    // An empty text means that the dialect leaves the begin to Qt's own transaction(), which goes
    // without the observer and the lock-wait loop below.
    if (begin.isEmpty()) {
        if (!h.transaction()) throw DbError(h.lastError().text());
        return;
    }
    Database* owner = c->owner();
    if (owner) owner->observe(begin, 1);
    LockWaiter waiter(owner);
    const StatementDeadline deadline(h, owner ? owner->statementTimeoutMs() : 0, waiter.active());
    for (;;) {
        QSqlQuery q(h);
        if (q.exec(begin)) return;
        const QSqlError e = q.lastError();
        if (waiter.waitAfter(e, deadline)) continue;
        // The error counts as timed out when the limit has passed here or the driver itself
        // reported a time-out; WriteFailureText turns either into the busy message.
        throw DbError(e.text(), begin, deadline.expired() || IsTimeoutError(true, e.nativeErrorCode(), e.text()));
    }
}

QString BusyText() { return QStringLiteral("The database is busy. The request was not saved; try again."); }

QString WriteFailureText(const DbError& e, const QString& otherwise) { return e.timedOut() ? BusyText() : otherwise; }

// ---- Bound values -------------------------------------------------------------

// The explicit NULL travels as a value of its own type, so that nothing but
// Null() can produce it; StoredValue turns it into the typed null the
// drivers bind as NULL.
struct ExplicitNull {
    int typeId = QMetaType::QString;
};

QVariant Null(QMetaType type) {
    return QVariant::fromValue(ExplicitNull{type.isValid() ? type.id() : int(QMetaType::QString)});
}

// Looks at the type, not the content: an invalid variant or a null QString is not an explicit
// NULL.
bool IsNull(const QVariant& value) { return value.metaType() == QMetaType::fromType<ExplicitNull>(); }

// An explicit NULL becomes a null variant of its recorded type, which Qt binds as SQL NULL. An
// invalid variant or a null QString would be bound as NULL too, so both are replaced by a string
// value; other values pass unchanged.
QVariant StoredValue(const QVariant& value) {
    if (IsNull(value)) return QVariant(QMetaType(value.value<ExplicitNull>().typeId));
    if (!value.isValid()) return QString(QLatin1String(""));
    // The held string is examined directly because in Qt 6 QVariant::isNull does not look inside a
    // contained QString.
    if (value.metaType() == QMetaType::fromType<QString>() && static_cast<const QString*>(value.constData())->isNull())
        return QString(QLatin1String(""));
    return value;
}

// ---- Query ------------------------------------------------------------------

Query::Query(ConnectionPtr connection) : connection_(std::move(connection)) {}

Query::Query(ConnectionPtr connection, const QString& sql) : connection_(std::move(connection)), sql_(sql) {}

Query::~Query() = default;

// Drops the old result and values and notes the text; the driver sees nothing yet. Preparing is
// left to runOnce, so that the same text and values can be used again on a rebuilt connection.
void Query::prepare(const QString& sql) {
    query_.reset();
    sql_ = sql;
    positional_.clear();
    named_.clear();
}

// Positional values are bound in the order of these calls, so they must follow the order of the
// question marks in the statement.
Query& Query::bind(const QVariant& value) {
    positional_.append(StoredValue(value));
    return *this;
}

Query& Query::bind(const QString& placeholder, const QVariant& value) {
    named_.append({placeholder, StoredValue(value)});
    return *this;
}

Query& Query::bindAll(const QVariantList& values) {
    for (const QVariant& v : values) positional_.append(StoredValue(v));
    return *this;
}

// Makes one attempt, including its waits for a lock. Ordinary failures come back as false with a
// text, so that exec can decide on a retry; on success query_ is left active for reading rows.
bool Query::runOnce(QString* error, int attempt) {
    query_.reset();
    timedOut_ = false;
    if (!connection_) {
        *error = QStringLiteral("No database connection");
        return false;
    }
    QSqlDatabase h = connection_->handle();   // throws for a foreign thread (not retried)
    // After a failed rebuild the connection still knows why it did not open, and that reason tells
    // more than the general text.
    if (!h.isValid() || !h.isOpen()) {
        const QString why = connection_->lastError();
        *error = why.isEmpty() ? QStringLiteral("The database connection is not open") : why;
        return false;
    }
    Database* owner = connection_->owner();
    if (owner) owner->observe(sql_, attempt);
    // The statement's time limit covers preparing (which may wait for a
    // lock as well), running it and waiting for another client's lock.
    LockWaiter waiter(owner);
    const StatementDeadline deadline(h, owner ? owner->statementTimeoutMs() : 0, waiter.active());
    const bool sqlite = connection_->driver() == Driver::Sqlite;
    for (;;) {
        query_ = std::make_unique<QSqlQuery>(h);
        // Rows can be read once, from first to last; in return the driver need not cache the ones
        // already passed.
        query_->setForwardOnly(true);
        // The query object is new in each round, so preparing and binding are repeated too. A
        // failed prepare takes the same way out as a failed run, through lastError below.
        if (query_->prepare(sql_)) {
            deadline.applyTo(*query_);
            for (const QVariant& v : positional_) query_->addBindValue(v);
            for (const auto& [name, v] : named_) query_->bindValue(name, v);
            if (query_->exec()) return true;
        }
        const QSqlError e = query_->lastError();
        // Another client holds the lock and the caller waits: nothing of the
        // statement ran, so it runs again after a pause.
        if (waiter.waitAfter(e, deadline)) continue;
        *error = e.text();
        // exec reads this flag to rule out a retry and passes it on in the DbError.
        timedOut_ = deadline.expired() || IsTimeoutError(sqlite, e.nativeErrorCode(), e.text());
        return false;
    }
}

// Returns when the statement has run and throws DbError otherwise. There are at most two attempts,
// and retries_ tells afterwards whether the second was needed. Because of that retry, a statement
// outside a transaction can be sent to the server twice.
void Query::exec() {
    retries_ = 0;
    // Every statement passes here: one made inside a window's fill, or on the
    // window thread inside a follower's pass or a window read's apply, is
    // kept (platform/fill_reads.h); the connection guard's is not (above).
    // Every statement on the window thread outside a named wait is kept too
    // (platform/named_waits.h).
    const bool inFill = !platform::fillRunning().isEmpty();
    const bool inPass = t_checkingConnection == 0 && !platform::followPassRunning().isEmpty();
    const bool outsideWait = platform::waitWouldBeKept();
    if (inFill || inPass || outsideWait) {
        // The report holds the statement text with its white space collapsed, cut to 120
        // characters; bound values are not part of it.
        const QString what = QStringLiteral("a database statement: ") + sql_.simplified().left(120);
        if (inFill) platform::readInFill(what);
        if (inPass) platform::readInFollowPass(what);
        if (outsideWait) platform::waitedOnWindowThread(what);
    }
    QString error;
    if (runOnce(&error, 1)) return;
    // Retry rule: rebuild the statement's own connection once and run again
    // (not inside a transaction: the transaction fails as a whole; nor after
    // a time-out: a rebuilt connection waits for the same lock).
    query_.reset();
    if (!connection_) throw DbError(error, sql_);
    if (connection_->inTransaction() || timedOut_) throw DbError(error, sql_, timedOut_);
    Database* owner = connection_->owner();
    // The connection is rebuilt in place, so connection_ stays the same object and the second
    // attempt picks up its new handle. The query was dropped beforehand because a live one would
    // still use the Qt connection that is being removed.
    switch (connection_->target()) {
    case Target::Main: owner->Reconnect(4, connection_); break;
    case Target::Second: owner->Reconnect(6, connection_); break;
    case Target::Bootstrap: owner->rebuild(connection_); break;
    }
    retries_ = 1;
    // The second failure is final, and its text replaces that of the first attempt.
    if (!runOnce(&error, 2)) {
        query_.reset();
        throw DbError(error, sql_, timedOut_);
    }
}

// False means the end of the rows, but also that no statement has run or that it was closed.
bool Query::next() { return query_ && query_->next(); }

bool Query::isActive() const { return query_ && query_->isActive(); }

QVariant Query::value(int index) const { return query_ ? query_->value(index) : QVariant(); }

QVariant Query::value(const QString& column) const { return query_ ? query_->value(column) : QVariant(); }

// A database NULL and a missing result both give a null QString.
QString Query::text(int index) const {
    const QVariant v = value(index);
    return v.isNull() ? QString() : v.toString();
}

QString Query::text(const QString& column) const {
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

int Query::columnCount() const { return query_ ? query_->record().count() : 0; }

// -1 stands for "not known": no statement has run, or the driver cannot tell.
int Query::rowsAffected() const { return query_ ? query_->numRowsAffected() : -1; }

QVariant Query::lastInsertId() const { return query_ ? query_->lastInsertId() : QVariant(); }

// Frees the result and whatever the driver holds for it. The text and the bound values stay, so
// exec can run the statement again.
void Query::close() { query_.reset(); }

// Inserts one row and returns its id. Column names and values come from the same list in the same
// order, so the pairs (name, A) and (qty, 3) yield the columns name, qty and the bound values A,
// 3.
qint64 InsertRow(const ConnectionPtr& connection, const QString& table,
                 const QList<QPair<QString, QVariant>>& values) {
    if (!connection) throw DbError(QStringLiteral("No database connection"));
    QStringList columns;
    for (const auto& p : values) columns << p.first;
    const Driver d = connection->driver();
    Query q(connection, dialect::InsertReturningId(d, table, columns));
    for (const auto& p : values) q.bind(p.second);
    q.exec();
    QVariant id;
    // Some dialects return the id as a row of the insert itself, which must be fetched; for the
    // others the driver is asked for the last id.
    if (dialect::InsertYieldsIdRow(connection->driver())) {
        if (q.next()) id = q.value(0);
    } else {
        id = q.lastInsertId();
    }
    bool ok = false;
    const qint64 v = id.toLongLong(&ok);
    // The insert has already run at this point, so this error does not mean that no row was
    // written; inside a transaction the caller can still roll it back.
    if (!ok) throw DbError(QStringLiteral("The new row's id could not be read"), q.sql());
    return v;
}

} // namespace db
