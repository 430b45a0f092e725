#include "SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tamb {

SingleInstance::SingleInstance(const std::vector<std::string> &lockPaths)
{
    for (const std::string &lockPath : lockPaths) {
        if (tryLock(lockPath))
            break;
    }
    if (acquired() || m_heldElsewhere)
        m_error.clear();
    else if (m_error.empty())
        m_error = "no place for the lock file";
}

bool SingleInstance::tryLock(const std::string &lockPath)
{
    const auto failed = [this](const std::string &what) {
        if (!m_error.empty())
            m_error += "; ";
        m_error += what + ": " + std::strerror(errno);
        return false;
    };
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed("cannot open " + lockPath);
    // A record lock belongs to the process alone: unlike flock(), a child forked to run a helper
    // does not share it, so a child still starting when tamb is killed can't keep the next tamb
    // out.
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        if (error == EACCES || error == EAGAIN) {
            m_heldElsewhere = true;
            return true;
        }
        return failed("cannot lock " + lockPath);
    }
    m_fd = fd;
    return true;
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<std::string> singleInstanceLockPaths(const std::string &runtimeDirectory, const std::string &debugDirectory)
{
    std::vector<std::string> paths;
    if (!runtimeDirectory.empty())
        paths.push_back(runtimeDirectory + "/tamb.lock");
    paths.push_back(debugDirectory + "/tamb.lock");
    return paths;
}

} // namespace tamb
