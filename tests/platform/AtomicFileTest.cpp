#include "platform/linux/AtomicFile.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamb {
namespace {

using test::FullDisk;
using test::Umask;

std::string read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t modeOf(const std::string &path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

QStringList entries(const std::string &directory)
{
    return QDir(QString::fromStdString(directory))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const struct AccessCase {
    const char *name;
    FileAccess access;
} accessCases[] = {{"shared", FileAccess::shared}, {"owner only", FileAccess::ownerOnly}};

// A full disk at the first write: the old file stays whole, no temporary file is left, and the
// error names the file and the cause. A file that was missing stays missing.
TEST(AtomicFile, FullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    for (const AccessCase &c : accessCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string base = dir.path().toStdString();
        const std::string old = "lastLocalInput: 2026-12-17\n" + std::string(560, 'o');
        write(base + "/state.txt", old);

        std::string replaced, created;
        {
            const FullDisk full(16);
            replaced = writeFileAtomically(base + "/state.txt", std::string(590, 'n'), c.access);
            created = writeFileAtomically(base + "/config.json", std::string(100, '{'), c.access);
        }
        EXPECT_EQ(replaced, base + "/state.txt: " + std::strerror(EFBIG));
        EXPECT_FALSE(created.empty());
        EXPECT_EQ(read(base + "/state.txt"), old);
        EXPECT_EQ(entries(base), QStringList{QStringLiteral("state.txt")});

        // With room again, the same write goes through.
        EXPECT_EQ(writeFileAtomically(base + "/state.txt", std::string(590, 'n'), c.access), "");
        EXPECT_EQ(read(base + "/state.txt"), std::string(590, 'n'));
        EXPECT_EQ(entries(base), QStringList{QStringLiteral("state.txt")});
    }
}

TEST(AtomicFile, ModesUnderACommonUmask)
{
    const Umask mask(022);
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();

    EXPECT_EQ(writeFileAtomically(base + "/events.log", "x", FileAccess::ownerOnly), "");
    EXPECT_EQ(modeOf(base + "/events.log"), 0600u);
    EXPECT_EQ(writeFileAtomically(base + "/config.json", "{}"), "");
    EXPECT_EQ(modeOf(base + "/config.json"), 0644u);

    // An existing file that everyone could read is private once rewritten; a shared file keeps
    // the permissions its owner gave it.
    ASSERT_EQ(::chmod((base + "/events.log").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((base + "/config.json").c_str(), 0640), 0);
    EXPECT_EQ(writeFileAtomically(base + "/events.log", "y", FileAccess::ownerOnly), "");
    EXPECT_EQ(writeFileAtomically(base + "/config.json", "{ }"), "");
    EXPECT_EQ(modeOf(base + "/events.log"), 0600u);
    EXPECT_EQ(modeOf(base + "/config.json"), 0640u);
}

// A link planted at a private file is replaced and its target left alone; a link the user made to
// keep a shared file elsewhere is written through and stays a link.
TEST(AtomicFile, SymbolicLinksAreReplacedOrFollowedByAccess)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    write(base + "/victim", "precious");
    ASSERT_EQ(::symlink("victim", (base + "/state.txt").c_str()), 0);
    EXPECT_EQ(writeFileAtomically(base + "/state.txt", "state", FileAccess::ownerOnly), "");
    EXPECT_EQ(read(base + "/victim"), "precious");
    struct stat info {};
    ASSERT_EQ(::lstat((base + "/state.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(read(base + "/state.txt"), "state");

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(base + "/dotfiles")));
    write(base + "/dotfiles/config.json", "{}");
    ASSERT_EQ(::symlink("dotfiles/config.json", (base + "/config.json").c_str()), 0);
    EXPECT_EQ(writeFileAtomically(base + "/config.json", "{\"ac\":{}}"), "");
    ASSERT_EQ(::lstat((base + "/config.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read(base + "/dotfiles/config.json"), "{\"ac\":{}}");
}

// What a kill in the middle of a write left beside a file is removed once it is old: only names the
// writer gives its temporary files for that file, and only regular files. A shared file's temporary
// files are looked for where its writes go, beside the file its link leads to.
TEST(AtomicFile, StaleTemporaryFilesOfTheFileAreRemoved)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(base + "/dotfiles")));
    ASSERT_EQ(::symlink("dotfiles/config.json", (base + "/config.json").c_str()), 0);
    enum class Kind { file, link, directory };
    const struct {
        const char *name;
        bool old;
        Kind kind;
        bool removed;
    } cases[] = {
        {".state.txt.0123456789abcdef.tmp", true, Kind::file, true},
        {".state.txt.fedcba9876543210.tmp", true, Kind::file, true},
        {".state.txt.0123456789abcdef.tmp.x", true, Kind::file, false},
        {".state.txt.0123456789ABCDEF.tmp", true, Kind::file, false},
        {".state.txt.0123456789abcde.tmp", true, Kind::file, false},
        {".state.txt.tmp", true, Kind::file, false},
        {".events.log.0123456789abcdef.tmp", true, Kind::file, false},
        {"state.txt.0123456789abcdef.tmp", true, Kind::file, false},
        {".state.txt.1111111111111111.tmp", false, Kind::file, false},
        {".state.txt.2222222222222222.tmp", true, Kind::link, false},
        {".state.txt.3333333333333333.tmp", true, Kind::directory, false},
        {"dotfiles/.config.json.0123456789abcdef.tmp", true, Kind::file, true},
        {".config.json.0123456789abcdef.tmp", true, Kind::file, false},
    };
    write(base + "/victim", "precious");
    for (const auto &c : cases) {
        const std::string path = base + "/" + c.name;
        if (c.kind == Kind::file)
            write(path, "half");
        else if (c.kind == Kind::link)
            ASSERT_EQ(::symlink("victim", path.c_str()), 0);
        else
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        if (c.old) {
            const timespec hourAgo{::time(nullptr) - 3600, 0};
            const timespec times[2] = {hourAgo, hourAgo};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
    }

    EXPECT_EQ(removeStaleTemporaries(base + "/state.txt", std::chrono::seconds(60), FileAccess::ownerOnly), 2u);
    EXPECT_EQ(removeStaleTemporaries(base + "/config.json", std::chrono::seconds(60)), 1u);
    for (const auto &c : cases) {
        struct stat info {};
        EXPECT_EQ(::lstat((base + "/" + c.name).c_str(), &info) != 0, c.removed) << c.name;
    }
    EXPECT_EQ(read(base + "/victim"), "precious");
}

TEST(AtomicFile, PrivateDirectoryIsMadeOrNarrowed)
{
    const Umask mask(022);
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();

    EXPECT_EQ(makePrivateDirectory(base + "/cache/tamb"), "");
    EXPECT_EQ(modeOf(base + "/cache"), 0700u);
    EXPECT_EQ(modeOf(base + "/cache/tamb"), 0700u);

    // Made readable by everyone by an earlier run.
    ASSERT_EQ(::chmod((base + "/cache/tamb").c_str(), 0755), 0);
    EXPECT_EQ(makePrivateDirectory(base + "/cache/tamb"), "");
    EXPECT_EQ(modeOf(base + "/cache/tamb"), 0700u);

    write(base + "/file", "");
    EXPECT_FALSE(makePrivateDirectory(base + "/file").empty());
    EXPECT_FALSE(makePrivateDirectory(base + "/file/sub").empty());
}

} // namespace
} // namespace tamb
