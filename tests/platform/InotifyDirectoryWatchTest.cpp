#include "platform/linux/InotifyDirectoryWatch.h"

#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    void attach(DirectoryWatch &watch)
    {
        watch.onChange = [this] {
            if (changes > 0)
                gaps.push_back(sinceLast.elapsed());
            sinceLast.start();
            ++changes;
        };
    }
};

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
    } cases[] = {
        {"create", [&] { writeFile(dir.filePath(QStringLiteral("b.json")), "{}"); }},
        {"rewrite", [&] { writeFile(file, "{\"pid\": 1}"); }},
        {"attribute", [&] { QFile::setPermissions(file, QFile::ReadOwner); }},
        {"rename", [&] { QFile::rename(file, dir.filePath(QStringLiteral("c.json"))); }},
        {"remove", [&] { QFile::remove(dir.filePath(QStringLiteral("b.json"))); }},
        {"subdirectory", [&] { QDir(dir.path()).mkdir(QStringLiteral("sub")); }},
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
        EXPECT_TRUE(test::waitFor([&] { return counter.changes > before; })) << c.name;
    }
}

TEST(InotifyDirectoryWatch, GathersBurstsIntoAtMostOneReportPerGap)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch; // the real half-second gap
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);

    QElapsedTimer burst;
    burst.start();
    int written = 0;
    // Keep writing for 1.2 s, processing events in between like a busy main thread would.
    while (burst.elapsed() < 1200) {
        writeFile(dir.filePath(QStringLiteral("s%1.json").arg(written % 5)), QByteArray::number(written));
        ++written;
        test::processEventsFor(10ms);
    }
    // The trailing report of the last gap follows after at most half a second.
    test::processEventsFor(700ms);
    EXPECT_GE(counter.changes, 2); // the first at once, the rest gathered
    EXPECT_LE(counter.changes, 4); // 1.2 s of changes: at 0, 0.5, 1.0 and 1.5 s at most
    for (qint64 gap : counter.gaps)
        EXPECT_GE(gap, 450) << "reports closer than the gap";
    EXPECT_GT(written, 20);
}

TEST(InotifyDirectoryWatch, FirstChangeAfterAQuietSpellIsReportedAtOnce)
{
    QTemporaryDir dir;
    InotifyDirectoryWatch watch;
    ASSERT_TRUE(watch.watch(dir.path().toStdString()));
    Counter counter;
    counter.attach(watch);

    QElapsedTimer latency;
    latency.start();
    writeFile(dir.filePath(QStringLiteral("x.json")), "{}");
    ASSERT_TRUE(test::waitFor([&] { return counter.changes == 1; }));
    EXPECT_LT(latency.elapsed(), 400); // well below the gap even on a loaded machine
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
