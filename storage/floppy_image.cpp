// Insertion of a floppy image: recognising the format, opening and decoding it, and finding
// its geometry.
#include "storage/floppy_image.h"

#include <cstring>
#include <strings.h>

#include "machine/shell_services.h"
#include "input/input_frame.h"
#include "storage/boot_sector.h"
#include "storage/drive.h"
#include "storage/msa.h"
#include "storage/side_file.h"
#include "storage/stt.h"
#include "storage/zip.h"
#include "support/byteorder.h"
#include "support/dirsearch.h"
#include "support/paths.h"
#include "support/portable.h"

TFloppyImage FloppyDrive[2];
bool TFloppyImage::Removing = false;
uint8_t floppy_mediach[2] = {0, 0};
bool FloppyArchiveIsReadWrite = false;

namespace {

struct ImageKind {
  bool msa, stt, dim, stw;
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

// The boot sector's geometry is usable when its values are ones a floppy can have.
bool geometry_plausible(const BPBINFO &g) {
  return (g.BytesPerSector == 128 || g.BytesPerSector == 256 || g.BytesPerSector == 512 ||
          g.BytesPerSector == 1024) &&
         g.SectorsPerTrack >= 1 && g.SectorsPerTrack <= 26 && (g.Sides == 1 || g.Sides == 2);
}

// Finds sectors per track for an image of unknown layout: the first of 76 to 86 tracks and 8
// to 13 sectors that fills it exactly, dropping one sector at a time from the total.
bool guess_geometry(int32_t data_length, BPBINFO *g) {
  g->Sectors = data_length / g->BytesPerSector;
  g->Sides = g->Sectors > 1099 ? 2 : 1;
  g->SectorsPerTrack = 0;
  for (;;) {
    for (int tracks = 76; tracks <= 86 && !g->SectorsPerTrack; tracks++)
      for (int spt = 8; spt <= 13; spt++)
        if (tracks * spt * g->Sides == g->Sectors) {
          g->SectorsPerTrack = spt;
          break;
        }
    if (g->SectorsPerTrack || g->Sectors < 10) break;
    g->Sectors--;
  }
  return g->SectorsPerTrack != 0;
}

}  // namespace

TFloppyImage::TFloppyImage() { RemoveDisk(false); }

TFloppyImage::~TFloppyImage() { RemoveDisk(false); }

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
  if (ext_class == 2) {
    if (!enable_zip) return FIMAGE_WRONGFORMAT;
    if (zippy.first(File.c_str())) return FIMAGE_CORRUPTZIP;
    bool found = false;
    do {
      const char *member = zippy.filename_in_zip();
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
    kind = ImageKind(zippy.filename_in_zip());
    int index = zippy.current_file_offset;
    NewZipTemp = floppy_new_temp_file("ZIP");
    if (NewZipTemp.Empty() || zippy.extract_file(File.c_str(), index, NewZipTemp.c_str())) {
      zippy.close();
      delete_if_set(NewZipTemp);
      return FIMAGE_WRONGFORMAT;
    }
    File = NewZipTemp;
    NewReadOnly = !FloppyArchiveIsReadWrite;
  }

  // Every failure from here on deletes the temporary files made on the way.
  auto fail = [&](FILE *open_file, int code) {
    if (open_file) fclose(open_file);
    delete_if_set(NewZipTemp);
    delete_if_set(NewMSATemp);
    return code;
  };

  if (kind.stw) return fail(nullptr, FIMAGE_WRONGFORMAT);

  FILE *f = fopen(File.c_str(), (kind.msa || NewReadOnly) ? "rb" : "r+b");
  if (f == nullptr) return fail(nullptr, FIMAGE_CANTOPEN);
  if (GetFileLength(f) < 512) return fail(f, FIMAGE_WRONGFORMAT);

  MSAHeader msa{};
  if (kind.msa) {
    NewMSATemp = floppy_new_temp_file("MSA");
    FILE *raw = NewMSATemp.NotEmpty() ? fopen(NewMSATemp.c_str(), "w+b") : nullptr;
    if (raw == nullptr) return fail(f, FIMAGE_CANTOPEN);
    bool ok = msa_read_header(f, &msa) && msa_decode(f, msa, raw);
    fclose(raw);
    fclose(f);
    f = nullptr;
    if (!ok) return fail(nullptr, FIMAGE_WRONGFORMAT);
    f = fopen(NewMSATemp.c_str(), "r+b");
    if (f == nullptr) return fail(nullptr, FIMAGE_WRONGFORMAT);
  }

  int32_t NewDataLength = int32_t(GetFileLength(f));

  if (kind.stt) {
    int tracks = 0, sides = 0;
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
      NewDataLength -= FLOPPY_DIM_HEADER_BYTES;
    }
    BPBINFO side_file{};
    int side_file_state = side_file_read(side_file_path(OriginalFile, CompressedDiskName),
                                         &side_file);
    if (side_file_state == SIDE_FILE_BAD) return fail(f, FIMAGE_WRONGFORMAT);

    uint8_t boot[512] = {};
    if (fseek(f, data_start, SEEK_SET) != 0 || fread(boot, 1, sizeof(boot), f) != sizeof(boot))
      memset(boot, 0, sizeof(boot));
    BPBINFO bpb;
    bpb.BytesPerSector = kind.msa ? 512 : int32_t(le16(boot + BOOT_BYTES_PER_SECTOR));
    bpb.Sectors = int32_t(le16(boot + BOOT_SECTORS));
    bpb.SectorsPerTrack = int32_t(le16(boot + BOOT_SECTORS_PER_TRACK));
    bpb.Sides = int32_t(le16(boot + BOOT_SIDES));
    if (pFileBPB) *pFileBPB = bpb;
    bool valid = geometry_plausible(bpb);
    bool NewBPBValid = valid && bpb.Sectors * bpb.BytesPerSector == NewDataLength;
    if (!valid) bpb.BytesPerSector = 512;

    if (!NewBPBValid) {
      if (kind.msa) {
        bpb.SectorsPerTrack = msa.SectorsPerTrack;
        bpb.Sides = msa.Sides;
        bpb.Sectors = msa.SectorsPerTrack * msa.Sides * (msa.LastTrack + 1);
      } else if (!guess_geometry(NewDataLength, &bpb) && side_file_state != SIDE_FILE_PRESENT) {
        return fail(f, FIMAGE_WRONGFORMAT);
      }
    }
    if (pDetectBPB) *pDetectBPB = bpb;
    if (side_file_state == SIDE_FILE_PRESENT) bpb = side_file;

    RemoveDisk(false);
    fseek(f, data_start, SEEK_SET);
    ImageHandle = f;
    BytesPerSector = short(bpb.BytesPerSector);
    SectorsPerTrack = short(bpb.SectorsPerTrack);
    Sides = short(bpb.Sides);
    TracksPerSide = short((bpb.Sectors / bpb.SectorsPerTrack) / bpb.Sides);
    IsDIM = kind.dim;
    MSATempFile = NewMSATemp;
    BPBValid = NewBPBValid;
    DataLength = NewDataLength;
  }

  SF314[drive].Engine = DRIVE_ENGINE_SECTOR;
  SF314[drive].ImageType = kind.msa ? DRIVE_IMAGE_MSA : DRIVE_IMAGE_RAW;
  ReadOnly = NewReadOnly;
  ZipTempFile = NewZipTemp;
  DiskInZip = CompressedDiskName;
  ImageFile = OriginalFile;
  IsSTW = false;
  WrittenTo = false;
  floppy_mediach[drive] = 30;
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
    EasyStringList found;
    DirSearch ds;
    if (ds.Find(EasyStr(folder) + "/" + prefix + "*.TMP")) {
      do {
        const char *name = ds.LongName.c_str();
        if (IsTempFileName(name, prefix) && !(ds.Attrib & FILE_ATTRIBUTE_DIRECTORY))
          found.Add(name);
      } while (ds.Next());
    }
    ds.Close();
    for (int i = 0; i < found.count; i++)
      DeleteFile((EasyStr(folder) + "/" + found[i].String).c_str());
  }
}
