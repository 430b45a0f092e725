#pragma once

#include "core/Policy.h"

#include <optional>
#include <string>

namespace tamb {

// The timeouts file: read with the defaults written first where there is none, and saved whole.
class ConfigStore {
public:
    struct Loaded {
        std::optional<PolicyConfig> policy; // none: the file could not be read or is invalid
        std::string error;
    };

    explicit ConfigStore(std::string path);

    const std::string &path() const { return m_path; }

    Loaded load() const;
    // Empty on success, else why the file was not written.
    std::string save(const PolicyConfig &config) const;

private:
    std::string m_path;
};

} // namespace tamb
