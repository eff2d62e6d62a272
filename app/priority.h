// "Make Vemra high priority": while the emulation runs, the process's niceness is lowered as
// far as this user may (at most 10 steps, never below where it stood when the run began), and
// put back when the run ends.
#ifndef VEMRA_APP_PRIORITY_H
#define VEMRA_APP_PRIORITY_H

// The niceness the run began with is remembered; the lowest one allowed is taken.
void priority_raise();
// Back to the niceness the run began with; nothing when it was not raised.
void priority_restore();

#endif
