// The mount table, the current and boot drives, _drvbits, and the mapping of
// ST paths to host paths.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "machine/shell_services.h"
#include "cpu/stmemory.h"
#include "input/keytable.h"
#include "machine/run.h"
#include "storage/floppy_image.h"
#include "storage/gemdos_internal.h"
#include "support/paths.h"
#include "support/portable.h"

bool mount_flag[26];
EasyStr mount_path[26];
EasyStr mount_gemdos_path[26];
int vemrdos_current_drive = 0;
int vemrdos_boot_drive = 2;
bool vemrdos_intercept_datetime = true;
bool vemrdos_comline_read_is_rb = false;
EasyStr PC_filename, vemrdos_filename;
uint32_t HDDisplayTimer = 0;

static const uint32_t DRVBITS = 0x4C2;

void vemrdos_init() {
  for (int d = 0; d < 26; d++) {
    mount_flag[d] = false;
    mount_path[d] = "";
    mount_gemdos_path[d] = "";
  }
  for (auto &rec : vemrdos_file) rec = vemrdos_file_struct();
}

void vemrdos_reset() {
  vemrdos_current_drive = vemrdos_get_boot_drive();
  vemrdos_close_all_files();
  vemrdos_searches_clear();
  vemrdos_programs_clear();
  for (auto &p : mount_gemdos_path) p = "";
  vemrdos_intercept_datetime = true;
  if (Mem_End && mem_len >= DRVBITS + 4) host_wr32(Mem_End_minus_4 - DRVBITS, 3);
  vemrdos_update_drvbits();
}

int vemrdos_set_drive_reset() { return vemrdos_current_drive = vemrdos_get_boot_drive(); }

// The host Control key, held at reset, boots from the hard drive despite a disk in A.
// A Control key the shortcuts withhold from the ST does not count.
static bool host_control_held() {
  for (int key : {VK_LCONTROL, VK_RCONTROL})
    if (key > 0 && (GetKeyState(key) & 0x8000) && !CutDisableKey[key & 0xFF]) return true;
  return false;
}

int vemrdos_get_boot_drive() {
  if (vemrdos_boot_drive <= 1) return 0;
  if (FloppyDrive[0].DiskInDrive() && !host_control_held()) return 0;
  return vemrdos_check_mount(vemrdos_boot_drive) ? vemrdos_boot_drive : 0;
}

void vemrdos_update_drvbits() {
  if (!Mem_End || mem_len < DRVBITS + 4) return;
  uint32_t bits = ram_lpeek(DRVBITS);
  for (int d = 2; d < 26; d++)
    if (mount_flag[d]) bits |= 1u << d;
  host_wr32(Mem_End_minus_4 - DRVBITS, bits);
}

bool vemrdos_check_mount(int drive) { return drive >= 0 && drive < 26 && mount_flag[drive]; }

void vemrdos_check_paths() {
  if (vemrdos_current_drive > 1 && !vemrdos_check_mount(vemrdos_current_drive)) vemrdos_current_drive = 0;
  for (int d = 2; d < 26; d++) {
    if (!mount_flag[d] || mount_gemdos_path[d].Empty()) continue;
    vemrdos_filename = EasyStr(char('A' + d)) + ":" + mount_gemdos_path[d];
    StrUpperNoSpecial(vemrdos_filename);
    if (!vemrdos_host_folder()) mount_gemdos_path[d] = "";
  }
}

void StrUpperNoSpecial(char *text) {
  for (unsigned char *p = (unsigned char *)text; *p; p++)
    if (*p >= '!' && *p < 0x80) *p = (unsigned char)toupper(*p);
}

void vemrdos_activity() { HDDisplayTimer = timer + 100; }

namespace {

// One component cut to 8.3: up to 8 characters before its first dot, up to 3
// after it, nothing from a second dot on.
std::string cut_83(const std::string &c) {
  size_t dot = c.find('.');
  if (dot == std::string::npos) return c.substr(0, 8);
  std::string ext = c.substr(dot + 1);
  ext = ext.substr(0, ext.find('.'));
  return c.substr(0, std::min<size_t>(dot, 8)) + "." + ext.substr(0, 3);
}

std::vector<std::string> split_components(const std::string &path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// "X:\A\B" from the drive "X:" and the components after it, with "." and ".."
// worked out component by component, so that no spelling of them survives into the
// host path; the path ends at its first space, each component is cut to 8.3 and
// characters a host name cannot hold become "-".
std::string normalised(const std::string &drive, const std::vector<std::string> &components, bool trailing) {
  std::vector<std::string> kept;
  for (const std::string &c : components) {
    if (c == ".") continue;
    if (c == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(c);
  }
  std::string joined;
  for (const std::string &c : kept) joined += "\\" + c;
  size_t space = joined.find(' ');
  if (space != std::string::npos) {
    joined.resize(space);
    trailing = false;
  }
  std::string out;
  for (const std::string &c : split_components(joined)) {
    EasyStr part = cut_83(c).c_str();
    RemoveIllegalFromPath(part, false, false, '-', true);
    if (part == "." || part.Empty()) continue;
    out += "\\";
    out += part.c_str();
  }
  if (out.empty()) out = "\\";
  else if (trailing) out += "\\";
  return drive + out;
}

// The folders the current path walks through, normalised: TOS follows every
// component that a "\" comes after as a folder, even one a later ".." leaves again.
std::vector<std::string> walked_folders;

void vemrdos_parse_path() {
  vemrdos_activity();
  std::string name = vemrdos_filename.c_str();
  std::string drive = name.substr(0, 2);
  std::string rest = name.substr(2);
  bool trailing = !rest.empty() && rest.back() == '\\';
  std::vector<std::string> components = split_components(rest);
  walked_folders.clear();
  for (size_t n = 1; n <= components.size(); n++) {
    const std::string &c = components[n - 1];
    bool followed = n < components.size() || trailing;
    if (followed && c != "." && c != "..")
      walked_folders.push_back(normalised(drive, {components.begin(), components.begin() + long(n)}, false));
  }
  vemrdos_filename = normalised(drive, components, trailing).c_str();
}

bool path_inside(const std::string &resolved, const std::string &root) {
  if (root == "/") return true;
  return resolved == root || (resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 &&
                              resolved[root.size()] == '/');
}

std::string real_path(const std::string &p) {
  char *r = realpath(p.c_str(), nullptr);
  if (!r) return "";
  std::string s = r;
  free(r);
  return s;
}

// The host path of a normalised ST path on a mounted drive; false when there is
// none or it would lead outside the drive's folder.
bool host_path_of(const char *st_path, EasyStr &host) {
  EasyStr upper = EasyStr(st_path).UpperCase();
  int drive = upper[0] - 'A';
  if (!vemrdos_check_mount(drive)) {
    host = "";
    return false;
  }
  EasyStr rel = upper.text + 3;  // after "X:\"
  for (char *p = rel; *p; p++)
    if (*p == '\\') *p = '/';
  host = find_file_i(mount_path[drive], rel);
  return vemrdos_host_inside(host, drive);
}

}  // namespace

int vemrdos_get_file_path() {
  StrUpperNoSpecial(vemrdos_filename);
  static const char *const devices[] = {"CON:", "AUX:", "VID:", "MID:", "PRN:", "LST:", "IKB:", "STD:"};
  for (const char *dev : devices)
    if (vemrdos_filename == dev) return 1;
  int drive = vemrdos_current_drive;
  EasyStr rest = vemrdos_filename;
  if (vemrdos_filename[0] && vemrdos_filename[1] == ':') {
    drive = vemrdos_filename[0] - 'A';
    rest = vemrdos_filename.text + 2;
  }
  if (!vemrdos_check_mount(drive)) return 1;
  // A path without a leading "\" is relative to that drive's current path, with or
  // without a drive letter.
  if (rest[0] != '\\') rest = mount_gemdos_path[drive] + "\\" + rest;
  vemrdos_filename = EasyStr(char('A' + drive)) + ":" + rest;
  vemrdos_parse_path();
  return 0;
}

int vemrdos_path_drive() { return vemrdos_filename[0] - 'A'; }

bool vemrdos_path_is_root() { return strcmp(vemrdos_filename.text + 2, "\\") == 0; }

bool vemrdos_path_has_wildcards() {
  const char *last = strrchr(vemrdos_filename, '\\');
  return strpbrk(last ? last : vemrdos_filename.text, "*?") != nullptr;
}

// The host path must resolve, links followed, to the drive's folder or below it.
// For a path that does not exist yet its nearest existing folder is checked.
bool vemrdos_host_inside(const char *host_path, int drive) {
  if (!vemrdos_check_mount(drive)) return false;
  std::string root = real_path(mount_path[drive].c_str());
  if (root.empty()) return false;
  std::string p = host_path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  for (;;) {
    struct stat st;
    if (lstat(p.c_str(), &st) == 0) {
      std::string resolved = real_path(p);
      return !resolved.empty() && path_inside(resolved, root);
    }
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return false;
    p.resize(slash == 0 ? 1 : slash);
  }
}

int vemrdos_host_attributes() { return vemrdos_get_PC_path() ? GetFileAttributes(PC_filename) : -1; }

int vemrdos_single_file() { return vemrdos_path_has_wildcards() ? -1 : vemrdos_host_attributes(); }

bool vemrdos_host_folder() {
  int attr = vemrdos_host_attributes();
  return attr >= 0 && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool vemrdos_get_PC_path() { return host_path_of(vemrdos_filename, PC_filename); }

bool vemrdos_path_can_be_followed() {
  EasyStr host;
  for (const std::string &folder : walked_folders) {
    if (!host_path_of(folder.c_str(), host)) return false;
    int attr = GetFileAttributes(host);
    if (attr < 0 || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
  }
  return true;
}
