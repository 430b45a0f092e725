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
    struct stat info {};
    ASSERT_EQ(::lstat((base + "/fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file as QSettings wrote it before, and as a user may have edited it: the general group's keys
// are read, other groups are not tamb's and are written back as they stood, and a value that is not a whole number is
// the fallback.
TEST(UserDefaults, ReadsTheFileQSettingsWrote)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tamb.conf";
    writeFile(path,
              "; kept by tamb\n[General]\nlidClosedMode=true\nmanualHoldStop = 5\r\nodd=x7\n\n"
              "[Other]\nmanualHoldStop=1\n");
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.boolValue("lidClosedMode"));
    EXPECT_EQ(defaults.intValue("manualHoldStop", 3), 5);
    EXPECT_EQ(defaults.intValue("odd", 3), 3);
    EXPECT_EQ(defaults.intValue("missing", 3), 3);
    EXPECT_TRUE(defaults.boolValue("missing", true));

    defaults.setBool("lidClosedMode", false);
    EXPECT_EQ(readFile(path),
              "[General]\nlidClosedMode=false\nmanualHoldStop=5\nodd=x7\n\n[Other]\nmanualHoldStop=1\n");
    EXPECT_FALSE(UserDefaults(path).boolValue("lidClosedMode", true));
}
