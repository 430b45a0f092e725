#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

// Strict reading of outside JSON documents (timeouts file, watcher lines, client list, session
// files). Every reader follows the same rules: an optional key that is missing or null is absent; a
// required key that is missing or null, or any value of the wrong type or range, throws
// StrictJson::Error and so fails the whole document; unknown keys are never looked at.
namespace tamb::StrictJson {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Json = nlohmann::json;

// A JSON number as a decoder holds it: a whole number that fits 64 bits exactly, as signed when it
// has a minus sign and as unsigned otherwise; any other number as the nearest double.
using Number = std::variant<int64_t, uint64_t, double>;

// The number as an integer from lo to hi: whole numbers only (40.0 counts, 40.5 does not).
std::optional<int64_t> integerIn(const Number &number, int64_t lo, int64_t hi);

// The deepest nesting of arrays and objects a document may have: far above any real document, and
// low enough that no text costs more than its length to turn down (a megabyte of "[" would build a
// megabyte of nested values first).
inline constexpr size_t maxNesting = 512;

// Parses a whole document. Throws Error when the text is not JSON, nests deeper than maxNesting or
// holds a number that is not finite (1e400 would otherwise become infinity).
Json parse(std::string_view text);

// The object itself must be a JSON object; throws otherwise.
const Json &requireObject(const Json &value, std::string_view what);

// Optional members: absent when the key is missing or null. Throw Error on a wrong type or range.
const Json *optionalObject(const Json &object, const char *key);
const Json *optionalArray(const Json &object, const char *key);
std::optional<std::string> optionalString(const Json &object, const char *key);
std::optional<double> optionalNumber(const Json &object, const char *key);
std::optional<bool> optionalBool(const Json &object, const char *key);
// Integers accept whole numbers only (40.5 fails) within the type's range.
std::optional<int64_t> optionalInt64(const Json &object, const char *key);
std::optional<int32_t> optionalInt32(const Json &object, const char *key);

// Required members: missing or null throws like a wrong type.
const Json &requiredObject(const Json &object, const char *key);
const Json &requiredArray(const Json &object, const char *key);
std::string requiredString(const Json &object, const char *key);
double requiredNumber(const Json &object, const char *key);
int64_t requiredInt64(const Json &object, const char *key);
int32_t requiredInt32(const Json &object, const char *key);

// The same checks on a value that is not a member (an array element, say).
std::string asString(const Json &value, std::string_view what);
int64_t asInt64(const Json &value, std::string_view what);

} // namespace tamb::StrictJson
