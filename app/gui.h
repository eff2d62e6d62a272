// The shell's services to the emulation.
#pragma once

// Runs due toolkit timers and handles at most one pending X event; 2 when none was pending.
int PeekEvent();
