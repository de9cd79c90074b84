#include "shell/login_window.h"
#include "platform/named_waits.h"
#include "core/connection_alert_window.h"

#include "core/activity_log.h"
#include "core/database.h"
#include "core/forced_update.h"
#include "core/settings.h"
#include "platform/config.h"
#include "platform/program_icon.h"
#include "platform/seams.h"
#include "platform/start_phases.h"
#include "platform/tray.h"
#include "platform/version.h"
#include "shell/account_settings_window.h"
#include "shell/login_window_cards.h"
#include "shell/splash_window.h"
#include "shell/tasks_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString kMaintenanceText = QStringLiteral("System maintenance. Try again later");
const QString kAttemptsText =
    QStringLiteral("Suspicious activity detected, try again later. Can not continue. Internal code WYL7");
const QString kShuttingDown = QStringLiteral("Quillmont is shutting down");
}

TForm1::TForm1(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form1"), parent), S(state), Db(database) {
    setWindowTitle(caption());
    setClientSize(440, 607);
    body()->setStyleSheet(QStringLiteral("background-color: black;"));

    auto* layout = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Quillmont"), body());
    title->setObjectName(QStringLiteral("Label1"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20pt;"));
    layout->addStretch();
    layout->addWidget(title);
    Login = new TLoginCards(*this);
    layout->addWidget(Login);

    MaintenanceLabel = new QLabel(kMaintenanceText, body());
    MaintenanceLabel->setObjectName(QStringLiteral("Label30"));
    MaintenanceLabel->setAlignment(Qt::AlignCenter);
    MaintenanceLabel->setStyleSheet(QStringLiteral("color: #ff5b5b;"));
    MaintenanceLabel->hide();
    layout->addWidget(MaintenanceLabel);
    layout->addStretch();

    Label16 = new platform::ClickLabel(QStringLiteral("Label16"), kShuttingDown, body());
    Label16->setAlignment(Qt::AlignCenter);
    Label16->hide();
    Tasks = std::make_unique<TForm21>();
    // Shown even where the desktop has no tray yet: Qt puts it there once
    // one starts.
    TrayIcon1 = new QSystemTrayIcon(platform::programIcon(), this);
    TrayIcon1->setToolTip(QStringLiteral("Quillmont"));
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this] { TrayIcon1Click(); });
    TrayIcon1->show();
    platform::watchProgramWindows();
    connect(Label16, &platform::ClickLabel::clicked, this, [this] {
        Tasks->show();
        Tasks->raise();
    });
    layout->addWidget(Label16);

    Label29 = new QLabel(platform::RunningVersion(), body());
    Label29->setObjectName(QStringLiteral("Label29"));
    Label29->setAlignment(Qt::AlignRight);
    Label29->setStyleSheet(QStringLiteral("color: gray;"));
    setDraggable(Label29);
    layout->addWidget(Label29);
}

TForm1::~TForm1() {
    platform::setActivityLogger({});
    RefreshTimers.Stop();
}

TForm1* TForm1::instance() { return platform::forms().get<TForm1>(); }

StartStatus TForm1::FormCreate() {
    NewVersionMark = false;
    const platform::Registry reg = registry();
    const StartStatus status = beginRun(S, Db, reg);
    CloseIt = status != StartStatus::Ready;
    if (status != StartStatus::Ready) return status;
    Fmt2 = QLocale::system();
    // The settings were read just now; a time-zone difference they could
    // not read is said once, here.
    if (const QString notice = settings::timeZoneNotice(*S.Options.snapshot()); !notice.isEmpty())
        platform::ShowInfo(notice);
    placeFromRegistry();
    // Every window's sentences go to the activity log from now on.
    platform::setActivityLogger([env = workers::WorkerEnv{&S, &Db}](const QString& sentence) {
        activity::InsertLog(sentence, env);
    });
    return status;
}

ShowStatus TForm1::FormShow(Showing showing) {
    // The first showing's end: the start builds the windows it did not need
    // after it (app/program.h), and it is a phase of the start.
    struct FirstShowingEnd {
        TForm1* window;
        ~FirstShowingEnd() {
            if (!window) return;
            platform::startPhaseReached("first showing done");
            emit window->firstShowingDone();
        }
    } const firstShowingEnd{std::exchange(showedOnce_, true) ? nullptr : this};
    const platform::NamedWait wait(platform::WaitFor::Session);
    SetTrayHint(QStringLiteral("Quillmont"));
    if (auto* settingsWindow = platform::forms().get<TForm7>(); settingsWindow && settingsWindow->Frame321)
        settingsWindow->Frame321->Label9->setText(Label29->text());
    pp.clear();
    psw.clear();
    const platform::Registry reg = registry();
    const ShowStatus status = prepareShow(S, Db, reg);
    StartConnectionMonitor();
    // Version check: a forced new version ends the run here (its verified
    // setup starts at the exit); so does a failed download of it.
    if (status != ShowStatus::TooManyAttempts) {
        if (const auto forced = CheckNewVersion()) {
            if (forced->status == update::UpdateStatus::Failed) {
                showMinimized();
                close();
            }
            return status;
        }
    }
    switch (status) {
    case ShowStatus::TooManyAttempts:
        platform::ShowInfo(kAttemptsText);
        showMinimized();
        close();
        break;
    case ShowStatus::Maintenance:
        MaintenanceLabel->show();
        platform::ShowInfo(kMaintenanceText);
        break;
    case ShowStatus::Ready:
        MaintenanceLabel->hide();
        // Once per run; only while the maintenance switch is off.
        if (!RefreshTimers.started() && RefreshTimers.Start(Caches, workers::WorkerEnv{&S, &Db}))
            platform::startPhaseReached("workers started");
        break;
    }
    if (Login) {
        if (showing == Showing::Return) Login->ResumeShowing(status);
        else Login->PrepareShowing(status);
    }
    return status;
}

void TForm1::ReturnToLoginWindow() {
    // The showing event comes within show(): only a window that was hidden
    // shows again, and no later showing is taken for a return.
    returning_ = !isVisible();
    show();
    returning_ = false;
    if (Login) Login->ResumeLoginWindow();
}

void TForm1::TrayIcon1Click() {
    if (auto* splash = platform::forms().get<TForm154>()) splash->priznak = QStringLiteral("1");
    // Restore the application: the windows hidden to the tray come back as
    // they were (platform/tray.h).
    platform::restoreFromTray();
}

void TForm1::SetTrayHint(const QString& hint) {
    if (TrayIcon1) TrayIcon1->setToolTip(hint);
}

void TForm1::StartConnectionMonitor() {
    if (Timer3) return;  // once per run
    Monitor = std::make_unique<db::ConnectionMonitor>(Db);
    // The alert window may be built after the first showing: each pass
    // writes into it once it exists (its opener is set where it is built).
    Monitor->showStatus = [](const QString& localLine, const QString& serverLine) {
        if (auto* alert = platform::forms().get<TForm54>()) alert->setStatus(localLine, serverLine);
    };
    Monitor->loginWindowActive = [this] { return Login && Login->LoginWindowActive(); };
    Monitor->setLoginControlsVisible = [this](bool ok) {
        if (Login) Login->SetLoginControlsVisible(ok);
    };
    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, [this] { Monitor->tick(); });
    Timer3->start();
}

std::optional<update::UpdateOutcome> TForm1::CheckNewVersion() {
    update::UpdateHooks hooks;
    hooks.closeProgram = [this] {
        showMinimized();
        close();
    };
    const auto outcome = update::CheckNewVersion(*S.Options.snapshot(), platform::RunningVersion(),
                                                 update::UpdateSettings::fromConfig(platform::Config::current()), hooks);
    if (outcome && outcome->newVersionMark) NewVersionMark = true;
    return outcome;
}

void TForm1::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    if (!shownOnce_) {
        shownOnce_ = true;
        platform::startPhaseReached("main window shown");
    }
    const Showing showing = std::exchange(returning_, false) ? Showing::Return : Showing::Fresh;
    if (CloseIt) {
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // After the window has painted, so its message boxes have an owner on screen.
    QTimer::singleShot(0, this, [this, showing] { FormShow(showing); });
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (closing_) {
        e->ignore();
        return;
    }
    closing_ = true;
    Label16->setText(kShuttingDown);
    Label16->setEnabled(false);
    Label16->show();
    // From now on no worker starts and looping workers end at their next
    // sleep. Wait, letting window messages run, until the running ones have
    // ended, at most the database time-out (then the process ends anyway):
    // the program's end is a named wait.
    const platform::NamedWait wait(platform::WaitFor::Session);
    S.setCanStart(false);
    const int limitMs = qMax(1, S.Options.snapshot()->DBTimeout) * 1000;
    QElapsedTimer waited;
    waited.start();
    while (S.PocetVlaken.load() > 0 && waited.elapsed() < limitMs) {
        const ShutdownView view = shutdownView(S);
        Tasks->setLines(view.lines);
        Label16->setEnabled(view.listed);
        Label16->setText(view.status);
        platform::RunEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    storePosition();
    Tasks->close();
    if (auto* splash = platform::forms().get<TForm154>()) splash->close();
    platform::WindowBase::closeEvent(e);
    closing_ = false;
    if (e->isAccepted()) platform::EndProgram(0);
}

void TForm1::placeFromRegistry() {
    const platform::Registry reg = registry();
    const int left = reg.RegReadInt(QStringLiteral("Left"));
    const int top = reg.RegReadInt(QStringLiteral("Top"));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.append(s->availableGeometry());
    const QSize size = platform::visibleGeometry(this).size();
    platform::moveVisibleTo(this, platform::storedOrCentred(left, top, size, screen->availableGeometry(), screens));
}

void TForm1::storePosition() {
    const platform::Registry reg = registry();
    const QRect r = platform::visibleGeometry(this);
    reg.RegWriteInt(QStringLiteral("Left"), r.left());
    reg.RegWriteInt(QStringLiteral("Top"), r.top());
}
