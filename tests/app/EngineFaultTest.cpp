// The engine under faults from outside: the companion's watcher dying again and again, the inhibitor's
// service restarting or refusing.

#include "ControllerRig.h"

#include "support/WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace tamb;
using namespace std::chrono_literals;
using tamb::test::ControllerRig;
using tamb::test::waitFor;
using tamb::test::writeFile;

namespace {

// A working record of block `block`, as the watch script writes it.
std::string workingLine(const std::string &block)
{
    return R"({"type":"session_event","payload":{"session_id":"s1","event":{"type":"block_event","payload":)"
           R"({"block_id":")"
        + block
        + R"(","creator_name":"com.brightmantle.terminal","name":"program_status_changed",)"
          R"("payload":{"id":"","record":{"state":"working"}}}}}})";
}

bool holdsVekRecord(const Controller &controller)
{
    const auto &records = controller.store().records();
    return std::any_of(records.begin(), records.end(), [](const auto &entry) { return entry.first.asVek() != nullptr; });
}

size_t exits(const ControllerRig &rig)
{
    const auto messages = rig.messages();
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [](const std::string &m) {
        return m.rfind("vek: watcher exited (", 0) == 0;
    }));
}

} // namespace

// The watcher dies fifty times in a row, each time after it reported a working record and its ready
// line: each death clears every companion record and the hold they made, and the next run is
// scheduled afresh at the shortest delay.
TEST(EngineFaults, WatcherDyingFiftyTimesLeavesNoStaleRecord)
{
    ControllerRig rig;
    ASSERT_TRUE(QFile::link(QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek"), QString::fromStdString(rig.path("no-such-vek"))));
    // The version and client commands end at once with nothing to say.
    writeFile(rig.path("version.out"), "");
    Controller &c = *rig.controller;

    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE(run);
        const std::string block = "b" + std::to_string(run);
        writeFile(rig.path("watch-" + std::to_string(run) + ".lines"),
                  workingLine(block) + "\n" + R"({"type":"tamb_ready"})" + "\n");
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
        EXPECT_TRUE(rig.inhibitor->held.empty());
        // Each run reached its ready line, so the next waits the shortest delay.
        ASSERT_EQ(rig.vekScheduler->pending.size(), 1u);
        EXPECT_EQ(rig.vekScheduler->delays.back(), 2);
    }
    EXPECT_EQ(rig.vekScheduler->delays.size(), 50u);
}

namespace {

std::string stateFile(const ControllerRig &rig)
{
    return tamb::test::readFile(rig.debugDirectory() + "/state.txt");
}

size_t count(const ControllerRig &rig, const std::string &prefix)
{
    const auto messages = rig.messages();
    return static_cast<size_t>(std::count_if(messages.begin(), messages.end(),
                                             [&](const std::string &m) { return m.rfind(prefix, 0) == 0; }));
}

} // namespace

// The inhibitor's service restarts: the hold goes with it. The loss is logged, the hold is asked for
// again at once and, while nothing answers, the state file says it is refused; the service's return
// takes it again without waiting for the heartbeat.
TEST(EngineFaults, AnInhibitorLostWithItsServiceIsTakenAgainWhenTheServiceIsBack)
{
    ControllerRig rig;
    rig.liveness->alive = {4242};
    rig.writeSession("a.json", R"({"pid": 4242, "status": "busy"})");
    Controller &c = *rig.controller;
    c.start();
    ASSERT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working"});

    rig.inhibitor->goAway();
    EXPECT_TRUE(rig.logged("inhibitor lost: org.example.Inhibitor went away"));
    EXPECT_TRUE(rig.logged("inhibitor refused: Access denied"));
    EXPECT_TRUE(rig.inhibitor->held.empty());
    EXPECT_FALSE(c.assertion().isHeld());
    EXPECT_NE(stateFile(rig).find("holding: true  assertion: claude-code working\ninhibitor: refused: Access denied\n"),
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
    EXPECT_TRUE(c.assertion().isHeld());
    EXPECT_EQ(count(rig, "inhibitor refused: "), 1u);
    EXPECT_EQ(count(rig, "inhibitor granted"), 0u);
    EXPECT_NE(stateFile(rig).find("holding: true  assertion: claude-code working (+1)\ninhibitor: refused: Access denied\n"),
              std::string::npos)
        << stateFile(rig);

    rig.inhibitor->fails = false;
    c.evaluate();
    EXPECT_EQ(rig.inhibitor->held, std::multiset<std::string>{"tamb: claude-code working (+1)"});
    EXPECT_EQ(rig.messages().back(), "inhibitor granted");
    EXPECT_EQ(stateFile(rig).find("inhibitor:"), std::string::npos);
}
