#include "platform/linux/AtomicFile.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

QStringList entries(const std::string &directory)
{
    return QDir(QString::fromStdString(directory)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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
    struct stat info{};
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
