#include "TimeText.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <cstdio>

namespace tamb::TimeText {

namespace {

QDateTime toDateTime(Date date, const QTimeZone &zone)
{
    // Milliseconds truncated toward the past, so 12:00:00.9 is still 12:00:00.
    const auto ms = static_cast<qint64>(std::floor(date.seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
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
    return QLocale::system().toString(time, QLocale::ShortFormat).toStdString();
}

std::string utcDescription(Date date)
{
    const QDateTime dt = toDateTime(date, QTimeZone::utc());
    const QDate d = dt.date();
    const QTime t = dt.time();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return buf;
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
