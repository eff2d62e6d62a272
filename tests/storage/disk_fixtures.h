// Small disk images and archives built in memory for the storage tests, and a scratch folder
// that serves as the write folder.
#ifndef VEMRA_TESTS_STORAGE_DISK_FIXTURES_H
#define VEMRA_TESTS_STORAGE_DISK_FIXTURES_H

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <vector>
#include <zip.h>

#include "machine/shell_services.h"

using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string &path, const Bytes &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

inline bool file_exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// A fresh folder, made the write folder while it lives, and removed with its contents.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char tmpl[] = "/tmp/vemra-storage-XXXXXX";
    path = mkdtemp(tmpl);
    WriteDir = path.c_str();
  }
  ~ScratchFolder() {
    nftw(path.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); },
         16, FTW_DEPTH | FTW_PHYS);
  }
  std::string operator/(const std::string &name) const { return path + "/" + name; }
  // Files in the folder whose names contain the text.
  int count(const std::string &text) const {
    int n = 0;
    if (DIR *d = opendir(path.c_str())) {
      while (dirent *e = readdir(d)) n += std::string(e->d_name).find(text) != std::string::npos;
      closedir(d);
    }
    return n;
  }
};

// A raw image of the given geometry: boot sector values at their offsets (all zero when
// boot is false) and every other sector filled with a byte that names its logical number.
inline Bytes raw_image(int sectors, int spt, int sides, bool boot = true, int bps = 512) {
  Bytes d(size_t(sectors) * size_t(bps));
  for (size_t i = size_t(bps); i < d.size(); i++) d[i] = uint8_t(i / size_t(bps) * 7 + 1);
  if (boot) {
    d[11] = uint8_t(bps), d[12] = uint8_t(bps >> 8);
    d[19] = uint8_t(sectors), d[20] = uint8_t(sectors >> 8);
    d[24] = uint8_t(spt), d[26] = uint8_t(sides);
  }
  return d;
}

inline void put16be(Bytes &d, unsigned v) {
  d.push_back(uint8_t(v >> 8));
  d.push_back(uint8_t(v));
}

// An MSA file of a raw image's tracks first..last: each record run-length coded when that
// is shorter (coding runs of four or more equal bytes, and every 0xE5), else stored raw.
inline Bytes msa_image(const Bytes &raw, int spt, int sides, int first, int last) {
  Bytes m;
  put16be(m, 0x0E0F);
  put16be(m, unsigned(spt));
  put16be(m, unsigned(sides - 1));
  put16be(m, unsigned(first));
  put16be(m, unsigned(last));
  const size_t track = size_t(spt) * 512;
  for (int t = first; t <= last; t++) {
    for (int s = 0; s < sides; s++) {
      const uint8_t *p = raw.data() + (size_t(t) * size_t(sides) + size_t(s)) * track;
      Bytes packed;
      for (size_t i = 0; i < track;) {
        size_t run = 1;
        while (i + run < track && p[i + run] == p[i] && run < 0xFFFF) run++;
        if (run >= 4 || p[i] == 0xE5) {
          packed.push_back(0xE5);
          packed.push_back(p[i]);
          put16be(packed, unsigned(run));
          i += run;
        } else {
          packed.push_back(p[i++]);
        }
      }
      if (packed.size() >= track) packed.assign(p, p + track);
      put16be(m, unsigned(packed.size()));
      m.insert(m.end(), packed.begin(), packed.end());
    }
  }
  return m;
}

// Writes past this many bytes fail while it lives, as on a full disk; the signal for it
// is ignored.
struct FileSizeLimit {
  rlimit old{};
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// An STT file: tracks of one side, each described by its sector headers and data lengths,
// and optionally a raw track.
struct SttSector {
  uint8_t track, side, sector, length_code;
  uint16_t data_length;
  uint8_t fill;
};

inline Bytes stt_image(const std::vector<std::vector<SttSector>> &tracks, int sides_field = 1,
                       int tracks_field = -1, const Bytes &raw_track0 = {}) {
  if (tracks_field < 0) tracks_field = int(tracks.size());
  Bytes f = {'V', 'E', 'M', 'R', 1, 0, 0, 0, 1, 0};
  f.push_back(uint8_t(tracks_field)), f.push_back(0);
  f.push_back(uint8_t(sides_field)), f.push_back(0);
  size_t table = f.size();
  f.resize(table + 6 * tracks.size());
  for (size_t t = 0; t < tracks.size(); t++) {
    size_t rec = f.size();
    for (int i = 0; i < 4; i++) f[table + 6 * t + size_t(i)] = uint8_t(rec >> (8 * i));
    const auto &secs = tracks[t];
    const bool raw = t == 0 && !raw_track0.empty();
    size_t data = 12 + 10 * secs.size(), raw_part = data;
    for (const SttSector &s : secs) raw_part += s.data_length;
    f.insert(f.end(), {'T', 'R', 'C', 'K', uint8_t(raw ? 3 : 1), 0, uint8_t(raw_part),
                       uint8_t(raw_part >> 8), 0, 0, uint8_t(secs.size()), 0});
    for (const SttSector &s : secs) {
      f.insert(f.end(), {s.track, s.side, s.sector, s.length_code, 0, 0, uint8_t(data),
                         uint8_t(data >> 8), uint8_t(s.data_length), uint8_t(s.data_length >> 8)});
      data += s.data_length;
    }
    for (const SttSector &s : secs) f.insert(f.end(), s.data_length, s.fill);
    if (raw) {
      size_t at = raw_part + 8;
      f.insert(f.end(), {0, 0, 0, 0, uint8_t(at), uint8_t(at >> 8), uint8_t(raw_track0.size()),
                         uint8_t(raw_track0.size() >> 8)});
      f.insert(f.end(), raw_track0.begin(), raw_track0.end());
    }
  }
  f.resize(std::max<size_t>(f.size(), 512), 0);
  return f;
}

struct ZipMember {
  std::string name;
  Bytes data;
  bool stored = false;  // no compression, so the data lies in the archive as it is
};

inline void write_zip(const std::string &path, const std::vector<ZipMember> &members) {
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  for (const ZipMember &m : members) {
    zipOpenNewFileInZip(zf, m.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                        m.stored ? 0 : Z_DEFLATED, m.stored ? 0 : Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zf, m.data.data(), unsigned(m.data.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

#endif
