#pragma once

#include "platform/DirectoryWatch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/types.h>

#include <chrono>
#include <memory>

namespace tamb {

// inotify on one directory, read through a socket notifier on the main thread. While the directory
// is missing, its nearest existing parent is watched for its return (a removed and re-created
// directory is watched again at once, not at the owner's next look).
class InotifyDirectoryWatch : public DirectoryWatch
{
public:
    // gap: the least time between two reports while changes keep coming; longer after a report the
    // owner took long over.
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
    // Watches the nearest existing parent of m_wanted for the next part of the way down; true when
    // that part is there already, so the caller looks again.
    bool awaitReturn();
    void forgetParent();

    int m_fd = -1;
    int m_wd = -1;
    std::string m_wanted;    // the directory asked for, watched or not
    std::string m_directory; // the directory watched by m_wd
    int m_parentWd = -1;     // on the nearest existing parent while m_wanted is missing
    std::string m_nextName;  // the entry of that parent on the way to m_wanted
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::chrono::milliseconds m_gapLength;
    QTimer m_gap;
    std::chrono::steady_clock::time_point m_earliestReport;
    DirectoryChange m_pending;
};

} // namespace tamb
