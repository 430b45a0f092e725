#include "app/LineProcess.h"

#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace tamb {
namespace {

using namespace std::chrono_literals;
using test::processEventsFor;
using test::waitFor;
using testing::ElementsAre;
using testing::ElementsAreArray;

struct SplitCase {
    const char *name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::string pending;
    std::size_t dropped = 0;
};

// Feeds the case's chunks in order and checks what came out.
void expectSplit(const SplitCase &c, LineSplitter &splitter)
{
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (const std::string &chunk : c.chunks)
        for (std::string &line : splitter.feed(chunk))
            lines.push_back(std::move(line));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(splitter.pending(), c.pending);
    EXPECT_EQ(splitter.droppedLines(), c.dropped);
}

TEST(LineSplitter, CutsOnLineFeedsAcrossChunks)
{
    const std::vector<SplitCase> cases = {
        {"line continued in the next chunk", {"a\nb", "c\n"}, {"a", "bc"}, ""},
        {"two line feeds are two empty lines", {"\n\n"}, {"", ""}, ""},
        {"carriage return stays", {"x\r\n"}, {"x\r"}, ""},
        {"character split between reads", {"\xe2\x82", "\xac\n"}, {"\xe2\x82\xac"}, ""},
        {"last part without line feed waits", {"one\ntw", "o"}, {"one"}, "two"},
        {"nothing but a tail", {"tail"}, {}, "tail"},
        {"zero byte is kept", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}, ""},
    };
    for (const SplitCase &c : cases) {
        LineSplitter splitter;
        expectSplit(c, splitter);
    }
}

TEST(LineSplitter, LongLineInSmallChunksIsScannedOnce)
{
    // Just under the bound in 32-byte reads: rescanning the pending bytes on every read would take
    // minutes.
    const std::string line(LineSplitter::defaultMaxLine - 2, 'x');
    const std::size_t chunkSize = 32;
    const auto limit = std::chrono::steady_clock::now() + 10s;
    LineSplitter splitter;
    std::vector<std::string> lines = splitter.feed("first\nse");
    for (std::size_t at = 0; at < line.size(); at += chunkSize) {
        for (std::string &l : splitter.feed(std::string_view(line).substr(at, chunkSize)))
            lines.push_back(std::move(l));
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "stuck at byte " << at;
    }
    for (std::string &l : splitter.feed("\nlast"))
        lines.push_back(std::move(l));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_TRUE(lines[1] == "se" + line) << "the long line came out changed";
    EXPECT_EQ(splitter.pending(), "last");
}

// A line longer than the bound is dropped up to its line feed, once, whether it arrives in one
// chunk or in many; the lines around it pass.
TEST(LineSplitter, DropsLinesLongerThanTheBound)
{
    const std::vector<SplitCase> cases = {
        {"at the bound passes", {"12345678\n"}, {"12345678"}, "", 0},
        {"one over in one chunk", {"a\n123456789\nb\n"}, {"a", "b"}, "", 1},
        {"over the bound across chunks", {"a\n12345", "6789", "abc\nb\n"}, {"a", "b"}, "", 1},
        {"dropped tail waits for its line feed", {"123456789", "xyz", "\nnext"}, {}, "next", 1},
        {"two long lines", {"123456789\n123456789\nend\n"}, {"end"}, "", 2},
    };
    for (const SplitCase &c : cases) {
        LineSplitter splitter(8);
        expectSplit(c, splitter);
    }
}

TEST(LineSplitter, EndlessLineCostsNoMoreThanTheBound)
{
    LineSplitter splitter;
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 1024; ++i) { // 64 MiB
        EXPECT_TRUE(splitter.feed(chunk).empty());
        ASSERT_LE(splitter.pending().capacity(), 2 * LineSplitter::defaultMaxLine);
    }
    EXPECT_EQ(splitter.droppedLines(), 1u);
    EXPECT_THAT(splitter.feed("\nafter\n"), ElementsAre("after"));
}

bool alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

// Whether a process that is not our child has ended: gone, or a zombie that its new parent has not
// reaped yet.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// Reads a pid that a child wrote into a file, once it is there.
std::optional<pid_t> waitForPid(const QString &path)
{
    std::optional<pid_t> pid;
    waitFor([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = file.readAll().trimmed();
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value > 0)
            pid = value;
        return pid.has_value();
    });
    return pid;
}

// A child that must not outlive its test.
struct ChildGuard {
    pid_t pid = 0;
    ~ChildGuard()
    {
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
};

// Everything a LineProcess delivered, in order: "line:TEXT" and "exit:STATUS".
struct Recorder {
    std::vector<std::string> events;
    bool exited = false;

    void attach(LineProcess &process)
    {
        process.onLine = [this](const std::string &line) { events.push_back("line:" + line); };
        process.onLineDropped = [this] { events.push_back("dropped"); };
        process.onExit = [this](int32_t status) {
            events.push_back("exit:" + std::to_string(status));
            exited = true;
        };
    }
};

QStringList shellArguments(const QString &script, QStringList arguments)
{
    arguments.prepend("sh");
    arguments.prepend(script);
    arguments.prepend("-c");
    return arguments;
}

LineProcess shell(const QString &script, QStringList arguments = {})
{
    return LineProcess("/bin/sh", shellArguments(script, std::move(arguments)));
}

TEST(LineProcess, DeliversRepairedLinesInOrderThenTheStatus)
{
    // Many lines, so that they arrive in several reads and the end races the last of them.
    LineProcess process = shell(R"(
        printf 'one\r\n\n\377bad\ncaf\303\251\n'
        i=0; while [ $i -lt 3000 ]; do echo "line $i"; i=$((i+1)); done
        printf 'no line feed'
        exit 3)");
    Recorder recorder;
    recorder.attach(process);
    process.start();
    ASSERT_TRUE(waitFor([&] { return recorder.exited; }, 30s));

    std::vector<std::string> expected = {"line:one\r", "line:",
                                         "line:\xef\xbf\xbd"
                                         "bad",
                                         "line:caf\xc3\xa9"};
    for (int i = 0; i < 3000; ++i)
        expected.push_back("line:line " + std::to_string(i));
    expected.push_back("exit:3");
    EXPECT_EQ(recorder.events, expected);
    EXPECT_FALSE(process.isRunning());
}

TEST(LineProcess, CharacterSplitBetweenWritesArrivesWhole)
{
    LineProcess process = shell(R"(printf '\342\202'; sleep 0.3; printf '\254 euro\n')");
    Recorder recorder;
    recorder.attach(process);
    process.start();
    ASSERT_TRUE(waitFor([&] { return recorder.exited; }));
    EXPECT_THAT(recorder.events, ElementsAre("line:\xe2\x82\xac euro", "exit:0"));
}

// A child that writes a line of 3 MiB: it is dropped and told once, and the lines after it pass.
TEST(LineProcess, OverlongLineIsDroppedAndToldOnce)
{
    LineProcess process = shell(R"(echo before; head -c 3145728 /dev/zero | tr '\0' x; printf '\nafter\n')");
    Recorder recorder;
    recorder.attach(process);
    process.start();
    ASSERT_TRUE(waitFor([&] { return recorder.exited; }, 30s));
    EXPECT_THAT(recorder.events, ElementsAre("line:before", "dropped", "line:after", "exit:0"));
}

TEST(LineProcess, LaunchFailureThrowsAndNeverCallsBack)
{
    for (const QString &path :
         {QStringLiteral("/nonexistent/vek"), QStringLiteral(TAMB_TESTS_DIR "/app/vek/companion.lua")}) {
        SCOPED_TRACE(path.toStdString());
        LineProcess process(path, {"do"});
        Recorder recorder;
        recorder.attach(process);
        EXPECT_THROW(process.start(), ProcessLaunchError);
        EXPECT_FALSE(process.isRunning());
        processEventsFor(200ms);
        EXPECT_TRUE(recorder.events.empty());
    }
}

TEST(LineProcess, ReleasingItLeavesTheChildRunningAndSilent)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    Recorder recorder;
    ChildGuard child;
    {
        // The child keeps writing after the release: a closed pipe would end it with SIGPIPE.
        LineProcess process = shell(R"(echo $$ > "$1"; while :; do echo tick; sleep 0.05; done)", {pidFile});
        recorder.attach(process);
        process.start();
        const std::optional<pid_t> pid = waitForPid(pidFile);
        ASSERT_TRUE(pid);
        child.pid = *pid;
        ASSERT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
    }
    const std::size_t delivered = recorder.events.size();
    processEventsFor(500ms);
    EXPECT_TRUE(alive(child.pid));
    EXPECT_EQ(recorder.events.size(), delivered);

    ::kill(child.pid, SIGTERM);
    // The orphaned child is reaped once it ends; nothing reaches the released object.
    EXPECT_TRUE(waitFor([&] { return !alive(child.pid); }));
    processEventsFor(100ms);
    EXPECT_EQ(recorder.events.size(), delivered);
    child.pid = 0;
}

// A shell child that has printed its first line and then sleeps, with its pid under guard.
class SleepingChildTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString pidFile = dir.filePath("pid");
        process.emplace("/bin/sh", shellArguments(R"(echo $$ > "$1"; echo started; exec sleep 30)", {pidFile}));
        recorder.attach(*process);
        process->start();
        const std::optional<pid_t> pid = waitForPid(pidFile);
        ASSERT_TRUE(pid);
        child.pid = *pid;
        ASSERT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
    }

    QTemporaryDir dir;
    std::optional<LineProcess> process;
    Recorder recorder;
    ChildGuard child;
};

TEST_F(SleepingChildTest, TerminateEndsTheChildWithTheSignalAsStatus)
{
    EXPECT_TRUE(process->isRunning());
    process->terminate();
    ASSERT_TRUE(waitFor([&] { return recorder.exited; }));
    child.pid = 0; // reaped: the number may belong to another process now
    EXPECT_THAT(recorder.events, ElementsAre("line:started", "exit:" + std::to_string(SIGTERM)));
}

TEST_F(SleepingChildTest, ClearedExitCallbackDropsTheStatus)
{
    process->onExit = nullptr;
    process->terminate();
    ASSERT_TRUE(waitFor([&] { return !process->isRunning(); }));
    child.pid = 0; // reaped: the number may belong to another process now
    processEventsFor(100ms);
    EXPECT_THAT(recorder.events, ElementsAre("line:started"));
}

// A child that runs a tool of its own rather than exec'ing it, as a wrapper script does: ending the
// child ends the tool too, whether the child is told to end or a command outruns its limit.
TEST(ProcessGroups, WhatTheChildStartedEndsWithIt)
{
    const QString script = QStringLiteral(R"(sleep 300 & echo $! > "$1.tmp"; mv "$1.tmp" "$1"; echo started; wait)");
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        LineProcess process("/bin/sh", shellArguments(script, {pidFile}));
        Recorder recorder;
        recorder.attach(process);
        process.start();
        const std::optional<pid_t> tool = waitForPid(pidFile);
        ASSERT_TRUE(tool);
        ChildGuard guard{*tool};
        ASSERT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
        process.terminate();
        ASSERT_TRUE(waitFor([&] { return recorder.exited; }));
        EXPECT_TRUE(waitFor([&] { return ended(*tool); }));
        if (ended(*tool))
            guard.pid = 0; // its number may belong to another process now
    }
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        QObject context;
        std::optional<ProcessResult> result;
        runProcess(
            "/bin/sh", shellArguments(script, {pidFile}), &context, [&](ProcessResult r) { result = std::move(r); },
            3s);
        const std::optional<pid_t> tool = waitForPid(pidFile);
        ASSERT_TRUE(tool);
        ChildGuard guard{*tool};
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(*result, (ProcessResult{-1, ""}));
        EXPECT_TRUE(waitFor([&] { return ended(*tool); }));
        if (ended(*tool))
            guard.pid = 0; // its number may belong to another process now
    }
}

// A child stopped by the kernel (a background group that touched tamb's terminal) still ends when
// it is told to.
TEST(ProcessGroups, AStoppedChildStillEndsWhenTold)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    LineProcess process("/bin/sh",
                        shellArguments(R"(echo $$ > "$1"; echo started; kill -STOP $$; exec sleep 30)", {pidFile}));
    Recorder recorder;
    recorder.attach(process);
    process.start();
    const std::optional<pid_t> pid = waitForPid(pidFile);
    ASSERT_TRUE(pid);
    ChildGuard guard{*pid};
    ASSERT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
    ASSERT_TRUE(waitFor([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(*pid));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") T ");
    }));
    process.terminate();
    ASSERT_TRUE(waitFor([&] { return recorder.exited; }));
    guard.pid = 0; // reaped: the number may belong to another process now
    EXPECT_THAT(recorder.events, ElementsAre("line:started", "exit:" + std::to_string(SIGTERM)));
}

// Runs a command and waits for its result.
std::optional<ProcessResult> run(const QString &executable, const QStringList &arguments,
                                 std::chrono::milliseconds limit = commandTimeLimit)
{
    QObject context;
    std::optional<ProcessResult> result;
    int calls = 0;
    runProcess(
        executable, arguments, &context,
        [&](ProcessResult r) {
            result = std::move(r);
            ++calls;
        },
        limit);
    EXPECT_FALSE(result) << "the result must come later, not inside the call";
    waitFor([&] { return result.has_value(); }, 30s);
    processEventsFor(50ms);
    EXPECT_LE(calls, 1);
    return result;
}

TEST(RunProcess, GivesTheStatusAndAllOfStandardOutput)
{
    struct Case {
        const char *name;
        QString script;
        ProcessResult expected;
    };
    const std::vector<Case> cases = {
        {"nothing printed, status 3", "exit 3", {3, ""}},
        {"output without the error stream", R"(printf 'a\nb\377'; echo noise >&2)", {0, "a\nb\xff"}},
        {"killed by a signal", "kill -9 $$", {SIGKILL, ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("/bin/sh", {"-c", c.script}), c.expected);
    }
}

TEST(RunProcess, LaunchFailureGivesMinusOneAndNoOutput)
{
    EXPECT_EQ(run("/nonexistent/vek", {"version"}), (ProcessResult{-1, ""}));
    EXPECT_EQ(run(TAMB_TESTS_DIR "/app/vek/companion.lua", {}), (ProcessResult{-1, ""}));
}

TEST(RunProcess, CommandThatOutrunsItsLimitIsKilledAndFails)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    QElapsedTimer clock;
    clock.start();
    QObject context;
    std::optional<ProcessResult> result;
    runProcess(
        "/bin/sh", {"-c", R"(echo $$ > "$1.tmp"; mv "$1.tmp" "$1"; echo partial; exec sleep 30)", "sh", pidFile},
        &context, [&](ProcessResult r) { result = std::move(r); }, 500ms);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (ProcessResult{-1, ""}));
    EXPECT_GE(clock.elapsed(), 450); // a coarse timer may fire up to 5 % early

    // On a slow machine the limit may strike before the child wrote its pid; then it wrote nothing.
    if (QFile::exists(pidFile)) {
        const std::optional<pid_t> pid = waitForPid(pidFile);
        ASSERT_TRUE(pid);
        ChildGuard child{*pid};
        EXPECT_TRUE(waitFor([&] { return !alive(child.pid); }));
        child.pid = 0;
    }
}

// Printing without end costs no more than the bound: the command is ended as soon as it passes it,
// long before its time limit, and counts as failed. Up to the bound, everything printed is given.
TEST(RunProcess, OutputPastTheBoundEndsTheCommandAndFails)
{
    const QString bound = QString::number(commandOutputLimit);
    const std::optional<ProcessResult> whole = run("/bin/sh", {"-c", "head -c " + bound + " /dev/zero"});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 0);
    EXPECT_EQ(whole->output, std::string(commandOutputLimit, '\0'));

    EXPECT_EQ(run("/bin/sh", {"-c", "head -c " + QString::number(commandOutputLimit + 1) + " /dev/zero"}),
              (ProcessResult{-1, ""}));

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run("/bin/sh", {"-c", "exec yes"}), (ProcessResult{-1, ""}));
    EXPECT_LT(clock.elapsed(), commandTimeLimit.count() / 2);
}

TEST(RunProcess, GoneCallerIsNotCalledBack)
{
    bool called = false;
    auto context = std::make_unique<QObject>();
    runProcess("/bin/sh", {"-c", "exit 0"}, context.get(), [&](ProcessResult) { called = true; });
    context.reset();
    processEventsFor(500ms);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace tamb
