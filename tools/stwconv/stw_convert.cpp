/*
 * Builds MFM tracks from a raw sector image and reads sectors back out of them. Going in,
 * stw_from_raw settles the geometry, stw_standard_track lays out each track through
 * MfmTrackWriter, and the words are copied into the loaded track. Coming back, stw_find_sectors
 * lists what a track holds and stw_to_raw keeps the sectors that pass their checks. Writer and
 * reader both restart the CRC after the sync marks, so their sums agree.
 */
#include "tools/stwconv/stw_convert.h"

#include "storage/geometry.h"

namespace {

constexpr int RAW_STW_WORDS = STW_DEFAULT_WORDS;
// The controller's window for the data mark, in bytes after the ID field.
constexpr int DATA_MARK_FIRST = 28, DATA_MARK_LAST = 42;

int length_code(int bytes) { return bytes == 128 ? 0 : bytes == 256 ? 1 : bytes == 1024 ? 3 : 2; }

// Decodes the words of a loaded track one after another.
struct TrackReader {
  const TImageSTW &image;
  TWD1772MFM mfm;
  int at;
  TrackReader(const TImageSTW &i, int start) : image(i), at(start) {}
  bool More() const { return at < image.Words; }
  uint8_t Next() {
    mfm.encoded = image.GetMfmData(at++);
    mfm.Decode();
    return mfm.data;
  }
};

// After an ID field: the data mark in its window, then the data and the CRC.
void read_data_field(TrackReader &r, StwSector &s) {
  TWD1772Crc crc;
  crc.Reset();
  // The mark counts only inside the window. Tracks from stw_standard_track have 22 + 12 gap bytes
  // and then the sync marks after the ID field; with three of those the data mark is byte 38,
  // between 28 and 42.
  for (int k = 1; k <= DATA_MARK_LAST && r.More(); k++) {
    uint8_t b = r.Next();
    crc.Add(b);
    if (k < DATA_MARK_FIRST) continue;
    if (r.mfm.SyncA1()) {
      crc.Reset();
    } else if (b >= 0xF8 && b <= 0xFB) {
      s.deleted = b <= 0xF9;
      const int bytes = s.id.nBytes();
      if (r.at + bytes + 2 > r.image.Words) return;
      for (int i = 0; i < bytes; i++) {
        s.data.push_back(r.Next());
        crc.Add(s.data.back());
      }
      uint8_t high = r.Next(), low = r.Next();
      s.found_data = true;
      s.data_crc_right = high == uint8_t(crc.crc >> 8) && low == uint8_t(crc.crc);
      return;
    }
  }
}

}  // namespace

// One encoder serves the whole track, because an MFM clock bit depends on the data bit before it,
// also across bytes.
void MfmTrackWriter::Put(uint8_t b, int mode) {
  mfm.data = b;
  mfm.Encode(mode);
  words.push_back(mfm.encoded);
}

void MfmTrackWriter::Byte(uint8_t b, int count) {
  for (int i = 0; i < count; i++) {
    crc.Add(b);
    Put(b, MFM_NORMAL);
  }
}

// The marks stay out of the sum, which starts after the last one; that also discards whatever the
// gap bytes added.
void MfmTrackWriter::Sync(int count) {
  for (int i = 0; i < count; i++) Put(0xA1, MFM_SYNC);
  crc.Reset();
}

void MfmTrackWriter::Crc(bool right) {
  const uint16_t c = right ? crc.crc : uint16_t(crc.crc ^ 0x0101);
  Put(uint8_t(c >> 8), MFM_NORMAL);
  Put(uint8_t(c), MFM_NORMAL);
}

void MfmTrackWriter::IdField(int track, int side, int sector, int length, bool right_crc) {
  Sync();
  for (int b : {0xFE, track, side, sector, length}) Byte(uint8_t(b));
  Crc(right_crc);
}

void MfmTrackWriter::DataField(const uint8_t *data, int bytes, uint8_t mark, bool right_crc) {
  Sync();
  Byte(mark);
  for (int i = 0; i < bytes; i++) Byte(data[i]);
  Crc(right_crc);
}

void MfmTrackWriter::FillTo(int total_words, uint8_t b) {
  while (int(words.size()) < total_words) Byte(b);
}

// With three sync marks a field, each sector costs 102 words beyond its data with ordinary gaps
// (12 + 10 + 22 + 12 + 6 + 40) and 54 with short ones. Nine sectors of 512 need 60 + 9 * 614 =
// 5586 words; eleven need 10 + 11 * 566 = 6236 with short gaps. If neither layout fits, out is
// left untouched.
bool stw_standard_track(int track, int side, const uint8_t *sectors, int count,
                        int bytes_per_sector, int words, std::vector<uint16_t> &out) {
  // An ordinary format's gaps, or the short ones of 11-sector formats.
  const bool roomy = 60 + count * (102 + bytes_per_sector) <= words;
  if (!roomy && 10 + count * (54 + bytes_per_sector) > words) return false;
  MfmTrackWriter w;
  w.Byte(0x4E, roomy ? 60 : 10);
  for (int i = 0; i < count; i++) {
    w.Byte(0x00, roomy ? 12 : 3);
    w.IdField(track, side, i + 1, length_code(bytes_per_sector));
    w.Byte(0x4E, 22);
    w.Byte(0x00, 12);
    w.DataField(sectors + size_t(i) * size_t(bytes_per_sector), bytes_per_sector);
    w.Byte(0x4E, roomy ? 40 : 1);
  }
  w.FillTo(words);
  out.swap(w.words);
  return true;
}

// Sectors with a wrong CRC, without data or with a repeated number are listed too, so the caller
// must choose. A track that cannot be loaded gives an empty list.
std::vector<StwSector> stw_find_sectors(TImageSTW &image, int side, int track) {
  std::vector<StwSector> found;
  // The track loaded for the controller stays loaded.
  uint8_t *was = image.TrackData;
  if (!image.LoadTrack(side, track)) {
    image.TrackData = was;
    return found;
  }
  TrackReader r(image, 0);
  int syncs = 0;
  while (r.More()) {
    uint8_t b = r.Next();
    if (r.mfm.Sync()) {
      syncs++;
      continue;
    }
    if (syncs == 3 && b > 0xFB && r.at + 6 <= image.Words) {
      StwSector s;
      TWD1772Crc crc;
      crc.Reset();
      crc.Add(b);
      uint8_t id[6];
      for (int i = 0; i < 6; i++) {
        id[i] = r.Next();
        if (i < 4) crc.Add(id[i]);
      }
      s.id = TWD1772IDField{id[0], id[1], id[2], id[3], {id[4], id[5]}};
      s.id_crc_right = crc.Check(s.id);
      // A second reader looks for the data. If it succeeds, the scan skips the field, so data
      // bytes are not searched for IDs; otherwise the scan goes on right after this ID and can
      // meet the next one.
      TrackReader data(image, r.at);
      read_data_field(data, s);
      if (s.found_data) r.at = data.at;
      found.push_back(s);
    }
    syncs = 0;
  }
  image.TrackData = was;
  return found;
}

bool stw_from_raw(const std::vector<uint8_t> &raw, TImageSTW &out, std::string &error) {
  const int32_t length = int32_t(raw.size());
  if (length < 512) return error = "the image is shorter than one sector", false;
  BPBINFO g = floppy_boot_sector_geometry(raw.data());
  const bool plausible = floppy_geometry_plausible(g);
  if (!plausible) g.BytesPerSector = 512;
  // The boot sector's figures count only if they give the exact file length; otherwise a geometry
  // is guessed from the length.
  if (!(plausible && g.Sectors * g.BytesPerSector == length) &&
      !floppy_guess_geometry(length, &g))
    return error = "the geometry of the image cannot be found", false;
  const int tracks = g.Sectors / g.SectorsPerTrack / g.Sides;
  if (tracks < 1 || tracks > STW_MAX_TRACKS)
    return error = "the image has " + std::to_string(tracks) + " tracks", false;
  if (!out.New(g.Sides, tracks, RAW_STW_WORDS)) return error = "not enough memory", false;
  const size_t track_bytes = size_t(g.SectorsPerTrack) * size_t(g.BytesPerSector);
  std::vector<uint16_t> words;
  for (int t = 0; t < tracks; t++) {
    for (int s = 0; s < g.Sides; s++) {
      // The sides of a track follow each other: with 9 sectors of 512 on 2 sides, track 3 side 1
      // begins at (3 * 2 + 1) * 4608 = 32256.
      const uint8_t *sectors = raw.data() + (size_t(t) * size_t(g.Sides) + size_t(s)) * track_bytes;
      if (!stw_standard_track(t, s, sectors, g.SectorsPerTrack, g.BytesPerSector, RAW_STW_WORDS,
                              words))
        return error = std::to_string(g.SectorsPerTrack) + " sectors of " +
                       std::to_string(g.BytesPerSector) + " bytes do not fit on a track",
               false;
      out.LoadTrack(s, t);
      for (int i = 0; i < RAW_STW_WORDS; i++) out.SetMfmData(i, words[size_t(i)]);
    }
  }
  return true;
}

// The geometry comes from what is found: the highest sector number on track 0 side 0, the size of
// its sector 1, and the last track with sectors on side 0. Empty tracks before that one stay in
// the image as zeros, and their sectors count as damaged.
bool stw_to_raw(TImageSTW &image, std::vector<uint8_t> &raw, int &damaged,
                std::string &error) {
  damaged = 0;
  std::vector<StwSector> first = stw_find_sectors(image, 0, 0);
  int spt = 0, bytes = 512;
  for (const StwSector &s : first) {
    if (!s.found_data || s.id.num > 26) continue;
    if (s.id.num > spt) spt = s.id.num;
    if (s.id.num == 1) bytes = s.id.nBytes();
  }
  if (spt == 0) return error = "track 0 holds no sectors", false;
  const int sides = image.Sides == 2 && !stw_find_sectors(image, 1, 0).empty() ? 2 : 1;
  int tracks = 1;
  for (int t = 1; t < image.Tracks; t++)
    if (!stw_find_sectors(image, 0, t).empty()) tracks = t + 1;

  raw.assign(size_t(tracks) * size_t(sides) * size_t(spt) * size_t(bytes), 0);
  for (int t = 0; t < tracks; t++) {
    for (int s = 0; s < sides; s++) {
      std::vector<StwSector> sectors = stw_find_sectors(image, s, t);
      for (int n = 1; n <= spt; n++) {
        // The first copy with both CRCs right and the expected size wins. Without one, the zeros
        // from assign stay and the sector is counted, yet the result is still true.
        const StwSector *good = nullptr;
        for (const StwSector &sec : sectors)
          if (sec.id.num == n && sec.id_crc_right && sec.found_data && sec.data_crc_right &&
              int(sec.data.size()) == bytes && !good)
            good = &sec;
        if (good == nullptr) {
          damaged++;
          continue;
        }
        std::copy(good->data.begin(), good->data.end(),
                  raw.begin() + long(((size_t(t) * size_t(sides) + size_t(s)) * size_t(spt) +
                                      size_t(n - 1)) * size_t(bytes)));
      }
    }
  }
  return true;
}
