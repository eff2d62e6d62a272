// The GEMDOS drive emulation: host folders served as ST drives C: to Z:. The
// machine core hands every GEMDOS call that reaches TOS's own handler to
// vemrdos_intercept_trap_1, which answers the calls that name a mounted drive
// from the host file system and leaves the others to TOS. Calls that need TOS's
// bookkeeping (a handle, the DTA, a basepage, freed memory) push a GEMDOS call
// of their own and continue in vemrdos_rte when TOS returns from it.
#ifndef VEMRA_STORAGE_GEMDOS_H
#define VEMRA_STORAGE_GEMDOS_H

#include <cstdint>
#include <cstdio>

#include "support/easystr.h"

// The mount table, by drive number 0 (A) to 25 (Z); only C to Z are ever mounted.
// The hard-drive manager is its only writer.
extern bool mount_flag[26];
extern EasyStr mount_path[26];         // host folder, without a trailing "/"
extern EasyStr mount_gemdos_path[26];  // current path: "\DIR\SUB", the root as ""

extern int vemrdos_current_drive;      // the current GEMDOS drive as the emulation follows it
extern int vemrdos_boot_drive;         // setting "BootDrive": 1 off, 2 C: ... 25 Z:
extern bool vemrdos_intercept_datetime;  // Tgetdate and Tgettime answered from the host clock
extern bool vemrdos_comline_read_is_rb;  // Fopen mode 0 opens the host file read-only
extern EasyStr PC_filename;            // host path of the current call
extern EasyStr vemrdos_filename;       // ST path of the current call
extern uint32_t HDDisplayTimer;        // ms; hard-drive activity shows until then

extern int vemrdos_command;            // GEMDOS function of the last call handed to the emulation
extern uint32_t vemrdos_dta;           // the DTA address last set or asked for
extern int32_t vemrdos_Pexec_list_ptr; // entries in use in vemrdos_Pexec_list
const int VEMRDOS_PEXEC_LIST_SIZE = 76;
extern uint32_t vemrdos_Pexec_list[VEMRDOS_PEXEC_LIST_SIZE];  // basepages loaded here, 0 for TOS's

// GEMDOS result codes.
enum {
  GEMDOS_EFILNF = -33,  // file not found
  GEMDOS_EPTHNF = -34,  // path not found
  GEMDOS_EACCDN = -36,  // access denied
  GEMDOS_ENSMEM = -39,  // not enough memory
  GEMDOS_EIMBA = -40,   // invalid memory block address
  GEMDOS_ENSAME = -46,  // not the same drive
  GEMDOS_ENMFIL = -49,  // no more files
  GEMDOS_ERANGE = -64,  // seek out of range
  GEMDOS_EINTRN = -65,  // internal error
  GEMDOS_EPLFMT = -66,  // not a program file
};

// One GEMDOS handle served from a host file.
struct vemrdos_file_struct {
  bool open = false;
  FILE *f = nullptr;
  int owner = 0;            // vemrdos_Pexec_list_ptr when the file was opened
  EasyStr path;
  uint16_t date = 0, time = 0;  // set through Fdatime, 0 when not set
  int attr_on_close = 0;    // bit 0: make the host file read-only when it is closed
};
const int VEMRDOS_FIRST_HANDLE = 6, VEMRDOS_LAST_HANDLE = 45;
extern vemrdos_file_struct vemrdos_file[VEMRDOS_LAST_HANDLE + 1];

// One running directory search, found again through its DTA.
struct vemrdos_fsnext_struct_type {
  uint32_t dta = 0;         // 0: the slot is free
  EasyStr path;             // host folder and pattern
  EasyStr next_name;        // host name of the next entry to return, empty before the first
  int attr = 0;
  int start_time = 0;       // scan-line count when the search began
};
const int VEMRDOS_SEARCH_SLOTS = 100;
extern vemrdos_fsnext_struct_type vemrdos_fsnext_struct[VEMRDOS_SEARCH_SLOTS];

// Start-up: every drive unmounted, every path and file record cleared.
void vemrdos_init();
// Power-on: boot drive current, files closed, searches and program list cleared,
// current paths emptied, date interception on, _drvbits = A, B and the mounted drives.
void vemrdos_reset();
// After a reset of the ST: the boot drive becomes current; returns it.
int vemrdos_set_drive_reset();
int vemrdos_get_boot_drive();
// Adds the bit of every mounted drive to _drvbits (0x4C2); bits are only added.
void vemrdos_update_drvbits();
bool vemrdos_check_mount(int drive);  // false outside 0-25
// After the mount table or the current paths changed under the ST: an unmounted
// current drive gives way to A:, and current paths that are no host folder are emptied.
void vemrdos_check_paths();
bool vemrdos_any_files_open();
void vemrdos_close_all_files();

// Completes and normalises vemrdos_filename; 0 when a host folder serves it, 1 for TOS.
int vemrdos_get_file_path();
// Turns vemrdos_filename into PC_filename; false when the host path would lead
// outside the drive's folder.
bool vemrdos_get_PC_path();
void StrUpperNoSpecial(char *text);

void vemrdos_intercept_trap_1();
void vemrdos_rte();
void vemrdos_control_c();  // Control-C typed on the ST

void hdimg_reset();

#endif
