// Insertion of a floppy image: recognising the format, opening and decoding it, and finding
// its geometry.
#include "storage/floppy_image.h"

#include <cstring>
#include <strings.h>

#include "machine/shell_services.h"
#include "input/input_frame.h"
#include "storage/drive.h"
#include "storage/geometry.h"
#include "storage/msa.h"
#include "storage/side_file.h"
#include "storage/stt.h"
#include "storage/stw.h"
#include "storage/zip.h"
#include "support/dirsearch.h"
#include "support/paths.h"
#include "support/portable.h"

// Puts a disk image into a drive slot. SetDisk vets the file, unpacks an archive member or decodes
// an MSA into temporary files, then works out the geometry from header, boot sector, length or
// side file. Except for STW images, the old disk is ejected only once the new one has been
// accepted, so a refused file leaves the drive as it was. Successful routes meet in FinishInsert,
// which records the paths and starts the disk-change countdown.
TFloppyImage FloppyDrive[2];
bool TFloppyImage::Removing = false;
uint8_t floppy_mediach[2] = {0, 0};
bool FloppyArchiveIsReadWrite = false;

namespace {

struct ImageKind {
  bool msa, stt, dim, stw;
  // The extension alone decides, ignoring case; with no flag set the image is treated as raw
  // sectors.
  explicit ImageKind(const char *name) {
    const char *ext = file_name_extension(name);
    msa = strcasecmp(ext, "MSA") == 0;
    stt = strcasecmp(ext, "STT") == 0;
    dim = strcasecmp(ext, "DIM") == 0;
    stw = strcasecmp(ext, "STW") == 0;
  }
};

void delete_if_set(const EasyStr &path) {
  if (path.NotEmpty()) DeleteFile(path.c_str());
}

}  // namespace

TFloppyImage::TFloppyImage() { RemoveDisk(false); }

TFloppyImage::~TFloppyImage() { RemoveDisk(false); }

// Any object other than FloppyDrive[1] counts as drive 0.
int TFloppyImage::Drive() const { return this == &FloppyDrive[1] ? 1 : 0; }

int TFloppyImage::SetDisk(EasyStr File, EasyStr CompressedDiskName, BPBINFO *pDetectBPB,
                          BPBINFO *pFileBPB) {
  const int drive = Drive();
  int attributes = GetFileAttributes(File.c_str());
  if (attributes < 0) return FIMAGE_FILEDOESNTEXIST;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FIMAGE_WRONGFORMAT;
  bool NewReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;

  ImageKind kind(File.c_str());
  EasyStr OriginalFile = File, NewZipTemp, NewMSATemp;

  int ext_class = ExtensionIsDisk(file_name_extension(File.c_str()));
  if (ext_class == 0) return FIMAGE_WRONGFORMAT;
  // Class 2 is an archive; class 1, the only one accepted for its members, is a disk image itself.
  if (ext_class == 2) {
    if (!enable_zip) return FIMAGE_WRONGFORMAT;
    if (zippy.first(File.c_str())) return FIMAGE_CORRUPTZIP;
    bool found = false;
    do {
      const char *member = zippy.filename_in_zip();
      // With no name given, the first disk image in the archive is taken.
      if (ExtensionIsDisk(file_name_extension(member)) == 1 &&
          (CompressedDiskName.Empty() || strcasecmp(member, CompressedDiskName.c_str()) == 0)) {
        found = true;
        break;
      }
    } while (!zippy.next());
    if (!found) {
      zippy.close();
      return FIMAGE_NODISKSINZIP;
    }
    // The archive's own extension sets no flag, so the kind is taken again from the member chosen.
    kind = ImageKind(zippy.filename_in_zip());
    int index = zippy.current_file_offset;
    NewZipTemp = floppy_new_temp_file("ZIP");
    if (NewZipTemp.Empty() || zippy.extract_file(File.c_str(), index, NewZipTemp.c_str())) {
      zippy.close();
      delete_if_set(NewZipTemp);
      return FIMAGE_WRONGFORMAT;
    }
    File = NewZipTemp;
    // The archive's file attribute no longer counts here; the setting alone decides.
    NewReadOnly = !FloppyArchiveIsReadWrite;
  }

  // Every failure from here on deletes the temporary files made on the way.
  auto fail = [&](FILE *open_file, int code) {
    if (open_file) fclose(open_file);
    delete_if_set(NewZipTemp);
    delete_if_set(NewMSATemp);
    return code;
  };

  if (kind.stw) {
    // ImageSTW[drive] is reused for the new disk, so the old one must go first; a failed open
    // therefore leaves the drive empty.
    RemoveDisk(false);
    if (!ImageSTW[drive].Open(File.c_str(), NewReadOnly)) {
      printf("%s\n", ImageSTW[drive].Error.c_str());
      return fail(nullptr, FIMAGE_WRONGFORMAT);
    }
    TSF314 &drv = SF314[drive];
    drv.Engine = DRIVE_ENGINE_BIT;
    drv.ImageType = DRIVE_IMAGE_STW;
    Disk[drive].TrackBytes = ImageSTW[drive].Words;
    drv.State &= uint8_t(~(DRIVE_READING | DRIVE_WRITING));
    drv.CyclesPerByte();
    return FinishInsert(kind.stw, NewReadOnly, NewZipTemp, CompressedDiskName, OriginalFile);
  }

  // An MSA is only read here, since the drive works on its decoded copy. "r+b" allows writing in
  // place without emptying the file.
  FILE *f = fopen(File.c_str(), (kind.msa || NewReadOnly) ? "rb" : "r+b");
  if (f == nullptr) return fail(nullptr, FIMAGE_CANTOPEN);
  if (GetFileLength(f) < 512) return fail(f, FIMAGE_WRONGFORMAT);

  MSAHeader msa{};
  if (kind.msa) {
    NewMSATemp = floppy_new_temp_file("MSA");
    FILE *raw = NewMSATemp.NotEmpty() ? fopen(NewMSATemp.c_str(), "w+b") : nullptr;
    if (raw == nullptr) return fail(f, FIMAGE_CANTOPEN);
    // The decoder runs only if the header was read. Both streams are closed before the verdict, so
    // the raw copy is flushed before it is reopened.
    bool ok = msa_read_header(f, &msa) && msa_decode(f, msa, raw);
    fclose(raw);
    fclose(f);
    f = nullptr;
    if (!ok) return fail(nullptr, FIMAGE_WRONGFORMAT);
    f = fopen(NewMSATemp.c_str(), "r+b");
    if (f == nullptr) return fail(nullptr, FIMAGE_WRONGFORMAT);
  }

  // For an MSA this is the length of the decoded copy, not of the packed file.
  int32_t NewDataLength = int32_t(GetFileLength(f));

  if (kind.stt) {
    int tracks = 0, sides = 0;
    // The offsets are read into a local table, so a bad header cannot disturb the disk still in
    // the drive.
    uint32_t offsets[2][FLOPPY_MAX_TRACK_NUM + 1];
    if (!stt_read_header(f, NewDataLength, &tracks, &sides, offsets))
      return fail(f, FIMAGE_WRONGFORMAT);
    RemoveDisk(false);
    memcpy(STTTrackOffset, offsets, sizeof(STTTrackOffset));
    ImageHandle = f;
    IsSTT = true;
    BytesPerSector = 512;
    SectorsPerTrack = 255;
    TracksPerSide = short(tracks);
    Sides = short(sides);
    DataLength = NewDataLength;
  } else {
    long data_start = 0;
    if (kind.dim) {
      uint8_t header[FLOPPY_DIM_HEADER_BYTES];
      if (fseek(f, 0, SEEK_SET) != 0 || fread(header, 1, sizeof(header), f) != sizeof(header))
        return fail(f, FIMAGE_WRONGFORMAT);
      if (header[0] != 0x42 || header[1] != 0x42) return fail(f, FIMAGE_DIMNOMAGIC);
      if (header[3] != 0) return fail(f, FIMAGE_DIMTYPENOTSUPPORTED);
      data_start = FLOPPY_DIM_HEADER_BYTES;
      // The length must cover sectors only, or the comparison with the boot sector fails: 737312 -
      // 32 = 737280 = 1440 * 512.
      NewDataLength -= FLOPPY_DIM_HEADER_BYTES;
    }
    BPBINFO side_file{};
    // The lookup uses the path the caller gave and the member name, not the temporary file.
    int side_file_state = side_file_read(side_file_path(OriginalFile, CompressedDiskName),
                                         &side_file);
    if (side_file_state == SIDE_FILE_BAD) return fail(f, FIMAGE_WRONGFORMAT);

    uint8_t boot[512] = {};
    if (fseek(f, data_start, SEEK_SET) != 0 || fread(boot, 1, sizeof(boot), f) != sizeof(boot))
      memset(boot, 0, sizeof(boot));
    BPBINFO bpb = floppy_boot_sector_geometry(boot);
    if (kind.msa) bpb.BytesPerSector = 512;
    if (pFileBPB) *pFileBPB = bpb;
    bool valid = floppy_geometry_plausible(bpb);
    // The boot sector is believed only if it accounts for the exact length, as 1440 sectors of 512
    // bytes do for 737280.
    bool NewBPBValid = valid && bpb.Sectors * bpb.BytesPerSector == NewDataLength;
    if (!valid) bpb.BytesPerSector = 512;

    if (!NewBPBValid) {
      if (kind.msa) {
        bpb.SectorsPerTrack = msa.SectorsPerTrack;
        bpb.Sides = msa.Sides;
        // LastTrack counts from 0: 9 sectors, 2 sides and last track 79 give 9 * 2 * 80 = 1440.
        bpb.Sectors = msa.SectorsPerTrack * msa.Sides * (msa.LastTrack + 1);
      } else if (!floppy_guess_geometry(NewDataLength, &bpb) &&
                 side_file_state != SIDE_FILE_PRESENT) {
        return fail(f, FIMAGE_WRONGFORMAT);
      }
    }
    // The caller gets the detected geometry, before a side file replaces it.
    if (pDetectBPB) *pDetectBPB = bpb;
    if (side_file_state == SIDE_FILE_PRESENT) bpb = side_file;

    RemoveDisk(false);
    fseek(f, data_start, SEEK_SET);
    ImageHandle = f;
    BytesPerSector = short(bpb.BytesPerSector);
    SectorsPerTrack = short(bpb.SectorsPerTrack);
    Sides = short(bpb.Sides);
    // For example 1440 / 9 / 2 = 80 tracks; a remainder is dropped.
    TracksPerSide = short((bpb.Sectors / bpb.SectorsPerTrack) / bpb.Sides);
    IsDIM = kind.dim;
    MSATempFile = NewMSATemp;
    BPBValid = NewBPBValid;
    DataLength = NewDataLength;
  }

  SF314[drive].Engine = DRIVE_ENGINE_SECTOR;
  SF314[drive].ImageType = kind.msa ? DRIVE_IMAGE_MSA : DRIVE_IMAGE_RAW;
  return FinishInsert(kind.stw, NewReadOnly, NewZipTemp, CompressedDiskName, OriginalFile);
}

// The common end of every insertion.
int TFloppyImage::FinishInsert(bool stw, bool read_only, const EasyStr &zip_temp,
                                const EasyStr &member, const EasyStr &path) {
  ReadOnly = read_only;
  ZipTempFile = zip_temp;
  DiskInZip = member;
  ImageFile = path;
  IsSTW = stw;
  WrittenTo = false;
  floppy_mediach[Drive()] = 30;
  // The count is only raised, so a longer input pause already running is kept.
  if (disable_input_vbl_count < 30) disable_input_vbl_count = 30;
  return FIMAGE_OK;
}

EasyStr floppy_new_temp_file(const char *prefix) {
  char path[2000];
  if (GetTempFileName(WriteDir.c_str(), prefix, 0, path) == 0) return "";
  return path;
}

void floppy_remove_leftover_temp_files(const char *folder) {
  static const char *const prefixes[] = {"MSA", "ZIP", "FMT", "CRA"};
  for (const char *prefix : prefixes) {
    // Names are gathered first and deleted after the search is closed, so the folder does not
    // change while it is being read.
    EasyStringList found;
    DirSearch ds;
    if (ds.Find(EasyStr(folder) + "/" + prefix + "*.TMP")) {
      do {
        const char *name = ds.LongName.c_str();
        // The wildcard alone would also match other files that merely begin with the prefix.
        if (IsTempFileName(name, prefix) && !(ds.Attrib & FILE_ATTRIBUTE_DIRECTORY))
          found.Add(name);
      } while (ds.Next());
    }
    ds.Close();
    for (int i = 0; i < found.count; i++)
      DeleteFile((EasyStr(folder) + "/" + found[i].String).c_str());
  }
}
