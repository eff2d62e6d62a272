// stwconv: converts a raw sector image (".st") into an STW image of standard MFM tracks, or
// an STW image back into a raw image; the direction follows the input's extension.
//   stwconv disk.st disk.stw
//   stwconv disk.stw disk.st
// The output file must not exist yet, and its name must end as the direction asks: ".stw"
// for an STW image, ".st" for a raw one (insertion takes an image's kind from its name).
// Exit status: 0 converted, 1 failed, 2 converted with sectors missing or damaged (written
// as zeros).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>
#include <vector>

#include "support/paths.h"
#include "support/portable.h"
#include "support/replace_file.h"
#include "tools/stwconv/stw_convert.h"

namespace {

int fail(const std::string &text) {
  fprintf(stderr, "stwconv: %s\n", text.c_str());
  return 1;
}

bool is_stw(const char *path) { return strcasecmp(file_name_extension(path), "STW") == 0; }
bool is_raw(const char *path) { return strcasecmp(file_name_extension(path), "ST") == 0; }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: stwconv IMAGE.st IMAGE.stw   (raw image to STW)\n"
                    "       stwconv IMAGE.stw IMAGE.st   (STW to raw image)\n");
    return 1;
  }
  const char *in = argv[1], *out = argv[2];
  if (!is_stw(in) && !is_stw(out))
    return fail(std::string(out) + ": a raw image converts into an STW image, whose name ends in .stw");
  if (is_stw(in) && !is_raw(out))
    return fail(std::string(out) + ": an STW image converts into a raw image, whose name ends in .st");
  if (GetFileAttributes(out) >= 0) return fail(std::string(out) + " exists already");
  std::string error;

  if (!is_stw(in)) {
    std::ifstream f(in, std::ios::binary);
    if (!f) return fail(std::string("cannot open ") + in);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    TImageSTW stw;
    if (!stw_from_raw(raw, stw, error)) return fail(std::string(in) + ": " + error);
    if (!stw.SaveAs(out)) return fail(stw.Error.c_str());
    printf("%s: %d tracks, %d sides -> %s\n", in, stw.Tracks, stw.Sides, out);
    return 0;
  }

  TImageSTW stw;
  if (!stw.Open(in, true)) return fail(stw.Error.c_str());
  std::vector<uint8_t> raw;
  int damaged = 0;
  if (!stw_to_raw(stw, raw, damaged, error)) return fail(std::string(in) + ": " + error);
  TReplaceFile file;
  if (!(file.Open(out) && file.Write(raw.data(), raw.size()) && file.Commit()))
    return fail(std::string("cannot write ") + out);
  printf("%s -> %s: %zu bytes\n", in, out, raw.size());
  if (damaged) {
    fprintf(stderr, "stwconv: %d sectors missing or damaged, written as zeros\n", damaged);
    return 2;
  }
  return 0;
}
