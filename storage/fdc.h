// TWD1772 (WD1772): the floppy controller's registers and their interface, shared by both
// engines; the sector-level engine that serves every image but STW, where a command is decoded
// at once and its effects are spread over the scan-line agenda (fdc.cpp); and the bit-level
// engine for STW images, a program that runs word by word over a track's MFM words
// (fdc_bit.cpp).
#ifndef VEMRA_STORAGE_FDC_H
#define VEMRA_STORAGE_FDC_H

#include <cstdint>

#include "storage/fdc_crc.h"
#include "storage/mfm.h"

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

class TWD1772 {
public:
  int32_t Phase = 0;                // of the bit-level program, WD_PHASE_*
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
  // The program waits for the update planned in NextUpdate (a byte or a delay), so an index
  // pulse does not run it early.
  bool UpdateDue = false;

  // Register 0 status/command, 1 track, 2 sector, 3 data.
  uint8_t IORead(int reg);
  void IOWrite(int reg, uint8_t value);
  // 1 type I, 2 read/write sector, 3 read address and tracks, 4 force interrupt; -1: CR.
  int CommandType(int command = -1) const;
  bool WritingToDisk() const;
  void Reset(bool cold);  // the peripheral reset

  // The bit-level engine.
  void WriteCR(uint8_t command);  // a command register write
  void NewCommand(uint8_t command);
  void OnUpdate();        // the run loop's controller event
  void OnIndexPulse();    // an index pulse of the selected drive
  void Drq(bool on);
  void Irq(bool on);
  void Motor(bool on);
  void Read();            // the next word under the head, decoded into DSR
  void Write();           // Mfm's word onto the disk
  void StepPulse();
  static uint32_t MsToCycles(int ms);

private:
  void Update(int32_t now);  // runs the program from the current phase
};

// The bit-level program's phases.
enum {
  WD_PHASE_IDLE = 0,
  WD_PHASE_SPIN_UP_1 = 1,       // type I: six index pulses
  WD_PHASE_TYPE1 = 2,
  WD_PHASE_SEEK_COMPARE = 3,
  WD_PHASE_UPDATE_TR = 4,
  WD_PHASE_STEP = 5,
  WD_PHASE_STEPPED = 6,
  WD_PHASE_VERIFY = 7,
  WD_PHASE_VERIFY_SETTLED = 8,
  WD_PHASE_VERIFY_FIND_ID = 9,
  WD_PHASE_VERIFY_READ_ID = 10,
  WD_PHASE_VERIFY_CHECK = 11,
  WD_PHASE_SPIN_UP_2 = 12,      // type II
  WD_PHASE_SETTLE_2 = 13,
  WD_PHASE_SECTOR = 14,
  WD_PHASE_FIND_ID = 15,
  WD_PHASE_READ_ID = 16,
  WD_PHASE_CHECK_ID = 17,
  WD_PHASE_FIND_DATA_MARK = 18,
  WD_PHASE_READ_DATA = 19,
  WD_PHASE_READ_CRC = 20,
  WD_PHASE_SECTOR_DONE = 21,
  WD_PHASE_WRITE_PREAMBLE = 22,
  WD_PHASE_WRITE_DATA = 23,
  WD_PHASE_WRITE_CRC = 24,
  WD_PHASE_SPIN_UP_3 = 25,      // type III
  WD_PHASE_SETTLE_3 = 26,
  WD_PHASE_TYPE3 = 27,
  WD_PHASE_WAIT_INDEX = 28,
  WD_PHASE_ADDRESS_FIND_ID = 29,
  WD_PHASE_ADDRESS_READ_ID = 30,
  WD_PHASE_ADDRESS_DONE = 31,
  WD_PHASE_READ_TRACK = 32,
  WD_PHASE_WRITE_TRACK = 33,
  WD_PHASE_WRITE_TRACK_CRC = 34,
  WD_PHASE_INDEX_INTERRUPTS = 35,  // force interrupt 0xD4
  WD_PHASE_MOTOR_OFF_WAIT = 37,    // ten index pulses, then the motor stops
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
