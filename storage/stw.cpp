/*
 * Holds a whole STW image in memory, in Block, byte for byte as in the file. Open checks and loads
 * it, LoadTrack points TrackData at one track, and GetMfmData and SetMfmData then work on that
 * track's words. Changes reach the disk only when Close writes the image back or SaveAs makes a
 * copy. Init empties the object and drops TrackData, so a track must be loaded again after any
 * call that goes through it.
 */
#include "storage/stw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/byteorder.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/replace_file.h"

TImageSTW ImageSTW[2];

namespace {

const uint8_t STW_MAGIC[4] = {'S', 'T', 'W', 0};

bool geometry_in_range(int version, int sides, int tracks, int words) {
  // Only the version's high byte must match, so 0x0100 to 0x01FF are accepted.
  return (version & 0xFF00) == 0x0100 && sides >= 1 && sides <= STW_MAX_SIDES && tracks >= 1 &&
         tracks <= STW_MAX_TRACKS && words >= 1 && words <= STW_MAX_WORDS;
}

size_t record_bytes(int words) { return STW_RECORD_HEAD_BYTES + 2 * size_t(words); }

}  // namespace

void TImageSTW::Init() {
  Version = STW_VERSION;
  Sides = STW_DEFAULT_SIDES;
  Tracks = STW_DEFAULT_TRACKS;
  Words = STW_DEFAULT_WORDS;
  Path = "";
  ReadOnly = false;
  TrackData = nullptr;
  // Swapping with an empty vector frees the memory, which clear() need not do.
  std::vector<uint8_t>().swap(Block);
}

// Records run by track, then side: with 2 sides, track 3 side 1 is record 7. Sides and Words must
// be set before this is called.
size_t TImageSTW::RecordOffset(int side, int track) const {
  return STW_HEADER_BYTES + (size_t(track) * Sides + size_t(side)) * record_bytes(Words);
}

bool TImageSTW::New(int sides, int tracks, int words) {
  // Refused before Init, so bad values leave the held image alone; they also have to fit the
  // narrower fields below.
  if (!geometry_in_range(STW_VERSION, sides, tracks, words)) return false;
  Init();
  Sides = uint8_t(sides);
  Tracks = uint8_t(tracks);
  Words = uint16_t(words);
  try {
    // The offset of the track just past the last one is the size of the whole image.
    Block.assign(RecordOffset(0, tracks), 0);
  } catch (const std::bad_alloc &) {
    Init();
    return false;
  }
  memcpy(Block.data(), STW_MAGIC, 4);
  put_be16(&Block[4], Version);
  Block[6] = Sides;
  Block[7] = Tracks;
  put_be16(&Block[8], Words);
  for (int t = 0; t < tracks; t++) {
    for (int s = 0; s < sides; s++) {
      uint8_t *r = &Block[RecordOffset(s, t)];
      memcpy(r, "TRK", 3);
      r[3] = uint8_t(s);
      r[4] = uint8_t(t);
    }
  }
  return true;
}

bool TImageSTW::Open(const char *path, bool read_only) {
  Close();
  Error = "";
  // Opening for update makes a file that cannot be written fail now, not when Close writes it
  // back.
  FILE *f = fopen(path, read_only ? "rb" : "r+b");
  if (f == nullptr) {
    Error = EasyStr("cannot open ") + path;
    return false;
  }
  char why[160];
  auto refuse = [&](const char *reason) {
    fclose(f);
    // Init leaves Error alone, but the message is set last and so describes this refusal.
    Init();
    Error = EasyStr(path) + ": " + reason;
    return false;
  };
  uint8_t h[STW_HEADER_BYTES];
  if (fread(h, 1, sizeof(h), f) != sizeof(h) || memcmp(h, STW_MAGIC, 4) != 0)
    return refuse("not an STW image");
  const int version = int(be16(h + 4)), sides = h[6], tracks = h[7], words = int(be16(h + 8));
  if (!geometry_in_range(version, sides, tracks, words)) {
    snprintf(why, sizeof(why), "header out of range (version 0x%04X, %d sides, %d tracks, "
             "%d words a track)", version, sides, tracks, words);
    return refuse(why);
  }
  if (!New(sides, tracks, words)) return refuse("not enough memory for the image");
  // New has set STW_VERSION; the file's own version is put back, and the read below replaces the
  // header in Block as well.
  Version = uint16_t(version);
  const long length = GetFileLength(f);
  if (length != long(Block.size())) {
    snprintf(why, sizeof(why), "the file is %ld bytes long, its header asks for %ld", length,
             long(Block.size()));
    return refuse(why);
  }
  if (fseek(f, 0, SEEK_SET) != 0 || fread(Block.data(), 1, Block.size(), f) != Block.size())
    return refuse("read error");
  fclose(f);
  for (int t = 0; t < tracks; t++) {
    for (int s = 0; s < sides; s++) {
      const uint8_t *r = &Block[RecordOffset(s, t)];
      // Each record names its own side and track, which must agree with its place in the file.
      if (memcmp(r, "TRK", 3) != 0 || r[3] != s || r[4] != t) {
        Init();
        snprintf(why, sizeof(why), ": the record of track %d, side %d is damaged", t, s);
        Error = EasyStr(path) + why;
        return false;
      }
    }
  }
  Path = path;
  ReadOnly = read_only;
  return true;
}

// The contents go through TReplaceFile, so a failed write leaves an existing file as it was.
bool TImageSTW::WriteFile(const char *path, bool replace) {
  if (!replace && GetFileAttributes(path) >= 0) {
    Error = EasyStr(path) + " exists already";
    return false;
  }
  TReplaceFile out;
  if (out.Open(path) && out.Write(Block.data(), Block.size()) && out.Commit()) return true;
  Error = EasyStr("cannot write ") + path;
  return false;
}

bool TImageSTW::Close(bool write_back) {
  bool ok = true;
  // An image made by New has no Path and is not written back. The image is dropped below even if
  // writing fails, with the reason left in Error.
  if (Held() && Path.NotEmpty() && !ReadOnly && write_back) {
    ok = WriteFile(Path.c_str(), true);
    if (!ok) Error += ": the file was kept as it was, the changes since insertion are lost";
  }
  Init();
  return ok;
}

// Never overwrites a file, and leaves Path as it is, so Close still writes to the file that was
// opened.
bool TImageSTW::SaveAs(const char *path) { return Held() && WriteFile(path, false); }

bool TImageSTW::Create(const char *path) {
  Close();
  if (!New(STW_DEFAULT_SIDES, STW_DEFAULT_TRACKS, STW_DEFAULT_WORDS)) {
    Error = "not enough memory for the image";
    return false;
  }
  for (int t = 0; t < Tracks; t++) {
    for (int s = 0; s < Sides; s++) {
      LoadTrack(s, t);
      for (int i = 0; i < Words; i++) SetMfmData(i, uint16_t(rand()));
    }
  }
  bool ok = SaveAs(path);
  Init();
  return ok;
}

bool TImageSTW::LoadTrack(int side, int track) {
  // Cleared first, so that after a refused side or track reads give 0 and writes are ignored
  // instead of reaching the previous track.
  TrackData = nullptr;
  if (!Held() || side < 0 || side >= Sides || track < 0 || track >= Tracks) return false;
  TrackData = &Block[RecordOffset(side, track) + STW_RECORD_HEAD_BYTES];
  return true;
}

uint16_t TImageSTW::GetMfmData(int index) const {
  if (TrackData == nullptr || index < 0 || index >= Words) return 0;
  return uint16_t(be16(TrackData + 2 * index));
}

void TImageSTW::SetMfmData(int index, uint16_t word) {
  if (TrackData == nullptr || index < 0 || index >= Words) return;
  put_be16(TrackData + 2 * index, word);
}

bool floppy_create_blank_stw(const char *path) {
  // A local object, so the images held in ImageSTW are not disturbed.
  TImageSTW image;
  return image.Create(path);
}
