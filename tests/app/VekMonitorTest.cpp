// The companion-tool monitor against a stand-in of the tool (tests/app/vek/fake-vek), reached
// through TAMB_VEK in a temporary home directory. The stand-in logs every command line it gets.
#include "app/VekMonitor.h"
#include "app/Scheduler.h"
#include "app/WatchScript.h"

#include "core/VekParser.h"
#include "fakes/FakeAppActivator.h"
#include "fakes/FakeScheduler.h"
#include "fakes/FakeUrlOpener.h"
#include "support/VekLines.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace tamb {
namespace {

using namespace std::chrono_literals;
using test::processEventsFor;
using test::waitFor;
using testing::ElementsAre;
using testing::IsEmpty;
using Args = std::vector<std::string>;
using ShowOutcome = VekMonitor::ShowOutcome;

// The path to fake-vek is fixed when the tests are built. The fixture links it, or a wrapper
// around it, into the temporary home, so the control files it reads sit beside that link.
const QString fakeVek = QStringLiteral(TAMB_TESTS_DIR "/app/vek/fake-vek");

// Writes to a ".tmp" sibling and then renames it over the target. A process polling the path sees
// either the old content or the new, never a partial write. The old file is removed first because
// QFile::rename does not replace an existing file. ASSERT_TRUE here returns only from this helper,
// not from the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path + ".tmp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(path + ".tmp", path));
}

// If the file is missing, the existing content is empty. The earlier content and the new bytes are
// rewritten together through writeFile, so an "append" still lands as one rename.
void appendFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    writeFile(path, content + bytes);
}

// QFile::link fails if the link already exists, so each path can be installed only once per test.
void install(const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(fakeVek, link));
}

// Watcher lines as the watch script writes them, with the record and the ids as JSON values.
std::string statusChanged(const std::string &session, const std::string &block, const std::string &id,
                          const nlohmann::json &record)
{
    // The record goes to the line helper already serialized as JSON text.
    return test::vekLine::statusChanged(session, block, id, record.dump());
}

std::string statusRemoved(const std::string &session, const std::string &block, const Args &ids)
{
    // The ids become a JSON array. An empty list gives "[]", which the log then shows as "b1
    // removed []".
    return test::vekLine::statusRemoved(session, block, nlohmann::json(ids).dump());
}

using test::vekLine::blockClosed;
using test::vekLine::sessionDestroyed;

const std::string ready = test::vekLine::ready();

// Every line, the last one included, ends with a newline. The split-line test shows that the
// monitor holds back a line until its newline arrives.
QByteArray lines(const std::vector<std::string> &list)
{
    QByteArray bytes;
    for (const std::string &line : list)
        bytes += QByteArray::fromStdString(line) + '\n';
    return bytes;
}

// Only recordID and state are set. Tests fill in kind, app or title afterwards where a record
// carries them.
VekStatus status(std::string recordID, ProgramState state)
{
    VekStatus s;
    s.recordID = std::move(recordID);
    s.state = state;
    return s;
}

// Each test gets a fresh temporary HOME with the tool expected at bin/vek. Both variables are
// passed to the monitor through its own environment, not the test process's. By the tests' use,
// control files named watch-N.* apply to the N-th watcher run and watch.* files to every run.
class VekMonitorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        vek = home.filePath("bin/vek");
        environment.insert("HOME", home.path());
        environment.insert("TAMB_VEK", vek);
    }

    // The watcher is told to end with status 0 before stop(). This also covers a monitor that was
    // already released and so cannot stop it.
    void TearDown() override
    {
        // Every watcher run ends on its own as well as by stop().
        writeFile(control("watch.exit"), "0");
        if (monitor)
            monitor->stop();
        // Signal 0 sends nothing; kill only reports whether the process still exists, so the loop
        // waits until the watcher is gone.
        const std::optional<pid_t> pid = watcherPid();
        monitor.reset();
        if (pid) {
            EXPECT_TRUE(waitFor([&] { return ::kill(*pid, 0) != 0; }));
        }
    }

    // The monitor owns the scheduler and activator. The raw pointers kept here are valid only
    // while the monitor lives. The callbacks append to log and updates in the order the monitor
    // reports them. The 10s command limit is the default here; CommandsThatNeverEndAreCutOff
    // lowers it to 300ms.
    void makeMonitor()
    {
        auto ownScheduler = std::make_unique<FakeScheduler>();
        auto ownActivator = std::make_unique<FakeAppActivator>();
        scheduler = ownScheduler.get();
        activator = ownActivator.get();
        monitor = std::make_unique<VekMonitor>(std::move(ownScheduler), std::move(ownActivator), environment);
        monitor->onLog = [this](const std::string &line) { log.push_back(line); };
        monitor->onUpdate = [this](const VekMonitor::Update &update) { updates.push_back(update); };
        monitor->setCommandTimeLimit(10s);
    }

    // Installs the stand-in at TAMB_VEK and connects a monitor to it.
    void connectToFake()
    {
        // The link must exist before connect(), which looks the tool up.
        install(vek);
        makeMonitor();
        monitor->connect();
    }

    // Control files live in the directory of the vek path, not beside fake-vek itself.
    QString control(const QString &name) const { return QFileInfo(vek).absolutePath() + "/" + name; }

    // calls.jsonl holds one JSON array of arguments per invocation. A missing file means no call
    // has been made yet and gives an empty list.
    std::vector<Args> calls() const
    {
        std::vector<Args> result;
        QFile file(control("calls.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                result.push_back(nlohmann::json::parse(line.toStdString()).get<Args>());
        return result;
    }

    // A missing file counts as zero runs, and so does content that is not a number, since toInt
    // returns 0.
    int runs() const
    {
        QFile file(control("runs"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toInt() : 0;
    }

    // Returns nullopt when no watcher has written its pid yet.
    std::optional<pid_t> watcherPid() const
    {
        QFile file(control("watch.pid"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Never 0: kill(0, ...) would address this whole process group.
        const pid_t pid = file.readAll().toInt();
        return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
    }

    // Only whole-line matches count.
    bool logged(const std::string &line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    // Waits for the current watcher run to end and be answered.
    bool waitForExitLine(std::size_t count)
    {
        return waitFor([&] {
            return std::count_if(log.begin(), log.end(),
                                 [](const std::string &l) { return l.rfind("vek: watcher exited (", 0) == 0; })
                >= std::ptrdiff_t(count);
        });
    }

    // The check right after show() asserts that the callback is not run synchronously. If no
    // outcome arrives within 30s, nullopt is returned and the caller's comparison fails.
    std::optional<ShowOutcome> show(const std::string &blockID)
    {
        std::optional<ShowOutcome> outcome;
        monitor->show(blockID, [&](ShowOutcome o) { outcome = o; });
        EXPECT_FALSE(outcome) << "the outcome must come later";
        waitFor([&] { return outcome.has_value(); }, 30s);
        return outcome;
    }

    // The exact argument list every watcher launch must use: all sessions, no autostart, and the
    // watch script passed inline with -e.
    Args watcherCall() const { return {"do", "--all", "--autostart=false", "-e", std::string(watchScript())}; }

    QTemporaryDir home;
    QString vek;
    QProcessEnvironment environment;
    FakeScheduler *scheduler = nullptr;
    FakeAppActivator *activator = nullptr;
    std::unique_ptr<VekMonitor> monitor;
    std::vector<std::string> log;
    std::vector<VekMonitor::Update> updates;
};

// The log names a block by its last six characters ("xyz-abcdef" becomes "abcdef") and shows "?"
// where no app is given. It joins state and kind with a slash. The version output is trimmed and
// its two lines become "vek 1.4.2 (build 311), api 7".
TEST_F(VekMonitorTest, FirstStartReportsTheSnapshotThenConnectsAndReadsTheVersion)
{
    writeFile(control("watch-1.lines"),
              lines({statusChanged("s1", "xyz-abcdef", "", {{"state", "working"}, {"kind", "tool"}}),
                     statusChanged("s1", "b2", "t/1", {{"state", "blocked"}, {"app", "claude"}}), ready}));
    writeFile(control("version.out"), "  vek 1.4.2 (build 311)\napi: 7\n");
    connectToFake();

    // The version summary is the last thing to arrive, so waiting on it covers the earlier lines.
    ASSERT_TRUE(waitFor([&] { return monitor->versionSummary().has_value(); }));
    EXPECT_THAT(log,
                ElementsAre("vek: using " + vek.toStdString(), "vek: abcdef ? working/tool",
                            "vek: b2 t/1 claude blocked", "vek: connected", "vek: vek 1.4.2 (build 311), api 7"));
    VekStatus first = status("", ProgramState::working);
    first.kind = "tool";
    VekStatus second = status("t/1", ProgramState::blocked);
    second.app = "claude";
    EXPECT_THAT(
        updates,
        ElementsAre(VekUpdate::status("xyz-abcdef", first), VekUpdate::status("b2", second), VekUpdate::connected()));
    EXPECT_TRUE(monitor->isConnected());
    EXPECT_EQ(monitor->vekPath(), vek.toStdString());
    EXPECT_EQ(monitor->versionSummary(), "vek 1.4.2 (build 311), api 7");
    // The version is asked for only after the watcher, and no retry is scheduled while the watcher
    // runs.
    EXPECT_THAT(calls(), ElementsAre(watcherCall(), Args{"version", "--autostart=false"}));
    EXPECT_THAT(scheduler->delays, IsEmpty());
}

TEST_F(VekMonitorTest, ShippedScriptRunByTheToolFeedsTheMonitor)
{
    // The stand-in runs the script it is handed under Lua, against the scripting-interface stand-in.
    writeFile(control("watch-1.lua"), R"lua(return {
        sessions = { sessions = { { session_id = "s1" } } },
        blocks = { s1 = { blocks = { { block_id = "blk-123456", creator_name = "com.brightmantle.terminal" } } } },
        statuses = { ["s1|blk-123456"] = { records = { { id = "", state = "working", app = "claude" } } } },
        events = {
          { "terminal.program_status_removed", { session_id = "s1", block_id = "blk-123456", ids = { "x" } } },
          { "block_closed", { session_id = "s1", block_id = "blk-123456" } },
        },
    })lua");
    // Once the script's events are exhausted the watcher ends, which yields the disconnected
    // update and the exit line.
    connectToFake();
    ASSERT_TRUE(waitForExitLine(1));
    VekStatus working = status("", ProgramState::working);
    working.app = "claude";
    // The block_closed event gives a blockGone update but no log line; the removal gets both.
    EXPECT_THAT(updates,
                ElementsAre(VekUpdate::status("blk-123456", working), VekUpdate::connected(),
                            VekUpdate::removed("blk-123456", {"x"}), VekUpdate::blockGone("blk-123456"),
                            VekUpdate::disconnected()));
    EXPECT_THAT(log,
                ElementsAre("vek: using " + vek.toStdString(), "vek: 123456 claude working", "vek: connected",
                            R"(vek: 123456 removed ["x"])", "vek: watcher exited (0)"));
}

TEST_F(VekMonitorTest, WatcherLinesBecomeUpdatesAndBadLinesAreSkipped)
{
    // The title's "BAD" is replaced by byte 0xff, which is not valid UTF-8. The expectation below
    // shows the monitor turning it into U+FFFD (bytes ef bf bd) rather than dropping the line.
    std::string invalidUtf8 = statusChanged("s1", "b3", "r", {{"state", "done"}, {"title", "caf\xc3\xa9 BAD!"}});
    invalidUtf8.replace(invalidUtf8.find("BAD"), 3, "\xff");
    // Non-JSON, an unknown type, a bare array, a state spelled "Working" and a record with
    // progress "half" all yield no update. A removal for a block never seen and a close in an
    // unknown session still yield updates, while the destroyed unknown session yields none.
    writeFile(control("watch-1.lines"),
              lines({
                  statusChanged("s1", "b1", "", {{"state", "working"}}),
                  statusChanged("s1", "b2", "", {{"state", "idle"}}),
                  invalidUtf8,
                  statusChanged("s2", "c1", "", {{"state", "error"}}),
                  "not json",
                  R"({"type":"something_else"})",
                  R"(["tamb_ready"])",
                  statusChanged("s1", "b1", "", {{"state", "Working"}}),
                  statusChanged("s1", "b1", "", {{"state", "working"}, {"progress", "half"}}),
                  ready,
                  statusRemoved("s1", "xyz-abcdef", {"a/1", "a/2"}),
                  statusRemoved("s1", "b1", {}),
                  blockClosed("s1", "b2"),
                  blockClosed("nowhere", "z9"),
                  sessionDestroyed("unknown"),
              }));
    connectToFake();
    // Waiting the extra 100ms lets any further, unexpected update arrive before the exact
    // comparison.
    ASSERT_TRUE(waitFor([&] { return updates.size() >= 9; }));
    processEventsFor(100ms);
    VekStatus repaired = status("r", ProgramState::done);
    repaired.title = "caf\xc3\xa9 \xef\xbf\xbd!";
    EXPECT_THAT(updates,
                ElementsAre(VekUpdate::status("b1", status("", ProgramState::working)),
                            VekUpdate::status("b2", status("", ProgramState::idle)), VekUpdate::status("b3", repaired),
                            VekUpdate::status("c1", status("", ProgramState::error)), VekUpdate::connected(),
                            VekUpdate::removed("xyz-abcdef", {"a/1", "a/2"}), VekUpdate::removed("b1", {}),
                            VekUpdate::blockGone("b2"), VekUpdate::blockGone("z9")));
    EXPECT_THAT(log,
                ElementsAre("vek: using " + vek.toStdString(), "vek: b1 ? working", "vek: b2 ? idle",
                            "vek: b3 r ? done", "vek: c1 ? error", "vek: connected",
                            R"(vek: abcdef removed ["a/1", "a/2"])", "vek: b1 removed []"));
    // The block-to-session map is filled only by status lines and emptied by block_closed.
    EXPECT_EQ(monitor->sessionID("b1"), "s1");
    EXPECT_EQ(monitor->sessionID("b3"), "s1");
    EXPECT_EQ(monitor->sessionID("c1"), "s2");
    EXPECT_EQ(monitor->sessionID("b2"), std::nullopt);         // closed
    EXPECT_EQ(monitor->sessionID("xyz-abcdef"), std::nullopt); // removals do not add to the map

    // While it runs: a session ends with its blocks, and a line written in two pieces arrives whole.
    updates.clear();
    // Only the first 20 bytes of the c2 line are written, with no newline. Exactly two updates,
    // the blockGone of s1's blocks b1 and b3, may arrive until the remainder and its newline
    // follow.
    const QByteArray split = QByteArray::fromStdString(statusChanged("s2", "c2", "", {{"state", "idle"}}));
    appendFile(control("watch-1.lines"), lines({sessionDestroyed("s1")}) + split.left(20));
    ASSERT_TRUE(waitFor([&] { return updates.size() >= 2; }));
    processEventsFor(100ms);
    EXPECT_EQ(updates.size(), 2u);
    appendFile(control("watch-1.lines"), split.mid(20) + "\n");
    ASSERT_TRUE(waitFor([&] { return updates.size() >= 3; }));
    EXPECT_THAT(updates,
                ElementsAre(VekUpdate::blockGone("b1"), VekUpdate::blockGone("b3"),
                            VekUpdate::status("c2", status("", ProgramState::idle))));
    EXPECT_EQ(monitor->sessionID("b1"), std::nullopt);
    EXPECT_EQ(monitor->sessionID("c2"), "s2");
}

// A record turned down for its overlong block id never holds: the log says why, once for each such
// block however often it is updated while the watcher runs, and again for a watcher that sends it anew.
TEST_F(VekMonitorTest, RecordsTurnedDownForTheirBlockIdAreToldOnceEach)
{
    // The suffixes keep the ids apart in the log, which shows the last six characters. Here
    // "huge01" appears in three lines of run one and in run two, so the rejection is expected
    // twice in all, once per run.
    const std::string huge = std::string(1'000'000, 'x') + "huge01";
    const std::string longer = std::string(5'000, 'y') + "long02";
    const std::string rejected = " record rejected: block id longer than 4096 bytes";
    const nlohmann::json working = {{"state", "working"}};
    writeFile(control("watch-1.lines"),
              lines({statusChanged("s1", huge, "", working), statusChanged("s1", huge, "", {{"state", "idle"}}),
                     statusChanged("s1", longer, "", working), statusChanged("s1", huge, "r", working),
                     statusChanged("s1", "b1", "", working), ready}));
    writeFile(control("watch-2.lines"), lines({statusChanged("s1", huge, "", working), ready}));
    connectToFake();
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    EXPECT_THAT(log,
                ElementsAre("vek: using " + vek.toStdString(), "vek: huge01" + rejected, "vek: long02" + rejected,
                            "vek: b1 ? working", "vek: connected"));
    EXPECT_THAT(updates,
                ElementsAre(VekUpdate::status("b1", status("", ProgramState::working)), VekUpdate::connected()));

    // Ending the first run with status 0 schedules a reconnect. runNext() performs it at once, and
    // the second run reads watch-2.lines.
    writeFile(control("watch-1.exit"), "0");
    ASSERT_TRUE(waitForExitLine(1));
    scheduler->runNext();
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    EXPECT_EQ(std::count(log.begin(), log.end(), "vek: huge01" + rejected), 2);
}

TEST_F(VekMonitorTest, WatcherThatKeepsEndingIsRetriedWithGrowingDelays)
{
    // With watch.exit set, every run ends with status 1, so each attempt fails and schedules
    // exactly one retry.
    writeFile(control("watch.exit"), "1");
    connectToFake();
    for (int attempt = 1; attempt <= 7; ++attempt) {
        ASSERT_TRUE(waitForExitLine(attempt)) << attempt;
        ASSERT_EQ(scheduler->pending.size(), 1u);
        if (attempt < 7)
            scheduler->runNext();
    }
    // Delays double from 2 seconds and stop at 60: 2, 4, 8, 16, 32, then 60 from the sixth retry
    // on.
    EXPECT_THAT(scheduler->delays, ElementsAre(2, 4, 8, 16, 32, 60, 60));
    EXPECT_EQ(runs(), 7);
    // One "using" line for the one path; the rest is one exit line per run.
    EXPECT_EQ(std::count(log.begin(), log.end(), "vek: using " + vek.toStdString()), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "vek: watcher exited (1)"), 7);
    // Eight entries: one "using" line plus seven exit lines. A run that never reaches ready logs
    // nothing else.
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(std::count(updates.begin(), updates.end(), VekUpdate::disconnected()), 7);

    // A run that gets as far as its ready line starts the delays afresh.
    writeFile(control("watch-8.lines"), lines({ready}));
    // Run 8 reaches ready and then still exits with status 1 from watch.exit. It reports
    // connected, ends disconnected, and the next delay drops back to 2.
    scheduler->runNext();
    ASSERT_TRUE(waitForExitLine(8));
    EXPECT_THAT(updates, testing::Contains(VekUpdate::connected()));
    EXPECT_EQ(scheduler->delays.back(), 2);
    EXPECT_FALSE(monitor->isConnected());
}

TEST_F(VekMonitorTest, EndOfAConnectedWatcherClearsTheSessionsAndReconnects)
{
    writeFile(control("watch-1.lines"), lines({statusChanged("s1", "b1", "", {{"state", "working"}}), ready}));
    connectToFake();
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    EXPECT_EQ(monitor->sessionID("b1"), "s1");

    writeFile(control("watch-1.exit"), "0");
    ASSERT_TRUE(waitForExitLine(1));
    // Ending a connected run forgets every block's session and reports disconnected.
    EXPECT_FALSE(monitor->isConnected());
    EXPECT_EQ(monitor->sessionID("b1"), std::nullopt);
    EXPECT_EQ(updates.back(), VekUpdate::disconnected());
    EXPECT_EQ(log.back(), "vek: watcher exited (0)");
    EXPECT_THAT(scheduler->delays, ElementsAre(2));

    // The next run finds the same tool: no new "using" line.
    scheduler->runNext();
    // runs() reaching 2 shows the retry launched the tool again from the path already found.
    ASSERT_TRUE(waitFor([&] { return runs() == 2; }));
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string &l) { return l.rfind("vek: using ", 0) == 0; }), 1);
    EXPECT_EQ(monitor->vekPath(), vek.toStdString());
}

TEST_F(VekMonitorTest, MissingToolIsLookedForEveryThirtySeconds)
{
    // With no TAMB_VEK and an empty HOME, no candidate exists. Each attempt logs and schedules the
    // next one 30 seconds later, and runNext() performs it synchronously.
    environment.remove("TAMB_VEK");
    makeMonitor();
    monitor->connect();
    scheduler->runNext();
    EXPECT_THAT(log, ElementsAre("vek: binary not found; retrying in 30s", "vek: binary not found; retrying in 30s"));
    EXPECT_THAT(scheduler->delays, ElementsAre(30, 30));
    EXPECT_EQ(monitor->vekPath(), std::nullopt);

    // Installed in the meantime: the next attempt uses it.
    const QString installed = home.filePath(".local/bin/vek");
    // .local/bin under HOME is one of the places locateVek searches. vek is reassigned so
    // control() points into that directory.
    install(installed);
    vek = installed;
    writeFile(control("watch-1.lines"), lines({ready}));
    scheduler->runNext();
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    EXPECT_EQ(log[2], "vek: using " + installed.toStdString());
    EXPECT_EQ(monitor->vekPath(), installed.toStdString());
}

TEST_F(VekMonitorTest, WatcherThatCannotLaunchIsRetriedLikeOneThatEnds)
{
    // The interpreter line names a path that does not exist, so the tool is found but the watcher
    // process fails to start.
    writeFile(vek, "#!/nonexistent/interpreter\n");
    QFile(vek).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    makeMonitor();
    monitor->connect();
    scheduler->runNext();
    // One "using" line, then one failure line per attempt with the same message. The retries
    // follow the same doubling delays as runs that end, and no update is sent because nothing ever
    // connected.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "vek: using " + vek.toStdString());
    EXPECT_THAT(log[1], testing::StartsWith("vek: failed to start watcher: "));
    EXPECT_GT(log[1].size(), std::string("vek: failed to start watcher: ").size());
    EXPECT_EQ(log[2], log[1]);
    EXPECT_THAT(scheduler->delays, ElementsAre(2, 4));
    EXPECT_THAT(updates, IsEmpty());
}

TEST_F(VekMonitorTest, StopEndsTheWatcherQuietlyAndForGood)
{
    writeFile(control("watch-1.lines"), lines({ready}));
    connectToFake();
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    const std::optional<pid_t> pid = watcherPid();
    ASSERT_TRUE(pid);
    const std::size_t logged = log.size();

    // stop() ends the watcher without an exit line, a disconnected update or a retry, so
    // isConnected() still reports the last state.
    monitor->stop();
    ASSERT_TRUE(waitFor([&] { return ::kill(*pid, 0) != 0; }));
    processEventsFor(100ms);
    EXPECT_EQ(log.size(), logged);
    EXPECT_EQ(updates.back(), VekUpdate::connected());
    EXPECT_TRUE(monitor->isConnected());
    EXPECT_THAT(scheduler->delays, IsEmpty());
}

// `vek` as a wrapper script that runs the real tool as its child: stop ends the tool as well.
TEST_F(VekMonitorTest, StopEndsTheToolBehindAWrapperScript)
{
    // fake-vek is linked as real-vek in the same directory, so the wrapper's child reads the same
    // control files. The pid in watch.pid is the child's, not the shell's.
    install(control("real-vek"));
    // The status passed on afterwards keeps the shell from handing its process over to the tool.
    writeFile(vek, "#!/bin/sh\n\"$(dirname \"$0\")/real-vek\" \"$@\"\nexit $?\n");
    ASSERT_TRUE(QFile::setPermissions(vek, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    writeFile(control("watch-1.lines"), lines({ready}));
    makeMonitor();
    monitor->connect();
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    const std::optional<pid_t> tool = watcherPid();
    ASSERT_TRUE(tool);

    monitor->stop();
    // Field three of /proc/<pid>/stat, after the parenthesized name, is the state, where Z is a
    // zombie. An ended but unreaped child counts as ended.
    EXPECT_TRUE(waitFor([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(*tool));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    }));
    // Not our child: whoever adopted it reaps it, perhaps never (a container's init).
    QFile::remove(control("watch.pid"));
}

TEST_F(VekMonitorTest, AttemptScheduledBeforeStopDoesNothing)
{
    writeFile(control("watch.exit"), "1");
    connectToFake();
    ASSERT_TRUE(waitForExitLine(1));
    monitor->stop();
    // runNext() performs the retry queued before stop(). runs() staying at 1 shows that it
    // launched nothing.
    scheduler->runNext();
    processEventsFor(100ms);
    EXPECT_EQ(runs(), 1);
}

TEST_F(VekMonitorTest, ReleasingTheMonitorLeavesTheWatcherRunning)
{
    writeFile(control("watch-1.lines"), lines({ready}));
    connectToFake();
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    const std::optional<pid_t> pid = watcherPid();
    ASSERT_TRUE(pid);
    // Destroying the monitor leaves the process alive, as kill(pid, 0) returning 0 shows. The line
    // appended afterwards reaches no callback, so updates still ends with connected.
    monitor.reset();
    appendFile(control("watch-1.lines"), lines({statusChanged("s1", "b1", "", {{"state", "idle"}})}));
    processEventsFor(300ms);
    EXPECT_EQ(::kill(*pid, 0), 0);
    EXPECT_EQ(updates.back(), VekUpdate::connected());
    // TearDown lets it end and waits for that.
}

TEST_F(VekMonitorTest, VersionThatCannotBeReadLeavesNoSummary)
{
    // An unparsable and an empty version output each leave versionSummary() empty. The first round
    // connects; the second reuses the monitor and the run started by the scheduled retry.
    for (const QByteArray &output : {QByteArray("nothing useful\n"), QByteArray()}) {
        SCOPED_TRACE(output.toStdString());
        writeFile(control("version.out"), output);
        // runs and calls.jsonl are cleared so the two calls awaited are this round's watcher and
        // version commands.
        QFile::remove(control("runs"));
        QFile::remove(control("calls.jsonl"));
        writeFile(control("watch-1.lines"), lines({ready}));
        if (!monitor)
            connectToFake();
        ASSERT_TRUE(waitFor([&] { return calls().size() == 2; }));
        processEventsFor(200ms);
        EXPECT_EQ(monitor->versionSummary(), std::nullopt);
        EXPECT_EQ(log.back(), "vek: connected");
        // The next run reads the version again.
        writeFile(control("watch-1.exit"), "0");
        // The exit lines are counted over the whole test, so the second round waits for the second
        // one.
        ASSERT_TRUE(waitForExitLine(1 + (output.isEmpty() ? 1 : 0)));
        QFile::remove(control("watch-1.exit"));
        scheduler->runNext();
    }
}

TEST_F(VekMonitorTest, CommandsThatNeverEndAreCutOff)
{
    writeFile(control("watch-1.lines"), lines({statusChanged("s1", "b1", "", {{"state", "working"}}), ready}));
    // With these files present, the version and client commands never return; the watcher is not
    // affected.
    writeFile(control("hang-version"), "");
    writeFile(control("hang-client"), "");
    connectToFake();
    // The limit is lowered only after connect() and still applies to the commands issued
    // afterwards.
    monitor->setCommandTimeLimit(300ms);
    ASSERT_TRUE(waitFor([&] { return monitor->isConnected(); }));
    // The client list never arrives before the limit, so show reports unavailable.
    EXPECT_EQ(show("b1"), ShowOutcome::unavailable);
    EXPECT_EQ(monitor->versionSummary(), std::nullopt);
    // The watcher is still served meanwhile and after.
    appendFile(control("watch-1.lines"), lines({blockClosed("s1", "b1")}));
    ASSERT_TRUE(waitFor([&] { return updates.back() == VekUpdate::blockGone("b1"); }));
}

class ShowTest : public VekMonitorTest {
protected:
    // Every test in this group sees block b-1 in session s-1 before ready, with version output
    // "vek 2.0".
    void SetUp() override
    {
        VekMonitorTest::SetUp();
        writeFile(control("watch-1.lines"), lines({statusChanged("s-1", "b-1", "", {{"state", "blocked"}}), ready}));
        writeFile(control("version.out"), "vek 2.0\n");
    }

    // Waiting for the version makes the version call precede any show command in calls.jsonl,
    // which showCalls relies on.
    void connectAndWait()
    {
        connectToFake();
        ASSERT_TRUE(waitFor([&] { return monitor->versionSummary().has_value(); }));
    }

    // The calls after the watcher's and the version's.
    std::vector<Args> showCalls() const
    {
        std::vector<Args> all = calls();
        // std::min keeps the start inside the list when fewer than two calls were logged.
        return std::vector<Args>(all.begin() + std::min<std::size_t>(2, all.size()), all.end());
    }
};

const Args clientList = {"client", "ls", "--json", "--autostart=false"};

// With an application client, "Show in Vek" selects the session in it, focuses the block and brings
// the application's process to the front where there is one to name.
struct ShowCase {
    // Used as the instance name, so it must be a valid test-name identifier.
    const char *name;
    QByteArray clients;
    const char *selectStatus; // the fake's exit status for session.select; none: it succeeds
    ShowOutcome outcome;
    // Process ids the activator must have received, in order; empty means no activation.
    std::vector<int> activated;
    // The log's last line after show; "vek: vek 2.0" means show itself logged nothing.
    const char *lastLog;
};

class ShowCommandTest : public ShowTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(ShowCommandTest, SelectsFocusesAndActivates)
{
    const ShowCase &c = GetParam();
    writeFile(control("clients.json"), c.clients);
    if (c.selectStatus)
        writeFile(control("select.status"), c.selectStatus);
    connectAndWait();
    // In every case app-7 is chosen: the first client whose info kind is "app". The session is
    // selected through it, then the block is focused.
    EXPECT_EQ(show("b-1"), c.outcome);
    EXPECT_THAT(showCalls(),
                ElementsAre(clientList, Args{"do", "-C", "app-7", "session.select", "session_id=s-1"},
                            Args{"focus", "-s", "s-1", "b-1", "--autostart=false"}));
    EXPECT_EQ(activator->activated, c.activated);
    EXPECT_EQ(log.back(), c.lastLog);
}

// cli-1 has kind "cli" and c-9 has no info, so app-7 is picked over the later app-8, and its pid
// 4321 is activated.
const ShowCase showCases[] = {
    {"firstApplicationClientAmongOthers",
     R"({"clients":[{"client_id":"cli-1","info":{"kind":"cli"}},{"client_id":"c-9"},
         {"client_id":"app-7","info":{"kind":"app"},"principal":{"pid":4321}},
         {"client_id":"app-8","info":{"kind":"app"},"principal":{"pid":1}}]})",
     nullptr,
     ShowOutcome::shown,
     {4321},
     "vek: vek 2.0"},
    {"refusedSelectStillFocusesAndActivatesAndAsksForRemoteControl",
     R"({"clients":[{"client_id":"app-7","info":{"kind":"app"},"principal":{"pid":4321}}]})",
     "1",
     ShowOutcome::needsRemoteControl,
     {4321},
     "vek: session.select refused (Remote Control is off in Vek settings)"},
    {"applicationWithoutProcessIdIsNotActivated",
     R"({"clients":[{"client_id":"app-7","info":{"kind":"app"}}]})",
     nullptr,
     ShowOutcome::shown,
     {},
     "vek: vek 2.0"},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Clients, ShowCommandTest, testing::ValuesIn(showCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShowTest, UnavailableWithoutBlockOrApplication)
{
    struct Case {
        const char *name;
        QByteArray clients;
        std::string block;
        std::size_t commands;
    };
    // An unknown block stops show before any command. Without a usable app client, only the client
    // list is asked for.
    const std::vector<Case> cases = {
        {"block never seen: no command", R"({"clients":[{"client_id":"a","info":{"kind":"app"}}]})", "other", 0},
        {"no application client", R"({"clients":[{"client_id":"a","info":{"kind":"cli"}}]})", "b-1", 1},
        {"client list unreadable", "not json", "b-1", 1},
        {"no client list at all", "", "b-1", 1},
    };
    connectAndWait();
    // before moves on after each case, so the count of new calls applies to that case alone.
    std::size_t before = calls().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(control("clients.json"), c.clients);
        EXPECT_EQ(show(c.block), ShowOutcome::unavailable);
        const std::vector<Args> all = calls();
        EXPECT_EQ(all.size() - before, c.commands);
        if (c.commands) {
            EXPECT_EQ(all.back(), clientList);
        }
        before = all.size();
    }
    EXPECT_THAT(activator->activated, IsEmpty());
}

TEST_F(VekMonitorTest, ShowBeforeAnyToolWasFoundIsUnavailable)
{
    // No connect(), so no tool was ever located and show fails without running anything.
    makeMonitor();
    EXPECT_EQ(show("b-1"), ShowOutcome::unavailable);
    EXPECT_THAT(calls(), IsEmpty());
}

TEST(QtScheduler, RunsEachActionOnceLaterOnTheEventLoop)
{
    QtScheduler scheduler;
    std::vector<int> ran;
    // The action given 0.2 seconds is scheduled first yet runs second. Neither runs inside
    // schedule(), and the extra 300ms wait would reveal a repeated run.
    scheduler.schedule(0.2, [&] { ran.push_back(2); });
    scheduler.schedule(0, [&] { ran.push_back(1); });
    EXPECT_THAT(ran, IsEmpty());
    ASSERT_TRUE(waitFor([&] { return ran.size() == 2; }));
    processEventsFor(300ms);
    EXPECT_THAT(ran, ElementsAre(1, 2));
}

TEST(VekMonitorSettings, OpensTheCompanionsServerSettingsAndTellsHowItWent)
{
    // Each outcome gets a fresh opener. The result may arrive only later on the event loop, hence
    // the wait.
    for (const OpenOutcome outcome : {OpenOutcome::handedOver, OpenOutcome::failed}) {
        FakeUrlOpener opener;
        opener.outcome = outcome;
        QObject context;
        std::optional<OpenOutcome> told;
        VekMonitor::openRemoteControlSettings(opener, &context, [&](OpenOutcome result) { told = result; });
        EXPECT_THAT(opener.opened, ElementsAre(QUrl("vek://settings/server")));
        ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
        EXPECT_EQ(*told, outcome);
    }
}

TEST(VekMonitorLocate, FirstExecutableCandidateWins)
{
    QTemporaryDir home;
    const QString versions = home.filePath("Library/Application Support/com.brightmantle.vek/VekServer/Versions");
    const auto tool = [&](const QString &version) {
        return versions + "/" + version + "/Vek Server.app/Contents/MacOS/vek";
    };
    const auto executable = [](const QString &path) {
        writeFile(path, "#!/bin/sh\n");
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const auto plain = [](const QString &path) { writeFile(path, "#!/bin/sh\n"); };

    QProcessEnvironment environment;
    environment.insert("HOME", home.path());
    // An empty HOME and no TAMB_VEK yield no tool.
    EXPECT_EQ(VekMonitor::locateVek(environment), std::nullopt);

    executable(home.filePath(".local/bin/vek"));
    EXPECT_EQ(VekMonitor::locateVek(environment), home.filePath(".local/bin/vek").toStdString());

    // A numbered version in the application bundle takes precedence over .local/bin. Version 12 is
    // not executable and 13 is a directory, so 9 is chosen; "Current" and "notes" are not picked.
    executable(tool("Current"));
    executable(tool("9"));
    plain(tool("12"));                                                 // not executable
    QDir().mkpath(tool("13"));                                         // a directory
    executable(versions + "/notes/Vek Server.app/Contents/MacOS/vek"); // not a version
    EXPECT_EQ(VekMonitor::locateVek(environment), tool("9").toStdString());

    // An empty or missing TAMB_VEK is ignored and the search result stands. An executable one wins
    // over every other candidate.
    environment.insert("TAMB_VEK", "");
    EXPECT_EQ(VekMonitor::locateVek(environment), tool("9").toStdString());
    environment.insert("TAMB_VEK", home.filePath("missing"));
    EXPECT_EQ(VekMonitor::locateVek(environment), tool("9").toStdString());
    environment.insert("TAMB_VEK", home.filePath(".local/bin/vek"));
    EXPECT_EQ(VekMonitor::locateVek(environment), home.filePath(".local/bin/vek").toStdString());
}

TEST(VekMonitorLocate, RelativeOverrideBecomesTheAbsolutePathChecked)
{
    QTemporaryDir dir;
    const QString tool = dir.filePath("bin/vek");
    writeFile(tool, "#!/bin/sh\n");
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(dir.filePath("vek"), "#!/bin/sh\n");
    QFile(dir.filePath("vek")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Restores the working directory when the test ends, including after an ASSERT that returns
    // early.
    struct WorkingDirectory {
        const QString saved = QDir::currentPath();
        ~WorkingDirectory() { QDir::setCurrent(saved); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    QProcessEnvironment environment;
    // HOME names a directory that does not exist, so only TAMB_VEK can supply the tool.
    environment.insert("HOME", dir.filePath("home"));
    // A bare name would otherwise be looked up in PATH when launched, not in this directory.
    for (const char *relative : {"vek", "./bin/vek", "bin/../vek"}) {
        SCOPED_TRACE(relative);
        environment.insert("TAMB_VEK", relative);
        // Each relative value is made absolute against the current directory and cleaned:
        // "bin/../vek" becomes <dir>/vek, and "./bin/vek" becomes <dir>/bin/vek.
        const QString expected = QDir::cleanPath(QDir::currentPath() + "/" + relative);
        EXPECT_EQ(VekMonitor::locateVek(environment), expected.toStdString());
    }
}

} // namespace
} // namespace tamb
