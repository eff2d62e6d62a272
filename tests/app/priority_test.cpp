// "Make Vemra high priority": a run lowers the niceness only as far as the user may, never
// raises it (which would lower the priority), and the end of the run puts it back.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/priority.h"

namespace {

int niceness() { return getpriority(PRIO_PROCESS, 0); }

// In a child process as the user nobody, starting at niceness start: 0 when the run kept it
// at start (an unprivileged user may not lower it) and the end of the run left it there.
int unprivileged_run(int start) {
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit none = {0, 0};
    if (setpriority(PRIO_PROCESS, 0, start) != 0 || setrlimit(RLIMIT_NICE, &none) != 0) _exit(10);
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(11);
    priority_raise();
    if (niceness() != start) _exit(12);
    priority_restore();
    _exit(niceness() == start ? 0 : 13);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(HighPriority, ARunLowersTheNicenessAsFarAsAllowedAndPutsItBack) {
  const int start = niceness();
  priority_raise();
  const int during = niceness();
  EXPECT_LE(during, start) << "never a lower priority than at the start";
  EXPECT_GE(during, start - 10);
  if (geteuid() == 0) {
    EXPECT_LT(during, start) << "a user who may raises it";
  }
  priority_raise();  // a second start changes nothing
  EXPECT_EQ(niceness(), during);
  priority_restore();
  EXPECT_EQ(niceness(), start);
  priority_restore();
  EXPECT_EQ(niceness(), start);
}

TEST(HighPriority, AUserWhoMayNotRaiseItKeepsTheNicenessHeStartedWith) {
  for (int start : {0, 5, 19}) EXPECT_EQ(unprivileged_run(start), 0) << start;
}

}  // namespace
