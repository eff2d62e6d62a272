// TWD1772 (WD1772): the floppy controller's registers and their interface, shared by both
// engines, and the sector-level engine that serves every image but STW: a command is decoded
// at once and its effects are spread over the scan-line agenda.
#ifndef VEMRA_STORAGE_FDC_H
#define VEMRA_STORAGE_FDC_H

#include <cstdint>

#include "storage/fdc_crc.h"

enum {
  FDC_STR_BUSY = 0x01,
  FDC_STR_INDEX = 0x02,    // type I; DRQ otherwise
  FDC_STR_T00 = 0x04,      // type I; lost data otherwise
  FDC_STR_CRC_ERROR = 0x08,
  FDC_STR_SEEK_ERROR = 0x10,  // record not found
  FDC_STR_SPUN_UP = 0x20,  // type I; data moving during a sector transfer
  FDC_STR_WRITE_PROTECT = 0x40,
  FDC_STR_MOTOR_ON = 0x80,
};
enum { FDC_LINE_DRQ = 1, FDC_LINE_IRQ = 2, FDC_LINE_MOTOR = 4, FDC_LINE_DIRECTION = 8,
       FDC_LINE_TRACK0 = 0x10, FDC_LINE_WRITE_GATE = 0x80 };
enum { FDC_REG_STATUS = 0, FDC_REG_TRACK = 1, FDC_REG_SECTOR = 2, FDC_REG_DATA = 3 };

struct TWD1772IDField {
  uint8_t track, side, num, len, CRC[2];
  int nBytes() const { return 128 << (len & 3); }
};

struct TWD1772Crc {
  uint16_t crc = 0xFFFF;
  void Add(uint8_t data) { fdc_add_to_crc(crc, data); }
  void Reset() { crc = 0xCDB4; }  // after three 0xA1 from 0xFFFF
  bool Check(const TWD1772IDField &id) const {
    return id.CRC[0] == uint8_t(crc >> 8) && id.CRC[1] == uint8_t(crc);
  }
};

struct TWD1772MFM {
  uint8_t data = 0, clock = 0;
  uint16_t encoded = 0;
  uint8_t data_last_bit = 0;
};

class TWD1772 {
public:
  int32_t Phase = 0;
  uint8_t CrcWritten = 0;
  uint8_t CR = 0, STR = 0x04, TR = 0, SR = 0, DR = 0;
  uint8_t DSR = 0;
  uint16_t ByteCount = 0;
  uint8_t StatusType = 2;           // the status shows type I bits
  TWD1772IDField IDField{};
  TWD1772Crc Crc;
  TWD1772MFM Mfm;
  uint8_t InterruptCondition = 0;   // 0, 4 at the next index pulse, 8 at once
  uint8_t IndexCounter = 0;
  uint8_t Lines = 0;                // FDC_LINE_*
  uint8_t WriteGate = 0;
  uint8_t Counter = 0;
  uint32_t NextUpdate = 0;          // CPU time of the next OnUpdate

  // Register 0 status/command, 1 track, 2 sector, 3 data.
  uint8_t IORead(int reg);
  void IOWrite(int reg, uint8_t value);
  // 1 type I, 2 read/write sector, 3 read address and tracks, 4 force interrupt; -1: CR.
  int CommandType(int command = -1) const;
  bool WritingToDisk() const;
  void Reset(bool cold);  // the peripheral reset
  void OnUpdate();        // the run loop's controller event
  void OnIndexPulse();    // an index pulse of the selected drive
};

extern TWD1772 WD1772;

// Settings and state of the sector-level engine.
extern uint8_t floppy_head_track[2];
extern uint8_t floppy_irq_flag;      // FLOPPY_IRQ_*
extern uint8_t fdc_spinning_up;      // 0 idle, 1 started without spin-up, 2 spinning up
extern bool floppy_instant_sector_access;  // "QuickDiskAccess"
extern uint8_t num_connected_floppies;
extern const int fdc_step_time_to_hbls[4];
extern int floppy_write_track_bytes_done;
extern bool floppy_access_ff;              // "DiskAccessFF"
extern uint8_t floppy_access_ff_counter;   // frames of fast forward asked for
extern bool floppy_access_started_ff;
extern uint32_t FDCCantWriteDisplayTimer;  // ms; the write warning shows until then
extern uint32_t last_reinsert_time[2];

enum { FLOPPY_IRQ_NOW = 0, FLOPPY_IRQ_YES = 9, FLOPPY_IRQ_ERROR = 10, FLOPPY_IRQ_DONE = 11 };
constexpr int FDC_HBLS_PER_ROTATION = 3130;

// True while the bit-level engine times the controller through its update event.
bool fdc_update_event_active();
void floppy_power_on();  // the floppy hardware's power-on state

void floppy_fdc_command(uint8_t command);
void fdc_execute();
void fdc_type1_check_verify();
bool floppy_track_index_pulse_active();
// A host read or write error on bytes of a sector: reopens the file and tries them again
// (bytes holds what to write, or receives what was read). True while the error remains.
bool floppy_handle_file_error(int drive, bool writing, int sector, int offset, bool format_file,
                              uint8_t *bytes, int count);

void agenda_fdc_spun_up(int do_exec);
void agenda_floppy_seek(int);
void agenda_floppy_readwrite_sector(int data);
void agenda_floppy_read_address(int index);
void agenda_floppy_read_track(int step);
void agenda_floppy_write_track(int step);
void agenda_fdc_finished(int);
void agenda_fdc_motor_flag_off(int);
void agenda_fdc_verify(int);

#endif
