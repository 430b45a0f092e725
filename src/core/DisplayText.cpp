#include "DisplayText.h"

#include "Unicode.h"

namespace tamb::DisplayText {

namespace {

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

} // namespace

std::string sanitize(std::string_view text)
{
    // Most titles and messages are printable ASCII throughout, which keeps every byte.
    size_t i = 0;
    while (i < text.size() && isPrintableAscii(text[i]))
        ++i;
    std::string out(text.substr(0, i));
    if (i == text.size())
        return out;
    out.reserve(text.size());
    while (i < text.size()) {
        if (isPrintableAscii(text[i])) {
            out += text[i++];
            continue;
        }
        const Unicode::Decoded d = Unicode::decodeFirst(text.substr(i));
        i += d.length;
        if (Unicode::isControl(d.scalar) || (Unicode::isFormat(d.scalar) && d.scalar != Unicode::zeroWidthJoiner))
            continue;
        Unicode::appendUtf8(out, d.scalar);
    }
    return out;
}

} // namespace tamb::DisplayText
