// TSF314: one floppy drive's mechanics (SF314[0] is A, [1] is B), with the disk it spins
// (TDisk, Disk[0] and [1]): revolution, index pulses, the byte under the head, the track
// geometry in bytes, the motor and the stepper.
#ifndef VEMRA_STORAGE_DRIVE_H
#define VEMRA_STORAGE_DRIVE_H

#include <cstdint>

constexpr int DISK_BYTES_PER_TRACK = 6270;

enum { DRIVE_ENGINE_SECTOR = 1, DRIVE_ENGINE_BIT = 4 };
enum { DRIVE_IMAGE_NONE = 0, DRIVE_IMAGE_RAW = 1, DRIVE_IMAGE_MSA = 2, DRIVE_IMAGE_STW = 8 };
enum { DRIVE_MOTOR = 1, DRIVE_READING = 0x10, DRIVE_WRITING = 0x20 };

class TDisk {
public:
  uint8_t Id = 0;
  uint16_t current_byte = 0;  // position under the head: bytes, or MFM words of an STW image
  uint16_t TrackBytes = DISK_BYTES_PER_TRACK;

  TDisk() { Init(); }
  void Init() { TrackBytes = DISK_BYTES_PER_TRACK; }
};

// The layout is the 32-byte record that snapshots store.
class TSF314 {
public:
  uint32_t cycles_per_byte = 0;  // 0
  uint8_t Id = 0;                // 4: drive 0 or 1
  uint8_t Engine = DRIVE_ENGINE_SECTOR;     // 5
  uint8_t ImageType = DRIVE_IMAGE_NONE;     // 6
  uint8_t reserved7 = 0;
  uint32_t reserved8 = 0;
  uint16_t SectorChecksum = 0;   // 12: sum of the boot sector's words through the DMA chip
  uint16_t reserved14 = 0;
  uint8_t State = 0;             // 16: DRIVE_MOTOR, DRIVE_READING, DRIVE_WRITING
  uint8_t reserved17 = 0;
  uint16_t Speed = 300;          // 18: revolutions per minute
  uint16_t stopped_position = 0;  // 20: byte under the head when the motor stopped
  uint8_t stopped_position_known = 0;
  uint8_t reserved23 = 0;
  uint32_t time_of_next_ip = 0;  // 24: CPU time of the next index pulse
  uint32_t time_of_last_ip = 0;  // 28: CPU time of the last one

  TSF314() { Init(); }
  void Init() {
    SectorChecksum = 0;
    Engine = DRIVE_ENGINE_SECTOR;
  }
  bool Adat() const { return Engine == DRIVE_ENGINE_BIT; }
  int Track() const;
  int nSectors() const;

  // The track's byte geometry for its number of sectors.
  int PostIndexGap() const;
  int PreDataGap() const;
  int PostDataGap() const;
  int PreIndexGap() const;
  int RecordLength() const;
  int SectorGap() const { return PostDataGap() + PreDataGap(); }
  int TrackGap() const { return PreIndexGap() + PostIndexGap(); }
  int BytePositionOfFirstId() const;

  // The revolution in scan lines, as the sector-level controller reckons.
  static int CyclesPerScanline();  // the frame's line length (512 until one is known)
  static uint16_t HblsPerRotation();
  static int HblsAtIndex();
  static int HblsNextIndex();
  static int BytesToHbls(int bytes);
  static int HblsToBytes(int hbls);
  int HblsPerSector() const;

  int BytePosition();
  int BytesToID(int sector, int &hbls);  // bytes from the head to a sector's ID field
  int NextID(int &index, int &hbls);     // the next ID field to pass the head
  uint32_t CyclesPerByte();

  void IndexPulse();
  void Motor(bool on);
  void Step(bool inwards);
  // The bit-level controller's word under the head: Read gives it the next word of an STW
  // image, Write stores its word there; both set its next update to the end of that word.
  void Read();
  void Write();

private:
  void NextWordTime();
};
static_assert(sizeof(TSF314) == 32, "TSF314 is stored as a 32-byte record");

extern TSF314 SF314[2];
extern TDisk Disk[2];

#endif
