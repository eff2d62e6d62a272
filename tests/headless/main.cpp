// st-headless: boots a TOS image without a display and prints what it finds.
#include <cstdio>

#include "headless.h"
#include "machine/option.h"
#include "machine/oshooks.h"

int main(int argc, char **argv) {
  HeadlessOptions o;
  std::string error;
  bool parsed = headless_parse(argc, argv, o, error);
  // Help asked for in a valid command line goes to stdout with status 0. A command line that does
  // not parse gets the same usage text on stderr, after its error, with status 2.
  if (parsed && o.help) {
    printf("%s", headless_usage());
    return 0;
  }
  if (!parsed) {
    fprintf(stderr, "st-headless: %s\n%s", error.c_str(), headless_usage());
    return 2;
  }
  // The command line was right: the reason alone, without the usage.
  if (!headless_start(o, error)) {
    fprintf(stderr, "st-headless: %s\n", error.c_str());
    return 2;
  }
  // Failures from here on give status 1, not the 2 of a bad command line or a failed start.
  // Loading comes before the run, so o.frames counts from the snapshot's state.
  if (!headless_load_snapshot(o, error)) {
    fprintf(stderr, "st-headless: %s\n", error.c_str());
    return 1;
  }
  uint32_t host_ms = headless_run_frames(o.frames);
  printf("%s", headless_cpu_state().c_str());
  for (auto &p : o.peeks) printf("%s\n", headless_peek_line(p.first, p.second).c_str());
  printf("GEMDOS vector %06X, BIOS vector %06X, XBIOS vector %06X\n", os_gemdos_vector, os_bios_vector, os_xbios_vector);
  // A failed screenshot is only noted here, so the snapshot is still tried, the times are still
  // printed and the disks still ejected.
  int result = 0;
  if (!o.screenshot.empty() && !headless_save_screenshot(o.screenshot, error)) {
    fprintf(stderr, "st-headless: %s\n", error.c_str());
    result = 1;
  }
  if (!o.save_snapshot.empty() && !headless_save_snapshot(o.save_snapshot, error)) {
    fprintf(stderr, "st-headless: %s\n", error.c_str());
    result = 1;
  }
  // Emulated time comes from the cycle count, so it does not depend on the host's speed.
  double emulated = double(headless_emulated_cycles()) / CpuNormalHz;
  printf("emulated %.3f s, host %.3f s\n", emulated, host_ms / 1000.0);
  if (!headless_eject_disks(error)) {
    fprintf(stderr, "st-headless: %s", error.c_str());
    return 1;
  }
  return result;
}
