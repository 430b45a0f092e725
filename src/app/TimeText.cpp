#include "TimeText.h"

#include "core/Unicode.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tamb::TimeText {

namespace {

// Milliseconds of a date a calendar can hold. Far beyond them (a hold of 1e300 minutes is finite,
// and converting it to an integer would be undefined) and for NaN, none.
std::optional<qint64> calendarMs(Date date)
{
    constexpr double limit = 9.0e18; // within qint64, and QDateTime's years with it
    const double ms = std::floor(date.seconds * 1000.0);
    if (!(ms > -limit && ms < limit))
        return std::nullopt;
    return static_cast<qint64>(ms);
}

// A date too far to print reads as the distant future does, which is what such a date means.
QDateTime toDateTime(Date date, const QTimeZone &zone)
{
    // Milliseconds truncated toward the past, so 12:00:00.9 is still 12:00:00.
    const std::optional<qint64> ms = calendarMs(date);
    const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(ms.value_or(0), zone);
    if (ms && dateTime.isValid())
        return dateTime;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Date::distantFuture().seconds * 1000.0), zone);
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
    constexpr double firstDay = -62135596800.0;    // 0001-01-01
    constexpr double pastLastDay = 253402300800.0; // 10000-01-01
    if (!(date.seconds >= firstDay && date.seconds < pastLastDay)) {
        const QDateTime dt = toDateTime(date, QTimeZone::utc());
        const QDate d = dt.date();
        const QTime t = dt.time();
        char buf[48];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", d.year(), d.month(), d.day(), t.hour(),
                      t.minute(), t.second());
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
    const auto escaped = [](std::string &out, char32_t codePoint) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(codePoint));
        out += buf;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The C1 controls too: NEL ends a line for some readers, CSI starts a terminal escape.
        if (const auto wide = Unicode::wideControlAt(text, i)) {
            escaped(out, wide->scalar);
            i += wide->length - 1;
            continue;
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                escaped(out, c);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

} // namespace tamb::TimeText
