// The timeouts file: whatever it holds, reading fails cleanly or gives a file that writes and reads
// back as itself, and whose timeouts, saved, read back the same.
#include "FuzzInput.h"
#include "core/ConfigFile.h"
#include "core/StrictJson.h"

using namespace tamb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ConfigFile file;
    try {
        file = ConfigFile::parse(fuzz::text(data, size));
    } catch (const StrictJson::Error &) {
        return 0;
    }
    const std::string written = file.encoded();
    ConfigFile reread;
    try {
        reread = ConfigFile::parse(written);
    } catch (const StrictJson::Error &) {
        fuzz::require(false, "a written file reads back");
    }
    fuzz::require(reread == file, "a written file reads back as itself");

    const PolicyConfig policy = file.policy();
    try {
        fuzz::require(ConfigFile::parse(ConfigFile(policy).encoded()).policy() == policy,
                      "saved timeouts read back the same");
    } catch (const StrictJson::Error &) {
        fuzz::require(false, "saved timeouts read back");
    }
    return 0;
}
