#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tamb {

// What changed in a watched directory, as gathered from one look at the events.
struct DirectoryChange {
    // The directory itself was removed or moved, or events were lost: anything may have changed.
    bool everything = false;
    // Otherwise the entries (by name, each once) that were created, removed, renamed, closed after
    // being written or changed in their attributes.
    std::vector<std::string> names;
};

// Tells its owner, on the main thread, what changed in one directory. A file being written is told
// once it is closed, not on each write, so that the owner never reads it half written. Changes are
// told as they come; only a storm of them is gathered, into at most one report per short gap.
class DirectoryWatch {
public:
    virtual ~DirectoryWatch() = default;

    std::function<void(const DirectoryChange &)> onChange;
    // The names the owner cares about; changes to other entries are neither told nor count towards
    // a storm. Unset: every name.
    std::function<bool(std::string_view name)> wants;

    // Watches the directory unless it is watched already. A directory that is missing (or went
    // away) is waited for: once it is there again it is watched and a change of everything is told.
    // The owner may also call this again on each look at the directory. Returns whether the
    // directory is watched now.
    virtual bool watch(const std::string &directory) = 0;
};

} // namespace tamb
