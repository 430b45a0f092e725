/*
 * Drives LinuxIdleSleepSetting through the real settings tools, on a temporary home, the test's
 * session bus and a mocked logind. SetUp points the GSettings keyfile backend, XDG_CONFIG_HOME and
 * the session bus address at the test's own, and TearDown restores the earlier values. Each read
 * builds a fresh setting and waits for its asynchronous answer. Most tests first take a desktop
 * power manager's name on the session bus with a hung mock, then write settings as a user would
 * and check what a read answers for mains and for battery.
 */
#include "DesktopMocks.h"
#include "TestBuses.h"
#include "app/LinuxIdleSleepSetting.h"
#include "support/WaitFor.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace tamb {

// Lets googletest print IdleSleep values by name in failure messages.
inline void PrintTo(IdleSleep value, std::ostream *out)
{
    *out << (value == IdleSleep::never ? "never" : value == IdleSleep::suspends ? "suspends" : "unknown");
}

namespace {

using namespace tamb::testing;

constexpr IdleSleep never = IdleSleep::never;
constexpr IdleSleep suspends = IdleSleep::suspends;
constexpr IdleSleep unknown = IdleSleep::unknown;
// The tests run these installed programs themselves, at these fixed paths.
const QString kGsettings = QStringLiteral("/usr/bin/gsettings");
const QString kXfconfd = QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd");

// The real settings tools on a home of the test's own: GSettings in its keyfile backend with the
// schemas Debian's packages install, xfconf's daemon on the test's session bus, KDE's files; logind
// is dbusmock's, its IdleAction "ignore" until a case sets it.
class IdleSleepSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        config = home.path() + QStringLiteral("/config");
        QDir().mkpath(config);
        // The `gsettings` children tamb starts take the test's environment.
        for (const auto &[name, value] :
             {std::pair{"GSETTINGS_BACKEND", QStringLiteral("keyfile")}, std::pair{"XDG_CONFIG_HOME", config},
              std::pair{"DBUS_SESSION_BUS_ADDRESS", buses().address(Bus::Session)}}) {
            // Each variable's earlier value is kept so that TearDown can put it back once the test
            // ends.
            saved.emplace_back(name, qgetenv(name));
            qputenv(name, value.toUtf8());
        }
        // The mock lives as long as the fixture unless a test resets it, as
        // WithoutAKnownPowerManager does to read with no logind at all.
        logind = startLogind();
    }
    void TearDown() override
    {
        // Only a test that called startXfconfd has a daemon running; it gets up to 10 s to exit
        // before the environment is restored.
        if (xfconfd.state() != QProcess::NotRunning) {
            xfconfd.terminate();
            xfconfd.waitForFinished(10000);
        }
        for (const auto &[name, value] : saved)
            qputenv(name, value);
    }

    // Built from the gsettings path, the config directory and a desktop name, which defaults to
    // GNOME; tests vary the desktop to choose whose settings are read.
    IdleSleepPlaces places(const QString &desktop = QStringLiteral("GNOME")) const
    {
        return {kGsettings, config, desktop};
    }

    // What a read for the power source answers, waited for.
    IdleSleep read(bool onAC, const IdleSleepPlaces &where)
    {
        // A new setting for each read, so nothing from an earlier read carries over; it must
        // answer before this function returns and destroys it.
        LinuxIdleSleepSetting setting(sessionBus(), std::make_shared<SystemBus>(systemBus()), where);
        std::optional<IdleSleep> answer;
        setting.read(onAC, [&](IdleSleep value) { answer = value; });
        // The answer must come asynchronously; a callback run before read returns fails here.
        EXPECT_FALSE(answer) << "answered inside the call";
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(unknown);
    }

    // Runs a settings tool to its end, as a user's settings dialog would have written.
    static void run(const QString &program, const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(program, arguments);
        // Waits up to 30 s; a tool that does not finish, or exits non-zero, fails with its command
        // line in the message.
        ASSERT_TRUE(tool.waitForFinished(30000)) << program.toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString();
    }
    static void gsettings(const QStringList &arguments) { run(kGsettings, arguments); }
    void setIdleAction(const QString &action)
    {
        // Through dbusmock's UpdateProperties, sets logind Manager's IdleAction, which later reads
        // take into account.
        logind->mock(QStringLiteral("UpdateProperties"),
                     {QStringLiteral("org.freedesktop.login1.Manager"), QVariantMap{{"IdleAction", action}}});
    }

    void startXfconfd()
    {
        // Read after SetUp's qputenv calls, so the daemon uses the test's session bus and config
        // home.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        xfconfd.setProcessEnvironment(environment);
        xfconfd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xfconfd.setStandardOutputFile(QProcess::nullDevice());
        xfconfd.start(kXfconfd, {});
        QDBusConnectionInterface *daemon = sessionBus().interface();
        // xfconf-query and the reads need the daemon's name on the session bus, so this waits
        // until it is registered.
        ASSERT_TRUE(waitUntil([&] { return daemon->isServiceRegistered(QStringLiteral("org.xfce.Xfconf")).value(); }));
    }
    static void xfconfSet(const char *property, const char *type, const char *value)
    {
        // Writes one property in the xfce4-power-manager channel: -n creates it if missing, with
        // the type given by -t and the value by -s.
        run(QStringLiteral("/usr/bin/xfconf-query"),
            {"-c", "xfce4-power-manager", "-p", QStringLiteral("/xfce4-power-manager/") + property, "-n", "-t", type,
             "-s", value});
    }

    QTemporaryDir home;
    QString config;
    // Each variable SetUp changed, with its value before.
    std::vector<std::pair<const char *, QByteArray>> saved;
    std::unique_ptr<MockService> logind;
    QProcess xfconfd;
};

// GNOME's settings daemon runs: its schema as Debian installs it decides, mains and battery apart,
// and logind set to suspend on idle overrules a "never".
TEST_F(IdleSleepSettingTest, GnomeSettingsForEachPowerSource)
{
    // Holds GNOME's power daemon name on the session bus for as long as `power` lives.
    auto power = MockService::hung(Bus::Session, QStringLiteral("org.gnome.SettingsDaemon.Power"));
    const struct {
        const char *name;
        QStringList key;
        const char *value;
        IdleSleep onAC, onBattery;
    } steps[] = {
        {"the schema's defaults", {}, nullptr, suspends, suspends},
        {"mains never times out", {"sleep-inactive-ac-timeout"}, "0", never, suspends},
        {"battery does nothing", {"sleep-inactive-battery-type"}, "nothing", never, never},
        {"battery logs out", {"sleep-inactive-battery-type"}, "logout", never, suspends},
        {"mains times out and blanks", {"sleep-inactive-ac-timeout"}, "600", suspends, suspends},
        {"mains blanks", {"sleep-inactive-ac-type"}, "blank", never, suspends},
    };
    // Steps build on each other, because every value written stays for the steps after it. For
    // example, "battery logs out" still has the mains timeout at 0 from the second step, so mains
    // reads never while battery reads suspends again.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // The first step writes nothing, so it reads the schema's defaults.
        if (step.value)
            gsettings({"set", "org.gnome.settings-daemon.plugins.power", step.key.first(), step.value});
        EXPECT_EQ(read(true, places()), step.onAC);
        EXPECT_EQ(read(false, places()), step.onBattery);
    }
    // After the last step, mains reads never ("blank"). logind's IdleAction "suspend" turns that
    // into suspends, and "lock" leaves it never.
    setIdleAction(QStringLiteral("suspend"));
    EXPECT_EQ(read(true, places()), suspends);
    setIdleAction(QStringLiteral("lock"));
    EXPECT_EQ(read(true, places()), never);
}

TEST_F(IdleSleepSettingTest, MateSettingsForEachPowerSource)
{
    auto power = MockService::hung(Bus::Session, QStringLiteral("org.mate.PowerManager"));
    // MATE never sleeps by default; GNOME's keys are not its own.
    gsettings({"set", "org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "600"});
    // The GNOME timeout of 600 set just above leaves MATE's answer at never for both sources.
    EXPECT_EQ(read(true, places(QStringLiteral("MATE"))), never);
    EXPECT_EQ(read(false, places(QStringLiteral("MATE"))), never);
    // A battery timeout changes only the battery answer; mains stays never.
    gsettings({"set", "org.mate.power-manager", "sleep-computer-battery", "600"});
    EXPECT_EQ(read(true, places(QStringLiteral("MATE"))), never);
    EXPECT_EQ(read(false, places(QStringLiteral("MATE"))), suspends);
    gsettings({"set", "org.mate.power-manager", "action-sleep-type-battery", "nothing"});
    EXPECT_EQ(read(false, places(QStringLiteral("MATE"))), never);
}

// xfconf's own daemon on the session bus answers for XFCE's power manager: an empty channel holds
// the defaults, 14 minutes (never).
TEST_F(IdleSleepSettingTest, XfceSettingsThroughXfconfd)
{
    auto power = MockService::hung(Bus::Session, QStringLiteral("org.xfce.PowerManager"));
    startXfconfd();
    EXPECT_EQ(read(true, places(QStringLiteral("XFCE"))), never);
    // A mains timeout of 30 makes mains suspend while battery stays at the default never.
    xfconfSet("inactivity-on-ac", "uint", "30");
    EXPECT_EQ(read(true, places(QStringLiteral("XFCE"))), suspends);
    EXPECT_EQ(read(false, places(QStringLiteral("XFCE"))), never);
    xfconfSet("inactivity-sleep-mode-on-ac", "uint", "2");
    EXPECT_EQ(read(true, places(QStringLiteral("XFCE"))), suspends);
    // Presentation mode set to true turns the mains answer back to never, despite the timeout and
    // sleep mode.
    xfconfSet("presentation-mode", "bool", "true");
    EXPECT_EQ(read(true, places(QStringLiteral("XFCE"))), never);
}

TEST_F(IdleSleepSettingTest, PlasmaProfilesFromTheirFile)
{
    auto power = MockService::hung(Bus::Session, QStringLiteral("org.kde.Solid.PowerManagement"));
    EXPECT_EQ(read(true, places(QStringLiteral("KDE"))), unknown); // no file yet
    QFile profiles(config + QStringLiteral("/powermanagementprofilesrc"));
    ASSERT_TRUE(profiles.open(QIODevice::WriteOnly));
    // AC has only a DPMSControl group and no SuspendSession, and reads as never. Battery's
    // SuspendSession with suspendType=1 reads as suspends.
    profiles.write("[AC]\nicon=battery-charging\n\n[AC][DPMSControl]\nidleTime=600\n\n"
                   "[Battery][SuspendSession]\nidleTime=600000\nsuspendType=1\n\n"
                   "[LowBattery][SuspendSession]\nidleTime=300000\nsuspendType=1\n");
    // Closed, and so flushed, before the reads open the file.
    profiles.close();
    EXPECT_EQ(read(true, places(QStringLiteral("KDE"))), never);
    EXPECT_EQ(read(false, places(QStringLiteral("KDE"))), suspends);
}

// Without a power manager, logind alone decides; a desktop that brings one, or another power
// manager, leaves it unknown, as do a missing tool, schema or bus.
TEST_F(IdleSleepSettingTest, WithoutAKnownPowerManager)
{
    // With no power manager name on the bus and logind's IdleAction "ignore", the answer is never.
    EXPECT_EQ(read(true, places(QStringLiteral("i3"))), never);
    setIdleAction(QStringLiteral("suspend"));
    EXPECT_EQ(read(true, places(QStringLiteral("i3"))), suspends);
    setIdleAction(QStringLiteral("poweroff"));
    EXPECT_EQ(read(true, places(QStringLiteral("i3"))), unknown);
    // Put back so that the reads below are not decided by "poweroff".
    setIdleAction(QStringLiteral("ignore"));
    // Its power manager may not have started yet.
    EXPECT_EQ(read(true, places(QStringLiteral("ubuntu:GNOME"))), unknown);
    {
        // Each block's mock leaves the bus at the block's end, so it does not affect the next
        // case.
        auto other = MockService::hung(Bus::Session, QStringLiteral("org.freedesktop.PowerManagement"));
        EXPECT_EQ(read(true, places(QStringLiteral("i3"))), unknown);
    }
    {
        auto cinnamon = MockService::hung(Bus::Session, QStringLiteral("org.cinnamon.SettingsDaemon.Power"));
        // Its schema is not installed here.
        EXPECT_EQ(read(true, places(QStringLiteral("X-Cinnamon"))), unknown);
    }
    {
        auto power = MockService::hung(Bus::Session, QStringLiteral("org.gnome.SettingsDaemon.Power"));
        gsettings({"set", "org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "0"});
        ASSERT_EQ(read(true, places()), never);
        // The same places that just read never, but with a gsettings path where no program exists:
        // the answer becomes unknown.
        IdleSleepPlaces noTool = places();
        noTool.gsettings = home.path() + QStringLiteral("/no-gsettings");
        EXPECT_EQ(read(true, noTool), unknown);
    }
    // Takes logind's mock off the system bus; with nothing to ask, i3 reads unknown.
    logind.reset();
    EXPECT_EQ(read(true, places(QStringLiteral("i3"))), unknown);
    {
        // A session bus that is missing also leads to unknown.
        LinuxIdleSleepSetting setting(missingBus(), std::make_shared<SystemBus>(systemBus()),
                                      places(QStringLiteral("i3")));
        std::optional<IdleSleep> answer;
        setting.read(true, [&](IdleSleep value) { answer = value; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer, unknown);
    }
}

// One reader for the whole run follows the power managers' names as they come and go.
TEST_F(IdleSleepSettingTest, APowerManagerStartingOrStoppingIsSeenByTheNextRead)
{
    // One setting for the whole test, unlike the fixture's read, so it must notice names appearing
    // and leaving by itself.
    LinuxIdleSleepSetting setting(sessionBus(), std::make_shared<SystemBus>(systemBus()), places(QStringLiteral("i3")));
    // Reads again and again until one answers `expected`, since a name's arrival or departure may
    // reach the setting a little after the bus change.
    const auto readsAs = [&](IdleSleep expected) {
        return waitUntil([&] {
            std::optional<IdleSleep> answer;
            setting.read(true, [&](IdleSleep value) { answer = value; });
            return waitUntil([&] { return answer.has_value(); }) && answer == expected;
        });
    };
    EXPECT_TRUE(readsAs(never));
    {
        // GNOME's defaults suspend.
        auto power = MockService::hung(Bus::Session, QStringLiteral("org.gnome.SettingsDaemon.Power"));
        EXPECT_TRUE(readsAs(suspends));
    }
    // With the mock's name gone from the bus, the same setting reads never again.
    EXPECT_TRUE(readsAs(never));
}

// A `gsettings` that hangs holds up nothing: the read returns at once and answers unknown once the
// child's time is up.
TEST_F(IdleSleepSettingTest, AHungGsettingsLeavesTheEventLoopFree)
{
    auto power = MockService::hung(Bus::Session, QStringLiteral("org.gnome.SettingsDaemon.Power"));
    const QString hung = home.path() + QStringLiteral("/gsettings");
    QFile script(hung);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 60\n");
    script.close();
    // Made executable so that it can be started as the tool.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    IdleSleepPlaces where = places();
    where.gsettings = hung;
    LinuxIdleSleepSetting setting(sessionBus(), std::make_shared<SystemBus>(systemBus()), where);
    std::optional<IdleSleep> answer;
    QElapsedTimer clock;
    clock.start();
    setting.read(true, [&](IdleSleep value) { answer = value; });
    // read must return within a second even though the child hangs.
    EXPECT_LT(clock.elapsed(), 1000);
    bool timerFired = false;
    // A zero-delay timer that fires shows the event loop keeps running while the child hangs; no
    // answer has come by then.
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_TRUE(waitUntil([&] { return timerFired; }));
    EXPECT_FALSE(answer);
    // The answer arrives only after the child's time runs out, and it is unknown.
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, unknown);
}

} // namespace
} // namespace tamb
