// Ctrl-C while a run is changing files only asks the run to stop, at its next
// line or member. Should the run not get there (stuck in a call that does not
// return), the user presses Ctrl-C again: that ends the tool at once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "cli/upgrade_tool.h"
#include "conversion/abort_requested.h"
#include "platform/terminal.h"

namespace tulvex::cli {
namespace {

constexpr int kFirstNotNoted = 11;
constexpr int kSurvivedSecond = 12;

TEST(SecondInterrupt, FirstAsksTheRunToStopSecondEndsAtOnce) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        InstallInterruptHandling();
        SetInterruptMode(InterruptMode::RequestAbort);
        ::raise(SIGINT);
        if (!InterruptRequested() || !Module1::IsAbortRequested()) ::_exit(kFirstNotNoted);
        ::raise(SIGINT);
        ::_exit(kSurvivedSecond);
    }
    ASSERT_GT(pid, 0);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), kInterruptedStatus);
}

}  // namespace
}  // namespace tulvex::cli
