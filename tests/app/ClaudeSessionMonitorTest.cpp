#include "app/ClaudeSessionMonitor.h"

#include "fakes/FakeDirectoryWatch.h"
#include "platform/linux/InotifyDirectoryWatch.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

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

    bool waitForReports(std::size_t n) { return test::waitFor([&] { return reports.size() >= n; }); }

    // Long enough for the watch's trailing report after a burst.
    void settle() { test::processEventsFor(800ms); }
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
    QTemporaryDir dir;
    auto watch = std::make_unique<FakeDirectoryWatch>();
    FakeDirectoryWatch &fake = *watch;
    ClaudeSessionMonitor monitor(dir.path().toStdString(), std::move(watch), 30ms);
    int reports = 0;
    monitor.onChange = [&](const std::vector<ClaudeSession> &) { ++reports; };

    monitor.start();
    ASSERT_GE(fake.watchCalls.size(), 1u);
    EXPECT_EQ(fake.watchCalls[0], dir.path().toStdString());

    // The change callback rescans synchronously, and each look at the directory re-arms the watch.
    writeFile(dir.filePath(QStringLiteral("a.json")), session(1));
    const auto callsBefore = fake.watchCalls.size();
    fake.changed();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(fake.watchCalls.size(), callsBefore + 1);

    // Without any change event, the timer keeps looking.
    writeFile(dir.filePath(QStringLiteral("b.json")), session(2));
    EXPECT_TRUE(test::waitFor([&] { return reports == 2; }));
    EXPECT_EQ(pids(monitor.last()), (std::vector<int32_t>{1, 2}));
}
