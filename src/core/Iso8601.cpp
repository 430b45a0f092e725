/*
 * Parses extended ISO 8601 date-times into a Date counted in seconds from 1970-01-01 UTC, using
 * only calendar arithmetic. parseDateTime moves a single position index through the text, and the
 * helpers digits and expect consume fixed-width fields and separators, failing without moving it.
 * Each field is checked against its calendar range, and the optional fraction is read next.
 * zoneOffset must then consume the rest of the text exactly. daysFromCivil turns the date into a
 * day count, to which the time of day is added and the zone offset removed.
 */
#include "Iso8601.h"

namespace tamb::Iso8601 {

namespace {

// Reads exactly `count` ASCII digits at `pos`, advancing it.
std::optional<int> digits(std::string_view text, size_t &pos, size_t count)
{
    // A field cut short by the end of the text fails before any digit is read.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

bool expect(std::string_view text, size_t &pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already lie in 1..12. Traced: February 2024 gives 29, while February 1900
    // gives 28 because 1900 is divisible by 100 but not by 400.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The zone designator up to the end of the text, as seconds east of UTC.
std::optional<int> zoneOffset(std::string_view text, size_t pos)
{
    if (pos >= text.size())
        return std::nullopt;
    if (text[pos] == 'Z')
        return pos + 1 == text.size() ? std::optional<int>(0) : std::nullopt;
    const char sign = text[pos];
    if (sign != '+' && sign != '-')
        return std::nullopt;
    ++pos;
    const auto hours = digits(text, pos, 2);
    if (!hours || *hours > 23)
        return std::nullopt;
    int minutes = 0;
    if (pos < text.size()) {
        // The result of expect is ignored, so the colon is optional. Any text after hh must be
        // exactly two minute digits that end the text, so "+0530" gives 19800 seconds.
        expect(text, pos, ':'); // both +hh:mm and +hhmm
        const auto m = digits(text, pos, 2);
        if (!m || *m > 59 || pos != text.size())
            return std::nullopt;
        minutes = *m;
    }
    const int seconds = *hours * 3600 + minutes * 60;
    return sign == '-' ? -seconds : seconds;
}

} // namespace

int64_t daysFromCivil(int64_t year, int month, int day)
{
    // Counts in 400-year eras starting on 1 March, so the leap day falls at the end of each year.
    year -= month <= 2;
    // Subtracting 399 first makes the division floor for negative years: year -1 gives era -1, not
    // 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Months are counted from March, so 1 March is day 0 and January is day 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Traced for 1970-01-01: year becomes 1969, era 4, dayOfEra 135080, and 4 × 146097 + 135080 =
    // 719468, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

std::optional<Date> parseDateTime(std::string_view text, FractionalSeconds fraction)
{
    size_t pos = 0;
    const auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, '-'))
        return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || *month < 1 || *month > 12 || !expect(text, pos, '-'))
        return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !expect(text, pos, 'T'))
        return std::nullopt;
    const auto hour = digits(text, pos, 2);
    if (!hour || *hour > 23 || !expect(text, pos, ':'))
        return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute || *minute > 59 || !expect(text, pos, ':'))
        return std::nullopt;
    const auto second = digits(text, pos, 2);
    if (!second || *second > 59)
        return std::nullopt;

    double fractionValue = 0;
    // With the fraction forbidden, a '.' reaches zoneOffset and the parse fails.
    if (fraction == FractionalSeconds::required) {
        if (!expect(text, pos, '.'))
            return std::nullopt;
        double scale = 0.1;
        const size_t start = pos;
        // Any number of digits is accepted; ".25" adds 0.25 seconds.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fractionValue += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
    }

    const auto offset = zoneOffset(text, pos);
    if (!offset)
        return std::nullopt;
    const int64_t wholeSeconds =
        daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - *offset;
    return Date(static_cast<double>(wholeSeconds) + fractionValue);
}

} // namespace tamb::Iso8601
