// The companion tool's version output.
#include "FuzzInput.h"
#include "core/VekParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)tamb::VekParser::versionSummary(tamb::fuzz::text(data, size));
    return 0;
}
