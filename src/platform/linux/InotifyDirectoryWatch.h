#pragma once

#include "platform/DirectoryWatch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/types.h>

#include <chrono>
#include <memory>

namespace tamb {

// inotify on one directory, read through a socket notifier on the main thread.
class InotifyDirectoryWatch : public DirectoryWatch
{
public:
    // gap: the least time between two reports while changes keep coming.
    explicit InotifyDirectoryWatch(std::chrono::milliseconds gap = std::chrono::milliseconds(500));
    ~InotifyDirectoryWatch() override;

    InotifyDirectoryWatch(const InotifyDirectoryWatch &) = delete;
    InotifyDirectoryWatch &operator=(const InotifyDirectoryWatch &) = delete;

    bool watch(const std::string &directory) override;

    bool isWatching() const { return m_wd >= 0; }

private:
    // Drains the queue; whether anything in it concerns the watched directory.
    bool readEvents();
    void report();
    void gapEnded();
    void forget();

    int m_fd = -1;
    int m_wd = -1;
    std::string m_directory;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_gap;
};

} // namespace tamb
