// The status item without a tray (the offscreen platform has none): the icon's mood tracking, its
// labels, the panel's state across openings, and the panel cycle on a scheduler the test drives.

#include "ui/tray/StatusItemController.h"
#include "app/Scheduler.h"
#include "fakes/FakeDesktopPorts.h"
#include "fakes/FakeExecutables.h"
#include "ui/panel/PanelRig.h"
#include "ui/tools/PanelCycle.h"
#include "ui/tray/PanelPlacement.h"
#include "ui/tray/TambPanel.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace tamb;
using namespace tamb::test;
using Mood = EyeGlyph::Mood;

namespace {

constexpr auto patience = std::chrono::seconds(30);

std::unique_ptr<StatusItemController> standInItem(Controller &controller)
{
    return std::make_unique<StatusItemController>(
        controller,
        [](Controller &, PanelNavigation &) {
            auto *content = new QLabel(QStringLiteral("stand-in"));
            content->setFixedSize(340, 240);
            return content;
        },
        [](Controller &) { return new QLabel(QStringLiteral("settings")); });
}

std::vector<std::string> linesStartingWith(const Controller &controller, const std::string &prefix)
{
    std::vector<std::string> lines;
    for (const std::string &line : controller.log()) {
        const std::size_t at = line.find(prefix);
        if (at != std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}

TEST(StatusItemMood, TheFirstRunDrawsAndOnlyAChangedMoodRedraws)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    StatusItemController item(rig.controller(), fakeDesktopPorts());
    // Drawn at construction: nothing holds yet.
    EXPECT_EQ(item.shownMood(), Mood::resting);
    EXPECT_EQ(item.trayIcon().toolTip(), "tamb: sleep allowed");
    EXPECT_FALSE(item.trayIcon().icon().isNull());

    QSignalSpy shown(&item, &StatusItemController::iconShown);
    rig.claudeSession(4101, "busy", "first");
    ASSERT_TRUE(waitFor([&] { return shown.count() == 1; }, patience));
    EXPECT_EQ(item.shownMood(), Mood::awake);
    EXPECT_EQ(item.trayIcon().toolTip(), "tamb: keeping awake");

    // New rows, same mood: nothing is drawn.
    rig.claudeSession(4102, "busy", "second");
    ASSERT_TRUE(waitFor([&] { return rig.controller().rows().size() == 2; }, patience));
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(shown.count(), 1);

    rig.report("B1", "", ProgramState::blocked, "api", "Run it?");
    ASSERT_TRUE(waitFor([&] { return shown.count() == 2; }, patience));
    EXPECT_EQ(item.shownMood(), Mood::attention);
    EXPECT_EQ(item.trayIcon().toolTip(), "tamb: keeping awake");
    EXPECT_EQ(shown.at(1).at(0).value<Mood>(), Mood::attention);
}

TEST(StatusItemMood, LabelsPerMood)
{
    EXPECT_EQ(StatusItemController::accessibilityLabel(Mood::resting), "tamb: sleep allowed");
    EXPECT_EQ(StatusItemController::accessibilityLabel(Mood::awake), "tamb: keeping awake");
    EXPECT_EQ(StatusItemController::accessibilityLabel(Mood::attention), "tamb: keeping awake");
    for (const Mood mood : {Mood::resting, Mood::awake, Mood::attention})
        EXPECT_EQ(StatusItemController::accessibilityLabel(mood, true),
                  "tamb: not keeping awake, the system refused; see the event log");
}

// Every service refuses the hold: the eye stays closed and its tooltip says why; a later grant opens
// it.
TEST(StatusItemMood, ARefusedHoldIsShownAsOne)
{
    PanelRig rig;
    rig.rig.inhibitor->fails = true;
    StatusItemController item(rig.controller(), fakeDesktopPorts());
    rig.claudeSession(4101, "busy", "first");
    const QString refused = "tamb: not keeping awake, the system refused; see the event log";
    ASSERT_TRUE(waitFor([&] { return item.trayIcon().toolTip() == refused; }, patience));
    EXPECT_TRUE(rig.controller().decision().isHolding);
    EXPECT_EQ(item.shownMood(), Mood::resting);

    rig.rig.inhibitor->fails = false;
    rig.controller().evaluate();
    ASSERT_TRUE(waitFor([&] { return item.shownMood() == Mood::awake; }, patience));
    EXPECT_EQ(item.trayIcon().toolTip(), "tamb: keeping awake");
}

TEST(StatusItemPanel, WithoutATrayTheEngineSaysSoOnceAndThePanelStillOpens)
{
    PanelRig rig;
    auto item = standInItem(rig.controller());
    const std::string note = "tray: no tray available";
    EXPECT_EQ(linesStartingWith(rig.controller(), note).size(), 1u);
    // In the file at once, not only at the next change of state.
    EXPECT_NE(test::readFile(rig.rig.eventLogFile()).find(note), std::string::npos);
    EXPECT_EQ(item->iconFrame(), std::nullopt);

    item->openPanel();
    EXPECT_TRUE(item->panel().isVisible());
    EXPECT_EQ(item->panel().size(), QSize(340, 240));
    // Without an icon every outside click closes.
    emit item->panel().pressedOutside(QPointF(3, 4));
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_EQ(linesStartingWith(rig.controller(), "panel: outside click"),
              std::vector<std::string>{"panel: outside click at (3.0, 4.0) icon=- closing"});
    EXPECT_EQ(linesStartingWith(rig.controller(), note).size(), 1u);
}

// The click shows the panel on the facts already known; the pass that asks the system afresh (and
// may wait on a slow service) runs right after, and the open panel follows it.
TEST(StatusItemPanel, TheClickShowsThePanelBeforeTheFreshPass)
{
    PanelRig rig;
    auto item = standInItem(rig.controller());
    rig.rig.rootDomain->flags[RootDomain::lidClosedFlag] = true;

    item->openPanel();
    EXPECT_TRUE(item->panel().isVisible());
    EXPECT_FALSE(rig.controller().lidClosed());
    EXPECT_TRUE(waitFor([&] { return rig.controller().lidClosed(); }, patience));
    EXPECT_TRUE(item->panel().isVisible());
}

TEST(StatusItemPanel, EveryOpeningStartsOnTheListWithTheDrawerClosedAndAFreshContent)
{
    PanelRig rig;
    auto item = standInItem(rig.controller());
    item->openPanel();
    QPointer<QWidget> first = item->panelContent();
    item->navigation().setSelected("agent");
    item->navigation().setKeepAwakeOpen(true);
    item->togglePanel();
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_EQ(item->navigation().selected(), std::nullopt);
    EXPECT_FALSE(item->navigation().keepAwakeOpen());
    EXPECT_EQ(item->panelContent(), nullptr);
    // Nothing of the closed panel stays behind.
    ASSERT_TRUE(waitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return first.isNull();
        },
        patience));

    item->togglePanel();
    EXPECT_TRUE(item->panel().isVisible());
    EXPECT_NE(item->panelContent(), nullptr);
    EXPECT_EQ(linesStartingWith(rig.controller(), "panel: icon clicked"),
              (std::vector<std::string>{"panel: icon clicked, closing", "panel: icon clicked, opening"}));
}

// Runs scheduled work in the order of its due times on a clock the test advances.
class SteppedScheduler : public Scheduler {
public:
    void schedule(Duration delay, std::function<void()> action) override
    {
        m_due.emplace(m_now + delay + m_sequence++ * 1e-9, std::move(action));
    }
    // Runs everything due up to `until`, in order.
    void runUntil(Duration until)
    {
        while (!m_due.empty() && m_due.begin()->first <= until) {
            auto next = m_due.extract(m_due.begin());
            // Late when an earlier action kept the event loop busy past this one's deadline.
            m_now = std::max(m_now, next.key());
            next.mapped()();
        }
        m_now = std::max(m_now, until);
    }
    // The running action keeps the event loop busy for that long.
    void stall(Duration length) { m_now += length; }
    bool idle() const { return m_due.empty(); }

private:
    Duration m_now = 0;
    int m_sequence = 0;
    std::map<Duration, std::function<void()>> m_due;
};

TEST(PanelCycle, FiveStepsAndFiveLinesWithFramesAndVisibility)
{
    PanelRig rig;
    auto item = standInItem(rig.controller());
    SteppedScheduler scheduler;
    debugPanelCycle(*item, rig.controller(), scheduler);

    scheduler.runUntil(3.5);
    EXPECT_TRUE(item->panel().isVisible());
    EXPECT_TRUE(linesStartingWith(rig.controller(), "panel open").empty());
    scheduler.runUntil(4.0);
    const std::string frame = rectText(QRectF(item->panel().geometry())).toStdString();
    EXPECT_NE(frame.find(", 340.0, 240.0)"), std::string::npos) << frame;
    // No rows: the detail step leaves the list.
    scheduler.runUntil(5.0);
    EXPECT_EQ(item->navigation().selected(), std::nullopt);
    scheduler.runUntil(20.0);
    EXPECT_TRUE(scheduler.idle());
    EXPECT_TRUE(item->panel().isVisible());
    EXPECT_EQ(linesStartingWith(rig.controller(), "panel "),
              (std::vector<std::string>{"panel open: " + frame + " open=true", "panel detail: " + frame + " open=true",
                                        "panel back: " + frame + " open=true", "panel close: " + frame + " open=false",
                                        "panel reopen: " + frame + " open=true"}));
}

TEST(PanelCycle, AStepHeldUpByABusyEventLoopStillLogsBeforeTheNextStep)
{
    PanelRig rig;
    auto item = standInItem(rig.controller());
    SteppedScheduler scheduler;
    debugPanelCycle(*item, rig.controller(), scheduler);
    // Something else keeps the main thread from 8.9 s to 9.2 s: "close" runs 0.2 s late.
    scheduler.schedule(8.9, [&scheduler] { scheduler.stall(0.3); });
    scheduler.runUntil(20.0);
    const std::vector<std::string> closing = linesStartingWith(rig.controller(), "panel close: ");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_NE(closing.front().find(" open=false"), std::string::npos) << closing.front();
    EXPECT_TRUE(item->panel().isVisible());
}

TEST(PanelCycle, TheDetailStepOpensTheFirstRow)
{
    PanelRig rig;
    rig.claudeSession(4201, "busy", "only");
    ASSERT_TRUE(waitFor([&] { return !rig.controller().rows().empty(); }, patience));
    auto item = standInItem(rig.controller());
    SteppedScheduler scheduler;
    debugPanelCycle(*item, rig.controller(), scheduler);
    scheduler.runUntil(5.5);
    EXPECT_EQ(item->navigation().selected(), rig.controller().rows().front().id);
    scheduler.runUntil(7.5);
    EXPECT_EQ(item->navigation().selected(), std::nullopt);
    // Closing by hand before the close step: its line still says so.
    item->closePanel();
    scheduler.runUntil(10.5);
    EXPECT_EQ(linesStartingWith(rig.controller(), "panel close: ").size(), 1u);
    EXPECT_NE(linesStartingWith(rig.controller(), "panel close: ").front().find("open=false"), std::string::npos);
}

} // namespace
