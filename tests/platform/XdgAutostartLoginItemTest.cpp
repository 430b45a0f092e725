#include "platform/linux/XdgAutostartLoginItem.h"

#include "support/FullDisk.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tamb {
namespace {

std::string readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void writeAll(const QString &path, const std::string &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
}

class XdgAutostart : public testing::Test {
protected:
    QTemporaryDir home;
    QString entry() const { return home.filePath(QStringLiteral("config/autostart/tamb.desktop")); }
    XdgAutostartLoginItem item{entry().toStdString(), "/opt/tamb/bin/tamb"};
};

TEST_F(XdgAutostart, WritesTheEntryAndRemovesIt)
{
    EXPECT_FALSE(item.isEnabled());

    // The autostart directory does not exist yet: it is made.
    EXPECT_EQ(item.setEnabled(true), "");
    EXPECT_TRUE(item.isEnabled());
    const std::string text = readAll(entry());
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=/opt/tamb/bin/tamb\n"), std::string::npos);
    // Written through a temporary file: nothing else is left in the directory.
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("config/autostart"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("tamb.desktop")});

    // Registering twice is harmless; unregistering removes the file, twice too.
    EXPECT_EQ(item.setEnabled(true), "");
    EXPECT_EQ(item.setEnabled(false), "");
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.setEnabled(false), "");
}

TEST_F(XdgAutostart, AnEntryHiddenByTheDesktopIsOff)
{
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/autostart"))));
    writeAll(entry(), "[Desktop Entry]\nExec=/opt/tamb/bin/tamb\nHidden = true\n");
    EXPECT_FALSE(item.isEnabled());
    writeAll(entry(), "[Desktop Entry]\nExec=/opt/tamb/bin/tamb\nHidden=false\n");
    EXPECT_TRUE(item.isEnabled());
    // Only the desktop entry group counts.
    writeAll(entry(), "[Desktop Entry]\nExec=tamb\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(item.isEnabled());

    // Registering again replaces a hidden entry with a live one.
    writeAll(entry(), "[Desktop Entry]\nHidden=true\n");
    EXPECT_EQ(item.setEnabled(true), "");
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(XdgAutostart, ARefusedWriteReportsItsErrorAndStaysOff)
{
    // A plain file where the autostart directory should be (the tests may run as root, who can
    // write anywhere a directory exists).
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    writeAll(home.filePath(QStringLiteral("config/autostart")), "not a directory");
    const std::string error = item.setEnabled(true);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(item.isEnabled());
}

// On a full disk the entry is not written at all (an empty one would start nothing and read as
// on), so the settings switch, which reads the entry back, stays off; an entry already there stays.
TEST_F(XdgAutostart, FullDiskReportsItsErrorAndLeavesNoEntry)
{
    std::string error;
    {
        const test::FullDisk full;
        error = item.setEnabled(true);
    }
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("config/autostart")))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    ASSERT_EQ(item.setEnabled(true), "");
    const std::string written = readAll(entry());
    {
        const test::FullDisk full;
        EXPECT_FALSE(item.setEnabled(true).empty());
    }
    EXPECT_EQ(readAll(entry()), written);
    EXPECT_TRUE(item.isEnabled());
}

struct ExecCase {
    const char *name;
    const char *executable;
    const char *execLine;
};

class XdgAutostartExec : public testing::TestWithParam<ExecCase> {};

TEST_P(XdgAutostartExec, QuotesThePathAsOneArgument)
{
    const std::string text = XdgAutostartLoginItem::entryText(GetParam().executable);
    EXPECT_NE(text.find(std::string("\nExec=") + GetParam().execLine + "\n"), std::string::npos) << text;
}

const ExecCase execCases[] = {
    {"plain", "/usr/bin/tamb", "/usr/bin/tamb"},
    {"blank", "/home/ada/my apps/tamb", "\"/home/ada/my apps/tamb\""},
    {"dollarAndQuote", "/opt/a$b\"c/tamb", "\"/opt/a\\\\$b\\\\\"c/tamb\""},
    {"percent", "/opt/100%/tamb", "/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" /opt/100%%/tamb"},
    {"percentAndBlank", "/opt/my 100%/tamb", "/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/opt/my 100%%/tamb\""},
};

INSTANTIATE_TEST_SUITE_P(Paths, XdgAutostartExec, testing::ValuesIn(execCases),
                         [](const auto &info) { return std::string(info.param.name); });

// GLib, which starts the autostart entries of most desktops, loads each entry and runs the program at
// its path as it is, whatever the path holds.
TEST(XdgAutostartLaunch, GLibRunsTheProgramAtAnyPath)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is needed";
    QTemporaryDir root;
    const QString ran = root.filePath(QStringLiteral("ran"));
    const char *const directories[] = {"plain", "my apps", "100%",          "my 100%",
                                       "a=b%",  "q\"%$`x", "back\\slash %", "%u %f"};
    for (const char *name : directories) {
        SCOPED_TRACE(name);
        const QString directory = root.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QDir().mkpath(directory));
        const QString program = directory + QStringLiteral("/tamb");
        writeAll(program, "#!/bin/sh\nprintf '%s' \"$0\" > '" + ran.toStdString() + "'\n");
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile::remove(ran);

        const QString entry = root.filePath(QStringLiteral("autostart/tamb.desktop"));
        ASSERT_EQ(XdgAutostartLoginItem(entry.toStdString(), program.toStdString()).setEnabled(true), "");
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), entry});
        ASSERT_TRUE(launch.waitForFinished(30000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString() << readAll(entry);
        EXPECT_TRUE(test::waitFor([&] { return readAll(ran) == program.toStdString(); }, std::chrono::seconds(10)))
            << readAll(ran) << "\n"
            << readAll(entry);
    }
}

} // namespace
} // namespace tamb
