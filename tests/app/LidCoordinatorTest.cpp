#include "app/LidCoordinator.h"
#include "app/LidGuard.h"
#include "app/UserDefaults.h"
#include "fakes/FakeDisplays.h"
#include "fakes/FakeExecutables.h"
#include "fakes/FakeIdleSleepSetting.h"
#include "fakes/FakeLidCommands.h"
#include "fakes/FakeSystemFacts.h"
#include "platform/linux/LinuxCommandProfile.h"
#include "support/WaitFor.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tamb;
using tamb::test::FakeExecutables;
using tamb::test::waitFor;
using tamb::test::writeFile;
using Events = std::vector<std::string>;

namespace {

// A coordinator on a guard whose sudo, systemctl and pkexec are fakes that succeed; every report
// it gives its owner goes into one list, in the order it came.
struct Rig {
    Rig()
    {
        for (const char *tool : {"sudo", "systemctl", "pkexec"})
            fakes.add(tool);
        guard = std::make_unique<LidGuard>(QString::fromStdString(fakes.path("cache")),
                                           std::make_unique<LinuxCommandProfile>(test::linuxPathsOn(fakes, sudoers())),
                                           "alice");
        defaults = std::make_unique<UserDefaults>(fakes.path("tamb.conf"));
        lid = std::make_unique<LidCoordinator>(*guard, rootDomain, displays, systemSleep, idleSleep, *defaults);
        lid->onLog = [this](const std::string &line) { events.push_back(line); };
        lid->evaluate = [this] { events.push_back("pass"); };
        QObject::connect(lid.get(), &LidCoordinator::modeEnabledChanged,
                         [this] { events.push_back(std::string("mode ") + (lid->isModeEnabled() ? "on" : "off")); });
        QObject::connect(lid.get(), &LidCoordinator::installedChanged, [this] {
            events.push_back(std::string("installed ") + (lid->isInstalled() ? "true" : "false"));
        });
        lid->start();
    }
    ~Rig()
    {
        waitFor([this] { return !guard->isSwitching() && !guard->isPrivilegedRunning(); });
    }

    std::string sudoers() const { return fakes.path("sudoers.d/tamb"); }
    void installRule()
    {
        QDir().mkpath(QString::fromStdString(fakes.path("sudoers.d")));
        writeFile(sudoers(), "rule\n");
    }
    // Runs a request that ends with `done`, and gives what was reported from the call until then.
    template<typename Request>
    Events reportsOf(Request request)
    {
        events.clear();
        request([this] { events.push_back("done"); });
        EXPECT_TRUE(waitFor([this] { return !events.empty() && events.back() == "done"; }));
        return events;
    }

    FakeExecutables fakes;
    FakeRootDomain rootDomain;
    FakeDisplays displays;
    FakeSystemSleep systemSleep;
    FakeIdleSleepSetting idleSleep;
    std::unique_ptr<LidGuard> guard;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LidCoordinator> lid;
    Events events;
};

} // namespace

// The setup switches the mode on, stored, before the pass that follows it; the caller hears last.
TEST(LidCoordinator, SetupTurnsTheModeOnThenPassesThenEnds)
{
    Rig rig;
    EXPECT_FALSE(rig.lid->mayArm());
    const Events reports = rig.reportsOf([&](auto done) { rig.lid->install(done); });
    EXPECT_EQ(reports,
              (Events{"lid: installing sudoers rule", "lid: install succeeded", "mode on", "stay awake when closed: on",
                      "pass", "done"}));
    EXPECT_TRUE(UserDefaults(rig.fakes.path("tamb.conf")).boolValue(LidCoordinator::lidClosedModeKey));
    // The rule is seen by the pass that looks for it, once.
    EXPECT_FALSE(rig.lid->mayArm());
    rig.installRule();
    rig.events.clear();
    rig.lid->refreshInstalled();
    rig.lid->refreshInstalled();
    EXPECT_EQ(rig.events, (Events{"installed true"}));
    EXPECT_TRUE(rig.lid->mayArm());
}

TEST(LidCoordinator, ACancelledSetupLeavesTheModeAndPasses)
{
    Rig rig;
    rig.fakes.add("pkexec", 126);
    const Events reports = rig.reportsOf([&](auto done) { rig.lid->install(done); });
    EXPECT_EQ(reports, (Events{"lid: installing sudoers rule", "lid: install failed or cancelled", "pass", "done"}));
    EXPECT_FALSE(rig.lid->isModeEnabled());
}

// The override goes off through the rule while it is still there, and not as a release: no
// closed-lid sleep check follows the removal.
TEST(LidCoordinator, RemovalDisarmsFirstThenTurnsTheModeOff)
{
    Rig rig;
    rig.installRule();
    rig.lid->refreshInstalled();
    rig.lid->setModeEnabled(true);
    rig.lid->arm(true);
    ASSERT_TRUE(waitFor([&] { return rig.lid->isArmed(); }));

    const Events reports = rig.reportsOf([&](auto done) {
        rig.lid->uninstall(done);
        EXPECT_TRUE(rig.guard->isSwitching());
        EXPECT_TRUE(rig.guard->isPrivilegedRunning());
    });
    ASSERT_TRUE(waitFor([&] { return !rig.guard->isSwitching(); }));
    EXPECT_FALSE(rig.lid->isArmed());
    EXPECT_FALSE(rig.lid->sleepCheckTimer().isActive());
    EXPECT_EQ(rig.fakes.calls("sudo").back().at(2), "unmask");
    // The switch's own line comes whenever sudo answers; the rest keeps its order.
    Events ordered;
    for (const std::string &report : reports) {
        if (report.rfind("lid: disablesleep", 0) != 0)
            ordered.push_back(report);
    }
    EXPECT_EQ(ordered, (Events{"lid: uninstall succeeded", "mode off", "stay awake when closed: off", "pass", "done"}));
}

// One read of the idle-sleep setting at a time; one for mains still on its way when the machine
// goes to battery is not shown, not even for a moment: the battery's read follows it and decides.
TEST(LidCoordinator, AnIdleSleepAnswerForAPowerSourceLeftIsNotShown)
{
    Rig rig;
    rig.idleSleep.onAC = IdleSleep::never;
    rig.idleSleep.onBattery = IdleSleep::suspends;
    rig.idleSleep.held = true;
    Events shown;
    QObject::connect(rig.lid.get(), &LidCoordinator::systemNeverSleepsChanged,
                     [&] { shown.push_back(rig.lid->systemNeverSleeps() ? "never" : "sleeps"); });

    rig.lid->refreshSleepSettings(true);
    rig.lid->refreshSleepSettings(false);
    EXPECT_EQ(rig.idleSleep.reads, std::vector<bool>{true});
    rig.idleSleep.answerHeld();
    EXPECT_EQ(rig.idleSleep.reads, (std::vector<bool>{true, false}));
    rig.idleSleep.answerHeld();
    EXPECT_FALSE(rig.lid->systemNeverSleeps());

    // Back on mains, its setting shows.
    rig.lid->refreshSleepSettings(true);
    rig.idleSleep.answerHeld();
    EXPECT_TRUE(rig.lid->systemNeverSleeps());
    EXPECT_EQ(shown, Events{"never"});
    EXPECT_TRUE(waitFor([&] { return !rig.guard->isReadingSettings(); }));
}
