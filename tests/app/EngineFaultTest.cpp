// The engine under faults from outside: the companion's watcher dying again and again, storms of
// records, and the inhibitor's service restarting or refusing.

#include "ControllerRig.h"

#include "support/VekLines.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

using namespace tamb;
using namespace std::chrono_literals;
using tamb::test::ControllerRig;
using tamb::test::readFile;
using tamb::test::waitFor;
using tamb::test::writeFile;
namespace vekLine = tamb::test::vekLine;

namespace {

const std::string readyLine = vekLine::ready() + "\n";

// A working record of block `block`, as the watch script writes it.
std::string workingLine(const std::string &block)
{
    return vekLine::statusChanged("s1", block, "", R"({"state":"working"})");
}

// Subagent `index` of block `block`, working, as the watch script writes it.
std::string subagentLine(int block, int index)
{
    return vekLine::statusChanged("s1", "block-" + std::to_string(block), "agent/sub-" + std::to_string(index),
                                  R"({"state":"working","app":"claude-code","title":"subagent )" + std::to_string(index)
                                      + R"("})");
}

// Remote sessions 5000, 5001...
void writeSessions(ControllerRig &rig, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string pid = std::to_string(5000 + i);
        rig.liveness->alive.insert(5000 + i);
        rig.writeSession(pid + ".json",
                         R"({"pid": )" + pid + R"(, "status": "busy", "cwd": "/src/p)" + pid
                             + R"(", "bridgeSessionId": "b"})");
    }
}

std::string lineStartingWith(const ControllerRig &rig, const std::string &prefix)
{
    for (const std::string &message : rig.messages())
        if (message.rfind(prefix, 0) == 0)
            return message;
    return {};
}

size_t count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

bool holdsVekRecord(const Controller &controller)
{
    const auto &records = controller.store().records();
    return std::any_of(records.begin(), records.end(),
                       [](const auto &entry) { return entry.first.asVek() != nullptr; });
}

size_t exits(const ControllerRig &rig)
{
    const auto messages = rig.messages();
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [](const std::string &m) {
        return m.rfind("vek: watcher exited (", 0) == 0;
    }));
}

std::string stateFile(const ControllerRig &rig)
{
    return tamb::test::readFile(rig.stateFile());
}

size_t count(const ControllerRig &rig, const std::string &prefix)
{
    const auto messages = rig.messages();
    return static_cast<size_t>(
        std::count_if(messages.begin(), messages.end(), [&](const std::string &m) { return m.rfind(prefix, 0) == 0; }));
}

// One busy Claude session, held: the inhibitor's service granted it.
void startHoldingOneSession(ControllerRig &rig)
{
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    rig.controller->start();
    ASSERT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
}

} // namespace

// The watcher dies fifty times in a row, each time after it reported a working record and its ready
// line: each death clears every companion record and the hold they made, and the next run is
// scheduled afresh at the shortest delay.
TEST(EngineFaults, WatcherDyingFiftyTimesLeavesNoStaleRecord)
{
    ControllerRig rig;
    ASSERT_TRUE(QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"),
                            QString::fromStdString(rig.path("no-such-vek"))));
    // The version and client commands end at once with nothing to say.
    writeFile(rig.path("version.out"), "");
    Controller &c = *rig.controller;

    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE(run);
        const std::string block = "b" + std::to_string(run);
        writeFile(rig.path("watch-" + std::to_string(run) + ".lines"), workingLine(block) + "\n" + readyLine);
        if (run == 1)
            c.start();
        else
            rig.vekScheduler->runNext();
        ASSERT_TRUE(waitFor([&] { return c.vekConnected() && holdsVekRecord(c); }, 30s));
        EXPECT_TRUE(c.decision().isHolding);

        writeFile(rig.path("watch-" + std::to_string(run) + ".exit"), "1");
        ASSERT_TRUE(waitFor([&] { return exits(rig) == static_cast<size_t>(run); }, 30s));
        EXPECT_FALSE(holdsVekRecord(c));
        EXPECT_FALSE(c.vekConnected());
        EXPECT_FALSE(c.decision().isHolding);
        // The inhibitor stays until the next run has answered; each next run answers with its ready line.
        EXPECT_EQ(rig.inhibitor->held.size(), 1u);
        // Each run reached its ready line, so the next waits the shortest delay.
        ASSERT_EQ(rig.vekScheduler->pending.size(), 1u);
        EXPECT_EQ(rig.vekScheduler->delays.back(), 2);
    }
    EXPECT_EQ(rig.vekScheduler->delays.size(), 50u);
}

// The watcher ends, and its first retry answers in one of several ways. The companion's records go at
// once, whatever follows; the inhibitor they held stays until the retry has answered, and only a
// watcher that comes back with the working record keeps it on, without a moment released.
TEST(EngineFaults, WatcherBackWithinItsFirstRetryLeavesNoGapInTheHold)
{
    struct Case {
        const char *name;
        std::function<void(ControllerRig &)> secondRun; // how the retry answers
        bool heldAfter;
        std::chrono::milliseconds returnLimit = 30s; // far beyond a retry that answers
    };
    const Case cases[] = {
        {"back with the record",
         [](ControllerRig &rig) { writeFile(rig.path("watch-2.lines"), workingLine("b1") + "\n" + readyLine); }, true},
        {"back without it", [](ControllerRig &rig) { writeFile(rig.path("watch-2.lines"), readyLine); }, false},
        {"ends again",
         [](ControllerRig &rig) {
             writeFile(rig.path("watch-2.lines"), "");
             writeFile(rig.path("watch-2.exit"), "1");
         },
         false},
        {"never ready", [](ControllerRig &rig) { writeFile(rig.path("watch-2.lines"), ""); }, false, 300ms},
        {"tool gone", [](ControllerRig &rig) { QFile::remove(QString::fromStdString(rig.path("no-such-vek"))); },
         false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ControllerRig rig;
        ASSERT_TRUE(QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"),
                                QString::fromStdString(rig.path("no-such-vek"))));
        writeFile(rig.path("version.out"), "");
        writeFile(rig.path("watch-1.lines"), workingLine("b1") + "\n" + readyLine);
        Controller &c = *rig.controller;
        rig.vek->setReturnTimeLimit(test.returnLimit);
        c.start();
        ASSERT_TRUE(waitFor([&] { return c.vekConnected() && c.decision().isHolding; }, 30s));
        ASSERT_EQ(rig.inhibitor->held.size(), 1u);

        writeFile(rig.path("watch-1.exit"), "1");
        ASSERT_TRUE(waitFor([&] { return exits(rig) == 1; }, 30s));
        EXPECT_FALSE(holdsVekRecord(c));
        EXPECT_FALSE(c.decision().isHolding);
        EXPECT_EQ(rig.inhibitor->held.size(), 1u);
        // The files tell the inhibitor kept, not released.
        EXPECT_EQ(count(rig, "released"), 0u);
        EXPECT_EQ(count(rig,
                        "inhibitor kept while the companion's watcher restarts: org.example.Inhibitor "
                        "\"tamb: program working\""),
                  1u);
        EXPECT_NE(stateFile(rig).find("holding: false  assertion: idle\ninhibitor: org.example.Inhibitor \"tamb: "
                                      "program working\"  kept while the companion's watcher restarts\n"),
                  std::string::npos)
            << stateFile(rig);
        EXPECT_EQ(c.holdStanding(), Controller::HoldStanding::notWanted);

        test.secondRun(rig);
        rig.vekScheduler->runNext();
        if (test.heldAfter) {
            ASSERT_TRUE(waitFor([&] { return c.vekConnected() && c.decision().isHolding; }, 30s));
            EXPECT_EQ(rig.inhibitor->held.size(), 1u);
            EXPECT_EQ(std::count_if(rig.inhibitor->events.begin(), rig.inhibitor->events.end(),
                                    [](const std::string &e) { return e.rfind("release ", 0) == 0; }),
                      0);
            EXPECT_EQ(count(rig, "released"), 0u);
        } else {
            EXPECT_TRUE(waitFor([&] { return rig.inhibitor->held.empty(); }, 30s));
            EXPECT_FALSE(c.decision().isHolding);
            EXPECT_EQ(count(rig, "released"), 1u);
            EXPECT_EQ(rig.messages().back(), "released");
        }
        // The file follows once the burst of lines is taken in.
        EXPECT_TRUE(waitFor([&] { return stateFile(rig).find("inhibitor:") == std::string::npos; }, 10s))
            << stateFile(rig);
        c.stop();
    }
}

// A tool spawns 3,000 subagents at once while 30 sessions run: the watcher's lines are taken in with
// far fewer passes than lines (each pass rewrites the files and the views), the last pass sees them
// all, and the state file and the sessions line list the first 20 entries and how many more there
// are.
TEST(EngineFaults, StormOfSubagentsIsTakenInWithFewPassesAndShortenedText)
{
    constexpr int subagents = 3000;
    ControllerRig rig;
    ASSERT_TRUE(QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"),
                            QString::fromStdString(rig.path("no-such-vek"))));
    writeFile(rig.path("version.out"), "");
    std::string lines = readyLine;
    for (int i = 0; i < subagents; ++i)
        lines += subagentLine(i % 10, i) + "\n";
    writeFile(rig.path("watch.lines"), lines);
    writeSessions(rig, 30);
    Controller &c = *rig.controller;

    c.start();
    // Read before the subagents' lines push it out of the log.
    const std::string sessions = lineStartingWith(rig, "claude sessions: ");
    EXPECT_EQ(count(sessions, ":busy+rc"), 20u) << sessions;
    EXPECT_EQ(sessions.substr(sessions.size() - 34), "5018:busy+rc 5019:busy+rc +10 more") << sessions;
    const int passesAtStart = rig.displays->calls;
    ASSERT_TRUE(waitFor([&] { return c.decision().verdicts.size() == subagents + 30u; }, 60s));
    const int passes = rig.displays->calls - passesAtStart;
    EXPECT_LT(passes * 5, subagents) << passes << " passes";
    EXPECT_EQ(c.store().records().size(), subagents + 30u);
    ASSERT_EQ(c.rows().size(), 40u);
    EXPECT_TRUE(c.vekConnected());

    // The files follow within a second.
    const std::string stateFile = rig.stateFile();
    EXPECT_TRUE(waitFor(
        [&] {
            const std::string state = readFile(stateFile);
            return state.substr(state.find('\n') + 1) == c.stateDescription();
        },
        1s));
    const std::string state = readFile(stateFile);
    EXPECT_EQ(count(state, "\n  vek(blockID: ") + count(state, "\n  claudeSession(pid: "), 20u) << state;
    EXPECT_NE(state.find("\n  +3010 more\nclaude sessions:\n"), std::string::npos) << state;
    EXPECT_EQ(count(state, "\n  pid="), 20u) << state;
    EXPECT_EQ(state.substr(state.size() - 12), "\n  +10 more\n") << state;
    EXPECT_NE(state.find("\nremotePIDs: [5000, 5001, "), std::string::npos) << state;
    EXPECT_NE(state.find(", 5019, +10 more]\n"), std::string::npos) << state;
    EXPECT_LT(state.size(), 8000u);
}

// Quitting before the pass that a burst of companion lines queued has run: stop() runs it, so the
// state file left behind shows the burst.
TEST(EngineFaults, StopRunsThePassABurstQueued)
{
    ControllerRig rig;
    ASSERT_TRUE(QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"),
                            QString::fromStdString(rig.path("no-such-vek"))));
    writeFile(rig.path("version.out"), "");
    writeFile(rig.path("watch.lines"), workingLine("block-1") + "\n" + workingLine("block-2") + "\n");
    Controller &c = *rig.controller;
    bool asked = false;
    bool stopped = false;
    // Asked for by the burst's first line, ahead of the pass that the burst queues.
    QObject::connect(&c, &Controller::storeChanged, &c, [&] {
        if (holdsVekRecord(c) && !std::exchange(asked, true))
            QMetaObject::invokeMethod(
                &c,
                [&] {
                    c.stop();
                    stopped = true;
                },
                Qt::QueuedConnection);
    });
    c.start();
    ASSERT_TRUE(waitFor([&] { return stopped; }));

    const std::string state = stateFile(rig);
    for (const auto &entry : c.store().records()) {
        if (const auto *vek = entry.first.asVek()) {
            EXPECT_NE(state.find("\n  vek(blockID: \"" + vek->blockID + "\""), std::string::npos) << state;
        }
    }
    EXPECT_TRUE(holdsVekRecord(c));
}

// Up to 20 sessions are listed whole, in the log and the state file; from 21 on the rest is counted.
TEST(EngineFaults, ListsAreShortenedOnlyAboveTwentyEntries)
{
    for (const int sessions : {20, 21}) {
        SCOPED_TRACE(sessions);
        ControllerRig rig;
        writeSessions(rig, sessions);
        rig.controller->start();
        const std::string line = lineStartingWith(rig, "claude sessions: ");
        const std::string state = readFile(rig.stateFile());
        EXPECT_EQ(count(line, ":busy+rc"), 20u) << line;
        EXPECT_EQ(count(state, "\n  pid="), 20u) << state;
        EXPECT_EQ(count(state, "\n  claudeSession(pid: "), 20u) << state;
        const bool shortened = sessions > 20;
        EXPECT_EQ(line.find(" +1 more") != std::string::npos, shortened) << line;
        EXPECT_EQ(state.find("\n  +1 more\nclaude sessions:\n") != std::string::npos, shortened) << state;
        EXPECT_EQ(state.find("5019, +1 more]") != std::string::npos, shortened) << state;
        EXPECT_EQ(state.substr(state.size() - 10) == "  +1 more\n", shortened) << state;
    }
}

// The inhibitor's service restarts: the hold goes with it. The loss is logged, the hold is asked for
// again at once and, while nothing answers, the state file says it is refused; the service's return
// takes it again without waiting for the heartbeat.
TEST(EngineFaults, AnInhibitorLostWithItsServiceIsTakenAgainWhenTheServiceIsBack)
{
    ControllerRig rig;
    ASSERT_NO_FATAL_FAILURE(startHoldingOneSession(rig));

    rig.inhibitor->goAway();
    EXPECT_TRUE(rig.logged("inhibitor lost: org.example.Inhibitor went away"));
    EXPECT_TRUE(rig.logged("inhibitor refused: Access denied"));
    EXPECT_TRUE(rig.inhibitor->held.empty());
    EXPECT_FALSE(rig.assertion->isHeld());
    EXPECT_NE(
        stateFile(rig).find("holding: true  assertion: claude-code working\ninhibitor: none  refused: Access denied\n"),
        std::string::npos)
        << stateFile(rig);

    rig.inhibitor->comeBack();
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
    EXPECT_EQ(rig.messages().back(), "inhibitor granted");
    EXPECT_EQ(stateFile(rig).find("inhibitor:"), std::string::npos);
    EXPECT_EQ(count(rig, "inhibitor lost: "), 1u);

    // Lost and taken again at once from another service: both told, nothing refused.
    rig.inhibitor->goAway(true);
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
    const auto messages = rig.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "inhibitor lost: org.example.Inhibitor went away");
    EXPECT_EQ(messages.back(), "inhibitor granted");
    EXPECT_EQ(count(rig, "inhibitor refused: "), 1u);

    // The grant is told once: the passes after it have nothing to tell.
    rig.controller->evaluate();
    rig.controller->evaluate();
    EXPECT_EQ(count(rig, "inhibitor granted"), 2u);
}

// Stopped while the hold is lost: a service that comes back afterwards is asked for nothing.
TEST(EngineFaults, AServiceBackAfterStopIsAskedForNothing)
{
    ControllerRig rig;
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    Controller &c = *rig.controller;
    c.start();
    rig.inhibitor->goAway();
    ASSERT_TRUE(rig.inhibitor->held.empty());
    c.stop();
    rig.inhibitor->comeBack();
    EXPECT_TRUE(rig.inhibitor->held.empty());
    EXPECT_FALSE(rig.assertion->isHeld());
}

// The service refuses the inhibitor for a new reason: the one held under the old reason stays (the
// machine stays awake), the refusal is logged once and shown in the state file, and a later pass
// asks again.
TEST(EngineFaults, ARefusedNewReasonKeepsTheOldInhibitor)
{
    ControllerRig rig;
    rig.liveness->alive = {4242, 4243};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    Controller &c = *rig.controller;
    c.start();
    ASSERT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});

    rig.inhibitor->fails = true;
    rig.writeSession("b.json", R"({"pid": 4243, "status": "busy"})");
    rig.sessionsChanged();
    c.evaluate();
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
    EXPECT_TRUE(rig.assertion->isHeld());
    EXPECT_EQ(c.holdStanding(), Controller::HoldStanding::held);
    // Refused, though held: both files say what holds.
    EXPECT_EQ(count(rig, "inhibitor refused: "), 0u);
    EXPECT_EQ(count(rig,
                    "inhibitor refused for \"tamb: claude-code working (+1)\": Access denied; still held by "
                    "org.example.Inhibitor as \"tamb: claude-code working\""),
              1u);
    EXPECT_EQ(count(rig, "inhibitor granted"), 0u);
    EXPECT_NE(
        stateFile(rig).find("holding: true  assertion: claude-code working (+1)\ninhibitor: org.example.Inhibitor "
                            "\"tamb: claude-code working\"  refused for \"tamb: claude-code working (+1)\": "
                            "Access denied\n"),
        std::string::npos)
        << stateFile(rig);

    rig.inhibitor->fails = false;
    c.evaluate();
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working (+1)"});
    EXPECT_EQ(rig.messages().back(), "inhibitor granted");
    EXPECT_EQ(stateFile(rig).find("inhibitor:"), std::string::npos);
}

// After a refused reason change, the reason changes again: until the services answer, the files
// say the new reason is asked for, not that it was refused.
TEST(EngineFaults, AReasonChangedAgainAfterARefusalIsAskedForNotRefused)
{
    ControllerRig rig;
    rig.liveness->alive = {4242, 4243, 4244};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    Controller &c = *rig.controller;
    c.start();
    rig.inhibitor->fails = true;
    rig.writeSession("b.json", R"({"pid": 4243, "status": "busy"})");
    rig.sessionsChanged();
    c.evaluate();
    ASSERT_NE(stateFile(rig).find("refused for \"tamb: claude-code working (+1)\""), std::string::npos);

    rig.inhibitor->fails = false;
    rig.inhibitor->answersLater = true;
    rig.writeSession("c.json", R"({"pid": 4244, "status": "busy"})");
    rig.sessionsChanged();
    c.evaluate();
    EXPECT_NE(stateFile(rig).find("inhibitor: org.example.Inhibitor \"tamb: claude-code working\"  asking for "
                                  "\"tamb: claude-code working (+2)\"\n"),
              std::string::npos)
        << stateFile(rig);
    EXPECT_EQ(c.holdStanding(), Controller::HoldStanding::held);

    rig.inhibitor->answerWaiting();
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working (+2)"});
    EXPECT_EQ(stateFile(rig).find("inhibitor:"), std::string::npos);
}

// The bus to the inhibitor's service goes while the inhibitor still stands (logind's descriptor is
// open across a restart of the system bus): the files say it is kept, not lost, until a new one is
// granted on the bus that came back.
TEST(EngineFaults, AnInhibitorStillStandingWhenItsBusGoesIsToldKept)
{
    ControllerRig rig;
    Controller &c = *rig.controller;
    ASSERT_NO_FATAL_FAILURE(startHoldingOneSession(rig));

    rig.inhibitor->goAway(false, true);
    EXPECT_EQ(count(rig, "inhibitor lost: "), 0u);
    EXPECT_EQ(count(rig, "inhibitor kept: org.example.Inhibitor is out of sight, but its descriptor is still open"),
              1u);
    EXPECT_EQ(count(rig, "inhibitor refused: "), 0u);
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
    EXPECT_EQ(c.holdStanding(), Controller::HoldStanding::held);
    EXPECT_NE(stateFile(rig).find("holding: true  assertion: claude-code working\ninhibitor: org.example.Inhibitor "
                                  "\"tamb: claude-code working\"  kept open while its service is out of sight  "
                                  "refused for \"tamb: claude-code working\": Access denied\n"),
              std::string::npos)
        << stateFile(rig);

    rig.inhibitor->comeBack();
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});
    EXPECT_EQ(rig.messages().back(), "inhibitor granted");
    EXPECT_EQ(stateFile(rig).find("inhibitor:"), std::string::npos) << stateFile(rig);
    EXPECT_EQ(count(rig, "released"), 0u);
}
