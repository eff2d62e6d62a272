/*
 * Answers the extra registers and palette that an ST program sees after the detection call, and
 * patches TOS for an oversized screen. Byte accesses come in through emudetect_io_read and
 * emudetect_io_write, which tell the register page from the palette by address, while
 * emudetect_write_long gets long writes first because two registers expect a pointer to text. The
 * monitor part runs in steps: check the geometry, select it, enter TOS's line-A handler with
 * call_a000, then let extended_monitor_hack write the geometry. save_r and the on_rte variables
 * carry the state between those steps.
 */
#include "machine/emudetect.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/stports.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/oshooks.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "machine/snapshot.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/shifter.h"

bool emudetect_called = false;
bool emudetect_write_logs_to_printer = false;
uint8_t emudetect_falcon_mode = 0, emudetect_falcon_mode_size = 1, emudetect_falcon_extra_height = 0;
uint8_t emudetect_overscans_fixed = 0;
int extended_monitor = 0;
int em_width = 480, em_height = 480, em_planes = 4;
uint32_t line_a_base = 0;
int aes_calls_since_reset = 0;
uint32_t on_rte_return_address = 0;
int32_t save_r[16];

namespace {

const uint32_t REGS = 0xFFC100, PALETTE = 0xFF9800;
const uint32_t LOG_TEXT = 0xFFC1F0;
const int MAX_TEXT = 500, MAX_NUMBER = 16, MAX_NUMBERS = 10;

// The major version and the minor version as two BCD digits, from the version text.
uint8_t version_major() { return uint8_t(vemr_version_text[0] - '0'); }
// Skips the major digit and its separator, then packs up to two digits as BCD, padded on the
// right: "4.1" gives 0x10 and "4.12" gives 0x12.
uint8_t version_minor() {
  char digits[3] = {'0', '0', 0};
  size_t n = strlen(vemr_version_text);
  for (size_t i = 2, k = 0; i < n && k < 2 && isdigit((unsigned char)vemr_version_text[i]); i++, k++)
    digits[k] = vemr_version_text[i];
  return uint8_t((digits[0] - '0') << 4 | (digits[1] - '0'));
}

int requested_speed_percent() { return 100000 / run_speed_ticks_per_second; }
int measured_speed_percent() {
  if (avg_frame_time == 0) return 0;
  return int(12000 / avg_frame_time) * 100 / shifter_freq;
}

uint8_t byte_of(uint32_t v, int msb_first_index) { return uint8_t(v >> (24 - 8 * msb_first_index)); }

// A name for a disk image in the disk folder: no path, no way out of the folder.
bool safe_disk_name(const EasyStr &name) {
  return name.NotEmpty() && !strchr(name.text, '/') && !strchr(name.text, '\\') && !strstr(name.text, "..");
}

void create_disk(uint32_t address) {
  EasyStr name = read_string_from_memory(address, MAX_TEXT);
  long numbers[MAX_NUMBERS];
  int count = 0;
  // The numbers follow the name as further zero-terminated strings, ended by an empty one or by
  // the tenth number.
  uint32_t at = address + uint32_t(name.Length()) + 1;
  while (count < MAX_NUMBERS) {
    EasyStr n = read_string_from_memory(at, MAX_NUMBER);
    if (n.Empty()) break;
    numbers[count++] = atol(n.text);
    at += uint32_t(n.Length()) + 1;
  }
  int sides = count > 0 && (numbers[0] == 1 || numbers[0] == 2) ? int(numbers[0]) : 2;
  int tracks = count > 1 && numbers[1] >= 10 && numbers[1] <= 86 ? int(numbers[1]) : 80;
  int sectors = count > 2 && numbers[2] >= 1 && numbers[2] <= 26 ? int(numbers[2]) : 9;
  if (!safe_disk_name(name)) {
    printf("Emulator detection: no disk image made for the name \"%s\"\n", name.text);
    return;
  }
  GUIEmudetectCreateDisk(name.text, sides, tracks, sectors);
}

void log_text(uint32_t address) {
  EasyStr text = read_string_from_memory(address, MAX_TEXT);
  for (int i = 0; i < text.Length(); i++) STPort[PARALLEL_PORT].OutputByte(uint8_t(text.text[i]));
  STPort[PARALLEL_PORT].OutputByte(13);
  STPort[PARALLEL_PORT].OutputByte(10);
}

uint8_t register_read(uint32_t n) {
  switch (n) {
    case 0x00: return version_major();
    case 0x01: return version_minor();
    case 0x02: return uint8_t(slow_motion);
    case 0x03: return uint8_t(slow_motion_speed / 10);
    case 0x04: return uint8_t(fast_forward);
    case 0x05: return uint8_t(n_cpu_cycles_per_second / 1000000);
    case 0x07: return uint8_t(snapshot_loaded);
    case 0x08: return uint8_t(requested_speed_percent() >> 8);
    case 0x09: return uint8_t(requested_speed_percent());
    case 0x0A: return uint8_t(measured_speed_percent() >> 8);
    case 0x0B: return uint8_t(measured_speed_percent());
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: return byte_of(uint32_t(cpu_time_now()), int(n - 0x0C));
    case 0x10: case 0x11: case 0x12: case 0x13: return byte_of(uint32_t(cpu_time_of_last_vbl), int(n - 0x10));
    case 0x14: case 0x15: case 0x16: case 0x17:
      return byte_of(uint32_t(cpu_timer_at_start_of_hbl), int(n - 0x14));
    case 0x18: return uint8_t(scan_y >> 8);
    case 0x19: return uint8_t(scan_y);
    case 0x1A: return emudetect_write_logs_to_printer;
    case 0x1B: return emudetect_falcon_mode;
    // Rebuilds the two bits that a write to this register takes: size 1 without extra lines reads
    // 0, size 2 gives 1, size 1 with extra lines gives 2 and both together 3.
    case 0x1C: return uint8_t(emudetect_falcon_mode_size + 1 - (emudetect_falcon_extra_height ? 0 : 2));
    case 0x1D: return emudetect_overscans_fixed;
    default: return 0;
  }
}

// Replaces one half of the 16-bit percentage and converts it back to ticks: from 100 (0x0064), a
// low byte of 200 gives 500 ticks. Anything below 51 becomes 2000 ticks, which also keeps a zero
// out of the division.
void set_requested_speed_byte(bool high, uint8_t v) {
  int percent = requested_speed_percent();
  percent = high ? (percent & 0xFF) | v << 8 : (percent & 0xFF00) | v;
  run_speed_ticks_per_second = percent < 51 ? 2000 : 100000 / percent;
}

void register_write(uint32_t n, uint8_t v) {
  switch (n) {
    // The reset also clears emudetect_called, so these registers stop answering until the
    // detection call is made again.
    case 0x04: emudetect_reset(); break;
    case 0x05:
      new_n_cpu_cycles_per_second = v < 9 ? CpuNormalHz : v >= 129 ? 128000000u : unsigned(v) * 1000000u;
      break;
    case 0x07: snapshot_loaded = v != 0; break;
    case 0x08: case 0x09: set_requested_speed_byte(n == 0x08, v); break;
    case 0x1A: emudetect_write_logs_to_printer = v != 0; break;
    case 0x1B:
      if (!extended_monitor && screen_res < 2 && BytesPerPixel > 1) emudetect_falcon_mode = v;
      break;
    case 0x1C:
      emudetect_falcon_mode_size = (v & 1) ? 2 : 1;
      emudetect_falcon_extra_height = (v & 2) ? 1 : 0;
      draw_set_jumps_and_source();
      break;
    case 0x1D: emudetect_overscans_fixed = v != 0; break;
    default: break;
  }
}

// A word of TOS's variables, written where it lies in RAM.
void ram_word(uint32_t address, int value) {
  address &= 0xFFFFFF;
  // RAM lies backwards in host memory, so the word at ST address a is found at Mem_End_minus_2 -
  // a. Addresses beyond the end of RAM are ignored.
  if (address + 2 <= mem_len) host_wr16(Mem_End_minus_2 - address, uint16_t(value));
}

void save_registers() {
  for (int i = 0; i < 16; i++) save_r[i] = r[i];
}

}  // namespace

void emudetect_reset() {
  emudetect_called = false;
  emudetect_write_logs_to_printer = false;
  memset(emudetect_falcon_stpal, 0, sizeof emudetect_falcon_stpal);
  memset(emudetect_falcon_pcpal, 0, sizeof emudetect_falcon_pcpal);
  emudetect_falcon_mode = 0;
  emudetect_falcon_mode_size = 1;
}

// Both palettes always hold their 256 entries.
void emudetect_init() {}

uint8_t emudetect_io_read(uint32_t address) {
  if (address >= REGS) return register_read(address - REGS);
  uint32_t n = address - PALETTE;
  // Byte 0 of an entry is its lowest: 0xFF9805 is n = 5, which means bits 8-15 of entry 1.
  return uint8_t(emudetect_falcon_stpal[n / 4] >> (8 * (n & 3)));
}

void emudetect_io_write(uint32_t address, uint8_t value) {
  if (address >= REGS) {
    register_write(address - REGS, value);
    return;
  }
  uint32_t n = address - PALETTE, shift = 8 * (n & 3);
  uint32_t &entry = emudetect_falcon_stpal[n / 4];
  entry = (entry & ~(0xFFu << shift)) | uint32_t(value & 0xFE) << shift;
  emudetect_falcon_palette_convert(int(n / 4));
}

// True keeps the caller from splitting the long into words; a log write while logging is off
// returns false and goes on as an ordinary write.
bool emudetect_write_long(uint32_t address, uint32_t value) {
  if (address == REGS) {
    create_disk(value);
    return true;
  }
  if (address == LOG_TEXT && emudetect_write_logs_to_printer) {
    log_text(value);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- the extended monitor

EasyStr extended_monitor_check(int &width, int &height, int planes, uint32_t ram_bytes, bool &usable) {
  usable = false;
  if (planes != 1 && planes != 4) return EasyStr("The extended monitor needs 1 or 4 planes, not ") + planes;
  const int min_w = planes == 1 ? 640 : 320, min_h = planes == 1 ? 400 : 200;
  if (width < min_w || height < min_h)
    return EasyStr("The extended monitor must be at least ") + min_w + "x" + min_h + ", not " + width + "x" + height;
  // The screen and TOS's own 256 KB of workspace must fit into RAM.
  const long bytes = long(width & ~15) * height * planes / 8;
  // The sum uses the rounded width: 800x600 in 4 planes takes 240000 bytes, and with 262144 more
  // it fits into 512 KB, while 1024x768 needs 655360 and does not.
  if (bytes + 0x40000 > long(ram_bytes))
    return EasyStr("The extended monitor of ") + width + "x" + height + "x" + planes + " needs more RAM than the ST has";
  usable = true;
  if (width & 15) {
    EasyStr message = EasyStr("The extended monitor's width ") + width + " is rounded down to " + (width & ~15);
    width &= ~15;
    return message;
  }
  return EasyStr();
}

void extended_monitor_select(int width, int height, int planes) {
  if (planes == 1) {
    // Input bit 7 low is how the ST reports a monochrome monitor. mfp_reset copies this idle level
    // into the port, so the change shows there from the next reset.
    mfp_gpip_no_interrupt &= 0x7F;
    screen_res = 2;
  } else {
    mfp_gpip_no_interrupt |= 0x80;
    screen_res = 0;
  }
  em_width = width;
  em_height = height;
  em_planes = planes;
  extended_monitor = 1;
}

void call_a000() {
  on_rte_return_address = pc | pc_high_byte;
  M68000.InstructionTimeRound(0);
  M68000.InstructionTimeRound(30);
  M68000.InstructionTimeRound(4);
  on_rte = ON_RTE_MONITOR_RETURN;
  host_wr16(Mem_End_minus_2, 0xA000);  // the handler finds the line-A opcode at the stacked address 0
  // Taken before the switch to supervisor mode, as the stacked SR has to bring back the old mode.
  uint16_t old_sr = sr;
  if (!cpu_supervisor()) change_to_supervisor_mode();
  // Builds the frame that a line-A exception would leave: the PC first, then the SR. The stacked
  // PC is 0, so the real return point is kept in on_rte_return_address.
  m68k_push_l(0);
  m68k_push_w(old_sr);
  M68000.SetPC(ram_lpeek(0x28));
  sr &= uint16_t(~SR_TRACE);
  interrupt_depth++;
  save_registers();
  on_rte_interrupt_depth = interrupt_depth;
}

void extended_monitor_hack() {
  em_width &= ~15;
  if (line_a_base == 0) {
    // Line-A initialisation returns the address of the variables in A0, so it must be read before
    // the registers are restored.
    line_a_base = uint32_t(r[8]) & 0xFFFFFF;
    // Puts back the start of ROM that the ST mirrors at address 0, where call_a000 had left its
    // opcode.
    host_wr32(Mem_End_minus_4, host_rd32(Rom_End_minus_4));
    for (int i = 0; i < 15; i++) r[i] = save_r[i];
  }
  const int planes = screen_res == 1 ? 2 : em_planes, cell = em_planes == 1 ? 16 : 8;
  const uint32_t la = line_a_base;
  // For 800x600 in 4 planes these become 400 bytes a line, 3200 bytes a text row, a last column of
  // 99 and a last row of 74.
  ram_word(la - 12, em_width);
  ram_word(la - 4, em_height);
  ram_word(la - 2, planes * em_width / 8);
  ram_word(la + 2, planes * em_width / 8);
  ram_word(la, planes);
  ram_word(la - 40, planes * em_width * cell / 8);
  ram_word(la - 44, em_width / 8 - 1);
  ram_word(la - 42, em_height / cell - 1);
  if (vdi_intout) {
    ram_word(la - 692, em_width - 1);
    ram_word(la - 690, em_height - 1);
    ram_word(vdi_intout, em_width - 1);
    ram_word(vdi_intout + 2, em_height - 1);
    return;
  }
  const long bytes = long(em_width) * em_height * em_planes / 8;
  if (bytes <= 32000 || os_gemdos_vector == 0) return;
  // Ask GEMDOS for a screen buffer: Malloc, entered as the trap would enter it.
  on_rte = ON_RTE_MONITOR_SCREEN;
  on_rte_interrupt_depth = interrupt_depth;
  save_registers();
  // GEMDOS finds the function number on top of the stack with the size above it, so the size goes
  // first. It is rounded up to a multiple of 256: 240000 becomes 240128.
  m68k_push_l(uint32_t(bytes + 255) & ~255u);
  m68k_push_w(72);
  M68000.Interrupt(os_gemdos_vector);
  sr |= SR_IPL;
}
