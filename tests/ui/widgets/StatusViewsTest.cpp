/*
 * Tests the status widgets of an agent row: the status line, the status mark with its spinner and
 * progress ring, the time tag and the remote mark. Most tests first call the pure look functions
 * statusText, statusMarkLook, timeTagContent and ProgressRing::fraction, then render the widget
 * with test::render to confirm its pixels. The spinner tests show real windows and wait on paint
 * counts, so they need a display and a running event loop.
 */
#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/widgets/ProgressRing.h"
#include "ui/widgets/RemoteMark.h"
#include "ui/widgets/Spinner.h"
#include "ui/widgets/StatusLine.h"
#include "ui/widgets/StatusMark.h"
#include "ui/widgets/TimeTag.h"

#include "app/TimeText.h"
#include "core/AgentRow.h"

#include "support/WaitFor.h"
#include "ui/Pixels.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace tamb {
namespace {

using Kind = StatusMarkLook::Kind;

// Builds a row with a fixed id and only state, kind and message set. since and holdUntil stay
// unset unless a test assigns them.
AgentRow agent(ProgramState state, std::optional<std::string> kind = std::nullopt,
               std::optional<std::string> message = std::nullopt)
{
    AgentRow row;
    row.id = "vek:1";
    row.state = state;
    row.kind = std::move(kind);
    row.message = std::move(message);
    return row;
}

TEST(StatusLineTest, TextAndColourOfEachState)
{
    // A default QColor is invalid. The cases use it to mean "no coloured label", and the check
    // maps a missing labelColour to it as well.
    const QColor none;
    struct Case {
        const char *name;
        AgentRow row;
        const char *text;
        QColor labelColour; // invalid: no coloured label
    };
    // Blocked text is "Needs" plus the kind, or "you" when the kind is missing. An empty kind is
    // used as it is, which leaves a trailing space. A label and its message are joined by two
    // spaces, and an empty message adds nothing. The red label appears only when an error has a
    // message: a lone Error has no label colour. Outside blocked the kind is ignored.
    const Case cases[] = {
        {"blockedWithKind", agent(ProgramState::blocked, "approval"), "Needs approval", Theme::amber()},
        {"blockedEmptyKind", agent(ProgramState::blocked, ""), "Needs ", Theme::amber()},
        {"blockedNoKind", agent(ProgramState::blocked), "Needs you", Theme::amber()},
        {"blockedEmptyMessage", agent(ProgramState::blocked, std::nullopt, ""), "Needs you", Theme::amber()},
        {"blockedMessage", agent(ProgramState::blocked, "input", "Which file?"), "Needs input  Which file?",
         Theme::amber()},
        {"workingMessage", agent(ProgramState::working, std::nullopt, "Compiling"), "Compiling", none},
        {"errorMessage", agent(ProgramState::error, std::nullopt, "Compiling"), "Error  Compiling", Theme::red()},
        {"errorAlone", agent(ProgramState::error), "Error", none},
        {"doneMessage", agent(ProgramState::done, std::nullopt, "All green"), "All green", none},
        {"idleAlone", agent(ProgramState::idle), "Idle", none},
        {"workingAlone", agent(ProgramState::working, "approval"), "Working", none},
    };
    for (const Case &c : cases) {
        const StatusText status = statusText(c.row);
        EXPECT_EQ(status.text().toStdString(), c.text) << c.name;
        // value_or turns an absent label colour into the invalid QColor, so it compares equal to
        // none.
        EXPECT_EQ(status.labelColour.value_or(QColor()), c.labelColour) << c.name;
    }
}

TEST(StatusLineTest, DrawsTheLabelInItsColourAndTheMessageInTheSecondaryLevel)
{
    StatusLine line;
    line.setRow(agent(ProgramState::error, std::nullopt, "Compiling the whole tree"));
    line.resize(line.sizeHint());
    const QImage image = test::render(line);
    // The leftmost ink is the red label; the rightmost the white message.
    const QRect ink = test::inkBounds(image);
    // The label slice runs from the left edge to 20 pixels past the first ink. The message slice
    // is the last 20 pixels of ink. This way each slice holds ink from only one part.
    const QImage label = image.copy(0, 0, ink.left() + 20, image.height());
    const QImage message = image.copy(ink.right() - 20, 0, 20, image.height());
    EXPECT_TRUE(test::sameHue(test::strongestInk(label), Theme::red(), 8));
    EXPECT_TRUE(test::sameHue(test::strongestInk(message), Qt::white, 8));
    // The message may be no stronger than the secondary opacity scaled to 255, with 2 of slack.
    EXPECT_LE(test::strongestInk(message).alpha(), qRound(255 * Theme::secondaryOpacity) + 2);

    // Too narrow for everything: cut at the tail, still one line.
    const int full = line.sizeHint().width();
    // At half the hint width, the ink must end before the new right edge.
    line.resize(full / 2, line.sizeHint().height());
    EXPECT_LT(test::inkBounds(test::render(line)).right(), full / 2);
}

TEST(StatusMarkTest, LookOfEachStateWhileHoldingAndAfter)
{
    struct Case {
        const char *name;
        ProgramState state;
        bool holding;
        std::optional<int64_t> progress;
        Kind kind;
        const char *symbol;
        QColor colour;
    };
    // Holding marks take their state colour; after the hold, the same marks drop to tertiary.
    // Working without a hold is a tertiary ring even when it has progress. The spinner and the
    // progress ring have no single colour, so they expect the invalid QColor.
    const Case cases[] = {
        {"idle", ProgramState::idle, true, std::nullopt, Kind::ring, "", Theme::tertiary()},
        {"workingQuiet", ProgramState::working, false, 40, Kind::ring, "", Theme::tertiary()},
        {"workingSpinner", ProgramState::working, true, std::nullopt, Kind::spinner, "", QColor()},
        {"workingProgress", ProgramState::working, true, 40, Kind::progressRing, "", QColor()},
        {"doneHolding", ProgramState::done, true, std::nullopt, Kind::symbol, "checkmark", Theme::secondary()},
        {"doneAfter", ProgramState::done, false, std::nullopt, Kind::symbol, "checkmark", Theme::tertiary()},
        {"blockedHolding", ProgramState::blocked, true, std::nullopt, Kind::symbol, "diamond.fill", Theme::amber()},
        {"blockedAfter", ProgramState::blocked, false, std::nullopt, Kind::symbol, "diamond.fill", Theme::tertiary()},
        {"errorHolding", ProgramState::error, true, std::nullopt, Kind::symbol, "xmark", Theme::red()},
        {"errorAfter", ProgramState::error, false, std::nullopt, Kind::symbol, "xmark", Theme::tertiary()},
    };
    for (const Case &c : cases) {
        const StatusMarkLook look = statusMarkLook(c.state, c.holding, c.progress);
        EXPECT_EQ(look.kind, c.kind) << c.name;
        EXPECT_EQ(look.symbol.toStdString(), c.symbol) << c.name;
        EXPECT_EQ(look.colour, c.colour) << c.name;
    }
    // Progress passes through unchanged. The done checkmark and the error cross have different
    // sizes, 9 and 8.5.
    EXPECT_EQ(statusMarkLook(ProgramState::working, true, 40).progress, 40);
    EXPECT_EQ(statusMarkLook(ProgramState::done, true, std::nullopt).weight, QFont::Bold);
    EXPECT_EQ(statusMarkLook(ProgramState::done, true, std::nullopt).symbolSize, 9);
    EXPECT_EQ(statusMarkLook(ProgramState::error, true, std::nullopt).symbolSize, 8.5);
}

TEST(StatusMarkTest, MarksAreDrawnInTheirColours)
{
    struct Case {
        ProgramState state;
        bool holding;
        QColor colour;
    };
    const Case cases[] = {{ProgramState::blocked, true, Theme::amber()},
                          {ProgramState::error, true, Theme::red()},
                          {ProgramState::blocked, false, Qt::white}};
    for (const Case &c : cases) {
        StatusMark mark(c.state, c.holding, std::nullopt);
        // Every mark is a fixed 12 by 12, whatever its state.
        EXPECT_EQ(mark.size(), QSize(12, 12));
        // The strongest ink pixel decides the hue, within 3. The non-holding blocked case is
        // expected to be white.
        EXPECT_TRUE(test::sameHue(test::strongestInk(test::render(mark)), c.colour, 3)) << int(c.state);
    }
    // Not holding, the blocked diamond is only as strong as the tertiary level.
    StatusMark quiet(ProgramState::blocked, false, std::nullopt);
    EXPECT_LE(test::strongestInk(test::render(quiet)).alpha(), qRound(255 * Theme::tertiaryOpacity) + 2);
}

TEST(StatusMarkTest, ProgressRingIsEmptyAtZeroAndFullAtAHundredAndMore)
{
    // The fraction is progress over 100, clamped to 0..1: -20 gives 0, 42 gives 0.42 and 150 gives
    // 1.
    EXPECT_EQ(ProgressRing::fraction(0), 0);
    EXPECT_EQ(ProgressRing::fraction(-20), 0);
    EXPECT_EQ(ProgressRing::fraction(42), 0.42);
    EXPECT_EQ(ProgressRing::fraction(150), 1);

    // Drawn: at 0 only the dim track; at 150 the bright arc all round.
    ProgressRing empty(0), full(150);
    const QColor top = test::render(empty).pixelColor(5, 1);
    EXPECT_LE(top.alpha(), qRound(255 * Theme::tertiaryOpacity) + 2);
    // Points at the top, right, bottom and left of the ring must all have alpha above 150, so the
    // full arc goes all the way round.
    for (const QPoint &point : {QPoint(5, 1), QPoint(8, 5), QPoint(5, 8), QPoint(1, 5)})
        EXPECT_GT(test::render(full).pixelColor(point).alpha(), 150) << point.x() << "," << point.y();
    ProgressRing ring(42);
    EXPECT_EQ(ring.toolTip(), QStringLiteral("42%"));
}

TEST(StatusMarkTest, AHiddenRingJumpsToANewProgress)
{
    // The mark is never shown, so the ring does not glide and shownFraction takes the new value at
    // once.
    StatusMark mark(ProgramState::working, true, 10);
    auto *ring = mark.findChild<ProgressRing *>();
    ASSERT_NE(ring, nullptr);
    mark.setMark(ProgramState::working, true, 60);
    EXPECT_EQ(mark.findChild<ProgressRing *>(), ring); // the same ring, so it can glide when shown
    EXPECT_EQ(ring->shownFraction(), 0.6);
    EXPECT_EQ(ring->toolTip(), QStringLiteral("60%"));
    mark.setMark(ProgramState::done, true, std::nullopt);
    // Leaving the working state removes the ring from the mark's children.
    EXPECT_EQ(mark.findChild<ProgressRing *>(), nullptr);
}

// Paints a flat colour and counts how often it is asked to.
class CountingBackground : public QWidget {
public:
    // Counts the window's paint events, so the test can tell whether spinner frames repaint it.
    int paints = 0;
    QColor colour{90, 20, 30};

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    int paints = 0;
    // Returns false, so the paint event still reaches the widget; the filter only counts it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A frame draws the spinner's own pixels on a copy of what lies beneath: nothing under it is drawn
// again per frame, and the window still shows its own colour around the arc.
TEST(SpinnerTest, FramesRepaintOnlyTheSpinnerOverWhatLiesBeneath)
{
    CountingBackground window;
    window.resize(60, 40);
    auto *mark = new StatusMark(ProgramState::working, true, std::nullopt, &window);
    mark->move(20, 10);
    auto *spinner = mark->findChild<Spinner *>();
    ASSERT_NE(spinner, nullptr);
    PaintCount frames;
    spinner->installEventFilter(&frames);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits for two frames first, so the paints from the first exposure are over before the
    // counting starts.
    ASSERT_TRUE(test::waitFor([&] { return frames.paints >= 2; }));

    const int beneath = window.paints;
    const int before = frames.paints;
    ASSERT_TRUE(test::waitFor([&] { return frames.paints >= before + 4; }));
    // Four more spinner frames must pass without a single new window paint.
    EXPECT_EQ(window.paints, beneath);

    // The spinner's corner lies outside the arc: there the window's own colour shows.
    const auto cornerColour = [&] {
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        // Maps the spinner's top-left corner into the window and scales it by the grab's device
        // pixel ratio, so it lands on the matching grabbed pixel.
        return shown.pixelColor(spinner->mapTo(&window, QPoint(0, 0)) * shown.devicePixelRatio()).rgb();
    };
    EXPECT_EQ(cornerColour(), QColor(90, 20, 30).rgb());

    // What lies beneath changes (a row lit): the frames after it show the new colour.
    window.colour = QColor(20, 60, 90);
    // Only the window is asked to repaint. The spinner's later frames must then carry the new
    // colour at the corner.
    window.update();
    const int now = frames.paints;
    ASSERT_TRUE(test::waitFor([&] { return frames.paints >= now + 3; }));
    EXPECT_EQ(cornerColour(), QColor(20, 60, 90).rgb());
}

TEST(SpinnerTest, AnimatesOnlyWhileVisibleAndStandsStillWhenRenderedStatically)
{
    QWidget window;
    window.resize(40, 40);
    auto *mark = new StatusMark(ProgramState::working, true, std::nullopt, &window);
    auto *spinner = mark->findChild<Spinner *>();
    ASSERT_NE(spinner, nullptr);
    // The spinner does not animate before the window is shown. It starts on show and stops on
    // hide.
    EXPECT_FALSE(spinner->isAnimating());
    window.show();
    EXPECT_TRUE(spinner->isAnimating());
    window.hide();
    EXPECT_FALSE(spinner->isAnimating());

    QWidget still;
    // Static rendering is set on the parent before the mark exists. The spinner made under it then
    // stays still even once shown.
    setRendersStatically(&still, true);
    auto *stillMark = new StatusMark(ProgramState::working, true, std::nullopt, &still);
    still.show();
    auto *stillSpinner = stillMark->findChild<Spinner *>();
    EXPECT_FALSE(stillSpinner->isAnimating());
    // The still arc runs clockwise from three o'clock through 70 % of the circle: the bottom and the
    // left are drawn, the quarter above three o'clock is not.
    const QImage image = test::render(*stillSpinner);
    // (5, 8) lies on the bottom of the arc and (1, 5) on its left. (8, 2) lies in the quarter just
    // above three o'clock, which stays empty.
    EXPECT_GT(image.pixelColor(5, 8).alpha(), 100);
    EXPECT_GT(image.pixelColor(1, 5).alpha(), 100);
    EXPECT_EQ(image.pixelColor(8, 2).alpha(), 0);
    still.hide();
}

TEST(TimeTagTest, WhatTheTagSays)
{
    const Date now(1'800'000'000);
    AgentRow working = agent(ProgramState::working);
    working.since = now - 12 * 60;
    working.holdUntil = now + 600;
    AgentRow quiet = agent(ProgramState::idle);
    AgentRow untilStopped = agent(ProgramState::done);
    untilStopped.holdUntil = Date::distantFuture();
    AgentRow waiting = agent(ProgramState::blocked);
    waiting.holdUntil = now + 90 * 60;

    // A working row with a hold shows the time since it started: 12 minutes gives "12m", with no
    // sleep mark and no tooltip. An idle row without a hold gives an empty tag. A hold until
    // distantFuture gives "∞".
    EXPECT_EQ(timeTagContent(working, now), (TimeTagContent{false, QStringLiteral("12m"), {}}));
    EXPECT_EQ(timeTagContent(quiet, now), TimeTagContent{});
    EXPECT_EQ(timeTagContent(untilStopped, now), (TimeTagContent{false, QStringLiteral("∞"), {}}));
    // A blocked row with 90 minutes left shows the remaining time as "1h30" with the sleep flag.
    // Its tooltip names the end time in the format TimeText::shortTime gives.
    const TimeTagContent sleeps = timeTagContent(waiting, now);
    EXPECT_TRUE(sleeps.sleeps);
    EXPECT_EQ(sleeps.text, QStringLiteral("1h30"));
    EXPECT_EQ(sleeps.toolTip.toStdString(), "Lets the computer sleep at " + TimeText::shortTime(*waiting.holdUntil));
    // The fixed prefix is 27 characters long, so left(27) checks it apart from the time format.
    EXPECT_EQ(sleeps.toolTip.left(27), QStringLiteral("Lets the computer sleep at "));
}

// "∞" reads like the other tags, in the packaged family and in the desktop's usual one: its strokes
// reach the same strength and it is about as tall as their digits, not a faint small glyph.
TEST(TimeTagTest, TheEndlessMarkIsAsLegibleAsTheOtherTags)
{
    const Date now(1'800'000'000);
    AgentRow untilStopped = agent(ProgramState::done);
    untilStopped.holdUntil = Date::distantFuture();
    AgentRow working = agent(ProgramState::working);
    working.since = now - 12 * 60;
    working.holdUntil = now + 600;
    // The application font is saved here and restored at the end, so the family changes do not
    // leak into later tests.
    const QFont pinned = QGuiApplication::font();
    for (const char *family : {"Inter", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        QGuiApplication::setFont(QFont(QString::fromLatin1(family)));
        const auto drawn = [&](const AgentRow &row) {
            TimeTag tag;
            tag.setContent(row, now);
            tag.resize(tag.sizeHint());
            return test::render(tag);
        };
        const QImage endless = drawn(untilStopped);
        const QImage minutes = drawn(working);
        // "∞" must come within 3 alpha of the strongest ink of "12m" and be at least 60 % of its
        // ink height.
        EXPECT_GE(test::strongestInk(endless).alpha(), test::strongestInk(minutes).alpha() - 3);
        EXPECT_GE(test::inkBounds(endless).height(), test::inkBounds(minutes).height() * 0.6);
    }
    QGuiApplication::setFont(pinned);
}

TEST(TimeTagTest, EmptyTagTakesNoRoomAndDigitsKeepTheirWidth)
{
    TimeTag tag;
    AgentRow quiet = agent(ProgramState::idle);
    tag.setContent(quiet, Date(1000));
    // An empty tag's size hint is zero by zero, so a layout gives it no room.
    EXPECT_EQ(tag.sizeHint(), QSize(0, 0));

    // "11m" and "48m" take the same room: the digits have equal advances.
    AgentRow working = agent(ProgramState::working);
    working.holdUntil = Date(100'000);
    working.since = Date(0);
    // Elapsed time is now minus since: 660 s gives "11m" and 2880 s gives "48m". The hold at
    // 100000 is still ahead in both cases.
    tag.setContent(working, Date(11 * 60));
    const int narrowDigits = tag.sizeHint().width();
    tag.setContent(working, Date(48 * 60));
    EXPECT_EQ(tag.sizeHint().width(), narrowDigits);
    // A working tag has no tooltip; only the sleeping case sets one.
    EXPECT_TRUE(tag.toolTip().isEmpty());
}

TEST(RemoteMarkTest, ExplainsItself)
{
    RemoteMark mark;
    EXPECT_EQ(mark.toolTip(),
              QStringLiteral("You're away and remote control is on: holding longer so you can reply from your phone"));
    EXPECT_EQ(mark.name(), QStringLiteral("dot.radiowaves.left.and.right"));
}

} // namespace
} // namespace tamb
