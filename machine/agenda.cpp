/*
 * Holds delayed jobs in an array sorted with the latest first, so the soonest is the last entry
 * and is taken by shortening the array. agenda_add inserts in order, and agenda_process takes due
 * jobs off and runs them. agenda_next_time follows the last entry's time, so adding, deleting and
 * taking jobs must refresh it.
 */
#include "machine/agenda.h"

#include <climits>
#include <cstdio>

#include "cpu/registers.h"
#include "machine/option.h"
#include "video/shifter.h"

agenda_entry agenda[MAX_AGENDA_LENGTH];
int agenda_length = 0;
int agenda_next_time = INT_MAX;
std::mutex agenda_mutex;
std::atomic<int> hbl_count{0};

namespace {

int sharing_threads = 0; // changed on the main thread only, while no such thread runs

// The agenda's lock, taken only while another thread can use the agenda.
class AgendaLock {
 public:
  // The choice is remembered, so the destructor unlocks exactly when the constructor locked.
  AgendaLock() : locked(sharing_threads > 0) {
    if (locked) agenda_mutex.lock();
  }
  ~AgendaLock() {
    if (locked) agenda_mutex.unlock();
  }
  AgendaLock(const AgendaLock &) = delete;
  AgendaLock &operator=(const AgendaLock &) = delete;

 private:
  bool locked;
};

} // namespace

void agenda_share(bool with_thread) { sharing_threads += with_thread ? 1 : -1; }

static void agenda_update_next_time() {
  // An empty agenda gets a time one line in the past.
  agenda_next_time = agenda_length ? agenda[agenda_length - 1].time : time_add(hbl_count.load(), -1);
}

void agenda_add(LPAGENDAPROC routine, int n, int param) {
  AgendaLock lock;
  if (agenda_length >= MAX_AGENDA_LENGTH) {
    printf("AARRRGGGHH!: Agenda full, can't add!\n");
    return;
  }
  int due = time_add(hbl_count.load(), n);
  // Stopping at an equal time puts the new job in front of older ones due then, so it runs after
  // them: adding 20 to 30, 20 gives 30, new 20, old 20.
  int j = 0;
  while (j < agenda_length && time_diff(agenda[j].time, due) > 0) j++;
  for (int k = agenda_length; k > j; k--) agenda[k] = agenda[k - 1];
  agenda[j] = {routine, due, param};
  agenda_length++;
  agenda_next_time = agenda[agenda_length - 1].time;
}

void agenda_delete(LPAGENDAPROC routine) {
  AgendaLock lock;
  int out = 0;
  for (int i = 0; i < agenda_length; i++) {
    if (agenda[i].perform != routine) agenda[out++] = agenda[i];
  }
  agenda_length = out;
  agenda_update_next_time();
}

int agenda_get_queue_pos(LPAGENDAPROC routine) {
  AgendaLock lock;
  for (int i = agenda_length - 1; i >= 0; i--) {
    if (agenda[i].perform == routine) return i;
  }
  return -1;
}

bool agenda_replace_param(LPAGENDAPROC routine, int param) {
  AgendaLock lock;
  for (int i = agenda_length - 1; i >= 0; i--) {
    if (agenda[i].perform == routine) {
      agenda[i].param = param;
      return true;
    }
  }
  return false;
}

void agenda_clear() {
  AgendaLock lock;
  agenda_length = 0;
}

void agenda_process() {
  for (;;) {
    agenda_entry job;
    {
      AgendaLock lock;
      if (agenda_length == 0 || time_diff(hbl_count.load(), agenda[agenda_length - 1].time) < 0) {
        agenda_update_next_time();
        return;
      }
      // The job is copied and removed under the lock but run after its release, since it may
      // itself call agenda_add and the mutex is not recursive. A job it adds with n = 0 still runs
      // in this pass.
      job = agenda[--agenda_length];
      agenda_update_next_time();
    }
    if (job.perform) job.perform(job.param);
  }
}

unsigned MILLISECONDS_TO_HBLS(unsigned ms) {
  unsigned line = unsigned(Shifter.current_line.cycles);
  // Avoids dividing by zero; with 8,000,000 Hz and 512 cycles there are 15625 lines a second, so
  // 20 ms gives 312.
  if (line == 0) line = 512;
  return ms * (CpuNormalHz / line) / 1000;
}
