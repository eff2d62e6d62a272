// A little FAT12 for the boot tests: puts a folder with one file on a blank image, and finds
// a file of the root folder again, reading the geometry from the image's boot sector.
#ifndef VEMRA_TESTS_STORAGE_FAT12_H
#define VEMRA_TESTS_STORAGE_FAT12_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Fat12 {
  std::vector<uint8_t> &img;
  int per_cluster, reserved, fats, fat_sectors, root_entries;
  explicit Fat12(std::vector<uint8_t> &image) : img(image) {
    per_cluster = img[13];
    reserved = img[14] | img[15] << 8;
    fats = img[16];
    root_entries = img[17] | img[18] << 8;
    fat_sectors = img[22] | img[23] << 8;
  }
  size_t root() const { return size_t(reserved + fats * fat_sectors) * 512; }
  size_t cluster(int n) const {
    return root() + size_t(root_entries) * 32 + size_t(n - 2) * size_t(per_cluster) * 512;
  }
  int get(int n) const {
    const uint8_t *fat = &img[size_t(reserved) * 512];
    int v = fat[n * 3 / 2] | fat[n * 3 / 2 + 1] << 8;
    return (n & 1) ? v >> 4 : v & 0xFFF;
  }
  void set(int n, int v) {
    for (int f = 0; f < fats; f++) {
      uint8_t *fat = &img[size_t(reserved + f * fat_sectors) * 512];
      uint8_t *p = fat + n * 3 / 2;
      if (n & 1) {
        p[0] = uint8_t((p[0] & 0x0F) | (v << 4 & 0xF0));
        p[1] = uint8_t(v >> 4);
      } else {
        p[0] = uint8_t(v);
        p[1] = uint8_t((p[1] & 0xF0) | (v >> 8 & 0x0F));
      }
    }
  }
  static void entry(uint8_t *e, const char name83[12], uint8_t attr, int first, uint32_t size) {
    memset(e, 0, 32);
    memcpy(e, name83, 11);
    e[11] = attr;
    e[25] = 0x21;  // a date in 1996
    e[26] = uint8_t(first), e[27] = uint8_t(first >> 8);
    for (int i = 0; i < 4; i++) e[28 + i] = uint8_t(size >> (8 * i));
  }
  // On an empty disk: the folder at cluster 2, the file's clusters from 3 on.
  void add_file_in_folder(const char folder[12], const char name[12], const std::vector<uint8_t> &data) {
    entry(&img[root()], folder, 0x10, 2, 0);
    set(2, 0xFFF);
    uint8_t *dir = &img[cluster(2)];
    entry(dir, ".          ", 0x10, 2, 0);
    entry(dir + 32, "..         ", 0x10, 0, 0);
    entry(dir + 64, name, 0, 3, uint32_t(data.size()));
    const size_t bytes = size_t(per_cluster) * 512;
    int n = 3;
    for (size_t done = 0; done < data.size(); done += bytes, n++) {
      memcpy(&img[cluster(n)], data.data() + done, std::min(bytes, data.size() - done));
      set(n, done + bytes >= data.size() ? 0xFFF : n + 1);
    }
  }
  // The contents of a root-folder file, or false when there is none.
  bool read_root_file(const char name[12], std::vector<uint8_t> *out) const {
    for (int i = 0; i < root_entries; i++) {
      const uint8_t *e = &img[root() + size_t(i) * 32];
      if (memcmp(e, name, 11) != 0) continue;
      uint32_t size = uint32_t(e[28] | e[29] << 8 | e[30] << 16 | e[31] << 24);
      out->clear();
      for (int n = e[26] | e[27] << 8; n >= 2 && n < 0xFF8 && out->size() < size; n = get(n)) {
        size_t take = std::min(size_t(per_cluster) * 512, size - out->size());
        out->insert(out->end(), img.begin() + long(cluster(n)), img.begin() + long(cluster(n) + take));
      }
      return true;
    }
    return false;
  }
};

#endif
