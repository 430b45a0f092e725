/*
 * Checks the small button widgets by sending them synthetic hover and mouse events and then
 * reading back their colours, opacities and size hints. It also renders them with test::render to
 * probe single pixels. Hover is simulated by sending enter and leave events directly, so no window
 * is shown. The switch test also reads the name and the On/Off value through Qt's accessibility
 * interface.
 */
#include "ui/look/Theme.h"
#include "ui/widgets/FooterButton.h"
#include "ui/widgets/InkSwitch.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/SolidButton.h"

#include "ui/Pixels.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tamb {
namespace {

// Sends an enter or leave event straight to the widget without moving a real pointer. The enter
// event's positions sit at (2, 2), which is inside any widget at least that size.
void hover(QWidget &widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// Covers all three content colours: secondary at rest, primary under the pointer and tertiary when
// disabled. The button is enabled again afterwards because Qt ignores clicks on a disabled widget.
TEST(ButtonsTest, LinkButtonBrightensUnderThePointerAndCallsItsAction)
{
    LinkButton button(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(button.contentColour(), Theme::secondary());
    hover(button, true);
    EXPECT_TRUE(button.hovering());
    EXPECT_EQ(button.contentColour(), Theme::primary());
    hover(button, false);
    EXPECT_EQ(button.contentColour(), Theme::secondary());
    button.setEnabled(false);
    EXPECT_EQ(button.contentColour(), Theme::tertiary());
    button.setEnabled(true);

    // The symbol takes room before the title.
    LinkButton plain(QStringLiteral("Copy"));
    // The margin of 4 requires the symbol to add more than a few pixels of width, not just
    // rounding.
    EXPECT_GT(button.sizeHint().width(), plain.sizeHint().width() + 4);

    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // The click lands one pixel inside the bottom-left corner of the hint-sized button, so the
    // edge still has to take the click.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, button.height() - 1));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ButtonsTest, SolidButtonIsAWhiteCapsuleWithBlackTitle)
{
    SolidButton button(QStringLiteral("Start"));
    button.resize(button.sizeHint());
    // These are exact double comparisons, so fillOpacity must return these literals as they are.
    EXPECT_EQ(button.fillOpacity(), 0.88);
    hover(button, true);
    EXPECT_EQ(button.fillOpacity(), 1.0);
    const QImage image = test::render(button);
    // Opaque white at the middle of the left end, where the padding is; the corners are round.
    EXPECT_EQ(image.pixelColor(8, image.height() / 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // The padding: 12 each side of the title, 4 above and below.
    const QFontMetricsF metrics(Theme::font(11.5, QFont::DemiBold));
    // The height is the font's line height plus 4 above and 4 below, rounded up. For example, a
    // line height of 14.3 gives ceil(22.3) = 23.
    EXPECT_EQ(button.sizeHint().height(), int(std::ceil(metrics.height() + 8)));
}

TEST(ButtonsTest, FooterButtonHoverBrightensOnlyTheContent)
{
    FooterButton button(QStringLiteral("eye"), QStringLiteral("Keep awake…"));
    EXPECT_EQ(button.sizeHint().height(), 22);
    button.resize(button.sizeHint());
    EXPECT_EQ(button.contentColour(), Theme::secondary());
    hover(button, true);
    EXPECT_EQ(button.contentColour(), Theme::primary());
    // Hover alone never fills the background: the background alpha stays 0, and the rendered pixel
    // at (2, 2) is fully transparent.
    EXPECT_EQ(button.backgroundColour().alpha(), 0);
    EXPECT_EQ(test::render(button).pixelColor(2, 2).alpha(), 0);

    // Active adds the washHover fill and keeps the content primary even after the pointer leaves,
    // so the active state outlasts hover.
    button.setActive(true);
    EXPECT_EQ(button.backgroundColour(), Theme::washHover());
    hover(button, false);
    EXPECT_EQ(button.contentColour(), Theme::primary());
    EXPECT_EQ(button.backgroundColour(), Theme::washHover());
    // Pixel (3, 11) lies inside the 22-pixel-high button. Its alpha has to match the wash to
    // within 0.01.
    EXPECT_NEAR(test::render(button).pixelColor(3, 11).alphaF(), Theme::washHover().alphaF(), 0.01);

    // Without a title only the symbol and the padding.
    FooterButton gear(QStringLiteral("gearshape"));
    EXPECT_LT(gear.sizeHint().width(), 30);
}

TEST(ButtonsTest, SwitchLookOnAndOff)
{
    // The look is a plain value computed from the checked state, so it can be compared without
    // drawing. Between off and on the knob moves 11 pixels to the right, from x 2.5 to 13.5.
    const InkSwitchLook on = inkSwitchLook(true);
    const InkSwitchLook off = inkSwitchLook(false);
    EXPECT_EQ(on.trackOpacity, 0.85);
    EXPECT_EQ(off.trackOpacity, 0.14);
    EXPECT_EQ(on.knobColour, Theme::black(0.85));
    EXPECT_EQ(off.knobColour, Theme::white(0.7));
    EXPECT_EQ(on.knob, QRectF(13.5, 2.5, 10, 10));
    EXPECT_EQ(off.knob, QRectF(2.5, 2.5, 10, 10));
}

TEST(ButtonsTest, SwitchFlipsOnOneClickAndTellsAccessibilityOnOrOff)
{
    InkSwitch lidSwitch;
    // The switch has a fixed 26 by 15 size straight after construction, before any resize.
    EXPECT_EQ(lidSwitch.size(), QSize(26, 15));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&lidSwitch);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Stay awake when closed"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Off"));
    EXPECT_EQ(accessible->childCount(), 0);

    QSignalSpy toggled(&lidSwitch, &QAbstractButton::toggled);
    QTest::mouseClick(&lidSwitch, Qt::LeftButton, {}, QPoint(5, 7));
    EXPECT_TRUE(lidSwitch.isChecked());
    EXPECT_EQ(toggled.count(), 1);
    // The switch was never shown, so its knob jumps straight to 1.0 instead of gliding there.
    EXPECT_EQ(lidSwitch.position(), 1.0); // hidden: no animation
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("On"));

    // Whatever the caller names it, the value stays On / Off.
    lidSwitch.setAccessibleName(QStringLiteral("Something else"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("On"));

    // On: the knob at the trailing end is dark over the bright track.
    const QImage image = test::render(lidSwitch);
    // (18, 7) falls inside the on knob, which spans x 13.5 to 23.5. (5, 7) lies on the track where
    // the off knob would sit.
    EXPECT_LT(image.pixelColor(18, 7).lightness(), 60);
    EXPECT_GT(image.pixelColor(5, 7).lightness(), 150);
}

} // namespace
} // namespace tamb
