// Dfree of a host drive from the host file system's figures, as ST programs use them:
// bytes worked out as clusters x sectors x 512 in 32 bits.
#include <gtest/gtest.h>

#include <cstdint>

#include "storage/gemdos_internal.h"

namespace {

// Feeds host block sizes and counts to vemrdos_dfree_figures and checks the clusters it reports,
// both against exact values and against the limits that keep a 32-bit byte sum from wrapping.
TEST(GemdosDfree, FiguresMultiplyWithin32BitsAndFreeIsNeverAboveTotal) {
  // Free space is capped near 128068 sectors, rounded down to clusters: 128068 / 8 gives 16008,
  // 128068 / 2048 gives 62. The total stops below 2^31 bytes: 524287 clusters of 4096 fit, 524288
  // do not. A zero block size yields fixed figures.
  struct Case {
    const char *disk;
    uint64_t block_size, blocks, available;
    uint32_t free_clusters, total_clusters, sectors_per_cluster;
  } cases[] = {
      {"270 GB, 4 KB blocks", 4096, 66053021, 17285116, 16008, 524287, 8},
      {"40 MB, half free", 4096, 10000, 5000, 5000, 10000, 8},
      {"free just under the cap", 4096, 100000, 16008, 16008, 100000, 8},
      {"free at the cap", 4096, 100000, 16009, 16008, 100000, 8},
      {"total just fits", 4096, 524287, 0, 0, 524287, 8},
      {"total one cluster over", 4096, 524288, 0, 0, 524287, 8},
      {"1 GB of 512-byte blocks", 512, 2097152, 2097152, 128068, 2097152, 1},
      {"1 TB of 1 MB blocks", 1 << 20, 1000000, 1000000, 62, 2047, 2048},
      {"no figures from the host", 0, 0, 0, 64034, 100000, 2},
  };
  for (const Case &c : cases) {
    vemrdos_dfree_info d = vemrdos_dfree_figures(c.block_size, c.blocks, c.available);
    EXPECT_EQ(d.free_clusters, c.free_clusters) << c.disk;
    EXPECT_EQ(d.total_clusters, c.total_clusters) << c.disk;
    EXPECT_EQ(d.bytes_per_sector, 512u) << c.disk;
    EXPECT_EQ(d.sectors_per_cluster, c.sectors_per_cluster) << c.disk;
    // Multiplying in 64 bits keeps an oversized total visible instead of letting it wrap below the
    // limit.
    uint64_t total_bytes = uint64_t(d.total_clusters) * d.sectors_per_cluster * d.bytes_per_sector;
    EXPECT_LE(total_bytes, uint64_t(INT32_MAX)) << c.disk;
    EXPECT_LE(d.free_clusters, d.total_clusters) << c.disk;
  }
}

}  // namespace
