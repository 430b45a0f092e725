// Writes the panel's lower section (keep-awake drawer or strip, closed-lid row, footer) on the
// panel's dark colour at scale 2, in several states, for people to look at.
#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/panel/ActiveHoldStrip.h"
#include "ui/panel/ControllerFixture.h"
#include "ui/panel/FooterView.h"
#include "ui/panel/KeepAwakeDrawer.h"
#include "ui/panel/LidRow.h"
#include "ui/panel/PanelNavigation.h"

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
        column->addSpacing(1); // the hairline, painted below
        auto *footer = new QVBoxLayout;
        footer->setContentsMargins(10, 7, 10, 7);
        footer->addWidget(new FooterView(controller, navigation));
        column->addLayout(footer);
        setFixedWidth(int(Theme::panelWidth));
        setRendersStatically(this, true);
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::panelBackground());
        painter.fillRect(rect(), Theme::panelShade());
        const int footerTop = layout()->itemAt(2)->geometry().top() - 1;
        painter.fillRect(QRect(0, footerTop, width(), 1), Theme::hairline());
    }
};

void write(QWidget &view, const QString &name)
{
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    view.render(&image);
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(TAMB_UI_IMAGES_DIR "/") + name + QStringLiteral(".png")));
}

class ControlsImageTest : public test::ControllerFixture {
protected:
    void shoot(const QString &name)
    {
        LowerSection section(controller, navigation);
        write(section, name);
    }
};

TEST_F(ControlsImageTest, Closed)
{
    shoot(QStringLiteral("controls-closed"));
}

TEST_F(ControlsImageTest, DrawerOpen)
{
    navigation.setKeepAwakeOpen(true);
    shoot(QStringLiteral("controls-drawer"));
    controller.defaults().setInt(KeepAwake::manualHoldStopKey, 10);
    shoot(QStringLiteral("controls-drawer-until-stopped"));
}

TEST_F(ControlsImageTest, HoldRunning)
{
    rig.installRule();
    controller.setLidModeEnabled(true);
    controller.holdManually(90 * 60);
    pass(30 * 60);
    shoot(QStringLiteral("controls-hold"));
    controller.holdManually(std::nullopt);
    rig.rootDomain->flags["AppleClamshellState"] = true;
    controller.evaluate();
    shoot(QStringLiteral("controls-hold-until-stopped"));
}

TEST_F(ControlsImageTest, FooterMenu)
{
    FooterView footer(controller, navigation);
    QMenu *menu = footer.menu();
    menu->adjustSize();
    write(*menu, QStringLiteral("controls-footer-menu"));
}

TEST_F(ControlsImageTest, LowBattery)
{
    rig.installRule();
    controller.setLidModeEnabled(true);
    controller.holdManually(30 * 60);
    rig.powerSource->onAC = false;
    rig.powerSource->batteryPercent = 12;
    rig.powerSource->notify();
    shoot(QStringLiteral("controls-low-battery"));
}

} // namespace
} // namespace tamb
