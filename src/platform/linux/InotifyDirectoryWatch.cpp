#include "platform/linux/InotifyDirectoryWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tamb {

namespace {
// Not IN_MODIFY: a writer that truncates and then writes would be read in between. A file is read
// once it is closed after writing, renamed into place or removed.
constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
                                   | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// On the parent of a missing directory: its return (made, or moved or linked in) and the parent's
// own end.
constexpr uint32_t parentEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string parentOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isDirectory(const std::string &path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

InotifyDirectoryWatch::InotifyDirectoryWatch(std::chrono::milliseconds gap) : m_gapLength(gap)
{
    m_gap.setSingleShot(true);
    QObject::connect(&m_gap, &QTimer::timeout, [this] {
        m_notifier->setEnabled(true);
        readEvents();
        report();
    });

    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return; // out of instances: the owner's periodic look still works
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        readEvents();
        reportOrWait();
    });
}

InotifyDirectoryWatch::~InotifyDirectoryWatch()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InotifyDirectoryWatch::watch(const std::string &directory)
{
    if (m_fd < 0)
        return false;
    m_wanted = directory;
    // A directory that keeps coming back between the look and the watch is left to the next look.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The watch follows the directory's inode. When a parent is renamed or replaced, no event
        // tells us the path now leads elsewhere (or nowhere), so compare on every look.
        struct stat info{};
        const bool exists = ::stat(directory.c_str(), &info) == 0;
        if (m_wd >= 0 && directory == m_directory && exists && info.st_dev == m_device && info.st_ino == m_inode)
            return true;
        forget();
        if (exists)
            m_wd = ::inotify_add_watch(m_fd, directory.c_str(), watchedEvents);
        if (m_wd >= 0) {
            forgetParent();
            m_directory = directory;
            m_device = info.st_dev;
            m_inode = info.st_ino;
            return true;
        }
        // Only a directory that is not there is waited for at its parent; one that is there but
        // cannot be watched (no watches left, no access) is left to the owner's periodic look.
        if (exists && errno != ENOENT && errno != ENOTDIR)
            return false;
        if (!awaitReturn())
            return false;
    }
    return false;
}

bool InotifyDirectoryWatch::awaitReturn()
{
    // Down from the nearest existing parent: a whole tree removed (~/.claude with its sessions)
    // comes back one directory at a time, each watched for in turn.
    std::string next = m_wanted;
    std::string parent = parentOf(next);
    while (parent != next && !isDirectory(parent)) {
        next = parent;
        parent = parentOf(next);
    }
    if (parent == next)
        return false;
    forgetParent();
    m_parentWd = ::inotify_add_watch(m_fd, parent.c_str(), parentEvents);
    if (m_parentWd < 0)
        return false; // the owner's periodic look still finds it
    m_nextName = next.substr(next.find_last_of('/') + 1);
    // It may have come back before the parent was watched: then no event tells.
    return isDirectory(next);
}

void InotifyDirectoryWatch::forgetParent()
{
    if (m_parentWd >= 0)
        ::inotify_rm_watch(m_fd, m_parentWd);
    m_parentWd = -1;
    m_nextName.clear();
}

void InotifyDirectoryWatch::forget()
{
    if (m_wd >= 0)
        ::inotify_rm_watch(m_fd, m_wd);
    m_wd = -1;
    m_directory.clear();
}

void InotifyDirectoryWatch::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    // The way to the wanted directory changed: look for it once the queue is drained.
    bool lookAgain = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                m_pending.everything = true;
                // The parent's news of the directory's return may be among what was lost.
                lookAgain = lookAgain || m_parentWd >= 0;
                continue;
            }
            if (m_parentWd >= 0 && event->wd == m_parentWd) {
                // The directory (or a step on the way to it) is back, or the parent itself went.
                if (event->len == 0 || std::string_view(event->name) == m_nextName)
                    lookAgain = true;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
                    forgetParent();
                continue;
            }
            // Events of a watch already dropped (its own IN_IGNORED among them) are stale.
            if (m_wd < 0 || event->wd != m_wd)
                continue;
            if (event->len == 0) {
                // The directory itself. A watch on a directory that was moved away would follow it
                // to its new place; one on a removed directory is gone already. Either way the path
                // is looked up afresh on the owner's next look.
                m_pending.everything = true;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                    forget();
                    // Watched for from its parent at once, so that a quick re-creation is seen.
                    lookAgain = true;
                }
                continue;
            }
            const std::string_view name(event->name); // padded with NULs to len
            if (m_pending.everything || (wants && !wants(name)))
                continue;
            m_pending.names.emplace_back(name);
        }
    }
    if (lookAgain && m_wd < 0 && !m_wanted.empty()) {
        // Watched before its entries are listed: whatever was made in it meanwhile is read by the
        // owner's full look, and whatever is made from now on is told.
        if (watch(m_wanted))
            m_pending.everything = true;
    }
}

void InotifyDirectoryWatch::reportOrWait()
{
    if (!m_pending.everything && m_pending.names.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_earliestReport) {
        report();
        return;
    }
    // A storm: until the gap ends, the kernel queues what follows, and it is told in one report.
    m_notifier->setEnabled(false);
    m_gap.start(std::chrono::ceil<std::chrono::milliseconds>(m_earliestReport - now));
}

void InotifyDirectoryWatch::report()
{
    if (!m_pending.everything && m_pending.names.empty())
        return;
    DirectoryChange change = std::move(m_pending);
    m_pending = {};
    if (change.everything) {
        change.names.clear();
    } else {
        std::sort(change.names.begin(), change.names.end());
        change.names.erase(std::unique(change.names.begin(), change.names.end()), change.names.end());
    }
    const auto start = std::chrono::steady_clock::now();
    if (onChange)
        onChange(change);
    // An owner that takes long over each report (a rescan of thousands of files) is told less
    // often in a storm, so that it never spends more than a quarter of the time on it.
    const auto end = std::chrono::steady_clock::now();
    m_earliestReport = std::max(start + m_gapLength, end + 3 * (end - start));
}

} // namespace tamb
