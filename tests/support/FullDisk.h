#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tamb::test {

// A disk that is full for this process while the object lives: no regular file grows past `bytes`
// (writes beyond fail with EFBIG, as they would with ENOSPC on a full disk), without root or a
// mount. Pipes and terminals are not limited, so the test's own output still flows.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes = 8)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN); // else the kernel ends the process
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};

// Sets the umask while the object lives.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_old;
};

} // namespace tamb::test
