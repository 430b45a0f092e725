#include "ControllerRig.h"

#include "app/TimeText.h"
#include "core/ConfigFile.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamb;
using tamb::test::ControllerRig;
using tamb::test::fileExists;
using tamb::test::readFile;
using tamb::test::waitFor;
using tamb::test::writeFile;

namespace {

// Log clocks and state-file dates are compared as text: pin the zone.
class UtcEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("TZ", "UTC");
        tzset();
    }
};
const auto *const utcEnvironment = ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

VekStatus vekStatus(std::string recordID, ProgramState state, std::optional<std::string> kind = std::nullopt,
                    std::optional<int32_t> owner = std::nullopt)
{
    VekStatus status;
    status.recordID = std::move(recordID);
    status.state = state;
    status.app = "builder";
    status.kind = std::move(kind);
    status.ownerPID = owner;
    return status;
}

bool hasSource(const Controller &controller, const RecordSource &source)
{
    return controller.store().records().count(source) > 0;
}

size_t countMessages(const ControllerRig &rig, const std::string &prefix)
{
    const auto all = rig.messages();
    return static_cast<size_t>(
        std::count_if(all.begin(), all.end(), [&](const std::string &m) { return m.rfind(prefix, 0) == 0; }));
}

// The closed-lid guard's switches and settings reads answer later, on the event loop.
bool lidSettles(const ControllerRig &rig)
{
    return waitFor([&] { return !rig.lid->isSwitching() && !rig.lid->isReadingSettings(); });
}

// Started, with the closed-lid guard armed for a manual hold.
void startArmed(ControllerRig &rig)
{
    rig.installRule();
    rig.controller->start();
    rig.controller->setLidModeEnabled(true);
    rig.controller->holdManually(3600);
    ASSERT_TRUE(lidSettles(rig));
    ASSERT_TRUE(rig.lid->isArmed());
}

// Started with one busy session of process 4242, remote-controlled.
void startWithARemoteSession(ControllerRig &rig)
{
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy", "bridgeSessionId": "br"})");
    rig.controller->start();
}

void fire(const QTimer &timer)
{
    ASSERT_TRUE(timer.isActive());
    QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout");
}

} // namespace

TEST(Controller, FirstPassThatHoldsLogsOnceAndTakesTheNamedInhibitor)
{
    ControllerRig rig;
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy", "name": "fix the bug"})");
    rig.controller->start();

    EXPECT_TRUE(rig.logged("claude sessions: 4242:busy"));
    EXPECT_EQ(countMessages(rig, "holding: "), 1u);
    EXPECT_TRUE(rig.logged("holding: claude-code working"));
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
    EXPECT_TRUE(readFile(rig.stateFile()).find("holding: true  assertion: claude-code working") != std::string::npos);

    // The session goes idle: the hold ends and the inhibitor goes with it.
    rig.writeSession("a.json", R"({"pid": 4242, "status": "idle"})");
    rig.sessionsChanged();
    EXPECT_TRUE(rig.logged("released"));
    EXPECT_TRUE(rig.inhibitor->held.empty());
}

// A hold the system refuses is told once with the service's error, in the log and the state file,
// and again once it is granted; the passes between ask again without telling it again.
TEST(Controller, RefusedHoldIsLoggedOnceAndTheGrantLater)
{
    ControllerRig rig;
    rig.inhibitor->fails = true;
    rig.inhibitor->refusalText = "Permission denied\nby policy";
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    rig.controller->start();
    rig.controller->evaluate();
    rig.controller->evaluate();

    EXPECT_TRUE(rig.logged("holding: claude-code working"));
    EXPECT_EQ(countMessages(rig, "inhibitor refused: "), 1u);
    EXPECT_TRUE(rig.logged("inhibitor refused: Permission denied\\nby policy"));
    const std::string refused = readFile(rig.stateFile());
    EXPECT_NE(refused.find("\nholding: true  assertion: claude-code working\n"
                           "inhibitor: none  refused: Permission denied\\nby policy\nonAC: true"),
              std::string::npos)
        << refused;

    rig.inhibitor->fails = false;
    rig.controller->evaluate();
    rig.controller->evaluate();
    EXPECT_EQ(countMessages(rig, "inhibitor granted"), 1u);
    EXPECT_EQ(rig.messages().back(), "inhibitor granted");
    EXPECT_EQ(readFile(rig.stateFile()).find("inhibitor:"), std::string::npos);

    // Refused again for a later hold: told again.
    rig.writeSession("a.json", R"({"pid": 4242, "status": "idle"})");
    rig.sessionsChanged();
    rig.inhibitor->fails = true;
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    rig.sessionsChanged();
    EXPECT_EQ(countMessages(rig, "inhibitor refused: "), 2u);
}

// The services answer after the pass that asked: the answer is taken in when it comes, told in the
// log and the state file without waiting for another pass, and passes meanwhile ask nothing more.
TEST(Controller, AnAnswerThatComesLaterIsTakenInWhenItComes)
{
    ControllerRig rig;
    rig.inhibitor->answersLater = true;
    rig.inhibitor->fails = true;
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    rig.controller->start();
    rig.controller->evaluate();
    EXPECT_EQ(rig.inhibitor->waiting(), 1u);
    EXPECT_EQ(countMessages(rig, "inhibitor refused: "), 0u);
    const std::string state = rig.stateFile();
    EXPECT_NE(readFile(state).find("inhibitor: none  asking for \"tamb: claude-code working\"\n"), std::string::npos)
        << readFile(state);
    QSignalSpy standing(rig.controller.get(), &Controller::holdStandingChanged);
    EXPECT_EQ(rig.controller->holdStanding(), Controller::HoldStanding::asking);

    rig.inhibitor->answerWaiting();
    EXPECT_EQ(countMessages(rig, "inhibitor refused: "), 1u);
    EXPECT_NE(readFile(state).find("inhibitor: none  refused: Access denied\n"), std::string::npos);
    // Every service refused: the interface is told that the hold it shows does not stand.
    EXPECT_EQ(rig.controller->holdStanding(), Controller::HoldStanding::refused);
    EXPECT_EQ(standing.count(), 1);

    // Every later pass asks again; until a service grants, the refusal is what stands, so the icon
    // and the state file do not flash back to asking for the length of each round.
    rig.controller->evaluate();
    EXPECT_EQ(rig.inhibitor->waiting(), 1u);
    EXPECT_EQ(rig.controller->holdStanding(), Controller::HoldStanding::refused);
    EXPECT_EQ(standing.count(), 1);
    EXPECT_NE(readFile(state).find("inhibitor: none  refused: Access denied\n"), std::string::npos);
    rig.inhibitor->answerWaiting();
    EXPECT_EQ(rig.controller->holdStanding(), Controller::HoldStanding::refused);
    EXPECT_EQ(standing.count(), 1);

    rig.inhibitor->fails = false;
    rig.inhibitor->passedOverText = "portal refused";
    rig.controller->evaluate();
    EXPECT_FALSE(rig.assertion->isHeld());
    EXPECT_EQ(rig.controller->holdStanding(), Controller::HoldStanding::refused);
    rig.inhibitor->answerWaiting();
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
    EXPECT_EQ(countMessages(rig, "inhibitor granted"), 1u);
    EXPECT_EQ(readFile(state).find("inhibitor:"), std::string::npos);
    EXPECT_EQ(rig.controller->holdStanding(), Controller::HoldStanding::held);
    EXPECT_EQ(standing.count(), 2); // held once a service grants
    // Told in the log file at once, though the state it shows is as before.
    EXPECT_NE(readFile(rig.eventLogFile()).find("refused before: portal refused"), std::string::npos);
}

// A service that refused before another granted is told once with the grant, in the log.
TEST(Controller, AServiceThatRefusedBeforeTheGrantIsLoggedOnce)
{
    ControllerRig rig;
    rig.inhibitor->passedOverText = "org.freedesktop.portal.Desktop: request answered 2, not granted";
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    rig.controller->start();
    rig.controller->evaluate();
    EXPECT_EQ(countMessages(rig,
                            "inhibitor held by org.example.Inhibitor; refused before: "
                            "org.freedesktop.portal.Desktop: request answered 2, not granted"),
              1u);
    EXPECT_EQ(countMessages(rig, "inhibitor refused: "), 0u);
}

// A hold of 1e300 minutes passes the finite check; its end reads as the distant future does.
TEST(Controller, AbsurdHoldPrintsTheDistantFuture)
{
    ControllerRig rig;
    rig.controller->start();
    rig.controller->holdManually(1e300 * 60);
    EXPECT_TRUE(rig.logged("manual hold until " + TimeText::shortTime(Date::distantFuture())));
    const std::string state = readFile(rig.stateFile());
    EXPECT_NE(state.find(" hold=4001-01-01 00:00:00 +0000 reason=manual hold"), std::string::npos) << state;
    EXPECT_NE(state.find("nextDeadline: 4001-01-01 00:00:00 +0000"), std::string::npos) << state;
}

// A timeouts file that is a pipe, an endless device or megabytes of brackets is turned down at once:
// start never blocks and memory stays bounded, and the defaults stay in force.
TEST(Controller, HostileTimeoutsFileIsTurnedDownAtOnce)
{
    const struct {
        const char *name;
        std::function<void(const std::string &path)> make;
        std::string error;
    } cases[] = {
        {"pipe", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"endless device", [](const std::string &path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         "not a regular file"},
        {"ten megabytes of brackets", [](const std::string &path) { writeFile(path, std::string(10 << 20, '[')); },
         "larger than 1048576 bytes"},
        {"deep brackets within the bound", [](const std::string &path) { writeFile(path, std::string(1 << 20, '[')); },
         "not valid JSON: nested too deeply"},
        {"negative minutes", [](const std::string &path) { writeFile(path, R"({"ac": {"workingCapMinutes": -5}})"); },
         "workingCapMinutes: negative"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        QDir().mkpath(QFileInfo(QString::fromStdString(rig.configPath())).absolutePath());
        c.make(rig.configPath());
        const auto start = std::chrono::steady_clock::now();
        rig.controller->start();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(rig.loggedPrefix("config error, keeping previous: " + c.error));
        EXPECT_EQ(rig.controller->policy().config, PolicyConfig::defaults());
    }
}

TEST(Controller, QuietPassesLogNothingNotifyNothingAndWriteNothing)
{
    ControllerRig rig;
    rig.controller->start();
    EXPECT_EQ(countMessages(rig, "holding: "), 0u);
    EXPECT_FALSE(rig.logged("released"));
    ASSERT_TRUE(fileExists(rig.stateFile()));

    QFile::remove(QString::fromStdString(rig.stateFile()));
    QFile::remove(QString::fromStdString(rig.eventLogFile()));
    Controller &c = *rig.controller;
    QSignalSpy decision(&c, &Controller::decisionChanged), rows(&c, &Controller::rowsChanged),
        onAC(&c, &Controller::onACChanged), lidClosed(&c, &Controller::lidClosedChanged),
        verdict(&c, &Controller::lidVerdictChanged), log(&c, &Controller::logChanged);
    // Only the last-input time moves: the state file's first line, which is not compared.
    rig.lastInput->seconds = 42;
    c.evaluate();
    c.evaluate();
    EXPECT_EQ(decision.count() + rows.count() + onAC.count() + lidClosed.count() + verdict.count() + log.count(), 0);
    EXPECT_FALSE(fileExists(rig.stateFile()));
    EXPECT_FALSE(fileExists(rig.eventLogFile()));

    // A real change notifies once and rewrites both files.
    rig.displays->external = true;
    c.evaluate();
    EXPECT_TRUE(c.externalDisplay());
    EXPECT_TRUE(fileExists(rig.stateFile()));
    EXPECT_TRUE(fileExists(rig.eventLogFile()));
}

TEST(Controller, DeadlineTimerRunsHalfASecondAfterTheNextDeadline)
{
    ControllerRig rig;
    rig.controller->start();
    Controller &c = *rig.controller;
    EXPECT_FALSE(c.deadlineTimer().isActive());

    c.holdManually(3600);
    ASSERT_TRUE(c.deadlineTimer().isActive());
    EXPECT_EQ(c.deadlineTimer().interval(), 3'600'500);
    EXPECT_EQ(c.deadlineTimer().timerType(), Qt::PreciseTimer);

    // Until turned off: a deadline in the distant future, waited for a day at a time.
    c.holdManually(std::nullopt);
    EXPECT_EQ(c.decision().nextDeadline, Date::distantFuture());
    EXPECT_EQ(c.deadlineTimer().interval(), 86'400'000);

    c.cancelManualHold();
    EXPECT_FALSE(c.deadlineTimer().isActive());

    // A short hold: once its time has passed the timer's pass releases it.
    c.holdManually(0.2);
    EXPECT_EQ(c.deadlineTimer().interval(), 700);
    const size_t released = countMessages(rig, "released");
    rig.clock->current = rig.clock->current + 1;
    EXPECT_TRUE(waitFor([&] { return countMessages(rig, "released") > released; }));
    EXPECT_FALSE(c.decision().isHolding);
    EXPECT_FALSE(c.deadlineTimer().isActive());
}

TEST(Controller, CompanionUpdatesChangeTheStoreAndEachRunsOnePass)
{
    ControllerRig rig;
    rig.liveness->alive = {7, 4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    rig.controller->start();
    Controller &c = *rig.controller;
    c.holdManually(600);

    VekMonitor &vek = *rig.vek;
    vek.onUpdate(VekUpdate::status("B", vekStatus("", ProgramState::working, std::nullopt, 7)));
    vek.onUpdate(VekUpdate::status("B", vekStatus("a", ProgramState::blocked, "question")));
    vek.onUpdate(VekUpdate::status("B", vekStatus("a/b", ProgramState::done)));
    vek.onUpdate(VekUpdate::status("C", vekStatus("", ProgramState::done)));
    EXPECT_TRUE(hasSource(c, RecordSource::vek("B", "a/b")));

    QSignalSpy store(&c, &Controller::storeChanged);
    const int passesBefore = rig.displays->calls;
    vek.onUpdate(VekUpdate::removed("B", {"a/b", "a"}));
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(rig.displays->calls - passesBefore, 1);
    EXPECT_FALSE(hasSource(c, RecordSource::vek("B", "a")));
    EXPECT_TRUE(hasSource(c, RecordSource::vek("B", "")));

    vek.onUpdate(VekUpdate::blockGone("C"));
    EXPECT_FALSE(hasSource(c, RecordSource::vek("C", "")));

    // "connected" changes nothing in the store but still evaluates.
    const int beforeConnected = rig.displays->calls;
    vek.onUpdate(VekUpdate::connected());
    EXPECT_EQ(rig.displays->calls - beforeConnected, 1);

    vek.onUpdate(VekUpdate::disconnected());
    for (const auto &[source, record] : c.store().records())
        EXPECT_EQ(source.asVek(), nullptr) << source.text();
    EXPECT_TRUE(hasSource(c, RecordSource::claudeSession(4242)));
    EXPECT_TRUE(hasSource(c, RecordSource::manual()));
}

TEST(Controller, SessionListsReplaceTheSessionRecordsAndAreLogged)
{
    ControllerRig rig;
    rig.writeSession("a.json", R"({"pid": 11, "status": "busy"})");
    rig.writeSession("b.json", R"({"pid": 12})");
    rig.writeSession("c.json", R"({"pid": 13, "status": "idle", "bridgeSessionId": "x", "parkedJobId": "j"})");
    rig.writeSession("d.json", R"({"pid": 14, "status": "waiting\nholding: forged"})");
    rig.controller->start();
    Controller &c = *rig.controller;

    EXPECT_TRUE(rig.logged("claude sessions: 11:busy 12:? 13:idle+rc+parked 14:waitingholding: forged"));
    EXPECT_TRUE(hasSource(c, RecordSource::claudeSession(11)));
    EXPECT_FALSE(hasSource(c, RecordSource::claudeSession(12)));
    EXPECT_FALSE(hasSource(c, RecordSource::claudeSession(13)));
    EXPECT_EQ(c.remotePIDs(), (std::unordered_set<int32_t>{13}));
    EXPECT_EQ(c.claudeSessions().size(), 4u);

    rig.removeSession("a.json");
    rig.sessionsChanged();
    EXPECT_FALSE(hasSource(c, RecordSource::claudeSession(11)));

    for (const char *name : {"b.json", "c.json", "d.json"})
        rig.removeSession(name);
    rig.sessionsChanged();
    const auto all = rig.messages();
    const auto last = std::find_if(all.rbegin(), all.rend(),
                                   [](const std::string &m) { return m.rfind("claude sessions:", 0) == 0; });
    ASSERT_NE(last, all.rend());
    EXPECT_EQ(*last, "claude sessions: ");
    EXPECT_TRUE(c.claudeSessions().empty());
}

TEST(Controller, SwitchingToBatteryCapsAnOpenEndedManualHoldOnce)
{
    ControllerRig rig;
    rig.controller->start();
    Controller &c = *rig.controller;
    const Date start = rig.clock->current;
    c.holdManually(std::nullopt);
    ASSERT_EQ(c.manualHold()->until, Date::distantFuture());

    rig.clock->current = start + 100;
    rig.powerSource->onAC = false;
    rig.powerSource->notify();
    EXPECT_TRUE(rig.logged("power: battery"));
    EXPECT_EQ(c.manualHold()->until, start + 100 + ManualHold::batteryCap);
    EXPECT_TRUE(rig.logged("on battery: manual hold capped to " + TimeText::shortTime(start + 100 + 7200)));
    EXPECT_FALSE(c.onAC());

    // Back on mains the cap stays; a second switch to battery caps nothing more.
    rig.powerSource->onAC = true;
    rig.powerSource->notify();
    rig.clock->current = start + 200;
    rig.powerSource->onAC = false;
    rig.powerSource->notify();
    EXPECT_EQ(countMessages(rig, "on battery: manual hold capped to "), 1u);
    EXPECT_EQ(c.manualHold()->until, start + 100 + ManualHold::batteryCap);

    // A hold with an end of its own is left alone.
    rig.powerSource->onAC = true;
    rig.powerSource->notify();
    c.holdManually(3600);
    rig.powerSource->onAC = false;
    rig.powerSource->notify();
    EXPECT_EQ(countMessages(rig, "on battery: manual hold capped to "), 1u);
    EXPECT_EQ(c.manualHold()->until, start + 200 + 3600);
}

// Without a power service nothing announces a switch to battery: the heartbeat reads the facts again.
TEST(Controller, HeartbeatSeesASwitchToBatteryThatNothingAnnounced)
{
    ControllerRig rig;
    rig.powerSource->announces = false;
    rig.controller->start();
    rig.powerSource->onAC = false;
    fire(rig.controller->heartbeatTimer());
    EXPECT_TRUE(rig.logged("power: battery"));
    EXPECT_FALSE(rig.controller->onAC());
}

TEST(Controller, SleepCheckAfterTheGuardLetsGo)
{
    const struct {
        const char *name;
        bool closed, closedLidSleeps, external;
        const char *line; // null: the machine is put to sleep
    } cases[] = {
        {"lid open", false, true, false,
         "lid: released; staying awake (closed: false, closed lid sleeps: true, external display: false)"},
        {"closed with a display", true, true, true,
         "lid: released; staying awake (closed: true, closed lid sleeps: true, external display: true)"},
        {"closed, lid does not sleep", true, false, false,
         "lid: released; staying awake (closed: true, closed lid sleeps: false, external display: false)"},
        {"closed, no display", true, true, false, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ControllerRig rig;
        startArmed(rig);
        Controller &c = *rig.controller;
        EXPECT_FALSE(c.sleepCheckTimer().isActive());

        c.cancelManualHold();
        EXPECT_EQ(c.lidVerdict(), LidVerdict::disarmed(LidVerdict::Reason::nothingToHold));
        // The check follows the disarm once the switch has answered.
        EXPECT_FALSE(c.sleepCheckTimer().isActive());
        ASSERT_TRUE(lidSettles(rig));
        ASSERT_FALSE(rig.lid->isArmed());
        ASSERT_TRUE(c.sleepCheckTimer().isActive());
        EXPECT_EQ(c.sleepCheckTimer().interval(), 5000);

        rig.rootDomain->flags = {{RootDomain::lidClosedFlag, k.closed},
                                 {RootDomain::closedLidSleepsFlag, k.closedLidSleeps}};
        rig.displays->external = k.external;
        fire(c.sleepCheckTimer());
        if (k.line) {
            EXPECT_TRUE(rig.logged(k.line));
            EXPECT_EQ(rig.systemSleep->sleeps, 0);
        } else {
            const std::string sleeping = "lid: released with the lid closed and no display; sleeping";
            EXPECT_TRUE(rig.logged(sleeping));
            EXPECT_NE(readFile(rig.eventLogFile()).find(sleeping), std::string::npos);
            EXPECT_EQ(rig.systemSleep->sleeps, 1);
        }
    }
}

TEST(Controller, SleepCheckFindingTheGuardArmedAgainDoesNothing)
{
    ControllerRig rig;
    rig.installRule();
    rig.controller->start();
    Controller &c = *rig.controller;
    c.setLidModeEnabled(true);
    c.holdManually(3600);
    ASSERT_TRUE(lidSettles(rig));
    c.cancelManualHold();
    ASSERT_TRUE(lidSettles(rig));
    c.holdManually(3600);
    ASSERT_TRUE(lidSettles(rig));
    ASSERT_TRUE(rig.lid->isArmed());
    const size_t lines = c.log().size();
    rig.rootDomain->flags = {{RootDomain::lidClosedFlag, true}, {RootDomain::closedLidSleepsFlag, true}};
    fire(c.sleepCheckTimer());
    EXPECT_EQ(c.log().size(), lines);
    EXPECT_EQ(rig.systemSleep->sleeps, 0);
}

// A closed-lid switch or a settings read that hangs holds up nothing: timers fire on time, each
// fact keeps its last answer until the command's arrives, and the state follows it then.
TEST(Controller, HungLidCommandsLeaveTheEventLoopFree)
{
    ControllerRig rig(" sleep 10", ControllerRig::Commands::mac);
    rig.installRule();
    rig.controller->start();
    Controller &c = *rig.controller;
    c.setLidModeEnabled(true);
    ASSERT_TRUE(lidSettles(rig));
    const std::string go = rig.path("go");
    const std::string hang = "i=0\nwhile [ ! -e '" + go + "' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n";
    rig.tools.addScript("sudo", hang + "[ -e '" + go + "' ]");
    rig.tools.addScript("pmset", hang + "printf ' sleep 0\\n'");

    // A timer fires while both commands still run: nothing waited for them.
    std::optional<bool> hungWhenFired;
    QTimer::singleShot(50, &c, [&] { hungWhenFired = rig.lid->isSwitching() && rig.lid->isReadingSettings(); });
    c.holdManually(3600);
    c.refreshSleepSettings();
    ASSERT_TRUE(waitFor([&] { return hungWhenFired.has_value(); }));
    EXPECT_EQ(hungWhenFired, true);
    EXPECT_EQ(c.lidVerdict(), LidVerdict::armed());
    EXPECT_FALSE(rig.lid->isArmed());
    EXPECT_FALSE(c.systemNeverSleeps());

    writeFile(go, "");
    ASSERT_TRUE(lidSettles(rig));
    EXPECT_TRUE(rig.lid->isArmed());
    EXPECT_TRUE(c.systemNeverSleeps());
    // No pass ran since the switch answered: the state file follows it all the same.
    EXPECT_NE(readFile(rig.stateFile()).find("armed: true"), std::string::npos);
}

// Removing the rule switches the override off first, and no closed-lid sleep check follows that.
TEST(Controller, RemovalDisarmsWithoutASleepCheck)
{
    ControllerRig rig;
    startArmed(rig);
    Controller &c = *rig.controller;

    c.uninstallLidSupport();
    ASSERT_TRUE(waitFor([&] { return rig.loggedPrefix("lid: uninstall "); }));
    ASSERT_TRUE(lidSettles(rig));
    EXPECT_TRUE(rig.logged("lid: disablesleep 0 ok"));
    EXPECT_FALSE(rig.lid->isArmed());
    EXPECT_FALSE(c.sleepCheckTimer().isActive());
}

// A closed-lid marker left by an earlier run whose rule is gone, with the override off: the read of
// the settings that follows the start-up recovery ends the marker's arm, and the state file says so
// then, not at the heartbeat's pass half a minute later.
TEST(Controller, AStaleMarkerWithoutItsRuleIsShownDisarmedOnceTheSettingsAreRead)
{
    ControllerRig rig; // the settings text shows the override off
    QDir().mkpath(QString::fromStdString(rig.debugDirectory()));
    writeFile(rig.lid->markerPath().toStdString(), "");
    rig.controller->start();
    const std::string state = rig.stateFile();
    EXPECT_TRUE(
        waitFor([&] { return readFile(state).find("  armed: false\n") != std::string::npos; }, std::chrono::seconds(5)))
        << readFile(state);
    EXPECT_FALSE(rig.lid->isArmed());
    EXPECT_FALSE(fileExists(rig.lid->markerPath().toStdString()));
}

// Where the settings are read from the unit directories, as tamb reads the system's, the first state
// file written at start already says whether a marker's arm holds: without the rule, exactly while
// the override is still on; with the rule, the recovery switches it off whatever they show.
TEST(Controller, AStaleMarkersFirstStateFileIsAlreadyRight)
{
    const struct {
        const char *name;
        bool rule;
        bool masked;
        bool armedFirst;
        bool armedAfter;
        size_t switches;
    } cases[] = {
        {"rule gone, override off", false, false, false, false, 0},
        {"rule gone, override on", false, true, true, true, 0},
        {"rule installed", true, false, true, false, 1},
    };
    for (const auto &c : cases) {
        ControllerRig rig("enabled", ControllerRig::Commands::linuxUnits);
        const QString units = QString::fromStdString(rig.unitRoot());
        QDir().mkpath(units + QStringLiteral("/usr/lib/systemd/system"));
        writeFile(rig.unitRoot() + "/usr/lib/systemd/system/sleep.target", "[Unit]\n");
        if (c.masked) {
            QDir().mkpath(units + QStringLiteral("/run/systemd/system"));
            ASSERT_TRUE(
                QFile::link(QStringLiteral("/dev/null"), units + QStringLiteral("/run/systemd/system/sleep.target")));
        }
        if (c.rule)
            rig.installRule();
        QDir().mkpath(QString::fromStdString(rig.debugDirectory()));
        const std::string marker = rig.lid->markerPath().toStdString();
        writeFile(marker, "");

        rig.controller->start();
        // Written by start() itself, before any event has been handled.
        const std::string first = readFile(rig.stateFile());
        EXPECT_NE(first.find(c.armedFirst ? "  armed: true\n" : "  armed: false\n"), std::string::npos)
            << c.name << "\n"
            << first;
        EXPECT_TRUE(rig.logged("lid: clearing disablesleep left by previous run")) << c.name;

        ASSERT_TRUE(lidSettles(rig)) << c.name;
        EXPECT_EQ(rig.lid->isArmed(), c.armedAfter) << c.name;
        EXPECT_EQ(fileExists(marker), c.armedAfter) << c.name;
        EXPECT_EQ(rig.tools.calls("sudo").size(), c.switches) << c.name;
        EXPECT_NE(readFile(rig.stateFile()).find(c.armedAfter ? "  armed: true\n" : "  armed: false\n"),
                  std::string::npos)
            << c.name;
    }
}

TEST(Controller, ClosedLidVerdictNeedsTheSwitchAndTheRule)
{
    ControllerRig rig;
    rig.controller->start();
    Controller &c = *rig.controller;
    c.holdManually(3600);
    c.setLidModeEnabled(true);
    EXPECT_FALSE(c.lidInstalled());
    EXPECT_EQ(c.lidVerdict(), LidVerdict::disarmed(LidVerdict::Reason::off));

    rig.installRule();
    c.evaluate();
    EXPECT_TRUE(c.lidInstalled());
    EXPECT_EQ(c.lidVerdict(), LidVerdict::armed());

    rig.thermal->change(ThermalLevel::serious);
    EXPECT_TRUE(rig.logged("thermal: serious"));
    EXPECT_EQ(c.thermal(), ThermalLevel::serious);
    EXPECT_EQ(c.lidVerdict(), LidVerdict::disarmed(LidVerdict::Reason::tooWarm));
    EXPECT_FALSE(rig.lid->isArmed());
}

TEST(Controller, NeverSleepsFollowsTheSettingsText)
{
    const struct {
        ControllerRig::Commands commands;
        const char *text;
        bool neverSleeps;
    } cases[] = {
        {ControllerRig::Commands::mac, " sleep                0 (sleep prevented by coreaudiod)", true},
        {ControllerRig::Commands::mac, " sleep                10", false},
        {ControllerRig::Commands::mac, " displaysleep         0", false},
        // systemd can't say how long the system waits before sleeping: the text is read by the
        // profile's own reader, so what pmset's would take for "never" means nothing here, and
        // tamb's own mask of the sleep targets is not the system set never to sleep.
        {ControllerRig::Commands::linux_, " sleep                0 (sleep prevented by coreaudiod)", false},
        {ControllerRig::Commands::linux_, "masked-runtime", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        ControllerRig rig(k.text, k.commands);
        rig.controller->refreshSleepSettings();
        ASSERT_TRUE(lidSettles(rig));
        EXPECT_EQ(rig.controller->systemNeverSleeps(), k.neverSleeps);
    }
}

// On Linux the settings text tells no sleep timer: the system's idle-sleep setting for the power
// source in use decides, read again as the source changes, and only "never" shows.
TEST(Controller, NeverSleepsFollowsTheIdleSleepSettingOfThePowerSource)
{
    ControllerRig rig;
    rig.idleSleep->onAC = IdleSleep::never;
    rig.idleSleep->onBattery = IdleSleep::suspends;
    rig.controller->start();
    Controller &c = *rig.controller;
    ASSERT_TRUE(waitFor([&] { return c.systemNeverSleeps(); }));
    EXPECT_EQ(rig.idleSleep->reads.front(), true);

    const struct {
        const char *name;
        bool onAC;
        IdleSleep onACSetting, onBatterySetting;
        bool neverSleeps;
    } steps[] = {
        {"to battery, which suspends", false, IdleSleep::never, IdleSleep::suspends, false},
        {"battery set never to sleep", false, IdleSleep::never, IdleSleep::never, true},
        {"battery unknown", false, IdleSleep::never, IdleSleep::unknown, false},
        {"back to mains", true, IdleSleep::never, IdleSleep::unknown, true},
        {"mains unknown", true, IdleSleep::unknown, IdleSleep::never, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        rig.idleSleep->onAC = step.onACSetting;
        rig.idleSleep->onBattery = step.onBatterySetting;
        const size_t reads = rig.idleSleep->reads.size();
        if (step.onAC != rig.powerSource->onAC) {
            rig.powerSource->onAC = step.onAC;
            rig.powerSource->notify();
        } else {
            c.refreshSleepSettings();
        }
        ASSERT_TRUE(waitFor([&] { return rig.idleSleep->reads.size() > reads && rig.idleSleep->waiting() == 0; }));
        EXPECT_EQ(rig.idleSleep->reads.back(), step.onAC);
        EXPECT_TRUE(waitFor([&] { return c.systemNeverSleeps() == step.neverSleeps; }));
    }
}

TEST(Controller, TimeoutsFileIsCreatedLoadedAndSaved)
{
    ControllerRig rig;
    Controller &c = *rig.controller;
    rig.controller->start();
    EXPECT_EQ(readFile(rig.configPath()), ConfigFile::defaultsJSON());
    EXPECT_TRUE(rig.logged("config loaded from " + rig.configPath()));
    EXPECT_EQ(c.policy().config, PolicyConfig::defaults());

    PolicyConfig custom = PolicyConfig::defaults();
    custom.ac.blocked = 90;
    c.save(custom);
    EXPECT_EQ(readFile(rig.configPath()), ConfigFile(custom).encoded());
    EXPECT_EQ(c.policy().config, custom);

    QSignalSpy policy(&c, &Controller::policyChanged);
    writeFile(rig.configPath(), "{\"ac\": {\"blockedMinutes\": \"45\"}}");
    c.reloadConfig();
    EXPECT_TRUE(rig.loggedPrefix("config error, keeping previous: "));
    EXPECT_EQ(c.policy().config, custom);
    EXPECT_EQ(policy.count(), 0);

    // The configuration directory can't be made: the save fails and the reload keeps the timeouts.
    QFile::remove(QString::fromStdString(rig.configPath()));
    QDir(QString::fromStdString(rig.path("config/tamb"))).removeRecursively();
    writeFile(rig.path("config/tamb"), "not a directory");
    c.save(PolicyConfig::defaults());
    EXPECT_TRUE(rig.loggedPrefix("config save failed: "));
    EXPECT_EQ(c.policy().config, custom);
}

TEST(Controller, ManualHoldCommands)
{
    ControllerRig rig;
    rig.controller->start();
    Controller &c = *rig.controller;
    const Date t0 = rig.clock->current;

    c.holdManually(3600);
    ASSERT_TRUE(c.manualHold());
    EXPECT_EQ(*c.manualHold(), (Controller::ManualHoldSpan{t0, t0 + 3600}));
    EXPECT_TRUE(rig.logged("manual hold until " + TimeText::shortTime(t0 + 3600)));
    EXPECT_TRUE(c.decision().isHolding);

    // A new hold starts over, even in the same state.
    rig.clock->current = t0 + 60;
    c.holdManually(1800);
    EXPECT_EQ(c.manualHold()->since, t0 + 60);

    // Extending a hold that has ended counts from now; a running one from its end.
    rig.clock->current = t0 + 60 + 2400;
    EXPECT_FALSE(c.manualHold());
    c.extendManualHold(1800);
    EXPECT_EQ(c.manualHold()->until, t0 + 60 + 2400 + 1800);
    EXPECT_TRUE(rig.logged("manual hold extended to " + TimeText::shortTime(t0 + 60 + 2400 + 1800)));
    c.extendManualHold(1800);
    EXPECT_EQ(c.manualHold()->until, t0 + 60 + 2400 + 3600);

    c.cancelManualHold();
    EXPECT_FALSE(c.manualHold());
    const size_t lines = c.log().size();
    c.extendManualHold(1800); // nothing to extend: no line, no pass
    EXPECT_EQ(c.log().size(), lines);
    c.cancelManualHold();
    EXPECT_EQ(countMessages(rig, "manual hold cancelled"), 2u);

    // Open-ended on battery: capped, but worded as asked.
    rig.powerSource->onAC = false;
    rig.powerSource->notify();
    c.holdManually(std::nullopt);
    EXPECT_EQ(c.manualHold()->until, rig.clock->current + 7200);
    EXPECT_TRUE(rig.logged("manual hold until turned off"));
}

// An unchanged pass skips building the state text; each fact the text shows must still rewrite it.
TEST(Controller, EachFactTheStateFileShowsRewritesIt)
{
    ControllerRig rig(" sleep 10", ControllerRig::Commands::mac);
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy", "cwd": "/home/alice/tamb"})");
    rig.controller->start();
    Controller &c = *rig.controller;
    const std::string stateFile = rig.stateFile();

    const struct {
        const char *name;
        std::function<void()> change;
        const char *shown; // none: the change is not in the text, which stays unwritten
    } steps[] = {
        {"battery",
         [&] {
             rig.powerSource->batteryPercent = 55;
             rig.powerSource->notify();
         },
         "battery: 55%"},
        {"power",
         [&] {
             rig.powerSource->onAC = false;
             rig.powerSource->notify();
         },
         "onAC: false"},
        {"thermal", [&] { rig.thermal->change(ThermalLevel::serious); }, "thermal: serious"},
        {"lid", [&] { rig.rootDomain->flags[RootDomain::lidClosedFlag] = true; }, "lidClosed: true"},
        {"display", [&] { rig.displays->external = true; }, "externalDisplay: true"},
        {"rule", [&] { rig.installRule(); }, "installed: true"},
        {"timer",
         [&] {
             rig.tools.addScript("pmset", "printf ' sleep 0\\n'");
             c.refreshSleepSettings();
             ASSERT_TRUE(lidSettles(rig));
         },
         "systemNeverSleeps: true"},
        {"session",
         [&] {
             rig.writeSession("a.json", R"({"pid": 4242, "status": "busy", "cwd": "/elsewhere"})");
             rig.sessionsChanged();
         },
         "cwd=/elsewhere"},
        {"time only", [&] { rig.lastInput->seconds = 5; }, nullptr},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        QFile::remove(QString::fromStdString(stateFile));
        step.change();
        c.evaluate();
        c.evaluate();
        if (!step.shown) {
            EXPECT_FALSE(fileExists(stateFile));
            continue;
        }
        ASSERT_TRUE(fileExists(stateFile));
        const std::string text = readFile(stateFile);
        EXPECT_NE(text.find(step.shown), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.stateDescription());
    }
}

// Each question for the idle time is a bus call or an X11 connection: a pass asks once at most, and
// the state file it writes shares that answer; without a remote-controlled session only a pass that
// writes the file asks.
TEST(Controller, APassAsksForTheIdleTimeOnceAtMost)
{
    ControllerRig rig;
    startWithARemoteSession(rig);
    Controller &c = *rig.controller;
    const std::string stateFile = rig.stateFile();
    const auto toggleDisplay = [&] { rig.displays->external = !rig.displays->external; };

    const struct {
        const char *name;
        std::function<void()> change;
        bool remote;
        bool written;
        int asked;
    } steps[] = {
        {"remote, nothing new", [] {}, true, false, 1},
        {"remote, the file written", toggleDisplay, true, true, 1},
        {"local, nothing new",
         [&] {
             rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
             rig.sessionsChanged();
         },
         false, false, 0},
        {"local, the file written", toggleDisplay, false, true, 1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        QFile::remove(QString::fromStdString(stateFile));
        rig.lastInput->asked = 0;
        c.evaluate();
        EXPECT_EQ(c.remotePIDs().empty(), !step.remote);
        EXPECT_EQ(fileExists(stateFile), step.written);
        EXPECT_EQ(rig.lastInput->asked, step.asked);
    }
}

// An idle time that answers after the pass that asked for it runs a pass of its own where it can
// change the decision: only with a remote-controlled session.
TEST(Controller, ALateIdleTimeRunsAPassOnlyForARemoteSession)
{
    ControllerRig rig;
    startWithARemoteSession(rig);
    Controller &c = *rig.controller;
    ASSERT_EQ(c.decision().verdicts.size(), 1u);
    EXPECT_FALSE(c.decision().verdicts[0].isRemote); // touched as the session began

    rig.lastInput->answerLate(60); // untouched since a minute before it began
    ASSERT_EQ(c.decision().verdicts.size(), 1u);
    EXPECT_TRUE(c.decision().verdicts[0].isRemote);

    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    rig.sessionsChanged();
    ASSERT_TRUE(c.remotePIDs().empty());
    const int passes = rig.displays->calls;
    rig.lastInput->answerLate(0);
    EXPECT_EQ(rig.displays->calls, passes);
}

TEST(Controller, StateFileMatchesTheFixture)
{
    ControllerRig rig;
    rig.lastInput->seconds = 30;
    rig.liveness->alive = {4242, 77};
    rig.writeSession("a.json",
                     R"({"pid": 4242, "status": "busy", "cwd": "/home/alice/tamb", "bridgeSessionId": "br"})");
    rig.writeSession("b.json", R"({"pid": 4300, "status": "queued"})");
    rig.controller->start();
    Controller &c = *rig.controller;
    rig.clock->current = rig.clock->current + 60;
    rig.vek->onUpdate(VekUpdate::status("B1", vekStatus("", ProgramState::blocked, "question", 77)));
    c.holdManually(1800);

    const std::string expected = readFile(std::string(TAMB_FIXTURES) + "/state/holding.txt");
    EXPECT_EQ(readFile(rig.stateFile()), expected);
    EXPECT_EQ("lastLocalInput: 2027-01-15 08:00:30 +0000\n" + c.stateDescription(), expected);
}

TEST(Controller, EmptyStateDescription)
{
    ControllerRig rig;
    const std::string expected = "holding: false  assertion: idle\n"
                                 "onAC: true  battery: -  thermal: nominal  lidClosed: false\n"
                                 "externalDisplay: false  systemNeverSleeps: false\n"
                                 "lid: disarmed(TambCore.LidVerdict.Reason.off)  installed: false  armed: false\n"
                                 "vek: false -\n"
                                 "vek version: -\n"
                                 "remotePIDs: []\n"
                                 "nextDeadline: -\n"
                                 "records:\n"
                                 "claude sessions:\n";
    EXPECT_EQ(rig.controller->stateDescription(), expected);
}

TEST(Controller, SummaryNamesTheFirstHoldingVerdict)
{
    const auto verdict = [](std::optional<std::string> app, std::string reason, bool holds) {
        StatusRecord record(RecordSource::manual(), ProgramState::working, std::move(app), std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, Date(0), std::nullopt);
        return RecordVerdict{record, holds ? std::optional<Date>(Date(10)) : std::nullopt, false, std::move(reason)};
    };
    Decision none;
    none.verdicts = {verdict("x", "idle", false)};
    EXPECT_EQ(StateReport::summary(none), "idle");

    Decision one;
    one.verdicts = {verdict("x", "idle", false), verdict("claude-code", "working", true)};
    EXPECT_EQ(StateReport::summary(one), "claude-code working");

    Decision three;
    three.verdicts = {verdict(std::nullopt, "working", true), verdict("a", "done", true), verdict("b", "done", true)};
    EXPECT_EQ(StateReport::summary(three), "program working (+2)");
}

TEST(Controller, LogKeepsTheNewest500LinesWithTheirClock)
{
    ControllerRig rig;
    Controller &c = *rig.controller;
    rig.clock->current = Date(1'800'000'000.0 - 8 * 3600 + 7.9); // 00:00:07.9 UTC
    for (int i = 1; i <= 600; ++i)
        c.note("line " + std::to_string(i));
    ASSERT_EQ(c.log().size(), 500u);
    EXPECT_EQ(c.log().front(), "00:00:07 line 101");
    EXPECT_EQ(c.log().back(), "00:00:07 line 600");

    c.flushDebugLog();
    const std::string file = readFile(rig.eventLogFile());
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 499);
    EXPECT_EQ(file.substr(file.size() - 8), "line 600");
}

TEST(Controller, StopReleasesWhatItHolds)
{
    ControllerRig rig;
    rig.installRule();
    rig.controller->start();
    Controller &c = *rig.controller;
    c.stop();
    EXPECT_TRUE(rig.inhibitor->events.empty());

    c.setLidModeEnabled(true);
    c.holdManually(3600);
    ASSERT_TRUE(lidSettles(rig));
    ASSERT_TRUE(rig.lid->isArmed());
    ASSERT_EQ(rig.inhibitor->held.size(), 1u);
    c.stop();
    EXPECT_TRUE(rig.inhibitor->held.empty());
    EXPECT_FALSE(rig.assertion->isHeld());
    EXPECT_EQ(rig.assertion->reason(), "");
    EXPECT_FALSE(rig.lid->isArmed());
    EXPECT_EQ(rig.systemSleep->sleeps, 0);
    EXPECT_FALSE(c.sleepCheckTimer().isActive());
}

TEST(Controller, ClosedLidSwitchIsStoredLoggedAndEvaluatedOnEveryAssignment)
{
    ControllerRig rig;
    Controller &c = *rig.controller;
    QSignalSpy changed(&c, &Controller::lidModeEnabledChanged);
    const int passes = rig.displays->calls;
    c.setLidModeEnabled(true);
    c.setLidModeEnabled(true);
    EXPECT_EQ(countMessages(rig, "stay awake when closed: on"), 2u);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rig.displays->calls - passes, 2);
    EXPECT_TRUE(UserDefaults(rig.path("config/tamb.conf")).boolValue("lidClosedMode"));
}

TEST(Controller, ClosedLidSetupAndRemoval)
{
    {
        ControllerRig rig;
        Controller &c = *rig.controller;
        c.installLidSupport();
        EXPECT_TRUE(waitFor([&] { return rig.loggedPrefix("lid: install "); }));
        EXPECT_TRUE(rig.logged("lid: installing sudoers rule"));
        EXPECT_TRUE(rig.logged("lid: install succeeded"));
        EXPECT_TRUE(c.lidModeEnabled());

        c.uninstallLidSupport();
        EXPECT_TRUE(waitFor([&] { return rig.loggedPrefix("lid: uninstall "); }));
        EXPECT_TRUE(rig.logged("lid: uninstall succeeded"));
        EXPECT_EQ(rig.messages().back(), "stay awake when closed: off");
        EXPECT_FALSE(c.lidModeEnabled());
    }
    {
        ControllerRig rig;
        rig.tools.add("pkexec", 126); // the prompt was dismissed
        Controller &c = *rig.controller;
        c.installLidSupport();
        EXPECT_TRUE(waitFor([&] { return rig.loggedPrefix("lid: install "); }));
        EXPECT_TRUE(rig.logged("lid: install failed or cancelled"));
        EXPECT_FALSE(c.lidModeEnabled());
        EXPECT_FALSE(rig.loggedPrefix("stay awake when closed: "));

        c.setLidModeEnabled(true);
        c.uninstallLidSupport();
        EXPECT_TRUE(waitFor([&] { return rig.loggedPrefix("lid: uninstall "); }));
        EXPECT_TRUE(rig.logged("lid: uninstall failed or cancelled"));
        EXPECT_FALSE(c.lidModeEnabled());
    }
}

TEST(Controller, ASecondSetupOrRemovalWhileAPromptIsOpenIsIgnored)
{
    ControllerRig rig;
    rig.installRule();
    Controller &c = *rig.controller;
    c.setLidModeEnabled(true);
    c.holdManually(3600);
    ASSERT_TRUE(lidSettles(rig));
    ASSERT_TRUE(rig.lid->isArmed());

    int finished = 0;
    int ignoredFinished = 0;
    c.installLidSupport([&] { ++finished; });
    const size_t lines = c.log().size();
    c.installLidSupport([&] { ++ignoredFinished; });
    c.uninstallLidSupport([&] { ++ignoredFinished; });
    EXPECT_EQ(c.log().size(), lines);
    EXPECT_TRUE(rig.lid->isArmed()); // the ignored removal did not disarm
    // The ignored requests end too, with the prompt that is open, never inside the call.
    EXPECT_EQ(ignoredFinished, 0);
    EXPECT_TRUE(waitFor([&] { return ignoredFinished == 2; }));
    EXPECT_EQ(finished, 1);

    EXPECT_TRUE(waitFor([&] { return rig.loggedPrefix("lid: install "); }));
    EXPECT_TRUE(waitFor([&] { return finished == 1; }));
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(countMessages(rig, "lid: install"), 2u); // "installing" and "install succeeded"
    EXPECT_FALSE(rig.loggedPrefix("lid: uninstall "));
}

TEST(Controller, PassesAreNeverNested)
{
    ControllerRig rig;
    rig.controller->start();
    Controller &c = *rig.controller;
    int nested = 0;
    QObject::connect(&c, &Controller::decisionChanged, &c, [&] {
        const int before = rig.displays->calls;
        c.evaluate();
        nested += rig.displays->calls - before;
    });
    const int before = rig.displays->calls;
    c.holdManually(60);
    EXPECT_EQ(nested, 0);
    // The request made inside the pass runs right after it.
    EXPECT_EQ(rig.displays->calls - before, 2);
}
