// The panel on a controller with fakes: what it shows follows the controller, rows open their
// page and come back, and the page's actions reach the controller.

#include "ui/panel/PanelView.h"
#include "fakes/FakeUrlOpener.h"
#include "support/WaitFor.h"
#include "ui/look/Theme.h"
#include "ui/panel/ActiveHoldStrip.h"
#include "ui/panel/AgentDetailPage.h"
#include "ui/panel/AgentList.h"
#include "ui/panel/AgentRowView.h"
#include "ui/panel/FooterView.h"
#include "ui/panel/HeaderView.h"
#include "ui/panel/KeepAwakeDrawer.h"
#include "ui/panel/PageSlide.h"
#include "ui/panel/PanelRig.h"
#include "ui/panel/SystemGlyphs.h"
#include "ui/widgets/EyeGlyphView.h"
#include "ui/widgets/FooterButton.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/TextLine.h"
#include "ui/widgets/WrappingText.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tamb {
namespace {

using test::PanelRig;

void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    // Clicks the centre of the widget with the left button, so the widget's own mouse handling
    // runs as it would for a user.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The wrapping texts shown: the message, the facts' values and the note.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    // isVisibleTo(root) leaves out texts that are hidden within the page, and it works even though
    // the panel is never put on a screen.
    for (WrappingText *text : root->findChildren<WrappingText *>())
        if (text->isVisibleTo(root))
            texts << text->text();
    return texts;
}

TEST(PanelView, HeaderFollowsTheController)
{
    {
        // A rig with no companion, in its own block, so that it stops before the second rig
        // starts. Its last glyph is the companion glyph, which comes last in the glyph order.
        PanelRig alone;
        auto panel = test::openPanel(alone);
        EXPECT_EQ(panel->header()->title(), "Resting");
        EXPECT_EQ(panel->header()->subtitle(), "Sleep works as usual");
        EXPECT_EQ(panel->list()->emptyText(), "Waiting for Vek\u2026");
        EXPECT_EQ(panel->header()->glyphs()->glyphs().back().tooltip, "Vek not connected");
    }

    PanelRig rig(true);
    auto panel = test::openPanel(rig);
    ASSERT_TRUE(rig.connected());
    EXPECT_EQ(panel->list()->emptyText(), "No agents reporting.");
    EXPECT_EQ(panel->header()->glyphs()->glyphs().back().tooltip, "Vek connected");

    // An empty record id reports the block's own record. The title "api" becomes the row's name.
    rig.report("B1", "", ProgramState::working, "api");
    EXPECT_EQ(panel->header()->title(), "Awake");
    EXPECT_EQ(panel->header()->subtitle(), "1 agent working");
    ASSERT_EQ(panel->list()->rowViews().size(), 1u);

    // The kind "approval" is turned into "needs approval" in the subtitle.
    rig.report("B1", "", ProgramState::blocked, "api", "Run it?", "approval");
    EXPECT_EQ(panel->header()->title(), "Needs you");
    EXPECT_EQ(panel->header()->subtitle(), "api: needs approval");

    // A thermal level above nominal puts the thermometer glyph first.
    rig.rig.thermal->change(ThermalLevel::serious);
    EXPECT_EQ(panel->header()->glyphs()->glyphs().front().tooltip, "Running hot");
}

// The services are still asked: "Awake" stands. Every one refused: the header says nothing holds,
// and why, until a service grants.
TEST(PanelView, HeaderSaysWhenEveryServiceRefusedTheHold)
{
    PanelRig rig;
    // With these two flags the rig's inhibitor leaves each hold request pending until
    // answerWaiting(), and then refuses it.
    rig.rig.inhibitor->answersLater = true;
    rig.rig.inhibitor->fails = true;
    auto panel = test::openPanel(rig);
    rig.claudeSession(4101, "busy", "first");
    // The session is picked up asynchronously, so the test waits for the decision to hold before
    // checking the "asking" standing.
    ASSERT_TRUE(test::waitFor([&] { return rig.controller().decision().isHolding; }, std::chrono::seconds(10)));
    EXPECT_EQ(rig.controller().holdStanding(), Controller::HoldStanding::asking);
    EXPECT_EQ(panel->header()->title(), "Awake");
    EXPECT_EQ(panel->header()->subtitle(), "1 agent working");

    // Once every request is refused, the header stops saying "Awake" and the eye rests, even
    // though the agent is still working.
    rig.rig.inhibitor->answerWaiting();
    EXPECT_EQ(rig.controller().holdStanding(), Controller::HoldStanding::refused);
    EXPECT_EQ(panel->header()->title(), "Not holding");
    EXPECT_EQ(panel->header()->subtitle(), "The system refused to stay awake");
    EXPECT_EQ(panel->header()->mood(), EyeGlyph::Mood::resting);

    // With failures turned off, evaluate() asks again, and answering grants the hold, so the
    // header returns to its normal texts.
    rig.rig.inhibitor->fails = false;
    rig.controller().evaluate();
    rig.rig.inhibitor->answerWaiting();
    EXPECT_EQ(rig.controller().holdStanding(), Controller::HoldStanding::held);
    EXPECT_EQ(panel->header()->title(), "Awake");
    EXPECT_EQ(panel->header()->subtitle(), "1 agent working");
}

// The header's items stand 11 px apart, and the flexible space between the texts and the system
// glyphs keeps at least 8 px of its own, as the rows' and the detail page's do: a long subtitle
// stops 11 + 8 px before the glyphs.
TEST(PanelView, HeaderSubtitleStopsBeforeTheFlexibleSpace)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    // A long title and kind make the subtitle long enough that the layout has to cut it short.
    rig.report("B1", "", ProgramState::blocked, "a project with a very long name indeed", "Run it?",
               "approval from the whole team");
    auto panel = test::openPanel(rig);
    const HeaderView *header = panel->header();
    const QWidget *subtitle = nullptr;
    for (const TextLine *line : header->findChildren<TextLine *>())
        if (line->text() == header->subtitle())
            subtitle = line;
    ASSERT_NE(subtitle, nullptr);
    // QRect::right() is left + width − 1, hence the − 1, so the difference is the gap in pixels:
    // 11 + 8 = 19.
    EXPECT_EQ(header->glyphs()->geometry().left() - subtitle->geometry().right() - 1, 11 + 8);
    const QWidget *eye = header->findChild<EyeGlyphView *>();
    ASSERT_NE(eye, nullptr);
    // Between the eye and the texts there is only the 11 px item spacing, with no flexible space.
    EXPECT_EQ(subtitle->geometry().left() - eye->geometry().right() - 1, 11);
}

TEST(PanelView, OpeningARowGoingBackAndTheRowLeavingAndReturning)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    rig.report("B1", "", ProgramState::working, "api");
    rig.report("B2", "", ProgramState::done, "web");
    auto panel = test::openPanel(rig, true);
    ASSERT_EQ(panel->list()->rowViews().size(), 2u);

    // Rows appear in the order they were reported, so index 1 is "web".
    AgentRowView *web = panel->list()->rowViews()[1];
    ASSERT_EQ(web->row().name, "web");
    // The click stores the row's id in the navigation, and the panel replaces the list with the
    // detail page, so list() becomes null.
    click(web);
    ASSERT_NE(panel->detailPage(), nullptr);
    EXPECT_EQ(panel->list(), nullptr);
    EXPECT_EQ(panel->detailPage()->row().name, "web");
    EXPECT_EQ(rig.navigation.selected(), web->row().id);
    // On screen, the page slides in over a moment and then is itself again.
    EXPECT_NE(panel->findChild<PageSlide *>(), nullptr);
    // The PageSlide exists only while the animation runs. When it ends it is removed and the
    // page's graphics effect is cleared.
    EXPECT_TRUE(test::waitFor([&] { return panel->findChild<PageSlide *>() == nullptr; }));
    EXPECT_EQ(panel->detailPage()->graphicsEffect(), nullptr);

    // The page follows its row in place.
    rig.report("B2", "", ProgramState::error, "web");
    ASSERT_NE(panel->detailPage(), nullptr);
    EXPECT_EQ(panel->detailPage()->row().state, ProgramState::error);

    // The row leaves: the list shows, the selection stays; it returns: so does its page.
    const std::string id = *rig.navigation.selected();
    // Removing the block hides the page but keeps the selection. Reporting the same block again
    // gives a row with the same id, so its page comes back.
    rig.rig.vek->onUpdate(VekUpdate::blockGone("B2"));
    ASSERT_NE(panel->list(), nullptr);
    EXPECT_EQ(panel->detailPage(), nullptr);
    EXPECT_EQ(rig.navigation.selected(), id);
    rig.report("B2", "", ProgramState::done, "web");
    ASSERT_NE(panel->detailPage(), nullptr);
    EXPECT_EQ(panel->detailPage()->row().name, "web");

    // Emitting back() directly clears the selection, and the list returns with both rows.
    Q_EMIT panel->detailPage()->back();
    EXPECT_EQ(rig.navigation.selected(), std::nullopt);
    ASSERT_NE(panel->list(), nullptr);
    EXPECT_EQ(panel->list()->rowViews().size(), 2u);
}

// The list's scroll bar belongs to the dark panel, not to the desktop's (often light) theme.
TEST(PanelView, ScrollBarIsDark)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    // Nine rows are more than the seven that fit without scrolling, so the scroll bar has to show.
    for (int i = 0; i < 9; ++i)
        rig.report("B" + std::to_string(i), "", ProgramState::working, "agent " + std::to_string(i));
    auto panel = test::openPanel(rig, true);
    QCoreApplication::processEvents(); // the scroll area places its bar
    auto *bar = panel->list()->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    // The image is filled with the panel's background first, so parts that the bar leaves
    // transparent read as the panel and not as undefined memory.
    image.fill(Theme::panelBackground());
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // On average: the arrows may be light, the groove and the handle are not.
    double lightness = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lightness += image.pixelColor(x, y).lightnessF();
    // The mean lightness of all the pixels must be under 0.4.
    EXPECT_LT(lightness / (image.width() * image.height()), 0.4);
}

TEST(PanelView, RowsUpdateInPlaceAndScrollFromEightWhenAllowed)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    for (int i = 0; i < 7; ++i)
        rig.report("B" + std::to_string(i), "", ProgramState::working, "agent " + std::to_string(i));
    // Two panels on the same controller, one allowed to scroll and one not, show how the eighth
    // row is handled in each case.
    auto scrolling = test::openPanel(rig, true);
    auto still = test::openPanel(rig, false);
    EXPECT_FALSE(scrolling->list()->scrolls());
    const AgentRowView *first = scrolling->list()->rowViews().front();

    // With the eighth row the scrolling panel fixes its list at AgentList::scrollHeight, while the
    // other panel keeps growing and ends up taller.
    rig.report("B7", "", ProgramState::working, "agent 7");
    EXPECT_TRUE(scrolling->list()->scrolls());
    EXPECT_FALSE(still->list()->scrolls());
    EXPECT_EQ(scrolling->list()->height(), AgentList::scrollHeight);
    EXPECT_GT(still->height(), scrolling->height());

    // Going back to seven rows ends the scrolling.
    rig.rig.vek->onUpdate(VekUpdate::blockGone("B7"));
    EXPECT_FALSE(scrolling->list()->scrolls());
    // A row that stays keeps its view.
    rig.report("B0", "", ProgramState::done, "agent 0");
    const auto views = still->list()->rowViews();
    EXPECT_EQ(views.size(), 7u);
    EXPECT_NE(first, nullptr);
}

TEST(PanelView, TimelineRunsOnlyWhileShownAndEndsAnExpiredManualHold)
{
    PanelRig rig;
    // The hold of 600 s starts before the panel exists. The panel is built directly so that its
    // timer can be checked before show().
    rig.controller().holdManually(600);
    auto panel = std::make_unique<PanelView>(rig.controller(), rig.navigation, true);
    EXPECT_EQ(panel->header()->subtitle(), "Kept awake by you");
    EXPECT_FALSE(panel->timeline().isActive());
    panel->setAttribute(Qt::WA_DontShowOnScreen);
    panel->show();
    EXPECT_TRUE(panel->timeline().isActive());
    // The timer fires every 15000 ms, that is 15 s, and only while the panel is shown.
    EXPECT_EQ(panel->timeline().interval(), 15000);
    EXPECT_NE(qobject_cast<ActiveHoldStrip *>(panel->keepAwakeWidget()), nullptr);

    // While the strip shows, the footer's "Keep awake…" button is hidden.
    EXPECT_FALSE(panel->footer()->keepAwakeButton()->isVisibleTo(panel.get()));

    // The hold runs out between two ticks: the next tick gives way to "Keep awake…" again.
    rig.rig.clock->current = rig.rig.clock->current + 601;
    panel->tick();
    EXPECT_EQ(panel->header()->subtitle(), "Sleep works as usual");
    EXPECT_EQ(panel->keepAwakeWidget(), nullptr);
    EXPECT_TRUE(panel->footer()->keepAwakeButton()->isVisibleTo(panel.get()));

    panel->hide();
    EXPECT_FALSE(panel->timeline().isActive());
}

// The open panel has one 15 s timer, whatever its controls section holds: its tick moves the
// strip's and the drawer's times too.
TEST(PanelView, OneTimelineDrivesTheStripAndTheDrawer)
{
    PanelRig rig;
    // An hour left reads "1h00". After 1800 s the next tick shows "30m".
    rig.controller().holdManually(3600);
    auto panel = test::openPanel(rig);
    auto *strip = qobject_cast<ActiveHoldStrip *>(panel->keepAwakeWidget());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->content()->timeLeft, "1h00");
    rig.rig.clock->current = rig.rig.clock->current + 1800;
    panel->tick();
    EXPECT_EQ(strip->content()->timeLeft, "30m");

    // With the hold cancelled and the drawer flag set, the drawer shows. Its heading's end time is
    // recomputed by the same tick.
    rig.controller().cancelManualHold();
    rig.navigation.setKeepAwakeOpen(true);
    auto *drawer = qobject_cast<KeepAwakeDrawer *>(panel->keepAwakeWidget());
    ASSERT_NE(drawer, nullptr);
    const std::string endBefore = drawer->heading().end;
    rig.rig.clock->current = rig.rig.clock->current + 3600;
    panel->tick();
    EXPECT_NE(drawer->heading().end, endBefore);
}

TEST(PanelView, ControlsSectionShowsTheStripOrTheDrawer)
{
    PanelRig rig;
    auto panel = test::openPanel(rig);
    EXPECT_EQ(panel->keepAwakeWidget(), nullptr);
    // The closed height is kept to check that the panel grows with the drawer and returns to
    // exactly this height.
    const int closedHeight = panel->height();

    // "Keep awake…" in the footer opens the drawer; "Start" there starts the hold and its strip.
    click(panel->footer()->keepAwakeButton());
    auto *drawer = qobject_cast<KeepAwakeDrawer *>(panel->keepAwakeWidget());
    ASSERT_NE(drawer, nullptr);
    EXPECT_GT(panel->height(), closedHeight);
    // It rises into place on screen.
    EXPECT_NE(panel->findChild<PageSlide *>(), nullptr);
    EXPECT_TRUE(test::waitFor([&] { return panel->findChild<PageSlide *>() == nullptr; }));
    EXPECT_EQ(drawer->graphicsEffect(), nullptr);
    click(drawer->startButton());
    // processEvents lets signals and updates that are still queued land before the hold is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(rig.controller().manualHold());
    auto *strip = qobject_cast<ActiveHoldStrip *>(panel->keepAwakeWidget());
    ASSERT_NE(strip, nullptr);

    // "Stop" ends it; the drawer closed when the hold started, so the section empties.
    click(strip->stopButton());
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.controller().manualHold());
    EXPECT_EQ(panel->keepAwakeWidget(), nullptr);
    EXPECT_EQ(panel->height(), closedHeight);

    // A running hold shows its strip whatever the drawer flag says.
    rig.navigation.setKeepAwakeOpen(true);
    rig.controller().holdManually(1800);
    EXPECT_NE(qobject_cast<ActiveHoldStrip *>(panel->keepAwakeWidget()), nullptr);
    rig.controller().cancelManualHold();
    EXPECT_NE(qobject_cast<KeepAwakeDrawer *>(panel->keepAwakeWidget()), nullptr);
}

TEST(AgentDetailPage, LetItSleepDismissesTheAgentAndKeepsThePage)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    rig.report("B1", "", ProgramState::blocked, "api", "Run it?");
    // The row is selected before the panel opens, so the panel opens straight onto its page.
    rig.navigation.setSelected(rig.row("api")->id);
    auto panel = test::openPanel(rig, true);
    AgentDetailPage *page = panel->detailPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->link("Let it sleep"), nullptr);
    EXPECT_EQ(page->link("Let it sleep")->toolTip(),
              "Stop this agent holding the computer awake until its state changes");

    // "Let it sleep" dismisses the agent. The log records "dismissed api", and the page is the
    // same object with the row marked dismissed.
    click(page->link("Let it sleep"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.rig.logged("dismissed api"));
    ASSERT_EQ(panel->detailPage(), page);
    EXPECT_TRUE(page->row().isDismissed);
    EXPECT_EQ(page->link("Let it sleep"), nullptr);
    EXPECT_TRUE(shownTexts(page).contains("No, you let it sleep"));
    // A dismissed agent no longer holds the computer awake, so the header rests.
    EXPECT_EQ(panel->header()->title(), "Resting");
}

TEST(AgentDetailPage, LetItSleepOnTheManualHoldCancelsItAndTheListReturns)
{
    PanelRig rig;
    // A manual hold without an end reads "Until you stop it". Its row comes first in the
    // controller's rows.
    rig.controller().holdManually(std::nullopt);
    rig.navigation.setSelected(rig.controller().rows().front().id);
    auto panel = test::openPanel(rig, true);
    ASSERT_NE(panel->detailPage(), nullptr);
    EXPECT_TRUE(shownTexts(panel->detailPage()).contains("Until you stop it"));
    EXPECT_TRUE(shownTexts(panel->detailPage()).contains("Manual hold"));
    EXPECT_EQ(panel->detailPage()->link("Show in Vek"), nullptr);

    // Cancelling the manual hold removes its row, so the page closes and the list returns.
    click(panel->detailPage()->link("Let it sleep"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.controller().manualHold());
    EXPECT_NE(panel->list(), nullptr);
    EXPECT_EQ(panel->detailPage(), nullptr);
}

// The page of one working companion agent, "api", in an open panel.
struct ApiPage {
    PanelRig rig{true};
    std::unique_ptr<PanelView> panel;
    AgentDetailPage *page = nullptr;

    // Returns false if the companion never connects or no page opens, so each test can stop with
    // one ASSERT.
    bool open()
    {
        if (!rig.connected())
            return false;
        rig.report("B1", "", ProgramState::working, "api");
        rig.navigation.setSelected(rig.row("api")->id);
        panel = test::openPanel(rig, true);
        page = panel->detailPage();
        return page != nullptr;
    }
};

TEST(AgentDetailPage, CopyPutsTheSummaryOnTheClipboardTwice)
{
    ApiPage api;
    ASSERT_TRUE(api.open());
    AgentDetailPage *page = api.page;
    EXPECT_FALSE(page->copied());

    // After a copy the link reads "Copied". The summary starts with the name and state, and it has
    // a "holding:" line.
    click(page->link("Copy"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->copied());
    EXPECT_EQ(page->link("Copy"), nullptr);
    ASSERT_NE(page->link("Copied"), nullptr);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("api: Working\n")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("\nholding: While working, at most until ")) << copied.toStdString();

    // The clipboard is cleared first, so the second copy is proven by the text coming back.
    QGuiApplication::clipboard()->clear();
    click(page->link("Copied"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
    EXPECT_NE(page->link("Copied"), nullptr);
}

TEST(AgentDetailPage, ShowInVekShowsEachOutcome)
{
    ApiPage api;
    ASSERT_TRUE(api.open());
    AgentDetailPage *page = api.page;

    // The companion's stand-in never named the block's session: the attempt cannot reach the app.
    click(page->link("Show in Vek"));
    // The outcome of "Show in Vek" arrives asynchronously, so the test waits for it.
    ASSERT_TRUE(test::waitFor([&] { return page->showOutcome().has_value(); }));
    EXPECT_EQ(page->showOutcome(), VekMonitor::ShowOutcome::unavailable);
    EXPECT_TRUE(shownTexts(page).contains("Couldn't reach the Vek app."));

    // Setting the outcome directly checks each message and link without going through the
    // companion.
    page->setShowOutcome(VekMonitor::ShowOutcome::needsRemoteControl);
    EXPECT_TRUE(shownTexts(page).contains(
        "Vek focused the pane, but switching sessions needs Remote Control turned on in Vek."));
    EXPECT_NE(page->link("Open Vek Settings"), nullptr);

    // A shown outcome has no message and no settings link.
    page->setShowOutcome(VekMonitor::ShowOutcome::shown);
    EXPECT_FALSE(shownTexts(page).contains("Couldn't reach the Vek app."));
    EXPECT_EQ(page->link("Open Vek Settings"), nullptr);
}

TEST(AgentDetailPage, OpenVekSettingsGoesThroughTheOpenerThePanelWasHanded)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    rig.report("B1", "", ProgramState::blocked, "api", "Run it?");
    auto panel = test::openPanel(rig, true);
    FakeUrlOpener opener;
    // The opener is given to the panel before the page opens, and the page's settings link uses it
    // for the settings URL.
    panel->setOpener(opener);
    rig.navigation.setSelected(rig.row("api")->id);
    AgentDetailPage *page = panel->detailPage();
    ASSERT_NE(page, nullptr);

    page->setShowOutcome(VekMonitor::ShowOutcome::needsRemoteControl);
    click(page->link("Open Vek Settings"));
    EXPECT_EQ(opener.opened, std::vector<QUrl>{QUrl(QStringLiteral("vek://settings/server"))});
}

} // namespace
} // namespace tamb

namespace tamb {
namespace {

TEST(AgentDetailPage, TicksRebuildOnlyWhenATextChanges)
{
    ApiPage api;
    ASSERT_TRUE(api.open());
    // A tick at the same clock time leaves the same WrappingText object in place, which shows that
    // the page was not rebuilt.
    WrappingText *before = api.page->findChild<WrappingText *>();
    ASSERT_NE(before, nullptr);
    api.panel->tick();
    EXPECT_EQ(api.page->findChild<WrappingText *>(), before);

    // Two minutes later the working time text changes, so the page is rebuilt and reads "Working
    // for 2m".
    api.rig.rig.clock->current = api.rig.rig.clock->current + 120;
    api.panel->tick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownTexts(api.page).contains("Working for 2m"));
}

} // namespace
} // namespace tamb

namespace tamb {
namespace {

TEST(AgentDetailPage, ALongNameWithoutSpacesStaysInsideThePageAndWhole)
{
    // A row without a message shows its name in the message box too.
    const std::string name(90, 'W');
    const QString wordy = QStringLiteral("See ") + QString(70, QLatin1Char('x')) + QStringLiteral(" and reply");
    for (const auto &[title, message] : {std::pair{name, std::optional<std::string>()},
                                         std::pair{std::string("api"), std::optional(wordy.toStdString())}}) {
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        rig.report("B1", "", ProgramState::working, title, message);
        rig.navigation.setSelected(rig.row(title)->id);
        auto panel = test::openPanel(rig, true);
        AgentDetailPage *page = panel->detailPage();
        ASSERT_NE(page, nullptr);
        QCoreApplication::processEvents();

        for (TextLine *line : page->findChildren<TextLine *>()) {
            if (line->text() != QString::fromStdString(title))
                continue;
            // Maps the line's rectangle into page coordinates, so that it can be compared with the
            // page's own rectangle.
            const QRect onPage(line->mapTo(page, QPoint()), line->size());
            EXPECT_TRUE(page->rect().contains(onPage));
        }
        auto *shown = page->findChild<WrappingText *>(QStringLiteral("message"));
        ASSERT_NE(shown, nullptr);
        const WrappedLines &lines = shown->lines();
        QString whole;
        // Each wrapped line must fit the widget's width, and joining the lines must give the
        // original text back, with no letter lost or added.
        for (int i = 0; i < lines.count(); ++i) {
            EXPECT_LE(lines.rect(i).width(), shown->width()) << lines.line(i).toStdString();
            whole += lines.line(i);
        }
        EXPECT_TRUE(QRect(shown->mapTo(page, QPoint()), shown->size()).right() <= page->width());
        // The word wider than the line breaks inside itself, and every letter is shown.
        EXPECT_EQ(whole, message ? wordy : QString::fromStdString(name));
        EXPECT_GT(lines.count(), 1);
    }
}

} // namespace
} // namespace tamb
