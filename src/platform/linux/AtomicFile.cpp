#include "platform/linux/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace tamb {

namespace {

std::string describe(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write through `path` lands on: the end of its chain of symbolic links.
std::string followLinks(std::string path)
{
    // The kernel's own bound on a chain; a loop ends with its last link replaced.
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || std::size_t(length) == sizeof target)
            break;
        const std::string next(target, std::size_t(length));
        path = next.front() == '/' ? next : directoryOf(path) + "/" + next;
    }
    return path;
}

// A temporary file's name: the prefix, this many lowercase hexadecimal digits, and the end.
constexpr std::size_t suffixLength = 16;
constexpr const char temporaryEnd[] = ".tmp";
constexpr std::size_t temporaryEndLength = sizeof temporaryEnd - 1;

std::string temporaryPrefix(const std::string &target)
{
    return "." + nameOf(target) + ".";
}

bool isTemporaryName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + suffixLength + temporaryEndLength || name.substr(0, prefix.size()) != prefix
        || name.substr(prefix.size() + suffixLength) != temporaryEnd)
        return false;
    for (const char c : name.substr(prefix.size(), suffixLength)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The temporary file: unlinked (and closed) unless it was renamed into place.
struct TemporaryFile {
    std::string path;
    int fd = -1;

    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }

    // Hidden, beside the target so that the rename stays within one file system.
    std::string create(const std::string &target, mode_t mode)
    {
        std::random_device random;
        const std::string stem = directoryOf(target) + "/" + temporaryPrefix(target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[suffixLength + 1];
            std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
            const std::string candidate = stem + suffix + temporaryEnd;
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                path = candidate;
                return {};
            }
            if (errno != EEXIST)
                return describe(target, errno);
        }
        return describe(target, EEXIST);
    }
};

// Every byte, through short writes; the errno of a failure, 0 on success.
int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

} // namespace

std::string writeFileAtomically(const std::string &requested, std::string_view bytes, FileAccess access)
{
    const bool ownerOnly = access == FileAccess::ownerOnly;
    const std::string path = ownerOnly ? requested : followLinks(requested);

    TemporaryFile temporary;
    if (std::string error = temporary.create(path, ownerOnly ? 0600 : 0666); !error.empty())
        return error;
    struct stat existing {};
    if (!ownerOnly && ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(temporary.fd, existing.st_mode & 07777);

    if (const int error = writeAll(temporary.fd, bytes))
        return describe(path, error);
    // Without this a full disk (or a lost network server) may only show at close, or never: the
    // rename would then put an empty file in the old one's place.
    if (::fsync(temporary.fd) != 0)
        return describe(path, errno);
    const int fd = temporary.fd;
    temporary.fd = -1; // closed once, whatever close() says
    if (::close(fd) != 0)
        return describe(path, errno);
    if (::rename(temporary.path.c_str(), path.c_str()) != 0)
        return describe(path, errno);
    temporary.path.clear();

    // The rename itself reaches the disk with the directory; the new file is in place either way.
    const int directory = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return {};
}

std::size_t removeStaleTemporaries(const std::string &requested, std::chrono::seconds age, FileAccess access)
{
    const std::string path = access == FileAccess::ownerOnly ? requested : followLinks(requested);
    const std::string directory = directoryOf(path);
    const std::string prefix = temporaryPrefix(path);
    DIR *listing = ::opendir(directory.c_str());
    if (!listing)
        return 0;
    const int fd = ::dirfd(listing);
    const std::time_t before = std::time(nullptr) - std::time_t(age.count());
    std::size_t removed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid() || info.st_mtime >= before)
            continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

std::string makePrivateDirectory(const std::string &path)
{
    if (path.empty())
        return "no directory";
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return describe("cannot create directory " + prefix, errno);
        if (end == std::string::npos)
            break;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return describe("cannot create directory " + path, errno);
    if (S_ISLNK(info.st_mode)) {
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return describe("cannot create directory " + path, ENOTDIR);
        return {};
    }
    if (!S_ISDIR(info.st_mode))
        return describe("cannot create directory " + path, ENOTDIR);
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return describe("cannot make " + path + " private", errno);
    return {};
}

} // namespace tamb
