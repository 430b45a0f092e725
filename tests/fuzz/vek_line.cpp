// The companion watcher's lines: anything the tool (or whatever sits at its path) prints.
#include "FuzzInput.h"
#include "core/VekParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)tamb::VekParser::event(tamb::fuzz::text(data, size));
    return 0;
}
