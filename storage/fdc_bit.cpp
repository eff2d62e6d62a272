// The WD1772's bit-level engine: for an STW image the controller is a program that runs one
// step per MFM word passing the head (phases WD_PHASE_*), decoding or encoding each byte,
// keeping the CRC, counting index pulses for its time-outs and handing every data byte to
// the DMA chip.
#include <cstdint>

#include "cpu/registers.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/run.h"
#include "storage/dma.h"
#include "storage/drive.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/floppy_select.h"
#include "storage/stw.h"

namespace {

const int STEP_MS[4] = {6, 12, 2, 3};
constexpr int RESTORE_DELAY_CYCLES = 1024;
constexpr int SETTLE_MS = 15;
// The value a CRC started at 0xFFFF reaches after three 0xA1 bytes; read track uses it to see that
// the byte before was a sync too.
constexpr uint16_t CRC_AFTER_SYNC = 0xCDB4;
// The data mark must come within this window of bytes after the ID field.
constexpr int DATA_MARK_FIRST = 28, DATA_MARK_LAST = 42;

// One bit serves several command types, so a test holds only in the phases of its own type: 0x04
// asks for a verify in type I, for head settling in types II and III and for an interrupt at the
// index in type IV.
enum {
  CMD_VERIFY = 0x04,          // type I
  CMD_UPDATE_TR = 0x10,       // step commands
  CMD_HEAD_SETTLE = 0x04,     // types II and III
  CMD_NO_SPIN_UP = 0x08,
  CMD_MULTIPLE = 0x10,        // type II
  CMD_WRITE = 0x20,           // type II
  CMD_DELETED_MARK = 0x01,    // write sector
  CMD_IRQ_AT_INDEX = 0x04,    // force interrupt
  CMD_IRQ_NOW = 0x08,
};

// The drive the selection lines name, nullptr when none is selected.
TSF314 *selected_drive() {
  int d = floppy_selected_drive();
  return d < 0 ? nullptr : &SF314[d];
}

uint8_t &id_byte(TWD1772IDField &id, int n) {
  switch (n) {
    case 0: return id.track;
    case 1: return id.side;
    case 2: return id.num;
    case 3: return id.len;
    case 4: return id.CRC[0];
    default: return id.CRC[1];
  }
}

bool is_id_search(int phase) {
  return phase == WD_PHASE_VERIFY_FIND_ID || phase == WD_PHASE_FIND_ID ||
         phase == WD_PHASE_ADDRESS_FIND_ID;
}

void set_bit(uint8_t &reg, uint8_t bit, bool on) {
  reg = uint8_t(on ? reg | bit : reg & ~bit);
}

}  // namespace

// The product is taken in 64 bits because 32 would overflow from 537 ms on at 8,000,000 cycles a
// second; 15 ms at that rate gives 120,000.
uint32_t TWD1772::MsToCycles(int ms) {
  return uint32_t(uint64_t(ms) * uint32_t(n_cpu_cycles_per_second) / 1000);
}

void TWD1772::WriteCR(uint8_t command) {
  const int d = floppy_current_drive(), type = CommandType(command);
  if (SF314[d].Adat() && (type == 2 || type == 3))
    ImageSTW[d].LoadTrack(floppy_current_side(), floppy_head_track[d]);
  // A busy controller ignores new commands, except a force interrupt, or any command while the
  // motor is still spinning up, which then replaces the waiting one.
  if ((STR & FDC_STR_BUSY) && type != 4 && Phase != WD_PHASE_SPIN_UP_1 &&
      Phase != WD_PHASE_SPIN_UP_2 && Phase != WD_PHASE_SPIN_UP_3)
    return;
  agenda_delete(agenda_fdc_motor_flag_off);
  NewCommand(command);
}

// Sets the status and the first phase. Type IV is finished here and leaves the rest to index
// pulses; the other types start at once through Update or wait for the motor in a spin-up phase
// that OnIndexPulse ends.
void TWD1772::NewCommand(uint8_t command) {
  const int32_t now = cpu_time_now();
  // Taken before Motor(true) below sets the bit; read later, it would make each command skip the
  // spin-up.
  const bool motor_was_on = (STR & FDC_STR_MOTOR_ON) != 0;
  CR = command;
  if (TSF314 *drv = selected_drive()) drv->State &= uint8_t(~(DRIVE_READING | DRIVE_WRITING));
  UpdateDue = false;
  const int type = CommandType();
  if (type == 4) {
    Motor(true);
    if (STR & FDC_STR_BUSY) STR &= uint8_t(~FDC_STR_BUSY);
    else StatusType = 1;
    if (command & CMD_IRQ_NOW) {
      InterruptCondition = 8;
      Irq(true);
      // Irq(true) does the same only when the line was low; set here, the phase and count also
      // hold when the line was up already.
      Phase = WD_PHASE_MOTOR_OFF_WAIT;
      IndexCounter = 10;
    } else if (command & CMD_IRQ_AT_INDEX) {
      Phase = WD_PHASE_INDEX_INTERRUPTS;
      InterruptCondition = 4;
      IndexCounter = 1;
    } else {
      if (InterruptCondition != 8) Irq(false);
      Phase = WD_PHASE_MOTOR_OFF_WAIT;
      IndexCounter = 10;
      InterruptCondition = 0;
    }
    return;
  }

  STR |= FDC_STR_BUSY;
  if (type == 1) STR &= uint8_t(~(FDC_STR_CRC_ERROR | FDC_STR_SEEK_ERROR | FDC_STR_WRITE_PROTECT));
  else  // the CRC error bit too: it tells of this command's fields only
    STR &= uint8_t(~(FDC_STR_T00 | FDC_STR_CRC_ERROR | FDC_STR_SEEK_ERROR | FDC_STR_SPUN_UP |
                     FDC_STR_WRITE_PROTECT));
  Drq(false);
  if (InterruptCondition != 8) Irq(false);
  InterruptCondition = 0;
  StatusType = type == 1 ? 1 : 0;
  Motor(true);
  static const int32_t at_once[4] = {0, WD_PHASE_TYPE1, WD_PHASE_SETTLE_2, WD_PHASE_SETTLE_3};
  static const int32_t spin_up[4] = {0, WD_PHASE_SPIN_UP_1, WD_PHASE_SPIN_UP_2, WD_PHASE_SPIN_UP_3};
  if ((command & CMD_NO_SPIN_UP) || motor_was_on) {
    Phase = at_once[type];
    if (type == 1) STR |= FDC_STR_SPUN_UP;
    Update(now);
  } else {
    IndexCounter = 6;
    Phase = spin_up[type];
  }
}

void TWD1772::OnUpdate() { Update(time_of_next_event); }

// Runs phases until one has to wait: continue enters the next phase at once, return leaves the
// loop. Before returning, a phase asks for its next step through after, Read or Write, which set
// UpdateDue; when none is asked for, the machine rests until an index pulse or a new command.
void TWD1772::Update(int32_t now) {
  NextUpdate = uint32_t(time_add(now, n_cpu_cycles_per_second));
  UpdateDue = false;
  const int d = floppy_current_drive(), side = floppy_current_side();
  if (!FloppyDrive[d].IsSTW) return;
  const int head = floppy_head_track[d];

  // Plans the next update after a delay.
  auto after = [&](uint32_t cycles) {
    NextUpdate = uint32_t(time_add(now, int32_t(cycles)));
    UpdateDue = true;
  };
  // Encodes a byte and writes it where the head is.
  auto put = [&](uint8_t byte, int mode) {
    Mfm.data = byte;
    Mfm.Encode(mode);
    Write();
  };
  auto track0_line = [&]() {
    set_bit(Lines, FDC_LINE_TRACK0, head == 0);
    set_bit(STR, FDC_STR_T00, head == 0);
  };
  // Write track lays down one revolution: the end of the track waits for the index pulse.
  auto revolution_written = [&]() {
    const TSF314 *drv = selected_drive();
    return drv && (drv->State & DRIVE_WRITING) &&
           Disk[drv->Id & 1].current_byte >= Disk[drv->Id & 1].TrackBytes - 1;
  };

  for (;;) {
    switch (Phase) {
      case WD_PHASE_TYPE1:
        if (CR & 0x60) {  // step, step in, step out
          // A plain step (0x20) matches neither test and keeps the direction of the last move.
          if ((CR & 0x60) == 0x40) Lines |= FDC_LINE_DIRECTION;
          else if ((CR & 0x60) == 0x60) Lines &= uint8_t(~FDC_LINE_DIRECTION);
          Phase = (CR & CMD_UPDATE_TR) ? WD_PHASE_UPDATE_TR : WD_PHASE_STEP;
          continue;
        }
        Phase = WD_PHASE_SEEK_COMPARE;
        if (CR < 0x10) {  // restore: a seek to 0 from the furthest track there can be
          // With the head on track 40, 40 pulses bring TR from 255 to 215; the next pass makes it
          // 214, then the step phase finds the head on track 0 and sets TR to 0, which ends the
          // seek.
          TR = head == 0 ? 0 : 255;
          track0_line();
          DR = 0;
          after(RESTORE_DELAY_CYCLES);
          return;
        }
        continue;

      case WD_PHASE_SEEK_COMPARE:
        DSR = DR;
        if (DSR == TR) {
          Phase = WD_PHASE_VERIFY;
          continue;
        }
        set_bit(Lines, FDC_LINE_DIRECTION, TR < DSR);
        Phase = WD_PHASE_UPDATE_TR;
        continue;

      case WD_PHASE_UPDATE_TR:
        TR = uint8_t(TR + ((Lines & FDC_LINE_DIRECTION) ? 1 : -1));
        Phase = WD_PHASE_STEP;
        continue;

      case WD_PHASE_STEP:
        track0_line();
        if (head == 0 && !(Lines & FDC_LINE_DIRECTION)) {
          TR = 0;
          Phase = WD_PHASE_VERIFY;
          continue;
        }
        StepPulse();
        after(MsToCycles(STEP_MS[CR & 3]));
        Phase = WD_PHASE_STEPPED;
        return;

      case WD_PHASE_STEPPED:
        Phase = (CR & 0x60) ? WD_PHASE_VERIFY : WD_PHASE_SEEK_COMPARE;
        continue;

      case WD_PHASE_VERIFY:
        if (!(CR & CMD_VERIFY)) {
          Irq(true);
          return;
        }
        ImageSTW[d].LoadTrack(side, head);
        Phase = WD_PHASE_VERIFY_SETTLED;
        after(MsToCycles(SETTLE_MS));
        return;

      case WD_PHASE_VERIFY_SETTLED:
        Phase = WD_PHASE_VERIFY_FIND_ID;
        Counter = 0;
        // The search fails on the sixth index pulse from here; type II commands and read address
        // allow five.
        IndexCounter = 6;
        Read();
        return;

      case WD_PHASE_VERIFY_FIND_ID:
      case WD_PHASE_FIND_ID:
      case WD_PHASE_ADDRESS_FIND_ID:
        Crc.Add(DSR);
        if (Mfm.Sync()) {
          Counter++;
          if (Mfm.SyncA1()) Crc.Reset();
        } else if (Counter == 3 && DSR > 0xFB) {
          // The find, read and check phases of each kind of search must keep consecutive numbers,
          // as Phase++ steps through them.
          Phase++;
          Counter = 0;
        } else {
          Counter = 0;
        }
        Read();
        return;

      case WD_PHASE_VERIFY_READ_ID:
      case WD_PHASE_READ_ID:
      case WD_PHASE_ADDRESS_READ_ID:
        id_byte(IDField, Counter) = DSR;
        // Only track, side, number and length are covered; bytes 4 and 5 are the stored CRC they
        // are checked against.
        if (Counter < 4) Crc.Add(DSR);
        if (Phase == WD_PHASE_ADDRESS_READ_ID) {
          DR = DSR;
          Drq(true);
        }
        if (++Counter == 6) {
          Counter = 0;
          Phase++;
          continue;
        }
        Read();
        return;

      case WD_PHASE_VERIFY_CHECK:
        // A field of another track is passed over; one of this track with a bad CRC sets the error
        // bit, and the search goes on.
        if (IDField.track == TR && Crc.Check(IDField)) {
          Crc.Reset();
          Irq(true);
          return;
        }
        if (IDField.track == TR) STR |= FDC_STR_CRC_ERROR;
        Crc.Add(DSR);
        Phase = WD_PHASE_VERIFY_FIND_ID;
        Read();
        return;

      case WD_PHASE_SETTLE_2:
      case WD_PHASE_SETTLE_3:
        Phase++;
        if (CR & CMD_HEAD_SETTLE) {
          after(MsToCycles(SETTLE_MS));
          return;
        }
        continue;

      case WD_PHASE_SECTOR:
        if ((CR & CMD_WRITE) && FloppyDrive[d].ReadOnly) {
          STR |= FDC_STR_WRITE_PROTECT;
          Irq(true);
          return;
        }
        IndexCounter = 5;
        Phase = WD_PHASE_FIND_ID;
        Counter = 0;
        Read();
        return;

      case WD_PHASE_CHECK_ID:
        // The search resumes unless the field matches in full; the side byte is not compared.
        Phase = WD_PHASE_FIND_ID;
        if (IDField.track == TR && IDField.num == SR) {
          ByteCount = uint16_t(IDField.nBytes());
          if (Crc.Check(IDField)) {
            Crc.Reset();
            Phase = (CR & CMD_WRITE) ? WD_PHASE_WRITE_PREAMBLE : WD_PHASE_FIND_DATA_MARK;
          } else {
            STR |= FDC_STR_CRC_ERROR;
            Crc.Add(DSR);
          }
        }
        Read();
        return;

      case WD_PHASE_FIND_DATA_MARK:
        Crc.Add(DSR);
        Counter++;
        // Counter is the number of bytes since the ID field. With 22 gap bytes, 12 zeros and three
        // syncs the mark is byte 38, inside the window; past byte 42 the search for an ID starts
        // over.
        if (Counter > DATA_MARK_LAST) {
          Phase = WD_PHASE_FIND_ID;
          Counter = 0;
        } else if (Counter >= DATA_MARK_FIRST) {
          if (Mfm.SyncA1()) {
            Crc.Reset();
          } else if (DSR >= 0xF8 && DSR <= 0xFB) {
            if (DSR <= 0xF9) STR |= FDC_STR_SPUN_UP;  // deleted data
            Phase = WD_PHASE_READ_DATA;
            Counter = 0;
          }
        }
        Read();
        return;

      case WD_PHASE_READ_DATA:
        Crc.Add(DSR);
        DR = DSR;
        Drq(true);
        if (--ByteCount == 0) Phase = WD_PHASE_READ_CRC;
        Read();
        return;

      case WD_PHASE_READ_CRC:
        // The data CRC goes into the ID field's CRC bytes, so that the same Check serves both;
        // Counter is 0 on entry.
        IDField.CRC[Counter & 1] = DSR;
        if (++Counter < 2) {
          Read();
          return;
        }
        Counter = 0;
        if (!Crc.Check(IDField)) {
          STR |= FDC_STR_CRC_ERROR;
          Irq(true);
          return;
        }
        Phase = WD_PHASE_SECTOR_DONE;
        continue;

      case WD_PHASE_SECTOR_DONE:
        if (!(CR & CMD_MULTIPLE)) {
          Irq(true);
          return;
        }
        if (TSF314 *drv = selected_drive()) drv->State &= uint8_t(~DRIVE_WRITING);
        // A multiple command has no sector count: it goes on with the next number until an error,
        // such as no matching ID within five index pulses, or a force interrupt ends it.
        SR = SR == 255 ? 1 : uint8_t(SR + 1);
        Phase = WD_PHASE_SECTOR;
        continue;

      case WD_PHASE_WRITE_PREAMBLE:
        // 21 bytes of the gap pass, then 12 zeros, three syncs and the data mark are written.
        if (Counter < 21) {
          Counter++;
          Read();
          return;
        }
        // The gate opens only here, so the ID field and the first gap bytes stay as they are on
        // the disk.
        if (Counter == 21) {
          WriteGate |= 2;
          Lines |= FDC_LINE_WRITE_GATE;
        }
        if (Counter < 33) {
          Crc.Add(0x00);
          put(0x00, MFM_NORMAL);
          Counter++;
          return;
        }
        if (Counter < 36) {
          put(0xA1, MFM_SYNC);
          // The third sync restarts the CRC, so that it is built up the same way as on the read
          // side, which resets it at the syncs.
          if (++Counter == 36) Crc.Reset();
          return;
        }
        {
          const uint8_t mark = (CR & CMD_DELETED_MARK) ? 0xF9 : 0xFB;
          Crc.Add(mark);
          put(mark, MFM_NORMAL);
        }
        Phase = WD_PHASE_WRITE_DATA;
        Counter = 0;
        continue;

      case WD_PHASE_WRITE_DATA:
        Drq(true);
        Crc.Add(DR);
        put(DR, MFM_NORMAL);
        if (--ByteCount == 0) Phase = WD_PHASE_WRITE_CRC;
        return;

      case WD_PHASE_WRITE_CRC:
        put(Counter == 0 ? uint8_t(Crc.crc >> 8) : Counter == 1 ? uint8_t(Crc.crc) : 0xFF,
            MFM_NORMAL);
        if (++Counter == 3) {
          Counter = 0;
          WriteGate &= uint8_t(~2);
          Lines &= uint8_t(~FDC_LINE_WRITE_GATE);
          Phase = WD_PHASE_SECTOR_DONE;
        }
        return;

      case WD_PHASE_TYPE3:
        if ((CR & 0xF0) == 0xC0) {  // read address
          IndexCounter = 5;
          Phase = WD_PHASE_ADDRESS_FIND_ID;
          Counter = 0;
          Read();
          return;
        }
        if ((CR & 0xF0) == 0xF0 && FloppyDrive[d].ReadOnly) {
          STR |= FDC_STR_WRITE_PROTECT;
          Irq(true);
          return;
        }
        IndexCounter = 1;  // read or write track: from the next index pulse
        Phase = WD_PHASE_WAIT_INDEX;
        return;

      case WD_PHASE_ADDRESS_DONE:
        if (!Crc.Check(IDField)) STR |= FDC_STR_CRC_ERROR;
        SR = IDField.track;
        Irq(true);
        return;

      case WD_PHASE_READ_TRACK:
        // The first sync of a group reads as 0x14, as the chip's own decoder gives it.
        if (Mfm.SyncA1()) {
          // A sync right after another finds the CRC just reset, so three in a row come out as
          // 0x14, 0xA1, 0xA1.
          DR = Crc.crc != CRC_AFTER_SYNC ? 0x14 : 0xA1;
          Crc.Reset();
        } else {
          DR = DSR;
          Crc.Add(DSR);
        }
        Drq(true);
        Read();
        return;

      case WD_PHASE_WRITE_TRACK:
        // Returning without a write leaves no update due, so the start of the track is not
        // overwritten before the index pulse ends the command.
        if (revolution_written()) return;
        Drq(true);
        if (!CrcWritten && DR == 0xF5) {
          put(0xA1, MFM_SYNC);
          Crc.Reset();
        } else if (!CrcWritten && DR == 0xF6) {
          put(0xC2, MFM_SYNC);
          Crc.Add(0xC2);
        } else if (!CrcWritten && DR == 0xF7) {
          // 0xF7 stands for two bytes: the high half goes out now, the low half waits in DR for
          // the next phase.
          const uint16_t crc = Crc.crc;
          put(uint8_t(crc >> 8), MFM_NORMAL);
          DR = uint8_t(crc);
          CrcWritten = 1;
          Phase = WD_PHASE_WRITE_TRACK_CRC;
        } else {
          const uint8_t byte = DR;
          put(byte, MFM_SYNC);
          Crc.Add(byte);
          // Clearing the flag here means that just one byte after a CRC is taken as it is, even if
          // it is 0xF5, 0xF6 or 0xF7.
          CrcWritten = 0;
        }
        return;

      case WD_PHASE_WRITE_TRACK_CRC:
        if (revolution_written()) return;
        put(DR, MFM_NORMAL);
        Crc.Add(DR);
        Phase = WD_PHASE_WRITE_TRACK;
        return;

      default:  // idle, or waiting for index pulses
        return;
    }
  }
}

void TWD1772::OnIndexPulse() {
  const int32_t now = time_of_next_event;
  if (--IndexCounter != 0) {
    // Syncs seen on both sides of the index must not add up to one group.
    if (is_id_search(Phase)) Counter = 0;
    if (!UpdateDue) Update(now);
    return;
  }
  switch (Phase) {
    case WD_PHASE_SPIN_UP_1:
      STR |= FDC_STR_SPUN_UP;
      // The phase numbered after each spin-up phase must be the one that begins that command.
      Phase++;
      break;
    case WD_PHASE_SPIN_UP_2:
    case WD_PHASE_SPIN_UP_3:
      Phase++;
      break;
    case WD_PHASE_VERIFY_FIND_ID:
    case WD_PHASE_VERIFY_READ_ID:
    case WD_PHASE_FIND_ID:
    case WD_PHASE_READ_ID:
    case WD_PHASE_ADDRESS_FIND_ID:
    case WD_PHASE_ADDRESS_READ_ID:
      STR |= FDC_STR_SEEK_ERROR;  // record not found
      Irq(true);
      return;
    case WD_PHASE_WAIT_INDEX:
      // The very next pulse ends the command, so a track transfer lasts one turn.
      IndexCounter = 1;
      Counter = 0;
      if (CR >= 0xF0) {
        Phase = WD_PHASE_WRITE_TRACK;
        CrcWritten = 0;
        WriteGate |= 2;
        Lines |= FDC_LINE_WRITE_GATE;
        break;
      }
      Phase = WD_PHASE_READ_TRACK;
      Read();
      return;
    case WD_PHASE_READ_TRACK:
    case WD_PHASE_WRITE_TRACK:
    case WD_PHASE_WRITE_TRACK_CRC:
      WriteGate &= uint8_t(~2);
      Lines &= uint8_t(~FDC_LINE_WRITE_GATE);
      if (TSF314 *drv = selected_drive()) drv->State &= uint8_t(~(DRIVE_READING | DRIVE_WRITING));
      Irq(true);
      return;
    case WD_PHASE_INDEX_INTERRUPTS:
      Irq(true);
      // Irq(true) may have moved to the motor-off wait with a count of ten; both are put back so
      // that the next pulse is handled here again.
      Phase = WD_PHASE_INDEX_INTERRUPTS;
      IndexCounter = 1;
      return;
    case WD_PHASE_MOTOR_OFF_WAIT:
      Motor(false);
      return;
    default:
      // A pending update will carry the phase on by itself; running it now would make a step
      // early.
      if (UpdateDue) return;
      break;
  }
  Update(now);
}

void TWD1772::Drq(bool on) {
  set_bit(Lines, FDC_LINE_DRQ, on);
  set_bit(STR, FDC_STR_INDEX, on);  // bit 1 is DRQ outside type I
  if (on) Dma.Drq();
}

void TWD1772::Irq(bool on) {
  // The end of a command is handled only when the line rises; raising a line already up leaves
  // phase, count and busy bit alone.
  if (on && !(Lines & FDC_LINE_IRQ)) {
    IndexCounter = 10;
    Phase = WD_PHASE_MOTOR_OFF_WAIT;
    UpdateDue = false;
    STR &= uint8_t(~FDC_STR_BUSY);
    const int type = CommandType();
    if (type == 2 || type == 3) STR &= uint8_t(~FDC_STR_INDEX);
    Dma.UpdateRegs(true);
  }
  set_bit(Lines, FDC_LINE_IRQ, on);
  mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, !on);  // active low
  if (TSF314 *drv = selected_drive()) drv->State &= uint8_t(~(DRIVE_READING | DRIVE_WRITING));
}

void TWD1772::Motor(bool on) {
  set_bit(Lines, FDC_LINE_MOTOR, on);
  set_bit(STR, FDC_STR_MOTOR_ON, on);
  if (TSF314 *drv = selected_drive()) drv->Motor(on);
}

// Each reading phase handles the byte that the step before it fetched here. Without a selected
// drive no update is set due and the phase rests.
void TWD1772::Read() {
  TSF314 *drv = selected_drive();
  if (drv == nullptr) return;
  drv->Read();
  Mfm.Decode();
  DSR = Mfm.data;
  UpdateDue = true;
}

void TWD1772::Write() {
  TSF314 *drv = selected_drive();
  if (drv == nullptr) return;
  drv->Write();
  UpdateDue = true;
}

void TWD1772::StepPulse() {
  if (TSF314 *drv = selected_drive()) drv->Step((Lines & FDC_LINE_DIRECTION) != 0);
}
