// Programs on host folders: Pexec with the program loader, the list of running
// programs, their ends (Pterm, Ptermres) and Control-C during a line read.
#include <vector>

#include "cpu/exception.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/option.h"
#include "machine/oshooks.h"
#include "machine/tos.h"
#include "storage/gemdos_internal.h"
#include "support/portable.h"

// Serves Pexec for programs on host folders and keeps a stack of running programs, so that their
// end can close their host files and free their memory. A load runs in steps: pexec_call opens the
// file and has TOS make a basepage, then vemrdos_pexec_basepage_returned fills it and either
// returns it or turns the caller's call into a start by TOS. What must outlast a step waits in the
// static variables. An entry of 0 marks a program whose memory is left to TOS.
uint32_t vemrdos_Pexec_list[VEMRDOS_PEXEC_LIST_SIZE];
int32_t vemrdos_Pexec_list_ptr = 0;

static FILE *vemrdos_Pexec_file = nullptr;
static int vemrdos_Pexec_mode = 0;
static uint32_t vemrdos_control_c_basepage = 0;
static uint32_t vemrdos_failed_basepage = 0;  // freed once its environment is

namespace {

const uint16_t PRG_MAGIC = 0x601A;
const uint32_t PRG_HEADER_SIZE = 28, BASEPAGE_SIZE = 256;

void list_add(uint32_t basepage) {
  // A full list drops its oldest entry and moves the rest down, so the innermost program is still
  // the last one.
  if (vemrdos_Pexec_list_ptr >= VEMRDOS_PEXEC_LIST_SIZE) {
    for (int k = 1; k < VEMRDOS_PEXEC_LIST_SIZE; k++) vemrdos_Pexec_list[k - 1] = vemrdos_Pexec_list[k];
    vemrdos_Pexec_list_ptr = VEMRDOS_PEXEC_LIST_SIZE - 1;
  }
  vemrdos_Pexec_list[vemrdos_Pexec_list_ptr++] = basepage;
}

// The innermost program leaves the list, its host files closed; its entry, 0 when it
// was TOS's or the list was empty.
uint32_t list_remove() {
  if (vemrdos_Pexec_list_ptr <= 0) return 0;
  // A file's owner is the list count while its program runs, so the files are closed before the
  // count goes down.
  for (int h = VEMRDOS_FIRST_HANDLE; h <= VEMRDOS_LAST_HANDLE; h++)
    if (vemrdos_file[h].open && vemrdos_file[h].owner == vemrdos_Pexec_list_ptr) vemrdos_close_record(h);
  return vemrdos_Pexec_list[--vemrdos_Pexec_list_ptr];
}

// Gives the basepage TOS made back with a pushed Mfree; then D0 is saved_d0.
void free_basepage(int action, uint32_t basepage, int32_t saved_d0) {
  vemrdos_pending_result = saved_d0;
  if (vemrdos_stack_ok(6)) {
    vemrdos_call_tos(action, {W(0x49), L(basepage)});
  } else {
    // Without room for the pushed call the basepage stays allocated, and the call ends as it would
    // after the Mfree.
    r[0] = saved_d0;
    if (action == VEMRDOS_RTE_MFREE_THEN_RETURN) vemrdos_end_call(saved_d0);
    else vemrdos_tos_runs_the_call();
  }
}

bool pexec_call() {
  int mode = vemrdos_arg_w(2);
  // These modes start a basepage that already exists. The 0 entry keeps the list in step, so that
  // the program's end takes off its own entry and not its parent's.
  if (mode == 4 || mode == 6) {
    list_add(0);
    return false;
  }
  if (mode != 0 && mode != 3) return false;
  vemrdos_path_kind kind = vemrdos_arg_path(4);
  if (kind == VEMRDOS_PATH_TOS) {
    list_add(0);
    return false;
  }
  vemrdos_begin_steps();
  int attr = kind == VEMRDOS_PATH_SERVED ? vemrdos_single_file() : -1;
  FILE *f = attr >= 0 && !(attr & FILE_ATTRIBUTE_DIRECTORY) ? fopen(PC_filename, "rb") : nullptr;
  if (!f) return vemrdos_end_call(GEMDOS_EFILNF), true;
  // The 16 bytes are two words and three longs, checked before the static state changes.
  if (!vemrdos_stack_ok(16)) {
    fclose(f);
    return vemrdos_end_call(GEMDOS_EINTRN), true;
  }
  vemrdos_close_program_file();
  vemrdos_Pexec_file = f;
  vemrdos_Pexec_mode = mode;
  vemrdos_call_tos(VEMRDOS_RTE_PEXEC_LOAD, {W(0x4B), W(5), L(0), L(vemrdos_arg_l(8)), L(vemrdos_arg_l(12))});
  return true;
}

bool pterm_call(bool resident) {
  if (resident) {
    list_remove();
    return false;
  }
  if (tos_version > 0x0103 && KVLOption.SpecificHacks) return false;
  uint32_t basepage = list_remove();
  if (!basepage) return false;
  // TOS ends the program once its memory is given back.
  vemrdos_begin_steps();
  free_basepage(VEMRDOS_RTE_MFREE_THEN_TOS, basepage, r[0]);
  return true;
}

// Reads the program into the basepage b: header, text and data, cleared bss and
// the relocation of every long the table names. 0, or the GEMDOS error.
int32_t load_program(FILE *f, uint32_t b) {
  if (!vemrdos_ram_range(b, BASEPAGE_SIZE)) return GEMDOS_ENSMEM;
  if (STfile_read_word(f) != PRG_MAGIC) return GEMDOS_EPLFMT;
  uint32_t text = STfile_read_long(f), data = STfile_read_long(f), bss = STfile_read_long(f),
           symbols = STfile_read_long(f);
  if (STfile_read_error || fseek(f, PRG_HEADER_SIZE, SEEK_SET) != 0) return GEMDOS_EPLFMT;
  uint32_t tbase = b + BASEPAGE_SIZE;
  // The sums are 64-bit so that huge header sizes cannot wrap: text 0xFFFFFF00 plus data 0x200
  // gives 0x100000100, not 0x100, and fails the memory check.
  uint64_t image = uint64_t(text) + data;
  uint64_t end = uint64_t(tbase) + image + bss;
  uint32_t tpa_end = ram_lpeek(b + 4);
  if (tpa_end < end || end > himem) return GEMDOS_ENSMEM;
  // Everything from the text start to the end of the program's memory is cleared, which covers the
  // bss. The check above keeps this size from going negative.
  std::vector<uint8_t> zeros(std::min<uint32_t>(tpa_end, himem) - tbase);
  vemrdos_ram_write(tbase, zeros.data(), uint32_t(zeros.size()));
  vemrdos_ram_lpoke(b + 8, tbase);
  vemrdos_ram_lpoke(b + 12, text);
  vemrdos_ram_lpoke(b + 16, tbase + text);
  vemrdos_ram_lpoke(b + 20, data);
  vemrdos_ram_lpoke(b + 24, tbase + text + data);
  vemrdos_ram_lpoke(b + 28, bss);
  std::vector<uint8_t> body(image);
  if (fread(body.data(), 1, body.size(), f) != body.size()) return GEMDOS_EPLFMT;
  vemrdos_ram_write(tbase, body.data(), uint32_t(body.size()));
  // The relocation table follows the symbols: text 256, data 32 and symbols 28 put it at 28 + 288
  // + 28 = 344.
  if (fseek(f, long(PRG_HEADER_SIZE + image + symbols), SEEK_SET) != 0) return GEMDOS_EPLFMT;
  uint32_t first = STfile_read_long(f);
  if (STfile_read_error || first == 0) return 0;
  uint64_t offset = first;
  for (;;) {
    // A relocated long must be even and lie wholly within text and data.
    if ((offset & 1) || offset + 4 > image) return GEMDOS_EPLFMT;
    uint32_t at = tbase + uint32_t(offset);
    vemrdos_ram_lpoke(at, ram_lpeek(at) + tbase);
    int step;
    do {
      // A byte of 1 moves on 254 without relocating, 0 or the file's end stops, and other even
      // bytes move on to the next long. From a first offset of 0x10, the bytes 4, 1, 6, 0 relocate
      // 0x10, 0x14 and 0x118.
      step = fgetc(f);
      if (step == 1) offset += 254;
    } while (step == 1);
    if (step == EOF || step == 0) return 0;
    if (step & 1) return GEMDOS_EPLFMT;
    offset += uint32_t(step);
  }
}

}  // namespace

void vemrdos_pexec_basepage_returned() {
  int32_t d0 = r[0];
  if (d0 < 0) {
    vemrdos_close_program_file();
    vemrdos_end_call(d0);
    return;
  }
  uint32_t b = uint32_t(d0) & 0xFFFFFF;
  int32_t error = load_program(vemrdos_Pexec_file, b);
  vemrdos_close_program_file();
  if (error) {
    // Pexec(5) took the environment's copy and the basepage: both are given back.
    uint32_t env = vemrdos_ram_range(b, BASEPAGE_SIZE) ? ram_lpeek(b + 0x2C) & 0xFFFFFF : 0;
    // The environment goes first, its address having been read from the basepage while that is
    // still allocated; vemrdos_pexec_environment_freed then gives back the basepage.
    if (env && env != b && vemrdos_stack_ok(6)) {
      vemrdos_failed_basepage = b;
      vemrdos_pending_result = error;
      vemrdos_call_tos(VEMRDOS_RTE_MFREE_ENV, {W(0x49), L(env)});
    } else {
      free_basepage(VEMRDOS_RTE_MFREE_THEN_RETURN, b, error);
    }
    return;
  }
  // Load only: nothing runs yet, so no entry is added; a later Pexec 4 or 6 adds one.
  if (vemrdos_Pexec_mode == 3) {
    vemrdos_end_call(int32_t(b));
    return;
  }
  // Load and go: TOS runs the caller's Pexec as "just go" with the basepage.
  list_add(b);
  // Mode 6 makes TOS free the program's memory at its end, so pterm_call pushes no Mfree under the
  // same condition.
  bool gone_then_free = tos_version >= 0x0104 && KVLOption.SpecificHacks;
  bool error_flag = false;
  uint32_t args = get_sp_before_trap(&error_flag);
  if (!error_flag && vemrdos_ram_range(args, 16)) {
    vemrdos_ram_dpoke(args + 2, gone_then_free ? 6 : 4);
    vemrdos_ram_lpoke(args + 8, b);
  }
  vemrdos_tos_runs_the_call();
}

void vemrdos_pexec_environment_freed() {
  free_basepage(VEMRDOS_RTE_MFREE_THEN_RETURN, vemrdos_failed_basepage, vemrdos_pending_result);
}

void vemrdos_control_c() {
  // Only a line read is handled. Nothing is freed here: the hook is armed, and
  // vemrdos_control_c_step frees the basepage once it runs.
  if (vemrdos_command != 0x0A) return;
  uint32_t basepage = list_remove();
  if (!basepage) return;
  vemrdos_control_c_basepage = basepage;
  vemrdos_rte_action = VEMRDOS_RTE_CONTROL_C;
  on_rte = ON_RTE_GEMDOS;
  on_rte_interrupt_depth = interrupt_depth;
}

void vemrdos_control_c_step() {
  vemrdos_begin_steps();
  free_basepage(VEMRDOS_RTE_MFREE_THEN_TOS, vemrdos_control_c_basepage, r[0]);
}

bool vemrdos_program_call(int function) {
  switch (function) {
    case 0x00: case 0x4C: return pterm_call(false);
    case 0x31: return pterm_call(true);
    case 0x4B: return pexec_call();
  }
  return false;
}

void vemrdos_programs_clear() {
  for (auto &entry : vemrdos_Pexec_list) entry = 0;
  vemrdos_Pexec_list_ptr = 0;
}

void vemrdos_close_program_file() {
  // The pointer is cleared after closing, so a repeated call does nothing.
  if (vemrdos_Pexec_file) fclose(vemrdos_Pexec_file);
  vemrdos_Pexec_file = nullptr;
}
