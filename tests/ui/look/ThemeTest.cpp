#include "ui/look/Theme.h"
#include "ui/Pixels.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tamb {
namespace {

struct ShortCase {
    double seconds;
    const char *text;
};

TEST(ThemeTest, ShortDurationsCountSecondsMinutesThenHoursAndMinutes)
{
    const ShortCase cases[] = {{-5, "0s"},     {0, "0s"},        {59.9, "59s"},  {60, "1m"},
                               {119, "1m"},    {3599, "59m"},    {3600, "1h00"}, {3660, "1h01"},
                               {5400, "1h30"}, {90000, "25h00"}, {-0.5, "0s"},   {1e30, "2500000000000000h00"}};
    const Date from(1'700'000'000);
    for (const ShortCase &c : cases)
        EXPECT_EQ(Theme::duration(from, from + c.seconds).toStdString(), c.text) << c.seconds;
}

TEST(ThemeTest, ShortDurationOfAnUnorderedOrInvalidSpanIsZero)
{
    EXPECT_EQ(Theme::duration(Date(100), Date(std::nan(""))), QStringLiteral("0s"));
}

struct LongCase {
    std::optional<double> seconds;
    const char *text;
};

TEST(ThemeTest, LongDurationsInMinutesAndHours)
{
    const LongCase cases[] = {{std::nullopt, "∞"}, {0, "0m"},        {59, "0m"},
                              {15 * 60, "15m"},    {59 * 60, "59m"}, {3600, "1h"},
                              {90 * 60, "1h 30m"}, {8 * 3600, "8h"}, {24 * 3600 + 600, "24h 10m"},
                              {-120, "-2m"},       {-30, "0m"},      {3659, "1h"}};
    for (const LongCase &c : cases)
        EXPECT_EQ(Theme::longDuration(c.seconds).toStdString(), c.text) << c.seconds.value_or(-1);
}

// Past a year nobody waits for the end: such a length reads as until stopped, however absurd.
TEST(ThemeTest, LongDurationsPastTheHorizonReadUntilStopped)
{
    const LongCase cases[] = {
        {364 * 86400.0, "8736h"}, {366 * 86400.0, "∞"}, {1e300 * 60, "∞"}, {2501999792983.0 * 3600, "∞"}};
    for (const LongCase &c : cases)
        EXPECT_EQ(Theme::longDuration(c.seconds).toStdString(), c.text) << *c.seconds;
    const Date now(1'700'000'000);
    EXPECT_FALSE(Theme::endsNever(now + 364 * 86400.0, now));
    EXPECT_TRUE(Theme::endsNever(now + 366 * 86400.0, now));
    EXPECT_TRUE(Theme::endsNever(now + 6e301, now));
    EXPECT_TRUE(Theme::endsNever(Date::distantFuture(), Date::distantFuture() - 1));
}

struct LabelCase {
    ProgramState state;
    std::optional<std::string> kind;
    const char *label;
};

TEST(ThemeTest, StateLabels)
{
    const LabelCase cases[] = {
        {ProgramState::idle, std::nullopt, "Idle"},
        {ProgramState::working, std::string("approval"), "Working"},
        {ProgramState::done, std::nullopt, "Done"},
        {ProgramState::blocked, std::string("approval"), "Needs approval"},
        {ProgramState::blocked, std::string(), "Needs "},
        {ProgramState::blocked, std::nullopt, "Needs you"},
        {ProgramState::error, std::string("input"), "Error"},
    };
    for (const LabelCase &c : cases)
        EXPECT_EQ(stateLabel(c.state, c.kind).toStdString(), c.label);
}

// The colour as it shows on the panel: blended over the panel's background and its shade.
QColor onPanel(const QColor &colour)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Theme::panelBackground());
    QPainter painter(&pixel);
    painter.fillRect(pixel.rect(), Theme::panelShade());
    painter.fillRect(pixel.rect(), colour);
    painter.end();
    return pixel.pixelColor(0, 0);
}

// The contrast ratio of the colour against the panel, from 1 (invisible) to 21.
double contrastOnPanel(const QColor &colour)
{
    return test::contrast(onPanel(colour), onPanel(Qt::transparent));
}

TEST(ThemeTest, ColoursReadOnThePanelAndLevelsDim)
{
    // Texts in amber, red and the two upper levels are readable on the dark panel (4.5:1); the
    // tertiary level is a quiet but visible mark; separators and washes are fainter still.
    for (const QColor &text : {Theme::amber(), Theme::red(), Theme::primary(), Theme::secondary()})
        EXPECT_GE(contrastOnPanel(text), 4.5) << text.name(QColor::HexArgb).toStdString();
    EXPECT_GT(contrastOnPanel(Theme::tertiary()), 1.5);
    for (const QColor &quiet : {Theme::hairline(), Theme::wash(), Theme::washHover()}) {
        EXPECT_GT(contrastOnPanel(quiet), 1.05) << quiet.name(QColor::HexArgb).toStdString();
        EXPECT_LT(contrastOnPanel(quiet), contrastOnPanel(Theme::tertiary()));
    }
    EXPECT_GT(contrastOnPanel(Theme::washHover()), contrastOnPanel(Theme::wash())) << "a hovered row stands out";
    // An agent waiting (amber) and one that failed (red) are told apart by hue.
    EXPECT_GE(std::abs(Theme::amber().hslHue() - Theme::red().hslHue()), 25);
    // Dimmer means less important: the levels are white at strictly decreasing opacity.
    EXPECT_GT(Theme::primary().alphaF(), Theme::secondary().alphaF());
    EXPECT_GT(Theme::secondary().alphaF(), Theme::tertiary().alphaF());
    EXPECT_EQ(Theme::tertiary().rgb(), QColor(Qt::white).rgb());
}

TEST(ThemeTest, FontsAreSizedInLogicalPixelsKeepingFractions)
{
    const QFont thirteen = Theme::font(13);
    EXPECT_EQ(thirteen.family(), QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(thirteen).pixelSize(), 13);
    // The font keeps the fraction (Qt 6.4's font matching then renders whole pixels).
    const QFont middle = Theme::font(11.5);
    EXPECT_NEAR(middle.pointSizeF() * 96 / 72, 11.5, 0.01);
    EXPECT_LT(QFontMetricsF(Theme::font(11)).height(), QFontMetricsF(Theme::font(12)).height());
    EXPECT_EQ(Theme::font(11.5, QFont::DemiBold).weight(), QFont::DemiBold);
}

} // namespace
} // namespace tamb
