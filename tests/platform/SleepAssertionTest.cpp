#include "platform/SleepAssertion.h"
#include "DesktopMocks.h"
#include "TestBuses.h"
#include "fakes/FakeSleepInhibitor.h"
#include "platform/linux/BusName.h"
#include "platform/linux/LinuxPowerSource.h"
#include "platform/linux/LinuxRootDomain.h"
#include "platform/linux/LinuxSleepInhibitor.h"
#include "platform/linux/LinuxSystemSleep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/WaitFor.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace tamb {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace tamb::testing;

// Waits for the services' answer to the question under way, if any.
bool answered(const SleepAssertion &assertion)
{
    return waitUntil([&] { return !assertion.isAsking(); });
}

bool heldOnceAnswered(const SleepAssertion &assertion)
{
    return answered(assertion) && assertion.isHeld();
}

// Holds with `reason` and asks again as the controller does: each word (a loss, noted in `lost`, or a
// service appearing) runs a pass, which asks for the hold again.
void holdAsTheControllerDoes(SleepAssertion &assertion, const std::string &reason, std::vector<std::string> &lost)
{
    assertion.onLost = [&assertion, &lost, reason](const std::string &service) {
        lost.push_back(service);
        assertion.set(true, reason);
    };
    assertion.onServiceBack = [&assertion, reason] { assertion.set(true, reason); };
    assertion.set(true, reason);
}

// The inhibitor's answer to one question, waited for.
std::unique_ptr<Inhibition> answerTo(SleepInhibitor &inhibitor, const std::string &name)
{
    std::unique_ptr<Inhibition> granted;
    bool told = false;
    inhibitor.inhibit(name, [&](std::unique_ptr<Inhibition> answer) {
        granted = std::move(answer);
        told = true;
    });
    EXPECT_TRUE(waitUntil([&] { return told; }));
    return granted;
}

TEST(SleepAssertion, SameReasonKeepsTheOneInhibitor)
{
    FakeSleepInhibitor inhibitor;
    SleepAssertion assertion(inhibitor);
    assertion.set(true, "working: 2 agents");
    assertion.set(true, "working: 2 agents");
    EXPECT_THAT(inhibitor.events, ElementsAre("inhibit tamb: working: 2 agents"));
    EXPECT_TRUE(assertion.isHeld());
    EXPECT_EQ(assertion.reason(), "working: 2 agents");
}

TEST(SleepAssertion, ChangedReasonTakesTheNewInhibitorBeforeDroppingTheOld)
{
    FakeSleepInhibitor inhibitor;
    SleepAssertion assertion(inhibitor);
    assertion.set(true, "a");
    assertion.set(true, "b");
    EXPECT_THAT(inhibitor.events, ElementsAre("inhibit tamb: a", "inhibit tamb: b", "release tamb: a"));
    EXPECT_THAT(inhibitor.held, ElementsAre("tamb: b"));
    EXPECT_EQ(assertion.reason(), "b");
}

TEST(SleepAssertion, ReleasesOnlyWhatIsHeld)
{
    FakeSleepInhibitor inhibitor;
    SleepAssertion assertion(inhibitor);
    assertion.set(false, "");
    EXPECT_THAT(inhibitor.events, IsEmpty());

    assertion.set(true, "a");
    assertion.set(false, "a");
    assertion.set(false, "a");
    EXPECT_THAT(inhibitor.events, ElementsAre("inhibit tamb: a", "release tamb: a"));
    EXPECT_FALSE(assertion.isHeld());
    EXPECT_EQ(assertion.reason(), "");
}

TEST(SleepAssertion, FailureLeavesItReleasedAndTheNextCallTriesAgain)
{
    FakeSleepInhibitor inhibitor;
    SleepAssertion assertion(inhibitor);
    inhibitor.fails = true;
    assertion.set(true, "a");
    EXPECT_FALSE(assertion.isHeld());
    EXPECT_EQ(assertion.reason(), "");

    inhibitor.fails = false;
    assertion.set(true, "a");
    EXPECT_TRUE(assertion.isHeld());
    EXPECT_EQ(assertion.reason(), "a");

    // A refused new reason keeps the old inhibitor: the new one is taken before the old one goes,
    // so the machine stays awake. The refusal is told, and the next call asks again.
    inhibitor.fails = true;
    assertion.set(true, "b");
    EXPECT_TRUE(assertion.isHeld());
    EXPECT_EQ(assertion.reason(), "a");
    EXPECT_EQ(assertion.refusal(), "Access denied");
    EXPECT_THAT(inhibitor.held, ElementsAre("tamb: a"));

    inhibitor.fails = false;
    assertion.set(true, "b");
    EXPECT_EQ(assertion.reason(), "b");
    EXPECT_EQ(assertion.refusal(), "");
    EXPECT_THAT(inhibitor.held, ElementsAre("tamb: b"));
}

// Answers that come after set() returned: what is held stays held until the answer is in, one
// question is under way at a time, a reason changed meanwhile is asked for once the answer is in
// (taken before the old one goes), and an answer no longer waited for is given back.
TEST(SleepAssertion, AnswersThatComeLaterKeepTheMachineHeldThroughout)
{
    FakeSleepInhibitor inhibitor;
    inhibitor.answersLater = true;
    SleepAssertion assertion(inhibitor);
    int told = 0;
    assertion.onAnswered = [&] { ++told; };

    assertion.set(true, "a");
    assertion.set(true, "b");
    EXPECT_TRUE(assertion.isAsking());
    EXPECT_FALSE(assertion.isHeld());
    EXPECT_EQ(inhibitor.waiting(), 1u);
    inhibitor.answerWaiting();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(assertion.reason(), "a");
    EXPECT_TRUE(assertion.isAsking()) << "the new reason is asked for at once";
    inhibitor.answerWaiting();
    EXPECT_EQ(assertion.reason(), "b");
    EXPECT_THAT(inhibitor.events, ElementsAre("inhibit tamb: a", "inhibit tamb: b", "release tamb: a"));

    // Back to the reason held while asking for another: that answer is not waited for.
    assertion.set(true, "c");
    assertion.set(true, "b");
    EXPECT_FALSE(assertion.isAsking());
    inhibitor.answerWaiting();
    EXPECT_THAT(inhibitor.held, ElementsAre("tamb: b"));

    // Released while asking: the grant that comes later is given back at once.
    assertion.set(true, "d");
    assertion.set(false, "");
    inhibitor.answerWaiting();
    EXPECT_THAT(inhibitor.held, IsEmpty());
    EXPECT_FALSE(assertion.isHeld());

    // The assertion is gone before the answer: nothing is told, nothing kept.
    auto gone = std::make_unique<SleepAssertion>(inhibitor);
    gone->set(true, "e");
    gone.reset();
    inhibitor.answerWaiting();
    EXPECT_THAT(inhibitor.held, IsEmpty());
}

// The service takes the inhibitor with it: told once with the service's name, released (nothing is
// given back to a service that is gone), and the next set takes it again; a service appearing is
// told only while the hold asked for is not held.
TEST(SleepAssertion, AServiceGoingAwayIsToldAndItsReturnTooWhileWanted)
{
    FakeSleepInhibitor inhibitor;
    SleepAssertion assertion(inhibitor);
    std::vector<std::string> lost;
    int back = 0;
    assertion.onLost = [&](const std::string &service) { lost.push_back(service); };
    assertion.onServiceBack = [&] { ++back; };

    inhibitor.comeBack();
    EXPECT_EQ(back, 0) << "no hold asked for";
    assertion.set(true, "a");
    inhibitor.comeBack();
    EXPECT_EQ(back, 0) << "held as asked";

    inhibitor.goAway();
    EXPECT_THAT(lost, ElementsAre("org.example.Inhibitor"));
    EXPECT_FALSE(assertion.isHeld());
    EXPECT_EQ(assertion.reason(), "");
    assertion.set(true, "a");
    EXPECT_FALSE(assertion.isHeld());
    EXPECT_EQ(assertion.refusal(), "Access denied");

    inhibitor.comeBack();
    EXPECT_EQ(back, 1);
    assertion.set(true, "a");
    EXPECT_TRUE(assertion.isHeld());
    EXPECT_THAT(inhibitor.events, ElementsAre("inhibit tamb: a", "lost tamb: a", "inhibit tamb: a", "inhibit tamb: a"));
    EXPECT_THAT(inhibitor.held, ElementsAre("tamb: a"));
    EXPECT_THAT(lost, ElementsAre("org.example.Inhibitor"));
}

// A candidate service that notes in a shared list when it is asked, and grants while `grants` is set.
class Candidate : public SleepInhibitor {
public:
    Candidate(std::string name, std::vector<std::string> &asked) : name_(std::move(name)), asked_(asked) {}
    bool grants = false;
    bool present = true;

    bool mayAnswer() override { return present; }

    void inhibit(const std::string &, Answer answer) override
    {
        asked_.push_back(name_);
        refusal_ = grants ? std::string() : name_ + " refused";
        answer(grants ? std::make_unique<Inhibition>() : nullptr);
    }

private:
    std::string name_;
    std::vector<std::string> &asked_;
};

TEST(FirstAnsweringInhibitor, AsksTheServiceThatGrantedLastFirst)
{
    std::vector<std::string> asked;
    std::vector<std::unique_ptr<SleepInhibitor>> candidates;
    std::vector<Candidate *> services;
    for (const char *name : {"portal", "gnome", "logind"}) {
        services.push_back(new Candidate(name, asked));
        candidates.emplace_back(services.back());
    }
    Candidate &portal = *services[0], &gnome = *services[1], &logind = *services[2];
    FirstAnsweringInhibitor inhibitor(std::move(candidates));
    const auto ask = [&] {
        asked.clear();
        return answerTo(inhibitor, "tamb: a") != nullptr;
    };

    logind.grants = true;
    EXPECT_TRUE(ask());
    EXPECT_THAT(asked, ElementsAre("portal", "gnome", "logind"));
    EXPECT_EQ(inhibitor.passedOver(), "portal refused; gnome refused");
    EXPECT_TRUE(ask());
    EXPECT_THAT(asked, ElementsAre("logind"));
    EXPECT_EQ(inhibitor.passedOver(), "");

    // It refuses: the others in their order, and the one that grants is asked first from then on.
    logind.grants = false;
    gnome.grants = true;
    EXPECT_TRUE(ask());
    EXPECT_THAT(asked, ElementsAre("logind", "portal", "gnome"));
    EXPECT_TRUE(ask());
    EXPECT_THAT(asked, ElementsAre("gnome"));

    // Nobody grants: each is asked once, and the last to grant stays first.
    gnome.grants = false;
    EXPECT_FALSE(ask());
    EXPECT_THAT(asked, ElementsAre("gnome", "portal", "logind"));
    // Told in the services' own order, whatever order they were asked in.
    EXPECT_EQ(inhibitor.refusal(), "portal refused; gnome refused; logind refused");
    portal.grants = true;
    EXPECT_TRUE(ask());
    EXPECT_THAT(asked, ElementsAre("gnome", "portal"));
    EXPECT_TRUE(ask());
    EXPECT_THAT(asked, ElementsAre("portal"));
    EXPECT_EQ(inhibitor.refusal(), "");
}

// What is learnt of a service while a round goes on counts for those not yet asked: one found not to
// be on its bus meanwhile (the bus daemon's answer came in while the first was asked) is asked
// after the others, and costs the round nothing when another grants.
TEST(FirstAnsweringInhibitor, AServiceFoundAbsentDuringTheRoundIsAskedAfterTheOthers)
{
    std::vector<std::string> asked;
    auto *portal = new FakeSleepInhibitor;
    auto *gnome = new Candidate("gnome", asked);
    auto *logind = new Candidate("logind", asked);
    std::vector<std::unique_ptr<SleepInhibitor>> candidates;
    candidates.emplace_back(portal);
    candidates.emplace_back(gnome);
    candidates.emplace_back(logind);
    FirstAnsweringInhibitor inhibitor(std::move(candidates));
    portal->answersLater = true;
    portal->fails = true;
    logind->grants = true;

    std::unique_ptr<Inhibition> granted;
    inhibitor.inhibit("tamb: a", [&](std::unique_ptr<Inhibition> answer) { granted = std::move(answer); });
    gnome->present = false;
    portal->answerWaiting();
    EXPECT_NE(granted, nullptr);
    EXPECT_THAT(asked, ElementsAre("logind"));
    EXPECT_EQ(inhibitor.passedOver(), "Access denied");
}

// The hold is let go (or goes back to the reason held) while the first service is still asked:
// when it refuses, no other service is asked, so none grants an inhibitor only to have it given back.
TEST(FirstAnsweringInhibitor, AQuestionDroppedMeanwhileAsksNoFurtherService)
{
    struct Case {
        const char *name;
        std::function<void(SleepAssertion &)> drop;
    };
    const std::vector<Case> cases{
        {"released", [](SleepAssertion &assertion) { assertion.set(false, ""); }},
        {"back to the reason held", [](SleepAssertion &assertion) { assertion.set(true, "a"); }},
    };
    for (const Case &drop : cases) {
        SCOPED_TRACE(drop.name);
        std::vector<std::string> asked;
        auto *portal = new FakeSleepInhibitor;
        auto *logind = new Candidate("logind", asked);
        std::vector<std::unique_ptr<SleepInhibitor>> candidates;
        candidates.emplace_back(portal);
        candidates.emplace_back(logind);
        FirstAnsweringInhibitor inhibitor(std::move(candidates));
        SleepAssertion assertion(inhibitor);
        portal->answersLater = true;
        logind->grants = true;
        assertion.set(true, "a");
        portal->answerWaiting();
        ASSERT_EQ(assertion.service(), "org.example.Inhibitor");

        portal->fails = true;
        assertion.set(true, "b");
        drop.drop(assertion);
        portal->answerWaiting();
        EXPECT_THAT(asked, IsEmpty());
        // The next question goes on to the others again.
        assertion.set(true, "c");
        portal->answerWaiting();
        EXPECT_THAT(asked, ElementsAre("logind"));
        EXPECT_EQ(assertion.reason(), "c");
        assertion.set(false, "");
    }
}

// Which desktop services run, and which of them should hold the inhibitor.
struct BackendCase {
    const char *name;
    bool portal, gnome, powerManagement, logind;
    const char *expected;
};

class InhibitorBackends : public ::testing::TestWithParam<BackendCase> {};

// The name each service recorded for every inhibitor it granted, with release marks.
QStringList grantedBy(const char *backend, MockService *service)
{
    QStringList granted;
    if (!service)
        return granted;
    const QString which = QString::fromLatin1(backend);
    if (which == "portal") {
        for (const QString &entry : portalJournal(*service))
            granted << entry.section(' ', 0, -2);
    } else if (which == "gnome" || which == "pm") {
        for (const QString &method : service->calledMethods())
            if (method.contains("nhibit"))
                granted << method;
        for (const QVariantList &call : service->methodCalls("Inhibit"))
            granted << "name " + call.value(which == "gnome" ? 2 : 1).toString();
    } else {
        for (const LogindEntry &inhibitor : logindInhibitors(*service))
            granted << QString::fromStdString(inhibitor.why);
    }
    return granted;
}

TEST_P(InhibitorBackends, TheFirstServiceThatAnswersHoldsTheInhibitor)
{
    const BackendCase &c = GetParam();
    std::unique_ptr<MockService> portal = c.portal ? startPortal() : nullptr;
    std::unique_ptr<MockService> gnome = c.gnome ? startGnomeSession() : nullptr;
    std::unique_ptr<MockService> powerManagement = c.powerManagement ? startPowerManagement() : nullptr;
    std::unique_ptr<MockService> logind = c.logind ? startLogind() : nullptr;

    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "working: 1 agent");
    ASSERT_TRUE(heldOnceAnswered(assertion));

    const QString expected = QString::fromLatin1(c.expected);
    const std::vector<std::pair<const char *, MockService *>> services{
        {"portal", portal.get()}, {"gnome", gnome.get()}, {"pm", powerManagement.get()}, {"logind", logind.get()}};
    for (const auto &[backend, service] : services) {
        const QStringList granted = grantedBy(backend, service);
        if (expected != backend) {
            EXPECT_THAT(granted, IsEmpty()) << backend;
            continue;
        }
        if (expected == "portal")
            EXPECT_THAT(granted, ElementsAre("inhibit 4 tamb: working: 1 agent"));
        else if (expected == "logind")
            EXPECT_THAT(granted, ElementsAre("tamb: working: 1 agent"));
        else
            EXPECT_THAT(granted, ElementsAre("Inhibit", "name tamb: working: 1 agent"));
    }

    assertion.set(false, "");
    EXPECT_FALSE(assertion.isHeld());
    MockService *holder = expected == "portal" ? portal.get()
        : expected == "gnome"                  ? gnome.get()
        : expected == "pm"                     ? powerManagement.get()
                                               : logind.get();
    // Releases are sent without waiting for the answer.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList granted = grantedBy(c.expected, holder);
        if (expected == "portal")
            return granted.size() == 2 && granted.last() == "close";
        if (expected == "logind")
            return granted.isEmpty();
        return granted.contains(expected == "gnome" ? "Uninhibit" : "UnInhibit");
    })) << grantedBy(c.expected, holder).join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, InhibitorBackends,
                         ::testing::Values(BackendCase{"everything", true, true, true, true, "portal"},
                                           BackendCase{"gnome_without_portal", false, true, true, true, "gnome"},
                                           BackendCase{"power_management_only", false, false, true, true, "pm"},
                                           BackendCase{"no_desktop", false, false, false, true, "logind"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(InhibitorOnTheBus, PortalTakesTheNewReasonBeforeClosingTheOld)
{
    auto portal = startPortal();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    assertion.set(true, "a");
    assertion.set(true, "b");
    const QString request = "/org/freedesktop/portal/desktop/request/1_1/tamb";
    EXPECT_TRUE(waitUntil([&] { return portalJournal(*portal).size() == 3; }));
    EXPECT_THAT(portalJournal(*portal),
                ElementsAre("inhibit 4 tamb: a " + request + "1", "inhibit 4 tamb: b " + request + "2",
                            "close " + request + "1"));
}

TEST(InhibitorOnTheBus, GnomeTakesTheNewReasonBeforeUninhibitingTheOld)
{
    auto gnome = startGnomeSession();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    assertion.set(true, "a");
    assertion.set(true, "b");
    EXPECT_TRUE(waitUntil([&] { return gnome->methodCalls("Uninhibit").size() == 1; }));
    QStringList order = gnome->calledMethods();
    order.removeIf([](const QString &method) { return method != "Inhibit" && method != "Uninhibit"; });
    EXPECT_THAT(order, ElementsAre("Inhibit", "Inhibit", "Uninhibit"));
    const QList<QVariantList> inhibits = gnome->methodCalls("Inhibit");
    ASSERT_EQ(inhibits.size(), 2);
    EXPECT_EQ(inhibits[0], (QVariantList{"tamb", 0u, "tamb: a", 4u}));
    EXPECT_EQ(inhibits[1], (QVariantList{"tamb", 0u, "tamb: b", 4u}));
    EXPECT_EQ(gnome->methodCalls("Uninhibit"), QList<QVariantList>{{1u}});
}

TEST(InhibitorOnTheBus, LogindHoldsTheNewInhibitorAndClosesTheOld)
{
    auto logind = startLogind();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    ASSERT_TRUE(heldOnceAnswered(assertion));
    EXPECT_EQ(logindInhibitors(*logind), (std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: a", "block"}}));
    assertion.set(true, "b");
    // logind drops an inhibitor once every copy of its descriptor is closed.
    EXPECT_TRUE(waitUntil([&] { return logindInhibitors(*logind).size() == 1; }));
    EXPECT_EQ(logindInhibitors(*logind), (std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: b", "block"}}));
    assertion.set(false, "");
    EXPECT_TRUE(waitUntil([&] { return logindInhibitors(*logind).empty(); }));
}

TEST(InhibitorOnTheBus, NothingAnsweringLeavesItReleasedUntilAServiceAppears)
{
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    EXPECT_TRUE(answered(assertion));
    EXPECT_FALSE(assertion.isHeld());
    EXPECT_EQ(assertion.reason(), "");

    auto logind = startLogind();
    assertion.set(true, "a");
    EXPECT_TRUE(heldOnceAnswered(assertion));
    EXPECT_EQ(logindInhibitors(*logind).size(), 1u);
    assertion.set(false, "");
}

TEST(InhibitorOnTheBus, RefusedInhibitFallsThroughToTheNextService)
{
    auto gnome = startGnomeSession();
    gnome->addMethod("Inhibit", "susu", "u",
                     "raise dbus.exceptions.DBusException('not now', name='org.gnome.SessionManager.NotInitialized')");
    auto logind = startLogind();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    EXPECT_TRUE(heldOnceAnswered(assertion));
    EXPECT_EQ(logindInhibitors(*logind).size(), 1u);
    assertion.set(false, "");
}

// The bus daemon is never waited for: while it answers nothing, a name not known yet counts as one
// that may answer. Its word, once in, is kept (a name nobody owns and the bus would not start does
// not answer), and its announcements keep it from then on.
TEST(BusNameOnTheBus, TheDaemonIsAskedInTheBackgroundAndAnUnknownNameMayAnswer)
{
    auto stopped = std::make_unique<StoppedDaemon>(Bus::Session);
    BusName gnome(sessionBus(), QStringLiteral("org.gnome.SessionManager"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(gnome.mayAnswer());
    EXPECT_TRUE(gnome.mayAnswer());
    EXPECT_LT(clock.elapsed(), 500); // each asked the daemon for 4 s when it waited

    stopped.reset();
    EXPECT_TRUE(waitUntil([&] { return !gnome.mayAnswer(); }));
    auto service = startGnomeSession();
    EXPECT_TRUE(waitUntil([&] { return gnome.mayAnswer(); }));
}

// The portal says through its request whether it holds: only an answer of 0 is a grant. Any other
// answer, or none in time (its permission store may keep it from asking its backend at all), is a
// refusal: the request is closed and the next service holds instead.
class PortalAnswer : public ::testing::TestWithParam<int> {};

TEST_P(PortalAnswer, OnlyZeroHoldsOtherwiseTheNextServiceDoes)
{
    const int response = GetParam();
    auto portal = startPortal(0, Startup::methodsAfterName, response);
    auto logind = startLogind();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    EXPECT_TRUE(waitUntil([&] { return assertion.isHeld(); }));
    EXPECT_EQ(assertion.refusal(), "");
    const QString request = "/org/freedesktop/portal/desktop/request/1_1/tamb1";
    if (response == 0) {
        EXPECT_THAT(logindInhibitors(*logind), IsEmpty());
        EXPECT_THAT(portalJournal(*portal), ElementsAre("inhibit 4 tamb: a " + request));
    } else {
        EXPECT_EQ(logindInhibitors(*logind), (std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: a", "block"}}));
        EXPECT_EQ(assertion.service(), "org.freedesktop.login1");
        EXPECT_EQ(assertion.passedOver(),
                  response < 0 ? std::string("no answer in time")
                               : "org.freedesktop.portal.Desktop: request answered " + std::to_string(response)
                          + ", not granted");
        EXPECT_TRUE(waitUntil([&] { return portalJournal(*portal).size() == 2; }));
        EXPECT_THAT(portalJournal(*portal), ElementsAre("inhibit 4 tamb: a " + request, "close " + request));
    }
    assertion.set(false, "");
}

INSTANTIATE_TEST_SUITE_P(Responses, PortalAnswer, ::testing::Values(0, 1, 2, -1), [](const auto &info) {
    return info.param < 0 ? std::string("none") : "answered_" + std::to_string(info.param);
});

// A portal that hangs: set() returns without waiting for it, and once the portal has had its time
// the next service holds. Its late grant is given back.
TEST(InhibitorOnTheBus, AHungPortalIsNotWaitedFor)
{
    auto portal = startPortal(4);
    auto logind = startLogind();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    EXPECT_TRUE(assertion.isAsking());
    EXPECT_THAT(logindInhibitors(*logind), IsEmpty());
    EXPECT_TRUE(heldOnceAnswered(assertion));
    EXPECT_EQ(logindInhibitors(*logind), (std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: a", "block"}}));
    const QString request = "/org/freedesktop/portal/desktop/request/1_1/tamb1";
    EXPECT_TRUE(waitUntil([&] { return portalJournal(*portal).size() == 2; }));
    EXPECT_THAT(portalJournal(*portal), ElementsAre("inhibit 4 tamb: a " + request, "close " + request));
    assertion.set(false, "");
}

// The portal as it names its requests: the caller's token (or "t") after the caller's bus name, with a
// random number added only while a request of that name is still open, so a closed request's path is
// given to the next. `firstRequest` is how its first request is answered (`ret` is its path, `answer`
// sends its Response, and the request whose path `grantsAsClosed` names sends a grant as it is closed);
// the others are refused after the call returns, as a backend that fails says.
QString portalReusingPaths(const QString &firstRequest)
{
    return QStringLiteral(R"(
import random, time
from gi.repository import GLib
self.journal = getattr(self, 'journal', [])
self.requests = getattr(self, 'requests', 0) + 1
named = '/org/freedesktop/portal/desktop/request/1_1/' + str(args[2].get('handle_token', 't'))
ret = dbus.ObjectPath(named)
while ret in objects:
    ret = dbus.ObjectPath('%s/%d' % (named, random.randrange(1 << 30)))
self.journal.append('inhibit %d %s %s' % (args[1], args[2]['reason'], ret))
self.AddObject(ret, 'org.freedesktop.portal.Request', {}, [('Close', '', '',
    'portal = objects["/org/freedesktop/portal/desktop"]\n'
    'if self.path == getattr(portal, "grantsAsClosed", None):\n'
    '    self.EmitSignal("org.freedesktop.portal.Request", "Response", "ua{sv}",\n'
    '                    [dbus.UInt32(0), dbus.Dictionary({}, signature="sv")])\n'
    'portal.journal.append("close " + self.path)\n'
    'portal.RemoveObject(self.path)')])
answer = lambda request, response: request.EmitSignal('org.freedesktop.portal.Request', 'Response', 'ua{sv}',
                                                      [dbus.UInt32(response), dbus.Dictionary({}, signature='sv')])
if self.requests == 1:
FIRST_REQUEST
else:
    GLib.idle_add(lambda request=objects[ret], answer=answer: answer(request, 2) and False)
)")
        .replace(QStringLiteral("FIRST_REQUEST"), firstRequest);
}

// A grant that came for a request tamb had given up on is no answer to a later request, even one the
// portal would give the same path.
TEST(InhibitorOnTheBus, APortalGrantThatCameTooLateAnswersNoLaterRequest)
{
    const struct {
        const char *name;
        QString firstRequest;
    } cases[] = {
        // Before the reply that names the request.
        {"granted before the late reply", QStringLiteral("    time.sleep(3)\n    answer(objects[ret], 0)")},
        // After the reply, crossing the Close that tamb sent once it stopped waiting: the grant
        // arrives when the request is closed already.
        {"granted as it is closed", QStringLiteral("    self.grantsAsClosed = ret")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto portal = startPortal();
        portal->addMethod("Inhibit", "sua{sv}", "o", portalReusingPaths(c.firstRequest));
        PortalInhibitor inhibitor(sessionBus());
        EXPECT_EQ(answerTo(inhibitor, "tamb: a"), nullptr);
        EXPECT_EQ(inhibitor.refusal(), "no answer in time");
        // The request given up on is closed, which gives back its grant and frees its path.
        EXPECT_TRUE(waitUntil([&] { return portalJournal(*portal).size() == 2; }));
        EXPECT_TRUE(portalJournal(*portal).value(1).startsWith("close "))
            << portalJournal(*portal).join(", ").toStdString();

        EXPECT_EQ(answerTo(inhibitor, "tamb: b"), nullptr);
        EXPECT_EQ(inhibitor.refusal(), "org.freedesktop.portal.Desktop: request answered 2, not granted");
    }
}

// logind's own way of granting, as python-dbusmock's template does it (listed by its
// ListInhibitors), after `delaySeconds`.
QString logindInhibit(int delaySeconds)
{
    return QStringLiteral(R"(
import os, time
import dbusmock.mockobject as owner
from gi.repository import GLib
time.sleep(%1)
if not hasattr(owner, 'inhibitors'):
    owner.inhibitors = []
entry = (args[0], args[1], args[2], args[3], 1000, 123456)
owner.inhibitors.append(entry)
fd_r, fd_w = os.pipe()
def dropped(fd, cond, owner=owner, entry=entry):
    os.close(fd)
    owner.inhibitors.remove(entry)
    return False
GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, fd_r, GLib.IO_HUP, dropped)
GLib.idle_add(os.close, fd_w)
ret = fd_w
)")
        .arg(delaySeconds);
}

// The service refuses the inhibitor for a new reason: the one held under the old reason stays, so
// the machine never loses its inhibitor; once the service grants again, the new one replaces it.
TEST(InhibitorOnTheBus, ARefusedNewReasonKeepsTheOldInhibitor)
{
    auto logind = startLogind();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    ASSERT_TRUE(heldOnceAnswered(assertion));

    logind->addMethod("Inhibit", "ssss", "h",
                      "raise dbus.exceptions.DBusException('not now', name='org.freedesktop.DBus.Error.AccessDenied')");
    assertion.set(true, "b");
    EXPECT_TRUE(answered(assertion));
    EXPECT_TRUE(assertion.isHeld());
    EXPECT_THAT(assertion.refusal(), ::testing::HasSubstr("not now"));
    tamb::test::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(logindInhibitors(*logind), (std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: a", "block"}}));

    logind->addMethod("Inhibit", "ssss", "h", logindInhibit(0));
    assertion.set(true, "b");
    EXPECT_TRUE(answered(assertion));
    EXPECT_EQ(assertion.refusal(), "");
    EXPECT_TRUE(waitUntil([&] {
        return logindInhibitors(*logind) == std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: b", "block"}};
    }));
    assertion.set(false, "");
}

// logind keeps an inhibitor while the descriptor it gave is open, so one whose bus went out of sight
// may still stand: it does while logind keeps its end, and not once logind is gone.
TEST(InhibitorOnTheBus, ALogindInhibitorStillHoldsWhileLogindKeepsItsEnd)
{
    auto logind = startLogind();
    LogindInhibitor inhibitor(systemBus());
    const std::unique_ptr<Inhibition> granted = answerTo(inhibitor, "tamb: a");
    ASSERT_NE(granted, nullptr);
    EXPECT_TRUE(granted->stillHolds());

    logind.reset();
    EXPECT_TRUE(waitUntil([&] { return !granted->stillHolds(); }));
}

// Each service restarting, as package upgrades do: the inhibitor it granted is gone with it. tamb is
// told, finds no other service, and takes the inhibitor again as soon as the service is back, with
// nothing else (no heartbeat) asking it to.
class ServiceRestart : public ::testing::TestWithParam<const char *> {};

TEST_P(ServiceRestart, TheLostInhibitorIsTakenAgainWhenTheServiceIsBack)
{
    const QString which = QString::fromLatin1(GetParam());
    const auto start = [&]() -> std::unique_ptr<MockService> {
        if (which == "portal")
            return startPortal(0, Startup::methodsWithName);
        if (which == "gnome")
            return startGnomeSession(0, Startup::methodsWithName);
        if (which == "pm")
            return startPowerManagement(0, Startup::methodsWithName);
        return startLogind();
    };
    const auto holding = [&](MockService &service) {
        const QStringList granted = grantedBy(GetParam(), &service);
        return granted.contains("tamb: a") || granted.contains("name tamb: a") || granted.contains("inhibit 4 tamb: a");
    };
    const std::string name = which == "portal" ? "org.freedesktop.portal.Desktop"
        : which == "gnome"                     ? "org.gnome.SessionManager"
        : which == "pm"                        ? "org.freedesktop.PowerManagement"
                                               : "org.freedesktop.login1";

    std::unique_ptr<MockService> service = start();
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(sessionBus(), systemBus());
    SleepAssertion assertion(*inhibitor);
    std::vector<std::string> lost;
    holdAsTheControllerDoes(assertion, "a", lost);
    ASSERT_TRUE(heldOnceAnswered(assertion));

    service.reset();
    ASSERT_TRUE(waitUntil([&] { return !lost.empty(); }));
    EXPECT_THAT(lost, ElementsAre(name));
    EXPECT_TRUE(answered(assertion));
    EXPECT_FALSE(assertion.isHeld());
    EXPECT_NE(assertion.refusal(), "");

    service = start();
    EXPECT_TRUE(waitUntil([&] { return assertion.isHeld() && holding(*service); }));
    EXPECT_EQ(assertion.refusal(), "");
    EXPECT_THAT(lost, ElementsAre(name));
    assertion.set(false, "");
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceRestart, ::testing::Values("logind", "portal", "gnome", "pm"),
                         [](const auto &info) { return std::string(info.param); });

// A service that grants only after tamb stopped waiting: the attempt counts as failed, and the
// inhibitor granted later is given back rather than held unseen until tamb exits.
class LateGrant : public ::testing::TestWithParam<const char *> {};

TEST_P(LateGrant, IsGivenBackAndCountsAsFailed)
{
    const QString which = QString::fromLatin1(GetParam());
    constexpr int slowSeconds = 3; // past the two seconds a call may take
    std::unique_ptr<MockService> service;
    std::unique_ptr<SleepInhibitor> inhibitor;
    if (which == "portal") {
        service = startPortal(slowSeconds);
        inhibitor = std::make_unique<PortalInhibitor>(sessionBus());
    } else if (which == "gnome") {
        service = startGnomeSession(slowSeconds);
        inhibitor = std::make_unique<GnomeSessionInhibitor>(sessionBus());
    } else if (which == "pm") {
        service = startPowerManagement(slowSeconds);
        inhibitor = std::make_unique<PowerManagementInhibitor>(sessionBus());
    } else {
        // logind's own way of granting, only slow.
        service = startLogind();
        service->addMethod("Inhibit", "ssss", "h", logindInhibit(slowSeconds));
        inhibitor = std::make_unique<LogindInhibitor>(systemBus());
    }

    EXPECT_EQ(answerTo(*inhibitor, "tamb: a"), nullptr);

    if (which == "portal") {
        const QString request = "/org/freedesktop/portal/desktop/request/1_1/tamb1";
        EXPECT_TRUE(waitUntil([&] { return portalJournal(*service).size() == 2; }));
        EXPECT_THAT(portalJournal(*service), ElementsAre("inhibit 4 tamb: a " + request, "close " + request));
    } else if (which == "logind") {
        // The dropped reply takes the descriptor with it, which ends the inhibitor.
        EXPECT_TRUE(waitUntil([&] { return !service->methodCalls("Inhibit").isEmpty(); }));
        EXPECT_TRUE(waitUntil([&] { return logindInhibitors(*service).empty(); }));
    } else {
        const QString release = which == "gnome" ? "Uninhibit" : "UnInhibit";
        const uint cookie = which == "gnome" ? 1u : 101u;
        EXPECT_TRUE(waitUntil([&] { return !service->methodCalls(release).isEmpty(); }));
        EXPECT_EQ(service->methodCalls(release), QList<QVariantList>{{cookie}});
    }
}

INSTANTIATE_TEST_SUITE_P(Services, LateGrant, ::testing::Values("portal", "gnome", "pm", "logind"),
                         [](const auto &info) { return std::string(info.param); });

// The system bus restarts (its daemon and logind with it): the hold is told lost when the bus goes,
// and taken again on a new connection within seconds of the bus and logind coming back.
TEST(InhibitorOnTheBus, ARestartedSystemBusIsConnectedToAgainAndTheHoldRetaken)
{
    RestartingSystemBus system;
    system.start();
    auto bus = std::make_shared<SystemBus>(system.connect(), system.address());
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(missingBus(), bus);
    SleepAssertion assertion(*inhibitor);
    std::vector<std::string> lost;
    holdAsTheControllerDoes(assertion, "a", lost);
    ASSERT_TRUE(heldOnceAnswered(assertion));
    EXPECT_EQ(system.inhibitors(), (std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: a", "block"}}));

    system.stop();
    EXPECT_TRUE(waitUntil([&] { return !lost.empty(); }));
    EXPECT_TRUE(answered(assertion));
    EXPECT_FALSE(assertion.isHeld());

    system.start();
    EXPECT_TRUE(tamb::test::waitFor([&] { return assertion.isHeld(); }, std::chrono::seconds(10)));
    EXPECT_EQ(system.inhibitors(), (std::vector<LogindEntry>{{"sleep:idle", "tamb", "tamb: a", "block"}}));
    EXPECT_EQ(assertion.refusal(), "");
    EXPECT_THAT(lost, ElementsAre("org.freedesktop.login1"));
    assertion.set(false, "");
}

// The system bus restarts: the lid's logind and the suspend move to the new connection with the
// inhibitor, so that a lid closed afterwards is still seen to put the machine to sleep, and the
// suspend sent then reaches logind.
TEST(SystemBusRestart, TheLidAndTheSuspendAreAskedOnTheNewConnection)
{
    RestartingSystemBus system;
    const auto start = [&] {
        system.start();
        system.mockLogind("AddProperties",
                          {"org.freedesktop.login1.Manager",
                           QVariantMap{{"LidClosed", true},
                                       {"Docked", false},
                                       {"OnExternalPower", false},
                                       {"BlockInhibited", ""},
                                       {"HandleLidSwitch", "suspend"},
                                       {"HandleLidSwitchExternalPower", ""},
                                       {"HandleLidSwitchDocked", "ignore"}}});
    };
    start();
    auto bus = std::make_shared<SystemBus>(system.connect(), system.address());
    bool replaced = false;
    QObject::connect(bus.get(), &SystemBus::replaced, [&] { replaced = true; });
    LinuxRootDomain domain(bus, QStringLiteral(TAMB_FIXTURES "/acpi_lid/open"));
    LinuxSystemSleep sleep(bus);
    const auto closedLidSleeps = [&] {
        bool refreshed = false;
        domain.refreshFlags([&] { refreshed = true; });
        EXPECT_TRUE(waitUntil([&] { return refreshed; }));
        return domain.rootDomainFlag(RootDomain::closedLidSleepsFlag);
    };
    ASSERT_TRUE(closedLidSleeps());
    EXPECT_EQ(system.suspends(), 0);

    system.stop();
    start();
    ASSERT_TRUE(tamb::test::waitFor([&] { return replaced; }, std::chrono::seconds(10)));
    EXPECT_TRUE(closedLidSleeps());
    EXPECT_TRUE(waitUntil([&] { return domain.rootDomainFlag(RootDomain::lidClosedFlag); }));
    sleep.sleepNow();
    EXPECT_TRUE(waitUntil([&] { return system.suspends() == 1; }));
}

// The longest the loop stood still, in milliseconds, while run for `duration`.
qint64 longestStandstill(std::chrono::milliseconds duration)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(20);
    tamb::test::waitFor([] { return false; }, duration);
    return std::max(longest, clock.elapsed() - last);
}

// While the bus is away its socket may be kept open for a daemon that has not started yet (as
// socket activation does): the loop never waits on it. Each connection made is given up once
// another replaces it.
TEST(SystemBusRestart, ASocketNobodyAnswersIsNotWaitedForAndOldConnectionsAreGivenUp)
{
    RestartingSystemBus system;
    system.start();
    auto bus = std::make_shared<SystemBus>(system.connect(), system.address());
    int replaced = 0;
    QObject::connect(bus.get(), &SystemBus::replaced, [&] { ++replaced; });

    system.stop();
    const QString socketPath = system.address().mid(QStringLiteral("unix:path=").size());
    QFile::remove(socketPath);
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.toUtf8().constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    EXPECT_LT(longestStandstill(std::chrono::milliseconds(3500)), 500);
    ::close(silent);
    QFile::remove(socketPath);

    system.start();
    ASSERT_TRUE(tamb::test::waitFor([&] { return replaced == 1; }, std::chrono::seconds(10)));
    const QString first = bus->connection().name();
    system.stop();
    system.start();
    ASSERT_TRUE(tamb::test::waitFor([&] { return replaced == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(bus->connection().isConnected());
    // No longer known by its name: nothing of it is kept.
    EXPECT_EQ(QDBusConnection(first).name(), QString());
}

// The connection tells its own end: the loss is known as the daemon goes, not when the bus is next
// looked at, and only then is the bus looked for until it is back.
TEST(SystemBusRestart, ALostBusIsToldAtOnceAndRetaken)
{
    RestartingSystemBus system{QStringList()};
    system.start();
    auto bus = std::make_shared<SystemBus>(system.connect(), system.address());
    QElapsedTimer clock;
    qint64 lostAfter = -1;
    int replaced = 0;
    QObject::connect(bus.get(), &SystemBus::lost, [&] { lostAfter = clock.elapsed(); });
    QObject::connect(bus.get(), &SystemBus::replaced, [&] { ++replaced; });

    for (int round = 1; round <= 3; ++round) {
        lostAfter = -1;
        system.stop();
        clock.start();
        ASSERT_TRUE(waitUntil([&] { return lostAfter >= 0; }));
        // The end is told within a few milliseconds; a look once a second, begun as the bus was made,
        // would come this soon in about one round of seven, in all three once in some 300 runs.
        EXPECT_LT(lostAfter, 150) << "round " << round;
        system.start();
        EXPECT_TRUE(tamb::test::waitFor([&] { return replaced == round; }, std::chrono::seconds(10)));
    }
}

// Listening to UPower and logind, as is done anew on each connection after a bus restart, asks the bus
// daemon nothing to wait for: a hook on a service's name once waited up to 25 s for its owner.
TEST(SystemBusRestart, ListeningOnANewConnectionWaitsForNoStoppedDaemon)
{
    QDBusConnection bus = freshConnection(Bus::System);
    ASSERT_TRUE(bus.isConnected());
    StoppedDaemon stopped(Bus::System);
    QElapsedTimer clock;
    clock.start();
    LinuxPowerSource power(bus, QStringLiteral(TAMB_FIXTURES "/power_supply/battery-energy"));
    EXPECT_TRUE(power.watch([] {}));
    EXPECT_FALSE(power.readOnAC());
    LinuxRootDomain lid(bus, QStringLiteral(TAMB_FIXTURES "/acpi_lid/closed"));
    EXPECT_TRUE(lid.rootDomainFlag(RootDomain::lidClosedFlag));
    EXPECT_LT(clock.elapsed(), 500);
}

// Without a bus, its socket is looked at ever less often (after 1, 3, 7 s, ...): a machine with no
// system bus is not woken every second for good.
TEST(SystemBusRestart, ALostBusIsLookedForLessAndLessOften)
{
    RestartingSystemBus system{QStringList()};
    system.start();
    auto bus = std::make_shared<SystemBus>(system.connect(), system.address());
    system.stop();
    QElapsedTimer clock;
    clock.start();
    const QString socketPath = system.address().mid(QStringLiteral("unix:path=").size());
    QFile::remove(socketPath);
    // A socket that hangs up on every caller: each look is one connection to it, and finds no bus.
    const int refusing = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.toUtf8().constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(refusing, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(refusing, 8), 0);
    std::vector<qint64> looks;
    EXPECT_TRUE(tamb::test::waitFor(
        [&] {
            for (int caller; (caller = ::accept(refusing, nullptr, nullptr)) >= 0; ::close(caller))
                looks.push_back(clock.elapsed());
            return looks.size() >= 3;
        },
        std::chrono::seconds(20)));
    ::close(refusing);
    QFile::remove(socketPath);
    // Once a second, the third look came after 3 s.
    ASSERT_GE(looks.size(), 3U);
    EXPECT_GT(looks[2], 5000) << "looks after " << looks[0] << ", " << looks[1] << ", " << looks[2] << " ms";
}

TEST(InhibitorOnTheBus, WithoutBusesNothingIsHeld)
{
    std::unique_ptr<SleepInhibitor> inhibitor = makeLinuxSleepInhibitor(missingBus(), missingBus());
    SleepAssertion assertion(*inhibitor);
    assertion.set(true, "a");
    EXPECT_TRUE(answered(assertion));
    EXPECT_FALSE(assertion.isHeld());
}

} // namespace
} // namespace tamb
