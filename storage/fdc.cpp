// The WD1772's register interface and the sector-level engine.
#include "storage/fdc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "machine/shell_services.h"
#include "cpu/stmemory.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "storage/dma.h"
#include "storage/drive.h"
#include "storage/floppy_image.h"
#include "storage/floppy_select.h"
#include "video/shifter.h"

// Register accesses from the machine turn into a WD1772 command that either goes to the bit-level
// engine or is decoded here, depending on the selected drive. In the sector-level path
// floppy_fdc_command waits out any spin-up, fdc_execute dispatches on the command type, and the
// handlers queue agenda jobs that move 16 bytes or one head step at a time and requeue themselves.
// Jobs share the WD1772 registers, the head positions and floppy_irq_flag, which tells fdc_execute
// whether it must queue the completion itself. Completion goes through agenda_fdc_finished, which
// drops busy and pulls the interrupt line. Some failures queue nothing, so the chip stays busy
// until a force interrupt or a reset.
TWD1772 WD1772;

uint8_t floppy_head_track[2] = {0, 0};
uint8_t floppy_irq_flag = 0;
uint8_t fdc_spinning_up = 0;
bool floppy_instant_sector_access = true;
uint8_t num_connected_floppies = 2;
const int fdc_step_time_to_hbls[4] = {94, 188, 32, 47};
int floppy_write_track_bytes_done = 0;
bool floppy_access_ff = false;
uint8_t floppy_access_ff_counter = 0;
bool floppy_access_started_ff = false;
uint32_t FDCCantWriteDisplayTimer = 0;
uint32_t last_reinsert_time[2] = {0, 0};

namespace {

// -1 means that no ID field is waiting for its data, in which case agenda_floppy_write_track skips
// the data block instead of storing it.
int nSector = -1;       // write track: the sector of the ID field just written
int SectorLen = 512;
int BytesRead = 0;      // read track
// Kept between agenda steps: it is computed on the first step of a sector and sent many steps
// later, after the data.
uint16_t CRC = 0xFFFF;

constexpr int MOTOR_OFF_MS = 1800;
// Phase 0 finds the sector, phases 1 to 64 move up to 1024 bytes, phase 65 decides whether to go
// on, and 66 to 70 only let time pass before the next sector.
constexpr int READ_WRITE_STEPS = 71;  // steps of one sector in a multiple-sector transfer
constexpr int STEP_SECTOR_DONE = 65;
constexpr int READ_TRACK_STEPS_PER_SECTOR = 154;

int drive() { return floppy_current_drive(); }
TFloppyImage &disk() { return FloppyDrive[drive()]; }
int head() { return floppy_head_track[drive()]; }

// The head can stand beyond the last track of the array, so the range test must come before the
// lookup. Such tracks count as not reformatted.
bool track_reformatted(const TFloppyImage &fd, int side, int track) {
  return track >= 0 && track <= FLOPPY_MAX_TRACK_NUM && fd.TrackReformatted[side & 1][track];
}

// Deleting first keeps a single countdown pending, so each step of a long transfer pushes the
// motor stop back instead of leaving an earlier one to fire in the middle.
void motor_off_later() {
  agenda_delete(agenda_fdc_motor_flag_off);
  agenda_add(agenda_fdc_motor_flag_off, int(MILLISECONDS_TO_HBLS(MOTOR_OFF_MS)), 0);
}

void access_fast_forward() {
  if (floppy_access_ff) floppy_access_ff_counter = 20;
}

int hbls_to_next_revolution() {
  return FDC_HBLS_PER_ROTATION - hbl_count_phase(FDC_HBLS_PER_ROTATION);
}

// Read and write track move 16 bytes a step, 31350 bytes a second.
int track_step_hbls() {
  // 1959 is 31350 / 16, the steps in a second. With about 15650 lines a second the division
  // truncates to 7 lines a step, and the floor of 1 keeps the delay from reaching zero.
  return std::max(1, int(CpuNormalHz / unsigned(TSF314::CyclesPerScanline())) / 1959);
}

// The MFP input is active low: a clear bit means the controller is asking for an interrupt.
bool interrupt_line_active() { return !(mfp_reg[MFPR_GPIP] & (1 << MFP_GPIP_FDC_BIT)); }

}  // namespace

// ---------------------------------------------------------------- registers

int TWD1772::CommandType(int command) const {
  // A negative argument selects the current command. The 0xD0 test must precede the final return:
  // 0xD8 is type 4, while 0xC0, 0xE0 and 0xF0 fall through to type 3.
  int c = command < 0 ? CR : command;
  if (!(c & 0x80)) return 1;
  if ((c & 0xC0) == 0x80) return 2;
  if ((c & 0xF0) == 0xD0) return 4;
  return 3;
}

// The two ranges are write track (0xF0 up) and write sector (0xA0 to 0xBF). 0xC0 to 0xEF are read
// address, force interrupt and read track.
bool TWD1772::WritingToDisk() const { return CR >= 0xF0 || (CR >= 0xA0 && CR < 0xC0); }

void TWD1772::Reset(bool) {
  STR = 0x02;
  InterruptCondition = 0;
  StatusType = 1;
  // The reset line stops the bit-level program: no command goes on into the new start, and
  // the motor runs down as after a command.
  Phase = WD_PHASE_MOTOR_OFF_WAIT;
  // Counts the index pulses of the wait phase set above, two seconds at 300 rpm.
  IndexCounter = 10;
  UpdateDue = false;
}

// Puts both drives and the controller in a known state with the heads on track 0. Only the motor
// bit of each drive's State is cleared; the other bits survive.
void floppy_power_on() {
  WD1772.Phase = WD_PHASE_IDLE;
  WD1772.UpdateDue = false;
  WD1772.IndexCounter = 0;
  WD1772.STR = 0x04;
  WD1772.CR = WD1772.TR = WD1772.SR = WD1772.DR = 0;
  WD1772.StatusType = 2;
  WD1772.InterruptCondition = 0;
  WD1772.Lines = 0;
  for (int d = 0; d < 2; d++) {
    floppy_head_track[d] = 0;
    SF314[d].Id = uint8_t(d);
    SF314[d].State &= uint8_t(~DRIVE_MOTOR);
    SF314[d].Speed = 300;
    Disk[d].Id = uint8_t(d);
  }
  floppy_irq_flag = 0;
  fdc_spinning_up = 0;
}

bool floppy_track_index_pulse_active() {
  // With StatusType 0 the status bit means DRQ, so no index pulse may show through it.
  if (!WD1772.StatusType) return false;
  TSF314 &drv = SF314[drive()];
  if (drv.Adat()) return (drv.State & DRIVE_MOTOR) && drv.BytePosition() <= 125;
  // The pulse fills the last twentieth of a rotation: 3130 / 20 is 156, so it is active from phase
  // 2974 on, about 10 ms.
  return hbl_count_phase(FDC_HBLS_PER_ROTATION) >=
         FDC_HBLS_PER_ROTATION - FDC_HBLS_PER_ROTATION / 20;
}

// Reading the status register has side effects: it refreshes the index and write-protect bits and
// acknowledges the interrupt. Reads of the other registers change nothing.
uint8_t TWD1772::IORead(int reg) {
  switch (reg & 3) {
    case FDC_REG_STATUS: {
      if (floppy_track_index_pulse_active()) STR |= FDC_STR_INDEX;
      else STR &= uint8_t(~FDC_STR_INDEX);
      if (StatusType) {
        const int d = drive();
        // After a disk change the write-protect line toggles: set 30-20, clear 19-10, set 9-1.
        if (floppy_mediach[d]) {
          if (floppy_mediach[d] / 10 != 1) STR |= FDC_STR_WRITE_PROTECT;
          else STR &= uint8_t(~FDC_STR_WRITE_PROTECT);
        } else if (FloppyDrive[d].ReadOnly && FloppyDrive[d].DiskInDrive()) {
          STR |= FDC_STR_WRITE_PROTECT;
        }
        if (!SF314[d].Adat() && !fdc_spinning_up) STR |= FDC_STR_SPUN_UP;
      }
      if (interrupt_line_active()) {
        floppy_irq_flag = 0;
        // In the bit-level engine an immediate force interrupt (condition 8) survives this read.
        // The condition is cleared below, so the next status read releases the line.
        if (!(SF314[drive()].Adat() && InterruptCondition == 8))
          mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, true);
        InterruptCondition = 0;
      }
      Lines &= uint8_t(~FDC_LINE_IRQ);
      return STR;
    }
    case FDC_REG_TRACK: return TR;
    case FDC_REG_SECTOR: return SR;
    default: return DR;
  }
}

// The selected drive at the time of the write decides which engine gets a command. The
// sector-level engine ignores track and sector writes while busy, but the data register always
// accepts them, and a seek in progress follows the new value.
void TWD1772::IOWrite(int reg, uint8_t value) {
  switch (reg & 3) {
    case FDC_REG_STATUS:
      if (SF314[drive()].Adat()) WriteCR(value);
      else floppy_fdc_command(value);
      break;
    case FDC_REG_TRACK:
      if (!(STR & FDC_STR_BUSY) || SF314[drive()].Adat()) TR = value;
      break;
    case FDC_REG_SECTOR:
      if (!(STR & FDC_STR_BUSY) || SF314[drive()].Adat()) SR = value;
      break;
    default: DR = value; break;
  }
}

// ---------------------------------------------------------------- commands

void floppy_fdc_command(uint8_t command) {
  const bool force_interrupt = WD1772.CommandType(command) == 4;
  // A busy controller drops the command and leaves the interrupt line and pending jobs untouched;
  // only force interrupt gets through.
  if (!force_interrupt && (WD1772.STR & FDC_STR_BUSY)) return;
  mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, true);
  WD1772.InterruptCondition = 0;
  // A completion left over from the previous command would otherwise end the new one early.
  agenda_delete(agenda_fdc_finished);
  floppy_irq_flag = 0;
  if (floppy_current_drive() == 1 && num_connected_floppies < 2) return;

  WD1772.CR = command;
  // fdc_execute queues a fresh countdown without removing an old one, so the old one has to go
  // here.
  agenda_delete(agenda_fdc_motor_flag_off);
  if (WD1772.STR & FDC_STR_MOTOR_ON) {
    SF314[drive()].State |= DRIVE_MOTOR;
    fdc_execute();
    return;
  }
  WD1772.STR = FDC_STR_MOTOR_ON | FDC_STR_BUSY;
  const bool spin_up = !force_interrupt && !(command & 0x08);
  fdc_spinning_up = spin_up ? 2 : 1;
  int delay = floppy_instant_sector_access ? int(MILLISECONDS_TO_HBLS(100))
                                           : TSF314::HblsNextIndex();
  // The job is queued in both cases. Its argument says whether it runs the command or merely ends
  // the spinning-up state, the command having been run at once below.
  agenda_add(agenda_fdc_spun_up, delay, spin_up ? 1 : 0);
  if (!spin_up) fdc_execute();
}

void agenda_fdc_spun_up(int do_exec) {
  fdc_spinning_up = 0;
  if (do_exec) fdc_execute();
}

namespace {

// Type I: restore, seek, step, step in, step out.
int execute_type1(uint8_t cm, int step_time) {
  TFloppyImage &fd = disk();
  uint8_t &track = floppy_head_track[drive()];
  WD1772.StatusType = 1;
  WD1772.STR = FDC_STR_MOTOR_ON | FDC_STR_BUSY;
  if (cm < 0x10) {  // restore
    // 0x91 is motor on, record not found and busy. The flag is still FLOPPY_IRQ_YES, so the
    // completion follows after step_time and clears busy.
    if ((cm & 0x04) && fd.Empty()) {
      WD1772.STR = 0x91;
    } else {
      // The head position changes at once and only the interrupt is delayed: from track 10 at 94
      // lines a step it comes after 940 lines, or after 94 with instant access.
      if (track == 0) step_time = 2;
      else if (!floppy_instant_sector_access) step_time *= track;
      track = 0;
      WD1772.TR = 0;
    }
  } else if (cm < 0x20) {  // seek
    agenda_add(agenda_floppy_seek, 2, 0);
    // The seek job raises the interrupt when the head arrives, so fdc_execute must not queue one.
    floppy_irq_flag = FLOPPY_IRQ_NOW;
  } else if (fd.Empty()) {
    if (cm & 0x04) WD1772.STR |= FDC_STR_SEEK_ERROR;
  } else {
    // Step out (0x60 up) and step in (0x40 to 0x5F) set the direction. A plain step (0x20 to 0x3F)
    // reuses the one left by the last of them.
    if (cm >= 0x60) WD1772.Lines &= uint8_t(~FDC_LINE_DIRECTION);
    else if (cm >= 0x40) WD1772.Lines |= FDC_LINE_DIRECTION;
    const bool inwards = (WD1772.Lines & FDC_LINE_DIRECTION) != 0;
    if (!inwards && track == 0) {
      WD1772.TR = 0;
    } else {
      // Bit 4 asks for the track register to follow the head. Without it the two can drift apart,
      // which is why the head has its own counter.
      if (cm & 0x10) WD1772.TR = uint8_t(WD1772.TR + (inwards ? 1 : -1));
      if (inwards) {
        if (track < 255) track++;
      } else {
        track--;
      }
      fdc_type1_check_verify();
    }
  }
  return step_time;
}

void execute_type2(uint8_t cm) {
  TFloppyImage &fd = disk();
  WD1772.StatusType = 0;
  WD1772.STR &= uint8_t(~FDC_STR_WRITE_PROTECT);
  if (fd.Empty() || head() > FLOPPY_MAX_TRACK_NUM) {
    WD1772.STR = 0x91;
    // Makes fdc_execute hold back the failure interrupt for five revolutions while the chip stays
    // busy.
    floppy_irq_flag = FLOPPY_IRQ_ERROR;
    return;
  }
  int delay = 64;
  if (!floppy_instant_sector_access) {
    FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
    const int side = floppy_current_side();
    int n = fd.GetIDFields(side, head(), ids), i = 0;
    // The ID field must match the track register, not just the head position, as well as the side
    // and the sector register. Instant access skips this search and leaves a missing sector to the
    // transfer job.
    while (i < n && !(ids[i].Track == WD1772.TR && ids[i].Side == side &&
                      ids[i].SectorNum == WD1772.SR))
      i++;
    if (i == n) {
      WD1772.STR = 0x91;
      floppy_irq_flag = FLOPPY_IRQ_ERROR;
      return;
    }
    TSF314 &drv = SF314[drive()];
    int hbls;
    drv.BytesToID(WD1772.SR, hbls);
    // Bit 2 adds the 15 ms head settling time. The sum can fall below zero because of the 31 bytes
    // taken off, hence the clamp below.
    delay = hbls + ((cm & 0x04) ? int(MILLISECONDS_TO_HBLS(15)) : 0) +
            TSF314::BytesToHbls(drv.PreDataGap() - 31);
    delay = std::max(delay, 0);
  }
  // The command travels in the high half of the argument and the step, here 0, in the low half.
  agenda_add(agenda_floppy_readwrite_sector, delay, int(cm) << 16);
  WD1772.STR = FDC_STR_MOTOR_ON | FDC_STR_BUSY;
  floppy_irq_flag = FLOPPY_IRQ_NOW;
}

void execute_force_interrupt(uint8_t cm) {
  // Must be sampled before the loop below deletes these jobs. It decides at the end whether the
  // status keeps its type II and III meaning or changes to type I.
  const bool transfer_pending = agenda_get_queue_pos(agenda_floppy_readwrite_sector) >= 0 ||
                                agenda_get_queue_pos(agenda_floppy_read_address) >= 0 ||
                                agenda_get_queue_pos(agenda_floppy_read_track) >= 0 ||
                                agenda_get_queue_pos(agenda_floppy_write_track) >= 0;
  for (LPAGENDAPROC job : {agenda_floppy_seek, agenda_floppy_readwrite_sector,
                           agenda_floppy_read_address, agenda_floppy_read_track,
                           agenda_floppy_write_track, agenda_fdc_verify, agenda_fdc_finished})
    agenda_delete(job);
  WD1772.STR &= FDC_STR_MOTOR_ON;
  // The interrupt, if any, is raised here: nothing is left for the end of fdc_execute.
  floppy_irq_flag = FLOPPY_IRQ_NOW;
  if (cm & 0x08) {
    WD1772.InterruptCondition = 8;
    agenda_fdc_finished(0);
  } else if (cm & 0x04) {
    WD1772.InterruptCondition = 4;
    // With 0xD4 the interrupt waits for the next index pulse, whereas bit 3 (0xD8) raises it at
    // once and wins if both bits are set.
    agenda_add(agenda_fdc_finished, TSF314::HblsNextIndex(), 0);
  } else {
    agenda_add(agenda_fdc_motor_flag_off, 9 * FDC_HBLS_PER_ROTATION, 0);
    WD1772.InterruptCondition = 0;
    // With neither condition bit, as in 0xD0, the command stops quietly and the interrupt line is
    // released.
    mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, true);
  }
  WD1772.StatusType = transfer_pending ? 0 : 2;
}

// Type III: read address, read track, write track.
void execute_type3(uint8_t cm) {
  TFloppyImage &fd = disk();
  WD1772.StatusType = 0;
  WD1772.STR = FDC_STR_MOTOR_ON | FDC_STR_BUSY;
  floppy_irq_flag = FLOPPY_IRQ_NOW;  // finished by the agenda, or left busy
  if ((cm & 0xF0) == 0xC0) {  // read address
    FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
    // With no disk nothing is queued, so the command stays busy. A track without ID fields ends
    // the same way, with record not found showing.
    if (fd.NotEmpty()) {
      if (fd.GetIDFields(floppy_current_side(), head(), ids)) {
        int index, hbls;
        SF314[drive()].NextID(index, hbls);
        agenda_add(agenda_floppy_read_address, hbls, index);
      } else {
        WD1772.STR = 0x91;
      }
    }
  } else if ((cm & 0xF0) == 0xE0) {  // read track
    // Read and write track both start at the index, so the wait runs to the end of the current
    // revolution.
    if (fd.NotEmpty()) agenda_add(agenda_floppy_read_track, hbls_to_next_revolution(), 0);
  } else if (fd.NotEmpty() && !fd.ReadOnly && head() <= FLOPPY_MAX_TRACK_NUM) {  // write track
    // Formatted data goes to a separate format file, opened on the first write track. If it cannot
    // be opened, the command stays busy.
    if (!fd.FormatHandle) fd.OpenFormatFile();
    if (fd.FormatHandle) {
      floppy_write_track_bytes_done = 0;
      nSector = -1;
      agenda_add(agenda_floppy_write_track, hbls_to_next_revolution(), 0);
    }
  }
}

}  // namespace

void fdc_execute() {
  const uint8_t cm = WD1772.CR;
  // The handlers leave YES for a completion after hbls_to_interrupt lines, or change it to ERROR
  // for one after five revolutions, or to NOW when they or their job see to it. A new handler must
  // choose one of these.
  floppy_irq_flag = FLOPPY_IRQ_YES;
  int hbls_to_interrupt = 64;

  switch (WD1772.CommandType(cm)) {
    case 1: hbls_to_interrupt = execute_type1(cm, fdc_step_time_to_hbls[cm & 3]); break;
    case 2: execute_type2(cm); break;
    case 3: execute_type3(cm); break;
    default: execute_force_interrupt(cm); break;
  }

  if (WD1772.STR & FDC_STR_MOTOR_ON)
    agenda_add(agenda_fdc_motor_flag_off, int(MILLISECONDS_TO_HBLS(MOTOR_OFF_MS)), 0);
  if (floppy_irq_flag == FLOPPY_IRQ_ERROR)
    agenda_add(agenda_fdc_finished, 5 * FDC_HBLS_PER_ROTATION, 0);
  else if (floppy_irq_flag == FLOPPY_IRQ_YES)
    agenda_add(agenda_fdc_finished, hbls_to_interrupt, 0);
}

// Verification compares the head position with the disk's geometry and reads no ID field. A
// reformatted track counts as present even outside the image's geometry: on an 80-track image
// track 80 fails unless it has been formatted. The error bit is only ever set here, so callers
// must start with a clean status.
void fdc_type1_check_verify() {
  if (!(WD1772.CR & 0x04)) return;
  const TFloppyImage &fd = disk();
  const int side = floppy_current_side(), track = head();
  const bool reformatted = track_reformatted(fd, side, track);
  if (track > FLOPPY_MAX_TRACK_NUM || fd.Empty() ||
      (!reformatted && (track >= fd.TracksPerSide || side >= fd.Sides)))
    WD1772.STR |= FDC_STR_SEEK_ERROR;
}

// Moves the head one track per call toward the data register and copies the target into the track
// register only on arrival. It compares the head itself, not the track register, so a wrong track
// register does not mislead it.
void agenda_floppy_seek(int) {
  uint8_t &track = floppy_head_track[drive()];
  if (track == WD1772.DR) {
    WD1772.TR = WD1772.DR;
    fdc_type1_check_verify();
    agenda_fdc_finished(0);
    return;
  }
  track = uint8_t(track < WD1772.DR ? track + 1 : track - 1);
  int step = fdc_step_time_to_hbls[WD1772.CR & 3];
  // Instant access divides by 32, so the rates 94, 188, 32 and 47 become 2, 5, 1 and 1 lines.
  agenda_add(agenda_floppy_seek, floppy_instant_sector_access ? step / 32 : step, 0);
}

void agenda_fdc_verify(int) {}

void agenda_fdc_finished(int) {
  floppy_irq_flag = FLOPPY_IRQ_DONE;
  mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, false);
  WD1772.Lines |= FDC_LINE_IRQ;
  WD1772.STR &= uint8_t(~(FDC_STR_BUSY | FDC_STR_T00));
  if (WD1772.StatusType) {
    if (head() == 0) WD1772.STR |= FDC_STR_T00;
    WD1772.StatusType = 2;
  }
}

void agenda_fdc_motor_flag_off(int) {
  WD1772.STR &= uint8_t(~FDC_STR_MOTOR_ON);
  SF314[drive()].State &= uint8_t(~DRIVE_MOTOR);
}

// ---------------------------------------------------------------- sector transfers

bool floppy_handle_file_error(int d, bool writing, int sector, int offset, bool format_file,
                              uint8_t *bytes, int count) {
  printf("File error - re-inserting disk %c\n", d ? 'B' : 'A');
  TFloppyImage &fd = FloppyDrive[d];
  bool remains = true;
  // An error less than two seconds after the last one on this drive is reported as remaining
  // without a retry. The time is stored below in every case, so closely spaced errors keep putting
  // off the next attempt.
  if (timer - last_reinsert_time[d] >= 2000 && fd.NotEmpty()) {
    bool have_file = format_file ? fd.ReopenFormatFile() : fd.ReinsertDisk();
    if (have_file) {
      FILE *f = format_file ? fd.FormatHandle : fd.ImageHandle;
      // Reopening loses the file position, so the sector is found again before the offset is
      // applied. SeekSector returns true on failure.
      if (!fd.SeekSector(floppy_current_side(), floppy_head_track[d], sector, format_file) &&
          fseek(f, offset, SEEK_CUR) == 0) {
        size_t n = size_t(count);
        remains = writing ? fwrite(bytes, 1, n, f) != n || fflush(f) != 0
                          : fread(bytes, 1, n, f) != n;
      }
    } else if (fd.NotEmpty()) {
      // The file could not be reopened although the drive still holds a disk, so the user
      // interface is told.
      GUIDiskErrorEject(d);
    }
  }
  last_reinsert_time[d] = timer;
  return remains;
}

void agenda_floppy_readwrite_sector(int data) {
  const uint8_t cm = uint8_t(data >> 16);
  int step = data & 0xFFFF;
  const int d = drive(), side = floppy_current_side(), track = floppy_head_track[d];
  TFloppyImage &fd = FloppyDrive[d];
  const bool writing = (cm & 0x20) != 0;
  const uint8_t protect = (writing && fd.ReadOnly) ? FDC_STR_WRITE_PROTECT : 0;
  enum { GO_ON, ERROR, FINISH } outcome = GO_ON;

  // The disk can be removed between steps. The chip then stays busy for five revolutions before it
  // completes.
  if (fd.Empty()) {
    WD1772.STR = uint8_t(FDC_STR_MOTOR_ON | FDC_STR_BUSY | protect);
    agenda_add(agenda_fdc_finished, 5 * FDC_HBLS_PER_ROTATION, 0);
    return;
  }
  WD1772.STR = FDC_STR_MOTOR_ON | FDC_STR_SPUN_UP | FDC_STR_BUSY;
  floppy_irq_flag = FLOPPY_IRQ_NOW;
  access_fast_forward();
  motor_off_later();

  const bool reformatted = track_reformatted(fd, side, track);
  const int phase = step % READ_WRITE_STEPS;
  if (phase == 0) {
    if (fd.SeekSector(side, track, WD1772.SR, reformatted)) outcome = ERROR;
  } else if (phase < STEP_SECTOR_DONE) {
    // Phase 1 starts at byte 0, so phase 5 covers bytes 64 to 79.
    const int offset = (phase - 1) * 16;
    // A write to a protected disk ends at the first data step with the protect bit set, before
    // anything is taken from the DMA.
    if (writing && fd.ReadOnly) {
      FDCCantWriteDisplayTimer = timer + 3000;
      outcome = FINISH;
    } else if (fd.SeekSector(side, track, WD1772.SR, reformatted)) {
      outcome = ERROR;
    } else {
      const int sector_bytes = reformatted ? fd.FormatLargestSector : fd.BytesPerSector;
      const int n = std::max(0, std::min(16, sector_bytes - offset));
      uint8_t block[16];
      if (writing) {
        fd.WrittenTo = true;
        if (fd.IsZip()) FDCCantWriteDisplayTimer = timer + 5000;
        // The bytes leave the FIFO once, before the file is touched, so a retry after an error can
        // write the same block.
        for (int i = 0; i < n; i++) block[i] = Dma.GetFifoByte();
      }
      // Each block goes to the host file at once, so that a failed write shows here.
      FILE *f = reformatted ? fd.FormatHandle : fd.ImageHandle;
      bool ok = fseek(f, offset, SEEK_CUR) == 0 &&
                (writing ? fwrite(block, 1, size_t(n), f) == size_t(n) && fflush(f) == 0
                         : fread(block, 1, size_t(n), f) == size_t(n));
      if (!ok && floppy_handle_file_error(d, writing, WD1772.SR, offset, reformatted, block, n))
        outcome = ERROR;
      // Without a usable address or a remaining DMA count the data is dropped, but the command
      // still runs on to its normal end.
      if (!writing && outcome == GO_ON && Dma.BaseAddress > 7 && Dma.BaseAddress < himem &&
          Dma.Counter)
        for (int i = 0; i < n; i++) Dma.AddToFifo(block[i]);
      // Skips the unused data phases of a short sector: with 512 bytes phase 32 completes it, step
      // grows by 32 to phase 64, and the increment below leads to phase 65.
      if (outcome == GO_ON && phase * 16 >= sector_bytes) step += STEP_SECTOR_DONE - 1 - phase;
    }
  } else if (phase == STEP_SECTOR_DONE) {
    // Bit 4 asks for multiple sectors. The register just counts up, so unless it is interrupted
    // the transfer runs until phase 0 finds no such sector: on a 9-sector track it fails looking
    // for 10.
    if (cm & 0x10) WD1772.SR++;
    else outcome = FINISH;
  }

  if (outcome == ERROR) {
    WD1772.STR = uint8_t(FDC_STR_MOTOR_ON | FDC_STR_BUSY | protect);
    // Scan lines are shorter at 72 Hz, so more of these line-counted revolutions are needed for
    // about the same real time.
    int revolutions = shifter_freq == 72 ? 11 : 5;
    agenda_add(agenda_fdc_finished, revolutions * FDC_HBLS_PER_ROTATION, 0);
  } else if (outcome == FINISH) {
    WD1772.STR = uint8_t(FDC_STR_MOTOR_ON | protect);
    agenda_fdc_finished(0);
  } else {
    step++;
    int delay = 0;
    if (!floppy_instant_sector_access)
      delay = TSF314::BytesToHbls(step % READ_WRITE_STEPS == STEP_SECTOR_DONE ? 19 : 16);
    agenda_add(agenda_floppy_readwrite_sector, delay, (int(cm) << 16) | (step & 0xFFFF));
  }
}

void agenda_floppy_read_address(int index) {
  TFloppyImage &fd = disk();
  FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
  int n = fd.GetIDFields(floppy_current_side(), head(), ids);
  // The disk or track may have changed since the index was chosen; then no address is sent and the
  // chip stays busy.
  if (index >= n) return;
  const FDC_IDField &id = ids[index];
  for (uint8_t b : {id.Track, id.Side, id.SectorNum, id.SectorLen, id.CRC1, id.CRC2})
    Dma.AddToFifo(b);
  WD1772.STR &= uint8_t(~FDC_STR_WRITE_PROTECT);
  WD1772.STR |= FDC_STR_MOTOR_ON;
  agenda_fdc_finished(0);
  motor_off_later();
}

// ---------------------------------------------------------------- whole tracks

namespace {

// The bytes of one sector's part of a read track, byte by byte.
struct TrackSectorLayout {
  bool crowded;  // more than 10 sectors: shorter gaps
  int data_bytes;
  int gap_sync, id_start, gap2, data_start, crc_start, gap4, end;
  // Each field is the position just after the previous part. With 512 bytes and normal gaps: ID
  // mark at 37, gap2 at 44, data at 82, CRC at 594, gap4 at 596 and end at 620. Crowded tracks end
  // at 588.
  TrackSectorLayout(bool many, int size) : crowded(many), data_bytes(size) {
    gap_sync = 22;
    id_start = gap_sync + (crowded ? 3 : 12) + 3;  // the ID mark 0xFE
    gap2 = id_start + 7;
    data_start = gap2 + 22 + 12 + 3 + 1;           // after the data mark 0xFB
    crc_start = data_start + data_bytes;
    gap4 = crc_start + 2;
    end = gap4 + (crowded ? 1 : 24);
  }
};

// Byte pos of a sector's block that is not data; data bytes are read from the image.
uint8_t track_format_byte(const TrackSectorLayout &l, int pos, const FDC_IDField &id,
                          uint16_t data_crc) {
  // The tests run in order of position, each relying on the earlier ones having failed. Data
  // positions would fall through to the final gap byte, so the caller must handle them itself.
  if (pos < l.gap_sync) return 0x4E;
  if (pos < l.id_start - 3) return 0x00;
  if (pos < l.id_start) return 0xA1;
  const uint8_t header[] = {0xFE, id.Track, id.Side, id.SectorNum, id.SectorLen, id.CRC1, id.CRC2};
  if (pos < l.gap2) return header[pos - l.id_start];
  if (pos < l.gap2 + 22) return 0x4E;
  if (pos < l.gap2 + 34) return 0x00;
  if (pos < l.data_start - 1) return 0xA1;
  if (pos < l.data_start) return 0xFB;
  if (pos == l.crc_start) return uint8_t(data_crc >> 8);
  if (pos == l.crc_start + 1) return uint8_t(data_crc);
  return 0x4E;
}

}  // namespace

void agenda_floppy_read_track(int step) {
  const int d = drive(), side = floppy_current_side(), track = floppy_head_track[d];
  TFloppyImage &fd = FloppyDrive[d];
  if (fd.Empty()) return;
  // Later steps carry on from this count, which both locates the next raw byte and decides when
  // the track is complete.
  if (step == 0) BytesRead = 0;
  WD1772.STR |= FDC_STR_BUSY;
  access_fast_forward();
  motor_off_later();

  int total;
  if (int raw = fd.GetRawTrackData(side, track)) {
    total = raw;
    // The next byte of the raw track, read again after reopening the image when it fails.
    auto raw_byte = [&]() {
      // The first attempt uses the file as it is, and up to three more each follow a reopening of
      // the image.
      for (int attempt = 0; attempt <= 3; attempt++) {
        if (attempt && !fd.ReinsertDisk()) return EOF;
        if (fd.GetRawTrackData(side, track) && fseek(fd.ImageHandle, BytesRead, SEEK_CUR) == 0) {
          int c = fgetc(fd.ImageHandle);
          if (c != EOF) return c;
        }
      }
      return EOF;
    };
    for (int i = 0; i < 16 && BytesRead < total; i++, BytesRead++) {
      int c = raw_byte();
      if (c == EOF) return;  // the command stays busy
      Dma.write_to_dma(uint8_t(c), 1);
    }
  } else {
    FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
    const int n = fd.GetIDFields(side, track, ids);
    // The length falls slightly toward the inner tracks: 392 * 16 = 6272 bytes on track 0, and 389
    // * 16 = 6224 on track 79.
    const int nominal = (392 - track / 25) * 16;
    total = nominal;
    // A track without ID fields reads as random bytes, as an unformatted one would.
    if (n == 0) {
      for (int i = 0; i < 16 && BytesRead < total; i++, BytesRead++)
        Dma.write_to_dma(uint8_t(rand()), 1);
    } else {
      int sizes = 0;
      // 108 is the overhead of an uncrowded sector, so 512 bytes count as 620. Ten sectors give
      // 6200 and fit; eleven give 6820, more than the 6272 of track 0, and the total is doubled.
      for (int i = 0; i < n; i++) sizes += (128 << (ids[i].SectorLen & 3)) + 108;
      if (sizes > nominal) total = nominal * 2;
      const int index = step / READ_TRACK_STEPS_PER_SECTOR;
      if (index < n) {
        const FDC_IDField &id = ids[index];
        const bool reformatted = track_reformatted(fd, side, track);
        TrackSectorLayout layout(n > 10, 128 << (id.SectorLen & 3));
        int pos = (step % READ_TRACK_STEPS_PER_SECTOR) * 16;
        if (pos == 0) {
          // The data CRC, over the sector as it is on the image.
          CRC = 0xFFFF;
          // The CRC covers the three sync bytes and the data mark as well as the data, so they are
          // fed in first.
          for (uint8_t b : {0xA1, 0xA1, 0xA1, 0xFB}) fdc_add_to_crc(CRC, b);
          bool found = !fd.SeekSector(side, track, id.SectorNum, reformatted);
          FILE *f = reformatted ? fd.FormatHandle : fd.ImageHandle;
          for (int i = 0; i < layout.data_bytes; i++) {
            int c = found ? fgetc(f) : 0;
            fdc_add_to_crc(CRC, uint8_t(c == EOF ? 0 : c));
          }
        }
        for (int i = 0; i < 16 && pos < layout.end; i++, pos++, BytesRead++) {
          if (pos >= layout.data_start && pos < layout.crc_start) {
            uint8_t byte = 0;
            const int offset = pos - layout.data_start;
            // Sought again for each byte, since the error handler may have reopened the file. A
            // sector that cannot be found is sent as zeros.
            if (!fd.SeekSector(side, track, id.SectorNum, reformatted)) {
              FILE *f = reformatted ? fd.FormatHandle : fd.ImageHandle;
              int c = fseek(f, offset, SEEK_CUR) == 0 ? fgetc(f) : EOF;
              if (c != EOF) {
                byte = uint8_t(c);
              } else if (floppy_handle_file_error(d, false, id.SectorNum, offset, reformatted,
                                                  &byte, 1)) {
                WD1772.STR = 0x91;
                return;
              }
            }
            Dma.write_to_dma(byte, 1);
          } else {
            Dma.write_to_dma(track_format_byte(layout, pos, id, CRC), 1);
          }
        }
        // Jumps to the last step of this sector's share so that step + 1 opens the next. A
        // 620-byte block ends in step 38, which becomes 153, and the next sector starts at 154.
        if (pos >= layout.end) step = (index + 1) * READ_TRACK_STEPS_PER_SECTOR - 1;
      } else {
        // After the last sector the pre-index gap fills the track out.
        for (int i = 0; i < 16 && BytesRead < total; i++, BytesRead++) Dma.write_to_dma(0x4E, 1);
      }
    }
  }

  if (BytesRead >= total) {
    WD1772.STR = FDC_STR_MOTOR_ON;
    agenda_fdc_finished(0);
  } else {
    agenda_add(agenda_floppy_read_track, track_step_hbls(), step + 1);
  }
}

namespace {

// When formatting, the WD1772 turns 0xF5 into the sync byte 0xA1 and 0xF6 into 0xC2, so both the
// codes and the resulting bytes are accepted.
bool is_mark_prefix(uint8_t b) { return b == 0xA1 || b == 0xF5 || b == 0xC2 || b == 0xF6; }

// Fetching, address and count must advance together: the address finds the ID bytes and sector
// data in memory, and the count ends the command.
uint8_t take_dma_byte() {
  uint8_t b = Dma.read_from_dma();
  Dma.BaseAddress = (Dma.BaseAddress + 1) & 0xFFFFFF;
  floppy_write_track_bytes_done++;
  return b;
}

}  // namespace

void agenda_floppy_write_track(int step) {
  const int d = drive(), side = floppy_current_side(), track = floppy_head_track[d];
  TFloppyImage &fd = FloppyDrive[d];
  if (fd.Empty()) {
    WD1772.STR = 0x91;
    return;
  }
  if (fd.ReadOnly || fd.IsSTT) {
    WD1772.STR = FDC_STR_MOTOR_ON | FDC_STR_WRITE_PROTECT;
    agenda_fdc_finished(0);
    return;
  }
  fd.WrittenTo = true;
  WD1772.STR |= FDC_STR_BUSY;
  access_fast_forward();
  motor_off_later();

  // Step 0 scans for marks, and step k from 1 up stores the k-th 16-byte block of a sector.
  int next_step = step + 1;
  if (step == 0) {
    // Looking for the ID and data marks.
    next_step = 0;
    for (int i = 0; i < 16; i++) {
      uint8_t b = take_dma_byte();
      if (!is_mark_prefix(b)) continue;
      uint8_t mark = take_dma_byte();
      // Skips the rest of a run of sync bytes, ten at most, so that F5 F5 F5 FE yields FE as the
      // mark.
      for (int more = 1; more < 10 && is_mark_prefix(mark); more++) mark = take_dma_byte();
      if (mark == 0xFE) {
        if (Dma.BaseAddress + 4 < himem) {
          // The address now points just past the mark, at track, side, sector and length. They are
          // peeked without being consumed, so the scan still passes over them and counts them.
          nSector = ram_peek(Dma.BaseAddress + 2);
          switch (ram_peek(Dma.BaseAddress + 3)) {
            case 0: SectorLen = 128; break;
            case 1: SectorLen = 256; break;
            case 2: SectorLen = 512; break;
            default: break;
          }
        }
      } else if (mark == 0xFB) {
        // Stops the scan at once, so the DMA address stands on the first data byte when the next
        // step begins.
        next_step = 1;
        break;
      }
    }
  } else if (nSector < 0 || track > FLOPPY_MAX_TRACK_NUM ||
             fd.SeekSector(side, track, nSector, true)) {
    // Without an ID field, or with a sector the format file has no place for, the data is passed
    // over but still counts toward the track length.
    Dma.BaseAddress = (Dma.BaseAddress + uint32_t(SectorLen)) & 0xFFFFFF;
    floppy_write_track_bytes_done += SectorLen;
    next_step = 0;
  } else {
    fseek(fd.FormatHandle, (step - 1) * 16, SEEK_CUR);
    fd.FormatMostSectors = std::max(fd.FormatMostSectors, int32_t(nSector));
    fd.FormatLargestSector = std::max(fd.FormatLargestSector, int32_t(SectorLen));
    // From here on, reads and writes of this track go to the format file instead of the image,
    // with FormatLargestSector as the sector size.
    fd.TrackReformatted[side][track] = 1;
    uint8_t block[16];
    for (uint8_t &b : block) b = take_dma_byte();
    auto write_block = [&]() {
      return fwrite(block, 1, 16, fd.FormatHandle) == 16 && fflush(fd.FormatHandle) == 0;
    };
    bool written = write_block();
    // One retry after reopening, which needs the position restored first. The block is already in
    // memory, so no further DMA bytes are used.
    if (!written && fd.ReopenFormatFile() && !fd.SeekSector(side, track, nSector, true) &&
        fseek(fd.FormatHandle, (step - 1) * 16, SEEK_CUR) == 0)
      written = write_block();
    if (!written) {
      WD1772.STR = 0x91;
      return;
    }
    // A 512-byte sector is complete at step 32. Forgetting the sector number means that the next
    // data mark needs a new ID field before it.
    if (step * 16 >= SectorLen) {
      nSector = -1;
      next_step = 0;
    }
  }

  // The command ends by the number of bytes taken, whatever the scan has found, so a buffer
  // without any marks still completes.
  if (floppy_write_track_bytes_done > 6448) {
    WD1772.STR = FDC_STR_MOTOR_ON;
    agenda_fdc_finished(0);
  } else {
    agenda_add(agenda_floppy_write_track, track_step_hbls(), next_step);
  }
}
