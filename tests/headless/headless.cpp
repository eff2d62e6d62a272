/*
 * Drives the emulated machine from a test or command line, with no window. headless_parse turns
 * arguments into options, headless_start builds the machine from them and powers it on, and
 * headless_run_frames then hands control to the emulator's own run loop. While that loop runs,
 * count_frames is called back through scanline_observer: it delivers queued host input, counts
 * cycles and VBLs, and asks for the stop through runstate. The run and the callback share the
 * counters and the input queue kept as file-level state. The peek functions and headless_cpu_state
 * read the machine that headless_start set up, so it has to come first.
 */
#include "headless.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/dispatch.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/emudetect.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/run.h"
#include "machine/shell_services.h"
#include "machine/snapshot_front.h"
#include "machine/tos.h"
#include "input/ikbd.h"
#include "input/input_frame.h"
#include "input/keytable.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/clock.h"
#include "support/paths.h"
#include "machine/mfp.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/shifter.h"

namespace {

// last_vbl is the time of the last VBL seen, not a number of frames: a frame counts as done when
// the emulator's VBL time differs from it.
int frames_wanted = 0, frames_done = 0, last_vbl = 0;
uint64_t cycles_run = 0;
int32_t cycles_counted_to = 0;  // the time up to which cycles_run counts

// Host input given between runs, handed to the input layer once the run has started (a run
// start releases held keys and forgets the mouse motion gathered while stopped).
struct HostEvent {
  enum { KEY, MOTION, BUTTON } kind;
  int a, b;  // key code and down, the pointer's motion, or button and down
};
// Filled by headless_key, headless_mouse_move and headless_mouse_button, and emptied in the same
// order at the first scan line of the next run.
std::vector<HostEvent> pending_input;

void deliver_pending_input() {
  for (const HostEvent &e : pending_input) {
    if (e.kind == HostEvent::KEY) {
      SetKeyState(e.a, e.b != 0, false);
      // The same flag goes in with opposite senses: SetKeyState gets true for a key held,
      // HandleKeyPress gets true for one released.
      HandleKeyPress(unsigned(e.a), e.b == 0, 0);
    } else if (e.kind == HostEvent::MOTION) {
      ikbd_pointer_moved(e.a, e.b);
    } else {
      bAppActive = true;  // the ST's buttons are only read while the program has the focus
      CutButtonDown[e.a] = uint8_t(e.b);
    }
  }
  pending_input.clear();
}

// The cycles run since the last count go into cycles_run.
void count_cycles() {
  // The cast keeps the step right when the 32-bit clock wraps: from 0xFFFFFF00 to 0x100 it adds
  // 512. Counts must therefore come less than 2^32 cycles apart, which one a scan line ensures by
  // far.
  cycles_run += uint32_t(time_diff(cpu_time_now(), cycles_counted_to));
  cycles_counted_to = cpu_time_now();
}

// Counts frame events and cycles once a scan line and stops the run after the last frame.
void count_frames() {
  count_cycles();
  if (!pending_input.empty()) deliver_pending_input();
  if (cpu_time_of_last_vbl != last_vbl) {
    last_vbl = cpu_time_of_last_vbl;
    frames_done++;
  }
  // Tested once a scan line, so a run ends at the first scan line that sees the last VBL, slightly
  // after the VBL itself.
  if (frames_done >= frames_wanted) runstate = RUNSTATE_STOPPING;
}

// A reset made while stopped starts the clock again: the counts of a run go on after it (the
// cycles of the scan line it cut short are lost). One inside a run leaves the clock running.
void count_frames_after_reset() {
  if (runstate == RUNSTATE_RUNNING) return;
  // Both marks move to the restarted clock; otherwise the next count would add the jump in time as
  // cycles run, and could take the changed VBL time for a frame.
  cycles_counted_to = cpu_time_now();
  last_vbl = cpu_time_of_last_vbl;
}

// Accepts a number only if it fills the whole text; empty text fails. Base 0 reads 0x10 as 16 and
// 010 as 8, and value is left alone on failure.
bool parse_number(const char *text, uint32_t &value) {
  char *end = nullptr;
  unsigned long v = strtoul(text, &end, 0);
  if (end == text || *end) return false;
  value = uint32_t(v);
  return true;
}

// ---------------------------------------------------------------- the write folder

// Without a write folder given, every run makes a folder of its own for its temporary
// files, named after its process, and removes it at exit. A run that was killed leaves its
// folder behind; the next run removes it, once that process is gone.
const char own_folder_prefix[] = "st-headless-";
// Empty while this process has no folder of its own, so it also tells set_write_dir whether to
// make one and the exit handler whether there is one to remove.
std::string own_write_dir;

std::string temp_root() {
  const char *t = getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

void remove_folder_and_temp_files(const std::string &folder) {
  // The files have to go first, since rmdir only takes an empty folder.
  floppy_remove_leftover_temp_files(folder.c_str());
  rmdir(folder.c_str());  // fails, keeping it, when anything else is in it
}

void remove_folders_of_ended_runs(const std::string &root) {
  // The paths are gathered first and removed after closedir, so that the listing does not change
  // while readdir walks it.
  std::vector<std::string> ended;
  const size_t n = sizeof own_folder_prefix - 1;
  if (DIR *d = opendir(root.c_str())) {
    while (dirent *e = readdir(d)) {
      const char *name = e->d_name;
      if (strncmp(name, own_folder_prefix, n) != 0) continue;
      char *end = nullptr;
      long pid = strtol(name + n, &end, 10);
      // The name must be the prefix, a process number and a dash: "st-headless-1234-Ab12Cd" gives
      // 1234. Zero and negative numbers are refused because kill would take them for process
      // groups.
      if (end == name + n || *end != '-' || pid <= 0) continue;
      std::string path = root + "/" + name;
      struct stat st;
      // lstat does not follow a symbolic link, so a link with a matching name is passed over, as
      // is a folder that belongs to another user.
      if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
      // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is
      // gone; a refusal such as EPERM means that it lives, and its folder stays.
      if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
      ended.push_back(path);
    }
    closedir(d);
  }
  for (const std::string &path : ended) remove_folder_and_temp_files(path);
}

void remove_own_write_dir() {
  if (own_write_dir.empty()) return;
  remove_folder_and_temp_files(own_write_dir);
  own_write_dir.clear();
}

// Points WriteDir at the folder given, which must exist, or at this process's own folder, made on
// first need and used again by later starts.
bool set_write_dir(const std::string &given, std::string &error) {
  if (!given.empty()) {
    struct stat st;
    // The comma form, used throughout for failures, stores the message in error and then returns
    // false.
    if (stat(given.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return error = "no folder " + given, false;
    // Trailing slashes go, but a lone "/" stays: "/tmp//" becomes "/tmp".
    std::string folder = given;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    WriteDir = folder.c_str();
    floppy_remove_leftover_temp_files(folder.c_str());
    return true;
  }
  if (own_write_dir.empty()) {
    std::string root = temp_root();
    remove_folders_of_ended_runs(root);
    std::string name = root + "/" + own_folder_prefix + std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
      return error = "cannot make a write folder in " + root + ": " + strerror(errno), false;
    // One exit handler is enough for the process, as it looks at own_write_dir only when it runs.
    // If atexit fails, the flag stays false.
    static bool registered = false;
    if (!registered) registered = atexit(remove_own_write_dir) == 0;
    own_write_dir = buf.data();
  }
  WriteDir = own_write_dir.c_str();
  return true;
}

}  // namespace

const char *headless_usage() {
  return "usage: st-headless --tos FILE [--model ste|stf|mega] [--mem KB] [--frames N] "
         "[--disk-a FILE] [--disk-b FILE] [--mono] [--borders] [--osd] [--screenshot FILE.bmp] "
         "[--peek ADDRESS:LENGTH]... [--drive C=FOLDER]... [--boot C|off] "
         "[--keyboard-rom-dir FOLDER] [--exmon WxHxPLANES] [--write-dir FOLDER] [--clock CYCLES] "
         "[--load-snapshot FILE] [--save-snapshot FILE]\n"
         "  --exmon WxHxPLANES  an extended monitor of that size with 1 or 4 planes\n"
         "  --osd               draw the on-screen display into the picture (a screenshot leaves\n"
         "                      it out)\n"
         "  --keyboard-rom-dir FOLDER  simulate the keyboard processor with HD6301V1ST.img from\n"
         "                      FOLDER\n"
         "  --write-dir FOLDER  where MSA and zipped disks are unpacked; leftovers of earlier runs\n"
         "                      in it are removed at start. Default: a fresh folder in $TMPDIR\n"
         "                      (or /tmp), removed at exit\n"
         "  --clock CYCLES      the machine's clock at power-on (tests of the clock's wrap)\n"
         "  --load-snapshot FILE  a memory snapshot loaded in place of the cold start; --frames\n"
         "                      counts from there\n"
         "  --save-snapshot FILE  a memory snapshot saved when the run ends\n"
         "  --help              this text\n";
}

// Options without a value use continue; the others reach the i++ at the end, which steps over
// their value. A missing value or a malformed number makes the branch's condition false, so the
// argument ends up in the final else as incomplete.
bool headless_parse(int argc, char **argv, HeadlessOptions &o, std::string &error) {
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
    uint32_t n = 0;
    if (arg == "--help") {
      o.help = true;
      continue;
    } else if (arg == "--tos" && value) {
      o.tos = value;
    } else if (arg == "--model" && value) {
      std::string m = value;
      if (m == "ste") o.model = STE;
      else if (m == "stf") o.model = STF;
      else if (m == "mega") o.model = MEGA_ST4;
      else return error = "unknown model " + m + " (ste, stf or mega)", false;
    } else if (arg == "--mem" && value && parse_number(value, n)) {
      o.mem_kb = int(n);
    } else if (arg == "--frames" && value && parse_number(value, n)) {
      o.frames = int(n);
    } else if (arg == "--clock" && value && parse_number(value, n)) {
      // Read as unsigned and then taken as signed, so the upper half of the clock's range can be
      // given: 0xFFFFFFF0 becomes -16.
      o.clock = int32_t(n);
    } else if (arg == "--write-dir" && value) {
      o.write_dir = value;
    } else if (arg == "--mono") {
      o.mono = true;
      continue;
    } else if (arg == "--borders") {
      o.borders = 1;
      o.draw = true;
      continue;
    } else if (arg == "--osd") {
      o.osd = true;
      o.draw = true;
      continue;
    } else if (arg == "--screenshot" && value) {
      o.screenshot = value;
      o.draw = true;
    } else if ((arg == "--disk-a" || arg == "--disk-b") && value) {
      // The comparison is the index: false is 0 for drive A, true is 1 for drive B.
      o.disk[arg == "--disk-b"] = value;
    } else if (arg == "--peek" && value) {
      std::string p = value;
      size_t colon = p.find(':');
      uint32_t address = 0, length = 0;
      if (colon == std::string::npos || !parse_number(p.substr(0, colon).c_str(), address) ||
          !parse_number(p.substr(colon + 1).c_str(), length) || length == 0 || length > 4096)
        return error = "bad --peek " + p + " (ADDRESS:LENGTH)", false;
      o.peeks.push_back({address, length});
    } else if (arg == "--drive" && value) {
      std::string d = value;
      // A missing "=" or an empty folder leaves the letter at 0, which the range check below
      // refuses. "c=/work" gives letter C, stored as drive 2.
      int letter = d.size() > 2 && d[1] == '=' ? toupper((unsigned char)d[0]) : 0;
      if (letter < 'C' || letter > 'Z') return error = "bad --drive " + d + " (LETTER=FOLDER, C to Z)", false;
      std::string folder = d.substr(2);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      o.drives.push_back({letter - 'A', folder});
    } else if (arg == "--load-snapshot" && value) {
      o.load_snapshot = value;
    } else if (arg == "--save-snapshot" && value) {
      o.save_snapshot = value;
    } else if (arg == "--exmon" && value) {
      o.draw = true;
      // Only the form is checked here; whether the machine can use the size depends on its memory,
      // and headless_start decides that.
      if (sscanf(value, "%dx%dx%d", &o.exmon[0], &o.exmon[1], &o.exmon[2]) != 3)
        return error = std::string("bad --exmon ") + value + " (WIDTHxHEIGHTxPLANES)", false;
    } else if (arg == "--keyboard-rom-dir" && value) {
      o.keyboard_rom_dir = value;
    } else if (arg == "--boot" && value) {
      std::string b = value;
      int letter = b.size() == 1 ? toupper((unsigned char)b[0]) : 0;
      if (b == "off") o.boot_drive = 1;
      else if (letter >= 'C' && letter <= 'Z') o.boot_drive = letter - 'A';
      else return error = "bad --boot " + b + " (C to Z, or off)", false;
    } else {
      return error = "unknown or incomplete option " + arg, false;
    }
    i++;
  }
  if (o.tos.empty() && !o.help) return error = "no TOS image (--tos FILE)", false;
  return true;
}

bool headless_start(const HeadlessOptions &o, std::string &error) {
  int code0, code1;
  // Memory comes in two banks, and each size is their sum: 2560 KB is 2 MB and 512 KB, 14336 KB is
  // twice 7 MB.
  switch (o.mem_kb) {
    case 512: code0 = MEMCONF_512, code1 = MEMCONF_0; break;
    case 1024: code0 = MEMCONF_512, code1 = MEMCONF_512; break;
    case 2048: code0 = MEMCONF_2MB, code1 = MEMCONF_0; break;
    case 2560: code0 = MEMCONF_2MB, code1 = MEMCONF_512; break;
    case 4096: code0 = MEMCONF_2MB, code1 = MEMCONF_2MB; break;
    case 14336: code0 = MEMCONF_7MB, code1 = MEMCONF_7MB; break;
    default: return error = "unsupported memory size " + std::to_string(o.mem_kb) + " KB", false;
  }
  if (!make_Rom() || make_Mem(code0, code1) == 0) return error = "Could not allocate enough memory!", false;
  build_version_text();
  extended_monitor = 0;
  if (o.exmon[0] || o.exmon[1] || o.exmon[2]) {
    int w = o.exmon[0], h = o.exmon[1];
    bool usable = false;
    // Comes after make_Mem because the check takes mem_len. A message can accompany a usable
    // monitor too, and is then only printed.
    EasyStr message = extended_monitor_check(w, h, o.exmon[2], mem_len, usable);
    if (!usable) return error = message.c_str(), false;
    if (message.NotEmpty()) printf("%s\n", message.c_str());
    extended_monitor_select(w, h, o.exmon[2]);
  }
  if (load_TOS(o.tos.c_str())) return error = "cannot load TOS image " + o.tos, false;
  ROMFile = o.tos.c_str();
  KVLOption.STType = uint8_t(o.model);
  disable_speed_limiting = true;
  cpu_routines_init();
  SwitchSTType(o.model);
  prepare_cpu_boosted_event_plans();
  if (extended_monitor) {
    // extended_monitor_select has chosen the monitor.
  } else if (o.mono) {
    // Bit 7 of the MFP's GPIP is the monochrome monitor detect line, which is low when such a
    // monitor is connected. TOS chooses high resolution from it.
    mfp_gpip_no_interrupt &= 0x7F;
  } else {
    mfp_gpip_no_interrupt |= 0x80;
  }
  bad_drawing = 1;
  // The pictures are the ST's own unless the on-screen display is asked for.
  osd_disable = o.osd ? 0 : 1;
  // The screenshot and the on-screen display are tested as well as draw, because a caller may fill
  // in the options itself without headless_parse setting draw.
  if (o.draw || o.osd || !o.screenshot.empty()) {
    // No display is open: the back-end gives an image in memory.
    Disp.SetMethods(DISP_METHOD_X, 0);
    if (!Disp.Init()) return error = "no host image for the picture", false;
    border = uint8_t(o.borders ? 1 : 0);
    frameskip = 1;
    bad_drawing = 0;
  }
  UNIX_get_fake_VKs();
  InitKeyTable();
  vemrdos_init();
  for (auto &d : o.drives) {
    struct stat st;
    if (stat(d.second.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return error = "no folder " + d.second, false;
    mount_flag[d.first] = true;
    mount_path[d.first] = d.second.c_str();
  }
  vemrdos_boot_drive = o.boot_drive;
  if (!set_write_dir(o.write_dir, error)) return false;
  // Has to be in place before power_on below, as it is the time from which the machine's clock
  // starts.
  power_on_time = o.clock;
  // Cleared first so that a second start in the same process does not keep the simulated keyboard
  // processor of the one before.
  KVLOption.HD6301Emu = 0;
  if (!o.keyboard_rom_dir.empty()) {
    RunDir = o.keyboard_rom_dir.c_str();
    HD6301.Init();
    if (!HD6301.rom_loaded) return error = "no keyboard processor ROM in " + o.keyboard_rom_dir, false;
    KVLOption.HD6301Emu = 1;
  }
  power_on();
  cycles_run = 0;
  for (int d = 0; d < 2; d++) {
    if (o.disk[d].empty()) continue;
    const char *name = GetFileNameFromPath(o.disk[d].c_str());
    if (!GUIDiskInsert(d, name, o.disk[d].c_str(), "", true))
      return error = "cannot insert " + o.disk[d] + " into drive " + char('A' + d), false;
  }
  return true;
}

bool headless_load_snapshot(const HeadlessOptions &o, std::string &error) {
  if (o.load_snapshot.empty()) return true;
  if (!LoadSnapShot(o.load_snapshot.c_str(), false, true, true)) return error = "cannot load the snapshot " + o.load_snapshot, false;
  return true;
}

bool headless_save_snapshot(const std::string &path, std::string &error) {
  if (!SaveSnapShot(path.c_str(), -1, false)) return error = "could not save the snapshot " + path, false;
  return true;
}

bool headless_eject_disks(std::string &error) {
  bool ok = true;
  for (int d = 0; d < 2; d++) {
    // The path is taken before the eject, while the drive still holds the disk. A failure on drive
    // A does not keep drive B from being ejected, and the messages add up.
    std::string path = FloppyDrive[d].GetDisk().c_str();
    if (!GUIDiskEject(d)) {
      error += "the changes to " + path + " could not be written back\n";
      ok = false;
    }
  }
  return ok;
}

bool headless_save_screenshot(const std::string &path, std::string &error) {
  Disp.ScreenShotNextFile = path.c_str();
  if (Disp.SaveScreenShot() != 0) {
    return error = "could not save the screenshot " + path + ": " + Disp.ScreenShotFailure.c_str(), false;
  }
  return true;
}

void headless_fix_clock() {
  // Packed BCD in the order year, month, day, hour, minute, second: 0x12 stands for 12 hours, not
  // 18.
  const uint8_t noon[6] = {0x26, 0x01, 0x01, 0x12, 0x00, 0x00};
  memcpy(ikbd.clock_bcd, noon, sizeof noon);
  vemrdos_intercept_datetime = false;
}

// Zero or fewer frames do nothing. Anything else that sets runstate can end the run early, and the
// result, being host time, does not show it.
uint32_t headless_run_frames(int frames) {
  if (frames <= 0) return 0;
  // The hook is a weak symbol: in a program that does not define it its address is null, and
  // storing through it would crash. Hence the test of the address, not of the value.
  if (&headless_after_reset) headless_after_reset = count_frames_after_reset;
  frames_wanted = frames;
  frames_done = 0;
  last_vbl = cpu_time_of_last_vbl;
  scanline_observer = count_frames;
  cycles_counted_to = cpu_time_now();
  uint32_t t0 = timeGetTime();
  run();
  scanline_observer = nullptr;
  // Adds the cycles run since the observer's last count, so that the total reaches the point where
  // the run stopped.
  count_cycles();
  return timeGetTime() - t0;
}

uint64_t headless_emulated_cycles() { return cycles_run; }

void headless_key(int x_keycode, bool down) { pending_input.push_back({HostEvent::KEY, x_keycode, down}); }

void headless_mouse_move(int dx, int dy) { pending_input.push_back({HostEvent::MOTION, dx, dy}); }

void headless_mouse_button(int button, bool down) {
  // The mask keeps the index into CutButtonDown at 0 or 1.
  pending_input.push_back({HostEvent::BUTTON, button & 1, down});
}

// Reads RAM only: an address at or beyond mem_len gives 0xFF, so ROM and hardware registers cannot
// be seen through it.
uint8_t headless_peek(uint32_t address) { return address < mem_len ? ram_peek(address) : 0xFF; }

// Joins four bytes with the highest first, as the 68000 stores them: 43 4C 4B 57 gives 0x434C4B57.
// Bytes past the end of RAM come in as FF.
uint32_t headless_lpeek(uint32_t address) {
  uint32_t v = 0;
  for (uint32_t k = 0; k < 4; k++) v = v << 8 | headless_peek(address + k);
  return v;
}

std::string headless_peek_line(uint32_t address, uint32_t length) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%06X:", address);
  std::string line = buf;
  for (uint32_t k = 0; k < length; k++) {
    snprintf(buf, sizeof buf, " %02X", headless_peek(address + k));
    line += buf;
  }
  return line;
}

// The text is compared whole between runs, so its layout matters. With a six-digit PC it is 42 +
// 16 * 12 = 234 characters, which fits the 256-byte field that the clock wrap test copies it into.
std::string headless_cpu_state() {
  char buf[256];
  std::string s;
  snprintf(buf, sizeof buf, "PC=%06X SR=%04X USP/SSP(other)=%08X\n", pc, sr, uint32_t(other_sp));
  s += buf;
  for (int bank = 0; bank < 2; bank++) {
    for (int i = 0; i < 8; i++) {
      // The array holds D0 to D7 at 0 to 7 and A0 to A7 at 8 to 15, so bank 1 with i = 7 is r[15],
      // the stack pointer in use.
      snprintf(buf, sizeof buf, "%c%d=%08X%s", bank ? 'A' : 'D', i, uint32_t(r[bank * 8 + i]), i == 7 ? "\n" : " ");
      s += buf;
    }
  }
  return s;
}
