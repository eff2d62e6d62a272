#include "storage/fdc.h"

#include "cpu/registers.h"
#include "machine/agenda.h"
#include "machine/option.h"
#include "machine/mfp.h"
#include "storage/drive.h"
#include "storage/floppy_image.h"
#include "storage/floppy_select.h"

TWD1772 WD1772;

uint8_t floppy_head_track[2];
uint8_t floppy_irq_flag = 0;
uint8_t fdc_spinning_up = 0;
uint8_t num_connected_floppies = 2;
uint8_t floppy_instant_sector_access = 1;
uint8_t floppy_access_ff_counter = 0;
bool floppy_access_started_ff = false;

enum { FDC_BUSY = 0x01, FDC_TRACK0 = 0x04, FDC_SPUN_UP = 0x20, FDC_MOTOR_ON = 0x80 };

static void fdc_set_irq(bool on) {
  floppy_irq_flag = on ? 0x80 : 0;
  mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, !on);
}

bool fdc_update_event_active() { return false; }

int TWD1772::CommandType(int command) {
  int c = command < 0 ? CR : command;
  if (!(c & 0x80)) return 1;
  if ((c & 0xC0) == 0x80) return 2;
  if ((c & 0xF0) == 0xD0) return 4;
  return 3;
}

bool TWD1772::WritingToDisk() { return (CR & 0xE0) == 0xA0 || (CR & 0xF0) == 0xF0; }

uint8_t TWD1772::IORead(int reg) {
  switch (reg & 3) {
    case 0:
      fdc_set_irq(false);
      return SR;
    case 1: return TR;
    case 2: return SectorRegister;
    default: return DR;
  }
}

void TWD1772::IOWrite(int reg, uint8_t value) {
  switch (reg & 3) {
    case 1: TR = value; return;
    case 2: SectorRegister = value; return;
    case 3: DR = value; return;
  }
  if (CommandType(value) == 4) {
    agenda_delete(agenda_fdc_finished);
    CR = value;
    SR &= uint8_t(~FDC_BUSY);
    if (value & 0x0F) fdc_set_irq(true);
    return;
  }
  if (SR & FDC_BUSY) return;
  CR = value;
  fdc_set_irq(false);
  SR = FDC_MOTOR_ON | FDC_BUSY;
  SF314[floppy_current_drive()].Motor(true);
  agenda_delete(agenda_fdc_motor_flag_off);
  if (CommandType() == 1) agenda_add(agenda_fdc_finished, 20, 0);
}

// The end of a head-moving command.
void agenda_fdc_finished(int) {
  TWD1772 &c = WD1772;
  int drive = floppy_current_drive();
  switch (c.CR & 0xF0) {
    case 0x00: c.TR = 0; break;
    case 0x10: c.TR = c.DR; break;
    default:
      if (c.CR & 0x10) c.TR = uint8_t(c.TR + ((c.CR & 0x40) ? ((c.CR & 0x20) ? -1 : 1) : 0));
      break;
  }
  floppy_head_track[drive] = c.TR;
  c.SR = uint8_t(FDC_MOTOR_ON | FDC_SPUN_UP | (c.TR == 0 ? FDC_TRACK0 : 0));
  fdc_set_irq(true);
  agenda_add(agenda_fdc_motor_flag_off, 300, 0);
}

void agenda_fdc_motor_flag_off(int) {
  WD1772.SR &= uint8_t(~FDC_MOTOR_ON);
  SF314[0].Motor(false);
  SF314[1].Motor(false);
}

// The sector-level engine needs no update events: the next is a second away.
void TWD1772::OnUpdate() { update_time = cpu_time_now() + int(CpuNormalHz); }

void TWD1772::Reset(bool) {
  SR = 0x04;
  InterruptCondition = 2;
  agenda_delete(agenda_fdc_finished);
}

void agenda_fdc_spun_up(int) {}
void agenda_floppy_seek(int) {}
void agenda_floppy_readwrite_sector(int) {}
void agenda_floppy_read_address(int) {}
void agenda_floppy_read_track(int) {}
void agenda_floppy_write_track(int) {}
void agenda_fdc_verify(int) {}

void floppy_power_on() {
  WD1772.SR = 0x04;
  WD1772.TR = WD1772.SectorRegister = WD1772.DR = WD1772.CR = 0;
  WD1772.InterruptCondition = 2;
  WD1772.Stepping = false;
  for (int d = 0; d < 2; d++) {
    floppy_head_track[d] = 0;
    SF314[d].Id = uint8_t(d);
    SF314[d].State &= uint8_t(~DRIVE_MOTOR);
    SF314[d].Speed = 300;
    Disk[d].Id = uint8_t(d);
    floppy_mediach[d] = 0;
  }
  floppy_irq_flag = 0;
  fdc_spinning_up = 0;
}
