// The panel from the keyboard: Tab and Shift+Tab reach every control the pointer reaches, in
// reading order and round at the ends; Return and Space work each one; the focus shows as a ring
// that stands out from the dark panel.

#include "ui/Pixels.h"
#include "ui/look/Theme.h"
#include "ui/panel/AgentDetailPage.h"
#include "ui/panel/AgentList.h"
#include "ui/panel/AgentRowView.h"
#include "ui/panel/FooterView.h"
#include "ui/panel/KeepAwakeDrawer.h"
#include "ui/panel/LidRow.h"
#include "ui/panel/PageSlide.h"
#include "ui/panel/PanelRig.h"
#include "ui/panel/PanelView.h"
#include "ui/panel/StepSlider.h"
#include "ui/widgets/FocusRing.h"
#include "ui/widgets/FooterButton.h"
#include "ui/widgets/InkSwitch.h"
#include "ui/widgets/LinkButton.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace tamb {
namespace {

using test::PanelRig;

// A key as the panel's window hands it on: to the control with the focus, or to the panel itself.
void press(PanelView &panel, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = panel.window()->focusWidget();
    QTest::keyClick(target ? target : &panel, key, modifiers);
}

// Tabs until `control` has the focus; false when a whole round never reached it.
bool tabTo(PanelView &panel, QWidget *control)
{
    for (int i = 0; i < 30; ++i) {
        if (panel.window()->focusWidget() == control)
            return true;
        press(panel, Qt::Key_Tab);
    }
    return false;
}

struct Walk {
    PanelRig rig{true};
    std::unique_ptr<PanelView> panel;

    explicit Walk(bool lidInstalled = false)
    {
        if (lidInstalled)
            rig.rig.installRule();
        EXPECT_TRUE(rig.connected());
        for (const char *name : {"api", "web"})
            rig.report(std::string("B") + name, "", ProgramState::working, name);
        rig.controller().evaluate();
        // On screen and active, as the open panel is: the focus moves as it does for the user.
        panel = std::make_unique<PanelView>(rig.controller(), rig.navigation, true);
        panel->show();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }

    // Where Tab goes from nowhere, one control at a time, for a whole round.
    std::vector<QWidget *> tabRound(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        std::vector<QWidget *> reached;
        const int controls = int(panel->focusOrder().size());
        for (int i = 0; i <= controls; ++i) {
            press(*panel, Qt::Key_Tab, modifiers);
            reached.push_back(panel->window()->focusWidget());
        }
        return reached;
    }
};

TEST(PanelKeyboard, TabReachesEveryControlInReadingOrderAndGoesRound)
{
    Walk walk;
    PanelView &panel = *walk.panel;
    const std::vector<AgentRowView *> rows = panel.list()->rowViews();
    ASSERT_EQ(rows.size(), 2u);
    FooterView *footer = panel.footer();
    QWidget *lidControl = panel.lidRow()->setupButton();
    const std::vector<QWidget *> expected = {
        rows[0], rows[1], lidControl, footer->keepAwakeButton(), footer->settingsButton(), footer->menuButton(),
        rows[0]};
    EXPECT_EQ(walk.tabRound(), expected);

    // Shift+Tab goes the other way round.
    panel.window()->focusWidget()->clearFocus();
    panel.setFocus();
    const std::vector<QWidget *> back = {
        footer->menuButton(), footer->settingsButton(), footer->keepAwakeButton(), lidControl, rows[1], rows[0],
        footer->menuButton()};
    EXPECT_EQ(walk.tabRound(Qt::ShiftModifier), back);
}

// The drawer, built after everything else, still comes where it shows: between the list and the
// lid row. So does the switch that replaces "Set up".
TEST(PanelKeyboard, TabTakesTheDrawerAndTheSwitchWhereTheyShow)
{
    Walk walk(true);
    PanelView &panel = *walk.panel;
    walk.rig.navigation.setKeepAwakeOpen(true);
    auto *drawer = qobject_cast<KeepAwakeDrawer *>(panel.keepAwakeWidget());
    ASSERT_NE(drawer, nullptr);
    const std::vector<AgentRowView *> rows = panel.list()->rowViews();
    FooterView *footer = panel.footer();
    const QList<QWidget *> expected = {rows[0],
                                       rows[1],
                                       drawer->slider(),
                                       drawer->cancelButton(),
                                       drawer->startButton(),
                                       panel.lidRow()->lidSwitch(),
                                       footer->keepAwakeButton(),
                                       footer->settingsButton(),
                                       footer->menuButton()};
    EXPECT_EQ(panel.focusOrder(), expected);
}

struct KeyCase {
    const char *name;
    Qt::Key key;
    std::function<QWidget *(Walk &)> control;
    std::function<bool(Walk &)> done;
};

TEST(PanelKeyboard, ReturnAndSpaceWorkEveryControl)
{
    const auto row = [](Walk &w) -> QWidget * { return w.panel->list()->rowViews()[0]; };
    const auto onPage = [](Walk &w) { return w.panel->detailPage() != nullptr; };
    const auto keepAwake = [](Walk &w) -> QWidget * { return w.panel->footer()->keepAwakeButton(); };
    const auto drawerOpen = [](Walk &w) { return w.rig.navigation.keepAwakeOpen(); };
    const auto gear = [](Walk &w) -> QWidget * { return w.panel->footer()->settingsButton(); };
    const auto more = [](Walk &w) -> QWidget * { return w.panel->footer()->menuButton(); };
    const auto menuShown = [](Walk &w) {
        const bool shown = w.panel->footer()->menu()->isVisible();
        w.panel->footer()->menu()->hide();
        return shown;
    };
    const auto lidSwitch = [](Walk &w) -> QWidget * { return w.panel->lidRow()->lidSwitch(); };
    const auto lidFlipped = [](Walk &w) { return w.rig.controller().lidModeEnabled(); };
    const KeyCase cases[] = {
        {"returnOnARowOpensItsPage", Qt::Key_Return, row, onPage},
        {"enterOnARowOpensItsPage", Qt::Key_Enter, row, onPage},
        {"spaceOnARowOpensItsPage", Qt::Key_Space, row, onPage},
        {"returnOnKeepAwakeOpensTheDrawer", Qt::Key_Return, keepAwake, drawerOpen},
        {"spaceOnKeepAwakeOpensTheDrawer", Qt::Key_Space, keepAwake, drawerOpen},
        {"returnOnTheGearOpensSettings", Qt::Key_Return, gear, nullptr},
        {"spaceOnTheGearOpensSettings", Qt::Key_Space, gear, nullptr},
        {"returnOnTheEllipsisShowsTheMenu", Qt::Key_Return, more, menuShown},
        {"spaceOnTheEllipsisShowsTheMenu", Qt::Key_Space, more, menuShown},
        {"returnOnTheSwitchFlipsIt", Qt::Key_Return, lidSwitch, lidFlipped},
        {"spaceOnTheSwitchFlipsIt", Qt::Key_Space, lidSwitch, lidFlipped},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Walk walk(true);
        walk.rig.controller().setLidModeEnabled(false);
        walk.panel->lidRow()->refresh();
        int settingsOpened = 0;
        walk.rig.navigation.setOpenSettings([&] { ++settingsOpened; });
        QWidget *control = c.control(walk);
        ASSERT_TRUE(tabTo(*walk.panel, control));
        press(*walk.panel, c.key);
        EXPECT_TRUE(c.done ? c.done(walk) : settingsOpened == 1);
    }
}

// In the drawer Return starts the hold from the slider, with the duration it shows, as "Start"
// does; on the page the back link takes Return too.
TEST(PanelKeyboard, ReturnStartsTheHoldFromTheDrawerAndGoesBackFromAPage)
{
    Walk walk;
    PanelView &panel = *walk.panel;
    walk.rig.navigation.setKeepAwakeOpen(true);
    auto *drawer = qobject_cast<KeepAwakeDrawer *>(panel.keepAwakeWidget());
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(tabTo(panel, drawer->slider()));
    press(panel, Qt::Key_Right);
    press(panel, Qt::Key_Return);
    ASSERT_TRUE(walk.rig.controller().manualHold().has_value());
    const Controller::ManualHoldSpan span = *walk.rig.controller().manualHold();
    EXPECT_DOUBLE_EQ(span.until - span.since, 90 * 60.0); // one step past the hour
    EXPECT_FALSE(walk.rig.navigation.keepAwakeOpen());
    // The strip takes the drawer's place, and the keyboard's focus with it.
    QWidget *strip = panel.keepAwakeWidget();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isAncestorOf(panel.window()->focusWidget()));
    EXPECT_TRUE(panel.focusRing().isVisible());

    walk.rig.navigation.setSelected(panel.list()->rowViews()[0]->row().id);
    ASSERT_NE(panel.detailPage(), nullptr);
    // The page's first control is its back link.
    QWidget *backLink = nullptr;
    for (QWidget *control : panel.focusOrder())
        if (!backLink && panel.detailPage()->isAncestorOf(control))
            backLink = control;
    ASSERT_NE(backLink, nullptr);
    EXPECT_EQ(backLink->metaObject()->className(), std::string("tamb::HoverButton"));
    ASSERT_TRUE(tabTo(panel, backLink));
    press(panel, Qt::Key_Return);
    EXPECT_EQ(panel.detailPage(), nullptr);
    // Back on the list the first row has the focus; Return there opens its page with the focus
    // on the back link, so Return again comes back.
    AgentRowView *first = panel.list()->rowViews()[0];
    EXPECT_EQ(panel.window()->focusWidget(), first);
    press(panel, Qt::Key_Return);
    ASSERT_NE(panel.detailPage(), nullptr);
    EXPECT_EQ(panel.window()->focusWidget()->metaObject()->className(), std::string("tamb::HoverButton"));
    press(panel, Qt::Key_Return);
    EXPECT_NE(panel.list(), nullptr);
}

// The ring shows around the control Tab reached, outside its rectangle, at well over 3:1 against
// the panel; a control the pointer lit keeps its ring just as clear.
TEST(PanelKeyboard, TheFocusShowsAsARingThatStandsOutFromThePanel)
{
    Walk walk;
    PanelView &panel = *walk.panel;
    EXPECT_FALSE(panel.focusRing().isVisible());
    AgentRowView *row = panel.list()->rowViews()[0];
    row->setHovering(true);
    ASSERT_TRUE(tabTo(panel, row));
    ASSERT_TRUE(panel.focusRing().isVisible());
    EXPECT_EQ(panel.focusRing().target(), row);
    const QRect around(row->mapTo(&panel, QPoint(0, 0)), row->size());
    EXPECT_EQ(panel.focusRing().geometry(),
              around.adjusted(-FocusRing::margin, -FocusRing::margin, FocusRing::margin, FocusRing::margin));

    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    // Over the window's own dark fill, as the panel shows.
    image.fill(Theme::panelBackground());
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint top(around.center().x(), around.top() - FocusRing::margin + 1);
    const QColor ring = image.pixelColor(top);
    const QColor panelColour = image.pixelColor(top.x(), around.top() - FocusRing::margin - 2);
    const QColor litRow = image.pixelColor(around.center().x(), around.top() + 2);
    EXPECT_GE(test::contrast(ring, panelColour), 3.0)
        << ring.name().toStdString() << " on " << panelColour.name().toStdString();
    EXPECT_GE(test::contrast(ring, litRow), 3.0) << ring.name().toStdString() << " on " << litRow.name().toStdString();
    image.save(test::uiImagePath(QStringLiteral("panel-keyboard-focus")));

    // Tab on: the ring follows.
    press(panel, Qt::Key_Tab);
    EXPECT_EQ(panel.focusRing().target(), panel.list()->rowViews()[1]);
}

// A page that slides in is a moving picture until it arrives: its control's ring waits for it
// instead of standing where the control will be.
TEST(PanelKeyboard, TheRingWaitsForASlidingPage)
{
    Walk walk;
    PanelView &panel = *walk.panel;
    ASSERT_TRUE(tabTo(panel, panel.list()->rowViews()[0]));
    press(panel, Qt::Key_Return);
    ASSERT_NE(panel.detailPage(), nullptr);
    ASSERT_NE(panel.findChild<PageSlide *>(), nullptr);
    const FocusRing &ring = panel.focusRing();
    ASSERT_TRUE(ring.isVisible());
    const auto drawn = [&] {
        QImage image(ring.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const_cast<FocusRing &>(ring).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return test::inkedPixels(image);
    };
    EXPECT_EQ(drawn(), 0);
    ASSERT_TRUE(test::waitFor([&] { return panel.findChild<PageSlide *>() == nullptr; }));
    EXPECT_GT(drawn(), 20);
}

} // namespace
} // namespace tamb
