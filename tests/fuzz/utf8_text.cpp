// UTF-8 repair and the cleaning of display texts: whatever bytes come in, well-formed UTF-8 comes
// out, and a cleaned text holds no control or invisible format character but the joiner.
#include "FuzzInput.h"
#include "core/DisplayText.h"
#include "core/Unicode.h"

#include <string>

using namespace tamb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes = fuzz::text(data, size);

    const std::string repaired = Unicode::repairUtf8(bytes);
    fuzz::require(Unicode::isValidUtf8(repaired), "repaired text is well-formed");
    fuzz::require(Unicode::isValidUtf8(bytes) == (repaired == bytes), "repair changes only ill-formed text");
    fuzz::require(Unicode::encodeUtf8(Unicode::decodeUtf8(bytes)) == repaired, "decoding repairs like repairUtf8");

    const std::string clean = DisplayText::sanitize(bytes);
    fuzz::require(Unicode::isValidUtf8(clean), "cleaned text is well-formed");
    for (const char32_t scalar : Unicode::decodeUtf8(clean)) {
        fuzz::require(!Unicode::isControl(scalar), "no control character survives");
        fuzz::require(!Unicode::isFormat(scalar) || scalar == Unicode::zeroWidthJoiner,
                      "no format character but the joiner survives");
    }
    fuzz::require(DisplayText::sanitize(clean) == clean, "cleaning is idempotent");
    return 0;
}
