#include "SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamb {

SingleInstance::SingleInstance(const std::vector<std::string> &lockPaths)
{
    for (const std::string &lockPath : lockPaths) {
        tryLock(lockPath);
        if (m_heldElsewhere) {
            releaseAll();
            break;
        }
    }
    if (acquired() || m_heldElsewhere)
        m_error.clear();
    else if (m_error.empty())
        m_error = "no place for the lock file";
}

void SingleInstance::tryLock(const std::string &lockPath)
{
    const auto failed = [this](const std::string &what) {
        if (!m_error.empty())
            m_error += "; ";
        m_error += what + ": " + std::strerror(errno);
    };
    // Two names of one file (the runtime directory inside the cache, say): opening it a second time
    // and closing that descriptor would give up the lock already taken.
    struct stat named {};
    if (::lstat(lockPath.c_str(), &named) == 0) {
        for (const int fd : m_fds) {
            struct stat held {};
            if (::fstat(fd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return;
        }
    }
    // A link planted at the lock's name is not followed to a file of someone else's choosing.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed("cannot open " + lockPath);
    // A record lock belongs to the process alone: unlike flock(), a child forked to run a helper
    // does not share it, so a child still starting when tamb is killed can't keep the next tamb
    // out.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        if (error == EACCES || error == EAGAIN)
            m_heldElsewhere = true;
        else
            failed("cannot lock " + lockPath);
        return;
    }
    m_fds.push_back(fd);
}

void SingleInstance::releaseAll()
{
    for (const int fd : m_fds)
        ::close(fd);
    m_fds.clear();
}

SingleInstance::~SingleInstance()
{
    releaseAll();
}

std::vector<std::string> singleInstanceLockPaths(const std::string &runtimeDirectory, const std::string &debugDirectory,
                                                 const std::string &accountCacheDirectory)
{
    std::vector<std::string> paths;
    for (const std::string *directory : {&runtimeDirectory, &debugDirectory, &accountCacheDirectory}) {
        if (!directory->empty())
            paths.push_back(*directory + "/tamb.lock");
    }
    return paths;
}

} // namespace tamb
