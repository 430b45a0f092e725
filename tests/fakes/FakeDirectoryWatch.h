#pragma once

#include "platform/DirectoryWatch.h"

#include <string>
#include <vector>

namespace tamb {

// Watches nothing: the test says what changed in the directory (changed()) and whether a directory
// can be watched (watchable).
class FakeDirectoryWatch : public DirectoryWatch {
public:
    bool watchable = true;
    // Every directory passed to watch(), one entry per call: one per look at the directory.
    std::vector<std::string> watchCalls;

    bool watch(const std::string &directory) override
    {
        watchCalls.push_back(directory);
        return watchable;
    }

    // Anything may have changed.
    void changed()
    {
        if (onChange)
            onChange(DirectoryChange{true, {}});
    }

    // These entries changed; those the owner does not want are left out, as the real watch does.
    void changed(const std::vector<std::string> &names)
    {
        DirectoryChange change;
        for (const auto &name : names)
            if (!wants || wants(name))
                change.names.push_back(name);
        if (onChange && !change.names.empty())
            onChange(change);
    }
};

} // namespace tamb
