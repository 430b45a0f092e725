// Writes the panel's lower section (keep-awake drawer or strip, closed-lid row, footer) on the
// panel's dark colour at scale 2, in several states, for people to look at; each picture is checked
// for what its state must show.
#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/panel/ActiveHoldStrip.h"
#include "ui/panel/ControllerFixture.h"
#include "ui/panel/FooterView.h"
#include "ui/panel/KeepAwakeDrawer.h"
#include "ui/panel/LidRow.h"
#include "ui/panel/PanelNavigation.h"

#include "ui/Pixels.h"

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tamb {
namespace {

// The lower part of the panel as the panel stacks it: the controls section padded 16 by 12 with
// 10 between its views, a hairline, and the footer padded 10 by 7.
class LowerSection : public QWidget {
public:
    // Stacks the keep-awake control above the closed-lid row: the strip while a manual hold runs,
    // otherwise the drawer if navigation has it open, otherwise nothing. The footer goes in its
    // own padded layout after a 1 px gap.
    LowerSection(Controller &controller, PanelNavigation &navigation)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *controls = new QVBoxLayout;
        controls->setContentsMargins(16, 12, 16, 12);
        controls->setSpacing(10);
        if (controller.manualHold())
            controls->addWidget(new ActiveHoldStrip(controller));
        else if (navigation.keepAwakeOpen())
            controls->addWidget(new KeepAwakeDrawer(controller, navigation));
        controls->addWidget(new LidRow(controller, navigation));
        column->addLayout(controls);
        // This spacing is item 1 of the column, so the footer layout is item 2, which paintEvent
        // looks up.
        column->addSpacing(1); // the hairline, painted below
        auto *footer = new QVBoxLayout;
        footer->setContentsMargins(10, 7, 10, 7);
        footer->addWidget(new FooterView(controller, navigation));
        column->addLayout(footer);
        setFixedWidth(int(Theme::panelWidth));
        setRendersStatically(this, true);
        // Sizes the fixed-width section to its contents' height before any rendering.
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::panelBackground());
        // The shade is painted over the background, as on the panel itself.
        painter.fillRect(rect(), Theme::panelShade());
        // One pixel above the footer layout is the spacing left for the hairline.
        const int footerTop = layout()->itemAt(2)->geometry().top() - 1;
        painter.fillRect(QRect(0, footerTop, width(), 1), Theme::hairline());
    }
};

// The image has twice the view's size and a device pixel ratio of 2, so render draws in logical
// units at double resolution onto a transparent start.
QImage picture(QWidget &view)
{
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

// Saves the picture as name.png in TAMB_UI_IMAGES_DIR and returns it; a failed save fails the test
// without stopping it.
QImage write(QWidget &view, const QString &name)
{
    const QImage image = picture(view);
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(TAMB_UI_IMAGES_DIR "/") + name + QStringLiteral(".png")));
    return image;
}

// Amber is what asks for the user's attention: here, a closed-lid hold paused by the battery.
bool showsAmber(const QImage &image)
{
    // A single pixel within 3 of amber's hue, by test::sameHue, is enough.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test::sameHue(image.pixelColor(x, y), Theme::amber(), 3))
                return true;
    return false;
}

class ControlsImageTest : public test::ControllerFixture {
protected:
    // Each call builds a fresh section, so it shows the controller and navigation as they are at
    // that moment; look does the same without saving.
    QImage shoot(const QString &name)
    {
        LowerSection section(controller, navigation);
        return write(section, name);
    }
    QImage look()
    {
        LowerSection section(controller, navigation);
        return picture(section);
    }
};

TEST_F(ControlsImageTest, Closed)
{
    EXPECT_FALSE(showsAmber(shoot(QStringLiteral("controls-closed"))));
}

TEST_F(ControlsImageTest, DrawerOpen)
{
    // Captured before the drawer opens, to compare heights.
    const QImage closed = look();
    navigation.setKeepAwakeOpen(true);
    const QImage drawer = shoot(QStringLiteral("controls-drawer"));
    EXPECT_GT(drawer.height(), closed.height()) << "the drawer stands above the closed-lid row";
    // Changing the drawer's stored stop changes only its slider and label, so the picture's size
    // must stay the same.
    rig.defaults->setInt(KeepAwake::manualHoldStopKey, 10);
    const QImage untilStopped = shoot(QStringLiteral("controls-drawer-until-stopped"));
    EXPECT_EQ(untilStopped.size(), drawer.size());
    EXPECT_NE(untilStopped, drawer) << "the slider and its label move to the last stop";
}

TEST_F(ControlsImageTest, HoldRunning)
{
    rig.installRule();
    controller.setLidModeEnabled(true);
    // A 90-minute hold with 30 minutes passed leaves an hour on the strip.
    controller.holdManually(90 * 60);
    pass(30 * 60);
    const QImage hold = shoot(QStringLiteral("controls-hold"));
    controller.holdManually(std::nullopt);
    rig.rootDomain->flags[RootDomain::lidClosedFlag] = true;
    // After switching to an open-ended hold and closing the lid on the fake, the controller
    // re-evaluates so the second picture shows the new state.
    controller.evaluate();
    const QImage untilStopped = shoot(QStringLiteral("controls-hold-until-stopped"));
    EXPECT_EQ(untilStopped.size(), hold.size()) << "the strip stands in the drawer's place in both";
    EXPECT_NE(untilStopped, hold);
    EXPECT_FALSE(showsAmber(hold));
}

TEST_F(ControlsImageTest, FooterMenu)
{
    FooterView footer(controller, navigation);
    QMenu *menu = footer.menu();
    // The menu is laid out on its own and rendered directly, so its picture is exactly twice its
    // size.
    menu->adjustSize();
    const QImage image = write(*menu, QStringLiteral("controls-footer-menu"));
    EXPECT_EQ(image.size(), menu->size() * 2);
    EXPECT_GT(test::inkedPixels(image), 0);
}

TEST_F(ControlsImageTest, LowBattery)
{
    rig.installRule();
    controller.setLidModeEnabled(true);
    controller.holdManually(30 * 60);
    rig.powerSource->onAC = false;
    rig.powerSource->batteryPercent = 12;
    // Off AC at 12%, with the change announced so the controller reacts; the closed-lid hold's
    // pause must show in amber.
    rig.powerSource->notify();
    EXPECT_TRUE(showsAmber(shoot(QStringLiteral("controls-low-battery"))));
}

} // namespace
} // namespace tamb
