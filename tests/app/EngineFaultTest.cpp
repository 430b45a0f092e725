// The engine under faults from outside: the companion's watcher dying again and again.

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
