#include "ui/tray/PanelPlacement.h"

#include <gtest/gtest.h>

namespace tamb {
namespace {

struct PlacementCase {
    const char *name;
    PanelPlacementInput input;
    std::optional<QRectF> frame;
};

class PanelPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PanelPlacementTest, PlacesThePanel)
{
    EXPECT_EQ(panelFrame(GetParam().input), GetParam().frame);
}

const QRectF screen(0, 0, 1512, 945);
const QRectF screenUnderTopBar(0, 25, 1512, 920);
const QSizeF panel(340, 400);

const PlacementCase placementCases[] = {
    // The icon lies inside a 25 px bar: the panel hangs 6 px under the bar, not under the icon.
    {"underTheBarOfTheIcon", {panel, QRectF(600, 0, 22, 24), {}, screenUnderTopBar}, QRectF(600, 31, 340, 400)},
    {"nearTheRightEdgeClamps", {panel, QRectF(1400, 0, 22, 24), {}, screenUnderTopBar}, QRectF(1164, 31, 340, 400)},
    {"atTheRightEdgeItself", {panel, QRectF(1490, 0, 22, 24), {}, screen}, QRectF(1164, 30, 340, 400)},
    {"atTheFarLeft", {panel, QRectF(0, 0, 22, 24), {}, screen}, QRectF(8, 30, 340, 400)},
    {"leftMarginOfAnOffsetArea",
     {panel, QRectF(1920, 0, 22, 24), {}, QRectF(1920, 0, 1280, 800)},
     QRectF(1928, 30, 340, 400)},
    {"narrowAreaLeftMarginWins", {panel, QRectF(100, 0, 22, 24), {}, QRectF(0, 0, 300, 800)}, QRectF(8, 30, 340, 400)},
    {"trayAtTheBottomFlipsAboveTheBar",
     {panel, QRectF(1400, 921, 22, 24), {}, QRectF(0, 0, 1512, 920)},
     QRectF(1164, 514, 340, 400)},
    {"justFitsBelowStaysBelow",
     {panel, QRectF(600, 0, 22, 24), {}, QRectF(0, 0, 1512, 430)},
     QRectF(600, 30, 340, 400)},
    {"noIconGeometryUsesThePointer", {panel, std::nullopt, QPointF(700, 12), screen}, QRectF(692, 26, 340, 400)},
    {"emptyIconGeometryUsesThePointer", {panel, QRectF(), QPointF(700, 12), screen}, QRectF(692, 26, 340, 400)},
    // A StatusNotifierItem host: the pointer stands for the icon, deep inside the bar.
    {"pointerInATopBar", {panel, std::nullopt, QPointF(1200, 18), QRectF(0, 31, 1280, 769)}, QRectF(932, 37, 340, 400)},
    {"pointerInABottomBar",
     {panel, std::nullopt, QPointF(1200, 782), QRectF(0, 0, 1280, 769)},
     QRectF(932, 363, 340, 400)},
    // No room under or over the pointer: as low as fits, 6 px above the area's edge.
    {"pointerMidScreen",
     {QSizeF(340, 525), std::nullopt, QPointF(640, 400), QRectF(0, 0, 1280, 800)},
     QRectF(632, 269, 340, 525)},
    // Taller than the area: cut to it, 6 px from either edge.
    {"tallerThanTheArea",
     {QSizeF(340, 900), std::nullopt, QPointF(1200, 18), QRectF(0, 31, 1280, 769)},
     QRectF(932, 37, 340, 757)},
    {"anchorOnASecondScreen",
     {panel, QRectF(2000, 1050, 22, 24), {}, QRectF(1280, 0, 1920, 1040)},
     QRectF(2000, 634, 340, 400)},
    {"zeroAvailableArea", {panel, QRectF(600, 0, 22, 24), {}, QRectF()}, QRectF(8, 30, 340, 400)},
    {"noHeightNoPlacement", {QSizeF(340, 0), QRectF(600, 0, 22, 24), {}, screen}, std::nullopt},
    {"negativeHeightNoPlacement", {QSizeF(340, -3), QRectF(600, 0, 22, 24), {}, screen}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, PanelPlacementTest, testing::ValuesIn(placementCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct WorkAreaCase {
    const char *name;
    QRectF available;
    std::optional<QRectF> desktopWorkArea;
    QRectF area;
};

class ScreenWorkAreaTest : public testing::TestWithParam<WorkAreaCase> {};

TEST_P(ScreenWorkAreaTest, NarrowsToTheDesktopsWorkArea)
{
    EXPECT_EQ(screenWorkArea(GetParam().available, GetParam().desktopWorkArea), GetParam().area);
}

// Two monitors side by side on one 2560 x 800 screen, a 31 px bar along the top.
const QRectF rightMonitor(1280, 0, 1280, 800);
const QRectF underTheBar(0, 31, 2560, 769);

const WorkAreaCase workAreaCases[] = {
    // A monitor Qt still reports whole takes the bar's space off.
    {"wholeMonitorLosesTheTopBar", rightMonitor, underTheBar, QRectF(1280, 31, 1280, 769)},
    {"wholeMonitorLosesABottomBar", rightMonitor, QRectF(0, 0, 2560, 710), QRectF(1280, 0, 1280, 710)},
    // What Qt already knows stays as it is.
    {"qtAlreadyKnowsTheBar", QRectF(1280, 31, 1280, 769), underTheBar, QRectF(1280, 31, 1280, 769)},
    {"noWorkAreaPublished", rightMonitor, std::nullopt, rightMonitor},
    {"workAreaOfAnotherScreen", rightMonitor, QRectF(0, 0, 1280, 800), rightMonitor},
    {"emptyWorkArea", rightMonitor, QRectF(), rightMonitor},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenWorkAreaTest, testing::ValuesIn(workAreaCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IconFrameContains, GrowsByTwoWithHalfOpenEdges)
{
    const QRectF icon(100, 0, 22, 24);
    EXPECT_TRUE(iconFrameContains(icon, {98, -2}));
    EXPECT_TRUE(iconFrameContains(icon, {110, 12}));
    EXPECT_TRUE(iconFrameContains(icon, {123.9, 25.9}));
    EXPECT_FALSE(iconFrameContains(icon, {124, 12}));
    EXPECT_FALSE(iconFrameContains(icon, {110, 26}));
    EXPECT_FALSE(iconFrameContains(icon, {97.9, 12}));
}

TEST(PanelLogText, NumbersKeepOneFractionalDigit)
{
    EXPECT_EQ(pointText({512, 12.5}), QStringLiteral("(512.0, 12.5)"));
    EXPECT_EQ(rectText({1164, 30, 340, 400.25}), QStringLiteral("(1164.0, 30.0, 340.0, 400.25)"));
    EXPECT_EQ(rectText({-8, 0.1, 0, 1e21}), QStringLiteral("(-8.0, 0.1, 0.0, 1e+21)"));
}

} // namespace
} // namespace tamb
