#include "app/ClaudeSessionMonitor.h"

#include "fakes/FakeDirectoryWatch.h"
#include "platform/linux/InotifyDirectoryWatch.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace tamb;
using namespace std::chrono_literals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray session(int pid, const char *status = "busy")
{
    return QStringLiteral(R"({"pid": %1, "status": "%2", "name": "s%1"})").arg(pid).arg(QLatin1String(status)).toUtf8();
}

// Truncates first and writes later, as many programs write small files; in between the file is
// empty for a while.
void writeInPlaceSlowly(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    test::processEventsFor(100ms);
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    test::processEventsFor(20ms);
    ::close(fd);
}

// Writes a file beside it and renames that onto it.
void writeAtomically(const QString &path, const QByteArray &bytes)
{
    writeFile(path + QStringLiteral(".tmp"), bytes);
    ASSERT_TRUE(
        ::rename(QFile::encodeName(path + QStringLiteral(".tmp")).constData(), QFile::encodeName(path).constData())
        == 0);
}

// What a monitor that reads every file at once reports for the directory.
std::vector<ClaudeSession> fullScan(const QString &directory)
{
    std::vector<ClaudeSession> list;
    ClaudeSessionMonitor fresh(directory.toStdString(), nullptr);
    fresh.onChange = [&](const std::vector<ClaudeSession> &l) { list = l; };
    fresh.rescan();
    return list;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

std::vector<int32_t> pids(const std::vector<ClaudeSession> &sessions)
{
    std::vector<int32_t> result;
    for (const auto &s : sessions)
        result.push_back(s.pid);
    return result;
}

// A monitor on a real directory with real inotify, recording every list it reports.
struct Watched {
    QTemporaryDir root;
    QString directory = root.filePath(QStringLiteral("sessions"));
    std::unique_ptr<ClaudeSessionMonitor> monitor;
    std::vector<std::vector<ClaudeSession>> reports;

    explicit Watched(bool createDirectory = true, std::chrono::milliseconds rescan = 60s)
    {
        if (createDirectory)
            QDir().mkpath(directory);
        monitor = std::make_unique<ClaudeSessionMonitor>(directory.toStdString(),
                                                         std::make_unique<InotifyDirectoryWatch>(), rescan);
        monitor->onChange = [this](const std::vector<ClaudeSession> &list) { reports.push_back(list); };
    }

    QString file(const char *name) const { return directory + u'/' + QString::fromLatin1(name); }

    bool waitForReports(std::size_t n)
    {
        return test::waitFor([&] { return reports.size() >= n; });
    }

    // Long enough for the watch's trailing report after a burst.
    void settle() { test::processEventsFor(800ms); }
};

// A monitor whose watch the test drives.
struct Driven {
    QTemporaryDir dir;
    FakeDirectoryWatch *fake = nullptr;
    std::unique_ptr<ClaudeSessionMonitor> monitor;
    std::vector<std::vector<ClaudeSession>> reports;

    explicit Driven(std::chrono::milliseconds rescan = 60s)
    {
        auto watch = std::make_unique<FakeDirectoryWatch>();
        fake = watch.get();
        monitor = std::make_unique<ClaudeSessionMonitor>(dir.path().toStdString(), std::move(watch), rescan);
        monitor->onChange = [this](const std::vector<ClaudeSession> &list) { reports.push_back(list); };
    }

    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST(ClaudeSessionMonitor, ReportsChangedListsOnly)
{
    Watched w;
    w.monitor->start();
    w.settle();
    EXPECT_TRUE(w.reports.empty()) << "an empty directory equals the initial empty list";

    writeFile(w.file("a.json"), session(42));
    ASSERT_TRUE(w.waitForReports(1));
    EXPECT_EQ(pids(w.reports.back()), std::vector<int32_t>{42});
    EXPECT_EQ(w.reports.back()[0].state, ProgramState::working);
    w.settle();
    ASSERT_EQ(w.reports.size(), 1u);

    writeFile(w.file("a.json"), session(42)); // identical content
    w.settle();
    EXPECT_EQ(w.reports.size(), 1u);

    writeFile(w.file("a.json"), session(42, "idle"));
    ASSERT_TRUE(w.waitForReports(2));
    EXPECT_EQ(w.reports.back()[0].state, ProgramState::idle);
    w.settle();
    EXPECT_EQ(w.reports.size(), 2u) << "one report per change";

    ASSERT_TRUE(QFile::remove(w.file("a.json")));
    ASSERT_TRUE(w.waitForReports(3));
    EXPECT_TRUE(w.reports.back().empty());
}

TEST(ClaudeSessionMonitor, ReadsOnlyRegularJsonFilesOfBoundedSize)
{
    Watched w;
    writeFile(w.file("a.json"), session(30));
    writeFile(w.file(".hidden.json"), session(10));
    writeFile(w.file("capital.JSON"), session(1));
    writeFile(w.file("partial.json.tmp"), session(2));
    writeFile(w.file(".json"), session(3));
    writeFile(w.file("malformed.json"), "{\"pid\": 4,");
    writeFile(w.file("not-a-session.json"), R"({"pid": "5"})");
    ASSERT_TRUE(QDir(w.directory).mkdir(QStringLiteral("directory.json")));
    ASSERT_EQ(::mkfifo(w.file("x.json").toLocal8Bit().constData(), 0600), 0); // must never block

    // A file of exactly the limit is read; one byte more is not.
    QByteArray limit = session(20);
    limit.append(QByteArray(ClaudeSessionMonitor::maxFileSize - limit.size(), ' '));
    writeFile(w.file("limit.json"), limit);
    writeFile(w.file("over.json"), limit + ' ');
    ASSERT_EQ(QFileInfo(w.file("over.json")).size(), qint64(ClaudeSessionMonitor::maxFileSize + 1));

    // A link to a session file reads like the file.
    ASSERT_TRUE(QFile::link(w.file("a.json"), w.file("link.json")));

    w.monitor->rescan();
    ASSERT_EQ(w.reports.size(), 1u);
    EXPECT_EQ(pids(w.reports[0]), (std::vector<int32_t>{10, 20, 30, 30}));
}

TEST(ClaudeSessionMonitor, SortsStablyByPid)
{
    Watched w;
    writeFile(w.file("c.json"), session(300));
    writeFile(w.file("a.json"), session(100));
    writeFile(w.file("twin-1.json"), R"({"pid": 200, "name": "first"})");
    writeFile(w.file("twin-2.json"), R"({"pid": 200, "name": "second"})");
    w.monitor->rescan();
    ASSERT_EQ(w.reports.size(), 1u);
    EXPECT_EQ(pids(w.reports[0]), (std::vector<int32_t>{100, 200, 200, 300}));
    // The twins keep the order the directory lists them in.
    std::vector<std::string> listed, reported;
    DIR *dir = ::opendir(w.directory.toLocal8Bit().constData());
    ASSERT_NE(dir, nullptr);
    while (const dirent *entry = ::readdir(dir))
        if (std::string_view(entry->d_name).starts_with("twin"))
            listed.push_back(entry->d_name[5] == '1' ? "first" : "second");
    ::closedir(dir);
    for (const auto &session : w.reports[0])
        if (session.pid == 200)
            reported.push_back(*session.name);
    EXPECT_EQ(reported, listed);
}

TEST(ClaudeSessionMonitor, DirectoryCreatedLateIsWatched)
{
    Watched w(false, 200ms);
    w.monitor->start();
    ASSERT_TRUE(QDir().mkpath(w.directory));
    writeFile(w.file("a.json"), session(7));
    // Found by a periodic rescan, which also starts watching the directory...
    ASSERT_TRUE(w.waitForReports(1));
    EXPECT_EQ(pids(w.reports.back()), std::vector<int32_t>{7});

    // ...so its removal is seen, and a new directory in its place is picked up again.
    ASSERT_TRUE(QDir(w.directory).removeRecursively());
    ASSERT_TRUE(w.waitForReports(2));
    EXPECT_TRUE(w.reports.back().empty());
    ASSERT_TRUE(QDir().mkpath(w.directory));
    writeFile(w.file("b.json"), session(8));
    ASSERT_TRUE(w.waitForReports(3));
    EXPECT_EQ(pids(w.reports.back()), std::vector<int32_t>{8});
}

TEST(ClaudeSessionMonitor, RescansOnEachChangeAndPeriodically)
{
    Driven d(30ms);
    FakeDirectoryWatch &fake = *d.fake;

    d.monitor->start();
    ASSERT_GE(fake.watchCalls.size(), 1u);
    EXPECT_EQ(fake.watchCalls[0], d.dir.path().toStdString());

    // The change callback rescans synchronously, and each look at the directory re-arms the watch.
    writeFile(d.file("a.json"), session(1));
    const auto callsBefore = fake.watchCalls.size();
    fake.changed();
    EXPECT_EQ(d.reports.size(), 1u);
    EXPECT_EQ(fake.watchCalls.size(), callsBefore + 1);

    // Without any change event, the timer keeps looking.
    writeFile(d.file("b.json"), session(2));
    EXPECT_TRUE(test::waitFor([&] { return d.reports.size() == 2; }));
    EXPECT_EQ(pids(d.monitor->last()), (std::vector<int32_t>{1, 2}));
}

TEST(ClaudeSessionMonitor, FileRewrittenInPlaceIsReadOnceWritten)
{
    // Read while empty, the session would leave the list and come back: its hold released and
    // taken again, its start time reset.
    Watched w;
    writeFile(w.file("a.json"), session(42, "busy"));
    w.monitor->start();
    ASSERT_EQ(w.reports.size(), 1u);
    for (const char *status : {"idle", "busy", "idle"}) {
        const std::size_t before = w.reports.size();
        writeInPlaceSlowly(w.file("a.json"), session(42, status));
        ASSERT_TRUE(w.waitForReports(before + 1)) << status;
    }
    w.settle();
    for (const auto &list : w.reports)
        EXPECT_EQ(pids(list), std::vector<int32_t>{42}) << "a list without the session was reported";
    EXPECT_EQ(w.reports.size(), 4u);
    EXPECT_EQ(w.reports.back()[0].state, ProgramState::idle);
}

TEST(ClaudeSessionMonitor, ChangesAreSeenWithoutWaitingForEarlierOnes)
{
    // Each change follows the report of the one before at once, as a session flipping between
    // busy and idle does; none may wait for a window an earlier change (or a file that is no
    // session file) opened.
    const struct {
        const char *name;
        std::function<void(const QString &, const QByteArray &)> write;
    } writers[] = {
        {"atomic", writeAtomically},
        {"in place", writeFile},
        {"after another file",
         [](const QString &path, const QByteArray &bytes) {
             writeFile(path + QStringLiteral(".notes.txt"), "x");
             writeFile(path, bytes);
         }},
    };
    for (const auto &writer : writers) {
        Watched w;
        writeFile(w.file("a.json"), session(42, "idle"));
        writeFile(w.file("b.json"), session(43, "idle"));
        w.monitor->start();
        std::vector<qint64> latencies;
        for (int flip = 1; flip <= 7; ++flip) {
            const std::size_t before = w.reports.size();
            QElapsedTimer latency;
            latency.start();
            writer.write(w.file("a.json"), session(42, flip % 2 ? "busy" : "idle"));
            ASSERT_TRUE(w.waitForReports(before + 1)) << writer.name;
            latencies.push_back(latency.elapsed());
            EXPECT_EQ(w.reports.back(), fullScan(w.directory)) << writer.name;
        }
        std::sort(latencies.begin(), latencies.end());
        // Without waiting, a few milliseconds; a generous bound for a loaded machine, well below
        // the half second a wait would take.
        EXPECT_LT(latencies[latencies.size() / 2], 250) << writer.name;
    }
}

TEST(ClaudeSessionMonitor, ListFollowingSingleFilesEqualsAFullRescan)
{
    // Files created, rewritten both ways, renamed, linked, removed, twins sharing a pid: after
    // each step the list equals what reading every file gives, in the same order.
    Watched w;
    w.monitor->start();
    std::mt19937 random(12);
    const auto name = [&](int i) { return w.file(QStringLiteral("f%1.json").arg(i).toLatin1().constData()); };
    for (int step = 0; step < 150; ++step) {
        const int i = int(random() % 12);
        const int pid = 100 + int(random() % 8); // few pids, so twins happen
        const char *status = random() % 2 ? "busy" : "idle";
        switch (random() % 6) {
        case 0: writeFile(name(i), session(pid, status)); break;
        case 1: writeAtomically(name(i), session(pid, status)); break;
        case 2:
            std::rename(QFile::encodeName(name(i)).constData(),
                        QFile::encodeName(name(int(random() % 12))).constData());
            break;
        case 3: QFile::remove(name(i)); break;
        case 4: writeFile(name(i), "{\"pid\": "); break;
        case 5:
            if (step % 25 == 0) {
                QFile::remove(name(i));
                QFile::link(name(int(random() % 12)), name(i));
            }
            break;
        }
        const auto expected = fullScan(w.directory);
        EXPECT_TRUE(test::waitFor([&] { return w.monitor->last() == expected; }, 5s)) << "step " << step;
    }
}

TEST(ClaudeSessionMonitor, ThousandSessionFilesComeAndGo)
{
    QTemporaryDir root;
    const QString directory = root.filePath(QStringLiteral("sessions"));
    ASSERT_TRUE(QDir().mkpath(directory));
    ClaudeSessionMonitor monitor(directory.toStdString(), std::make_unique<InotifyDirectoryWatch>());
    std::size_t lastSize = 0;
    int lists = 0;
    monitor.onChange = [&](const std::vector<ClaudeSession> &list) {
        lastSize = list.size();
        ++lists;
    };
    monitor.start();
    const auto path = [&](int i) { return directory + QStringLiteral("/s%1.json").arg(i); };

    for (int round = 0; round < 2; ++round) {
        // The second round starts where the first one ended: memory must be back to it.
        const std::size_t heapAtStart = heapInUse();
        for (int i = 0; i < 1000; ++i) {
            writeFile(path(i), session(1000 + i));
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        ASSERT_TRUE(test::waitFor([&] { return lastSize == 1000; }));
        EXPECT_EQ(monitor.last(), fullScan(directory));
        for (int i = 0; i < 1000; ++i) {
            ASSERT_TRUE(QFile::remove(path(i)));
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        ASSERT_TRUE(test::waitFor([&] { return lastSize == 0; }));
        test::processEventsFor(100ms);
        EXPECT_TRUE(monitor.last().empty());
        EXPECT_LT(heapInUse(), heapAtStart + 256 * 1024) << "round " << round;
    }
    EXPECT_GT(lists, 2);
}

TEST(ClaudeSessionMonitor, DirectoryReplacedByAFileAndBack)
{
    Watched w(true, 200ms);
    writeFile(w.file("a.json"), session(7));
    w.monitor->start();
    ASSERT_EQ(w.reports.size(), 1u);

    ASSERT_TRUE(QDir(w.directory).removeRecursively());
    writeFile(w.directory, session(8)); // a session file's content, at the directory's path
    ASSERT_TRUE(w.waitForReports(2));
    EXPECT_TRUE(w.reports.back().empty());
    test::processEventsFor(500ms); // a few periodic looks at a file where the directory was
    EXPECT_EQ(w.reports.size(), 2u);

    ASSERT_TRUE(QFile::remove(w.directory));
    ASSERT_TRUE(QDir().mkpath(w.directory));
    writeFile(w.file("b.json"), session(9));
    ASSERT_TRUE(w.waitForReports(3));
    EXPECT_EQ(pids(w.reports.back()), std::vector<int32_t>{9});
    // Watched again: a change is seen at once, well before a periodic look could find it.
    w.monitor = nullptr;
    w.monitor = std::make_unique<ClaudeSessionMonitor>(w.directory.toStdString(),
                                                       std::make_unique<InotifyDirectoryWatch>(), 60s);
    w.monitor->onChange = [&](const std::vector<ClaudeSession> &list) { w.reports.push_back(list); };
    w.monitor->start();
    ASSERT_TRUE(QDir(w.directory).removeRecursively());
    writeFile(w.directory, "");
    ASSERT_TRUE(w.waitForReports(5));
    EXPECT_TRUE(w.reports.back().empty());
    ASSERT_TRUE(QFile::remove(w.directory));
    ASSERT_TRUE(QDir().mkpath(w.directory));
    w.monitor->rescan(); // the look the minute's timer would take
    writeFile(w.file("c.json"), session(10));
    ASSERT_TRUE(w.waitForReports(6));
    EXPECT_EQ(pids(w.reports.back()), std::vector<int32_t>{10});
}

TEST(ClaudeSessionMonitor, ChangeNamingOneFileRereadsThatFile)
{
    Driven d;
    FakeDirectoryWatch &fake = *d.fake;
    auto &reports = d.reports;
    writeFile(d.file("a.json"), session(1));
    d.monitor->start();
    ASSERT_EQ(reports.size(), 1u);
    const auto looks = fake.watchCalls.size(); // each full rescan looks at the directory

    // A file no event named is not read until the directory is read as a whole.
    writeFile(d.file("b.json"), session(2));
    writeFile(d.file("a.json"), session(1, "idle"));
    fake.changed({"a.json"});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(pids(reports.back()), std::vector<int32_t>{1});
    EXPECT_EQ(reports.back()[0].state, ProgramState::idle);
    EXPECT_EQ(fake.watchCalls.size(), looks);

    // Names that cannot be session files are not read at all.
    fake.changed({"b.json.tmp", "notes.txt", ".json"});
    EXPECT_EQ(reports.size(), 2u);

    // A rename: the same session under another name is no change.
    ASSERT_TRUE(QFile::rename(d.file("a.json"), d.file("c.json")));
    fake.changed({"a.json", "c.json"});
    EXPECT_EQ(reports.size(), 2u);

    // Many at once, or the directory itself: one full rescan.
    std::vector<std::string> many;
    for (std::size_t i = 0; i <= ClaudeSessionMonitor::maxFilesReadSingly; ++i)
        many.push_back("m" + std::to_string(i) + ".json");
    fake.changed(many);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(pids(reports.back()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(fake.watchCalls.size(), looks + 1);
    fake.changed();
    EXPECT_EQ(fake.watchCalls.size(), looks + 2);
}

TEST(ClaudeSessionMonitor, RescanAfterSomeFilesWereRereadStillReportsTheirChanges)
{
    // One report names a removed file and then one that only a full rescan can follow (it gained
    // a second name): the rescan must not swallow the removal read just before it.
    Driven d;
    FakeDirectoryWatch &fake = *d.fake;
    writeFile(d.file("a.json"), session(1));
    writeFile(d.file("b.json"), session(2));
    d.monitor->start();
    ASSERT_EQ(d.reports.size(), 1u);

    ASSERT_TRUE(QFile::remove(d.file("a.json")));
    ASSERT_EQ(::link(QFile::encodeName(d.file("b.json")).constData(), QFile::encodeName(d.file("b-also")).constData()),
              0);
    fake.changed({"a.json", "b.json"});
    ASSERT_EQ(d.reports.size(), 2u);
    EXPECT_EQ(pids(d.reports.back()), std::vector<int32_t>{2});
}

TEST(ClaudeSessionMonitor, TwinWrittenAnewWithTheSameContentFollowsTheDirectoryOrder)
{
    // Sessions sharing a pid are listed in the directory's order. On tmpfs a file renamed into
    // place moves in that order even when its content is the same as before.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    QTemporaryDir dir(QStringLiteral("/dev/shm/tamb-sessions-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    auto watch = std::make_unique<FakeDirectoryWatch>();
    FakeDirectoryWatch &fake = *watch;
    ClaudeSessionMonitor monitor(dir.path().toStdString(), std::move(watch));
    const auto twin = [&](const char *name) {
        return std::pair{dir.filePath(QString::fromLatin1(name)),
                         QByteArray(R"({"pid": 7, "name": ")") + name + R"("})"};
    };
    for (const char *name : {"a.json", "b.json"})
        writeFile(twin(name).first, twin(name).second);
    const auto names = [](const std::vector<ClaudeSession> &list) {
        std::vector<std::string> result;
        for (const ClaudeSession &session : list)
            result.push_back(session.name.value_or(""));
        return result;
    };
    monitor.start();
    ASSERT_EQ(names(monitor.last()), names(fullScan(dir.path())));

    for (const char *name : {"a.json", "b.json", "a.json", "b.json"}) {
        SCOPED_TRACE(name);
        writeAtomically(twin(name).first, twin(name).second);
        fake.changed({name});
        EXPECT_EQ(names(monitor.last()), names(fullScan(dir.path())));
    }
}

// Claude's session directory removed with its files and made again: the new sessions are seen at
// once, long before the minute's look.
TEST(ClaudeSessionMonitor, RecreatedDirectoryIsSeenAtOnce)
{
    Watched w(true, 60s);
    writeFile(w.file("a.json"), session(7));
    w.monitor->start();
    ASSERT_EQ(w.reports.size(), 1u);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(QDir(w.directory).removeRecursively());
        ASSERT_TRUE(w.waitForReports(2 + 2 * std::size_t(round)));
        EXPECT_TRUE(w.reports.back().empty());
        ASSERT_TRUE(QDir().mkpath(w.directory));
        writeFile(w.file("b.json"), session(8 + round));
        ASSERT_TRUE(w.waitForReports(3 + 2 * std::size_t(round)));
        EXPECT_EQ(pids(w.reports.back()), std::vector<int32_t>{8 + round});
    }
}

// A file that is no session file is told of once, not at every look at the directory; once it has
// read well or gone away, turning it down again is told again.
TEST(ClaudeSessionMonitor, RejectedFileIsLoggedOnceUntilItReadsWellOrGoes)
{
    Driven d;
    std::vector<std::string> logged;
    d.monitor->onLog = [&](const std::string &line) { logged.push_back(line); };
    const std::string told = "claude session file rejected: bad.json";
    writeFile(d.file("good.json"), session(1));
    writeFile(d.file("bad.json"), R"({"pid": "1"})");
    writeFile(d.file("cut.json"), R"({"pid": 3, "name": "fix \ud83d"})"); // still a session file
    d.monitor->start();
    EXPECT_EQ(logged, std::vector<std::string>{told});
    EXPECT_EQ(pids(d.monitor->last()), (std::vector<int32_t>{1, 3}));

    const struct {
        const char *name;
        std::function<void()> step;
        size_t told;
    } steps[] = {
        {"rescan", [&] { d.monitor->rescan(); }, 1},
        {"change named", [&] { d.fake->changed({"bad.json"}); }, 1},
        {"written anew, still broken",
         [&] {
             writeFile(d.file("bad.json"), "{");
             d.fake->changed({"bad.json"});
         },
         1},
        {"reads well",
         [&] {
             writeFile(d.file("bad.json"), session(2));
             d.fake->changed({"bad.json"});
         },
         1},
        {"broken again",
         [&] {
             writeFile(d.file("bad.json"), "not json");
             d.fake->changed({"bad.json"});
         },
         2},
        {"gone at a rescan",
         [&] {
             QFile::remove(d.file("bad.json"));
             d.monitor->rescan();
         },
         2},
        {"back, broken",
         [&] {
             writeFile(d.file("bad.json"), "[]");
             d.monitor->rescan();
         },
         3},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.step();
        EXPECT_EQ(logged.size(), step.told);
        EXPECT_EQ(logged.back(), told);
    }
}
