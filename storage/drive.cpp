#include "storage/drive.h"

TSF314 SF314[2];
TDisk Disk[2];

#include "cpu/registers.h"
#include "machine/option.h"

// No disk turns in this form: the next pulse is a second away.
void TSF314::IndexPulse() {
  time_of_last_ip = time_of_next_ip;
  time_of_next_ip = uint32_t(cpu_time_now()) + CpuNormalHz;
}

void TSF314::Motor(bool on) {
  if (on) State |= DRIVE_MOTOR;
  else State &= uint8_t(~DRIVE_MOTOR);
}
