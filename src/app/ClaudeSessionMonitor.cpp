#include "app/ClaudeSessionMonitor.h"

#include "platform/DirectoryWatch.h"
#include "platform/linux/RegularFile.h"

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
    return readRegularFile(path, maxFileSize).bytes;
}

} // namespace tamb
