#include "platform/linux/InotifyDirectoryWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace tamb {

namespace {
// Not IN_MODIFY: a writer that truncates and then writes would be read in between. A file is read
// once it is closed after writing, renamed into place or removed.
constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// On each directory on the way: its own move or removal (a directory that is not empty can be
// replaced only so, or by an exchange, which moves it too). Added to what the same directory may be
// watched for already, should a step lead back to the watched directory.
constexpr uint32_t wayEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;
// Besides, on the deepest directory there is, while the next step is missing: its making.
constexpr uint32_t missingStepEvents = IN_CREATE | IN_MOVED_TO;
// And on the directory above a step that is a symbolic link: the link removed, moved away, or
// swapped by a rename onto its name, which tells of no removal.
constexpr uint32_t linkStepEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

struct Step {
    std::string directory; // watched
    std::string next;      // the entry of it on the way
    std::string reached;   // the path of that entry
};

// The directories on the way down to `path`, as written (a symlink on the way is followed by the
// watch, and its own replacement is seen in the directory above it).
std::vector<Step> wayTo(const std::string &path)
{
    std::vector<Step> steps;
    std::string directory = path.rfind('/', 0) == 0 ? "/" : ".";
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, slash - at);
        at = slash + 1;
        if (name.empty() || name == ".")
            continue;
        const std::string reached = directory == "/" ? "/" + name : directory == "." ? name : directory + "/" + name;
        steps.push_back({directory, name, reached});
        directory = reached;
    }
    return steps;
}

bool isDirectory(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One existing directory on the way, and what can change where the path leads from it.
struct WayPoint {
    std::string directory;
    std::string next;
    dev_t device;
    ino_t inode;
    uint32_t events;

    bool operator==(const WayPoint &) const = default;
};

std::vector<WayPoint> surveyWay(const std::string &path)
{
    std::vector<WayPoint> way;
    for (const Step &step : wayTo(path)) {
        struct stat directory {};
        if (::stat(step.directory.c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode))
            break;
        struct stat next {};
        const bool link = ::lstat(step.reached.c_str(), &next) == 0 && S_ISLNK(next.st_mode);
        const bool missing = !isDirectory(step.reached);
        way.push_back({step.directory, step.next, directory.st_dev, directory.st_ino,
                       wayEvents | (link ? linkStepEvents : 0) | (missing ? missingStepEvents : 0)});
        if (missing)
            break; // nothing further down exists; its return is told here
    }
    return way;
}

// The processor time this thread has used.
std::chrono::nanoseconds threadWork()
{
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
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
    if (directory != m_wanted)
        m_wayStale = true;
    m_wanted = directory;
    // A directory that keeps coming back between the look and the watch is left to the next look.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The watch follows the directory's inode, so compare on every look: no event may have told
        // that the path now leads elsewhere (or nowhere).
        struct stat info {};
        const bool exists = ::stat(directory.c_str(), &info) == 0;
        const bool same =
            m_wd >= 0 && directory == m_directory && exists && info.st_dev == m_device && info.st_ino == m_inode;
        if (same && !m_wayStale)
            return true;
        if (!same) {
            forget();
            if (exists)
                m_wd = ::inotify_add_watch(m_fd, directory.c_str(), watchedEvents);
            // Only a directory that is not there is waited for; one that is there but cannot be
            // watched (no watches left, no access) is left to the owner's periodic look.
            if (m_wd < 0 && exists && errno != ENOENT && errno != ENOTDIR) {
                forgetWay();
                return false;
            }
            if (m_wd >= 0) {
                m_directory = directory;
                m_device = info.st_dev;
                m_inode = info.st_ino;
            }
        }
        forgetWay();
        m_wayStale = !watchWay();
        if (m_wayStale)
            continue;
        // Whatever changed at the path before it was watched is told by no event: look once more.
        if (m_wd < 0) {
            if (!isDirectory(directory))
                return false;
            continue; // back already
        }
        struct stat now {};
        if (::stat(directory.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode)
            return true;
    }
    return false;
}

bool InotifyDirectoryWatch::watchWay()
{
    const std::vector<WayPoint> way = surveyWay(m_wanted);
    for (const WayPoint &point : way) {
        const int wd = ::inotify_add_watch(m_fd, point.directory.c_str(), point.events);
        // A step that leads back to the watched directory: its own events are read as such.
        if (wd < 0 || wd == m_wd)
            continue;
        m_way[wd].push_back(point.next);
    }
    // Whatever changed on the way before it was watched is told by no event.
    return surveyWay(m_wanted) == way;
}

void InotifyDirectoryWatch::forgetWay()
{
    for (const auto &entry : m_way)
        ::inotify_rm_watch(m_fd, entry.first);
    m_way.clear();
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
                // News of the way may be among what was lost.
                lookAgain = true;
                m_wayStale = true;
                continue;
            }
            if (const auto step = m_way.find(event->wd); step != m_way.end()) {
                // A directory on the way moved or went, or a missing step or a symlink on the way was
                // made, removed or replaced.
                const std::vector<std::string> &next = step->second;
                if (event->len == 0
                    || std::find(next.begin(), next.end(), std::string_view(event->name)) != next.end()) {
                    lookAgain = true;
                    m_wayStale = true;
                }
                if (event->mask & IN_IGNORED)
                    m_way.erase(step);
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
    if (lookAgain && !m_wanted.empty()) {
        // Now another directory, or none, lies at the path: everything is told. A new one is
        // watched before its entries are listed, so whatever was made in it meanwhile is read by
        // the owner's full look, and whatever is made from now on is told.
        const bool watched = m_wd >= 0;
        const dev_t device = m_device;
        const ino_t inode = m_inode;
        const bool watchedNow = watch(m_wanted);
        if (watchedNow != watched || (watchedNow && (m_device != device || m_inode != inode)))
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
    const std::chrono::nanoseconds workedBefore = threadWork();
    if (onChange)
        onChange(change);
    // An owner that works long over each report (a rescan of thousands of files) is told less
    // often in a storm, so that it never spends more than a quarter of the time on it. Only its work
    // counts: a report that waited for something else (a service, a disk) says nothing of how the
    // owner copes with the next, and must not hold that back.
    const auto end = std::chrono::steady_clock::now();
    m_earliestReport = std::max(start + m_gapLength, end + 3 * (threadWork() - workedBefore));
}

} // namespace tamb
