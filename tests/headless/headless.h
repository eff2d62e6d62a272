// The machine without a display, for tests and benchmarks: load a TOS, choose the
// model and memory, power on, run frames unthrottled and look at RAM.
#ifndef VEMRA_TESTS_HEADLESS_H
#define VEMRA_TESTS_HEADLESS_H

#include <cstdint>
#include <string>
#include <vector>

struct HeadlessOptions {
  std::string tos;
  int model = 0;        // 0 STE, 1 STF, 2 Mega ST4
  int mem_kb = 1024;    // 512, 1024, 2048, 2560, 4096 or 14336
  int frames = 250;
  std::vector<std::pair<uint32_t, uint32_t>> peeks;  // address, length
  std::string disk[2];  // images for drives A and B, inserted after power-on
  bool mono = false;    // monochrome monitor (high resolution) instead of colour
  bool draw = false;    // convert every line into the host image in memory
  int borders = 0;      // 0 borders hidden, 1 shown
  std::string screenshot;  // BMP file for the last frame (implies draw)
  bool osd = false;        // draw the on-screen display over the frames (implies draw)
  std::vector<std::pair<int, std::string>> drives;   // GEMDOS drive number (2 C: ...), host folder
  int boot_drive = 2;                                // 1 off, 2 C: ... 25 Z:
  int exmon[3] = {0, 0, 0};  // an extended monitor's width, height and planes (0: none)
  std::string keyboard_rom_dir;  // folder with HD6301V1ST.img: the keyboard processor is simulated
  // The folder for the temporary files of MSA and zipped disks; empty: a fresh folder of
  // this run in $TMPDIR (or /tmp), removed at exit.
  std::string write_dir;
  int32_t clock = 0;  // the machine's clock at power-on, for tests near the point where it wraps
  bool help = false;  // --help: print the usage and do nothing else
  std::string load_snapshot;     // loaded in place of the cold start; the frames count from there
  std::string save_snapshot;     // saved when the run ends
};

// The command line's usage text.
const char *headless_usage();

// Parses the command line; false with a message in error when it is not understood.
bool headless_parse(int argc, char **argv, HeadlessOptions &o, std::string &error);

// Sets the machine up and powers it on; false with a message when it cannot.
bool headless_start(const HeadlessOptions &o, std::string &error);
// Loads o.load_snapshot when one is named (the machine's own set-up stays as the fallback);
// false with a message when it did not load.
bool headless_load_snapshot(const HeadlessOptions &o, std::string &error);
// Saves the machine as a snapshot; false with a message when it could not be saved.
bool headless_save_snapshot(const std::string &path, std::string &error);
// Ejects the disks, writing changed images back; false with a message when a write-back
// failed (the old image is then kept).
bool headless_eject_disks(std::string &error);
// Saves the last frame drawn as a BMP file that must not exist yet; false with a message when
// it could not be saved.
bool headless_save_screenshot(const std::string &path, std::string &error);
// Takes the host's clock out of the picture, for runs that must come out the same every time:
// TOS's time calls are left to TOS, and the keyboard processor's clock is set to noon on
// 1 January 2026. It takes the host's time at the reset that TOS's first instructions make:
// call this after them (a frame in).
void headless_fix_clock();
// Runs the frames unthrottled; returns the host milliseconds taken.
uint32_t headless_run_frames(int frames);
uint64_t headless_emulated_cycles();

// Host input without an X server: a key event by X key code, through the key table built
// from HostKeyMap at start, as the main window passes it on; one frame's motion of the
// captured host pointer; and the mouse buttons. They reach the input layer as the next run
// of frames begins.
void headless_key(int x_keycode, bool down);
void headless_mouse_move(int dx, int dy);
// A mouse button held or released (0 left, 1 right), as the shortcuts hold the ST's buttons.
void headless_mouse_button(int button, bool down);

uint8_t headless_peek(uint32_t address);
uint32_t headless_lpeek(uint32_t address);
std::string headless_peek_line(uint32_t address, uint32_t length);
std::string headless_cpu_state();

// Called by the headless shell after every reset of the machine (null: nothing). Weak: a
// program that runs the driver under the real shell has no such hook.
extern void (*headless_after_reset)() __attribute__((weak));

#endif
