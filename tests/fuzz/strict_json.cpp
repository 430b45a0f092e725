// The strict JSON readers: the tree reader and the one-pass reader must accept the same texts.
#include "FuzzInput.h"
#include "core/StrictJson.h"
#include "core/StrictJsonReader.h"

using namespace tamb;

namespace {

// An object whose every member is read (and checked) but kept nowhere.
struct AnyObject {
    void readMember(StrictJson::Reader &reader, std::string_view) { reader.skip(); }
    bool complete() const { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text = fuzz::text(data, size);
    bool treeReadsObject = false;
    try {
        const StrictJson::Json tree = StrictJson::parse(text);
        treeReadsObject = tree.is_object();
    } catch (const StrictJson::Error &) {
    }
    const bool passReadsObject = StrictJson::readDocument<AnyObject>(text).has_value();
    fuzz::require(treeReadsObject == passReadsObject, "both readers accept the same objects");
    return 0;
}
