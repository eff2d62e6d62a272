// The frame event plans: per video frequency, the cycle of every regular event of
// a frame (scan lines, start of VBL, VBL) from the frame's start.
#ifndef VEMRA_MACHINE_EVENT_PLAN_H
#define VEMRA_MACHINE_EVENT_PLAN_H

typedef void (*EVENTPROC)();

struct screen_event_entry {
  int time;
  EVENTPROC event;
};

const int EVENT_PLAN_50HZ_SIZE = 317, EVENT_PLAN_60HZ_SIZE = 267, EVENT_PLAN_70HZ_SIZE = 604;

extern screen_event_entry event_plan_50hz[EVENT_PLAN_50HZ_SIZE + 1];
extern screen_event_entry event_plan_60hz[EVENT_PLAN_60HZ_SIZE + 1];
extern screen_event_entry event_plan_70hz[EVENT_PLAN_70HZ_SIZE + 1];
extern screen_event_entry event_plan_boosted_50hz[EVENT_PLAN_50HZ_SIZE + 1];
extern screen_event_entry event_plan_boosted_60hz[EVENT_PLAN_60HZ_SIZE + 1];
extern screen_event_entry event_plan_boosted_70hz[EVENT_PLAN_70HZ_SIZE + 1];
extern screen_event_entry *const event_plan[3];
extern screen_event_entry *const event_plan_boosted[3];

// The 50 Hz plan's VBL entry, which lines of 508 cycles move earlier during a frame.
extern screen_event_entry *event_plan_50hz_vbl;
const int FRAME_CYCLES_50HZ = 160256;

#endif
