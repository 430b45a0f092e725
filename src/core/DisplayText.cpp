#include "DisplayText.h"

#include "Unicode.h"

namespace tamb::DisplayText {

std::string sanitize(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : Unicode::decodeUtf8(text)) {
        if (Unicode::isControl(c) || (Unicode::isFormat(c) && c != Unicode::zeroWidthJoiner))
            continue;
        Unicode::appendUtf8(out, c);
    }
    return out;
}

} // namespace tamb::DisplayText
