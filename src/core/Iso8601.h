#pragma once

#include "Date.h"

#include <cstdint>
#include <optional>
#include <string_view>

// ISO 8601 date and time reading in extended form, computed from the calendar alone: no C library
// locale or time-zone state is involved, and UTC is the reading zone.
namespace tamb::Iso8601 {

enum class FractionalSeconds { required, forbidden };

// YYYY-MM-DDThh:mm:ss, then ".f…" (one or more digits) when fractional seconds are required,
// then "Z" or an offset "+hh:mm", "+hhmm" or "+hh" (or with "-"). Anything else, including a field
// out of its calendar range, gives no value.
std::optional<Date> parseDateTime(std::string_view text, FractionalSeconds fraction);

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, int month, int day);

} // namespace tamb::Iso8601
