// The power-settings texts: what `pmset -g` and `systemctl is-enabled sleep.target` print.
#include "FuzzInput.h"
#include "core/PmsetOutput.h"
#include "core/SleepTargetOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text = tamb::fuzz::text(data, size);
    (void)tamb::PmsetOutput::settings(text);
    (void)tamb::PmsetOutput::tokenize(text);
    (void)tamb::SleepTargetOutput::settings(text);
    return 0;
}
