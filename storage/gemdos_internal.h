// What the parts of the GEMDOS drive emulation share: checked access to ST RAM,
// the call's arguments, answering a call and the stepped calls through TOS.
#ifndef VEMRA_STORAGE_GEMDOS_INTERNAL_H
#define VEMRA_STORAGE_GEMDOS_INTERNAL_H

#include <cstdint>
#include <ctime>
#include <initializer_list>

#include "storage/gemdos.h"

// ST RAM as GEMDOS may use it for a call's buffers: [address, address + length)
// lies in RAM above the reset vector. Addresses are 24-bit.
bool vemrdos_ram_range(uint32_t address, uint64_t length);
void vemrdos_ram_write(uint32_t address, const uint8_t *bytes, uint32_t length);
void vemrdos_ram_read(uint32_t address, uint8_t *bytes, uint32_t length);
// A buffer that GEMDOS only reads (what Fwrite writes out) may also lie in the TOS ROM or
// the cartridge.
bool vemrdos_readable_range(uint32_t address, uint64_t length);
void vemrdos_mem_read(uint32_t address, uint8_t *bytes, uint32_t length);
void vemrdos_ram_poke(uint32_t address, uint8_t value);
void vemrdos_ram_dpoke(uint32_t address, uint16_t value);
void vemrdos_ram_lpoke(uint32_t address, uint32_t value);

// The current call's arguments: the word or long at an offset from its function number.
extern uint32_t vemrdos_args;
uint16_t vemrdos_arg_w(int offset);
uint32_t vemrdos_arg_l(int offset);
// The name the long at the offset points to, read up to VEMRDOS_NAME_MAX characters;
// false when it does not end within them with a zero byte in memory GEMDOS may read.
// Such a name is never served cut short: what was read of it is in name.
const int VEMRDOS_NAME_MAX = 100;
bool vemrdos_arg_name(int offset, EasyStr &name);
// Who serves a name from the ST, completed and normalised into vemrdos_filename: TOS, a
// host drive, or a host drive that must find nothing and touch nothing, as the name does
// not end within the limit or walks through a file or a folder the drive does not have.
enum vemrdos_path_kind { VEMRDOS_PATH_TOS, VEMRDOS_PATH_SERVED, VEMRDOS_PATH_NOT_FOUND };
vemrdos_path_kind vemrdos_name_path(const EasyStr &name, bool ended);
vemrdos_path_kind vemrdos_arg_path(int offset);  // the name the long at the offset points to

// Answers the call at once: D0, then the return from the trap.
void vemrdos_return(int32_t d0);
void vemrdos_final_rte();

// Continuations of stepped calls, run by vemrdos_rte when TOS returns.
enum {
  VEMRDOS_RTE_FDUP = 35,          // Fdup(3) for the handle of a file just opened
  VEMRDOS_RTE_FSFIRST_DTA = 48,   // Fgetdta() for Fsfirst
  VEMRDOS_RTE_FSNEXT_DTA = 49,    // Fgetdta() for Fsnext
  VEMRDOS_RTE_FCLOSE = 64,        // Fclose(handle) of a host file closed here
  VEMRDOS_RTE_PEXEC_LOAD = 176,   // Pexec(5) made the basepage: load the program
  VEMRDOS_RTE_CONTROL_C = 192,    // free the memory of the program just removed
  VEMRDOS_RTE_MFREE_THEN_TOS = 208,     // Mfree done; TOS runs the caller's own call
  VEMRDOS_RTE_MFREE_THEN_RETURN = 209,  // Mfree done; the call returns vemrdos_pending_result
  VEMRDOS_RTE_MFREE_ENV = 210,    // Mfree of a failed load's environment; its basepage next
};
extern int vemrdos_rte_action;
extern int32_t vemrdos_pending_result;

// A stepped call: saves SR and masks interrupts.
void vemrdos_begin_steps();
// Ends the stepped part: the hook disarmed, SR back, condition codes from D0.
void vemrdos_finished();
// Ends the stepped call with a result and returns from the trap.
void vemrdos_end_call(int32_t d0);
// Ends the stepped part at TOS's handler, which then runs the caller's call; no
// interrupt comes in before it, as for a call the hook leaves to TOS.
void vemrdos_tos_runs_the_call();
// Room on the supervisor stack for a pushed call of this many argument bytes.
bool vemrdos_stack_ok(int bytes);
// Pushes a GEMDOS call (function number first, then its arguments as words or
// longs) and enters TOS through the GEMDOS vector; vemrdos_rte continues with the action.
struct vemrdos_stack_item {
  uint32_t value;
  int size;  // 2 or 4
};
void vemrdos_call_tos(int action, std::initializer_list<vemrdos_stack_item> call);
inline vemrdos_stack_item W(uint32_t v) { return {v, 2}; }
inline vemrdos_stack_item L(uint32_t v) { return {v, 4}; }

// What Dfree gives for a host file system of blocks of block_size bytes, available of
// them free to users; block_size 0 when the host gave no figures.
struct vemrdos_dfree_info {
  uint32_t free_clusters, total_clusters, bytes_per_sector, sectors_per_cluster;
};
vemrdos_dfree_info vemrdos_dfree_figures(uint64_t block_size, uint64_t blocks, uint64_t available);

// Shows hard-drive activity for a moment.
void vemrdos_activity();
// A host time as a GEMDOS date (high word) and time (low word) in local time.
uint32_t vemrdos_dos_date_time(time_t t);

// Path helpers shared by the calls.
int vemrdos_path_drive();              // drive number of the normalised vemrdos_filename
bool vemrdos_path_is_root();           // vemrdos_filename names the drive's root
bool vemrdos_path_has_wildcards();     // its last component holds "*" or "?"
bool vemrdos_host_inside(const char *host_path, int drive);
// Every folder the last normalised path walks through is a host folder of its drive.
bool vemrdos_path_can_be_followed();
// The attributes of the host file or folder that vemrdos_filename names, its host path
// in PC_filename; -1 when there is none or the path would lead outside the drive's folder.
int vemrdos_host_attributes();
// The same for the calls that take a single file: a pattern names none.
int vemrdos_single_file();
bool vemrdos_host_folder();  // vemrdos_filename names a host folder

// Files (gemdos_files.cpp).
bool vemrdos_file_call(int function);  // true when the call was served
void vemrdos_close_record(int handle);
void vemrdos_fdup_returned();

// Searches (gemdos_search.cpp).
bool vemrdos_search_call(int function);
void vemrdos_fsfirst_dta_returned();
void vemrdos_fsnext_dta_returned();
void vemrdos_searches_clear();

// Programs (gemdos_pexec.cpp).
bool vemrdos_program_call(int function);
void vemrdos_pexec_basepage_returned();
void vemrdos_pexec_environment_freed();
void vemrdos_control_c_step();
void vemrdos_programs_clear();
void vemrdos_close_program_file();

#endif
