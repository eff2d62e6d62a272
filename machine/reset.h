// Power-on and resets of the ST.
#pragma once

// reset_st flag bits.
enum : unsigned long {
  RESET_WARM = 1,
  RESET_NOCHANGESETTINGS = 2,
  RESET_NOSTOP = 4,
  RESET_NOBACKUP = 8,
};

void reset_peripherals(bool cold);
void reset_st(unsigned long flags);
