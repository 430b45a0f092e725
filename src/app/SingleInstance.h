#pragma once

#include <string>
#include <vector>

namespace tamb {

// One tamb per user: an exclusive lock on a file. The kernel drops the lock when the process ends,
// however it ends, so a crash never leaves a stale lock behind. The lock file must not be opened
// anywhere else in the process: closing any descriptor of it gives the lock up.
class SingleInstance
{
public:
    // Tries the lock files in order: the next is tried only when a lock file can't be opened or
    // locked at all, not when another tamb holds it.
    explicit SingleInstance(const std::vector<std::string> &lockPaths);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool acquired() const { return m_fd >= 0; }
    // Another tamb holds the lock.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // Why no lock could be had when no other tamb holds one (no lock file can be opened, say);
    // empty otherwise.
    const std::string &error() const { return m_error; }

private:
    // True when the search ends here: locked, or held by another tamb.
    bool tryLock(const std::string &lockPath);

    int m_fd = -1;
    bool m_heldElsewhere = false;
    std::string m_error;
};

// The lock files for the user: in the runtime directory first (per user and per boot, on a
// file system that is always writable), then in the debug directory.
std::vector<std::string> singleInstanceLockPaths(const std::string &runtimeDirectory, const std::string &debugDirectory);

} // namespace tamb
