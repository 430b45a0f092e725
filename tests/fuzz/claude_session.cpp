// A Claude session file, and the record made of what it accepts.
#include "FuzzInput.h"
#include "core/ClaudeSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const auto session = tamb::ClaudeSession::parse(tamb::fuzz::text(data, size)))
        (void)session->record(tamb::Date(1'700'000'000));
    return 0;
}
