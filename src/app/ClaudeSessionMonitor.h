#pragma once

#include "core/ClaudeSession.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tamb {

class DirectoryWatch;
struct DirectoryChange;

// Watches the directory in which Claude keeps one JSON file per running session and reports the
// list sorted by process id whenever it differs from the last one reported. A change to one file
// re-reads that file; a change to the directory itself, lost events and a look once a minute read
// every file. Either way the list is the one a reading of every file would give. Main thread only.
class ClaudeSessionMonitor {
public:
    ClaudeSessionMonitor(std::string directory, std::unique_ptr<DirectoryWatch> watch,
                         std::chrono::milliseconds rescanInterval = std::chrono::seconds(60));
    ~ClaudeSessionMonitor();

    ClaudeSessionMonitor(const ClaudeSessionMonitor &) = delete;
    ClaudeSessionMonitor &operator=(const ClaudeSessionMonitor &) = delete;

    // Receives each new list, synchronously from rescan() or from the re-read of the files a change
    // named.
    std::function<void(const std::vector<ClaudeSession> &)> onChange;
    // Receives a line for the log when a session file is turned down: once, until the file reads
    // well or goes away.
    std::function<void(const std::string &)> onLog;

    // Once: watch the directory, start the periodic rescan, rescan at once.
    void start();
    // Reads the directory and reports a changed list. Also looks again for a directory that was
    // missing, so one that appears later is watched from then on.
    void rescan();

    const std::vector<ClaudeSession> &last() const { return m_last; }

    // Session files are small; anything larger, or anything but a regular file (a pipe would block
    // the main thread), is not a session file.
    static constexpr std::size_t maxFileSize = 1024 * 1024;
    // The bytes of a regular file of at most maxFileSize; none otherwise.
    static std::optional<std::string> readSessionFile(const std::string &path);
    // Whether a directory entry's name has the extension "json", exactly.
    static bool isSessionFileName(std::string_view name);

    // More changed files than this at once are read in one rescan.
    static constexpr std::size_t maxFilesReadSingly = 64;

private:
    struct Entry {
        std::optional<ClaudeSession> session;
        // A symbolic link, or a file with more than one name: a change to it may be told under
        // another name only.
        bool shared = false;
        // Read, but no session file.
        bool rejected = false;
    };

    void changed(const DirectoryChange &change);
    void reread(const std::vector<std::string> &names);
    std::vector<ClaudeSession> scan();
    Entry readEntry(const std::string &name, bool knownLink) const;
    // Tells of a file turned down, unless it was turned down already at its last reading.
    void noteRejection(const std::string &name, bool rejected);
    // Whether a file other than the one whose session was `own` holds a session with this pid.
    bool pidHeldElsewhere(int32_t pid, const ClaudeSession *own) const;

    std::string m_directory;
    std::unique_ptr<DirectoryWatch> m_watch;
    QTimer m_rescanTimer;
    std::vector<ClaudeSession> m_last;
    // What each session file read well held when last read, by name: m_last is these, sorted.
    std::unordered_map<std::string, ClaudeSession> m_files;
    // The files turned down at their last reading, by name: each is told once.
    std::unordered_set<std::string> m_rejected;
    // Whether the last full rescan met a file reached by more than one name.
    bool m_anyShared = false;
    // m_last holds changes a re-read made and never reported, as it gave way to a rescan.
    bool m_lastUnreported = false;
};

} // namespace tamb
