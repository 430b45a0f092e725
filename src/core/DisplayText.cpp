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

std::string shortened(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // Back to the start of the character the cut would split; a long run of stray continuation
    // bytes has no start to find and is cut where it is.
    size_t cut = maxBytes;
    for (size_t back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut = maxBytes;
    std::string out(text.substr(0, cut));
    out += "\xE2\x80\xA6"; // U+2026 HORIZONTAL ELLIPSIS
    return out;
}

} // namespace tamb::DisplayText
