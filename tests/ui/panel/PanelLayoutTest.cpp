// The panel's layout as content changes: it refits at once and never squeezes a page, the snapshot
// draws what the live panel shows, hover follows the pointer across navigation, and extreme values
// keep every control inside the panel.

#include "support/WaitFor.h"
#include "ui/look/Theme.h"
#include "ui/panel/ActiveHoldStrip.h"
#include "ui/panel/AgentDetailPage.h"
#include "ui/panel/AgentList.h"
#include "ui/panel/AgentRowView.h"
#include "ui/panel/KeepAwakeRules.h"
#include "ui/panel/LidRow.h"
#include "ui/panel/PageSlide.h"
#include "ui/panel/PanelRig.h"
#include "ui/panel/PanelView.h"
#include "ui/tools/Snapshot.h"
#include "ui/tray/PanelWarmUp.h"
#include "ui/tray/TambPanel.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/WrappingText.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace tamb {
namespace {

using test::PanelRig;

// Every widget of the page has at least the height its content needs at its width.
void expectNothingSqueezed(QWidget *page)
{
    ASSERT_NE(page, nullptr);
    const auto natural = [](const QWidget *widget) {
        const int wanted =
            widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
        return std::min(wanted, widget->maximumHeight());
    };
    EXPECT_GE(page->height(), natural(page));
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(page) || widget->sizePolicy().verticalPolicy() == QSizePolicy::Ignored)
            continue;
        EXPECT_GE(widget->height(), natural(widget))
            << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " at width "
            << widget->width();
    }
}

struct ContentChange {
    const char *name;
    std::function<void(PanelRig &, AgentDetailPage &)> change;
};

// The note after "Show in Vek", a fact that wraps over many lines, and emoji sequences each change
// the page's height: the panel follows in the same turn, once, and the page keeps its own height.
TEST(PanelLayout, EveryContentChangeRefitsThePanelAtOnce)
{
    const std::string longKind(300, 'k');
    const ContentChange changes[] = {
        {"the note after Show in Vek",
         [](PanelRig &, AgentDetailPage &page) { page.setShowOutcome(VekMonitor::ShowOutcome::needsRemoteControl); }},
        {"a fact wrapping over many lines",
         [&](PanelRig &rig, AgentDetailPage &) {
             rig.report("B1", "", ProgramState::blocked, "api", "Run it?",
                        longKind.substr(0, 40) + " " + longKind + " " + longKind);
         }},
        {"emoji sequences",
         [](PanelRig &rig, AgentDetailPage &) {
             QString message;
             for (int i = 0; i < 30; ++i)
                 message += QStringLiteral("👩‍💻 👨‍👩‍👧‍👦 🏳️‍🌈 ");
             rig.report("B1", "", ProgramState::working, "api", message.toStdString());
         }},
    };
    for (const ContentChange &c : changes) {
        SCOPED_TRACE(c.name);
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        rig.report("B1", "", ProgramState::working, "api", "Reading");
        rig.navigation.setSelected(rig.row("api")->id);
        auto panel = test::openPanel(rig, true);
        ASSERT_TRUE(test::waitFor([&] { return panel->findChild<PageSlide *>() == nullptr; }));
        QCoreApplication::processEvents();
        QSignalSpy fits(panel.get(), &PanelView::heightChanged);
        const int before = panel->height();

        c.change(rig, *panel->detailPage());
        // No event processed yet: the panel and the page are already at their new heights.
        const int now = panel->height();
        EXPECT_NE(now, before);
        EXPECT_EQ(fits.size(), 1);
        expectNothingSqueezed(panel->detailPage());

        test::processEventsFor(std::chrono::milliseconds(50));
        EXPECT_EQ(panel->height(), now);
        EXPECT_EQ(fits.size(), 1);
        expectNothingSqueezed(panel->detailPage());
    }
}

// A page with a long message: the live panel, laid out as shown, at two pixels per pixel.
QImage livePanelImage(PanelRig &rig)
{
    auto panel = test::openPanel(rig, false);
    test::processEventsFor(std::chrono::milliseconds(50));
    QImage image(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::panelBackground());
    panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(PanelLayout, SnapshotOfAPageIsTheLivePanelAndALongMessageEndsInAnEllipsis)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    std::string message;
    for (int i = 0; i < 40; ++i)
        message += "The migration rewrites the orders table in place. ";
    rig.report("B1", "", ProgramState::blocked, "deploy", message, "approval");
    rig.report("B2", "", ProgramState::working, "api", "Short and whole.");

    rig.navigation.setSelected(rig.row("deploy")->id);
    const QImage snapshot = renderPanelImage(rig.controller(), rig.navigation);
    snapshot.save(test::uiImagePath(QStringLiteral("09-detail-page-long-message")));
    const QImage live = livePanelImage(rig);
    EXPECT_EQ(snapshot.size(), live.size());
    EXPECT_TRUE(snapshot == live) << "the snapshot differs from the live panel";

    auto panel = test::openPanel(rig, false);
    auto *text = panel->findChild<WrappingText *>(QStringLiteral("message"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->lines().text().endsWith(QStringLiteral("…"))) << text->lines().text().toStdString();
    const double line = QFontMetricsF(text->font()).lineSpacing();
    EXPECT_NEAR(text->height(), 8 * line, line / 2);

    // A message that fits is shown whole.
    rig.navigation.setSelected(rig.row("api")->id);
    auto short_ = test::openPanel(rig, false);
    auto *whole = short_->findChild<WrappingText *>(QStringLiteral("message"));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->lines().text(), QStringLiteral("Short and whole."));
}

void enter(QWidget *widget)
{
    const QPointF local = QRectF(widget->rect()).center();
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QCoreApplication::sendEvent(widget, &event);
}

int litRows(PanelView &panel)
{
    int lit = 0;
    for (AgentRowView *row : panel.list()->rowViews())
        lit += row->hovering() ? 1 : 0;
    return lit;
}

TEST(PanelLayout, HoverFollowsThePointerAcrossNavigation)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    for (const char *name : {"api", "web", "docs"})
        rig.report(std::string("B") + name, "", ProgramState::working, name);
    auto panel = test::openPanel(rig, true);
    ASSERT_EQ(panel->list()->rowViews().size(), 3u);
    std::vector<QPoint> centres;
    for (AgentRowView *row : panel->list()->rowViews())
        centres.push_back(row->mapToGlobal(row->rect().center()));

    // The pointer on the first row, which opens its page.
    QCursor::setPos(centres[0]);
    enter(panel->list()->rowViews()[0]);
    EXPECT_EQ(litRows(*panel), 1);
    QTest::mouseClick(panel->list()->rowViews()[0], Qt::LeftButton);
    ASSERT_NE(panel->detailPage(), nullptr);

    // Meanwhile the pointer moved down to where the second row will be; back on the list, that row
    // is lit and no other.
    QCursor::setPos(centres[1]);
    Q_EMIT panel->detailPage()->back();
    ASSERT_NE(panel->list(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return panel->findChild<PageSlide *>() == nullptr; }));
    EXPECT_TRUE(panel->list()->rowViews()[1]->hovering());
    EXPECT_EQ(litRows(*panel), 1);

    // An entry without the leaving one (a lost event): still one row lit.
    enter(panel->list()->rowViews()[2]);
    EXPECT_TRUE(panel->list()->rowViews()[2]->hovering());
    EXPECT_EQ(litRows(*panel), 1);
}

// A row lit on the way back from a page never had the pointer's entry, so it never hears it
// leave: wherever the pointer goes next, to the lid row, out of the panel or off its window, the
// list goes dark.
TEST(PanelLayout, ARowLitOnTheWayBackGoesDarkWhenThePointerMovesOn)
{
    struct Case {
        const char *name;
        std::function<void(PanelView &)> moveOn;
    };
    const auto moveTo = [](PanelView &panel, QPoint global) {
        QWindow *window = panel.window()->windowHandle();
        QTest::mouseMove(window, window->mapFromGlobal(global));
    };
    const Case cases[] = {
        {"toTheLidRow",
         [&](PanelView &panel) { moveTo(panel, panel.lidRow()->mapToGlobal(panel.lidRow()->rect().center())); }},
        {"outOfThePanel",
         [&](PanelView &panel) {
             moveTo(panel, panel.mapToGlobal(QPoint(PanelView::width + 40, panel.height() / 2)));
         }},
        {"offItsWindow",
         [](PanelView &panel) {
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(panel.window()->windowHandle(), &leave);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        for (const char *name : {"api", "web"})
            rig.report(std::string("B") + name, "", ProgramState::working, name);
        auto panel = test::openPanel(rig, true);
        ASSERT_NE(panel->window()->windowHandle(), nullptr);
        AgentRowView *first = panel->list()->rowViews()[0];
        QCursor::setPos(first->mapToGlobal(first->rect().center()));
        QTest::mouseClick(first, Qt::LeftButton);
        ASSERT_NE(panel->detailPage(), nullptr);
        Q_EMIT panel->detailPage()->back();
        ASSERT_TRUE(test::waitFor([&] { return panel->findChild<PageSlide *>() == nullptr; }));
        ASSERT_EQ(litRows(*panel), 1);

        c.moveOn(*panel);
        EXPECT_EQ(litRows(*panel), 0);
    }
}

// From eight agents the list scrolls under a thin bar laid over the rows' edge: no arrow buttons,
// and the rows as wide as without it.
TEST(PanelLayout, TheListScrollsUnderAThinBarThatLeavesTheRowsTheirWidth)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    for (int i = 0; i < 9; ++i)
        rig.report("B" + std::to_string(i), "", ProgramState::working, "agent " + std::to_string(i));
    auto panel = test::openPanel(rig, true);
    QCoreApplication::processEvents();
    auto *area = panel->list()->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_LE(bar->width(), 8);
    // Over the viewport, not beside it.
    EXPECT_EQ(area->viewport()->width(), area->width());
    for (AgentRowView *row : panel->list()->rowViews())
        EXPECT_EQ(row->width(), PanelView::width - 2 * 6);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());

    // The handle follows the scrolling and a drag on it scrolls.
    const QRect top = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_GE(top.height(), 24);
    QTest::mousePress(bar, Qt::LeftButton, {}, top.center());
    QTest::mouseMove(bar, top.center() + QPoint(0, 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, top.center() + QPoint(0, 40));
    EXPECT_GT(bar->value(), 0);
}

// Once start-up is idle, the first panel is built and drawn once and dropped, and the panel window
// gets its native window, so the first click pays for neither.
TEST(PanelLayout, WarmUpReadiesTheWindowAndLeavesNoWidgetBehind)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    rig.report("B1", "", ProgramState::working, "api", "Reading");
    TambPanel window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // what earlier tests dropped
    const qsizetype widgets = QApplication::allWidgets().size();
    warmUpPanelWhenIdle(rig.controller(), &window);
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));
    ASSERT_TRUE(test::waitFor([&] { return window.testAttribute(Qt::WA_WState_Created); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_FALSE(window.isVisible());
}

// Past a horizon no one can wait for, a hold reads as until stopped, and no text pushes a control
// out of the panel.
TEST(PanelLayout, AnEndlessHoldReadsUntilStoppedAndStopStaysInThePanel)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    rig.controller().holdManually(1e300 * 60);
    renderPanelImage(rig.controller(), rig.navigation).save(test::uiImagePath(QStringLiteral("10-endless-hold")));
    auto panel = test::openPanel(rig, true);
    auto *strip = qobject_cast<ActiveHoldStrip *>(panel->keepAwakeWidget());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->content()->title, "Kept awake until you stop");
    EXPECT_FALSE(strip->content()->timeLeft.has_value());
    const QRect panelRect = panel->rect();
    for (LinkButton *link : strip->findChildren<LinkButton *>()) {
        if (!link->isVisibleTo(panel.get()))
            continue;
        const QRect inPanel(link->mapTo(panel.get(), QPoint()), link->size());
        EXPECT_TRUE(panelRect.contains(inPanel)) << link->text().toStdString();
    }
}

} // namespace
} // namespace tamb
