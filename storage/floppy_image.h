// TFloppyImage: the disk image in one floppy drive (FloppyDrive[0] is A, [1] is B): insertion
// and the format readers (floppy_image.cpp), sector access and ejection with write-back
// (floppy_access.cpp).
#ifndef VEMRA_STORAGE_FLOPPY_IMAGE_H
#define VEMRA_STORAGE_FLOPPY_IMAGE_H

#include <cstdint>
#include <cstdio>

#include "support/easystr.h"

// A disk geometry.
struct BPBINFO {
  int32_t BytesPerSector;
  int32_t Sectors;
  int32_t SectorsPerTrack;
  int32_t Sides;
};

// One sector header; SectorLen is the length code 0 to 3 for 128 to 1024 bytes.
struct FDC_IDField {
  uint8_t Track, Side, SectorNum, SectorLen, CRC1, CRC2;
};

constexpr int FLOPPY_MAX_TRACK_NUM = 85;   // tracks 0 to 85 hold data
constexpr int FLOPPY_MAX_SECTOR_NUM = 26;  // sector slots per track of the format file
constexpr int FLOPPY_MAX_ID_FIELDS = 30;   // room callers give GetIDFields
constexpr int FLOPPY_DIM_HEADER_BYTES = 32;

// SetDisk's results.
enum {
  FIMAGE_OK = 0,
  FIMAGE_WRONGFORMAT = 1,
  FIMAGE_CANTOPEN = 2,
  FIMAGE_FILEDOESNTEXIST = 3,
  FIMAGE_NODISKSINZIP = 4,
  FIMAGE_CORRUPTZIP = 5,
  FIMAGE_DIMNOMAGIC = 6,
  FIMAGE_DIMTYPENOTSUPPORTED = 7,
};

class TFloppyImage {
public:
  EasyStr ImageFile, MSATempFile, ZipTempFile, FormatTempFile;
  FILE *ImageHandle = nullptr;
  FILE *FormatHandle = nullptr;
  bool ReadOnly = true;
  short BytesPerSector = 0, Sides = 0, SectorsPerTrack = 0, TracksPerSide = 0;
  EasyStr DiskName, DiskInZip;
  int32_t DataLength = 0;
  bool IsSTT = false;
  bool IsSTW = false;
  uint32_t STTTrackOffset[2][FLOPPY_MAX_TRACK_NUM + 1]{};
  bool IsDIM = false;
  bool BPBValid = false;
  uint8_t TrackReformatted[2][FLOPPY_MAX_TRACK_NUM + 1]{};
  int32_t FormatMostSectors = 0;
  int32_t FormatLargestSector = 0;
  bool WrittenTo = false;

  // Set while an ejection runs, for both drives: a host error during write-back can lead back
  // into RemoveDisk through the disk manager.
  static bool Removing;

  TFloppyImage();
  ~TFloppyImage();

  int SetDisk(EasyStr path, EasyStr member = "", BPBINFO *as_used = nullptr,
              BPBINFO *as_read = nullptr);
  EasyStr GetDisk() const { return ImageFile; }
  bool DiskInDrive() const { return ImageHandle != nullptr || IsSTW; }
  bool Empty() const { return !DiskInDrive(); }
  bool NotEmpty() const { return DiskInDrive(); }
  bool IsZip() const { return ZipTempFile.NotEmpty(); }

  bool SeekSector(int side, int track, int sector, bool format_file);
  long GetLogicalSector(int side, int track, int sector, bool format_file) const;
  int GetIDFields(int side, int track, FDC_IDField *list);
  int GetRawTrackData(int side, int track);
  bool OpenFormatFile();
  bool ReopenFormatFile();
  bool ReinsertDisk();
  // Ejects; false when changed data could not be written back (the old file is then kept
  // as it was and the reason printed).
  bool RemoveDisk(bool lose_changes = false);

  int Drive() const;

private:
  int FinishInsert(bool stw, bool read_only, const EasyStr &zip_temp, const EasyStr &member,
                   const EasyStr &path);
  bool WriteBackReformatted();
  bool WriteBackMSA(bool geometry_changed);
  bool STTTrackRecord(int side, int track, long *record, uint16_t *flags);
  int STTSectorList(int side, int track, long *record);
};

extern TFloppyImage FloppyDrive[2];

extern uint8_t floppy_mediach[2];        // disk-change countdown in VBLs, 30 at insertion
extern bool FloppyArchiveIsReadWrite;    // the ST may write to disks taken from archives

// A new temporary file of the write folder, with the prefix and made empty by GetTempFileName;
// "" when no name is free.
EasyStr floppy_new_temp_file(const char *prefix);

// Removes the temporary files this program left in a folder by an earlier run: the names it
// makes itself, one of the prefixes followed by a hexadecimal number and ".TMP".
void floppy_remove_leftover_temp_files(const char *folder);

#endif
