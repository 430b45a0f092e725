// The engine's files under faults from outside: a full disk, a common umask, links planted where
// tamb writes.

#include "ControllerRig.h"

#include "core/ConfigFile.h"
#include "support/FullDisk.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamb;
using tamb::test::ControllerRig;
using tamb::test::FullDisk;
using tamb::test::readFile;
using tamb::test::Umask;
using tamb::test::writeFile;

namespace {

// Every entry of a directory, hidden ones included: a temporary file left behind shows here.
QStringList entries(const std::string &directory)
{
    return QDir(QString::fromStdString(directory))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

mode_t modeOf(const std::string &path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

} // namespace

// A full disk during a state change and a settings save: the state file, the event log and the
// timeouts file keep what they held, the failed save is logged and the timeouts in use stay the
// user's; the debug files fail silently. The preferences file keeps its value too.
TEST(DiskFaults, FullDiskKeepsEveryFileWhole)
{
    ControllerRig rig;
    Controller &c = *rig.controller;
    c.start();
    PolicyConfig custom = PolicyConfig::defaults();
    custom.ac.blocked = 90;
    c.save(custom);
    rig.defaults->setInt("manualHoldStop", 5);
    c.holdManually(std::nullopt);
    const std::string state = readFile(rig.stateFile());
    const std::string events = readFile(rig.eventLogFile());
    const std::string config = readFile(rig.configPath());
    const std::string preferences = readFile(rig.path("config/tamb.conf"));
    ASSERT_NE(state.find("holding: true"), std::string::npos);
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(config, ConfigFile(custom).encoded());

    {
        const FullDisk full;
        c.cancelManualHold(); // a new state description: both debug files are rewritten
        c.save(PolicyConfig::defaults());
        rig.defaults->setInt("manualHoldStop", 2);
    }
    EXPECT_TRUE(rig.loggedPrefix("config save failed: " + rig.configPath() + ": "));
    EXPECT_EQ(readFile(rig.configPath()), config);
    EXPECT_EQ(c.policy().config, custom);
    EXPECT_EQ(readFile(rig.stateFile()), state);
    EXPECT_EQ(readFile(rig.eventLogFile()), events);
    EXPECT_EQ(readFile(rig.path("config/tamb.conf")), preferences);
    EXPECT_EQ(rig.defaults->intValue("manualHoldStop", 3), 2) << "kept for this run";
    EXPECT_EQ(UserDefaults(rig.path("config/tamb.conf")).intValue("manualHoldStop", 3), 5);
    for (const std::string &directory : {rig.debugDirectory(), rig.path("config/tamb"), rig.path("config")})
        for (const QString &name : entries(directory))
            EXPECT_FALSE(name.startsWith(u'.')) << directory << "/" << name.toStdString();

    // Room again: the next pass writes what the full disk kept out, though nothing changed since.
    c.evaluate();
    EXPECT_NE(readFile(rig.stateFile()).find("holding: false"), std::string::npos);
    EXPECT_NE(readFile(rig.eventLogFile()).find("released"), std::string::npos);
    c.holdManually(std::nullopt);
    EXPECT_NE(readFile(rig.stateFile()).find("holding: true"), std::string::npos);
    EXPECT_NE(readFile(rig.eventLogFile()).find("manual hold cancelled"), std::string::npos);
}

// The default timeouts file written at first start on a full disk: nothing is written, so the next
// start writes it again rather than failing on an empty file for ever.
TEST(DiskFaults, DefaultTimeoutsFileIsNotLeftEmpty)
{
    ControllerRig rig;
    {
        const FullDisk full;
        rig.controller->reloadConfig();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(rig.configPath())));
    rig.controller->reloadConfig();
    EXPECT_EQ(readFile(rig.configPath()), ConfigFile::defaultsJSON());
    const auto messages = rig.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "config loaded from " + rig.configPath()), messages.end());
}

// The debug directory names the user's sessions and working directories: under the common umask
// 022 it is made 0700 and its files 0600, and a directory an earlier run left open is narrowed.
// Links planted at the state file and the event log are replaced, their targets left alone.
TEST(DiskFaults, DebugFilesArePrivateAndNeverWrittenThroughALink)
{
    const Umask mask(022);
    {
        ControllerRig rig;
        rig.controller->start();
        rig.controller->holdManually(std::nullopt);
        EXPECT_EQ(modeOf(rig.debugDirectory()) & 07777, 0700u);
        EXPECT_EQ(modeOf(rig.stateFile()) & 07777, 0600u);
        EXPECT_EQ(modeOf(rig.eventLogFile()) & 07777, 0600u);
    }

    ControllerRig rig;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(rig.debugDirectory())));
    ASSERT_EQ(::chmod(rig.debugDirectory().c_str(), 0755), 0);
    writeFile(rig.path("victim-state"), "precious state");
    writeFile(rig.path("victim-log"), "precious log");
    ASSERT_EQ(::symlink(rig.path("victim-state").c_str(), rig.stateFile().c_str()), 0);
    ASSERT_EQ(::symlink(rig.path("victim-log").c_str(), rig.eventLogFile().c_str()), 0);
    rig.controller->start();
    rig.controller->holdManually(std::nullopt);
    EXPECT_EQ(readFile(rig.path("victim-state")), "precious state");
    EXPECT_EQ(readFile(rig.path("victim-log")), "precious log");
    EXPECT_EQ(modeOf(rig.debugDirectory()) & 07777, 0700u);
    for (const std::string &file : {rig.stateFile(), rig.eventLogFile()}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(S_ISREG(modeOf(file)));
        EXPECT_EQ(modeOf(file) & 07777, 0600u);
    }
    EXPECT_NE(readFile(rig.stateFile()).find("holding: true"), std::string::npos);
}
