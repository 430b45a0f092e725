// The order of agent-row names must be a strict weak order (in fact total on byte strings), or
// sorting the rows is undefined. The input is split at NUL bytes into three names.
#include "FuzzInput.h"
#include "core/NameOrder.h"

#include <array>

using namespace tamb;

namespace {

int sign(int c)
{
    return (c > 0) - (c < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view rest = fuzz::text(data, size);
    std::array<std::string_view, 3> names;
    for (std::string_view &name : names) {
        const size_t end = rest.find('\0');
        name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const auto [a, b, c] = names;

    for (const std::string_view name : names)
        fuzz::require(NameOrder::compare(name, name) == 0, "irreflexive");
    fuzz::require(sign(NameOrder::compare(a, b)) == -sign(NameOrder::compare(b, a)), "antisymmetric");
    fuzz::require((NameOrder::compare(a, b) == 0) == (a == b), "only equal names tie");
    fuzz::require(compare(NameOrder::Key(a), NameOrder::Key(b)) == NameOrder::compare(a, b),
                  "a key compares like its name");
    if (NameOrder::ascending(a, b) && NameOrder::ascending(b, c))
        fuzz::require(NameOrder::ascending(a, c), "transitive");
    if (!NameOrder::ascending(a, b) && !NameOrder::ascending(b, c))
        fuzz::require(!NameOrder::ascending(a, c), "transitive in the other direction");
    return 0;
}
