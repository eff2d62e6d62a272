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
  int mem_kb = 1024;    // 512, 1024, 2048, 2560 or 4096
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
  std::string keyboard_rom_dir;  // folder with HD6301V1ST.img: the keyboard processor is simulated
  std::string load_snapshot;     // loaded in place of the cold start; the frames count from there
  std::string save_snapshot;     // saved when the run ends
};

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
// Runs the frames unthrottled; returns the host milliseconds taken.
uint32_t headless_run_frames(int frames);
// Called by the stand-in shell after every reset of the ST (set by headless_start).
extern void (*headless_on_reset)();
uint64_t headless_emulated_cycles();

// Host input without an X server: a key event by X key code, through the key table built
// from HostKeyMap at start, as the main window passes it on; and one frame's motion of the
// captured host pointer. Both reach the input layer as the next run of frames begins.
void headless_key(int x_keycode, bool down);
void headless_mouse_move(int dx, int dy);

uint8_t headless_peek(uint32_t address);
uint32_t headless_lpeek(uint32_t address);
std::string headless_peek_line(uint32_t address, uint32_t length);
std::string headless_cpu_state();

#endif
