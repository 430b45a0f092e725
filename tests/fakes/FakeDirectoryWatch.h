#pragma once

#include "platform/DirectoryWatch.h"

#include <string>
#include <vector>

namespace tamb {

// Watches nothing: the test says when the directory changed (changed()) and whether a directory
// can be watched (watchable).
class FakeDirectoryWatch : public DirectoryWatch
{
public:
    bool watchable = true;
    // Every directory passed to watch(), one entry per call: one per look at the directory.
    std::vector<std::string> watchCalls;

    bool watch(const std::string &directory) override
    {
        watchCalls.push_back(directory);
        return watchable;
    }

    void changed()
    {
        if (onChange)
            onChange();
    }
};

} // namespace tamb
