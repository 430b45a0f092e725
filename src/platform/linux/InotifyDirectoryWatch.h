#pragma once

#include "platform/DirectoryWatch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamb {

// inotify on one directory, read through a socket notifier on the main thread. The way to it is
// watched only for what can make the path lead elsewhere: each directory on the way for its own move
// or removal, the directory above a symbolic link on the way for that name, and the deepest directory
// there is, while the next step is missing, for its making. So a directory removed and re-created, a
// parent moved away and back, or a symlink swapped in is followed at once, not at the owner's next
// look, while the files made and removed beside the way all day (in the home folder above all) never
// wake the owner.
class InotifyDirectoryWatch : public DirectoryWatch {
public:
    // gap: the least time between two reports while changes keep coming; longer after a report the
    // owner worked long over (its processor time, not the time it waited for others).
    explicit InotifyDirectoryWatch(std::chrono::milliseconds gap = std::chrono::milliseconds(10));
    ~InotifyDirectoryWatch() override;

    InotifyDirectoryWatch(const InotifyDirectoryWatch &) = delete;
    InotifyDirectoryWatch &operator=(const InotifyDirectoryWatch &) = delete;

    bool watch(const std::string &directory) override;

    bool isWatching() const { return m_wd >= 0; }

private:
    // Drains the queue into m_pending.
    void readEvents();
    void reportOrWait();
    void report();
    void forget();
    // Watches each existing directory on the way to m_wanted for what can change where it leads;
    // false when the way changed before it was watched.
    bool watchWay();
    void forgetWay();

    int m_fd = -1;
    int m_wd = -1;
    std::string m_wanted;    // the directory asked for, watched or not
    std::string m_directory; // the directory watched by m_wd
    // The directories on the way to m_wanted: watch descriptor to the names of the next steps (more
    // than one when two steps lead to the same directory).
    std::map<int, std::vector<std::string>> m_way;
    // Something on the way moved, went or was made since the way was watched: it is walked afresh,
    // even while the path still leads to the watched directory.
    bool m_wayStale = true;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::chrono::milliseconds m_gapLength;
    QTimer m_gap;
    std::chrono::steady_clock::time_point m_earliestReport;
    DirectoryChange m_pending;
};

} // namespace tamb
