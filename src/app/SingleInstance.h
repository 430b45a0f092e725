#pragma once

#include <string>
#include <vector>

namespace tamb {

// One tamb per user: exclusive locks on files. The kernel drops a lock when the process ends,
// however it ends, so a crash never leaves a stale lock behind. A lock file must not be opened
// anywhere else in the process: closing any descriptor of it gives the lock up.
class SingleInstance {
public:
    // Locks every lock file that can be opened: a tamb started with another environment (no
    // runtime directory, say) finds fewer of them, but still one that the first tamb holds.
    // Another tamb holding any of them keeps this one out.
    explicit SingleInstance(const std::vector<std::string> &lockPaths);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool acquired() const { return !m_fds.empty(); }
    // Another tamb holds the lock.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // Why no lock could be had when no other tamb holds one (no lock file can be opened, say);
    // empty otherwise.
    const std::string &error() const { return m_error; }

private:
    void tryLock(const std::string &lockPath);
    void releaseAll();

    std::vector<int> m_fds;
    bool m_heldElsewhere = false;
    std::string m_error;
};

// The lock files for the user: in the runtime directory (per user and per boot, on a file system
// that is always writable), in the debug directory, and in the cache under the account's home
// directory, which a tamb with any other environment (no runtime directory, another cache or
// home) still finds. Empty directories are left out.
std::vector<std::string> singleInstanceLockPaths(const std::string &runtimeDirectory, const std::string &debugDirectory,
                                                 const std::string &accountCacheDirectory);

} // namespace tamb
