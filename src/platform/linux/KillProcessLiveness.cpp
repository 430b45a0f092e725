#include "platform/linux/KillProcessLiveness.h"

#include <cerrno>
#include <csignal>

namespace tamb {

bool KillProcessLiveness::isProcessAlive(int32_t pid)
{
    // kill(0, ...) addresses our own process group and kill(-1, ...) every process we may signal,
    // so those answers say nothing about one process; a negative pid names a whole group.
    if (pid <= 0)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace tamb
