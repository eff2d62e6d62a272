/*
 * Holds the processor state shared by the handlers and exchanges the stack pointers, r[15] and
 * other_sp, when the mode changes.
 */
#include "cpu/registers.h"

int32_t r[16];
int32_t other_sp;
TStatusRegister sr = {0x2700, 0, 1, 0, 0, 0};
uint32_t pc;
uint32_t pc_high_byte;
uint32_t old_pc;
uint16_t ir;
bool cpu_stopped;

uint8_t m68k_src_b;
uint16_t m68k_src_w;
uint32_t m68k_src_l;
uint8_t* m68k_dest;
uint32_t abus;
uint32_t effective_address;
uint16_t m68k_iriwo;
uint32_t m68k_old_dest;
uint32_t compare_buffer;
uint32_t iobuffer;
uint32_t ioad;
uint32_t ioaccess;

int32_t cpu_cycles;
int32_t cpu_timer;

// The exchange is unconditional, so a second call in user mode would bring the supervisor stack
// pointer back.
void change_to_user_mode()
{
  int32_t t = r[15];
  r[15] = other_sp;
  other_sp = t;
  sr.system &= (uint16_t)~SR_SUPER;
}

void change_to_supervisor_mode()
{
  int32_t t = r[15];
  r[15] = other_sp;
  other_sp = t;
  sr.system |= SR_SUPER;
}

void sr_changed_from_supervisor()
{
  if (!sr.supervisor()) {
    sr.system |= SR_SUPER;
    change_to_user_mode();
  }
}

// Sets flags but clears none: a positive r[0] leaves n and z as they were.
void sr_check_z_n_l_for_r0()
{
  m68k_dest = (uint8_t*)&r[0];
  if (r[0] < 0)
    sr.n = -1;
  else if (r[0] == 0)
    sr.z = 0;
}
