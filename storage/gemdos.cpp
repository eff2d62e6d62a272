// The GEMDOS hook: the call's arguments, the calls answered here about drives,
// folders and the clock, and the machinery of calls served in steps.
#include "storage/gemdos.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/statvfs.h>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/mfp.h"
#include "machine/oshooks.h"
#include "storage/gemdos_internal.h"
#include "support/dirsearch.h"
#include "support/portable.h"

// Answers GEMDOS calls from the host, or returns without touching the trap so that TOS runs them.
// vemrdos_intercept_trap_1 sets vemrdos_args, which the argument readers depend on, and tries the
// handlers here, then those for files, searches and programs. A call needing TOS goes through
// vemrdos_begin_steps, which saves sr, and vemrdos_call_tos, which notes the continuation in
// vemrdos_rte_action. vemrdos_rte then resumes it, and vemrdos_end_call or
// vemrdos_tos_runs_the_call restores sr.
int vemrdos_command = 0;
uint32_t vemrdos_dta = 0;
uint32_t vemrdos_args = 0;
int vemrdos_rte_action = 0;
int32_t vemrdos_pending_result = 0;
static uint16_t vemrdos_save_sr = 0;

// ---------------------------------------------------------------------------
// ST RAM, checked.

bool vemrdos_ram_range(uint32_t address, uint64_t length) {
  // The sum is made in 64 bits so that a huge length from the ST cannot wrap round and pass.
  // Addresses below 8 are refused.
  return Mem_End && address >= 8 && address <= 0xFFFFFF && uint64_t(address) + length <= himem;
}

// ST memory is stored backwards: a rising ST address is a falling host pointer, so a plain memcpy
// would reverse the data. There is no range check; callers make it first.
void vemrdos_ram_write(uint32_t address, const uint8_t *bytes, uint32_t length) {
  uint8_t *p = Mem_End_minus_1 - address;
  for (uint32_t k = 0; k < length; k++) *(p - k) = bytes[k];
}

void vemrdos_ram_read(uint32_t address, uint8_t *bytes, uint32_t length) {
  const uint8_t *p = Mem_End_minus_1 - address;
  for (uint32_t k = 0; k < length; k++) bytes[k] = *(p - k);
}

// The whole range must lie within one area: RAM, the TOS ROM or the cartridge.
bool vemrdos_readable_range(uint32_t address, uint64_t length) {
  uint64_t end = uint64_t(address) + length;
  if (vemrdos_ram_range(address, length)) return true;
  if (tos_len && address >= rom_addr && end <= uint64_t(rom_addr) + tos_len) return true;
  return cart && address >= MEM_CART_BASE && end <= MEM_CART_END;
}

// Needs an address already passed by vemrdos_readable_range: whatever is neither RAM nor ROM is
// taken as cartridge without a test.
void vemrdos_mem_read(uint32_t address, uint8_t *bytes, uint32_t length) {
  if (address < himem) return vemrdos_ram_read(address, bytes, length);
  const uint8_t *p = address >= rom_addr && address - rom_addr < tos_len
                         ? Rom_End_minus_1 - (address - rom_addr)
                         : Cart_End_minus_1 - (address - MEM_CART_BASE);
  for (uint32_t k = 0; k < length; k++) bytes[k] = *(p - k);
}

void vemrdos_ram_poke(uint32_t address, uint8_t value) { *(Mem_End_minus_1 - address) = value; }
// The pointer starts at the lower of the word's two host bytes, one below the byte that holds the
// address itself.
void vemrdos_ram_dpoke(uint32_t address, uint16_t value) { host_wr16(Mem_End_minus_2 - address, value); }
void vemrdos_ram_lpoke(uint32_t address, uint32_t value) { host_wr32(Mem_End_minus_4 - address, value); }

uint16_t vemrdos_arg_w(int offset) { return ram_dpeek(vemrdos_args + uint32_t(offset)); }
uint32_t vemrdos_arg_l(int offset) { return ram_lpeek(vemrdos_args + uint32_t(offset)); }

bool vemrdos_arg_name(int offset, EasyStr &name) {
  uint32_t address = vemrdos_arg_l(offset) & 0xFFFFFF;
  char text[VEMRDOS_NAME_MAX + 1];
  int n = 0;
  // Each byte is checked on its own, so a short name just below the end of memory is still
  // accepted. A name that runs out of readable memory or room is cut, and false is returned.
  for (; n <= VEMRDOS_NAME_MAX && vemrdos_readable_range(address + uint32_t(n), 1); n++) {
    vemrdos_mem_read(address + uint32_t(n), reinterpret_cast<uint8_t *>(&text[n]), 1);
    if (text[n] == 0) {
      name = text;
      return true;
    }
  }
  text[std::min(n, VEMRDOS_NAME_MAX)] = 0;
  name = text;
  return false;
}

// Leaves the completed name in vemrdos_filename for the other path functions. The TOS test comes
// first, so even an unended name is passed on when no host folder serves it.
vemrdos_path_kind vemrdos_name_path(const EasyStr &name, bool ended) {
  vemrdos_filename = name;
  if (vemrdos_get_file_path() != 0) return VEMRDOS_PATH_TOS;
  if (!ended || !vemrdos_path_can_be_followed()) return VEMRDOS_PATH_NOT_FOUND;
  return VEMRDOS_PATH_SERVED;
}

vemrdos_path_kind vemrdos_arg_path(int offset) {
  EasyStr name;
  bool ended = vemrdos_arg_name(offset, name);
  return vemrdos_name_path(name, ended);
}

// ---------------------------------------------------------------------------
// Answering and stepping.

uint32_t vemrdos_dos_date_time(time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  return TMToDOSDateTime(&local);
}

// Ends the trap in place of TOS's handler. The depth is lowered before pending interrupts are
// looked at, since the sr just restored may let them in.
void vemrdos_final_rte() {
  M68000.PerformRte();
  interrupt_depth--;
  check_for_interrupts_pending();
  intercept_os();
}

void vemrdos_return(int32_t d0) {
  r[0] = d0;
  vemrdos_final_rte();
}

void vemrdos_begin_steps() {
  vemrdos_save_sr = sr;
  // Sets all the interrupt mask bits, so maskable interrupts wait while the steps run.
  sr |= SR_IPL;
  vemrdos_rte_action = 0;
}

void vemrdos_finished() {
  on_rte = ON_RTE_NONE;
  sr = vemrdos_save_sr;
  // N, Z, V and C are cleared and set afresh from r[0], so the result must be in r[0] before this
  // is called.
  sr &= uint16_t(~(SR_N | SR_Z | SR_V | SR_C));
  sr_check_z_n_l_for_r0();
}

// No RTE is performed: the trap frame stays on the stack and TOS carries on with the program's
// original call.
void vemrdos_tos_runs_the_call() {
  vemrdos_finished();
  ioaccess |= IOACCESS_INTERCEPT_OS;
}

void vemrdos_end_call(int32_t d0) {
  r[0] = d0;
  vemrdos_finished();
  vemrdos_final_rte();
}

bool vemrdos_stack_ok(int bytes) {
  uint32_t sp = uint32_t(r[15]) & 0xFFFFFF;
  // The 6 bytes are the 68000 exception frame, a status word and a return address, pushed on top
  // of the arguments. A 4-byte call thus needs 10 bytes below the stack pointer.
  uint32_t need = uint32_t(bytes) + 6;
  return sp >= MEM_FIRST_WRITEABLE + need && vemrdos_ram_range(sp - need, need);
}

void vemrdos_call_tos(int action, std::initializer_list<vemrdos_stack_item> call) {
  uint32_t sp = uint32_t(r[15]);
  // Items are pushed last to first, so the function number ends up lowest. For {W(0x45), W(3)} the
  // 3 goes to sp - 2 and 0x45 to sp - 4.
  for (auto it = call.end(); it != call.begin();) {
    --it;
    sp -= uint32_t(it->size);
    if (it->size == 4) vemrdos_ram_lpoke(sp & 0xFFFFFF, it->value);
    else vemrdos_ram_dpoke(sp & 0xFFFFFF, uint16_t(it->value));
  }
  r[15] = int32_t(sp);
  vemrdos_rte_action = action;
  on_rte = ON_RTE_GEMDOS;
  // The trap raises the depth by one, so only the RTE that ends this call is caught, not those of
  // handlers nested in it.
  on_rte_interrupt_depth = interrupt_depth + 1;
  // 0x84 is the vector of trap #1: 33 * 4 = 132.
  M68000.Interrupt(ram_lpeek(0x84));
}

// The RTE that returned from the pushed call lowers the interrupt depth only after
// this; the continuation runs at the depth the call was pushed from, so that a call
// it pushes in turn is caught at the right depth.
void vemrdos_rte() {
  interrupt_depth--;
  // GEMDOS leaves the arguments to its caller, so each case that pops adds the number of bytes
  // pushed: 4 for two words, 6 for a word and a long.
  switch (vemrdos_rte_action) {
    case VEMRDOS_RTE_FDUP:
      r[15] += 4;
      vemrdos_fdup_returned();
      break;
    case VEMRDOS_RTE_FSFIRST_DTA:
      r[15] += 2;
      vemrdos_fsfirst_dta_returned();
      break;
    case VEMRDOS_RTE_FSNEXT_DTA:
      r[15] += 2;
      vemrdos_fsnext_dta_returned();
      break;
    case VEMRDOS_RTE_FCLOSE:
      r[15] += 4;
      vemrdos_end_call(r[0]);
      break;
    case VEMRDOS_RTE_PEXEC_LOAD:
      r[15] += 16;
      vemrdos_pexec_basepage_returned();
      break;
    case VEMRDOS_RTE_MFREE_ENV:
      r[15] += 6;
      vemrdos_pexec_environment_freed();
      break;
    case VEMRDOS_RTE_CONTROL_C:
      vemrdos_control_c_step();
      break;
    case VEMRDOS_RTE_MFREE_THEN_TOS:
      r[15] += 6;
      r[0] = vemrdos_pending_result;
      vemrdos_tos_runs_the_call();
      break;
    case VEMRDOS_RTE_MFREE_THEN_RETURN:
      r[15] += 6;
      vemrdos_end_call(vemrdos_pending_result);
      break;
    default:
      on_rte = ON_RTE_NONE;
      break;
  }
  // Balances the decrement above, because the RTE in progress still lowers the depth itself.
  interrupt_depth++;
}

// ---------------------------------------------------------------------------
// Drives, folders and the clock.

vemrdos_dfree_info vemrdos_dfree_figures(uint64_t block_size, uint64_t blocks, uint64_t available) {
  // These figures stand when the host gives none. Clusters are then 1024 bytes, and the free count
  // is capped to 65570952 / 1024 = 64034.
  uint64_t free_clusters = 65536, total = 100000, spc = 2;
  if (block_size && blocks) {
    // A 4096-byte host block becomes 8 sectors per cluster; blocks under 512 bytes count as one
    // sector.
    spc = std::max<uint64_t>(block_size / 512, 1);
    total = blocks;
    free_clusters = available;
  }
  // ST programs work bytes out as clusters x sectors x 512 in 32 bits. The free space
  // is capped as it always was; the total so that its bytes fit a signed long, and
  // never below the free space.
  const uint64_t cluster = 512 * spc, most_free = 65570952, most_total = 0x7FFFFFFF;
  if (free_clusters * cluster >= most_free) free_clusters = std::max<uint64_t>(most_free / cluster, 1);
  // With 4096-byte clusters the total stops at 0x7FFFFFFF / 4096 = 524287.
  if (total * cluster > most_total) total = std::max<uint64_t>(most_total / cluster, 1);
  total = std::max(total, free_clusters);
  return {uint32_t(free_clusters), uint32_t(total), 512, uint32_t(spc)};
}

namespace {

// The drive a drive word names: 0 the current drive, 1 A:, 2 B:, ...
int drive_of_word(uint16_t word) { return word == 0 ? vemrdos_current_drive : int(word) - 1; }

uint32_t host_dos_date_time() { return vemrdos_dos_date_time(time(nullptr)); }

bool dfree(int drive) {
  if (!vemrdos_check_mount(drive)) return false;
  uint32_t buffer = vemrdos_arg_l(2) & 0xFFFFFF;
  // The answer is four longs, 16 bytes, all checked before the first is written.
  if (!vemrdos_ram_range(buffer, 16)) return vemrdos_return(GEMDOS_EIMBA), true;
  vemrdos_activity();
  struct statvfs fs;
  vemrdos_dfree_info info = vemrdos_dfree_figures(0, 0, 0);
  if (statvfs(mount_path[drive], &fs) == 0)
    info = vemrdos_dfree_figures(fs.f_frsize ? fs.f_frsize : fs.f_bsize, fs.f_blocks, fs.f_bavail);
  vemrdos_ram_lpoke(buffer, info.free_clusters);
  vemrdos_ram_lpoke(buffer + 4, info.total_clusters);
  vemrdos_ram_lpoke(buffer + 8, info.bytes_per_sector);
  vemrdos_ram_lpoke(buffer + 12, info.sectors_per_cluster);
  vemrdos_return(0);
  return true;
}

bool dcreate_ddelete(bool create) {
  vemrdos_path_kind kind = vemrdos_arg_path(2);
  if (kind == VEMRDOS_PATH_TOS) return false;
  int32_t result = GEMDOS_EPTHNF;  // also for a path that cannot be followed
  if (kind == VEMRDOS_PATH_SERVED) {
    if (!create && vemrdos_path_is_root()) {
      result = GEMDOS_EACCDN;
    } else if (!vemrdos_path_has_wildcards() && vemrdos_get_PC_path()) {
      // A failure on the host, such as removing a folder that is not empty, keeps the
      // path-not-found answer.
      bool ok = create ? CreateDirectory(PC_filename, nullptr) : RemoveDirectory(PC_filename);
      if (ok) result = 0;
    }
  }
  vemrdos_return(result);
  return true;
}

bool dsetpath() {
  vemrdos_path_kind kind = vemrdos_arg_path(2);
  if (kind == VEMRDOS_PATH_TOS) return false;
  if (kind == VEMRDOS_PATH_NOT_FOUND) return vemrdos_return(GEMDOS_EPTHNF), true;
  int drive = vemrdos_path_drive();
  if (vemrdos_path_is_root()) {
    mount_gemdos_path[drive] = "";
    vemrdos_return(0);
    return true;
  }
  // Skips the drive letter and colon and drops a trailing backslash, so "C:\DIR\" is stored as
  // "\DIR".
  EasyStr path = vemrdos_filename.text + 2;
  if (path.RightChar() == '\\') *path.Right() = 0;
  bool same = strcasecmp(path, mount_gemdos_path[drive]) == 0;
  bool folder = vemrdos_host_folder();
  // Setting the path that is already current succeeds even if the host folder is not found.
  if (same || folder) {
    mount_gemdos_path[drive] = path;
    vemrdos_return(0);
  } else {
    vemrdos_return(GEMDOS_EPTHNF);
  }
  return true;
}

bool dgetpath(int drive) {
  if (!vemrdos_check_mount(drive)) return false;
  uint32_t buffer = vemrdos_arg_l(2) & 0xFFFFFF;
  const EasyStr &path = mount_gemdos_path[drive];
  // The extra byte is the closing zero; at the root it is the only byte written.
  uint32_t length = uint32_t(path.Length()) + 1;
  if (!vemrdos_ram_range(buffer, length)) return vemrdos_return(GEMDOS_EIMBA), true;
  vemrdos_ram_write(buffer, (const uint8_t *)path.c_str(), length);
  vemrdos_return(0);
  return true;
}

}  // namespace

void vemrdos_intercept_trap_1() {
  bool error = false;
  uint32_t args = get_sp_before_trap(&error);
  // Checking 16 bytes once lets the handlers read their arguments without further tests. If the
  // stack cannot be read, TOS gets the call.
  if (error || !vemrdos_ram_range(args, 16)) return;
  vemrdos_args = args;
  int function = vemrdos_arg_w(0);
  vemrdos_command = function;
  switch (function) {
    case 0x0E:  // Dsetdrv: TOS runs it too
      vemrdos_current_drive = vemrdos_arg_w(2) & 0xFF;
      // Returning without vemrdos_return leaves the trap to TOS, so both sides keep the same
      // current drive.
      return;
    case 0x19:  // Dgetdrv
      vemrdos_return(vemrdos_current_drive);
      return;
    case 0x1A:  // Fsetdta: TOS runs it too
      vemrdos_dta = vemrdos_arg_l(2) & 0xFFFFFF;
      return;
    case 0x2A:  // Tgetdate
    case 0x2C:  // Tgettime
      if (vemrdos_intercept_datetime) {
        uint32_t dt = host_dos_date_time();
        // The packed value holds the date in its upper word and the time in its lower word.
        vemrdos_return(int32_t(function == 0x2A ? dt >> 16 : dt & 0xFFFF));
      }
      return;
    case 0x2B:  // Tsetdate
    case 0x2D: {  // Tsettime
      uint32_t dt = host_dos_date_time();
      uint16_t now = uint16_t(function == 0x2B ? dt >> 16 : dt & 0xFFFF);
      // A program setting anything but the host's current value wants its own clock, so Tgetdate
      // and Tgettime go to TOS from then on. Setting the same value changes nothing.
      if (vemrdos_intercept_datetime && vemrdos_arg_w(2) != now) vemrdos_intercept_datetime = false;
      return;
    }
    case 0x36:  // Dfree
      dfree(drive_of_word(vemrdos_arg_w(6)));
      return;
    case 0x39:  // Dcreate
    case 0x3A:  // Ddelete
      dcreate_ddelete(function == 0x39);
      return;
    case 0x3B:  // Dsetpath
      dsetpath();
      return;
    case 0x47:  // Dgetpath
      dgetpath(drive_of_word(vemrdos_arg_w(6)));
      return;
  }
  // The first handler to return true has dealt with the call; if none does, TOS runs it.
  if (vemrdos_file_call(function)) return;
  if (vemrdos_search_call(function)) return;
  vemrdos_program_call(function);
}

void hdimg_reset() {}
