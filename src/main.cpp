// tamb: keeps the machine awake while AI coding agents work or wait for their user.

#include "app/Controller.h"
#include "app/LinuxEngine.h"
#include "app/Scheduler.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "platform/Paths.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/DesktopLauncher.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/MallocTuning.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "ui/settings/AppWindow.h"
#include "ui/settings/InstalledExecutable.h"
#include "ui/settings/SettingsRules.h"
#include "ui/settings/SettingsView.h"
#include "ui/tools/PanelCycle.h"
#include "ui/tools/Preview.h"
#include "ui/tools/Snapshot.h"
#include "ui/tray/PlatformChoice.h"
#include "ui/tray/StatusItemController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// The minutes of TAMB_SNAPSHOT_HOLD, when the whole text reads as a number.
std::optional<double> snapshotHoldMinutes()
{
    const QByteArray value = qgetenv("TAMB_SNAPSHOT_HOLD");
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double minutes = QString::fromUtf8(value).toDouble(&ok);
    // An endless or undefined hold time is not a number of minutes.
    if (!ok || !std::isfinite(minutes * 60.0))
        return std::nullopt;
    return minutes;
}

// Qt can show widgets when a display is named, or when a platform (offscreen, for images) is given.
bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The interface needs a QApplication whose platform starts; without one tamb is the engine alone,
// and says why once.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[], bool &withInterface)
{
    withInterface = false;
    if (!displayAvailable()) {
        std::fputs("tamb: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); running without the "
                   "interface\n",
                   stderr);
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    if (const std::optional<QString> platform = tamb::preferredPlatform(QProcessEnvironment::systemEnvironment()))
        qputenv("QT_QPA_PLATFORM", platform->toUtf8());
    if (const std::optional<std::string> reason = tamb::interfaceCannotStart(argc, argv)) {
        std::fprintf(stderr, "tamb: the interface can't start (%s); running without the interface\n", reason->c_str());
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    withInterface = true;
    auto app = std::make_unique<QApplication>(argc, argv);
    // tamb lives in the tray: closing a window (or an offscreen snapshot's panel) never quits it.
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
}

// The closed-lid guard's tools. The fault tests build this program a second time with
// TAMB_TEST_LID_TOOLS, to run it against stand-ins of sudo and systemctl in a directory that the
// environment names; tamb itself always uses the system's own.
tamb::LinuxPaths lidTools()
{
#ifdef TAMB_TEST_LID_TOOLS
    const std::string dir = qEnvironmentVariable("TAMB_TEST_LID_TOOLS").toStdString();
    tamb::LinuxPaths paths;
    paths.sudoersPath = dir + "/sudoers.d/tamb";
    paths.sudoPath = dir + "/sudo";
    paths.systemctlPath = dir + "/systemctl";
    paths.pkexecPath = dir + "/pkexec";
    // The settings too come from the stand-in systemctl, not from the system's unit directories.
    paths.unitRoot.clear();
    return paths;
#else
    return {};
#endif
}

// The desktop's ports, made once for the process: the XDG autostart entry of the running
// executable, the desktop's opener and the power settings of the desktop in use.
tamb::SettingsPorts &desktopSettingsPorts()
{
    static tamb::XdgAutostartLoginItem loginItem(tamb::Paths().autostartEntry(),
                                                 tamb::launchExecutable().toStdString());
    static tamb::DesktopUrlOpener opener;
    static tamb::DesktopLauncher launcher;
    static tamb::SettingsPorts ports = [] {
        QStringList power;
        for (const std::string &word : tamb::powerSettingsCommand(qgetenv("XDG_CURRENT_DESKTOP").toStdString()))
            power << QString::fromStdString(word);
        return tamb::SettingsPorts{loginItem, opener, launcher, power};
    }();
    return ports;
}

} // namespace

int main(int argc, char *argv[])
{
    tamb::tuneAllocatorForRepeatedPasses();
    bool withInterface = false;
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv, withInterface);
    QCoreApplication::setOrganizationName(QStringLiteral("tamb"));
    QCoreApplication::setApplicationName(QStringLiteral("tamb"));

    const tamb::Paths paths;
    // Best effort: tamb runs without its debug files where the cache can't be written. Private: the
    // files name the user's sessions and working directories.
    tamb::makePrivateDirectory(paths.debugDirectory());
    // Most often the same directory; otherwise the lock there keeps out a tamb of another environment.
    const std::string accountCache = paths.accountCacheDirectory();
    if (!accountCache.empty() && accountCache != paths.debugDirectory())
        tamb::makePrivateDirectory(accountCache);
    const tamb::SingleInstance instance(
        tamb::singleInstanceLockPaths(paths.runtimeDirectory(), paths.debugDirectory(), accountCache));
    if (instance.heldElsewhere()) {
        std::fputs("tamb is already running\n", stderr);
        return 1;
    }
    // Keeping the machine awake matters more than keeping a second tamb out.
    if (!instance.acquired())
        std::fprintf(stderr, "tamb: %s; running without the single-instance lock\n", instance.error().c_str());
    tamb::removeStaleTemporaries(paths);

    tamb::Controller controller(tamb::makeLinuxControllerParts(paths, lidTools()));
    tamb::TerminationSignals termination;
    QObject::connect(&termination, &tamb::TerminationSignals::terminationRequested, app.get(), &QCoreApplication::quit);

    // Preview mode: the settings window and the images, and nothing of the engine started.
    if (qEnvironmentVariableIsSet("TAMB_PREVIEW")) {
        if (!withInterface) {
            std::fputs("tamb: TAMB_PREVIEW needs a display or QT_QPA_PLATFORM=offscreen\n", stderr);
            return 1;
        }
        const std::unique_ptr<tamb::AppWindow> preview =
            tamb::runPreview(controller, desktopSettingsPorts(), qEnvironmentVariable("TAMB_PREVIEW"));
        app->exec();
        controller.stop();
        return 0;
    }

    // The status item comes after the engine's first evaluation, so the icon starts in its mood.
    controller.start();
    std::unique_ptr<tamb::StatusItemController> statusItem;
    if (withInterface)
        statusItem = std::make_unique<tamb::StatusItemController>(controller, desktopSettingsPorts());

    tamb::QtScheduler scheduler;
    if (qEnvironmentVariableIsSet("TAMB_DEBUG_PANEL_CYCLE")) {
        if (statusItem)
            tamb::debugPanelCycle(*statusItem, controller, scheduler);
        else
            std::fputs("tamb: TAMB_DEBUG_PANEL_CYCLE needs a display; no panel to cycle\n", stderr);
    }

    if (const std::optional<double> minutes = snapshotHoldMinutes())
        controller.holdManually(*minutes * 60.0);

    if (qEnvironmentVariableIsSet("TAMB_SNAPSHOT")) {
        const QString path = qEnvironmentVariable("TAMB_SNAPSHOT");
        if (withInterface) {
            // Precise: a coarse timer may fire up to a twentieth early, before the 4 s are up.
            QTimer::singleShot(4000, Qt::PreciseTimer, &controller,
                               [&controller, path] { tamb::renderSnapshot(controller, path); });
        } else {
            std::fputs("tamb: TAMB_SNAPSHOT needs a display or QT_QPA_PLATFORM=offscreen; no images written\n", stderr);
        }
    }

    app->exec();
    statusItem.reset();
    controller.stop();
    return 0;
}
