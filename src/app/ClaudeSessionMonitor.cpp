#include "app/ClaudeSessionMonitor.h"

#include "platform/DirectoryWatch.h"

#include <QCoreApplication>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

struct Dir {
    DIR *dir;
    ~Dir()
    {
        if (dir)
            ::closedir(dir);
    }
};

void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

ClaudeSessionMonitor::ClaudeSessionMonitor(std::string directory, std::unique_ptr<DirectoryWatch> watch,
                                           std::chrono::milliseconds rescanInterval)
    : m_directory(std::move(directory)), m_watch(std::move(watch))
{
    m_rescanTimer.setInterval(rescanInterval);
    QObject::connect(&m_rescanTimer, &QTimer::timeout, [this] { rescan(); });
}

ClaudeSessionMonitor::~ClaudeSessionMonitor() = default;

void ClaudeSessionMonitor::start()
{
    if (m_watch) {
        m_watch->onChange = [this] { rescan(); };
        m_watch->watch(m_directory);
    }
    m_rescanTimer.start();
    rescan();
}

void ClaudeSessionMonitor::rescan()
{
    assertMainThread();
    if (m_watch)
        m_watch->watch(m_directory);

    std::vector<ClaudeSession> sessions = scan();
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const ClaudeSession &a, const ClaudeSession &b) { return a.pid < b.pid; });
    if (sessions == m_last)
        return;
    m_last = std::move(sessions);
    if (onChange)
        onChange(m_last);
}

std::vector<ClaudeSession> ClaudeSessionMonitor::scan() const
{
    std::vector<ClaudeSession> sessions;
    const Dir dir{::opendir(m_directory.c_str())};
    if (!dir.dir)
        return sessions;
    // Listing order, hidden entries included.
    while (const dirent *entry = ::readdir(dir.dir)) {
        if (!isSessionFileName(entry->d_name))
            continue;
        const auto bytes = readSessionFile(m_directory + "/" + entry->d_name);
        if (!bytes)
            continue;
        if (auto session = ClaudeSession::parse(*bytes))
            sessions.push_back(std::move(*session));
    }
    return sessions;
}

bool ClaudeSessionMonitor::isSessionFileName(std::string_view name)
{
    // "a.json" and ".a.json" have the extension, ".json" is a hidden file without one, and
    // "a.JSON" and "a.json.tmp" are something else.
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "json";
}

std::optional<std::string> ClaudeSessionMonitor::readSessionFile(const std::string &path)
{
    struct stat info{};
    // stat first so that a device is never opened, then fstat again: the entry may have been
    // replaced in between. O_NONBLOCK keeps a pipe swapped in at that moment from blocking.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t(maxFileSize))
        return std::nullopt;
    const Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size > off_t(maxFileSize))
        return std::nullopt;

    // One spare byte tells a file that grew past the limit while being read.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > maxFileSize)
                break;
            bytes.resize(std::min(2 * size, maxFileSize + 1));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    if (size > maxFileSize) // grew while being read
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

} // namespace tamb
