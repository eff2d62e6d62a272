// mkprg: makes a GEMDOS program file from one ST program linked at two bases.
// The longs that differ by exactly the distance of the bases are the ones the
// loader must relocate; everything else must be equal in both images.
//   mkprg IMAGE_AT_0 IMAGE_AT_DELTA DELTA SYMBOLS OUT.PRG
// SYMBOLS is the nm listing of the first link, giving _end, the end of the bss.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fprintf(stderr, "mkprg: cannot read %s\n", path);
    exit(1);
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t be32(const std::vector<uint8_t> &b, size_t i) {
  return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t symbol(const char *nm_path, const std::string &name) {
  std::ifstream in(nm_path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string value, type, sym;
    if (fields >> value >> type >> sym && sym == name) return uint32_t(strtoul(value.c_str(), nullptr, 16));
  }
  fprintf(stderr, "mkprg: no symbol %s in %s\n", name.c_str(), nm_path);
  exit(1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: mkprg IMAGE_AT_0 IMAGE_AT_DELTA DELTA SYMBOLS OUT.PRG\n");
    return 2;
  }
  std::vector<uint8_t> a = read_file(argv[1]), b = read_file(argv[2]);
  uint32_t delta = uint32_t(strtoul(argv[3], nullptr, 0));
  if (a.size() != b.size()) {
    fprintf(stderr, "mkprg: the two images differ in size\n");
    return 1;
  }
  if (a.size() & 1) a.push_back(0), b.push_back(0);
  std::vector<size_t> relocs;
  std::vector<bool> covered(a.size(), false);
  for (size_t i = 0; i + 4 <= a.size(); i += 2) {
    if (be32(b, i) - be32(a, i) != delta) continue;
    relocs.push_back(i);
    for (size_t k = 0; k < 4; k++) covered[i + k] = true;
    i += 2;
  }
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] != b[i] && !covered[i]) {
      fprintf(stderr, "mkprg: byte %zu changes with the base but is not a relocated long\n", i);
      return 1;
    }
  }
  uint32_t text = uint32_t(a.size());
  uint32_t end = symbol(argv[4], "_end");
  uint32_t bss = end > text ? end - text : 0;
  std::vector<uint8_t> out;
  out.push_back(0x60);
  out.push_back(0x1A);
  for (uint32_t v : {text, 0u, bss, 0u, 0u, 0u}) put32(out, v);
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), a.begin(), a.end());
  if (relocs.empty()) {
    put32(out, 0);
  } else {
    put32(out, uint32_t(relocs[0]));
    for (size_t k = 1; k < relocs.size(); k++) {
      size_t gap = relocs[k] - relocs[k - 1];
      for (; gap > 254; gap -= 254) out.push_back(1);
      out.push_back(uint8_t(gap));
    }
    out.push_back(0);
  }
  std::ofstream o(argv[5], std::ios::binary);
  o.write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
  if (!o) {
    fprintf(stderr, "mkprg: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
