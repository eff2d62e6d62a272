// Sector access to an inserted image, the format file of reformatted tracks, reopening after
// host errors, and ejection with write-back.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "machine/shell_services.h"
#include "storage/drive.h"
#include "storage/fdc_crc.h"
#include "storage/floppy_image.h"
#include "storage/floppy_select.h"
#include "storage/msa.h"
#include "storage/side_file.h"
#include "storage/stt.h"
#include "storage/stw.h"
#include "support/byteorder.h"
#include "support/portable.h"
#include "support/replace_file.h"

namespace {

constexpr int FORMAT_FILE_SIDES = 2;
constexpr int FORMAT_FILE_TRACKS = FLOPPY_MAX_TRACK_NUM + 1;
// Slots are of one size and laid out for the largest geometry, so a sector's place in the format
// file does not depend on that of the image.
constexpr int FORMAT_SLOT_BYTES = 512;

bool read_exact(FILE *f, void *buf, size_t n) { return f && fread(buf, 1, n, f) == n; }

}  // namespace

// Gives a sector's zero-based index in the file; sector numbers start at 1. With two sides and 9
// sectors, side 1, track 2, sector 3 of the image is (1 + 4) * 9 + 3 - 1 = 47. An empty drive
// gives 0 too, so callers must rule it out first.
long TFloppyImage::GetLogicalSector(int side, int track, int sector, bool format_file) const {
  if (Empty()) return 0;
  if (format_file && FormatHandle)
    return long(track) * FORMAT_FILE_SIDES * FLOPPY_MAX_SECTOR_NUM +
           long(side) * FLOPPY_MAX_SECTOR_NUM + sector - 1;
  return (long(side) + long(track) * Sides) * SectorsPerTrack + sector - 1;
}

// The STT record of a side and track: its offset and flags, false when there is none. A
// failed read is tried once more after reopening the image.
bool TFloppyImage::STTTrackRecord(int side, int track, long *record, uint16_t *flags) {
  if (side < 0 || side > 1 || track < 0 || track > FLOPPY_MAX_TRACK_NUM) return false;
  uint8_t head[STT_RECORD_HEAD_BYTES];
  for (int attempt = 0;; attempt++) {
    *record = long(STTTrackOffset[side][track]);
    if (*record == 0) return false;
    if (fseek(ImageHandle, *record, SEEK_SET) == 0 && read_exact(ImageHandle, head, sizeof(head)))
      break;
    if (attempt == 1 || !ReinsertDisk()) return false;
  }
  // The file now stands just behind the record head, and STTSectorList and GetRawTrackData read on
  // from there.
  if (memcmp(head, "TRCK", 4) != 0) return false;
  *flags = uint16_t(le16(head + STT_RECORD_FLAGS));
  return true;
}

// Positions the image at the first sector entry of an STT track; the number of entries, at
// most an ID list's room, or -1 when the track has no sectors.
int TFloppyImage::STTSectorList(int side, int track, long *record) {
  uint16_t flags;
  if (!STTTrackRecord(side, track, record, &flags) || !(flags & STT_TRACK_SECTORS)) return -1;
  uint8_t head[STT_SECTOR_LIST_HEAD_BYTES];
  if (!read_exact(ImageHandle, head, sizeof(head))) return -1;
  // The limit keeps GetIDFields from writing past the caller's list, which must have room for
  // FLOPPY_MAX_ID_FIELDS entries.
  return std::min(int(le16(head + STT_LIST_COUNT)), FLOPPY_MAX_ID_FIELDS);
}

// Returns true on failure and false once the file stands at the sector's data, so callers negate
// it. Without an open format file a request for one falls back to the image.
bool TFloppyImage::SeekSector(int side, int track, int sector, bool format_file) {
  bool format = format_file && FormatHandle;
  if (Empty() || side < 0 || side > 1 || track < 0) return true;
  if (side >= (format ? FORMAT_FILE_SIDES : Sides)) return true;
  if (track >= (format ? FORMAT_FILE_TRACKS : TracksPerSide)) return true;

  if (IsSTT) {
    long rec;
    const int count = STTSectorList(side, track, &rec);
    const int current_side = floppy_current_side();
    for (int i = 0; i < count; i++) {
      uint8_t e[STT_SECTOR_ENTRY_BYTES];
      if (!read_exact(ImageHandle, e, sizeof(e))) return true;
      unsigned length = le16(e + STT_ENTRY_DATA_LENGTH);
      if (e[0] == track && e[1] == current_side && e[2] == sector && length) {
        // Offsets in the entry count from the start of the track record, not of the file.
        if (fseek(ImageHandle, rec + long(le16(e + STT_ENTRY_DATA_OFFSET)), SEEK_SET) != 0)
          return true;
        // STT sectors may differ in length, so the seek also sets BytesPerSector to that of the
        // sector found.
        BytesPerSector = short(length);
        return false;
      }
    }
    return true;
  }

  if (sector <= 0 || sector > (format ? FLOPPY_MAX_SECTOR_NUM : SectorsPerTrack)) return true;
  long logical = GetLogicalSector(side, track, sector, format);
  if (format) return fseek(FormatHandle, logical * FORMAT_SLOT_BYTES, SEEK_SET) != 0;
  long offset = logical * BytesPerSector + (IsDIM ? FLOPPY_DIM_HEADER_BYTES : 0);
  return fseek(ImageHandle, offset, SEEK_SET) != 0;
}

int TFloppyImage::GetIDFields(int side, int track, FDC_IDField *list) {
  if (Empty()) return 0;
  if (IsSTT) {
    long rec;
    const int count = STTSectorList(side, track, &rec);
    for (int i = 0; i < count; i++) {
      uint8_t e[STT_SECTOR_ENTRY_BYTES];
      if (!read_exact(ImageHandle, e, sizeof(e))) return 0;
      list[i] = FDC_IDField{e[0], e[1], e[2], e[3], e[4], e[5]};
    }
    return std::max(count, 0);
  }

  // The ranges are tested before the array is indexed, as negative or too large numbers are turned
  // away only further down.
  bool reformatted = track >= 0 && track <= FLOPPY_MAX_TRACK_NUM && side >= 0 && side <= 1 &&
                     TrackReformatted[side][track];
  if (side < 0 || track < 0) return 0;
  if (side >= (reformatted ? FORMAT_FILE_SIDES : Sides)) return 0;
  if (track >= (reformatted ? FORMAT_FILE_TRACKS : TracksPerSide)) return 0;
  int count = std::min(int(reformatted ? FormatMostSectors : SectorsPerTrack),
                       FLOPPY_MAX_ID_FIELDS);
  // The code n stands for 128 << n bytes, so 512 gives 2; sizes other than these four are reported
  // as 512.
  uint8_t length_code = BytesPerSector == 256 ? 1 : BytesPerSector == 1024 ? 3
                        : BytesPerSector == 128 ? 0 : 2;
  for (int j = 0; j < count; j++) {
    FDC_IDField &id = list[j];
    id.Track = uint8_t(track);
    id.Side = uint8_t(side);
    // Eleven-sector tracks are interleaved: 1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 6.
    id.SectorNum = uint8_t(SectorsPerTrack == 11 ? (j * 6 % 11) + 1 : j + 1);
    id.SectorLen = length_code;
    uint16_t crc = 0xFFFF;
    // The CRC covers the three syncs and the mark 0xFE as well as the four ID bytes, and is stored
    // high byte first.
    const uint8_t header[] = {0xA1, 0xA1, 0xA1, 0xFE, id.Track, id.Side, id.SectorNum, id.SectorLen};
    for (uint8_t b : header) fdc_add_to_crc(crc, b);
    id.CRC1 = uint8_t(crc >> 8);
    id.CRC2 = uint8_t(crc);
  }
  return count;
}

// Returns the length of the track's raw data and leaves the file at its first byte; 0 means there
// is none or it could not be read.
int TFloppyImage::GetRawTrackData(int side, int track) {
  if (Empty() || !IsSTT) return 0;
  long rec;
  uint16_t flags;
  if (!STTTrackRecord(side, track, &rec, &flags)) return 0;
  // With a sector list the raw head is found through the offset in the list head; without one it
  // follows the record head directly.
  if (flags & STT_TRACK_SECTORS) {
    uint8_t list[STT_SECTOR_LIST_HEAD_BYTES];
    if (!read_exact(ImageHandle, list, sizeof(list))) return 0;
    if (fseek(ImageHandle, rec + long(le16(list + STT_LIST_RAW_OFFSET)), SEEK_SET) != 0) return 0;
  }
  if (!(flags & STT_TRACK_RAW)) return 0;
  uint8_t raw[STT_RAW_HEAD_BYTES];
  if (!read_exact(ImageHandle, raw, sizeof(raw))) return 0;
  if (fseek(ImageHandle, rec + long(le16(raw + STT_RAW_DATA_OFFSET)), SEEK_SET) != 0) return 0;
  return int(le16(raw + STT_RAW_DATA_LENGTH));
}

bool TFloppyImage::OpenFormatFile() {
  if (ImageHandle == nullptr || ReadOnly || FormatHandle || IsSTT || IsSTW) return false;
  FormatTempFile = floppy_new_temp_file("FMT");
  if (FormatTempFile.Empty()) return false;
  const char *path = FormatTempFile.c_str();
  // The file is made first because the mode r+b used below does not create one.
  FILE *f = fopen(path, "wb");
  if (f == nullptr) return false;
  fclose(f);
  SetFileAttributes(path, 0);
  FormatHandle = fopen(path, "r+b");
  if (FormatHandle == nullptr) return false;
  static const uint8_t zeros[FORMAT_SLOT_BYTES] = {};
  bool ok = true;
  // Each slot is filled, so that sectors that were never formatted read as zeros instead of
  // failing at the end of the file.
  for (int n = 0; n < FORMAT_FILE_SIDES * FORMAT_FILE_TRACKS * FLOPPY_MAX_SECTOR_NUM && ok; n++)
    ok = fwrite(zeros, 1, sizeof(zeros), FormatHandle) == sizeof(zeros);
  // Flushed here so that a full host disk can show up now and not when tracks are written.
  if (fflush(FormatHandle) != 0) ok = false;
  if (!ok) {
    fclose(FormatHandle);
    FormatHandle = nullptr;
  }
  return ok;
}

bool TFloppyImage::ReopenFormatFile() {
  if (FormatHandle == nullptr || ImageHandle == nullptr || ReadOnly || IsSTW) return false;
  fclose(FormatHandle);
  FormatHandle = fopen(FormatTempFile.c_str(), "r+b");
  return FormatHandle != nullptr;
}

bool TFloppyImage::ReinsertDisk() {
  if (Empty()) return false;
  if (IsSTW) return true;  // the image lives in memory, its file is not open
  if (ImageHandle) fclose(ImageHandle);
  ImageHandle = nullptr;
  if (ZipTempFile.NotEmpty()) ReadOnly = !FloppyArchiveIsReadWrite;
  // An MSA image is worked on in its decoded copy, so that copy is reopened and not the MSA file.
  if (MSATempFile.NotEmpty())
    ImageHandle = fopen(MSATempFile.c_str(), "r+b");
  else
    ImageHandle = fopen((ZipTempFile.NotEmpty() ? ZipTempFile : ImageFile).c_str(),
                        ReadOnly ? "rb" : "r+b");
  if (ImageHandle) return true;
  // The disk is ejected when its file cannot be reopened; ImageHandle is null by then, so callers
  // must stop on false.
  GUIDiskEject(Drive());
  return false;
}

// Merges the format file's tracks with the rest of the image into a new image of the
// geometry the reformatting gave, and writes it in place of the old one.
bool TFloppyImage::WriteBackReformatted() {
  int H = 0;
  for (int t = FLOPPY_MAX_TRACK_NUM; t >= 1 && H == 0; t--)
    if (TrackReformatted[0][t] || TrackReformatted[1][t]) H = t;
  if (H == 0) return true;

  // The new geometry is taken from the format alone only if side 0 was reformatted from track 1 to
  // a last track of 70 or more. Otherwise the disk keeps at least its old size: adding tracks 80
  // and 81 to an 80-track image gives H = 81 and max(80, 82) = 82 tracks.
  bool whole = H >= 70, side1_any = false, side1_all = true;
  for (int t = 1; t <= H; t++) whole = whole && TrackReformatted[0][t];
  for (int t = 0; t <= H; t++) {
    side1_any = side1_any || TrackReformatted[1][t];
    side1_all = side1_all && TrackReformatted[1][t];
  }
  bool whole_both = whole && side1_all;

  int new_sides = side1_any ? 2 : 1;
  // A whole format of side 0 alone makes the disk single-sided; a partial one never takes a side
  // away.
  if (!whole) new_sides = std::max(new_sides, int(Sides));
  int new_tracks = whole ? H + 1 : std::max(int(TracksPerSide), H + 1);
  int new_spt = whole ? FormatMostSectors : std::max(int(SectorsPerTrack), int(FormatMostSectors));
  int new_bps = whole_both ? FormatLargestSector
                           : std::max(int(BytesPerSector), int(FormatLargestSector));

  const long header = IsDIM ? FLOPPY_DIM_HEADER_BYTES : 0;
  const long track_bytes = long(new_bps) * new_spt;
  std::vector<uint8_t> image;
  try {
    // The image is built in memory, leaving the old file untouched until the end; what no source
    // fills stays zero.
    image.assign(size_t(header + track_bytes * new_tracks * new_sides), 0);
  } catch (const std::bad_alloc &) {
    printf("Error writing back disk image after format: out of memory, image kept as it was\n");
    return false;
  }
  if (header && (fseek(ImageHandle, 0, SEEK_SET) != 0 ||
                 !read_exact(ImageHandle, image.data(), size_t(header)))) {
    printf("Error reading disk image after format, image kept as it was: %s\n", ImageFile.c_str());
    return false;
  }

  for (int t = 0; t < new_tracks; t++) {
    for (int s = 0; s < new_sides; s++) {
      uint8_t *dest = image.data() + header + (long(t) * new_sides + s) * track_bytes;
      bool from_format = t <= FLOPPY_MAX_TRACK_NUM && TrackReformatted[s][t];
      if (!from_format && (t >= TracksPerSide || s >= Sides)) continue;
      // A format file slot holds 512 bytes; an old sector keeps its own size.
      int sectors = from_format ? new_spt : std::min(int(SectorsPerTrack), new_spt);
      size_t bytes = size_t(from_format ? std::min(new_bps, FORMAT_SLOT_BYTES)
                                        : std::min(int(BytesPerSector), new_bps));
      bool ok = false;
      for (int attempt = 0; attempt <= 3 && !ok; attempt++) {
        // Four tries in all, each reading the whole track again; the first uses the files as they
        // are open.
        if (attempt && !(from_format ? ReopenFormatFile() : ReinsertDisk())) break;
        ok = true;
        for (int n = 1; n <= sectors && ok; n++) {
          // Taken inside the loop, because reopening replaces the handles.
          FILE *f = from_format ? FormatHandle : ImageHandle;
          ok = !SeekSector(s, t, n, from_format) &&
               read_exact(f, dest + long(n - 1) * new_bps, bytes);
        }
      }
      if (!ok) {
        printf("Error reading disk image after format, image kept as it was: %s\n",
               ImageFile.c_str());
        return false;
      }
    }
  }

  // The geometry changes only now: SeekSector placed the old sectors by it, and RemoveDisk and
  // WriteBackMSA go by the new one.
  BytesPerSector = short(new_bps);
  SectorsPerTrack = short(new_spt);
  TracksPerSide = short(new_tracks);
  Sides = short(new_sides);

  // For an MSA image the decoded copy is replaced here; WriteBackMSA then makes the MSA file from
  // it.
  const EasyStr &target = MSATempFile.NotEmpty() ? MSATempFile : ImageFile;
  TReplaceFile out;
  bool written = false;
  for (int attempt = 0; attempt < 4 && !written; attempt++)
    written = out.Open(target.c_str()) && out.Write(image.data(), image.size()) && out.Commit();
  if (!written) {
    printf("Error writing disk image after format, image kept as it was: %s\n", target.c_str());
    return false;
  }
  if (MSATempFile.NotEmpty()) {
    // The decoded image was replaced: read the new one for the MSA write-back.
    fclose(ImageHandle);
    ImageHandle = fopen(MSATempFile.c_str(), "r+b");
    if (ImageHandle == nullptr) return false;
  }
  // The second figure is the count of all sectors: 9 per track, 80 tracks and 2 sides make 1440.
  BPBINFO g{new_bps, new_spt * new_tracks * new_sides, new_spt, new_sides};
  if (!side_file_write(side_file_path(ImageFile, ""), g)) {
    printf("Error writing the geometry file of disk image %s\n", ImageFile.c_str());
    return false;
  }
  return true;
}

// Writes the decoded image back as an MSA file of uncompressed records from track 0.
bool TFloppyImage::WriteBackMSA(bool geometry_changed) {
  uint8_t h[MSA_HEADER_BYTES] = {};
  // The old header gives the geometry when formatting has not changed it; only then does failing
  // to read it end the write-back.
  FILE *old = fopen(ImageFile.c_str(), "rb");
  bool have_header = old && read_exact(old, h, sizeof(h));
  if (old) fclose(old);
  if (!have_header && !geometry_changed) {
    printf("Error writing back MSA image, cannot read its header: %s\n", ImageFile.c_str());
    return false;
  }
  MSAHeader g;
  if (geometry_changed)
    g = MSAHeader{SectorsPerTrack, Sides, 0, TracksPerSide - 1};
  else
    msa_header_get(h, &g);
  g.FirstTrack = 0;
  msa_header_put(h, g);
  const int spt = g.SectorsPerTrack, sides = g.Sides, last = g.LastTrack;

  TReplaceFile out;
  if (!out.Open(ImageFile.c_str())) {
    printf("Error writing back MSA image %s\n", ImageFile.c_str());
    return false;
  }
  out.Write(h, sizeof(h));
  std::vector<uint8_t> sector(512);
  int failures = 0;
  for (int t = 0; t <= last; t++) {
    for (int s = 0; s < sides; s++) {
      uint8_t len[2];
      // A record as long as its track data marks an uncompressed track in MSA: 9 sectors give
      // 4608.
      put_be16(len, unsigned(spt * 512));
      out.Write(len, 2);
      for (int n = 1; n <= spt; n++) {
        // A sector outside the image's geometry is stored as zeros; a host read error is
        // retried after reopening the image, and ends the write-back when it persists.
        std::fill(sector.begin(), sector.end(), 0);
        // A true from SeekSector ends the loop with the zeros in place; failed reads are counted
        // over the whole image, and the fifth ends the write-back.
        while (!SeekSector(s, t, n, false) && !read_exact(ImageHandle, sector.data(), 512)) {
          if (++failures >= 5 || !ReinsertDisk()) {
            out.Abort();
            printf("Error reading disk image, MSA image kept as it was: %s\n",
                   ImageFile.c_str());
            return false;
          }
        }
        out.Write(sector.data(), 512);
      }
    }
  }
  if (!out.Commit()) {
    printf("Error writing back MSA image, image kept as it was: %s\n", ImageFile.c_str());
    return false;
  }
  return true;
}

// Writes changes back while files and geometry still stand, then closes the files, deletes the
// temporary ones and clears the drive. The disk is removed even if the write-back fails; false
// tells the caller so.
bool TFloppyImage::RemoveDisk(bool lose_changes) {
  // The flag turns away a call that comes in while the write-back runs, such as one from an eject
  // in ReinsertDisk.
  if (Empty() || Removing) return true;
  Removing = true;
  bool ok = true;

  if (ImageHandle && !ReadOnly && !lose_changes && WrittenTo && ZipTempFile.Empty()) {
    bool geometry_changed = false;
    if (FormatHandle && FormatLargestSector > 0) {
      // WriteBackReformatted changes these members; the copy shows whether the MSA header must be
      // rebuilt.
      short old[4] = {BytesPerSector, SectorsPerTrack, TracksPerSide, Sides};
      ok = WriteBackReformatted();
      geometry_changed = old[0] != BytesPerSector || old[1] != SectorsPerTrack ||
                         old[2] != TracksPerSide || old[3] != Sides;
    }
    // ImageHandle is tested again because a failed reopening leaves it null.
    if (ok && MSATempFile.NotEmpty() && ImageHandle) ok = WriteBackMSA(geometry_changed);
  }

  const int drive = Drive();
  if (IsSTW) {
    // Changes to a disk from an archive are dropped with its extracted copy.
    bool write_back = !lose_changes && ZipTempFile.Empty();
    if (!ImageSTW[drive].Close(write_back)) {
      printf("Error writing back disk image: %s\n", ImageSTW[drive].Error.c_str());
      ok = false;
    }
    Disk[drive].Init();
  }
  SF314[drive].State &= uint8_t(~(DRIVE_READING | DRIVE_WRITING));
  // The handles are closed before the temporary files are deleted, since Windows refuses to delete
  // a file opened this way.
  if (ImageHandle) fclose(ImageHandle);
  if (FormatHandle) fclose(FormatHandle);
  ImageHandle = FormatHandle = nullptr;
  SF314[drive].Engine = DRIVE_ENGINE_SECTOR;
  SF314[drive].ImageType = DRIVE_IMAGE_NONE;
  for (const EasyStr *temp : {&ZipTempFile, &MSATempFile, &FormatTempFile})
    if (temp->NotEmpty()) DeleteFile(temp->c_str());
  ImageFile = MSATempFile = ZipTempFile = FormatTempFile = DiskName = "";
  ReadOnly = true;
  BytesPerSector = Sides = SectorsPerTrack = TracksPerSide = 0;
  memset(TrackReformatted, 0, sizeof(TrackReformatted));
  FormatMostSectors = FormatLargestSector = 0;
  IsSTT = IsDIM = IsSTW = false;
  Removing = false;
  return ok;
}
