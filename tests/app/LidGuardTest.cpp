#include "app/LidGuard.h"
#include "fakes/FakeExecutables.h"
#include "platform/linux/LinuxCommandProfile.h"
#include "platform/mac/MacCommandProfile.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

using namespace tamb;
using tamb::test::FakeExecutables;
using tamb::test::fileExists;
using tamb::test::writeFile;
using Calls = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;

namespace {

// The guard's children are real processes on a possibly loaded machine: wait generously.
bool waitFor(const std::function<bool()> &condition)
{
    return tamb::test::waitFor(condition, std::chrono::seconds(30));
}

enum class Profile { linux_, mac };

// A guard whose every executable, its sudoers path and its state directory live in a temporary
// directory. Nothing real is ever run: sudo, systemctl, pmset, pkexec and osascript are fakes
// that record their arguments, and the install script's root tools are fakes too.
struct Rig {
    explicit Rig(Profile profile = Profile::linux_, std::string userName = "alice")
    {
        EXPECT_TRUE(fakes.isValid());
        sudoers = fakes.path("sudoers.d/tamb");
        stateDirectory = fakes.path("cache/tamb");
        for (const char *tool : {"sudo", "systemctl", "pmset", "pkexec", "osascript", "visudo"})
            fakes.add(tool);
        fakes.addScript("mktemp", ": > '" + fakes.path("rule.tmp") + "'\necho '" + fakes.path("rule.tmp") + "'");
        fakes.addScript("install", "mkdir -p \"$(dirname \"$8\")\" && cp \"$7\" \"$8\"");

        std::unique_ptr<LidCommandProfile> commands;
        if (profile == Profile::linux_) {
            LinuxPaths paths;
            fill(paths);
            paths.systemctlPath = fakes.path("systemctl");
            paths.pkexecPath = fakes.path("pkexec");
            // The settings come from the fake systemctl rather than from the unit directories.
            paths.unitRoot.clear();
            commands = std::make_unique<LinuxCommandProfile>(paths);
        } else {
            MacPaths paths;
            fill(paths);
            paths.pmsetPath = fakes.path("pmset");
            paths.osascriptPath = fakes.path("osascript");
            commands = std::make_unique<MacCommandProfile>(paths);
        }
        guard = std::make_unique<LidGuard>(QString::fromStdString(stateDirectory), std::move(commands),
                                           std::move(userName));
        guard->onLog = [this](std::string line) { lines.push_back(std::move(line)); };
    }

    template<typename Paths>
    void fill(Paths &paths)
    {
        paths.sudoersPath = sudoers;
        paths.sudoPath = fakes.path("sudo");
        paths.mktempPath = fakes.path("mktemp");
        paths.visudoPath = fakes.path("visudo");
        paths.installPath = fakes.path("install");
    }

    void installRule() { writeFile(sudoers, "rule\n"); }
    std::string marker() const { return guard->markerPath().toStdString(); }
    std::vector<std::string> switchArguments(bool on) const { return guard->commands().switchCommand(on).arguments; }
    // A sudo that notes whether the marker existed while it ran, then exits with the status.
    void sudoSeeingMarker(int status)
    {
        fakes.addScript("sudo",
                        "if [ -e '" + marker()
                            + "' ]; then echo present; else echo absent; "
                              "fi >> '"
                            + fakes.path("marker-seen") + "'\nexit " + std::to_string(status));
    }
    std::string markerSeen() const { return tamb::test::readFile(fakes.path("marker-seen")); }
    // A tool that hangs until the file `go` appears (5 s at most, so nothing outlives the test),
    // then prints `output` and succeeds.
    void hangUntil(const std::string &tool, const std::string &go, const std::string &output = "")
    {
        fakes.addScript(tool,
                        "i=0\nwhile [ ! -e '" + go
                            + "' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); "
                              "done\nprintf '"
                            + output + "'\n[ -e '" + go + "' ]");
    }

    // Switches answer later, on the event loop: waits until the last one has ended.
    void settle() const
    {
        EXPECT_TRUE(waitFor([this] { return !guard->isSwitching(); }));
    }
    void set(bool armed)
    {
        guard->set(armed);
        settle();
    }

    FakeExecutables fakes;
    std::string sudoers;
    std::string stateDirectory;
    Lines lines;
    std::unique_ptr<LidGuard> guard;
};

// Records the outcome of an asynchronous request, and whether it came inside the call.
struct Outcome {
    LidGuard::Completion completion()
    {
        return [this](bool succeeded) {
            result = succeeded;
            ++count;
        };
    }
    bool arrived() const { return count > 0; }

    std::optional<bool> result;
    int count = 0;
};

// The settings text, once the guard has read it; never inside the call that asked for it.
std::optional<std::string> readSettings(LidGuard &guard)
{
    std::optional<std::optional<std::string>> answer;
    guard.readSleepSettings([&answer](std::optional<std::string> settings) { answer = std::move(settings); });
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(waitFor([&answer] { return answer.has_value(); }));
    return answer.value_or(std::nullopt);
}

} // namespace

TEST(LidGuard, ArmsOnceWithTheMarkerWrittenFirstThenDisarms)
{
    Rig rig;
    rig.installRule();
    rig.sudoSeeingMarker(0);

    rig.guard->set(true);
    rig.guard->set(true);
    rig.settle();
    EXPECT_TRUE(rig.guard->isArmed());
    EXPECT_EQ(rig.fakes.calls("sudo"), (Calls{rig.switchArguments(true)}));
    EXPECT_EQ(rig.markerSeen(), "present\n");
    EXPECT_TRUE(fileExists(rig.marker()));
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 ok"}));

    rig.guard->set(false);
    rig.guard->set(false);
    rig.settle();
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_EQ(rig.fakes.calls("sudo"), (Calls{rig.switchArguments(true), rig.switchArguments(false)}));
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 ok", "lid: disablesleep 0 ok"}));
}

// `sudo -n` never prompts, yet it can hang (on a name service that does not answer, say): the
// event loop runs on meanwhile, the guard keeps its last known state until the command answers,
// and wishes made in the meantime wait for it, the last one winning.
TEST(LidGuard, HungSwitchLeavesTheEventLoopFreeAndTheLastWishWins)
{
    Rig rig;
    rig.installRule();
    const std::string go = rig.fakes.path("go");
    rig.hangUntil("sudo", go);
    std::vector<bool> switched;
    rig.guard->onSwitched = [&switched](bool released) { switched.push_back(released); };

    // A timer fires while the switch still runs: nothing waited for it. Whether it has begun is
    // told by the fake's own record of its call, which a loaded machine may write late.
    std::optional<bool> switchingWhenFired;
    QTimer::singleShot(50, rig.guard.get(), [&] { switchingWhenFired = rig.guard->isSwitching(); });
    rig.guard->set(true);
    EXPECT_TRUE(rig.guard->isSwitching());
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_TRUE(fileExists(rig.marker()));
    rig.guard->set(false);
    rig.guard->set(true);
    rig.guard->set(false);

    ASSERT_TRUE(waitFor([&] { return switchingWhenFired.has_value() && !rig.fakes.calls("sudo").empty(); }));
    EXPECT_EQ(switchingWhenFired, true);
    EXPECT_TRUE(rig.guard->isSwitching());
    EXPECT_EQ(rig.fakes.calls("sudo").size(), 1u);
    EXPECT_TRUE(rig.lines.empty());
    EXPECT_TRUE(switched.empty());

    writeFile(go, "");
    rig.settle();
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 ok", "lid: disablesleep 0 ok"}));
    EXPECT_EQ(rig.fakes.calls("sudo"), (Calls{rig.switchArguments(true), rig.switchArguments(false)}));
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
    // Only the disarm that set() asked for is a release.
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
}

TEST(LidGuard, SwitchRunsTheProfilesExactCommand)
{
    for (Profile profile : {Profile::linux_, Profile::mac}) {
        Rig rig(profile);
        rig.installRule();
        rig.set(true);
        std::vector<std::string> expected;
        if (profile == Profile::mac) {
            expected = {"-n", rig.fakes.path("pmset"), "-a", "disablesleep", "1"};
        } else {
            expected = {"-n",
                        rig.fakes.path("systemctl"),
                        "mask",
                        "--runtime",
                        "--quiet",
                        "sleep.target",
                        "suspend.target",
                        "hibernate.target",
                        "hybrid-sleep.target",
                        "suspend-then-hibernate.target"};
        }
        EXPECT_EQ(rig.fakes.calls("sudo"), (Calls{expected}));
    }
}

TEST(LidGuard, WithoutTheRuleNothingHappens)
{
    Rig rig;
    rig.guard->set(true);
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_TRUE(rig.fakes.calls("sudo").empty());
    EXPECT_TRUE(rig.lines.empty());
    EXPECT_FALSE(rig.guard->isInstalled());

    // The installed state is looked up on every switch, never remembered.
    rig.installRule();
    EXPECT_TRUE(rig.guard->isInstalled());
    rig.set(true);
    EXPECT_TRUE(rig.guard->isArmed());
}

TEST(LidGuard, FailedArmRemovesTheMarker)
{
    Rig rig;
    rig.installRule();
    rig.sudoSeeingMarker(1);
    rig.set(true);
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_EQ(rig.markerSeen(), "present\n");
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 FAILED"}));
}

TEST(LidGuard, SwitchThatCannotStartCountsAsFailed)
{
    Rig rig;
    rig.installRule();
    QFile::remove(QString::fromStdString(rig.fakes.path("sudo")));
    rig.set(true);
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 FAILED"}));
}

TEST(LidGuard, FailedDisarmKeepsTheMarkerAndTriesAgain)
{
    Rig rig;
    rig.installRule();
    rig.set(true);
    rig.fakes.add("sudo", 1);
    rig.set(false);
    EXPECT_TRUE(rig.guard->isArmed());
    EXPECT_TRUE(fileExists(rig.marker()));

    rig.fakes.add("sudo", 0);
    rig.set(false);
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 ok", "lid: disablesleep 0 FAILED", "lid: disablesleep 0 ok"}));
    EXPECT_EQ(rig.fakes.calls("sudo"),
              (Calls{rig.switchArguments(true), rig.switchArguments(false), rig.switchArguments(false)}));
}

TEST(LidGuard, RecoveryOfAMarkerLeftBehind)
{
    const std::string recovery = "lid: clearing disablesleep left by previous run";
    const struct {
        const char *name;
        bool marker;
        bool rule;
        int sudoStatus;
        Lines lines;
        size_t switches;
        bool armedAfter;
        bool markerAfter;
    } cases[] = {
        {"marker and rule", true, true, 0, {recovery, "lid: disablesleep 0 ok"}, 1, false, false},
        {"switch fails", true, true, 1, {recovery, "lid: disablesleep 0 FAILED"}, 1, true, true},
        {"rule removed", true, false, 0, {recovery}, 0, true, true},
        {"no marker", false, true, 0, {}, 0, false, false},
    };
    for (const auto &c : cases) {
        Rig rig;
        // By the name every earlier run gave it: a run that died before an update left it so.
        if (c.marker)
            writeFile(rig.stateDirectory + "/disablesleep-armed", "");
        if (c.rule)
            rig.installRule();
        rig.fakes.add("sudo", c.sudoStatus);
        rig.guard->recover();
        rig.settle();
        EXPECT_EQ(rig.lines, c.lines) << c.name;
        EXPECT_EQ(rig.fakes.calls("sudo").size(), c.switches) << c.name;
        if (c.switches == 1) {
            EXPECT_EQ(rig.fakes.calls("sudo")[0], rig.switchArguments(false)) << c.name;
        }
        EXPECT_EQ(rig.guard->isArmed(), c.armedAfter) << c.name;
        EXPECT_EQ(fileExists(rig.marker()), c.markerAfter) << c.name;
    }
}

TEST(LidGuard, ArmedWithoutTheRuleWaitsForTheRuleToDisarm)
{
    Rig rig;
    writeFile(rig.marker(), "");
    rig.guard->recover();
    ASSERT_TRUE(rig.guard->isArmed());

    rig.guard->set(true);
    rig.guard->set(false);
    rig.guard->reassertIfCleared("masked-runtime\n");
    EXPECT_TRUE(rig.fakes.calls("sudo").empty());
    EXPECT_TRUE(rig.guard->isArmed());

    rig.installRule();
    rig.set(false);
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_EQ(rig.lines.back(), "lid: disablesleep 0 ok");
}

// The override found off while the rule is gone: the marker's arm is over, nothing is left to undo.
TEST(LidGuard, ArmedWithoutTheRuleEndsWhenTheOverrideIsOff)
{
    Rig rig;
    writeFile(rig.marker(), "");
    rig.guard->recover();
    ASSERT_TRUE(rig.guard->isArmed());

    rig.guard->reassertIfCleared("static\n");
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_TRUE(rig.fakes.calls("sudo").empty());
    EXPECT_EQ(rig.lines, Lines{"lid: clearing disablesleep left by previous run"});
}

// Whatever cleared the override may have removed the marker with it (another run's stop): switching
// it on again writes the marker first, so a crash afterwards still leaves it for the next start.
TEST(LidGuard, ReassertWritesTheMarkerBeforeSwitching)
{
    Rig rig;
    rig.installRule();
    rig.set(true);
    QFile::remove(QString::fromStdString(rig.marker()));
    rig.sudoSeeingMarker(0);

    rig.guard->reassertIfCleared("static\n");
    rig.settle();
    EXPECT_EQ(rig.markerSeen(), "present\n");
    EXPECT_TRUE(fileExists(rig.marker()));
    EXPECT_TRUE(rig.guard->isArmed());
}

TEST(LidGuard, ReassertsOnlyASwitchThatWasCleared)
{
    const std::string reapplied = "lid: disablesleep was cleared by something else; re-applied ";
    const struct {
        const char *name;
        Profile profile;
        bool armed;
        bool rule;
        std::string settings;
        int sudoStatus;
        std::optional<std::string> line;
    } cases[] = {
        {"unmasked", Profile::linux_, true, true, "static\n", 0, reapplied + "ok"},
        {"unmasked, switch fails", Profile::linux_, true, true, "disabled\n", 1, reapplied + "FAILED"},
        {"still masked", Profile::linux_, true, true, "masked-runtime\n", 0, std::nullopt},
        {"no answer", Profile::linux_, true, true, "", 0, std::nullopt},
        {"not armed", Profile::linux_, false, true, "static\n", 0, std::nullopt},
        {"rule removed", Profile::linux_, true, false, "masked-runtime\n", 0, std::nullopt},
        {"pmset cleared", Profile::mac, true, true, " SleepDisabled\t\t0\n sleep 1\n", 0, reapplied + "ok"},
        {"pmset still set", Profile::mac, true, true, " SleepDisabled 1\n", 0, std::nullopt},
        {"pmset says nothing", Profile::mac, true, true, " sleep 1\n", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        Rig rig(c.profile);
        rig.installRule();
        if (c.armed)
            rig.set(true);
        if (!c.rule)
            QFile::remove(QString::fromStdString(rig.sudoers));
        const Lines before = rig.lines;
        const size_t switchesBefore = rig.fakes.calls("sudo").size();
        rig.fakes.add("sudo", c.sudoStatus);

        rig.guard->reassertIfCleared(c.settings);
        rig.settle();

        Lines expected = before;
        if (c.line)
            expected.push_back(*c.line);
        EXPECT_EQ(rig.lines, expected) << c.name;
        const Calls calls = rig.fakes.calls("sudo");
        ASSERT_EQ(calls.size(), switchesBefore + (c.line ? 1 : 0)) << c.name;
        if (c.line) {
            EXPECT_EQ(calls.back(), rig.switchArguments(true)) << c.name;
        }
        // Whatever the outcome, the guard's own state stays.
        EXPECT_EQ(rig.guard->isArmed(), c.armed) << c.name;
        EXPECT_EQ(fileExists(rig.marker()), c.armed) << c.name;
    }
}

TEST(LidGuard, ReadsTheSettingsTextWhateverTheExitStatus)
{
    Rig rig;
    rig.fakes.addScript("systemctl", "printf 'masked-runtime\\n\\377\\n'\nexit 1");
    EXPECT_EQ(readSettings(*rig.guard), "masked-runtime\n\xEF\xBF\xBD\n");
    EXPECT_EQ(rig.fakes.calls("systemctl"), (Calls{{"is-enabled", "sleep.target"}}));

    QFile::remove(QString::fromStdString(rig.fakes.path("systemctl")));
    EXPECT_EQ(readSettings(*rig.guard), std::nullopt);

    Rig mac(Profile::mac);
    mac.fakes.addScript("pmset", "echo ' SleepDisabled 0'");
    EXPECT_EQ(readSettings(*mac.guard), " SleepDisabled 0\n");
    EXPECT_EQ(mac.fakes.calls("pmset"), (Calls{{"-g"}}));
}

// A text read while a switch ran may show the override as it was before: it is passed on, but
// nothing is re-applied from it. A request made while a read runs gets a read of its own after it.
TEST(LidGuard, SettingsReadAcrossASwitchIsNotReasserted)
{
    Rig rig;
    rig.installRule();
    const std::string go = rig.fakes.path("go");
    // The first read tells of the override as it was before the arm; the second, as it is after.
    rig.fakes.addScript("systemctl",
                        "i=0\nwhile [ ! -e '" + go
                            + "' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                              "if [ -e '"
                            + go
                            + "-again' ]; then echo masked-runtime; else echo static; fi\n"
                              ": > '"
                            + go + "-again'");
    std::vector<std::optional<std::string>> answers;
    const auto reader = [&answers](std::optional<std::string> settings) { answers.push_back(std::move(settings)); };
    rig.guard->readSleepSettings(reader);
    rig.set(true);
    rig.guard->readSleepSettings(reader);
    EXPECT_TRUE(answers.empty());

    writeFile(go, "");
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2 && !rig.guard->isSwitching(); }));
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"static\n", "masked-runtime\n"}));
    EXPECT_EQ(rig.fakes.calls("systemctl").size(), 2u);
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 ok"}));
    EXPECT_EQ(rig.fakes.calls("sudo").size(), 1u);

    // Read afresh, a cleared override is switched on again.
    rig.fakes.addScript("systemctl", "echo static");
    EXPECT_EQ(readSettings(*rig.guard), "static\n");
    rig.settle();
    EXPECT_EQ(rig.lines.back(), "lid: disablesleep was cleared by something else; re-applied ok");
    EXPECT_EQ(rig.fakes.calls("sudo").size(), 2u);
}

// A read that lands while a slow disarm runs finds the override off and the guard still armed: the
// switch that runs is changing what the text shows, so no second switch starts on top of it.
TEST(LidGuard, SettingsReadDuringASwitchStartsNoOther)
{
    Rig rig;
    rig.installRule();
    rig.set(true);
    const std::string go = rig.fakes.path("go");
    rig.hangUntil("sudo", go);
    rig.fakes.addScript("systemctl", "echo static");
    rig.guard->set(false);
    ASSERT_TRUE(rig.guard->isSwitching());
    EXPECT_EQ(readSettings(*rig.guard), "static\n");
    EXPECT_EQ(rig.fakes.calls("sudo").size(), 2u);

    writeFile(go, "");
    rig.settle();
    EXPECT_EQ(rig.fakes.calls("sudo").size(), 2u);
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 ok", "lid: disablesleep 0 ok"}));
    EXPECT_FALSE(rig.guard->isArmed());
}

// At exit the event loop has ended: the guard waits there for a switch still running, then
// switches the override off, and tells the owner nothing more.
TEST(LidGuard, DisarmAtExitWaitsForTheRunningSwitchThenSwitchesOff)
{
    Rig rig;
    rig.installRule();
    rig.fakes.addScript("sudo", "sleep 0.3");
    int switched = 0;
    rig.guard->onSwitched = [&switched](bool) { ++switched; };
    rig.guard->set(true);
    rig.guard->disarmAtExit();
    EXPECT_FALSE(rig.guard->isSwitching());
    EXPECT_EQ(rig.lines, (Lines{"lid: disablesleep 1 ok", "lid: disablesleep 0 ok"}));
    EXPECT_EQ(rig.fakes.calls("sudo"), (Calls{rig.switchArguments(true), rig.switchArguments(false)}));
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
    EXPECT_EQ(switched, 0);

    // Not armed: nothing to run.
    rig.guard->disarmAtExit();
    EXPECT_EQ(rig.fakes.calls("sudo").size(), 2u);
}

TEST(LidGuard, ReadsTheUnitDirectoriesWithoutRunningSystemctl)
{
    FakeExecutables fakes;
    fakes.add("systemctl");
    QDir().mkpath(QString::fromStdString(fakes.path("run/systemd/system")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"),
                            QString::fromStdString(fakes.path("run/systemd/system/sleep.target"))));
    LinuxPaths paths;
    paths.systemctlPath = fakes.path("systemctl");
    paths.unitRoot = fakes.dir();
    LidGuard guard(QString::fromStdString(fakes.path("cache")), std::make_unique<LinuxCommandProfile>(paths), "alice");
    EXPECT_EQ(readSettings(guard), "masked-runtime\n");
    EXPECT_TRUE(fakes.calls("systemctl").empty());
}

TEST(LidGuard, InstallRunsTheScriptBehindThePromptAndEnablesTheSwitch)
{
    Rig rig;
    rig.fakes.addScript("pkexec", "exec \"$@\"");
    Outcome outcome;
    EXPECT_TRUE(rig.guard->install(outcome.completion()));
    ASSERT_TRUE(waitFor([&] { return outcome.arrived(); }));
    EXPECT_EQ(outcome.result, true);
    EXPECT_EQ(rig.fakes.calls("pkexec"), (Calls{{"/bin/sh", "-c", rig.guard->commands().installScript("alice")}}));
    EXPECT_EQ(tamb::test::readFile(rig.sudoers), rig.guard->commands().ruleLine("alice") + "\n");
    EXPECT_TRUE(rig.lines.empty());

    rig.set(true);
    EXPECT_TRUE(rig.guard->isArmed());
}

TEST(LidGuard, MacInstallGoesThroughOsascript)
{
    Rig rig(Profile::mac);
    Outcome outcome;
    EXPECT_TRUE(rig.guard->install(outcome.completion()));
    ASSERT_TRUE(waitFor([&] { return outcome.arrived(); }));
    EXPECT_EQ(outcome.result, true);
    const std::string script = rig.guard->commands().installScript("alice");
    EXPECT_EQ(rig.fakes.calls("osascript"),
              (Calls{{"-e",
                      "do shell script \"" + MacCommandProfile::escapedForAppleScript(script)
                          + "\" with administrator privileges"}}));
}

TEST(LidGuard, CancelledOrFailedPromptGivesFalse)
{
    const struct {
        const char *name;
        std::optional<int> pkexecStatus; // none: pkexec is missing
    } cases[] = {
        {"dismissed", 126},
        {"not authorised", 127},
        {"script failed", 1},
        {"cannot start", std::nullopt},
    };
    for (const auto &c : cases) {
        Rig rig;
        if (c.pkexecStatus)
            rig.fakes.add("pkexec", *c.pkexecStatus);
        else
            QFile::remove(QString::fromStdString(rig.fakes.path("pkexec")));
        Outcome outcome;
        EXPECT_TRUE(rig.guard->install(outcome.completion())) << c.name;
        EXPECT_FALSE(outcome.arrived()) << c.name;
        ASSERT_TRUE(waitFor([&] { return outcome.arrived(); })) << c.name;
        EXPECT_EQ(outcome.result, false) << c.name;
        EXPECT_FALSE(rig.guard->isPrivilegedRunning()) << c.name;
        EXPECT_FALSE(fileExists(rig.sudoers)) << c.name;
    }
}

TEST(LidGuard, PromptLeavesTheEventLoopFreeAndRunsOneAtATime)
{
    Rig rig;
    const std::string go = rig.fakes.path("go");
    rig.fakes.addScript("pkexec",
                        "i=0\nwhile [ ! -e '" + go
                            + "' ] && [ $i -lt 1200 ]; do "
                              "sleep 0.05; i=$((i+1)); done\n[ -e '"
                            + go + "' ]");
    Outcome first;
    EXPECT_TRUE(rig.guard->install(first.completion()));
    EXPECT_FALSE(first.arrived());
    EXPECT_TRUE(rig.guard->isPrivilegedRunning());

    Outcome secondInstall, removal, script;
    EXPECT_FALSE(rig.guard->install(secondInstall.completion()));
    EXPECT_FALSE(rig.guard->uninstall(removal.completion()));
    EXPECT_FALSE(rig.guard->runPrivileged("true", script.completion()));
    // Refusals answer later, like every other outcome, never inside the call.
    EXPECT_FALSE(secondInstall.arrived() || removal.arrived() || script.arrived());
    ASSERT_TRUE(waitFor([&] { return secondInstall.arrived() && removal.arrived() && script.arrived(); }));
    EXPECT_EQ(secondInstall.result, false);
    EXPECT_EQ(removal.result, false);
    EXPECT_EQ(script.result, false);
    EXPECT_FALSE(first.arrived());

    // Timers keep firing while the prompt is open.
    QTimer::singleShot(50, rig.guard.get(), [go] { writeFile(go, ""); });
    ASSERT_TRUE(waitFor([&] { return first.arrived(); }));
    EXPECT_EQ(first.result, true);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(rig.fakes.calls("pkexec").size(), 1u);

    Outcome after;
    EXPECT_TRUE(rig.guard->runPrivileged("true", after.completion()));
    ASSERT_TRUE(waitFor([&] { return after.arrived(); }));
    EXPECT_EQ(after.result, true);
    EXPECT_EQ(rig.fakes.calls("pkexec").size(), 2u);
}

// Once the administrator has answered, pkexec runs as root and shrugs off the guard's signals; the
// fake notes the request to end and carries on the same way. Quitting must not wait for it.
TEST(LidGuard, DestroyedWhilePromptRunsLeavesItToFinishWithoutWaiting)
{
    Rig rig;
    const std::string pidFile = rig.fakes.path("pkexec.pid");
    const std::string termFile = rig.fakes.path("pkexec.term");
    rig.fakes.addScript("pkexec",
                        "trap \"echo term >> '" + termFile + "'\" TERM\necho $$ > '" + pidFile
                            + "'\ni=0\nwhile [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done");
    Outcome outcome;
    ASSERT_TRUE(rig.guard->install(outcome.completion()));
    ASSERT_TRUE(waitFor([&] { return !tamb::test::readFile(pidFile).empty(); }));
    const pid_t pid = std::stoi(tamb::test::readFile(pidFile));

    QElapsedTimer clock;
    clock.start();
    rig.guard.reset();
    EXPECT_LT(clock.elapsed(), 5000);

    EXPECT_TRUE(waitFor([&] { return fileExists(termFile); }));
    EXPECT_EQ(::kill(pid, 0), 0) << "the prompt was forced to end";
    ::kill(pid, SIGKILL);
    // The detached process is still watched: it is reaped once it ends.
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }));
    EXPECT_FALSE(outcome.arrived());
}

TEST(LidGuard, UnsupportedUserNameIsRefusedBeforeAnyPrompt)
{
    for (const char *name : {"Alice", "al ice", "x'; rm -rf /; '", ""}) {
        Rig rig(Profile::linux_, name);
        Outcome outcome;
        EXPECT_FALSE(rig.guard->install(outcome.completion())) << name;
        EXPECT_EQ(rig.lines, (Lines{"lid: install refused: unsupported user name"})) << name;
        EXPECT_FALSE(outcome.arrived()) << name;
        ASSERT_TRUE(waitFor([&] { return outcome.arrived(); })) << name;
        EXPECT_EQ(outcome.result, false) << name;
        EXPECT_TRUE(rig.fakes.calls("pkexec").empty()) << name;
        EXPECT_FALSE(rig.guard->isPrivilegedRunning()) << name;
    }
}

TEST(LidGuard, UninstallRemovesTheRuleAndClearsTheSwitch)
{
    Rig rig;
    rig.installRule();
    rig.fakes.addScript("pkexec", "exec \"$@\"");
    // Armed, as an evaluation may do while the removal prompt is open.
    rig.set(true);
    ASSERT_TRUE(fileExists(rig.marker()));

    Outcome outcome;
    EXPECT_TRUE(rig.guard->uninstall(outcome.completion()));
    ASSERT_TRUE(waitFor([&] { return outcome.arrived(); }));
    EXPECT_EQ(outcome.result, true);
    EXPECT_EQ(rig.fakes.calls("pkexec"), (Calls{{"/bin/sh", "-c", rig.guard->commands().removalScript()}}));
    EXPECT_FALSE(fileExists(rig.sudoers));
    EXPECT_EQ(rig.fakes.calls("systemctl"),
              (Calls{{"unmask", "--runtime", "--quiet", "sleep.target", "suspend.target", "hibernate.target",
                      "hybrid-sleep.target", "suspend-then-hibernate.target"}}));
    EXPECT_FALSE(rig.guard->isArmed());
    EXPECT_FALSE(fileExists(rig.marker()));
}

TEST(LidGuard, CancelledUninstallKeepsEverything)
{
    Rig rig;
    rig.installRule();
    rig.fakes.add("pkexec", 126);
    rig.set(true);

    Outcome outcome;
    EXPECT_TRUE(rig.guard->uninstall(outcome.completion()));
    ASSERT_TRUE(waitFor([&] { return outcome.arrived(); }));
    EXPECT_EQ(outcome.result, false);
    EXPECT_TRUE(fileExists(rig.sudoers));
    EXPECT_TRUE(rig.guard->isArmed());
    EXPECT_TRUE(fileExists(rig.marker()));
}
