// Screenshots: the picture of the host image as it is after a frame, without the on-screen
// display, saved as an uncompressed 24-bit BMP under a numbered name.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "storage/floppy_image.h"
#include "support/byteorder.h"
#include "support/portable.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd_cover.h"
#include "video/palette.h"

int DoSaveScreenShot = 0;
EasyStr ScreenShotFol;

namespace {

const char NO_DISK_BASE[] = "Vemra";  // numbered names then read "Vemra_00001.bmp" on

bool file_exists(const char *path) { return GetFileAttributes(path) != -1; }

// The base of a numbered name: the disk in drive A, cut at its first space unless the full
// name is wanted, with anything that would lead out of the folder taken out.
EasyStr screenshot_base(bool full_name) {
  EasyStr name = FloppyDrive[0].DiskName;
  if (name.Empty()) return NO_DISK_BASE;
  if (!full_name) {
    char *sp = strchr(name.text, ' ');
    if (sp) *sp = 0;
  }
  EasyStr clean;
  for (const char *p = name.text; *p; p++) {
    if (*p == '/' || *p == '\\') continue;
    if (p[0] == '.' && p[1] == '.') {
      p++;
      continue;
    }
    clean += *p;
  }
  if (clean.Empty()) return NO_DISK_BASE;
  return clean;
}

// One host pixel as blue, green, red.
void pixel_bgr(const uint8_t *p, uint8_t *out) {
  uint32_t v = 0;
  switch (BytesPerPixel) {
    case 1: {
      int32_t rgb = logpal[*p];
      v = rgb < 0 ? 0 : uint32_t(rgb);
      out[0] = uint8_t(v);
      out[1] = uint8_t(v >> 8);
      out[2] = uint8_t(v >> 16);
      return;
    }
    case 2:
      v = uint32_t(p[0] | (p[1] << 8));
      out[0] = uint8_t((v & 0x1F) * 8);
      if (rgb555) {
        out[1] = uint8_t(((v / 32) & 0x1F) * 8);
        out[2] = uint8_t((v / 128) & 0xF8);
      } else {
        out[1] = uint8_t(((v / 32) & 0x3F) * 4);
        out[2] = uint8_t((v / 256) & 0xF8);
      }
      return;
    case 3:
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      return;
    default:
      memcpy(&v, p, 4);
      v >>= rgb32_bluestart_bit;
      out[0] = uint8_t(v);
      out[1] = uint8_t(v >> 8);
      out[2] = uint8_t(v >> 16);
      return;
  }
}

}  // namespace

int VemraDisplay::SaveScreenShot() {
  EasyStr name = ScreenShotNextFile;
  ScreenShotNextFile = "";
  ScreenShotFailure = "";
  bool clipboard = ScreenShotFormat == 65520;
  if (name.Empty() && !clipboard) {
    int attr = GetFileAttributes(ScreenShotFol);
    if (attr == -1 || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
      ScreenShotFailure = EasyStr("the screenshot folder ") + ScreenShotFol +
                          (attr == -1 ? " does not exist" : " is not a folder");
      return 1;
    }
    EasyStr base = screenshot_base(ScreenShotUseFullName);
    bool numbered = true;
    if (ScreenShotUseFullName) {
      name = ScreenShotFol + "/" + base + ".bmp";
      if (!file_exists(name) && !ScreenShotAlwaysAddNum) numbered = false;
    }
    if (numbered) {
      name = "";
      for (int n = 1; n <= 99999; n++) {
        char num[8];
        snprintf(num, sizeof num, "%05d", n);
        EasyStr candidate = ScreenShotFol + "/" + base + "_" + num + ".bmp";
        if (!file_exists(candidate)) {
          name = candidate;
          break;
        }
      }
      if (name.Empty()) {
        ScreenShotFailure = EasyStr("every number up to 99999 is taken in ") + ScreenShotFol;
        return 1;
      }
    }
  }
  const char *no_picture = "there is no picture yet";
  if (Method != DISP_METHOD_X && Method != DISP_METHOD_XSHM) {
    ScreenShotFailure = no_picture;
    return 1;
  }
  if (clipboard) return 0;
  const uint8_t *data = ImageData();
  int w = draw_blit_source_rect.right, h = draw_blit_source_rect.bottom;
  if (w > SurfaceWidth) w = SurfaceWidth;
  if (h > SurfaceHeight) h = SurfaceHeight;
  if (data == nullptr || w <= 0 || h <= 0) {
    ScreenShotFailure = no_picture;
    return 1;
  }
  int line = ImageLineLength();
  uint32_t row = (uint32_t(w) * 3 + 3) & ~3u;

  std::vector<uint8_t> file;
  file.reserve(54 + size_t(row) * size_t(h));
  file.push_back('B');
  file.push_back('M');
  append_le32(file, 54 + row * uint32_t(h));
  append_le16(file, 0);
  append_le16(file, 0);
  append_le32(file, 54);
  append_le32(file, 40);
  append_le32(file, uint32_t(w));
  append_le32(file, uint32_t(h));
  append_le16(file, 1);
  append_le16(file, 24);
  for (int i = 0; i < 6; i++) append_le32(file, 0);
  for (int y = h - 1; y >= 0; y--) {
    // Where the display drew over the picture, the picture's row as it was.
    const uint8_t *src = osd_covered_row(data, line, y);
    if (src == nullptr) src = data + size_t(y) * size_t(line);
    size_t start = file.size();
    file.resize(start + row, 0);
    for (int x = 0; x < w; x++) pixel_bgr(src + x * BytesPerPixel, &file[start + 3 * size_t(x)]);
  }

  // A new file only: an existing one of the same name is never overwritten.
  FILE *f = fopen(name, "wbx");
  if (f == nullptr) {
    ScreenShotFailure = errno == EEXIST ? EasyStr("the file exists, and a screenshot never overwrites one")
                                        : EasyStr(strerror(errno));
    return 1;
  }
  bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
  int error = ok ? 0 : errno;
  if (fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // A half-written picture is no picture.
    DeleteFile(name);
    ScreenShotFailure = "it could not be written";
    if (error) ScreenShotFailure += EasyStr(": ") + strerror(error);
    return 1;
  }
  return 0;
}
