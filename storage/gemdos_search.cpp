// Fsfirst and Fsnext on host folders: up to 100 searches at once, each found
// again through the DTA it fills.
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <sys/stat.h>

#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/agenda.h"
#include "machine/emudetect.h"
#include "storage/gemdos_internal.h"
#include "support/dirsearch.h"
#include "support/portable.h"

// A slot is free while its dta is 0. fsfirst claims one; end_search and vemrdos_searches_clear
// give it back by assigning a fresh value.
vemrdos_fsnext_struct_type vemrdos_fsnext_struct[VEMRDOS_SEARCH_SLOTS];

namespace {

// fsfirst stamps these on a DTA's first four bytes and dta_marked tests them, which tells a search
// served here from one that TOS runs. Byte 4 holds the slot number, or DTA_SEARCH_OVER once
// nothing is left.
const uint8_t DTA_MARKER[4] = {0x0B, 0xAD, 0xDE, 0xED};
const uint32_t DTA_SIZE = 44;
const uint8_t DTA_SEARCH_OVER = 255;
const char *const VOLUME_LABEL = "DEVAVAZE.MNT";

// Both outlive the call that asks TOS for the DTA: fsfirst_call sets them, and fsfirst copies them
// into the slot once the address is known.
EasyStr search_pattern;  // host pattern of the Fsfirst waiting for its DTA
int search_attr = 0;

bool dta_marked(uint32_t dta) {
  if (!vemrdos_ram_range(dta, DTA_SIZE)) return false;
  for (uint32_t k = 0; k < 4; k++)
    if (ram_peek(dta + k) != DTA_MARKER[k]) return false;
  return true;
}

// The low half of dos_date_time goes to the time word at 22, the high half to the date word at 24.
// The name is cut to 13 bytes so that its 14-byte field keeps a closing zero; the field ends at 30
// + 14 = 44, which is DTA_SIZE.
void fill_dta(uint32_t dta, int attr, uint32_t dos_date_time, uint32_t size, const char *name) {
  vemrdos_ram_poke(dta + 21, uint8_t(attr));
  vemrdos_ram_dpoke(dta + 22, uint16_t(dos_date_time & 0xFFFF));
  vemrdos_ram_dpoke(dta + 24, uint16_t(dos_date_time >> 16));
  vemrdos_ram_lpoke(dta + 26, size);
  uint8_t field[14] = {};
  memcpy(field, name, std::min<size_t>(strlen(name), 13));
  vemrdos_ram_write(dta + 30, field, 14);
}

// A slot of -1 means that no slot belongs to this DTA; it is still marked, so its next Fsnext
// stops at once.
void end_search(int slot, uint32_t dta) {
  if (slot >= 0) vemrdos_fsnext_struct[slot] = vemrdos_fsnext_struct_type();
  vemrdos_ram_poke(dta + 4, DTA_SEARCH_OVER);
}

// The mounted drive whose folder the host path was built from.
int drive_of_host_path(const char *path) {
  for (int d = 2; d < 26; d++) {
    if (!mount_flag[d]) continue;
    // Trailing slashes are dropped and a slash must follow the match, so a mount at /st/disk takes
    // /st/disk/A.TXT but not /st/disk2/A.TXT.
    size_t n = strlen(mount_path[d]);
    while (n && mount_path[d][n - 1] == '/') n--;
    if (strncmp(path, mount_path[d], n) == 0 && path[n] == '/') return d;
  }
  return -1;
}

// Compares device and inode, so different spellings of one folder match; false when either path
// cannot be read.
bool same_host_folder(const char *a, const char *b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Host entries of the search in directory order, as the ST sees them: names that fit
// 8.3, each upper-case name once, no "." or ".." in the drive's root, and no link
// that leads out of the drive's folder.
int32_t walk(int slot, uint32_t dta) {
  vemrdos_fsnext_struct_type &s = vemrdos_fsnext_struct[slot];
  int drive = drive_of_host_path(s.path);
  // The folder is read afresh on each call, and next_name, left by the call before, tells where to
  // pick up. It is empty on the first call, where finding nothing is EFILNF; later it is ENMFIL.
  bool resume = s.next_name.NotEmpty();
  int32_t result = resume ? GEMDOS_ENMFIL : GEMDOS_EFILNF;
  if (drive < 0) return result;
  DirSearch ds;
  ds.Only83 = true;
  bool found = ds.Find(s.path);
  bool at_root = same_host_folder(ds.Folder, mount_path[drive]);
  bool returned = false;
  EasyStr next;
  std::set<std::string> seen;
  for (; found; found = ds.Next()) {
    const char *name = ds.LongName;
    bool dots = strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
    if (dots && at_root) continue;
    EasyStr upper = ds.LongName.UpperCase();
    // This comes before the resume test, so repeated walks of an unchanged folder settle on the
    // same one of a.txt and A.TXT.
    if (!seen.insert(upper.c_str()).second) continue;
    EasyStr path = ds.Folder + name;
    struct stat link;
    if (!dots && lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && !vemrdos_host_inside(path, drive)) continue;
    if (resume) {
      if (ds.LongName != s.next_name) continue;
      resume = false;
    }
    bool folder = ds.Attrib & FILE_ATTRIBUTE_DIRECTORY;
    // Folders are returned only if the search attributes include 0x10; files pass whatever was
    // asked.
    if ((folder ? 0x10 : 0) & ~s.attr) continue;
    // After filling the DTA the loop runs on to the next entry that qualifies. Knowing whether one
    // follows lets the slot be freed along with the last entry, even if the program never calls
    // Fsnext again.
    if (returned) {
      next = name;
      break;
    }
    int attr = (folder ? 0x10 : 0) | (ds.Attrib & FILE_ATTRIBUTE_READONLY ? 1 : 0);
    fill_dta(dta, attr, vemrdos_dos_date_time(ds.st.st_mtime), folder ? 0 : ds.SizeLow, upper);
    returned = true;
    result = 0;
  }
  s.next_name = next;
  if (returned && next.NotEmpty()) return result;
  end_search(slot, dta);
  return result;
}

int32_t fsnext(uint32_t dta) {
  uint8_t number = ram_peek(dta + 4);
  if (number == DTA_SEARCH_OVER) return GEMDOS_ENMFIL;
  int slot = -1;
  // Byte 4 lies in the program's memory and may be out of date, so it counts only if that slot's
  // dta agrees. Otherwise the slot is sought by address and byte 4 is put right.
  if (number < VEMRDOS_SEARCH_SLOTS && vemrdos_fsnext_struct[number].dta == dta) {
    slot = number;
  } else {
    for (int k = 0; k < VEMRDOS_SEARCH_SLOTS; k++)
      if (vemrdos_fsnext_struct[k].dta == dta) slot = k;
    if (slot < 0) {
      end_search(-1, dta);
      return GEMDOS_ENMFIL;
    }
    vemrdos_ram_poke(dta + 4, uint8_t(slot));
  }
  vemrdos_activity();
  // An attribute of exactly 8 asks for the volume label: one answer, after which Fsnext gives
  // ENMFIL.
  if (vemrdos_fsnext_struct[slot].attr == 8) {
    fill_dta(dta, 9, 0, 0, VOLUME_LABEL);
    end_search(slot, dta);
    return 0;
  }
  return walk(slot, dta);
}

int32_t fsfirst(uint32_t dta) {
  if (!vemrdos_ram_range(dta, DTA_SIZE)) return GEMDOS_EIMBA;
  // A slot this DTA already has comes first, so that no DTA owns two; then a free one; then the
  // one started longest ago. A DTA that loses its slot this way gets ENMFIL at its next Fsnext,
  // since no slot carries its address any more.
  int slot = -1;
  for (int k = 0; k < VEMRDOS_SEARCH_SLOTS && slot < 0; k++)
    if (vemrdos_fsnext_struct[k].dta == dta) slot = k;
  for (int k = 0; k < VEMRDOS_SEARCH_SLOTS && slot < 0; k++)
    if (vemrdos_fsnext_struct[k].dta == 0) slot = k;
  if (slot < 0) {
    slot = 0;
    for (int k = 1; k < VEMRDOS_SEARCH_SLOTS; k++)
      if (time_diff(vemrdos_fsnext_struct[k].start_time, vemrdos_fsnext_struct[slot].start_time) < 0)
        slot = k;
  }
  vemrdos_fsnext_struct_type &s = vemrdos_fsnext_struct[slot];
  s.dta = dta;
  s.path = search_pattern;
  s.next_name = "";
  s.attr = search_attr;
  s.start_time = hbl_count;
  vemrdos_ram_write(dta, DTA_MARKER, 4);
  vemrdos_ram_poke(dta + 4, uint8_t(slot));
  return fsnext(dta);
}

bool fsfirst_call() {
  EasyStr name;
  bool ended = vemrdos_arg_name(2, name);
  if (extended_monitor == 1 && name == "\\AUTO\\*.PRG") {
    // TOS looks for its AUTO programs: its screen variables are set up by now.
    call_a000();
    extended_monitor = 2;
    return false;
  }
  vemrdos_path_kind kind = vemrdos_name_path(name, ended);
  if (kind == VEMRDOS_PATH_TOS) return false;
  vemrdos_begin_steps();
  search_attr = vemrdos_arg_w(6);
  if (kind == VEMRDOS_PATH_NOT_FOUND || !vemrdos_get_PC_path()) return vemrdos_end_call(GEMDOS_EPTHNF), true;
  search_pattern = PC_filename;
  // When the stack check fails, TOS is not asked and the last known DTA is used.
  if (!vemrdos_stack_ok(2)) return vemrdos_end_call(fsfirst(vemrdos_dta)), true;
  vemrdos_call_tos(VEMRDOS_RTE_FSFIRST_DTA, {W(0x2F)});
  return true;
}

// Fsnext asks TOS for the caller's DTA, since a program that ended may have left
// another DTA behind in vemrdos_dta.
bool fsnext_call() {
  if (!vemrdos_stack_ok(2)) return false;
  vemrdos_begin_steps();
  vemrdos_call_tos(VEMRDOS_RTE_FSNEXT_DTA, {W(0x2F)});
  return true;
}

}  // namespace

void vemrdos_fsfirst_dta_returned() {
  vemrdos_dta = uint32_t(r[0]) & 0xFFFFFF;
  vemrdos_end_call(fsfirst(vemrdos_dta));
}

void vemrdos_fsnext_dta_returned() {
  vemrdos_dta = uint32_t(r[0]) & 0xFFFFFF;
  if (!dta_marked(vemrdos_dta)) {
    vemrdos_tos_runs_the_call();  // not a search served here
    return;
  }
  vemrdos_end_call(fsnext(vemrdos_dta));
}

bool vemrdos_search_call(int function) {
  if (function == 0x4E) return fsfirst_call();
  if (function == 0x4F) return fsnext_call();
  return false;
}

// DTAs in ST memory keep their marker, but fsnext then finds no slot for them and returns ENMFIL.
void vemrdos_searches_clear() {
  for (auto &s : vemrdos_fsnext_struct) s = vemrdos_fsnext_struct_type();
}
