#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tamb {

// An optional "+" or "-" followed by one or more ASCII digits and nothing else, within the signed
// 64-bit range. No blanks, no fraction, no locale.
std::optional<int64_t> parseDecimalInt64(std::string_view text);

} // namespace tamb
