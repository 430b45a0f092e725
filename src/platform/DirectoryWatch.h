#pragma once

#include <functional>
#include <string>

namespace tamb {

// Tells its owner, on the main thread, that something in one directory changed: an entry created,
// removed, renamed, written or changed in its attributes, or the directory itself removed or moved.
// Bursts are gathered: the first change after a quiet spell is told at once, later ones at most
// every half second. What changed is not told; the owner looks for itself.
class DirectoryWatch
{
public:
    virtual ~DirectoryWatch() = default;

    std::function<void()> onChange;

    // Watches the directory unless it is watched already. A directory that is missing (or went
    // away) is not watched: the owner calls this again later, on each look at the directory.
    // Returns whether the directory is watched now.
    virtual bool watch(const std::string &directory) = 0;
};

} // namespace tamb
