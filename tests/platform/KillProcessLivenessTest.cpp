#include "platform/linux/KillProcessLiveness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tamb;

namespace {

// Runs the check in a child that gave up root, for the case of a process owned by someone else.
bool aliveAsNobody(int32_t pid)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(KillProcessLiveness().isProcessAlive(pid) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(KillProcessLiveness, RunningProcesses)
{
    KillProcessLiveness liveness;
    EXPECT_TRUE(liveness.isProcessAlive(::getpid()));
    EXPECT_TRUE(liveness.isProcessAlive(1));
    // Process 1 belongs to root: for anyone else kill answers EPERM, and the process exists.
    if (::geteuid() == 0) {
        EXPECT_TRUE(aliveAsNobody(1));
    }
}

TEST(KillProcessLiveness, GoneProcessesAndGroupAddresses)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    KillProcessLiveness liveness;
    EXPECT_FALSE(liveness.isProcessAlive(child)); // reaped, so its id names nobody (barring reuse)
    // kill(0) and kill(-1) would succeed, addressing a group instead of one process.
    for (int32_t pid : {0, -1, -::getpgrp(), INT32_MIN})
        EXPECT_FALSE(liveness.isProcessAlive(pid)) << pid;
}
