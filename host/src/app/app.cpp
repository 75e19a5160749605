#include "app/app.h"

#include "app/clock.h"
#include "app/commands.h"
#include "app/events.h"
#include "app/host_channel.h"
#include "app/managed_state.h"
#include "app/page_scheme.h"
#include "platform/app_dirs.h"
#include "platform/package_installer.h"
#include "platform/port_changes.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "app/popout_commands.h"
#include "remote/remote_commands.h"
#include "serial/port_watcher.h"
#include "serial/serial_commands.h"
#include "serial/serial_ports.h"
#include "app/web_profile.h"
#include "app/windows.h"
#include "files/dialogs.h"
#include "files/files_commands.h"
#include "output/ola_commands.h"
#include "system/app_icon.h"
#include "system/system_commands.h"
#include "system/window_keeper.h"
#include "update/updater.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineProfile>

#include <cstdio>
#include <memory>

namespace rv {

namespace {

// Long enough for re-applied page settings to reach the web engine (they go
// out on a zero-time timer).
constexpr int kPopoutShowDelayMs = 50;

// Long enough for the page to say that the app restarts before it goes.
constexpr int kRestartDelayMs = 1500;

// Keep the page's timers and drawing at full rate while the window is
// minimised, hidden in the tray or covered, so scenes, the link to the rig
// and the remote keep running. And have the page's local store (the whole
// rig, the scenes and the live look) reach the disk within a second of each
// change: by default the web engine waits at least 5 s and then, while the
// page keeps writing, holds to about one write a minute, so a crash lost up
// to a minute of work. Chromium reads these once, from this variable, when
// the web engine starts.
void addBrowserArguments() {
  static const QByteArray kArguments[] = {
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      "--enable-aggressive-domstorage-flushing",
  };
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const QList<QByteArray> present = flags.split(' ');
  for (const QByteArray& argument : kArguments) {
    if (present.contains(argument)) continue;
    if (!flags.isEmpty()) flags += ' ';
    flags += argument;
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

int fatalStop(const QString& message) {
  std::fprintf(stderr, "%s\n", qPrintable(message));
  return 1;
}

// The updater, when the program is configured with an update endpoint. A
// setting that cannot be used leaves the updater out: updates then stay off
// rather than come from an address or key nobody chose.
std::unique_ptr<Updater> makeUpdater() {
  const QString programDir = QCoreApplication::applicationDirPath();
  platform::cleanUpAfterUpdate(programDir);
  const auto config = updateConfigFrom(QProcessEnvironment::systemEnvironment(), QCoreApplication::applicationVersion());
  if (!config.isOk()) {
    std::fprintf(stderr, "updates are off: %s\n", qPrintable(config.error()));
    return nullptr;
  }
  if (!config.value()) return nullptr;
  return std::make_unique<Updater>(*config.value(), platform::makePackageInstaller(programDir));
}

// Everything that lives from set-up to the end, in the order it is made; it
// is taken down in the reverse order by shutDown().
class Host : public QObject {
 public:
  explicit Host(Updater* updater)
      : updater_(updater), commands_(workers_), state_(events_), portFolder_(virtualPortFolder()) {
    if (updater_) {
      connect(updater_, &Updater::restartRequested, this, [this](const QString& program) {
        restartWith_ = program;
        QTimer::singleShot(kRestartDelayMs, this, [this] { closeMainWindow(); });
      });
    }
  }

  // The program to start once this one has ended, when an update asked for it.
  const QString& restartWith() const { return restartWith_; }

  // The command table: each area adds its own commands.
  void registerCommands() {
    registerSerialCommands(commands_, state_.serial, portFolder_);
    registerClockCommands(commands_, state_.clock);
    registerPopoutCommands(commands_);
    registerRemoteCommands(commands_, state_.remote);
    registerFilesCommands(commands_, dialogs_);
    registerSystemCommands(commands_, state_.system);
    registerOlaCommands(commands_, state_.ola);
  }

  // Set-up on the window thread, before the event loop runs: the main
  // window, the system settings, the window's placement, showing it, the
  // beat thread, then the port watcher. Empty when it went well, else the
  // text of the fatal stop.
  QString setUp() {
    const auto config = findWindowConfig(QStringLiteral("main"));
    if (!config) return QStringLiteral("the program carries no window labelled main");

    profile_.reset(makeWebProfile());
    mainWindow_ = std::make_unique<MainWindow>(*config, *profile_);
    QWebEnginePage& page = mainWindow_->page();
    attachPageInterface(page, config->label, commands_, events_, updater_);
    bindPortsToPage(page, config->label);
    // A reload replaces the page's document; a refused navigation (a web link
    // sent to the browser) keeps it, and its ports with it.
    connect(&mainWindow_->page(), &AppPage::navigationAccepted, this,
            [this, label = config->label] { state_.serial.closeOwnedBy(label); });
    mainWindow_->page().openWindow = [this] { return openPopout(); };
    connect(mainWindow_.get(), &MainWindow::closed, this, [] {
      closePopouts();
      QCoreApplication::quit();
    });
    dialogs_.setParentWindow(mainWindow_.get());
    connect(&page, &QWebEnginePage::renderProcessTerminated, this,
            [](QWebEnginePage::RenderProcessTerminationStatus, int code) {
              std::fprintf(stderr, "the page's renderer process ended abnormally (exit code %d)\n", code);
            });
    page.load(pageFileUrl(config->entry));
    // A new version on trial after an update is kept once its page is up.
    connect(&page, &QWebEnginePage::loadFinished, this, [](bool ok) {
      if (ok) platform::noteReachedPage(QCoreApplication::applicationDirPath(), QCoreApplication::applicationVersion());
    });

    const auto settingsFolder = platform::settingsDir();
    if (!settingsFolder.isOk()) std::fprintf(stderr, "no settings folder: %s\n", qPrintable(settingsFolder.error()));
    state_.system.load(settingsFolder.isOk() ? std::optional(settingsFolder.value()) : std::nullopt);

    keeper_ = std::make_unique<WindowKeeper>(*mainWindow_, state_.system);
    connect(keeper_.get(), &WindowKeeper::quitRequested, this, [] {
      closePopouts();
      QCoreApplication::exit(0);
    });
    keeper_->restore();
    mainWindow_->show();
    mainWindow_->activateWindow();

    if (!state_.clock.start(clockTickSender(events_))) return QStringLiteral("could not start the beat thread");

    auto changes = platform::watchPortChanges(portFolder_);
    if (!changes.isOk()) {
      std::fprintf(stderr, "ports plugged in and out are noticed only within a second (%s)\n",
                   qPrintable(changes.error()));
    }
    portWatcher_ = std::make_unique<PortWatcher>(systemPortLister(portFolder_), portListSender(events_),
                                                 changes.isOk() ? std::move(changes.value()) : nullptr);
    // Without it ports still open and close; only plugging in and out goes
    // unnoticed, so the program carries on.
    if (!portWatcher_->start()) std::fprintf(stderr, "could not start the port watcher\n");
    return {};
  }

  void bringBack() {
    if (keeper_) keeper_->bringBack();
  }

  // Quitting by signal takes the same road as closing the main window.
  void closeMainWindow() {
    if (mainWindow_) mainWindow_->close();
  }

  void shutDown() {
    // Phones go first, while the page is still there to hear what they let
    // go of.
    state_.remote.stop();
    portWatcher_.reset();
    state_.clock.stop();
    closePopouts();
    keeper_.reset();
    mainWindow_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Commands still running get a moment to end; their answers go nowhere.
    workers_.waitForDone(3000);
    state_.serial.closeAll();
    // Deleting the profile after its pages writes out the page's local store.
    profile_.reset();
  }

 private:
  // The page's window.open: a new pop-out window whose page becomes the
  // opened window. It stays hidden until the web engine has given the
  // adopted page its preferences: Qt 6.4 adopts a script-opened page without
  // them and crashes at its first non-empty paint. Loading the page before
  // adoption fills its settings; re-applying one after adoption pushes them
  // to the adopted page.
  QWebEnginePage* openPopout() {
    const QString label = nextPopoutLabel();
    auto* window = new PopoutWindow(label, *profile_);
    QWebEnginePage& page = window->page();
    attachPageInterface(page, label, commands_, events_);
    bindPortsToPage(page, label);
    connect(&page, &QWebEnginePage::geometryChangeRequested, window, [window](const QRect& geometry) {
      if (geometry.width() > 0 && geometry.height() > 0) window->resize(geometry.size());
      if (geometry.x() != 0 || geometry.y() != 0) window->move(geometry.topLeft());
    });
    page.load(QUrl(QStringLiteral("about:blank")));
    QTimer::singleShot(0, window, [window, label] {
      window->page().settings()->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, true);
      installPageInterfaceNow(window->page(), label);
      QTimer::singleShot(kPopoutShowDelayMs, window, [window] {
        window->show();
        window->activateWindow();
      });
    });
    return &page;
  }

  // A port belongs to the page that opened it: when the page goes, its ports
  // close, so the next page finds them free instead of held by nobody.
  void bindPortsToPage(QWebEnginePage& page, const QString& label) {
    connect(&page, &QObject::destroyed, this, [this, label] { state_.serial.closeOwnedBy(label); });
  }

  Updater* const updater_;
  QString restartWith_;
  EventBus events_;
  NativeDialogs dialogs_;
  QThreadPool workers_;
  CommandTable commands_;
  ManagedState state_;
  const QString portFolder_;
  std::unique_ptr<PortWatcher> portWatcher_;
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<WindowKeeper> keeper_;
};

}  // namespace

namespace {

// The program from start to its orderly end; the program to start in its
// place is left in restartWith when an update asked for that.
int runHost(int argc, char** argv, const char* version, QString& restartWith) {
  addBrowserArguments();
  registerPageScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("ravelle-dmx"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(version));
  QApplication::setWindowIcon(appIcon());
  // The end of the main window ends the program, whatever else is open.
  QApplication::setQuitOnLastWindowClosed(false);

  // 1. The single-instance guard, before anything else.
  std::unique_ptr<platform::SingleInstance> guard;
  const auto runtime = platform::runtimeDir();
  if (runtime.isOk()) {
    guard = std::make_unique<platform::SingleInstance>(runtime.value());
    const auto role = guard->claim();
    if (!role.isOk()) {
      std::fprintf(stderr, "single-instance guard: %s\n", qPrintable(role.error()));
      guard.reset();
    } else if (role.value() == platform::SingleInstance::Role::Secondary) {
      if (!guard->askPrimaryToShow()) {
        std::fprintf(stderr, "Ravelle DMX is already running, but its window could not be brought back\n");
      }
      return 0;
    }
  } else {
    std::fprintf(stderr, "single-instance guard: %s\n", qPrintable(runtime.error()));
  }

  // 2. The updater.
  const std::unique_ptr<Updater> updater = makeUpdater();
  // 3-4. The dialog service, the managed state and the command table.
  Host host(updater.get());
  host.registerCommands();
  if (guard) QObject::connect(guard.get(), &platform::SingleInstance::showRequested, &host, [&host] { host.bringBack(); });
  platform::QuitSignals quitSignals;
  if (quitSignals.install()) {
    QObject::connect(&quitSignals, &platform::QuitSignals::quitRequested, &host, [&host] { host.closeMainWindow(); });
  }

  // 5. Set-up on the window thread.
  const QString problem = host.setUp();
  if (!problem.isEmpty()) {
    host.shutDown();
    return fatalStop(problem);
  }

  // 6. The event loop.
  const int rc = QApplication::exec();
  host.shutDown();
  if (rc != 0) return fatalStop(QStringLiteral("error while running the desktop app"));
  restartWith = host.restartWith();
  return 0;
}

}  // namespace

int runApp(int argc, char** argv, const char* version) {
  QString restartWith;
  const int rc = runHost(argc, argv, version, restartWith);
  if (rc != 0 || restartWith.isEmpty()) return rc;
  // Everything of this run has ended (the page's store written, ports
  // closed, the single-instance guard let go): the new version starts in
  // this process's place.
  return fatalStop(platform::restartInto(restartWith));
}

}  // namespace rv
