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

private:
    int m_fd = -1;
};

} // namespace tamb
