#include "app/ClaudeSessionMonitor.h"

#include "platform/DirectoryWatch.h"
#include "platform/linux/RegularFile.h"

#include "core/DisplayText.h"

#include <QCoreApplication>
#include <QThread>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace tamb {

namespace {

struct Dir {
    DIR *dir;
    ~Dir()
    {
        if (dir)
            ::closedir(dir);
    }
};

struct PidOrder {
    bool operator()(const ClaudeSession &s, int32_t pid) const { return s.pid < pid; }
    bool operator()(int32_t pid, const ClaudeSession &s) const { return pid < s.pid; }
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
        m_watch->wants = isSessionFileName;
        m_watch->onChange = [this](const DirectoryChange &change) { changed(change); };
        m_watch->watch(m_directory);
    }
    m_rescanTimer.start();
    rescan();
}

void ClaudeSessionMonitor::changed(const DirectoryChange &change)
{
    if (change.everything)
        rescan();
    else
        reread(change.names);
}

void ClaudeSessionMonitor::rescan()
{
    assertMainThread();
    if (m_watch)
        m_watch->watch(m_directory);

    std::vector<ClaudeSession> sessions = scan();
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const ClaudeSession &a, const ClaudeSession &b) { return a.pid < b.pid; });
    if (sessions == m_last && !m_lastUnreported)
        return;
    m_lastUnreported = false;
    m_last = std::move(sessions);
    if (onChange)
        onChange(m_last);
}

std::vector<ClaudeSession> ClaudeSessionMonitor::scan()
{
    std::vector<ClaudeSession> sessions;
    // Built afresh, so that a directory emptied gives back what a full one took.
    std::unordered_map<std::string, ClaudeSession> files;
    // Files that are gone are forgotten, so one written anew and turned down again is told again.
    std::unordered_set<std::string> rejected;
    bool anyShared = false;
    const Dir dir{::opendir(m_directory.c_str())};
    // Listing order, hidden entries included.
    while (dir.dir) {
        const dirent *entry = ::readdir(dir.dir);
        if (!entry)
            break;
        if (!isSessionFileName(entry->d_name))
            continue;
        Entry read = readEntry(entry->d_name, entry->d_type == DT_LNK);
        anyShared = anyShared || read.shared;
        noteRejection(entry->d_name, read.rejected);
        if (read.rejected)
            rejected.insert(entry->d_name);
        if (read.session) {
            sessions.push_back(*read.session);
            files.insert_or_assign(entry->d_name, std::move(*read.session));
        }
    }
    m_files = std::move(files);
    m_rejected = std::move(rejected);
    m_anyShared = anyShared;
    return sessions;
}

void ClaudeSessionMonitor::reread(const std::vector<std::string> &names)
{
    assertMainThread();
    // A file reached by more than one name may change under a name no event tells of.
    if (names.size() > maxFilesReadSingly || m_anyShared) {
        rescan();
        return;
    }
    // Both lists are needed only to tell a rename (the same session under a new name) from a change.
    std::vector<ClaudeSession> removed, added;
    const auto byPid = [](const ClaudeSession &a, const ClaudeSession &b) { return a.pid < b.pid; };
    // The files read before a rescan takes over have changed m_last already: the rescan must not
    // take that list for the one last reported.
    const auto rescanInstead = [&] {
        m_lastUnreported = !removed.empty() || !added.empty();
        rescan();
    };
    for (const std::string &name : names) {
        if (!isSessionFileName(name))
            continue;
        Entry read = readEntry(name, false);
        noteRejection(name, read.rejected);
        if (read.shared) {
            rescanInstead();
            return;
        }
        const auto known = m_files.find(name);
        const ClaudeSession *old = known == m_files.end() ? nullptr : &known->second;
        if (!old && !read.session)
            continue;
        // Sessions sharing a pid are listed in the directory's order, which only a full listing
        // tells; a file put in place anew may have moved in it, even with the same content.
        if (read.session && pidHeldElsewhere(read.session->pid, old)) {
            rescanInstead();
            return;
        }
        if (old && read.session && *old == *read.session)
            continue;
        if (old) {
            const auto [first, last] = std::equal_range(m_last.begin(), m_last.end(), *old, byPid);
            const auto at = std::find(first, last, *old);
            if (at == last) { // cannot happen while m_last is m_files sorted; recover all the same
                rescanInstead();
                return;
            }
            m_last.erase(at);
            removed.push_back(std::move(known->second));
            m_files.erase(known);
        }
        if (read.session) {
            m_last.insert(std::upper_bound(m_last.begin(), m_last.end(), *read.session, byPid), *read.session);
            added.push_back(*read.session);
            m_files.emplace(name, std::move(*read.session));
        }
    }
    std::sort(removed.begin(), removed.end(), byPid);
    std::sort(added.begin(), added.end(), byPid);
    if (removed == added)
        return;
    if (onChange)
        onChange(m_last);
}

bool ClaudeSessionMonitor::pidHeldElsewhere(int32_t pid, const ClaudeSession *own) const
{
    const auto [first, last] = std::equal_range(m_last.begin(), m_last.end(), pid, PidOrder{});
    return last - first > (own && own->pid == pid ? 1 : 0);
}

ClaudeSessionMonitor::Entry ClaudeSessionMonitor::readEntry(const std::string &name, bool knownLink) const
{
    const std::string path = m_directory + "/" + name;
    Entry entry;
    struct stat info {};
    entry.shared = knownLink
        || (::lstat(path.c_str(), &info) == 0
            && (S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink > 1)));
    if (const auto bytes = readSessionFile(path)) {
        entry.session = ClaudeSession::parse(*bytes);
        entry.rejected = !entry.session;
    }
    return entry;
}

void ClaudeSessionMonitor::noteRejection(const std::string &name, bool rejected)
{
    if (!rejected) {
        m_rejected.erase(name);
        return;
    }
    // A file that stays broken would otherwise be told of at every rescan, once a minute.
    if (m_rejected.insert(name).second && onLog)
        onLog("claude session file rejected: " + DisplayText::shortened(DisplayText::sanitize(name)));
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
    return readRegularFile(path, maxFileSize).bytes;
}

} // namespace tamb
