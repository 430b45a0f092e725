/*
 * Drives a StepSlider with mouse presses and drags, arrow keys and accessibility actions, and
 * checks which indices it writes and where it draws. Each test builds a SliderRig whose
 * indexWritten handler records the index and feeds it back with setIndex, so later input is
 * compared against the last written index. At width 212 with eleven positions, index i sits at x =
 * 6 + 20·i: the knob centre is 6 at index 0 and 66 at index 3.
 */
#include "ui/panel/StepSlider.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tamb {
namespace {

// A slider as the drawer uses it: every written index is stored and shown again.
struct SliderRig {
    StepSlider slider;
    std::vector<int> written;

    explicit SliderRig(int count, int index, int width = 212)
    {
        slider.setCount(count);
        slider.setIndex(index);
        slider.resize(width, 16);
        // Feeding each write back moves the slider's index. The checks that a later press or move
        // writes nothing depend on this.
        QObject::connect(&slider, &StepSlider::indexWritten, [this](int i) {
            written.push_back(i);
            slider.setIndex(i);
        });
    }
};

TEST(StepSliderTest, PressSnapsToTheNearestTickAndWritesOnlyChanges)
{
    SliderRig rig(11, 5);
    // x = 16 is equally far from tick 0 (x = 6) and tick 1 (x = 26). The tie goes to 1.
    QTest::mousePress(&rig.slider, Qt::LeftButton, {}, QPoint(16, 8)); // halfway between 0 and 1
    EXPECT_EQ(rig.written, std::vector<int>{1});
    QTest::mouseMove(&rig.slider, QPoint(20, 8)); // still nearest to 1: nothing written
    QTest::mouseRelease(&rig.slider, Qt::LeftButton, {}, QPoint(20, 8));
    EXPECT_EQ(rig.written, std::vector<int>{1});

    // Points left of the track clamp to index 0, and points past its right end clamp to 10.
    QTest::mousePress(&rig.slider, Qt::LeftButton, {}, QPoint(-30, 8));
    QTest::mousePress(&rig.slider, Qt::LeftButton, {}, QPoint(211, 8));
    EXPECT_EQ(rig.written, (std::vector<int>{1, 0, 10}));
}

TEST(StepSliderTest, DraggingFollowsThePointer)
{
    SliderRig rig(11, 0);
    QTest::mousePress(&rig.slider, Qt::LeftButton, {}, QPoint(6, 8));
    // Built by hand so the move carries the held left button. The press at x = 6 lands on index 0,
    // which is already current, so only the drag to tick 3 (6 + 3·20) writes.
    QMouseEvent move(QEvent::MouseMove, QPointF(66, 8), QPointF(66, 8), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&rig.slider, &move);
    EXPECT_EQ(rig.written, std::vector<int>{3});
    EXPECT_DOUBLE_EQ(rig.slider.knobCentre(), 66);
}

TEST(StepSliderTest, OnePositionHasNoStep)
{
    // With one position there is no spacing to snap to. Any press writes nothing, and the knob
    // stays at x = 6.
    SliderRig rig(1, 0);
    QTest::mousePress(&rig.slider, Qt::LeftButton, {}, QPoint(150, 8));
    EXPECT_TRUE(rig.written.empty());
    EXPECT_DOUBLE_EQ(rig.slider.knobCentre(), 6);
}

TEST(StepSliderTest, AccessibilityIsOneAdjustableElement)
{
    SliderRig rig(11, 10);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&rig.slider);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Slider);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Keep awake duration"));
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->valueInterface(), nullptr);
    QAccessibleActionInterface *actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);

    // Unlike mouse input, an action writes its clamped result even when it equals the current
    // index: 10 stays 10, and later 0 stays 0.
    actions->doAction(QAccessibleActionInterface::increaseAction()); // at the end: written again
    EXPECT_EQ(rig.written, std::vector<int>{10});
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(rig.written, (std::vector<int>{10, 9}));

    rig.slider.setIndex(0);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(rig.written, (std::vector<int>{10, 9, 0}));
}

TEST(StepSliderTest, ArrowKeysStep)
{
    SliderRig rig(11, 3);
    // Each key writes one step from the index fed back by the rig: 3, then 4, 3, 2.
    QTest::keyClick(&rig.slider, Qt::Key_Right);
    QTest::keyClick(&rig.slider, Qt::Key_Left);
    QTest::keyClick(&rig.slider, Qt::Key_Left);
    EXPECT_EQ(rig.written, (std::vector<int>{4, 3, 2}));
}

// Opaque white knob over the fill up to it; ticks beyond it dim.
TEST(StepSliderTest, KnobSitsOnTheSelectedTick)
{
    SliderRig rig(11, 3);
    QImage image(212, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    rig.slider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // The knob centred at x = 66 spans about 60 to 72. x = 36 lies inside the fill between ticks 1
    // and 2, and x = 96 lies beyond the knob between ticks 4 and 5.
    const QColor knob = image.pixelColor(66, 8);
    EXPECT_GE(knob.red(), 250);
    EXPECT_LT(image.pixelColor(66 + 10, 8).red(), 250); // the knob is 12 px wide
    EXPECT_GT(image.pixelColor(36, 8).red(), 150);      // filled track left of the knob
    EXPECT_LT(image.pixelColor(96, 8).red(), 60);       // bare track right of it, between ticks

    // At y = 5, above the track, only ticks draw. Tick 1 is at x = 26 and tick 7 at x = 146.
    const int tickOn = image.pixelColor(26, 5).red();   // above the track, on tick 1
    const int tickOff = image.pixelColor(146, 5).red(); // tick 7
    EXPECT_GT(tickOn, 2 * tickOff);
    EXPECT_GT(tickOff, 0);
    EXPECT_EQ(image.pixelColor(36, 5).red(), 0); // nothing between ticks above the track
}

} // namespace
} // namespace tamb
