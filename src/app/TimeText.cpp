#include "TimeText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tamb::TimeText {

namespace {

QDateTime toDateTime(Date date, const QTimeZone &zone)
{
    // Milliseconds truncated toward the past, so 12:00:00.9 is still 12:00:00.
    const auto ms = static_cast<qint64>(std::floor(date.seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

// Qt's C locale writes its short time with seconds ("HH:mm:ss"), but a short time is hours and
// minutes: drop the seconds field and its separator from whatever the locale writes.
QString withoutSeconds(QString format)
{
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}"));
    return format.remove(seconds);
}

} // namespace

std::string logClock(Date date)
{
    const QTime time = toDateTime(date, QTimeZone::systemTimeZone()).time();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return buf;
}

std::string shortTime(Date date)
{
    const QTime time = toDateTime(date, QTimeZone::systemTimeZone()).time();
    const QLocale locale = QLocale::system();
    return locale.toString(time, withoutSeconds(locale.timeFormat(QLocale::ShortFormat))).toStdString();
}

std::string utcDescription(Date date)
{
    // The state file holds two dates per record and is rebuilt on every pass: plain calendar
    // arithmetic for the years it can meet, Qt's calendar for anything stranger.
    constexpr double firstDay = -62135596800.0; // 0001-01-01
    constexpr double pastLastDay = 253402300800.0; // 10000-01-01
    if (!(date.seconds >= firstDay && date.seconds < pastLastDay)) {
        const QDateTime dt = toDateTime(date, QTimeZone::utc());
        const QDate d = dt.date();
        const QTime t = dt.time();
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", d.year(), d.month(), d.day(),
                      t.hour(), t.minute(), t.second());
        return buf;
    }

    const auto floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); };
    const int64_t seconds = floorDiv(static_cast<int64_t>(std::floor(date.seconds * 1000.0)), 1000);
    const int64_t days = floorDiv(seconds, 86400);
    const int64_t secondOfDay = seconds - days * 86400;

    // Days since the epoch to the proleptic Gregorian calendar, in 400-year eras from 0000-03-01.
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    std::string text = "0000-00-00 00:00:00 +0000";
    const auto put = [&text](size_t end, int64_t value, int width) {
        for (int i = 0; i < width; ++i, value /= 10)
            text[end - static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(3, year, 4);
    put(6, month, 2);
    put(9, day, 2);
    put(12, secondOfDay / 3600, 2);
    put(15, secondOfDay / 60 % 60, 2);
    put(18, secondOfDay % 60, 2);
    return text;
}

std::string escapeControls(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[12];
                std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

} // namespace tamb::TimeText
