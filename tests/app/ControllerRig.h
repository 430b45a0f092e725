#pragma once

// A controller on fakes: every port is scripted, the companion tool is never found, the session
// directory is a real temporary directory behind a fake watch, and the closed-lid guard runs fake
// sudo, systemctl and pkexec from a temporary directory.

#include "app/ClaudeSessionMonitor.h"
#include "app/Clock.h"
#include "app/Controller.h"
#include "app/LidGuard.h"
#include "app/PowerMonitor.h"
#include "app/Updater.h"
#include "app/UserDefaults.h"
#include "app/VekMonitor.h"
#include "fakes/FakeAppActivator.h"
#include "fakes/FakeDirectoryWatch.h"
#include "fakes/FakeDisplays.h"
#include "fakes/FakeExecutables.h"
#include "fakes/FakeIdleSleepSetting.h"
#include "fakes/FakeLidCommands.h"
#include "fakes/FakePowerSource.h"
#include "fakes/FakeProcessLiveness.h"
#include "fakes/FakeScheduler.h"
#include "fakes/FakeSleepInhibitor.h"
#include "fakes/FakeSystemFacts.h"
#include "fakes/FakeThermalState.h"
#include "platform/SleepAssertion.h"
#include "platform/linux/LinuxCommandProfile.h"
#include "platform/mac/MacCommandProfile.h"
#include "support/WaitFor.h"

#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace tamb::test {

class FakeClock : public Clock {
public:
    Date current{1'800'000'000.0};
    Date now() const override { return current; }
};

struct ControllerRig {
    QTemporaryDir home;
    FakeExecutables tools;

    FakeClock *clock = nullptr;
    FakeRootDomain *rootDomain = nullptr;
    FakeDisplays *displays = nullptr;
    FakeLastInput *lastInput = nullptr;
    FakeThermalState *thermal = nullptr;
    FakeProcessLiveness *liveness = nullptr;
    FakeSystemSleep *systemSleep = nullptr;
    FakePowerSource *powerSource = nullptr;
    FakeIdleSleepSetting *idleSleep = nullptr;
    FakeSleepInhibitor *inhibitor = nullptr;
    FakeScheduler *vekScheduler = nullptr;
    FakeDirectoryWatch *sessionWatch = nullptr;
    // The parts the controller owns, kept in reach of the tests and benchmarks: the interface reaches
    // the controller alone.
    UserDefaults *defaults = nullptr;
    VekMonitor *vek = nullptr;
    SleepAssertion *assertion = nullptr;
    LidGuard *lid = nullptr;
    std::unique_ptr<Controller> controller;

    // linuxUnits: the Linux commands, with the settings read from the unit directories under
    // unitRoot(), as tamb reads the system's, rather than printed by the fake systemctl.
    enum class Commands { linux_, mac, linuxUnits };

    // `settingsText` is what the fake systemctl (or pmset) prints for the sleep settings.
    explicit ControllerRig(const std::string &settingsText = "enabled", Commands commands = Commands::linux_)
    {
        tools.add("sudo", 0);
        tools.addScript("systemctl", "printf '%s\\n' '" + settingsText + "'");
        tools.addScript("pmset", "printf '%s\\n' '" + settingsText + "'");
        tools.add("pkexec", 0);

        ControllerParts parts;
        parts.clock = own(clock);
        parts.rootDomain = own(rootDomain);
        parts.displays = own(displays);
        parts.lastInput = own(lastInput);
        parts.thermal = own(thermal);
        parts.liveness = own(liveness);
        parts.systemSleep = own(systemSleep);
        parts.powerSource = own(powerSource);
        parts.idleSleep = own(idleSleep);
        parts.inhibitor = own(inhibitor);
        parts.defaults = std::make_unique<UserDefaults>(path("config/tamb.conf"));
        defaults = parts.defaults.get();
        parts.power = std::make_unique<PowerMonitor>(*powerSource);

        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(path("")));
        environment.insert(QStringLiteral("TAMB_VEK"), QString::fromStdString(path("no-such-vek")));
        auto scheduler = std::make_unique<FakeScheduler>();
        vekScheduler = scheduler.get();
        parts.vek =
            std::make_unique<VekMonitor>(std::move(scheduler), std::make_unique<FakeAppActivator>(), environment);
        vek = parts.vek.get();

        auto watch = std::make_unique<FakeDirectoryWatch>();
        sessionWatch = watch.get();
        parts.claude = std::make_unique<ClaudeSessionMonitor>(sessionsDirectory(), std::move(watch));
        parts.updater = std::make_unique<Updater>();
        parts.assertion = std::make_unique<SleepAssertion>(*inhibitor);
        assertion = parts.assertion.get();

        std::unique_ptr<LidCommandProfile> profile;
        if (commands == Commands::linux_ || commands == Commands::linuxUnits) {
            LinuxPaths paths = linuxPathsOn(tools, sudoersPath());
            if (commands == Commands::linuxUnits)
                paths.unitRoot = unitRoot();
            profile = std::make_unique<LinuxCommandProfile>(paths);
        } else {
            MacPaths paths;
            paths.sudoersPath = sudoersPath();
            paths.sudoPath = tools.path("sudo");
            paths.pmsetPath = tools.path("pmset");
            paths.osascriptPath = tools.path("pkexec");
            profile = std::make_unique<MacCommandProfile>(paths);
        }
        parts.lid = std::make_unique<LidGuard>(QString::fromStdString(debugDirectory()), std::move(profile), "alice");
        lid = parts.lid.get();
        parts.configPath = configPath();
        parts.debugDirectory = debugDirectory();
        controller = std::make_unique<Controller>(std::move(parts));
    }

    // A closed-lid switch or settings read still running would outlive the test unheard (the guard
    // leaves its children to finish): each is let end first.
    ~ControllerRig()
    {
        waitFor([&] { return !lid->isSwitching() && !lid->isReadingSettings(); });
    }

    std::string path(const std::string &relative) const { return home.path().toStdString() + "/" + relative; }
    std::string configPath() const { return path("config/tamb/config.json"); }
    std::string debugDirectory() const { return path("cache/tamb"); }
    std::string stateFile() const { return debugDirectory() + "/" + DebugFileWriter::stateFileName; }
    std::string eventLogFile() const { return debugDirectory() + "/" + DebugFileWriter::eventLogFileName; }
    std::string sessionsDirectory() const { return path(".claude/sessions"); }
    std::string sudoersPath() const { return path("sudoers.d/tamb"); }
    std::string unitRoot() const { return path("units"); }

    void writeSession(const std::string &name, const std::string &json)
    {
        QDir().mkpath(QString::fromStdString(sessionsDirectory()));
        writeFile(sessionsDirectory() + "/" + name, json);
    }
    void removeSession(const std::string &name)
    {
        QFile::remove(QString::fromStdString(sessionsDirectory() + "/" + name));
    }
    // The directory changed: the monitor rescans and reports a changed list to the controller.
    void sessionsChanged() { sessionWatch->changed(); }

    void installRule()
    {
        QDir().mkpath(QString::fromStdString(path("sudoers.d")));
        writeFile(sudoersPath(), "rule\n");
    }

    // Log messages without their clock prefix.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const std::string &line : controller->log())
            out.push_back(line.substr(9));
        return out;
    }
    bool logged(const std::string &message) const
    {
        const auto all = messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    bool loggedPrefix(const std::string &prefix) const
    {
        const auto all = messages();
        return std::any_of(all.begin(), all.end(), [&](const std::string &m) { return m.rfind(prefix, 0) == 0; });
    }

private:
    template<typename T>
    std::unique_ptr<T> own(T *&raw)
    {
        auto owned = std::make_unique<T>();
        raw = owned.get();
        return owned;
    }
};

} // namespace tamb::test
