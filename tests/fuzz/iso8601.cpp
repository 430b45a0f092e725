// ISO 8601 times as the companion's records and the session files carry them.
#include "core/Iso8601.h"
#include "FuzzInput.h"
#include "core/VekParser.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using tamb::Iso8601::FractionalSeconds;
    const std::string_view text = tamb::fuzz::text(data, size);
    // The same text is tried under both fraction rules, so inputs with and without fractional
    // seconds are each parsed. Any date accepted must have finite seconds.
    for (const FractionalSeconds fraction : {FractionalSeconds::required, FractionalSeconds::forbidden}) {
        if (const auto date = tamb::Iso8601::parseDateTime(text, fraction))
            tamb::fuzz::require(std::isfinite(date->seconds), "a date read is finite");
    }
    (void)tamb::VekParser::parseDate(text);
    return 0;
}
