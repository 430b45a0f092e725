/*
 * Checks the two command profiles, one switching sleep with pmset and one masking the systemd
 * sleep targets, by comparing their commands, sudoers rule lines and install and removal scripts
 * with exact expected text, then checks how each reads its sleep settings. A fixture test builds
 * fake unit directories under a temporary root and checks that the systemctl profile reads the
 * sleep.target mask from them without running any command. A parameterized fixture runs the
 * generated install script under /bin/sh with fake mktemp, visudo and install tools, so the order
 * of its steps is observed directly. FakeExecutables holds those fake tools for one test and
 * records the arguments of each call.
 */
#include "fakes/FakeExecutables.h"
#include "platform/linux/LinuxCommandProfile.h"
#include "platform/mac/MacCommandProfile.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tamb;
using tamb::test::FakeExecutables;

namespace {

// The five sleep targets, space-separated in the order the Linux profile lists them; its rule line
// and removal script each repeat this exact string.
const std::string linuxTargets =
    "sleep.target suspend.target hibernate.target hybrid-sleep.target suspend-then-hibernate.target";

} // namespace

TEST(MacCommandProfile, CommandsAndTextsAreExact)
{
    const MacCommandProfile mac;
    EXPECT_EQ(mac.sudoersPath(), "/etc/sudoers.d/tamb");
    // The -n flag keeps sudo from prompting, and these two argument lists are exactly the two
    // commands that the rule line below grants without a password.
    EXPECT_EQ(mac.switchCommand(true), (Command{"/usr/bin/sudo", {"-n", "/usr/bin/pmset", "-a", "disablesleep", "1"}}));
    EXPECT_EQ(mac.switchCommand(false),
              (Command{"/usr/bin/sudo", {"-n", "/usr/bin/pmset", "-a", "disablesleep", "0"}}));
    EXPECT_EQ(mac.settingsCommand(), (Command{"/usr/bin/pmset", {"-g"}}));
    EXPECT_EQ(mac.ruleLine("alice"),
              "alice ALL=(root) NOPASSWD: /usr/bin/pmset -a disablesleep 0, "
              "/usr/bin/pmset -a disablesleep 1");
    // The expected script writes the rule to a fresh temp file, has visudo check it, installs it
    // as root:wheel with mode 0440 and then deletes the temp file; set -e stops at the first
    // failing step. The user name lands inside single quotes here, and the name check further down
    // rejects a quote.
    EXPECT_EQ(mac.installScript("alice"),
              R"(set -e
tmp=$(/usr/bin/mktemp)
/usr/bin/printf '%s' 'alice ALL=(root) NOPASSWD: /usr/bin/pmset -a disablesleep 0, /usr/bin/pmset -a disablesleep 1
' > "$tmp"
/usr/sbin/visudo -cf "$tmp"
/usr/bin/install -m 0440 -o root -g wheel "$tmp" /etc/sudoers.d/tamb
/bin/rm -f "$tmp")");
    // Removal also sets disablesleep back to 0, so removing the rule does not leave sleep switched
    // off.
    EXPECT_EQ(mac.removalScript(), "/bin/rm -f /etc/sudoers.d/tamb; /usr/bin/pmset -a disablesleep 0");
    // The script goes to osascript as a single -e argument, wrapped in do shell script with
    // administrator privileges.
    EXPECT_EQ(mac.privilegedCommand(mac.removalScript()),
              (Command{"/usr/bin/osascript",
                       {"-e",
                        "do shell script \"/bin/rm -f /etc/sudoers.d/tamb; /usr/bin/pmset -a "
                        "disablesleep 0\" with administrator privileges"}}));
}

TEST(MacCommandProfile, InstallScriptIsEscapedForAppleScript)
{
    const MacCommandProfile mac;
    const Command command = mac.privilegedCommand(mac.installScript("bob"));
    ASSERT_EQ(command.arguments.size(), 2u);
    // Inside the AppleScript string, each double quote around $tmp becomes \" while the line feeds
    // stay as they are.
    EXPECT_EQ(command.arguments[1],
              R"(do shell script "set -e
tmp=$(/usr/bin/mktemp)
/usr/bin/printf '%s' 'bob ALL=(root) NOPASSWD: /usr/bin/pmset -a disablesleep 0, /usr/bin/pmset -a disablesleep 1
' > \"$tmp\"
/usr/sbin/visudo -cf \"$tmp\"
/usr/bin/install -m 0440 -o root -g wheel \"$tmp\" /etc/sudoers.d/tamb
/bin/rm -f \"$tmp\"" with administrator privileges)");
}

TEST(MacCommandProfile, AppleScriptEscaping)
{
    const struct {
        const char *name;
        std::string script;
        std::string escaped;
    } cases[] = {
        {"plain", "echo hi", "echo hi"},
        {"quote and backslash", R"(a"b\c)", R"(a\"b\\c)"},
        {"backslash before a quote", R"(x\"y)", R"(x\\\"y)"},
        {"line feeds stay", "a\nb\n", "a\nb\n"},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MacCommandProfile::escapedForAppleScript(c.script), c.escaped) << c.name;
}

TEST(LinuxCommandProfile, CommandsAndTextsAreExact)
{
    const LinuxCommandProfile linuxProfile;
    EXPECT_EQ(linuxProfile.sudoersPath(), "/etc/sudoers.d/tamb");
    const std::vector<std::string> targets{"sleep.target", "suspend.target", "hibernate.target", "hybrid-sleep.target",
                                           "suspend-then-hibernate.target"};
    // For on = true the arguments are -n /usr/bin/systemctl mask --runtime --quiet followed by the
    // five targets; for false, unmask in place of mask.
    for (bool on : {true, false}) {
        std::vector<std::string> arguments{"-n", "/usr/bin/systemctl", on ? "mask" : "unmask", "--runtime", "--quiet"};
        arguments.insert(arguments.end(), targets.begin(), targets.end());
        EXPECT_EQ(linuxProfile.switchCommand(on), (Command{"/usr/bin/sudo", arguments})) << on;
    }
    // The settings come from asking systemctl whether sleep.target is enabled; its one-line answer
    // is what sleepDisabled parses.
    EXPECT_EQ(linuxProfile.settingsCommand(), (Command{"/usr/bin/systemctl", {"is-enabled", "sleep.target"}}));
    // The Linux rule grants the unmask command first, then the mask command, each with the full
    // target list.
    const std::string rule = "alice ALL=(root) NOPASSWD: /usr/bin/systemctl unmask --runtime --quiet " + linuxTargets
        + ", /usr/bin/systemctl mask --runtime --quiet " + linuxTargets;
    EXPECT_EQ(linuxProfile.ruleLine("alice"), rule);
    // Same script shape as the pmset profile, but the installed file's group is root instead of
    // wheel.
    EXPECT_EQ(linuxProfile.installScript("alice"),
              "set -e\n"
              "tmp=$(/usr/bin/mktemp)\n"
              "/usr/bin/printf '%s' '"
                  + rule
                  + "\n"
                    "' > \"$tmp\"\n"
                    "/usr/sbin/visudo -cf \"$tmp\"\n"
                    "/usr/bin/install -m 0440 -o root -g root \"$tmp\" /etc/sudoers.d/tamb\n"
                    "/bin/rm -f \"$tmp\"");
    EXPECT_EQ(linuxProfile.removalScript(),
              "/bin/rm -f /etc/sudoers.d/tamb; /usr/bin/systemctl unmask "
              "--runtime --quiet "
                  + linuxTargets);
    // pkexec passes the script as one argument: nothing is escaped or re-parsed on the way.
    const std::string script = "echo \"a\\b\" 'c'\nexit 3";
    // The script reaches /bin/sh -c unchanged, quotes, backslash and line feed included.
    EXPECT_EQ(linuxProfile.privilegedCommand(script), (Command{"/usr/bin/pkexec", {"/bin/sh", "-c", script}}));
}

// Each profile parses only its own tool's output: the pmset reader gives nullopt for systemctl
// text, and the Linux reader treats masked and masked-runtime as disabled, static as enabled and
// empty text as unknown.
TEST(CommandProfiles, SettingsAreReadWithTheProfilesReader)
{
    const MacCommandProfile mac;
    const LinuxCommandProfile linuxProfile;
    EXPECT_EQ(mac.sleepDisabled(" SleepDisabled\t1\n sleep 0\n"), true);
    EXPECT_EQ(mac.systemSleepMinutes(" SleepDisabled\t1\n sleep 0\n"), 0);
    EXPECT_EQ(mac.sleepDisabled("masked-runtime\n"), std::nullopt);
    EXPECT_EQ(linuxProfile.sleepDisabled("masked-runtime\n"), true);
    EXPECT_EQ(linuxProfile.sleepDisabled("masked\n"), true);
    EXPECT_EQ(linuxProfile.sleepDisabled("static\n"), false);
    EXPECT_EQ(linuxProfile.sleepDisabled(""), std::nullopt);
    EXPECT_EQ(linuxProfile.systemSleepMinutes("masked-runtime\n sleep 0\n"), std::nullopt);
}

// Fixture trees of unit directories: what `systemctl is-enabled sleep.target` would say about them.
TEST(LinuxCommandProfile, SettingsAreTheSleepTargetsMaskReadFromTheUnitDirectories)
{
    namespace fs = std::filesystem;
    // A real unit, a symlink to /dev/null, an empty file, a link to another existing unit and a
    // link to a file that does not exist.
    enum class Entry { unit, maskLink, emptyFile, aliasLink, danglingLink };
    const struct {
        const char *name;
        std::vector<std::pair<std::string, Entry>> entries;
        std::string text;
        std::optional<bool> sleepDisabled;
    } cases[] = {
        {"the vendor's unit", {{"lib/systemd/system", Entry::unit}}, "unmasked\n", false},
        {"a runtime mask",
         {{"lib/systemd/system", Entry::unit}, {"run/systemd/system", Entry::maskLink}},
         "masked-runtime\n",
         true},
        {"a mask in /etc",
         {{"lib/systemd/system", Entry::unit}, {"etc/systemd/system", Entry::maskLink}},
         "masked\n",
         true},
        {"an empty file masks too", {{"run/systemd/system", Entry::emptyFile}}, "masked-runtime\n", true},
        {"a unit in /etc hides the runtime mask",
         {{"etc/systemd/system", Entry::unit}, {"run/systemd/system", Entry::maskLink}},
         "unmasked\n",
         false},
        {"a transient mask comes first",
         {{"run/systemd/transient", Entry::maskLink}, {"etc/systemd/system", Entry::unit}},
         "masked-runtime\n",
         true},
        {"a link to another unit file", {{"run/systemd/system", Entry::aliasLink}}, "unmasked\n", false},
        {"a dangling link is passed over",
         {{"etc/systemd/system", Entry::danglingLink}, {"run/systemd/system", Entry::maskLink}},
         "masked-runtime\n",
         true},
        {"no unit anywhere", {}, "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so entries from one case never reach the next.
        FakeExecutables root;
        ASSERT_TRUE(root.isValid());
        // The alias target exists in every case; elsewhere/missing.target never does, which is
        // what makes danglingLink dangle.
        tamb::test::writeFile(root.path("elsewhere/real.target"), "[Unit]\n");
        for (const auto &[directory, entry] : c.entries) {
            const std::string path = root.path(directory + "/sleep.target");
            fs::create_directories(root.path(directory));
            switch (entry) {
            case Entry::unit: tamb::test::writeFile(path, "[Unit]\nDescription=Sleep\n"); break;
            case Entry::maskLink: fs::create_symlink("/dev/null", path); break;
            case Entry::emptyFile: tamb::test::writeFile(path, ""); break;
            case Entry::aliasLink: fs::create_symlink(root.path("elsewhere/real.target"), path); break;
            case Entry::danglingLink: fs::create_symlink(root.path("elsewhere/missing.target"), path); break;
            }
        }
        LinuxPaths paths;
        // unitRoot redirects the unit directory lookup into the fixture tree.
        paths.unitRoot = root.dir();
        // Pointed at a systemctl that does not exist: the settings never need it.
        paths.systemctlPath = root.path("no-systemctl");
        const LinuxCommandProfile profile(paths);
        // The text matches what systemctl would print, and is empty when no directory holds
        // sleep.target.
        const std::optional<std::string> text = profile.settingsWithoutCommand();
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
        EXPECT_EQ(profile.sleepDisabled(*text), c.sleepDisabled);
    }

    // Without a root the settings are the command's to print, and the pmset profile always runs it.
    LinuxPaths commandOnly;
    // With no unit root there is nothing to read, so the caller has to run settingsCommand
    // instead.
    commandOnly.unitRoot.clear();
    EXPECT_EQ(LinuxCommandProfile(commandOnly).settingsWithoutCommand(), std::nullopt);
    EXPECT_EQ(MacCommandProfile().settingsWithoutCommand(), std::nullopt);
}

// Accepted names start with a lowercase letter or underscore and go on with lowercase letters,
// digits, dots, hyphens or underscores; the last case keeps an embedded NUL by giving the length
// 3.
TEST(CommandProfiles, SupportedUserNames)
{
    const struct {
        std::string name;
        bool supported;
    } cases[] = {
        {"alice", true},    {"_svc", true},       {"a.b-c_9", true},      {"z", true},
        {"", false},        {"Alice", false},     {"9lives", false},      {"-x", false},
        {".hidden", false}, {"bob smith", false}, {"x;rm", false},        {"a'b", false},
        {"a\nb", false},    {"a,b", false},       {"j\xc3\xb6rg", false}, {std::string("a\0b", 3), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSupportedUserName(c.name), c.supported) << c.name;
}

// The install script is run for real under /bin/sh, with the tools that need root replaced.
class InstallScriptRun : public ::testing::TestWithParam<bool> {
protected:
    // Fake mktemp empties a fixed file and prints its path, so the test knows the temp name in
    // advance; fake install copies argument 7 to argument 8, the source and destination after -m
    // 0440 -o root -g group.
    void SetUp() override
    {
        ASSERT_TRUE(fakes.isValid());
        tmp = fakes.path("rule.tmp");
        sudoers = fakes.path("sudoers.d/tamb");
        fakes.addScript("mktemp", ": > '" + tmp + "'\necho '" + tmp + "'");
        fakes.addScript("install", "mkdir -p \"$(dirname \"$8\")\" && cp \"$7\" \"$8\"");
    }

    // The parameter true selects the Linux profile, false the pmset one.
    std::unique_ptr<LidCommandProfile> profile() const
    {
        if (GetParam())
            return withFakeTools<LinuxCommandProfile>(LinuxPaths{});
        return withFakeTools<MacCommandProfile>(MacPaths{});
    }

    template<typename Profile, typename Paths>
    std::unique_ptr<LidCommandProfile> withFakeTools(Paths paths) const
    {
        // Only the sudoers path and the three tools are redirected to the fakes; every other path
        // keeps its default.
        paths.sudoersPath = sudoers;
        paths.mktempPath = fakes.path("mktemp");
        paths.visudoPath = fakes.path("visudo");
        paths.installPath = fakes.path("install");
        return std::make_unique<Profile>(paths);
    }

    // Returns the shell's exit code, or -1 when it did not exit normally; the wait is capped at 30
    // seconds.
    int runScript(const std::string &script)
    {
        QProcess shell;
        shell.start("/bin/sh", {"-c", QString::fromStdString(script)});
        EXPECT_TRUE(shell.waitForFinished(30000));
        return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    }

    FakeExecutables fakes;
    std::string tmp;
    std::string sudoers;
};

TEST_P(InstallScriptRun, InstallsTheCheckedRule)
{
    // Fake visudo copies its second argument, the file after -cf, so the test can read exactly
    // what was checked.
    fakes.addScript("visudo", "cp \"$2\" '" + fakes.path("checked") + "'");
    const auto commands = profile();
    EXPECT_EQ(runScript(commands->installScript("alice")), 0);

    // The printf in the script adds a line feed after the rule.
    const std::string rule = commands->ruleLine("alice") + "\n";
    EXPECT_EQ(tamb::test::readFile(fakes.path("checked")), rule);
    EXPECT_EQ(fakes.calls("visudo"), (std::vector<std::vector<std::string>>{{"-cf", tmp}}));
    const std::string group = GetParam() ? "root" : "wheel";
    EXPECT_EQ(fakes.calls("install"),
              (std::vector<std::vector<std::string>>{{"-m", "0440", "-o", "root", "-g", group, tmp, sudoers}}));
    EXPECT_EQ(tamb::test::readFile(sudoers), rule);
    // The temp file is gone once the script has finished.
    EXPECT_FALSE(tamb::test::fileExists(tmp));
}

TEST_P(InstallScriptRun, RuleThatFailsTheCheckIsNeverInstalled)
{
    // A visudo that exits 1 makes set -e stop the script before install runs.
    fakes.add("visudo", 1);
    EXPECT_NE(runScript(profile()->installScript("alice")), 0);
    EXPECT_EQ(fakes.calls("visudo").size(), 1u);
    EXPECT_TRUE(fakes.calls("install").empty());
    EXPECT_FALSE(tamb::test::fileExists(sudoers));
}

// The test names end in Linux or Mac instead of the bare parameter index.
INSTANTIATE_TEST_SUITE_P(Profiles, InstallScriptRun, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Linux" : "Mac"; });
