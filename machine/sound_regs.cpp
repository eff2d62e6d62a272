/*
 * Carries out register reads and writes for the sound chip, DMA sound and the Microwire. A chip
 * select write latches the register number and value that later accesses use, and data written to
 * the two ports also reaches the serial lines, floppy motors and printer. Writing the low
 * Microwire data byte stamps MicroWire_StartTime and decodes the command at once; reads derive the
 * shifting pattern from that stamp.
 */
#include "machine/sound_regs.h"

#include <cstdio>
#include <cstdlib>

#include "cpu/registers.h"
#include "input/joystick.h"
#include "input/stports.h"
#include "machine/iodecoder.h"
#include "machine/option.h"
#include "storage/drive.h"
#include "storage/fdc.h"
#include "storage/floppy_select.h"

namespace {

bool adapter_stick_in_use() { return (stick[6] & 0x10) || (stick[7] & 0x10); }

void port_a_written(uint8_t old_value, uint8_t value) {
  STPort[SERIAL_PORT].SetDTR(value & 0x10);
  STPort[SERIAL_PORT].SetRTS(value & 0x08);
  // Drive selection and motors are refreshed only when bit 1 or 2 changes. A motor then runs only
  // if its drive is selected and the controller status has the motor bit set.
  if (((old_value ^ value) & 6) == 0) return;
  YM2149.drive = uint8_t(floppy_current_drive());
  YM2149.side = uint8_t(floppy_current_side());
  bool motor = WD1772.STR & FDC_STR_MOTOR_ON;
  SF314[0].Motor(YM2149.drive == 0 && motor);
  SF314[1].Motor(YM2149.drive == 1 && motor);
}

void port_b_written(uint8_t value) {
  if (STPort[PARALLEL_PORT].IsOpen() && !STPort[PARALLEL_PORT].OutputByte(value))
    printf("ARRRGGHH: Lost printer character, printer not responding!!!!\n");
  UpdateCentronicsBusyBit();
}

uint8_t byte_of(uint32_t value, int shift) { return uint8_t(value >> shift); }

uint32_t set_byte(uint32_t value, int shift, uint8_t b) {
  return (value & ~(0xFFu << shift)) | uint32_t(b) << shift;
}

}  // namespace

// Port reads bring in the live state of the sticks or the parallel port. Other registers return
// the latch, which holds 0xFF after a select above 15.
uint8_t psg_io_read(uint32_t address) {
  if ((address & 2) || (io_word_access && (address & 1))) return 0xFF;
  if (psg_reg_select == PSGR_PORT_A) {
    uint8_t a = psg_reg[PSGR_PORT_A];
    if (stick[6] & 0x10) a = uint8_t((a & ~0x20) | ((stick[6] & 0x80) ? 0 : 0x20));
    return a;
  }
  if (psg_reg_select == PSGR_PORT_B) {
    if (!adapter_stick_in_use() && STPort[PARALLEL_PORT].IsOpen()) {
      STPort[PARALLEL_PORT].NextByte();
      UpdateCentronicsBusyBit();
      return STPort[PARALLEL_PORT].ReadByte();
    }
    // Stick bits read active low, stick 7 in the high nibble: stick[7] = 0 with stick[6] = 1 gives
    // 0xFE.
    return uint8_t(~((stick[7] << 4) | (stick[6] & 0x0F)));
  }
  return psg_reg_data;
}

void psg_io_write(uint32_t address, uint8_t value) {
  if (io_word_access && (address & 1)) return;
  if (!(address & 2)) {
    psg_reg_select = value;
    psg_reg_data = value <= 15 ? psg_reg[value] : 0xFF;
    return;
  }
  if (psg_reg_select > 15) return;
  const int reg = psg_reg_select;
  const uint8_t old_value = psg_reg[reg];
  psg_reg_data = value;
  psg_set_reg(reg, old_value, value);
  // Stored after psg_set_reg has received both values but before the port handlers, so code they
  // call finds the new value in psg_reg.
  psg_reg[reg] = value;
  switch (reg) {
    case PSGR_PORT_A: port_a_written(old_value, value); break;
    case PSGR_PORT_B: port_b_written(value); break;
    case PSGR_MIXER: UpdateCentronicsBusyBit(); break;
    default: break;
  }
}


uint16_t microwire_shown_data() {
  if (!MicroWire_StartTime) return 0;
  // One shift per 8 units of CPU time: 40 units after the start e is 5, and data 0x0001 shows as
  // 0x0020. Past 15 shifts the start time returns to 0, which marks no transfer.
  uint32_t e = uint32_t(time_diff(cpu_time_now(), MicroWire_StartTime)) / 8;
  if (e > 15) {
    MicroWire_StartTime = 0;
    return MicroWire_Data;
  }
  return uint16_t(MicroWire_Data << e);
}

uint16_t microwire_shown_mask() {
  if (!MicroWire_StartTime) return MicroWire_Mask;
  uint32_t e = uint32_t(time_diff(cpu_time_now(), MicroWire_StartTime)) / 8;
  if (e > 15) {
    MicroWire_StartTime = 0;
    return MicroWire_Mask;
  }
  // The mask rotates, so no bits are lost: 0x07FF after 8 shifts shows as 0xFF07.
  return uint16_t(MicroWire_Mask << e | MicroWire_Mask >> ((16 - e) & 15));
}

uint8_t dma_sound_io_read(uint32_t address) {
  switch (address) {
    case 0xFF8901: return dma_sound_control;
    case 0xFF8903: return byte_of(next_dma_sound_start, 16);
    case 0xFF8905: return byte_of(next_dma_sound_start, 8);
    case 0xFF8907: return byte_of(next_dma_sound_start, 0);
    case 0xFF8909: return byte_of(dma_sound_fetch_address, 16);
    case 0xFF890B: return byte_of(dma_sound_fetch_address, 8);
    case 0xFF890D: return byte_of(dma_sound_fetch_address, 0);
    case 0xFF890F: return byte_of(next_dma_sound_end, 16);
    case 0xFF8911: return byte_of(next_dma_sound_end, 8);
    case 0xFF8913: return byte_of(next_dma_sound_end, 0);
    case 0xFF8921: return dma_sound_mode;
    case 0xFF8922: return uint8_t(microwire_shown_data() >> 8);
    case 0xFF8923: return uint8_t(microwire_shown_data());
    case 0xFF8924: return uint8_t(microwire_shown_mask() >> 8);
    case 0xFF8925: return uint8_t(microwire_shown_mask());
    default: return 0xFF;
  }
}

void dma_sound_io_write(uint32_t address, uint8_t value) {
  const bool playing = dma_sound_control & 1;
  switch (address) {
    case 0xFF8901:
      dma_sound_set_control(value);
      return;
    case 0xFF8903: case 0xFF8905: case 0xFF8907: {
      // Address 0xFF8903 gives shift 16, 0xFF8905 gives 8 and 0xFF8907 gives 0. Only the low byte
      // loses bit 0, which keeps the address even.
      int shift = int(0xFF8907 - address) * 4;
      next_dma_sound_start = set_byte(next_dma_sound_start, shift, shift ? value : value & 0xFE);
      if (!playing) dma_sound_start = dma_sound_fetch_address = next_dma_sound_start;
      return;
    }
    case 0xFF890F: case 0xFF8911: case 0xFF8913: {
      int shift = int(0xFF8913 - address) * 4;
      next_dma_sound_end = set_byte(next_dma_sound_end, shift, shift ? value : value & 0xFE);
      if (!playing) dma_sound_end = next_dma_sound_end;
      return;
    }
    case 0xFF8921:
      dma_sound_set_mode(value);
      return;
    case 0xFF8922: case 0xFF8923: case 0xFF8924: case 0xFF8925: {
      if (KVLOption.SpecificHacks && MicroWire_StartTime &&
          std::abs(time_diff(cpu_time_now(), MicroWire_StartTime)) <= 143)
        return;
      if (address == 0xFF8922) MicroWire_Data = uint16_t((MicroWire_Data & 0x00FF) | value << 8);
      if (address == 0xFF8923) MicroWire_Data = uint16_t((MicroWire_Data & 0xFF00) | value);
      if (address == 0xFF8924) MicroWire_Mask = uint16_t((MicroWire_Mask & 0x00FF) | value << 8);
      if (address == 0xFF8925) MicroWire_Mask = uint16_t((MicroWire_Mask & 0xFF00) | value);
      // This byte starts the transfer, so the mask and the high data byte must be in place before
      // it.
      if (address == 0xFF8923) {
        MicroWire_StartTime = cpu_time_now();
        microwire_decode();
      }
      return;
    }
    default:
      return;
  }
}

// The mask locates the command: its highest adjacent pair of set bits, searched from bit 15 down
// to 10, must hold binary 10 in the data. Mask 0x07FF with data 0x04E8 gives h 10, m 8, command 3
// and value 40, so the volume becomes 40.
void microwire_decode() {
  const unsigned mask = MicroWire_Mask;
  unsigned v = MicroWire_Data & mask;
  int h = 15;
  while (h >= 10 && !((mask >> h & 1) && (mask >> (h - 1) & 1))) h--;
  if (h < 10) return;
  if (!(v >> h & 1) || (v >> (h - 1) & 1)) return;
  if (KVLOption.Microwire && !(mask >> (h - 2) & 1)) return;
  int m = h - 2;
  while (m > 7 && !(mask >> m & 1)) m--;
  // Moves bit m to bit 8, leaving three command bits above six value bits. If no mask bit from h -
  // 2 down to 8 is set, v is 0 and decodes as command 0.
  v = m == 7 ? 0 : v >> (m - 8);
  const int command = (v >> 6) & 7;
  const int written_low = MicroWire_Data & 0x0F;
  switch (command) {
    case 0: dma_sound_mixer = int(v & 3); break;
    case 1: dma_sound_bass = written_low > 12 ? 6 : written_low; break;
    case 2: dma_sound_treble = written_low > 12 ? 6 : written_low; break;
    case 3: {
      int x = int(v & 0x3F);
      // Values 48 to 63 become 0, while 41 to 47 are held at 40.
      if (x > 47) x = 0;
      dma_sound_volume = x > 40 ? 40 : x;
      break;
    }
    case 4: case 5: {
      int x = int(v & 0x1F);
      if (x > 23) x = 0;
      if (x > 20) x = 20;
      (command == 4 ? dma_sound_r_volume : dma_sound_l_volume) = x;
      break;
    }
    default: return;
  }
  if (command >= 3) dma_sound_l_top_val = dma_sound_r_top_val = 128;
}
