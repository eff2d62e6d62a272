/*
 * Builds a whole floppy image in memory, boot sector and both FATs included, then writes it to a
 * newly created file, which is removed again if writing fails.
 */
#include "storage/blank_disk.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "storage/boot_sector.h"
#include "storage/side_file.h"
#include "support/byteorder.h"
#include "support/portable.h"

int floppy_create_blank_image(const char *path, int sectors, int sectors_per_track, int sides) {
  if (sectors <= 0) return 0;
  const bool big = sectors >= 2000;
  std::vector<uint8_t> image(size_t(sectors) * 512, 0);
  uint8_t *b = image.data();
  b[0] = 0xEB;
  b[1] = 0x30;
  for (int i = 0; i < 3; i++) b[8 + i] = uint8_t(rand());
  boot_sector_put_geometry(b, sectors, sectors_per_track, sides, big ? 5 : 3);
  put_le16(b + BOOT_RESERVED_SECTORS, 1);
  b[BOOT_FATS] = 2;
  b[BOOT_MEDIA] = 0xF9;
  b[510] = 0x97;
  b[511] = 0xC7;
  // The second table follows the first: 512 + 5 × 512 = 3072 with five-sector FATs, 512 + 3 × 512
  // = 2048 with three, so these offsets must change with the FAT size given to
  // boot_sector_put_geometry.
  for (size_t fat : {size_t(512), size_t(big ? 3072 : 2048)}) {
    if (fat + 3 > image.size()) break;
    b[fat] = 0xF0;
    b[fat + 1] = 0xFF;
    b[fat + 2] = 0xFF;
  }

  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return 0;
  bool ok = true;
  for (size_t done = 0; ok && done < image.size();) {
    ssize_t n = write(fd, b + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  // fsync and close stand before the && so that they run even after a failed write.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(path);
    return 0;
  }
  // Reached only on success, so refusing an existing image leaves its side file alone.
  DeleteFile(side_file_path(path, "").c_str());
  return 1;
}
