#include "platform/linux/InotifyDirectoryWatch.h"

#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

using namespace tamb;
using namespace std::chrono_literals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct Counter {
    int changes = 0;
    QElapsedTimer sinceLast;
    std::vector<qint64> gaps; // ms between reports
    std::vector<DirectoryChange> reports;

    // `owner`: what the owner does with each report once it is counted.
    void attach(DirectoryWatch &watch, std::function<void()> owner = {})
    {
        watch.onChange = [this, owner = std::move(owner)](const DirectoryChange &change) {
            // Read first, as close as can be to the watch's own clock. A loaded machine may still
            // keep the owner from running between the two, which shortens the gap seen here.
            const qint64 gap = sinceLast.restart();
            if (changes > 0)
                gaps.push_back(gap);
            ++changes;
            reports.push_back(change);
            if (owner)
                owner();
        };
    }

    // Every name told since report `from`, each once, sorted.
    std::vector<std::string> namesSince(int from) const
    {
        std::vector<std::string> names;
        for (std::size_t i = std::size_t(from); i < reports.size(); ++i)
            names.insert(names.end(), reports[i].names.begin(), reports[i].names.end());
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }
};

using Names = std::vector<std::string>;

// Keeps this thread's processor busy for `duration` of its own time.
void workFor(std::chrono::nanoseconds duration)
{
    const auto used = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto until = used() + duration;
    while (used() < until) {}
}

// Keeps rewriting five files for a while, and for at least `least` writes however slowly a loaded
// machine runs the loop, processing events in between like a busy main thread would.
void storm(const QTemporaryDir &dir, std::chrono::milliseconds duration, int least = 0)
{
    QElapsedTimer elapsed;
    elapsed.start();
    int written = 0;
    while (elapsed.elapsed() < duration.count() || written < least) {
        writeFile(dir.filePath(QStringLiteral("s%1.json").arg(written % 5)), QByteArray::number(written));
        ++written;
        test::processEventsFor(2ms);
    }
}

} // namespace

TEST(InotifyDirectoryWatch, ReportsEachKindOfChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.json"));
    writeFile(file, "{}");

    const struct {
        const char *name;
        std::function<void()> change;
        Names told;
    } cases[] = {
        {"create", [&] { writeFile(dir.filePath(QStringLiteral("b.json")), "{}"); }, {"b.json"}},
        {"rewrite", [&] { writeFile(file, "{\"pid\": 1}"); }, {"a.json"}},
        {"attribute", [&] { QFile::setPermissions(file, QFile::ReadOwner); }, {"a.json"}},
        {"rename", [&] { QFile::rename(file, dir.filePath(QStringLiteral("c.json"))); }, {"a.json", "c.json"}},
        {"remove", [&] { QFile::remove(dir.filePath(QStringLiteral("b.json"))); }, {"b.json"}},
        {"subdirectory", [&] { QDir(dir.path()).mkdir(QStringLiteral("sub")); }, {"sub"}},
    };
    // A short gap so that each case's change is the first after a quiet spell.
    InotifyDirectoryWatch watch(20ms);
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);
    for (const auto &c : cases) {
        test::processEventsFor(60ms);
        const int before = counter.changes;
        c.change();
        EXPECT_TRUE(test::waitFor([&] { return counter.namesSince(before) == c.told; })) << c.name;
        EXPECT_FALSE(counter.reports.back().everything) << c.name;
    }
}

TEST(InotifyDirectoryWatch, FileBeingWrittenIsToldOnceClosed)
{
    // A writer that truncates and then writes leaves the file empty in between: told then, the
    // owner would read nothing.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.json"));
    writeFile(file, "{}");
    InotifyDirectoryWatch watch(20ms);
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);

    QFile writing(file);
    ASSERT_TRUE(writing.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    writing.write("{\"pid\":");
    test::processEventsFor(200ms);
    writing.write(" 1}");
    test::processEventsFor(100ms);
    EXPECT_EQ(counter.changes, 0);
    writing.close();
    EXPECT_TRUE(test::waitFor([&] { return counter.changes == 1; }));
    EXPECT_EQ(counter.reports[0].names, Names{"a.json"});
}

TEST(InotifyDirectoryWatch, UnwantedNamesAreNeitherToldNorDelayOthers)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch(60s); // a gap far longer than any wait below, had an unwanted change opened it
    watch.wants = [](std::string_view name) { return name.ends_with(".json"); };
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);

    for (int i = 0; i < 20; ++i) {
        writeFile(dir.filePath(QStringLiteral("x.json.tmp")), "{}");
        QFile::remove(dir.filePath(QStringLiteral("notes-%1.txt").arg(i - 1)));
        writeFile(dir.filePath(QStringLiteral("notes-%1.txt").arg(i)), "{}");
        test::processEventsFor(5ms);
    }
    test::processEventsFor(100ms);
    EXPECT_EQ(counter.changes, 0);

    QElapsedTimer latency;
    latency.start();
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("x.json.tmp")), dir.filePath(QStringLiteral("x.json"))));
    ASSERT_TRUE(test::waitFor([&] { return counter.changes == 1; }));
    EXPECT_LT(latency.elapsed(), 5000); // told at once, however loaded the machine: far below the gap
    EXPECT_EQ(counter.reports[0].names, Names{"x.json"});
}

TEST(InotifyDirectoryWatch, GathersStormsIntoAtMostOneReportPerGap)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch(100ms);
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);

    QElapsedTimer elapsed;
    elapsed.start();
    storm(dir, 1200ms, 100);
    // Told in the last gap's trailing report, after every change of the storm.
    writeFile(dir.filePath(QStringLiteral("end.json")), "{}");
    ASSERT_TRUE(test::waitFor([&] {
        return counter.namesSince(0) == Names{"end.json", "s0.json", "s1.json", "s2.json", "s3.json", "s4.json"};
    }));
    const qint64 took = elapsed.elapsed();
    EXPECT_GE(counter.changes, 2);
    // The first at once, then one per gap at most (a coarse timer may fire a little early), of at
    // least 100 changes.
    EXPECT_LE(counter.changes, took / 90 + 1) << "in " << took << " ms";
    // Each gap seen by the owner, less what a loaded machine may take from it; a storm told change by
    // change leaves a few milliseconds.
    for (qint64 gap : counter.gaps)
        EXPECT_GE(gap, 50) << "reports closer than the gap";
}

TEST(InotifyDirectoryWatch, OwnerSlowToHandleAReportIsToldLessOftenInAStorm)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch(10ms);
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    // An owner busy with each report, as with a large rescan.
    counter.attach(watch, [] { workFor(30ms); });

    storm(dir, 1000ms);
    test::processEventsFor(300ms);
    EXPECT_GE(counter.changes, 2);
    // 30 ms of work and three times that before the next report; less what a loaded machine may take
    // from what the owner sees (one that counted no work would be told again 10 ms after it began).
    for (qint64 gap : counter.gaps)
        EXPECT_GE(gap, 80) << "the owner would spend more than a quarter of the time on reports";
}

// An owner that spent a report waiting for another process (a service answering late), not
// working: the next change is told at once all the same, not three times that wait later.
TEST(InotifyDirectoryWatch, AReportTheOwnerWaitedThroughHoldsNoLaterChangeBack)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch(10ms);
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    bool waits = true;
    counter.attach(watch, [&] {
        if (std::exchange(waits, false))
            std::this_thread::sleep_for(2s);
    });

    writeFile(dir.filePath(QStringLiteral("a.json")), "{}");
    ASSERT_TRUE(test::waitFor([&] { return counter.changes == 1; }));
    QElapsedTimer latency;
    latency.start();
    writeFile(dir.filePath(QStringLiteral("b.json")), "{}");
    ASSERT_TRUE(test::waitFor([&] { return counter.changes == 2; }));
    EXPECT_LT(latency.elapsed(), 2000); // held back 6 s when the wait counted as work
}

TEST(InotifyDirectoryWatch, ChangeAfterAnEarlierOneWaitsNoLongerThanTheGap)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch; // the real gap
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);

    std::vector<qint64> latencies;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer latency;
        latency.start();
        writeFile(dir.filePath(QStringLiteral("x.json")), QByteArray::number(i));
        ASSERT_TRUE(test::waitFor([&] { return counter.changes == i + 1; }));
        latencies.push_back(latency.elapsed());
    }
    std::sort(latencies.begin(), latencies.end());
    EXPECT_LT(latencies[latencies.size() / 2], 100);
}

TEST(InotifyDirectoryWatch, FirstChangeAfterAQuietSpellIsReportedAtOnce)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch(60s); // a gap no report could be mistaken to have waited out
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);

    QElapsedTimer latency;
    latency.start();
    writeFile(dir.filePath(QStringLiteral("x.json")), "{}");
    ASSERT_TRUE(test::waitFor([&] { return counter.changes == 1; }));
    EXPECT_LT(latency.elapsed(), 5000); // far below the gap even on a loaded machine
}

TEST(InotifyDirectoryWatch, MissingDirectoryIsWatchedOnceItExists)
{
    QTemporaryDir parent;
    const QString path = parent.filePath(QStringLiteral("sessions"));
    InotifyDirectoryWatch watch(20ms);
    Counter counter;
    counter.attach(watch);

    EXPECT_FALSE(watch.watch(path.toStdString()));
    ASSERT_TRUE(QDir(parent.path()).mkdir(QStringLiteral("sessions")));
    EXPECT_TRUE(watch.watch(path.toStdString()));
    writeFile(path + QStringLiteral("/a.json"), "{}");
    EXPECT_TRUE(test::waitFor([&] { return counter.changes == 1; }));

    // The directory goes away: reported, no longer watched; a new one at the same path is watched
    // on the next call.
    test::processEventsFor(60ms);
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(test::waitFor([&] { return counter.changes >= 2 && !watch.isWatching(); }));
    EXPECT_TRUE(counter.reports.back().everything);
    EXPECT_FALSE(watch.watch(path.toStdString()));
    ASSERT_TRUE(QDir(parent.path()).mkdir(QStringLiteral("sessions")));
    EXPECT_TRUE(watch.watch(path.toStdString()));
    test::processEventsFor(60ms);
    const int before = counter.changes;
    writeFile(path + QStringLiteral("/b.json"), "{}");
    EXPECT_TRUE(test::waitFor([&] { return counter.changes > before; }));
}

TEST(InotifyDirectoryWatch, DirectoryMovedAwayIsLookedUpAfresh)
{
    QTemporaryDir parent;
    const QString path = parent.filePath(QStringLiteral("sessions"));
    ASSERT_TRUE(QDir(parent.path()).mkdir(QStringLiteral("sessions")));
    InotifyDirectoryWatch watch(20ms);
    Counter counter;
    counter.attach(watch);
    ASSERT_TRUE(watch.watch(path.toStdString()));

    ASSERT_TRUE(QDir(parent.path()).rename(QStringLiteral("sessions"), QStringLiteral("old")));
    EXPECT_TRUE(test::waitFor([&] { return counter.changes == 1 && !watch.isWatching(); }));
    EXPECT_TRUE(counter.reports[0].everything);
    ASSERT_TRUE(QDir(parent.path()).mkdir(QStringLiteral("sessions")));
    EXPECT_TRUE(watch.watch(path.toStdString()));

    // Changes in the moved directory are no longer reported; those at the path are.
    test::processEventsFor(60ms);
    writeFile(parent.filePath(QStringLiteral("old/a.json")), "{}");
    test::processEventsFor(200ms);
    EXPECT_EQ(counter.changes, 1);
    writeFile(path + QStringLiteral("/a.json"), "{}");
    EXPECT_TRUE(test::waitFor([&] { return counter.changes == 2; }));
}

TEST(InotifyDirectoryWatch, ParentRenamedLeadsToTheNewDirectory)
{
    // Renaming a parent sends no event about the watched directory itself; the next look notices
    // that the path leads to another directory.
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("home/sessions"))));
    const QString path = root.filePath(QStringLiteral("home/sessions"));
    InotifyDirectoryWatch watch(20ms);
    Counter counter;
    counter.attach(watch);
    ASSERT_TRUE(watch.watch(path.toStdString()));

    ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("home"), QStringLiteral("old-home")));
    EXPECT_FALSE(watch.watch(path.toStdString()));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_TRUE(watch.watch(path.toStdString()));
    test::processEventsFor(60ms);
    const int before = counter.changes;
    writeFile(path + QStringLiteral("/a.json"), "{}");
    EXPECT_TRUE(test::waitFor([&] { return counter.changes > before; }));
}

// Removed and made again, with no further look by the owner: the parent (or, when the parent went
// too, the nearest directory left) watches for its return, and the new directory is watched at once
// and told as a change of everything, so that files made before the watch are read too.
TEST(InotifyDirectoryWatch, RecreatedDirectoryIsWatchedAgainAtOnce)
{
    QTemporaryDir root;
    const QString claude = root.filePath(QStringLiteral(".claude"));
    const QString path = claude + QStringLiteral("/sessions");
    const struct {
        const char *name;
        QString removed; // the directory removed with everything in it
    } cases[] = {
        {"the directory", path},
        {"its parent too", claude},
    };
    ASSERT_TRUE(QDir().mkpath(path));
    InotifyDirectoryWatch watch(20ms);
    Counter counter;
    counter.attach(watch);
    ASSERT_TRUE(watch.watch(path.toStdString()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::processEventsFor(60ms);
        ASSERT_TRUE(QDir(c.removed).removeRecursively());
        ASSERT_TRUE(test::waitFor([&] { return !watch.isWatching(); }));
        test::processEventsFor(60ms);

        int before = counter.changes;
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_TRUE(test::waitFor([&] { return watch.isWatching() && counter.changes > before; }));
        EXPECT_TRUE(counter.reports.back().everything);

        test::processEventsFor(60ms);
        before = counter.changes;
        writeFile(path + QStringLiteral("/a.json"), "{}");
        EXPECT_TRUE(test::waitFor([&] { return counter.namesSince(before) == Names{"a.json"}; }));
    }
}

// Moves and symlink swaps anywhere on the way to the directory are followed as promptly as its
// removal, with no look by the owner: told as a change of everything, and the directory now at the
// path is watched while the one that left it is not.
TEST(InotifyDirectoryWatch, MovesAndSymlinkSwapsOnTheWayAreFollowedAtOnce)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString claude = home + QStringLiteral("/.claude");
    const QString path = claude + QStringLiteral("/sessions");
    const QString a = root.filePath(QStringLiteral("a"));
    const QString b = root.filePath(QStringLiteral("b"));
    for (const QString &directory : {path, a, b})
        ASSERT_TRUE(QDir().mkpath(directory));
    const auto rename = [](const QString &from, const QString &to) {
        ASSERT_EQ(::rename(qPrintable(from), qPrintable(to)), 0);
    };
    const auto swapLink = [&](const QString &target) {
        ASSERT_TRUE(QFile::link(target, claude + QStringLiteral("/new-link")));
        rename(claude + QStringLiteral("/new-link"), path);
    };

    const struct {
        const char *name;
        std::function<void()> change;
        QString watched;   // where a new file is told now; empty: nowhere, the path leads nowhere
        QString unwatched; // where one is no longer told
    } steps[] = {
        {"parent moved away",
         [&] { rename(claude, home + QStringLiteral("/.claude-away")); },
         {},
         home + QStringLiteral("/.claude-away/sessions")},
        {"parent moved back", [&] { rename(home + QStringLiteral("/.claude-away"), claude); }, path, {}},
        {"directory put aside for a symlink",
         [&] {
             rename(path, claude + QStringLiteral("/old-sessions"));
             ASSERT_TRUE(QFile::link(a, path));
         },
         a, claude + QStringLiteral("/old-sessions")},
        {"symlink swapped", [&] { swapLink(b); }, b, a},
        {"symlink swapped back", [&] { swapLink(a); }, a, b},
        {"symlink removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, {}, a},
        {"symlink made again", [&] { ASSERT_TRUE(QFile::link(b, path)); }, b, a},
    };

    InotifyDirectoryWatch watch(20ms);
    Counter counter;
    counter.attach(watch);
    ASSERT_TRUE(watch.watch(path.toStdString()));
    int file = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        test::processEventsFor(60ms);
        int before = counter.changes;
        step.change();
        ASSERT_TRUE(test::waitFor([&] { return counter.changes > before && counter.reports.back().everything; }));
        EXPECT_EQ(watch.isWatching(), !step.watched.isEmpty());

        test::processEventsFor(60ms);
        before = counter.changes;
        if (!step.unwatched.isEmpty())
            writeFile(step.unwatched + QStringLiteral("/stray.json"), "{}");
        if (!step.watched.isEmpty()) {
            const std::string name = "f" + std::to_string(++file) + ".json";
            writeFile(step.watched + "/" + QString::fromStdString(name), "{}");
            EXPECT_TRUE(test::waitFor([&] { return counter.namesSince(before) == Names{name}; }));
        } else {
            test::processEventsFor(200ms);
            EXPECT_EQ(counter.changes, before);
        }
    }
}

namespace {

// The one inotify instance this process has open, found among its open files; -1 when there is
// none, or more than one.
int inotifyDescriptor()
{
    int found = -1;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != "anon_inode:inotify")
            continue;
        if (found >= 0)
            return -1;
        found = std::stoi(entry.path().filename().string());
    }
    return found;
}

// Bytes of events the kernel holds for an inotify descriptor: any at all wake its reader. The
// kernel queues an event before the call that caused it returns, so this tells at once, with no
// wait, whether a change woke the watch.
int queuedBytes(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

void makeAndRemove(const QString &directory)
{
    const QString file = directory + QStringLiteral("/.beside");
    writeFile(file, "x");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral("-renamed")));
    ASSERT_TRUE(QFile::remove(file + QStringLiteral("-renamed")));
    ASSERT_TRUE(QDir(directory).mkdir(QStringLiteral(".beside-folder")));
    ASSERT_TRUE(QDir(directory).rmdir(QStringLiteral(".beside-folder")));
}

} // namespace

// Editors, shells and other programs make and remove files all day in the home folder and the
// directories around it: none of that may wake the watch, let alone be told, unless it happens
// right beside a symbolic link on the way (whose name is watched there). What does change where the
// path leads is told at once: a directory on the way moved away, a new one made, a symlink swapped.
TEST(InotifyDirectoryWatch, OnlyWhatChangesWhereThePathLeadsWakesTheWatch)
{
    QTemporaryDir root; // the directory above the home
    const QString home = root.filePath(QStringLiteral("home"));
    const QString claude = home + QStringLiteral("/.claude");
    const QString path = claude + QStringLiteral("/sessions");
    const QString a = root.filePath(QStringLiteral("a"));
    const QString b = root.filePath(QStringLiteral("b"));
    const QString claude3 = home + QStringLiteral("/.claude3");
    for (const QString &directory : {path, a, b, claude3 + QStringLiteral("/sessions")})
        ASSERT_TRUE(QDir().mkpath(directory));
    const auto rename = [](const QString &from, const QString &to) {
        ASSERT_EQ(::rename(qPrintable(from), qPrintable(to)), 0);
    };
    // A symlink at `at` to `target`, swapped in by one rename, as atomic writers do.
    const auto swapLink = [&](const QString &at, const QString &target) {
        const QString made = at + QStringLiteral(".new");
        ASSERT_TRUE(QFile::link(target, made));
        rename(made, at);
    };

    enum class Expect {
        Nothing,  // no event reaches the watch
        NoReport, // the watch may wake, but tells nothing
        Told,     // told as a change of everything, and the path's directory now watched
    };
    const struct {
        const char *name;
        std::function<void()> change;
        Expect expect;
        QString leadsTo; // where the path leads now
    } steps[] = {
        {"a new sessions folder renamed onto the empty one",
         [&] {
             ASSERT_TRUE(QDir(claude).mkdir(QStringLiteral("new-sessions")));
             rename(claude + QStringLiteral("/new-sessions"), path);
         },
         Expect::Told, path},
        {"files made and removed above the home", [&] { makeAndRemove(root.path()); }, Expect::Nothing, path},
        {"files made and removed in the home", [&] { makeAndRemove(home); }, Expect::Nothing, path},
        {"files made and removed in .claude", [&] { makeAndRemove(claude); }, Expect::Nothing, path},
        {".claude moved away", [&] { rename(claude, home + QStringLiteral("/.claude-away")); }, Expect::Told, {}},
        {"a new .claude made", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, Expect::Told, path},
        {"files in the home once .claude is back", [&] { makeAndRemove(home); }, Expect::Nothing, path},
        {"the sessions folder put aside for a symlink",
         [&] {
             rename(path, claude + QStringLiteral("/old-sessions"));
             ASSERT_TRUE(QFile::link(a, path));
         },
         Expect::Told, a},
        {"files beside the symlink", [&] { makeAndRemove(claude); }, Expect::NoReport, a},
        {"files in the home, above the symlink's folder", [&] { makeAndRemove(home); }, Expect::Nothing, a},
        {"the symlink swapped", [&] { swapLink(path, b); }, Expect::Told, b},
        // The path leads to the same directory, but the way now has a symlink in the home.
        {".claude put aside for a symlink to it",
         [&] {
             rename(claude, home + QStringLiteral("/.claude2"));
             ASSERT_TRUE(QFile::link(home + QStringLiteral("/.claude2"), claude));
         },
         Expect::NoReport, b},
        {"the symlink .claude swapped", [&] { swapLink(claude, claude3); }, Expect::Told,
         claude3 + QStringLiteral("/sessions")},
        {"files beside the symlink .claude", [&] { makeAndRemove(home); }, Expect::NoReport,
         claude3 + QStringLiteral("/sessions")},
        {"files made and removed above the home, at the end", [&] { makeAndRemove(root.path()); }, Expect::Nothing,
         claude3 + QStringLiteral("/sessions")},
    };

    InotifyDirectoryWatch watch(20ms);
    Counter counter;
    counter.attach(watch);
    ASSERT_TRUE(watch.watch(path.toStdString()));
    const int fd = inotifyDescriptor();
    ASSERT_GE(fd, 0);
    int file = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // What the last step left queued (the end of watches dropped) is read first.
        ASSERT_TRUE(test::waitFor([&] { return queuedBytes(fd) == 0; }));
        const int before = counter.changes;
        step.change();
        if (step.expect == Expect::Nothing) {
            EXPECT_EQ(queuedBytes(fd), 0);
        } else if (step.expect == Expect::Told) {
            ASSERT_TRUE(test::waitFor([&] { return counter.changes > before && counter.reports.back().everything; }));
        }
        EXPECT_EQ(watch.isWatching(), !step.leadsTo.isEmpty());
        if (step.leadsTo.isEmpty())
            continue;
        // A file made where the path leads is told, by itself once all that came before is read.
        const int since = counter.changes;
        const std::string name = "f" + std::to_string(++file) + ".json";
        writeFile(step.leadsTo + "/" + QString::fromStdString(name), "{}");
        EXPECT_TRUE(test::waitFor([&] { return counter.namesSince(since) == Names{name}; }));
        if (step.expect != Expect::Told) {
            for (int i = before; i < counter.changes; ++i)
                EXPECT_FALSE(counter.reports[std::size_t(i)].everything);
            EXPECT_EQ(counter.namesSince(before), Names{name});
        }
    }
}
