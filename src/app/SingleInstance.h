#pragma once

#include <string>

namespace tamb {

// One tamb per user: an exclusive lock on a file in the debug directory. The kernel drops the
// lock when the process ends, however it ends, so a crash never leaves a stale lock behind.
class SingleInstance
{
public:
    explicit SingleInstance(const std::string &lockPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    bool acquired() const { return m_fd >= 0; }
    // Why the lock could not be had when another tamb does not hold it (the file can't be
    // opened, say); empty when another tamb holds it or the lock was acquired.
    const std::string &error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

} // namespace tamb
