#include "app/UserDefaults.h"
#include "fakes/FakeExecutables.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamb;
using tamb::test::readFile;
using tamb::test::writeFile;

TEST(UserDefaults, KeepsPreferencesInTheFile)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tamb.conf";
    UserDefaults(path).setBool("lidClosedMode", true);
    EXPECT_TRUE(UserDefaults(path).boolValue("lidClosedMode"));
    EXPECT_NE(readFile(path).find("lidClosedMode=true"), std::string::npos);
}

// A pipe, a device or a huge file where the preferences belong is neither read nor replaced: the
// preferences start from their defaults and live in memory.
TEST(UserDefaults, HostileFileIsNeitherReadNorWritten)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    ASSERT_EQ(::mkfifo((base + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (base + "/zero").c_str()), 0);
    writeFile(base + "/huge", "[General]\nlidClosedMode=true\n" + std::string(2 << 20, '#'));
    for (const char *name : {"fifo", "zero", "huge"}) {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        UserDefaults defaults(base + "/" + name);
        EXPECT_FALSE(defaults.boolValue("lidClosedMode"));
        defaults.setBool("lidClosedMode", true);
        EXPECT_TRUE(defaults.boolValue("lidClosedMode"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    struct stat info{};
    ASSERT_EQ(::lstat((base + "/fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}
