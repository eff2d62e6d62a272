// The Blitter.
#pragma once

#include <cstdint>

struct blitter_struct {
  bool busy; // a blit is in progress
};

extern blitter_struct Blit;

void Blitter_Start_Now();
