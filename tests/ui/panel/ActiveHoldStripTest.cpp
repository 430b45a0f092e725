/*
 * Tests ActiveHoldStrip on the started controller that ControllerFixture provides, with the
 * fixture's fake clock moved forward through pass. Each test drives the controller's manual hold,
 * by holdManually or by clicking the strip's own stop and extend buttons. It then reads
 * strip.content() (title, timeLeft, fraction) and the buttons' visibility. Without a hold, content
 * is empty and the strip asks for no space; one test also renders the strip to check its progress
 * bar in pixels.
 */
#include "ui/panel/ActiveHoldStrip.h"

#include "app/TimeText.h"
#include "ui/Pixels.h"
#include "ui/panel/ControllerFixture.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace tamb {
namespace {

// Durations are counted in seconds, so 90 * minute is an hour and a half, shown as "1h30".
constexpr double minute = 60;

class ActiveHoldStripTest : public test::ControllerFixture {
protected:
    // The strip is built with the fixture, before SetUp starts the controller, so it has to follow
    // the controller's later changes to show a hold at all.
    ActiveHoldStrip strip{controller};
};

TEST_F(ActiveHoldStripTest, WithoutAHoldShowsNothing)
{
    EXPECT_FALSE(strip.content());
    EXPECT_EQ(strip.sizeHint(), QSize(0, 0));
}

TEST_F(ActiveHoldStripTest, FollowsAHoldThatStartsAndIsStopped)
{
    controller.holdManually(90 * minute);
    ASSERT_TRUE(strip.content());
    EXPECT_EQ(strip.content()->title, "Kept awake until " + TimeText::shortTime(now() + 90 * minute));
    EXPECT_EQ(strip.content()->timeLeft, "1h30");
    EXPECT_TRUE(strip.extendButton()->isVisibleTo(&strip));
    EXPECT_GT(strip.sizeHint().height(), 9);

    // Stopping through the strip's own button ends the controller's manual hold, and the strip's
    // content goes with it.
    strip.stopButton()->click();
    EXPECT_FALSE(controller.manualHold());
    EXPECT_FALSE(strip.content());
}

TEST_F(ActiveHoldStripTest, ExtendMovesTheEndByHalfAnHour)
{
    controller.holdManually(30 * minute);
    const Date end = controller.manualHold()->until;
    strip.extendButton()->click();
    ASSERT_TRUE(controller.manualHold());
    // Thirty minutes held plus thirty extended leaves an hour from the unchanged clock, shown as
    // "1h00".
    EXPECT_EQ(controller.manualHold()->until, end + 30 * minute);
    EXPECT_EQ(strip.content()->timeLeft, "1h00");
}

TEST_F(ActiveHoldStripTest, OpenEndedHold)
{
    controller.holdManually(std::nullopt);
    ASSERT_TRUE(strip.content());
    EXPECT_EQ(strip.content()->title, "Kept awake until you stop");
    EXPECT_EQ(strip.content()->timeLeft, std::nullopt);
    EXPECT_FALSE(strip.extendButton()->isVisibleTo(&strip));
    EXPECT_TRUE(strip.stopButton()->isVisibleTo(&strip));
    // With no end, there is no time left to show and no end to move, and the bar stays full.
    EXPECT_EQ(strip.content()->fraction, 1);
}

TEST_F(ActiveHoldStripTest, AHoldThatRunsOutGivesWay)
{
    controller.holdManually(minute);
    ASSERT_TRUE(strip.content());
    // One second past a one-minute hold; the strip's content only goes once the controller
    // re-evaluates.
    pass(minute + 1);
    controller.evaluate(); // what the deadline timer does when the hold ends
    EXPECT_FALSE(strip.content());
}

// One minute of ninety left: the bar holds one ninetieth of its width in the primary level.
TEST_F(ActiveHoldStripTest, BarEmptiesAsTheHoldRunsOut)
{
    controller.holdManually(90 * minute);
    pass(89 * minute);
    strip.refresh(); // what the 15 s timeline does
    EXPECT_EQ(strip.content()->timeLeft, "1m");
    // 89 of 90 minutes gone leaves one minute, so the fraction is 1/90.
    EXPECT_DOUBLE_EQ(strip.content()->fraction, 1.0 / 90);

    // At 270 px wide, 1/90 of the width is 3 px of fill, so x = 1 lies in the fill and x = 10 lies
    // in the track on the bottom row.
    strip.resize(270, strip.sizeHint().height());
    const QImage image = test::render(strip);
    const int bar = image.height() - 1;
    EXPECT_GT(image.pixelColor(1, bar).alpha(), 100); // 3 px of fill
    EXPECT_LT(image.pixelColor(10, bar).alpha(), 40); // the track beyond it
    EXPECT_GT(image.pixelColor(10, bar).alpha(), 0);
    EXPECT_EQ(image.pixelColor(10, bar - 3).alpha(), 0); // the 7 px gap above the bar
}

} // namespace
} // namespace tamb
