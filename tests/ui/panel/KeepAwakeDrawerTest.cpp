/*
 * Tests the keep-awake drawer against a fixture whose power source and defaults store the test
 * sets. The drawer reads the stored stop index from defaults, clamps it to the stops the current
 * power source allows, and shows a heading of duration and end time; its slider writes the index
 * back, Start begins a hold for the shown stop and closes the drawer through navigation, and
 * Cancel only closes it. One test renders the heading to compare the endless mark's ink with the
 * hour's.
 */
#include "ui/panel/KeepAwakeDrawer.h"

#include "app/TimeText.h"
#include "ui/Pixels.h"
#include "ui/panel/ControllerFixture.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/panel/StepSlider.h"
#include "ui/widgets/BaselineRow.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace tamb {
namespace {

class KeepAwakeDrawerTest : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // The drawer is open in navigation from the start, so the Start and Cancel tests can see
        // it close.
        navigation.setKeepAwakeOpen(true);
    }

    void setOnAC(bool onAC)
    {
        // notify passes the change on, which the power-source test relies on to see the drawer
        // re-read its stops.
        rig.powerSource->onAC = onAC;
        rig.powerSource->notify();
    }
    void store(int index) { rig.defaults->setInt(KeepAwake::manualHoldStopKey, index); }
    // -1000 comes back when nothing is stored, so a read tells an absent key from any stored
    // index.
    int stored() const { return rig.defaults->intValue(KeepAwake::manualHoldStopKey, -1000); }

    // The drawer at the panel's inner width, laid out.
    std::unique_ptr<KeepAwakeDrawer> drawer()
    {
        // Each call builds a new drawer, which reads whatever index was stored just before.
        auto view = std::make_unique<KeepAwakeDrawer>(controller, navigation);
        // 316 px wide at the height it asks for; activating the layout places the slider and
        // heading now, not on a later event.
        view->resize(316, view->sizeHint().height());
        view->layout()->activate();
        return view;
    }
};

TEST_F(KeepAwakeDrawerTest, FreshInstallationOffersOneHour)
{
    const auto view = drawer();
    // Index 3 of the 11 stops on mains is the one-hour stop the heading shows.
    EXPECT_EQ(view->shownIndex(), 3);
    EXPECT_EQ(view->slider()->count(), 11);
    EXPECT_EQ(view->heading(), (KeepAwake::DrawerHeading{"1h", "until " + TimeText::shortTime(now() + 3600)}));
    EXPECT_EQ(stored(), -1000) << "reading never writes the default";
}

// "Keep awake for ∞" reads like "Keep awake for 1h", in the packaged family and in the desktop's
// usual one: the mark about as wide, as tall, as inked and as strong as the hour.
TEST_F(KeepAwakeDrawerTest, TheEndlessDurationIsAsLegibleAsAnHour)
{
    const auto durationAlone = [&](int index) {
        store(index);
        const auto view = drawer();
        auto *heading = view->findChild<BaselineRow *>();
        EXPECT_NE(heading, nullptr);
        // The heading's title and end, out of the picture.
        heading->setColour(0, Qt::transparent);
        heading->setColour(3, Qt::transparent);
        return test::render(*heading);
    };
    // The application font is saved and set back after the loop, so the families set here do not
    // reach later tests.
    const QFont pinned = QGuiApplication::font();
    for (const char *family : {"Inter", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        QGuiApplication::setFont(QFont(QString::fromLatin1(family)));
        const QImage endless = durationAlone(10);
        const QImage hour = durationAlone(3);
        ASSERT_GT(test::inkedPixels(hour), 0);
        // Each measure of the endless mark must reach 80% of the hour's, and its strongest ink may
        // be at most 3 alpha levels fainter.
        EXPECT_GE(test::inkBounds(endless).width(), test::inkBounds(hour).width() * 0.8);
        EXPECT_GE(test::inkBounds(endless).height(), test::inkBounds(hour).height() * 0.8);
        EXPECT_GE(test::inkedPixels(endless), test::inkedPixels(hour) * 0.8);
        EXPECT_GE(test::strongestInk(endless).alpha(), test::strongestInk(hour).alpha() - 3);
    }
    QGuiApplication::setFont(pinned);
}

TEST_F(KeepAwakeDrawerTest, PowerSourceChangesOnlyTheClampedReading)
{
    store(10);
    const auto view = drawer();
    EXPECT_EQ(view->shownIndex(), 10);
    EXPECT_EQ(view->heading(), (KeepAwake::DrawerHeading{"\u221e", "until stopped"}));

    // On battery there are 10 stops, so stored index 10 shows as 9, the 8h stop; the stored 10 is
    // kept, so the endless stop returns on mains.
    setOnAC(false);
    EXPECT_EQ(view->slider()->count(), 10);
    EXPECT_EQ(view->shownIndex(), 9);
    EXPECT_EQ(view->heading(), (KeepAwake::DrawerHeading{"8h", "until " + TimeText::shortTime(now() + 8 * 3600)}));
    EXPECT_EQ(stored(), 10);

    setOnAC(true);
    EXPECT_EQ(view->shownIndex(), 10);
    EXPECT_EQ(stored(), 10);
}

TEST_F(KeepAwakeDrawerTest, OutOfRangeStoredValuesClamp)
{
    // -5 reads as index 0, 15m, and 99 as 10 after refresh; neither read rewrites the stored
    // value.
    store(-5);
    auto view = drawer();
    EXPECT_EQ(view->shownIndex(), 0);
    EXPECT_EQ(view->heading().duration, "15m");
    store(99);
    view->refresh();
    EXPECT_EQ(view->shownIndex(), 10);
    EXPECT_EQ(stored(), 99);
}

TEST_F(KeepAwakeDrawerTest, SliderStoresTheChosenPosition)
{
    const auto view = drawer();
    StepSlider *slider = view->slider();
    ASSERT_GT(slider->width(), 200);
    // A press at x 0 snaps to the first position and at the last pixel to the last; each press
    // stores its index at once.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, 8));
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(view->heading().duration, "15m");
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, 8));
    EXPECT_EQ(stored(), 10);
    EXPECT_EQ(view->heading().duration, "\u221e");
}

TEST_F(KeepAwakeDrawerTest, TimelineMovesTheEndText)
{
    const auto view = drawer();
    // After 10 minutes the end text follows the new now, still an hour ahead.
    pass(600);
    view->refresh(); // what the 15 s timeline does
    EXPECT_EQ(view->heading().end, "until " + TimeText::shortTime(now() + 3600));
}

TEST_F(KeepAwakeDrawerTest, StartHoldsForTheShownDurationAndCloses)
{
    store(0);
    const auto view = drawer();
    view->startButton()->click();
    ASSERT_TRUE(controller.manualHold());
    // Stop 0 is 15 minutes, so the hold ends 900 s from now.
    EXPECT_EQ(controller.manualHold()->until, now() + 15 * 60);
    EXPECT_FALSE(navigation.keepAwakeOpen());
}

TEST_F(KeepAwakeDrawerTest, StartUntilStopped)
{
    store(10);
    const auto view = drawer();
    view->startButton()->click();
    ASSERT_TRUE(controller.manualHold());
    // The endless stop holds until Date::distantFuture.
    EXPECT_EQ(controller.manualHold()->until, Date::distantFuture());
}

TEST_F(KeepAwakeDrawerTest, CancelOnlyCloses)
{
    const auto view = drawer();
    view->cancelButton()->click();
    EXPECT_FALSE(controller.manualHold());
    EXPECT_FALSE(navigation.keepAwakeOpen());
}

} // namespace
} // namespace tamb
