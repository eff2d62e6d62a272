#include "app/priority.h"

#include <sys/resource.h>

#include <cerrno>

namespace {

const int MAX_STEPS = 10;  // a run never takes more than this from other programs
bool raised = false;
int start_niceness = 0;

}  // namespace

void priority_raise() {
  if (raised) return;
  errno = 0;
  int now = getpriority(PRIO_PROCESS, 0);
  if (errno) return;
  // The kernel refuses a lower niceness than the user may have (RLIMIT_NICE, or none without
  // the right to it); the first one it takes is the lowest allowed.
  for (int n = now - MAX_STEPS; n < now; n++) {
    if (n < -20) continue;
    if (setpriority(PRIO_PROCESS, 0, n) == 0) {
      start_niceness = now;
      raised = true;
      return;
    }
  }
}

void priority_restore() {
  if (!raised) return;
  setpriority(PRIO_PROCESS, 0, start_niceness);
  raised = false;
}
