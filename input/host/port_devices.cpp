/*
 * Adapts TPortIO to the table of plain functions through which the emulated ports reach a device.
 * The table takes effect once port_devices_use_host points port_device_ops at it. A pointer from
 * open_device belongs to the caller until close_device deletes it, and the functions between use
 * it unchecked, so a null must not reach them.
 */
#include "input/host/port_devices.h"

#include <new>

#include "input/host/portio.h"

namespace {

// Open answers 0 on success; after another result the object is deleted, so a failed open and a
// failed allocation both give null.
TPortIO *open_device(const char *path, bool output, bool input, int slot) {
  TPortIO *p = new (std::nothrow) TPortIO;
  if (p && p->Open(path, output, input, slot) != 0) {
    delete p;
    p = nullptr;
  }
  return p;
}
void close_device(TPortIO *p) { delete p; }
void set_notify(TPortIO *p, PORTIO_NOTIFY in, PORTIO_NOTIFY out) {
  p->lpInNotifyProc = in;
  p->lpOutNotifyProc = out;
}
// Open leaves both sides paused, so no byte moves until this clears the flag.
void set_paused(TPortIO *p, bool output_side, bool paused) { (output_side ? p->OutPause : p->InPause) = paused; }
bool output_byte(TPortIO *p, uint8_t b) { return p->OutputByte(b); }
bool are_bytes_to_output(TPortIO *p) { return p->AreBytesToOutput(); }
bool are_bytes_to_read(TPortIO *p) { return p->AreBytesToRead(); }
void next_byte(TPortIO *p) { p->NextByte(); }
uint8_t read_byte(TPortIO *p) { return p->ReadByte(); }
int setup_com(TPortIO *p, int baud, bool xon, int rts, int dtr, bool parity_on, int parity_type, int stop,
              int data) {
  return p->SetupCOM(baud, xon, rts, dtr, parity_on, parity_type, stop, data);
}
int get_modem_flags(TPortIO *p) { return p->GetModemFlags(); }
bool set_dtr(TPortIO *p, bool on) { return p->SetDTR(on); }
bool set_rts(TPortIO *p, bool on) { return p->SetRTS(on); }
bool start_break(TPortIO *p) { return p->StartBreak(); }
bool end_break(TPortIO *p) { return p->EndBreak(); }

// Filled by position: set_dtr and set_rts share a signature, so swapping them would still compile.
const TPortDeviceOps host_devices = {open_device,  close_device,  set_notify, set_paused,     output_byte,
                                     are_bytes_to_output, are_bytes_to_read, next_byte, read_byte, setup_com,
                                     get_modem_flags, set_dtr, set_rts, start_break, end_break};

}  // namespace

void port_devices_use_host() { port_device_ops = &host_devices; }
