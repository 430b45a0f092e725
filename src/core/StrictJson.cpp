/*
 * Parses JSON text under stricter rules than the library parser and reads typed members with
 * errors that name the key. parse puts three guards around the library parse: a bracket-depth scan
 * before anything is built, a rewrite of lone escaped surrogates, and a walk that refuses
 * non-finite floats. The accessors treat a null member like a missing one and then check its type.
 * Integers go through integerIn, so the range checks live in one place. Each failure is raised as
 * Error, the key or description followed by the problem.
 */
#include "StrictJson.h"

#include "Unicode.h"

#include <cmath>
#include <limits>
#include <vector>

namespace tamb::StrictJson {

namespace {

std::string describe(std::string_view what, const char *problem)
{
    return std::string(what) + ": " + problem;
}

const Json *member(const Json &object, const char *key)
{
    auto it = object.find(key);
    // A null value counts as absent, so optional readers give no value and required ones throw for
    // it.
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json &required(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        throw Error(describe(key, "required key is missing"));
    return *value;
}

// Rejects non-finite numbers anywhere in the document. Walks with its own stack: a line of a few
// million brackets must not exhaust the thread's stack.
bool allFinite(const Json &document)
{
    // Holds pointers into the document, which is not modified during the walk; the order of visits
    // does not matter for a yes-or-no test.
    std::vector<const Json *> pending{&document};
    while (!pending.empty()) {
        const Json &value = *pending.back();
        pending.pop_back();
        // Only floats are tested, since values stored as int64 or uint64 are always finite.
        if (value.is_number_float() && !std::isfinite(value.get<double>()))
            return false;
        if (value.is_structured()) {
            for (const Json &child : value)
                pending.push_back(&child);
        }
    }
    return true;
}

// Turns down a text nested deeper than maxNesting before anything is built from it. Brackets inside
// strings do not count; a text this scan misreads is no JSON, which the parser then says.
void checkNesting(std::string_view text)
{
    size_t depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '"':
            // Skips a string body. A backslash also skips the byte after it, so \" does not end
            // the string.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            break;
        case '[':
        case '{':
            // With maxNesting at N, the (N+1)th open bracket without its closer throws.
            if (++depth > maxNesting)
                throw Error("not valid JSON: nested too deeply");
            break;
        case ']':
        case '}':
            // Extra closers are ignored here; the parser reports them.
            if (depth > 0)
                --depth;
            break;
        default: break;
        }
    }
}

// The code unit of a unicode escape at `at`, if one with four hex digits is there.
std::optional<char32_t> escapedUnit(std::string_view text, size_t at)
{
    // Needs six bytes: the backslash, u and four hex digits.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return std::nullopt;
    char32_t unit = 0;
    for (const char c : text.substr(at + 2, 4)) {
        const auto digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'              ? c - 'a' + 10
            : c >= 'A' && c <= 'F'              ? c - 'A' + 10
                                                : -1;
        if (digit < 0)
            return std::nullopt;
        unit = unit << 4 | static_cast<char32_t>(digit);
    }
    return unit;
}

// The text with every escaped half of a surrogate pair that has no other half written as an escaped
// U+FFFD, which takes the same six bytes: the decoder would turn down the whole document for it.
std::string withLoneSurrogatesReplaced(std::string_view text)
{
    std::string out(text);
    for (size_t i = out.find('\\'); i != std::string::npos; i = out.find('\\', i)) {
        const std::optional<char32_t> unit = escapedUnit(out, i);
        if (!unit) {
            i += 2; // an escape of another kind, an escaped backslash among them
            continue;
        }
        if (Unicode::isHighSurrogate(*unit)) {
            const std::optional<char32_t> next = escapedUnit(out, i + 6);
            if (next && Unicode::isLowSurrogate(*next)) {
                // A well-formed pair spans twelve bytes and is left for the parser to combine.
                i += 12;
                continue;
            }
        }
        if (Unicode::isHighSurrogate(*unit) || Unicode::isLowSurrogate(*unit))
            out.replace(i, 6, "\\uFFFD");
        i += 6;
    }
    return out;
}

int64_t integerOf(const Json &value, std::string_view what, int64_t lo, int64_t hi)
{
    Number number;
    // Unsigned is tested first because nlohmann also reports an unsigned number as an integer.
    if (value.is_number_unsigned())
        number = value.get<uint64_t>();
    else if (value.is_number_integer())
        number = value.get<int64_t>();
    else if (value.is_number_float())
        number = value.get<double>();
    else
        throw Error(describe(what, "expected an integer"));
    if (const auto integer = integerIn(number, lo, hi))
        return *integer;
    throw Error(describe(what, "not an integer in range"));
}

} // namespace

std::optional<int64_t> integerIn(const Number &number, int64_t lo, int64_t hi)
{
    if (const auto *v = std::get_if<int64_t>(&number))
        return *v >= lo && *v <= hi ? std::optional<int64_t>(*v) : std::nullopt;
    if (const auto *v = std::get_if<uint64_t>(&number))
        return *v <= static_cast<uint64_t>(hi) ? std::optional<int64_t>(static_cast<int64_t>(*v)) : std::nullopt;
    const double v = std::get<double>(number);
    // 2^63 itself is out of range; a whole double below it converts exactly.
    if (!std::isfinite(v) || std::trunc(v) != v || v < static_cast<double>(lo) || v >= 9223372036854775808.0
        || v > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<int64_t>(v);
}

Json parse(std::string_view text)
{
    checkNesting(text);
    // The rewrite keeps every bracket and the length, so checking nesting on the original text is
    // enough.
    const std::string replaced = withLoneSurrogatesReplaced(text);
    Json document;
    try {
        document = Json::parse(replaced.begin(), replaced.end());
    } catch (const Json::exception &e) {
        // Library parse errors become Error, so callers catch one exception type.
        throw Error(std::string("not valid JSON: ") + e.what());
    }
    // One non-finite float anywhere makes the whole document fail.
    if (!allFinite(document))
        throw Error("number is not finite");
    return document;
}

const Json &requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        throw Error(describe(what, "expected an object"));
    return value;
}

const Json *optionalObject(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value && !value->is_object())
        throw Error(describe(key, "expected an object"));
    return value;
}

const Json *optionalArray(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (value && !value->is_array())
        throw Error(describe(key, "expected an array"));
    return value;
}

std::optional<std::string> optionalString(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    return asString(*value, key);
}

std::optional<double> optionalNumber(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw Error(describe(key, "expected a number"));
    // Any numeric kind is accepted and converted to double, so an integer beyond 2^53 may lose
    // precision.
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw Error(describe(key, "expected a Boolean"));
    return value->get<bool>();
}

std::optional<int64_t> optionalInt64(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    return asInt64(*value, key);
}

std::optional<int32_t> optionalInt32(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    // integerOf has already limited the value to the int32 range, so the cast keeps it unchanged.
    return static_cast<int32_t>(
        integerOf(*value, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const Json &requiredObject(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    if (!value.is_object())
        throw Error(describe(key, "expected an object"));
    return value;
}

const Json &requiredArray(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    if (!value.is_array())
        throw Error(describe(key, "expected an array"));
    return value;
}

std::string requiredString(const Json &object, const char *key)
{
    return asString(required(object, key), key);
}

double requiredNumber(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    if (!value.is_number())
        throw Error(describe(key, "expected a number"));
    // As with optionalNumber, integers are converted to double.
    return value.get<double>();
}

int64_t requiredInt64(const Json &object, const char *key)
{
    return asInt64(required(object, key), key);
}

int32_t requiredInt32(const Json &object, const char *key)
{
    return static_cast<int32_t>(integerOf(required(object, key), key, std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max()));
}

std::string asString(const Json &value, std::string_view what)
{
    if (!value.is_string())
        throw Error(describe(what, "expected a string"));
    return value.get<std::string>();
}

int64_t asInt64(const Json &value, std::string_view what)
{
    // The full int64 range, so any whole number that fits int64 passes, a whole float included.
    return integerOf(value, what, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

} // namespace tamb::StrictJson
