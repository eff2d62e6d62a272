// How the emulated ports reach host devices: a table of operations on a device
// (a TPortIO of the host side, opaque here), filled by the host side at start-up.
// The emulated machine links none of the device code: without the table every
// device fails to open, and files and the loopback still work.
#ifndef VEMRA_INPUT_PORT_DEVICE_H
#define VEMRA_INPUT_PORT_DEVICE_H

#include <cstdint>

class TPortIO;

enum {  // device slots
  PORTIO_TYPE_SERIAL = 0, PORTIO_TYPE_PARALLEL = 1, PORTIO_TYPE_MIDI = 2, PORTIO_TYPE_UNKNOWN = 3,
  PORTIO_TYPE_PAIR_HALF = 4, PORTIO_NUM_TYPES = 5
};
enum { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };
enum {  // modem flags
  MS_DSR_ON = 0x20, MS_CTS_ON = 0x10, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80
};

// The routines a device calls on its own threads: when a byte arrives in an empty
// input ring, and when its output ring runs empty.
typedef void (*PORTIO_NOTIFY)();

struct TPortDeviceOps {
  TPortIO *(*open)(const char *path, bool output, bool input, int slot);  // null on failure
  void (*close)(TPortIO *port);  // closes and frees
  void (*set_notify)(TPortIO *port, PORTIO_NOTIFY input, PORTIO_NOTIFY output);
  void (*set_paused)(TPortIO *port, bool output_side, bool paused);
  bool (*output_byte)(TPortIO *port, uint8_t b);  // false when a byte was dropped
  bool (*are_bytes_to_output)(TPortIO *port);
  bool (*are_bytes_to_read)(TPortIO *port);
  void (*next_byte)(TPortIO *port);
  uint8_t (*read_byte)(TPortIO *port);
  int (*setup_com)(TPortIO *port, int baud, bool xon_xoff, int rts_control, int dtr_control,
                   bool parity_on, int parity_type, int stop_bits, int data_bits);
  int (*get_modem_flags)(TPortIO *port);
  bool (*set_dtr)(TPortIO *port, bool on);
  bool (*set_rts)(TPortIO *port, bool on);
  bool (*start_break)(TPortIO *port);
  bool (*end_break)(TPortIO *port);
};

extern const TPortDeviceOps *port_device_ops;  // null: no host devices

#endif
