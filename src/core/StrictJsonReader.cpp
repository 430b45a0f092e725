#include "StrictJsonReader.h"

#include "DisplayText.h"
#include "Unicode.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace tamb::StrictJson {

namespace {

// Bytes that a string holds as they are: all but the quote, the backslash, the controls and the
// bytes of multi-byte sequences, which are checked one sequence at a time.
constexpr std::array<bool, 256> plainStringBytes = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 0x80; ++byte)
        plain[byte] = byte != '"' && byte != '\\';
    return plain;
}();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

double parseDouble(std::string_view token)
{
    // Always the point as the decimal separator, whatever locale the application has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string terminated(token);
    return strtod_l(terminated.c_str(), nullptr, cLocale);
}

} // namespace

void Reader::read(Field<std::string> &field, Keep keep)
{
    field = {};
    if (readNull())
        return;
    if (peek() != '"') {
        skipWrong(field);
        return;
    }
    // One byte past the bound tells a string that is longer from one that just fits.
    const std::string_view text = readString(keep == Keep::all ? std::string_view::npos : DisplayText::keptBytes + 1);
    if (keep == Keep::all || text.size() <= DisplayText::keptBytes)
        field.value.emplace(text);
    else if (keep == Keep::shown)
        field.value.emplace(DisplayText::shortened(text, DisplayText::keptBytes));
    else
        field.wrong = true;
}

void Reader::enter()
{
    if (++depth_ > maxNesting)
        fail("nested too deeply");
}

void Reader::read(Field<double> &field)
{
    if (!numberFollows(field))
        return;
    field.value = std::visit([](auto number) { return static_cast<double>(number); }, readNumber());
}

void Reader::skip()
{
    // Its own stack of open brackets rather than recursion: a line of a few million brackets must not
    // exhaust the thread's stack.
    nesting_.clear();
    const size_t outer = depth_;
    for (;;) {
        switch (peek()) {
        case '{':
        case '[': {
            enter();
            const char closing = text_[pos_++] == '{' ? '}' : ']';
            if (peek() == closing) {
                ++pos_;
                --depth_;
                break;
            }
            nesting_.push_back(closing);
            if (closing == '}')
                readKey();
            continue;
        }
        case '"': readString(0); break;
        case 't': expectLiteral("true"); break;
        case 'f': expectLiteral("false"); break;
        case 'n': expectLiteral("null"); break;
        default: skipNumber(); break;
        }
        // A value has ended: close the brackets that end with it, then go on to the next member or
        // element.
        for (;;) {
            if (nesting_.empty()) {
                depth_ = outer;
                return;
            }
            if (continues(nesting_.back())) {
                if (nesting_.back() == '}')
                    readKey();
                break;
            }
            nesting_.pop_back();
            --depth_;
        }
    }
}

char Reader::peek()
{
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c;
        ++pos_;
    }
    return '\0';
}

void Reader::fail(const char *problem) const
{
    throw Error(std::string("not valid JSON: ") + problem + " at byte " + std::to_string(pos_));
}

void Reader::skipByteOrderMark()
{
    if (text_.starts_with('\xEF')) {
        if (!text_.starts_with("\xEF\xBB\xBF"))
            fail("broken byte order mark");
        pos_ = 3;
    }
}

bool Reader::readNull()
{
    if (peek() != 'n')
        return false;
    expectLiteral("null");
    return true;
}

void Reader::expectLiteral(std::string_view literal)
{
    if (text_.substr(pos_, literal.size()) != literal)
        fail("invalid literal");
    pos_ += literal.size();
}

void Reader::skipPlainStringBytes()
{
    // Eight bytes at a time while none of them needs a look of its own: a path or a title of a
    // megabyte is checked at the speed of a copy.
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto hasZeroByte = [](uint64_t word) { return (word - ones) & ~word & highs; };
    while (pos_ + 8 <= text_.size()) {
        uint64_t word;
        std::memcpy(&word, text_.data() + pos_, 8);
        // Past the ASCII, a quote, a backslash, or a control below 0x20.
        if ((word & highs) | hasZeroByte(word ^ (ones * '"')) | hasZeroByte(word ^ (ones * '\\'))
            | ((word - ones * 0x20) & ~word & highs))
            break;
        pos_ += 8;
    }
    while (pos_ < text_.size() && plainStringBytes[static_cast<unsigned char>(text_[pos_])])
        ++pos_;
}

std::string_view Reader::readString(size_t most)
{
    const size_t start = ++pos_;
    for (;;) {
        skipPlainStringBytes();
        if (pos_ == text_.size())
            fail("unterminated string");
        const auto byte = static_cast<unsigned char>(text_[pos_]);
        if (byte == '"')
            return text_.substr(start, pos_++ - start);
        if (byte == '\\')
            return readEscapedString(start, most);
        if (byte < 0x20)
            fail("control character in a string");
        checkUtf8Sequence();
    }
}

std::string_view Reader::readEscapedString(size_t start, size_t most)
{
    const auto keep = [&](std::string_view bytes) {
        if (unescaped_.size() < most)
            unescaped_.append(bytes.substr(0, most - unescaped_.size()));
    };
    unescaped_.clear();
    keep(text_.substr(start, pos_ - start));
    for (;;) {
        const size_t run = pos_;
        skipPlainStringBytes();
        keep(text_.substr(run, pos_ - run));
        if (pos_ == text_.size())
            fail("unterminated string");
        const auto byte = static_cast<unsigned char>(text_[pos_]);
        if (byte == '"') {
            ++pos_;
            return unescaped_;
        }
        if (byte == '\\') {
            const char32_t scalar = readEscape();
            if (unescaped_.size() < most)
                Unicode::appendUtf8(unescaped_, scalar);
        } else if (byte < 0x20) {
            fail("control character in a string");
        } else {
            const size_t sequence = pos_;
            checkUtf8Sequence();
            keep(text_.substr(sequence, pos_ - sequence));
        }
    }
}

char32_t Reader::readEscape()
{
    ++pos_;
    if (pos_ == text_.size())
        fail("unterminated string");
    switch (text_[pos_++]) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'u': break;
    default: fail("invalid escape");
    }
    char32_t scalar = readHex4();
    if (Unicode::isHighSurrogate(scalar) && text_.substr(pos_, 2) == "\\u") {
        const size_t next = pos_;
        pos_ += 2;
        const uint32_t low = readHex4();
        if (Unicode::isLowSurrogate(low))
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
        else
            pos_ = next; // an escape of its own
    }
    // Node writes a string cut in the middle of an emoji with half of its pair escaped: the string
    // keeps a replacement character there, as browsers read it, rather than losing the document.
    if (Unicode::isHighSurrogate(scalar) || Unicode::isLowSurrogate(scalar))
        scalar = Unicode::replacementCharacter;
    return scalar;
}

uint32_t Reader::readHex4()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
        const char c = pos_ < text_.size() ? text_[pos_] : '\0';
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            fail("short unicode escape");
        value = value << 4 | digit;
    }
    return value;
}

void Reader::checkUtf8Sequence()
{
    const Unicode::Decoded d = Unicode::decodeFirst(text_.substr(pos_));
    if (!d.wellFormed)
        fail("text is not UTF-8");
    pos_ += d.length;
}

std::string_view Reader::readKey()
{
    if (peek() != '"')
        fail("expected a key");
    // Every key looked for is short: a longer one, cut, still matches none.
    const std::string_view key = readString(DisplayText::keptBytes + 1);
    if (peek() != ':')
        fail("expected a colon");
    ++pos_;
    return key;
}

bool Reader::continues(char bracket)
{
    const char c = peek();
    if (c == ',' || c == bracket) {
        ++pos_;
        return c == ',';
    }
    fail("expected a comma or a closing bracket");
}

std::pair<std::string_view, bool> Reader::scanNumber()
{
    const size_t start = pos_;
    auto at = [&](char c) { return pos_ < text_.size() && text_[pos_] == c; };
    auto digits = [&] {
        const size_t first = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        return pos_ > first;
    };
    if (at('-'))
        ++pos_;
    if (at('0'))
        ++pos_;
    else if (!digits())
        fail("invalid literal");
    bool whole = true;
    if (at('.')) {
        ++pos_;
        if (!digits())
            fail("invalid number");
        whole = false;
    }
    if (at('e') || at('E')) {
        ++pos_;
        if (at('+') || at('-'))
            ++pos_;
        if (!digits())
            fail("invalid number");
        whole = false;
    }
    return {text_.substr(start, pos_ - start), whole};
}

void Reader::skipNumber()
{
    // A whole number of fewer than 300 digits is finite (doubles reach past 1e308); anything else
    // needs converting to tell.
    const auto [token, whole] = scanNumber();
    if ((!whole || token.size() >= 300) && !std::isfinite(parseDouble(token)))
        fail("number is not finite");
}

Number Reader::readNumber()
{
    const auto [token, whole] = scanNumber();
    // Whole numbers that overflow 64 bits become doubles, like fractions.
    if (whole) {
        const char *first = token.data(), *last = token.data() + token.size();
        if (token.front() == '-') {
            int64_t value;
            if (std::from_chars(first, last, value).ec == std::errc())
                return value;
        } else {
            uint64_t value;
            if (std::from_chars(first, last, value).ec == std::errc())
                return value;
        }
    }
    const double value = parseDouble(token);
    if (!std::isfinite(value))
        fail("number is not finite");
    return value;
}

} // namespace tamb::StrictJson
