#include "DesktopMocks.h"
#include "TestBuses.h"
#include "X11Client.h"
#include "platform/linux/LinuxLastInput.h"
#include "platform/linux/LinuxRootDomain.h"
#include "platform/linux/LinuxSystemSleep.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamb {
namespace {

using namespace tamb::testing;

const std::string kLidClosed = RootDomain::lidClosedFlag;
const std::string kLidSleeps = RootDomain::closedLidSleepsFlag;

QString lidButtons(const char *fixture)
{
    return QStringLiteral(TAMB_FIXTURES "/acpi_lid/") + QString::fromLatin1(fixture);
}

class LogindLidTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logind = startLogind();
        logind->mock("AddProperties",
                     {"org.freedesktop.login1.Manager",
                      QVariantMap{
                          {"LidClosed", false},
                          {"Docked", false},
                          {"OnExternalPower", false},
                          {"BlockInhibited", ""},
                          {"HandleLidSwitch", "suspend"},
                          {"HandleLidSwitchExternalPower", ""},
                          {"HandleLidSwitchDocked", "ignore"},
                      }});
    }
    void update(const QVariantMap &properties)
    {
        logind->mock("UpdateProperties", {"org.freedesktop.login1.Manager", properties});
    }

    std::unique_ptr<MockService> logind;
};

TEST_F(LogindLidTest, LidStateIsReadAfreshEachTime)
{
    // The lid buttons say closed; logind, when it answers, decides.
    LinuxRootDomain domain(systemBus(), lidButtons("closed"));
    EXPECT_TRUE(waitUntil([&] { return !domain.rootDomainFlag(kLidClosed); }));
    update({{"LidClosed", true}});
    EXPECT_TRUE(domain.rootDomainFlag(kLidClosed));
    update({{"LidClosed", false}});
    EXPECT_FALSE(domain.rootDomainFlag(kLidClosed));
}

// The question gives the last answer at once; logind's answer arrives later and is told.
TEST_F(LogindLidTest, TheAnswerArrivesAfterTheQuestionAndIsTold)
{
    LinuxRootDomain domain(systemBus(), lidButtons("closed"));
    int changes = 0;
    domain.onChange = [&] { ++changes; };
    EXPECT_TRUE(domain.rootDomainFlag(kLidClosed));
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_FALSE(domain.rootDomainFlag(kLidClosed));
}

TEST(LidWithAHungLogind, IsReadFromTheLidButtonWithoutWaiting)
{
    auto logind = MockService::hung(Bus::System, QStringLiteral("org.freedesktop.login1"));
    LinuxRootDomain domain(systemBus(), lidButtons("closed"));
    QElapsedTimer clock;
    clock.start();
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(domain.rootDomainFlag(kLidClosed));
    // What closing the lid does is asked without waiting, and unknown until logind tells.
    bool refreshed = false;
    domain.refreshFlags([&] { refreshed = true; });
    EXPECT_FALSE(refreshed);
    EXPECT_FALSE(domain.rootDomainFlag(kLidSleeps));
    // Each question once waited out the bus timeout of two seconds; the margin is for a loaded machine.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(waitUntil([&] { return refreshed; }));
    EXPECT_FALSE(domain.rootDomainFlag(kLidSleeps));
}

struct LidActionCase {
    const char *name;
    QVariantMap properties;
    bool sleeps;
};

class LidAction : public LogindLidTest, public ::testing::WithParamInterface<LidActionCase> {};

TEST_P(LidAction, DecidesWhetherClosingTheLidSleeps)
{
    update(GetParam().properties);
    LinuxRootDomain domain(systemBus(), lidButtons("missing"));
    bool refreshed = false;
    domain.refreshFlags([&] { refreshed = true; });
    ASSERT_TRUE(waitUntil([&] { return refreshed; }));
    EXPECT_EQ(domain.rootDomainFlag(kLidSleeps), GetParam().sleeps);
}

INSTANTIATE_TEST_SUITE_P(
    Logind, LidAction,
    ::testing::Values(
        LidActionCase{"suspend_on_battery", {}, true},
        LidActionCase{"hibernate", {{"HandleLidSwitch", "hibernate"}}, true},
        LidActionCase{"hybrid_sleep", {{"HandleLidSwitch", "hybrid-sleep"}}, true},
        LidActionCase{"suspend_then_hibernate", {{"HandleLidSwitch", "suspend-then-hibernate"}}, true},
        LidActionCase{"lock_only", {{"HandleLidSwitch", "lock"}}, false},
        LidActionCase{"ignored", {{"HandleLidSwitch", "ignore"}}, false},
        LidActionCase{"unknown_action", {{"HandleLidSwitch", "explode"}}, false},
        LidActionCase{"desktop_takes_the_switch", {{"BlockInhibited", "sleep:handle-lid-switch"}}, false},
        LidActionCase{"other_inhibitors_only", {{"BlockInhibited", "sleep:handle-power-key"}}, true},
        LidActionCase{"docked_uses_the_docked_action", {{"Docked", true}}, false},
        LidActionCase{"docked_suspending", {{"Docked", true}, {"HandleLidSwitchDocked", "suspend"}}, true},
        LidActionCase{"external_power_empty_action_means_battery_action", {{"OnExternalPower", true}}, true},
        LidActionCase{
            "external_power_action", {{"OnExternalPower", true}, {"HandleLidSwitchExternalPower", "lock"}}, false},
        LidActionCase{"external_power_action_ignored_on_battery", {{"HandleLidSwitchExternalPower", "lock"}}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Anyone on the bus may send a signal from logind's path: one that claims the lid closed but comes
// from another connection moves nothing, while logind's own still counts at once.
TEST_F(LogindLidTest, AForgedLidChangeIsNotTaken)
{
    LinuxRootDomain domain(systemBus(), lidButtons("closed"));
    ASSERT_TRUE(waitUntil([&] { return !domain.rootDomainFlag(kLidClosed); }));
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    forged << QStringLiteral("org.freedesktop.login1.Manager") << QVariantMap{{"LidClosed", true}} << QStringList();
    QDBusConnection forger = freshConnection(Bus::System);
    ASSERT_TRUE(forger.send(forged));
    // The daemon passes on each connection's messages in order: once both pings are answered, the
    // forged signal has reached this process.
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    ASSERT_EQ(forger.call(ping).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(systemBus().call(ping).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(domain.rootDomainFlag(kLidClosed));

    update({{"LidClosed", true}});
    EXPECT_TRUE(domain.rootDomainFlag(kLidClosed));
    // The question the forged signal set off may be answered after logind's own announcement, with
    // the lid as it was: that older answer must not undo the announcement.
    tamb::test::processEventsFor(std::chrono::milliseconds(1000));
    EXPECT_TRUE(domain.rootDomainFlag(kLidClosed));
}

TEST_F(LogindLidTest, UnknownNamesAreFalse)
{
    update({{"LidClosed", true}});
    LinuxRootDomain domain(systemBus(), lidButtons("closed"));
    EXPECT_FALSE(domain.rootDomainFlag("AppleClamshellStat"));
    EXPECT_FALSE(domain.rootDomainFlag(""));
}

TEST(LidWithoutLogind, FallsBackToTheLidButton)
{
    for (QDBusConnection bus : {systemBus(), missingBus()}) {
        EXPECT_TRUE(LinuxRootDomain(bus, lidButtons("closed")).rootDomainFlag(kLidClosed));
        EXPECT_FALSE(LinuxRootDomain(bus, lidButtons("open")).rootDomainFlag(kLidClosed));
        EXPECT_FALSE(LinuxRootDomain(bus, lidButtons("unreadable")).rootDomainFlag(kLidClosed));
        EXPECT_FALSE(LinuxRootDomain(bus, lidButtons("missing")).rootDomainFlag(kLidClosed));
        // Only logind knows what closing the lid does.
        EXPECT_FALSE(LinuxRootDomain(bus, lidButtons("closed")).rootDomainFlag(kLidSleeps));
    }
}

TEST(LastInputOnTheBus, TheFirstIdleSourceThatAnswersCounts)
{
    LinuxLastInput lastInput(sessionBus(), QByteArray());
    int changes = 0;
    lastInput.onChange = [&] { ++changes; };
    EXPECT_EQ(lastInput.secondsSinceLastInput(), 0);

    // The answer arrives after the question, grows with the time since, and is told when it differs
    // from what the last one foretold.
    const auto near = [&](Duration expected) {
        return waitUntil([&] {
            const Duration seconds = lastInput.secondsSinceLastInput();
            return seconds >= expected && seconds < expected + 1;
        });
    };
    auto kde = MockService::plain(Bus::Session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                  "org.freedesktop.ScreenSaver");
    kde->addMethod("GetSessionIdleTime", "", "u", "ret = dbus.UInt32(42)");
    EXPECT_TRUE(near(42));
    EXPECT_TRUE(waitUntil([&] { return changes == 1; }));

    const int told = changes;
    auto mutter = MockService::plain(Bus::Session, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                     "org.gnome.Mutter.IdleMonitor");
    mutter->addMethod("GetIdletime", "", "t", "ret = dbus.UInt64(12345)");
    EXPECT_TRUE(near(12.345));
    EXPECT_TRUE(waitUntil([&] { return changes > told; }));

    EXPECT_EQ(LinuxLastInput(missingBus(), QByteArray()).secondsSinceLastInput(), 0);
}

TEST(LastInputOnTheBus, AScreenSaverThatNeverAnswersIsNotWaitedFor)
{
    auto kde = MockService::hung(Bus::Session, QStringLiteral("org.freedesktop.ScreenSaver"));
    LinuxLastInput lastInput(sessionBus(), QByteArray());
    QElapsedTimer clock;
    clock.start();
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(lastInput.secondsSinceLastInput(), 0);
    // Each question once waited out the bus timeout of two seconds; the margin is for a loaded machine.
    EXPECT_LT(clock.elapsed(), 3000);
}

// Nothing can tell: the user counts as present for as long as that lasts, which is no change to tell
// (each pass would otherwise start another).
TEST(LastInputOnTheBus, NothingThatCanTellIsNoChange)
{
    LinuxLastInput lastInput(missingBus(), QByteArray());
    int changes = 0;
    lastInput.onChange = [&] { ++changes; };
    EXPECT_EQ(lastInput.secondsSinceLastInput(), 0);
    QThread::msleep(1200);
    EXPECT_EQ(lastInput.secondsSinceLastInput(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

TEST(LastInputOnX11, ReadsTheScreenSaverExtension)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    ASSERT_FALSE(xvfb.isEmpty()) << "Xvfb is not installed";
    // Xvfb picks a free display number and reports it once it accepts clients.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x64x24"});
    ASSERT_TRUE(waitUntil([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }));
    const QByteArray display = ":" + server.readLine().trimmed();
    ASSERT_NE(display, ":");

    std::shared_ptr<void> client = connectX11Client(display);
    ASSERT_TRUE(client);
    LinuxLastInput lastInput(missingBus(), display);
    const Duration first = lastInput.secondsSinceLastInput();
    EXPECT_GE(first, 0);
    // Nobody types on the virtual display: its idle time only grows.
    EXPECT_TRUE(waitUntil([&] { return lastInput.secondsSinceLastInput() >= first + 1; }));

    client.reset();
    server.terminate();
    server.waitForFinished(10000);
    // A display nobody serves (the one just stopped may already be reused by a parallel test).
    EXPECT_EQ(LinuxLastInput(missingBus(), ":65535").secondsSinceLastInput(), 0);
}

TEST(SystemSleepOnTheBus, AsksLogindToSuspendWithoutWaiting)
{
    auto logind = startLogind();
    LinuxSystemSleep sleep(systemBus());
    sleep.sleepNow();
    EXPECT_TRUE(waitUntil([&] { return logind->methodCalls("Suspend").size() == 1; }));
    EXPECT_EQ(logind->methodCalls("Suspend").value(0), QVariantList{false});

    LinuxSystemSleep(missingBus()).sleepNow();
}

} // namespace
} // namespace tamb
