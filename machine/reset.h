// Power-on, resets of the ST and the machine changes held for the next cold reset.
#ifndef VEMRA_MACHINE_RESET_H
#define VEMRA_MACHINE_RESET_H

// reset_st flag bits.
enum : unsigned long {
  RESET_WARM = 1,
  RESET_NOCHANGESETTINGS = 2,
  RESET_NOSTOP = 4,
  RESET_NOBACKUP = 8,
};

struct extmon_size {
  int width, height, planes;
};
extern const extmon_size extmon_res[11];

void power_on();
void reset_peripherals(bool cold);
void reset_st(unsigned long flags);
void GUIColdResetChangeSettings();

#endif
