// The WD1772 floppy controller and the floppy globals the machine reads. This
// first form runs the head-moving commands and, with no disk turning, leaves the
// sector commands busy until TOS gives up and forces an interrupt.
#ifndef VEMRA_STORAGE_FDC_H
#define VEMRA_STORAGE_FDC_H

#include <cstdint>

class TWD1772 {
public:
  uint8_t CR = 0, TR = 0, SR = 0x04, DR = 0, SectorRegister = 0;
  uint8_t StatusType = 1;  // type I status shows write protect and spin-up
  uint8_t InterruptCondition = 2;
  int update_time = 0;     // cycle time of the next update (bit-level engine)
  bool Stepping = true;

  uint8_t IORead(int reg);
  void IOWrite(int reg, uint8_t value);
  void OnUpdate();
  void Reset(bool cold);
  int CommandType(int command = -1);
  bool WritingToDisk();
};
extern TWD1772 WD1772;

extern uint8_t floppy_head_track[2];
extern uint8_t floppy_irq_flag;
extern uint8_t fdc_spinning_up;
extern uint8_t num_connected_floppies;
extern uint8_t floppy_instant_sector_access;
extern uint8_t floppy_access_ff_counter;
extern bool floppy_access_started_ff;

// True while the bit-level engine times the controller (no drive here does).
bool fdc_update_event_active();

void agenda_fdc_spun_up(int);
void agenda_fdc_motor_flag_off(int);
void agenda_fdc_finished(int);
void agenda_floppy_seek(int);
void agenda_floppy_readwrite_sector(int);
void agenda_floppy_read_address(int);
void agenda_floppy_read_track(int);
void agenda_floppy_write_track(int);
void agenda_fdc_verify(int);

void floppy_power_on();  // the floppy hardware's power-on state

#endif
