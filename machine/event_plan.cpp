/*
 * Provides zero-filled storage for a plain and a boosted event table per video frequency; the two
 * pointer arrays select one by index 0, 1 or 2 for 50, 60 or 70 Hz.
 */
#include "machine/event_plan.h"

screen_event_entry event_plan_50hz[EVENT_PLAN_50HZ_SIZE + 1];
screen_event_entry event_plan_60hz[EVENT_PLAN_60HZ_SIZE + 1];
screen_event_entry event_plan_70hz[EVENT_PLAN_70HZ_SIZE + 1];
screen_event_entry event_plan_boosted_50hz[EVENT_PLAN_50HZ_SIZE + 1];
screen_event_entry event_plan_boosted_60hz[EVENT_PLAN_60HZ_SIZE + 1];
screen_event_entry event_plan_boosted_70hz[EVENT_PLAN_70HZ_SIZE + 1];
screen_event_entry *const event_plan[3] = {event_plan_50hz, event_plan_60hz, event_plan_70hz};
screen_event_entry *const event_plan_boosted[3] = {event_plan_boosted_50hz, event_plan_boosted_60hz,
                                                   event_plan_boosted_70hz};
screen_event_entry *event_plan_50hz_vbl = nullptr;
