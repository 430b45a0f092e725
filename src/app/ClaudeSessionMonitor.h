#pragma once

#include "core/ClaudeSession.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamb {

class DirectoryWatch;

// Watches the directory in which Claude keeps one JSON file per running session, reads every
// session file on each change there and at least once a minute, and reports the list sorted by
// process id whenever it differs from the last one reported. Main thread only.
class ClaudeSessionMonitor
{
public:
    ClaudeSessionMonitor(std::string directory, std::unique_ptr<DirectoryWatch> watch,
                         std::chrono::milliseconds rescanInterval = std::chrono::seconds(60));
    ~ClaudeSessionMonitor();

    ClaudeSessionMonitor(const ClaudeSessionMonitor &) = delete;
    ClaudeSessionMonitor &operator=(const ClaudeSessionMonitor &) = delete;

    // Receives each new list, synchronously from rescan().
    std::function<void(const std::vector<ClaudeSession> &)> onChange;

    // Once: watch the directory, start the periodic rescan, rescan at once.
    void start();
    // Reads the directory and reports a changed list. Also looks again for a directory that was
    // missing, so one that appears later is watched from then on.
    void rescan();

    const std::string &directory() const { return m_directory; }
    const std::vector<ClaudeSession> &last() const { return m_last; }

    // Session files are small; anything larger, or anything but a regular file (a pipe would block
    // the main thread), is not a session file.
    static constexpr std::size_t maxFileSize = 1024 * 1024;
    // The bytes of a regular file of at most maxFileSize; none otherwise.
    static std::optional<std::string> readSessionFile(const std::string &path);
    // Whether a directory entry's name has the extension "json", exactly.
    static bool isSessionFileName(std::string_view name);

private:
    std::vector<ClaudeSession> scan() const;

    std::string m_directory;
    std::unique_ptr<DirectoryWatch> m_watch;
    QTimer m_rescanTimer;
    std::vector<ClaudeSession> m_last;
};

} // namespace tamb
