/*
 * Reads power settings from the text that pmset prints. tokenize splits the text into lines of
 * tokens, valueOf takes the second token of the first line keyed by a word, and sleepDisabled and
 * systemSleepMinutes each look up one key. settings runs both lookups, so the text is tokenized
 * twice.
 */
#include "PmsetOutput.h"

#include "DecimalText.h"
#include "Unicode.h"

namespace tamb::PmsetOutput {

namespace {

// The second token of the first line that starts with the key and has one; a line holding the key
// alone is passed over.
std::optional<std::string> valueOf(std::string_view text, std::string_view key)
{
    // Lines are tested in text order, so a repeated key yields its first value, and tokens after
    // the second are ignored.
    for (const auto &tokens : tokenize(text)) {
        if (tokens.size() >= 2 && tokens[0] == key)
            return tokens[1];
    }
    return std::nullopt;
}

} // namespace

std::vector<std::vector<std::string>> tokenize(std::string_view text)
{
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> tokens;
    std::string token;
    auto endToken = [&] {
        if (!token.empty())
            tokens.push_back(std::move(token));
        // The moved-from token is cleared, so the next token always starts empty.
        token.clear();
    };
    auto endLine = [&] {
        endToken();
        if (!tokens.empty())
            lines.push_back(std::move(tokens));
        tokens.clear();
    };
    // Splitting works on decoded code points, so multi-byte white space also separates tokens.
    for (char32_t c : Unicode::decodeUtf8(text)) {
        if (c == U'\n')
            endLine();
        else if (Unicode::isWhiteSpace(c))
            endToken();
        else
            Unicode::appendUtf8(token, c);
    }
    // Closes the last line when the text does not end in a line feed.
    endLine();
    return lines;
}

std::optional<bool> sleepDisabled(std::string_view text)
{
    const auto value = valueOf(text, "SleepDisabled");
    if (!value)
        return std::nullopt;
    // Only the exact token "1" counts: "01" or "true" give false.
    return *value == "1";
}

std::optional<int64_t> systemSleepMinutes(std::string_view text)
{
    const auto value = valueOf(text, "sleep");
    if (!value)
        return std::nullopt;
    return parseDecimalInt64(*value);
}

SleepSettings settings(std::string_view text)
{
    return {sleepDisabled(text), systemSleepMinutes(text)};
}

} // namespace tamb::PmsetOutput
