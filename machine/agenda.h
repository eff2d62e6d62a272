// The agenda: up to 32 delayed jobs, each a routine with one int parameter that
// falls due after a number of scan lines. The main thread runs it; the port devices'
// threads post their news to it (ports_take_notices) instead of adding jobs. A
// thread that does add jobs declares itself (agenda_share), and while one does,
// every operation takes the agenda's one lock; otherwise none is taken.
#ifndef VEMRA_MACHINE_AGENDA_H
#define VEMRA_MACHINE_AGENDA_H

#include <atomic>
#include <cstdint>
#include <mutex>

typedef void (*LPAGENDAPROC)(int);

struct agenda_entry {
  LPAGENDAPROC perform;
  int time;
  int param;
};

const int MAX_AGENDA_LENGTH = 32;

extern agenda_entry agenda[MAX_AGENDA_LENGTH];
extern int agenda_length;
extern int agenda_next_time;
extern std::mutex agenda_mutex;

// A thread other than the main thread starts (true) or has stopped (false) using the
// agenda. Called on the main thread, before such a thread starts and after it has
// been joined, so that the agenda is locked exactly while it can be shared.
void agenda_share(bool with_thread);

// Scan-line events since power-on: the agenda's clock. Written by the main
// thread only; other threads read it as one atomic load.
extern std::atomic<int> hbl_count;
// Scan lines since the last multiple of period: the count read as unsigned, so that the
// phase stays in [0, period) once the count has wrapped.
inline int hbl_count_phase(int period) { return int(uint32_t(hbl_count.load()) % uint32_t(period)); }

// The routines that snapshots can name, by index, ended by the value 1.
extern const LPAGENDAPROC agenda_list[];
int agenda_list_index(LPAGENDAPROC routine);  // -1 when not in the table

void agenda_add(LPAGENDAPROC routine, int n, int param);
void agenda_delete(LPAGENDAPROC routine);
int agenda_get_queue_pos(LPAGENDAPROC routine);
// Gives the soonest entry of the routine a new parameter; false when none is queued.
bool agenda_replace_param(LPAGENDAPROC routine, int param);
void agenda_clear();                           // power-on: empty table
// Runs every job due by now; the scan-line event calls it after incrementing hbl_count.
void agenda_process();

unsigned MILLISECONDS_TO_HBLS(unsigned ms);

#endif
