#include "LinuxEngine.h"

#include "ClaudeSessionMonitor.h"
#include "Clock.h"
#include "DebugFileWriter.h"
#include "LidGuard.h"
#include "LinuxIdleSleepSetting.h"
#include "PowerMonitor.h"
#include "Scheduler.h"
#include "Updater.h"
#include "UserDefaults.h"
#include "VekMonitor.h"

#include "platform/Paths.h"
#include "platform/SleepAssertion.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/DrmDisplays.h"
#include "platform/linux/InotifyDirectoryWatch.h"
#include "platform/linux/KillProcessLiveness.h"
#include "platform/linux/LinuxCommandProfile.h"
#include "platform/linux/LinuxLastInput.h"
#include "platform/linux/LinuxPowerSource.h"
#include "platform/linux/LinuxRootDomain.h"
#include "platform/linux/LinuxSleepInhibitor.h"
#include "platform/linux/LinuxSystemSleep.h"
#include "platform/linux/SysfsThermalState.h"
#include "platform/linux/SystemBus.h"
#include "platform/linux/X11AppActivator.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>
#include <string>

namespace tamb {

ControllerParts makeLinuxControllerParts(const Paths &paths, const LinuxPaths &lidTools)
{
    // Shared, so that once the system bus daemon restarts, everything tamb asks there is asked on the
    // new connection: logind for the lid, the lid switch's settings, suspending and its inhibitor (the
    // last of the chain; one it granted on the old connection is told lost and asked for again), and
    // UPower; while the bus is away, the lid and the power source are read from the kernel's files. The
    // services on the session bus, the portal and the idle time among them, stay on the connection
    // they were made with.
    const auto systemBus = std::make_shared<SystemBus>(QDBusConnection::systemBus(), SystemBus::systemAddress());
    const QDBusConnection sessionBus = QDBusConnection::sessionBus();
    const QByteArray display = qgetenv("DISPLAY");

    ControllerParts parts;
    parts.clock = std::make_unique<SystemClock>();
    parts.rootDomain = std::make_unique<LinuxRootDomain>(systemBus);
    parts.displays = std::make_unique<DrmDisplays>();
    parts.lastInput = std::make_unique<LinuxLastInput>(sessionBus, display);
    parts.thermal = std::make_unique<SysfsThermalState>();
    parts.liveness = std::make_unique<KillProcessLiveness>();
    parts.systemSleep = std::make_unique<LinuxSystemSleep>(systemBus);
    parts.powerSource = std::make_unique<LinuxPowerSource>(systemBus);
    parts.idleSleep = std::make_unique<LinuxIdleSleepSetting>(sessionBus, systemBus);
    parts.inhibitor = makeLinuxSleepInhibitor(sessionBus, systemBus);
    parts.defaults = std::make_unique<UserDefaults>(paths.settingsFile());
    parts.power = std::make_unique<PowerMonitor>(*parts.powerSource);
    parts.vek = std::make_unique<VekMonitor>(std::make_unique<QtScheduler>(),
                                             std::make_unique<X11AppActivator>(display.toStdString()));
    parts.claude = std::make_unique<ClaudeSessionMonitor>(paths.claudeSessionsDirectory(),
                                                          std::make_unique<InotifyDirectoryWatch>());
    parts.updater = std::make_unique<Updater>();
    parts.assertion = std::make_unique<SleepAssertion>(*parts.inhibitor);
    parts.lid = std::make_unique<LidGuard>(QString::fromStdString(paths.debugDirectory()),
                                           std::make_unique<LinuxCommandProfile>(lidTools), paths.loginName());
    parts.configPath = paths.configFile();
    parts.debugDirectory = paths.debugDirectory();
    return parts;
}

void removeStaleTemporaries(const Paths &paths)
{
    // A write takes a moment: a temporary file this old was left by a writer that is gone.
    constexpr std::chrono::seconds age{60};
    for (const std::string &file : {paths.configFile(), paths.settingsFile(), paths.autostartEntry()})
        removeStaleTemporaries(file, age);
    for (const char *name :
         {DebugFileWriter::stateFileName, DebugFileWriter::eventLogFileName, LidGuard::markerFileName})
        removeStaleTemporaries(paths.debugDirectory() + "/" + name, age, FileAccess::ownerOnly);
}

} // namespace tamb
