#include "platform/linux/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tamb {

namespace {

struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

RegularFileRead failure(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// `whole`: a file past the bound fails; otherwise its head is kept.
RegularFileRead read(const std::string &path, std::size_t maxSize, bool whole)
{
    struct stat info {};
    // stat first so that a device is never opened, then fstat again: the entry may have been
    // replaced in between. O_NONBLOCK keeps a pipe swapped in at that moment from blocking.
    if (::stat(path.c_str(), &info) != 0)
        return failure(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return failure("not a regular file");
    const Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        return failure(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return failure("not a regular file");
    if (whole && info.st_size > off_t(maxSize))
        return failure("larger than " + std::to_string(maxSize) + " bytes");

    // The size is only a hint (kernel attributes say 4096 or 0); one spare byte tells a file that
    // grew past the bound while being read.
    const std::size_t limit = whole ? maxSize + 1 : maxSize;
    std::string bytes(std::min<std::size_t>(std::max<off_t>(info.st_size, 0), maxSize) + 1, '\0');
    bytes.resize(std::min(bytes.size(), limit));
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size >= limit)
                break;
            bytes.resize(std::min(std::max<std::size_t>(2 * size, 4096), limit));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(std::strerror(errno));
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    if (whole && size > maxSize)
        return failure("larger than " + std::to_string(maxSize) + " bytes");
    bytes.resize(size);
    return {std::move(bytes), {}};
}

} // namespace

RegularFileRead readRegularFile(const std::string &path, std::size_t maxSize)
{
    return read(path, maxSize, true);
}

RegularFileRead readRegularFileHead(const std::string &path, std::size_t maxSize)
{
    return read(path, maxSize, false);
}

} // namespace tamb
