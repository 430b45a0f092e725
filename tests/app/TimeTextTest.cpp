#include "app/TimeText.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace tamb;

TEST(TimeText, UtcDescriptionOfCalendarEdges)
{
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "1970-01-01 00:00:00 +0000"},
        {-1, "1969-12-31 23:59:59 +0000"},
        {-0.5, "1969-12-31 23:59:59 +0000"},
        {1800000000.999, "2027-01-15 08:00:00 +0000"},
        {951782400, "2000-02-29 00:00:00 +0000"},
        {951868799, "2000-02-29 23:59:59 +0000"},
        {1709164800, "2024-02-29 00:00:00 +0000"},
        {Date::distantFuture().seconds, "4001-01-01 00:00:00 +0000"},
        {-62135596800, "0001-01-01 00:00:00 +0000"},
        {253402300799, "9999-12-31 23:59:59 +0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeText::utcDescription(Date(c.seconds)), c.text) << c.seconds;
}

// The calendar arithmetic agrees with Qt's calendar across the years a state file can hold.
TEST(TimeText, UtcDescriptionAgreesWithQtAcrossTheYears)
{
    for (double seconds = -62135596800.0; seconds < 253402300800.0; seconds += 7919.0 * 86400 + 12345.25) {
        const QDateTime expected =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000.0)), QTimeZone::utc());
        const std::string text = expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000")).toStdString();
        ASSERT_EQ(TimeText::utcDescription(Date(seconds)), text) << seconds;
    }
}

TEST(TimeText, ShortTimeIsHoursAndMinutes)
{
    const QDateTime local(QDate(2027, 1, 15), QTime(8, 7, 9), QTimeZone::systemTimeZone());
    const std::string text = TimeText::shortTime(Date(double(local.toSecsSinceEpoch())));
    EXPECT_NE(text.find("07"), std::string::npos) << text;
    EXPECT_EQ(text.find("09"), std::string::npos) << text;
}

// A finite date far past any calendar (a hold of 1e300 minutes) and NaN read as the distant future
// does; converting them used to overflow an integer.
TEST(TimeText, DatesTooFarToPrintReadAsTheDistantFuture)
{
    const std::string distantFuture = TimeText::utcDescription(Date::distantFuture());
    const std::string distantFutureClock = TimeText::logClock(Date::distantFuture());
    for (const double seconds : {1e300 * 60, 6e302, -1e300, 1e19, -1e19, std::nan("")}) {
        EXPECT_EQ(TimeText::utcDescription(Date(seconds)), distantFuture) << seconds;
        EXPECT_EQ(TimeText::logClock(Date(seconds)), distantFutureClock) << seconds;
        EXPECT_EQ(TimeText::shortTime(Date(seconds)), TimeText::shortTime(Date::distantFuture())) << seconds;
    }
    // Far but printable years still print as themselves.
    EXPECT_EQ(TimeText::utcDescription(Date(253402300800.0)), "10000-01-01 00:00:00 +0000");
}

// Each control character of outside text becomes an escape, the C1 controls and the line and
// paragraph separators included; other text, multi-byte or not, passes unchanged.
TEST(TimeText, EscapeControlsEscapesEveryLineBreakingOrTerminalCharacter)
{
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"plain é ✓", "plain é ✓"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[31m\x7f", "\\u{1b}[31m\\u{7f}"},
        {"next\xc2\x85line", "next\\u{85}line"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\u{9b}31m"},
        {"\xc2\x80\xc2\x9f", "\\u{80}\\u{9f}"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u{2028}para\\u{2029}"},
        {"dash\xe2\x80\x94", "dash\xe2\x80\x94"},
        {"cut\xc2", "cut\xc2"},
        {"cut\xe2\x80", "cut\xe2\x80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeText::escapeControls(c.text), c.escaped) << c.text;
}
