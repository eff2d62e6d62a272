// Stand-in Linux joysticks: FIFOs that the host joystick code opens as its devices. A FIFO
// answers no driver version, so it speaks the old fixed-record format (range 10000, axes X
// and Y, two buttons); the test writes the records.
#ifndef VEMRA_TESTS_INPUT_FIFO_JOYSTICK_H
#define VEMRA_TESTS_INPUT_FIFO_JOYSTICK_H

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../support/tempdir.h"
#include "input/joydevice.h"

struct FifoJoysticks {
  TempDir dir;
  int writers[MAX_PC_JOYS] = {-1, -1, -1, -1, -1, -1, -1, -1};

  ~FifoJoysticks() {
    for (int w : writers) {
      if (w >= 0) close(w);
    }
  }
  // Makes the FIFO of host joystick n and names it as its device; false when it cannot.
  bool make(int n) {
    std::string path = path_of(n);
    if (mkfifo(path.c_str(), 0600) != 0) return false;
    JoyInfo[n].DeviceFile = path.c_str();
    return true;
  }
  std::string path_of(int n) const { return dir / ("js" + std::to_string(n)); }
  // Opens the writing end, once the joystick code holds the reading end.
  bool open_writer(int n) {
    writers[n] = open(path_of(n).c_str(), O_WRONLY | O_NONBLOCK);
    return writers[n] >= 0;
  }
  // One old-format record: buttons, X and Y (0 to 10000, 5000 centred).
  bool record(int n, int buttons, int x, int y) {
    JS_DATA_TYPE rec = {buttons, x, y};
    return writers[n] >= 0 && write(writers[n], &rec, sizeof rec) == ssize_t(sizeof rec);
  }
};

#endif
