#include "platform/linux/KillProcessLiveness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace tamb;

TEST(KillProcessLiveness, RunningProcesses)
{
    KillProcessLiveness liveness;
    EXPECT_TRUE(liveness.isProcessAlive(::getpid()));
    // Process 1 belongs to root: kill answers EPERM for an ordinary user, and the process exists.
    EXPECT_TRUE(liveness.isProcessAlive(1));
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
