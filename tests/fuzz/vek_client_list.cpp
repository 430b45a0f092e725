// The companion tool's JSON answers: its client list and its listings of records, sessions and
// terminal blocks.
#include "FuzzInput.h"
#include "core/VekParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view json = tamb::fuzz::text(data, size);
    (void)tamb::VekParser::appClient(json);
    (void)tamb::VekParser::snapshot(json);
    (void)tamb::VekParser::sessionIDs(json);
    (void)tamb::VekParser::terminalBlockIDs(json);
    return 0;
}
