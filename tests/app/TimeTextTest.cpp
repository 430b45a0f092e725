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
