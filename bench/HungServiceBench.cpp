// A session change reaching the inhibitor while one desktop service does not do its part, on private
// buses with logind from python-dbusmock: the portal hangs (answers nothing for minutes), or answers
// its request with a refusal (Response 2, as it does where no desktop backend may inhibit suspend).
// Each flip takes the hold afresh, as the first session change after a start does, with the
// portal asked first.
//
//   ./bench/tamb_bench_hung_service              8 flips each
//   ./bench/tamb_bench_hung_service --flips=20
//
// Two figures a flip, in ms: how long the pass that asks for the hold keeps the event loop (the
// call that asks, SleepAssertion::set), and how long until logind lists the inhibitor, the
// loop running meanwhile. A flip without a real hold within 10 s counts as such.
//
// Then with a bus daemon stopped (SIGSTOP), the system bus's or the session bus's, as a daemon
// swapped out or starved is: the inhibitor is made while the daemon answers (as in a running tamb
// that has held nothing yet), and each flip asks for the hold once it is stopped. The figures: the
// loop kept by the pass, and how long until the services' answer is in (a hold through logind, or
// a refusal once each service has had its time), up to 10 s.
#include "DesktopMocks.h"
#include "SideBySide.h"
#include "TestBuses.h"

#include "platform/SleepAssertion.h"
#include "platform/linux/LinuxSleepInhibitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tamb;
using namespace tamb::testing;
using namespace tamb::bench;

namespace {

int flips = 8;
constexpr double kGiveUpMs = 10000;

bool logindHolds(MockService &logind, const std::string &why)
{
    for (const LogindEntry &entry : logindInhibitors(logind)) {
        if (entry.why == why)
            return true;
    }
    return false;
}

void printFigures(const char *what, const std::vector<double> &values)
{
    std::printf("    %-28s min %8.2f  median %8.2f  max %8.2f\n", what, percentile(values, 0), percentile(values, 0.5),
                percentile(values, 1));
}

void flipAndMeasure(const char *portalState, int hangSeconds, int response)
{
    auto portal = startPortal(hangSeconds, Startup::methodsAfterName, response);
    auto logind = startLogind();
    std::vector<double> blocked, held;
    int neverHeld = 0;
    for (int i = 0; i < flips; ++i) {
        std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
        SleepAssertion assertion(*inhibitor);
        const std::string reason = "claude-code working " + std::to_string(i);
        QElapsedTimer clock;
        clock.start();
        assertion.set(true, reason);
        blocked.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        while (!logindHolds(*logind, "tamb: " + reason) && clock.elapsed() < kGiveUpMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double until = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (until >= kGiveUpMs)
            ++neverHeld;
        held.push_back(until);
        assertion.set(false, std::string());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::printf("  portal %s:\n", portalState);
    printFigures("loop kept by the pass", blocked);
    printFigures("to logind's inhibitor", held);
    if (neverHeld > 0)
        std::printf("    %d of %d flips had no real hold after %.0f s\n", neverHeld, flips, kGiveUpMs / 1000);
}

void flipWithStoppedDaemon(const char *which, Bus bus)
{
    auto logind = startLogind();
    std::vector<double> blocked, answered;
    int held = 0;
    for (int i = 0; i < flips; ++i) {
        std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
        SleepAssertion assertion(*inhibitor);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        {
            StoppedDaemon stopped(bus);
            QElapsedTimer clock;
            clock.start();
            assertion.set(true, "claude-code working " + std::to_string(i));
            blocked.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            while (assertion.isAsking() && clock.elapsed() < kGiveUpMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            answered.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            held += assertion.isHeld() ? 1 : 0;
        }
        assertion.set(false, std::string());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::printf("  %s bus daemon stopped:\n", which);
    printFigures("loop kept by the pass", blocked);
    printFigures("to the services' answer", answered);
    std::printf("    held by logind in %d of %d flips\n", held, flips);
}

TEST(HungService, SessionChangeToInhibitor)
{
    std::printf("%d flips each, ms (load %s):\n", flips, loadAverage().c_str());
    flipAndMeasure("hung", 600, -1);
    flipAndMeasure("refusing (Response 2)", 0, 2);
}

TEST(HungService, SessionChangeToInhibitorWithABusDaemonStopped)
{
    std::printf("%d flips each, ms (load %s):\n", flips, loadAverage().c_str());
    flipWithStoppedDaemon("system", Bus::System);
    flipWithStoppedDaemon("session", Bus::Session);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const QString given = app.arguments().filter(QStringLiteral("--flips=")).value(0);
    if (!given.isEmpty())
        flips = std::max(1, given.section(QLatin1Char('='), 1).toInt());
    ::testing::AddGlobalTestEnvironment(new TestBuses);
    return RUN_ALL_TESTS();
}
