// Writing to inserted images, reformatted tracks and the write-back at ejection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "drive_fixture.h"
#include "sound/psg.h"
#include "storage/floppy_image.h"
#include "support/configstorefile.h"

namespace {

// Drives the write-back of a changed disk: a test inserts an image with SetDisk, alters it as the
// controller would, ejects it, then compares the host file byte by byte. Plain sector writes go
// into ImageHandle, while formatted tracks go into a separate format file that is merged at
// ejection. The helpers set the drive's bookkeeping fields by hand, because ejection relies on
// them to decide what to write and in which geometry.
class FloppyWriteBackTest : public DriveATest {
protected:
  void SetUp() override { psg_reg[PSGR_PORT_A] = 0x07; }
  // What the controller does for a write-sector command.
  void write_sector(int side, int track, int n, uint8_t fill) {
    // SeekSector returns true on failure; its last argument picks the format file instead of the
    // image.
    ASSERT_FALSE(A.SeekSector(side, track, n, false));
    Bytes data(size_t(A.BytesPerSector), fill);
    ASSERT_EQ(fwrite(data.data(), 1, data.size(), A.ImageHandle), data.size());
    A.WrittenTo = true;
  }
  // What the controller does for a write-track command laying down sectors 1 to n.
  void format_track(int side, int track, int sectors, uint8_t fill) {
    // A second OpenFormatFile on the same disk returns false, so only the first formatted track
    // opens it.
    if (!A.FormatHandle) {
      ASSERT_TRUE(A.OpenFormatFile());
    }
    for (int n = 1; n <= sectors; n++) {
      ASSERT_FALSE(A.SeekSector(side, track, n, true));
      // Adding n gives each sector of a track its own value, so a misplaced sector shows up.
      Bytes data(512, uint8_t(fill + n));
      ASSERT_EQ(fwrite(data.data(), 1, 512, A.FormatHandle), 512u);
    }
    A.TrackReformatted[side][track] = 1;
    // The largest count wins, so a later track with fewer sectors cannot shrink the new layout.
    A.FormatMostSectors = std::max(A.FormatMostSectors, int32_t(sectors));
    A.FormatLargestSector = 512;
    A.WrittenTo = true;
  }
  // Files beside the images that a write-back left behind.
  int leftovers() { return dir.count(".vemra-") + dir.count("MSA") + dir.count("FMT"); }
};

// Tracks are interleaved by side and sectors count from 1: side 1, track 40, sector 3 with 9
// sectors and 2 sides is sector (81 * 9 + 2) = 731, byte 374272.
size_t offset_of(int side, int track, int n, int spt, int sides) {
  return ((size_t(track) * size_t(sides) + size_t(side)) * size_t(spt) + size_t(n) - 1) * 512;
}

TEST_F(FloppyWriteBackTest, SectorWritesReachTheRawImageAndReadBack) {
  std::string path = put("disk.st", raw_image(1440, 9, 2));
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  write_sector(1, 40, 3, 0xAB);
  EXPECT_TRUE(A.RemoveDisk(false));
  Bytes img = read_file(path);
  EXPECT_EQ(img[offset_of(1, 40, 3, 9, 2)], 0xAB);
  // The following sector must still hold its old contents, which catches a write that runs too
  // far.
  EXPECT_EQ(img[offset_of(1, 40, 4, 9, 2)], raw_image(1440, 9, 2)[offset_of(1, 40, 4, 9, 2)]);

  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  ASSERT_FALSE(A.SeekSector(1, 40, 3, false));
  EXPECT_EQ(fgetc(A.ImageHandle), 0xAB);
}

TEST_F(FloppyWriteBackTest, MsaIsRewrittenUncompressedFromTrackZero) {
  Bytes raw = raw_image(1440, 9, 2);
  std::string path = put("disk.msa", msa_image(raw, 9, 2, 0, 79));
  Bytes original = read_file(path);

  // Ejecting an unchanged disk leaves the file alone.
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  EXPECT_TRUE(A.RemoveDisk(false));
  EXPECT_EQ(read_file(path), original);

  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  write_sector(0, 79, 9, 0x5C);
  EXPECT_TRUE(A.RemoveDisk(false));
  EXPECT_EQ(leftovers(), 0);

  Bytes m = read_file(path);
  // A 10-byte header, then one record per track and side: a 2-byte length and 4608 data bytes,
  // 737610 bytes in all.
  ASSERT_EQ(m.size(), 10 + 160 * (2 + 9 * 512u));
  EXPECT_EQ(m[2] << 8 | m[3], 9);
  // MSA stores the number of sides less one, so 1 means two sides.
  EXPECT_EQ(m[4] << 8 | m[5], 1);
  EXPECT_EQ(m[6] << 8 | m[7], 0);
  EXPECT_EQ(m[8] << 8 | m[9], 79);
  // A record length equal to the full track size marks the track as uncompressed.
  for (size_t rec = 10; rec < m.size(); rec += 2 + 9 * 512) ASSERT_EQ(m[rec] << 8 | m[rec + 1], 9 * 512);
  raw[offset_of(0, 79, 9, 9, 2)] = 0x5C;
  std::fill(raw.begin() + long(offset_of(0, 79, 9, 9, 2)),
            raw.begin() + long(offset_of(0, 79, 9, 9, 2)) + 512, 0x5C);

  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  // The temporary file holds the unpacked sectors, so it can be compared with the raw image
  // directly.
  EXPECT_EQ(read_file(A.MSATempFile.c_str()), raw);
}

TEST_F(FloppyWriteBackTest, ChangesToArchiveMembersAreDropped) {
  std::string path = dir / "disk.zip";
  write_zip(path, {{"disk.st", raw_image(1440, 9, 2)}});
  Bytes original = read_file(path);
  // This makes the zip insert as writable; the next test inserts one without setting it to get a
  // read-only disk.
  FloppyArchiveIsReadWrite = true;
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  EXPECT_FALSE(A.ReadOnly);
  write_sector(0, 0, 1, 0x11);
  EXPECT_TRUE(A.RemoveDisk(false));
  EXPECT_EQ(read_file(path), original);
  EXPECT_EQ(dir.count("ZIP"), 0);
}

TEST_F(FloppyWriteBackTest, FormatFileHoldsEveryPossibleSector) {
  std::string path = put("disk.st", raw_image(1440, 9, 2));
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  ASSERT_TRUE(A.OpenFormatFile());
  EXPECT_FALSE(A.OpenFormatFile()) << "only one format file";
  EXPECT_EQ(read_file(A.FormatTempFile.c_str()), Bytes(2 * 86 * 26 * 512, 0));
  // The format file has fixed slots of 26 sectors per side, 52 per track, giving 186 here; the
  // image uses its own 9 sectors per track, giving 67.
  EXPECT_EQ(A.GetLogicalSector(1, 3, 5, true), 3 * 52 + 26 + 4);
  EXPECT_EQ(A.GetLogicalSector(1, 3, 5, false), (1 + 3 * 2) * 9 + 4);
  // Track 85 and sector 26 are the last valid ones; one more of either fails.
  EXPECT_FALSE(A.SeekSector(1, 85, 26, true));
  EXPECT_TRUE(A.SeekSector(0, 86, 1, true));
  EXPECT_TRUE(A.SeekSector(0, 0, 27, true));
  std::string fmt = A.FormatTempFile.c_str();
  A.RemoveDisk(true);
  EXPECT_FALSE(file_exists(fmt));

  write_zip(dir / "ro.zip", {{"disk.st", raw_image(1440, 9, 2)}});
  ASSERT_EQ(A.SetDisk((dir / "ro.zip").c_str()), 0);
  EXPECT_FALSE(A.OpenFormatFile()) << "read-only disks are not reformatted";
}

TEST_F(FloppyWriteBackTest, WhollyReformattedDiskTakesTheNewGeometry) {
  std::string path = put("disk.st", raw_image(1440, 9, 2));
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  for (int t = 0; t < 80; t++)
    for (int s = 0; s < 2; s++) format_track(s, t, 10, uint8_t(t));
  EXPECT_TRUE(A.RemoveDisk(false));
  EXPECT_EQ(leftovers(), 0);

  Bytes img = read_file(path);
  ASSERT_EQ(img.size(), 80u * 10 * 2 * 512);
  EXPECT_EQ(img[offset_of(1, 79, 10, 10, 2)], uint8_t(79 + 10));
  // The new geometry is also kept in a file beside the image: 80 * 2 * 10 = 1600 sectors.
  EXPECT_EQ(GetCSFInt("BPB", "Sectors", 0, (path + ".vemrabpb").c_str()), 1600);
  EXPECT_EQ(GetCSFInt("BPB", "SectorsPerTrack", 0, (path + ".vemrabpb").c_str()), 10);

  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  EXPECT_EQ(A.SectorsPerTrack, 10);
  EXPECT_EQ(A.TracksPerSide, 80);
  EXPECT_EQ(A.Sides, 2);
}

// A raw image has one sector count for all tracks, so a single ten-sector track moves the others:
// side 1, track 6, sector 9 goes from sector 125 to 138.
TEST_F(FloppyWriteBackTest, OneReformattedTrackWidensEveryTrack) {
  Bytes raw = raw_image(1440, 9, 2);
  std::string path = put("disk.st", raw);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  format_track(0, 5, 10, 0x40);
  EXPECT_TRUE(A.RemoveDisk(false));

  Bytes img = read_file(path);
  ASSERT_EQ(img.size(), 80u * 10 * 2 * 512);
  EXPECT_EQ(img[offset_of(0, 5, 10, 10, 2)], 0x40 + 10);
  EXPECT_EQ(img[offset_of(0, 5, 1, 10, 2)], 0x40 + 1);
  // Other tracks keep their nine sectors and get a tenth of zeros.
  EXPECT_EQ(img[offset_of(1, 6, 9, 10, 2)], raw[offset_of(1, 6, 9, 9, 2)]);
  EXPECT_EQ(img[offset_of(1, 6, 10, 10, 2)], 0);
  // Byte 24 is the boot sector's own sectors-per-track value, which stays 9 although the file now
  // has ten.
  EXPECT_EQ(img[offset_of(0, 0, 1, 10, 2) + 24], 9) << "the boot sector is kept";
}

TEST_F(FloppyWriteBackTest, ReformattedDimKeepsItsHeaderAndMsaItsFormat) {
  Bytes dim(32, 0);
  dim[0] = dim[1] = 0x42;
  dim[5] = 0x77;
  Bytes raw = raw_image(1440, 9, 2);
  dim.insert(dim.end(), raw.begin(), raw.end());
  std::string path = put("disk.dim", dim);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  format_track(1, 2, 9, 0x20);
  EXPECT_TRUE(A.RemoveDisk(false));
  Bytes img = read_file(path);
  ASSERT_EQ(img.size(), 32 + raw.size());
  // The 32 header bytes must survive the rewrite, including the nonzero one at 5.
  EXPECT_EQ(Bytes(img.begin(), img.begin() + 32), Bytes(dim.begin(), dim.begin() + 32));
  EXPECT_EQ(img[32 + offset_of(1, 2, 3, 9, 2)], 0x23);

  std::string msa = put("disk.msa", msa_image(raw, 9, 2, 0, 79));
  ASSERT_EQ(A.SetDisk(msa.c_str()), 0);
  format_track(0, 7, 11, 0x60);
  EXPECT_TRUE(A.RemoveDisk(false));
  Bytes m = read_file(msa);
  EXPECT_EQ(m[2] << 8 | m[3], 11) << "the header takes the new geometry";
  ASSERT_EQ(A.SetDisk(msa.c_str()), 0);
  EXPECT_EQ(A.SectorsPerTrack, 11);
  EXPECT_EQ(read_file(A.MSATempFile.c_str())[offset_of(0, 7, 11, 11, 2)], 0x60 + 11);
}

TEST_F(FloppyWriteBackTest, InsertingAnotherDiskWritesTheOldOneBackFirst) {
  std::string first = put("first.st", raw_image(1440, 9, 2));
  std::string second = put("second.st", raw_image(720, 9, 1));
  ASSERT_EQ(A.SetDisk(first.c_str()), 0);
  format_track(0, 1, 10, 0);
  // There is no RemoveDisk before this, so SetDisk itself must write the first disk back.
  ASSERT_EQ(A.SetDisk(second.c_str()), 0);
  EXPECT_EQ(read_file(first).size(), 80u * 10 * 2 * 512);
}

TEST_F(FloppyWriteBackTest, FailedWriteBackKeepsTheOldImageAndIsReported) {
  std::string path = put("disk.st", raw_image(1440, 9, 2));
  Bytes original = read_file(path);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  format_track(0, 3, 10, 0x10);
  {
    // The limit is far below the 819200 bytes needed, so the write-back fails midway. The block
    // ends it before the larger MSA file is created below.
    FileSizeLimit limit(100000);
    EXPECT_FALSE(A.RemoveDisk(false));
  }
  EXPECT_EQ(read_file(path), original);
  EXPECT_FALSE(file_exists(path + ".vemrabpb"));
  EXPECT_EQ(leftovers(), 0);
  // The disk leaves the drive even when its changes could not be saved.
  EXPECT_TRUE(A.Empty());

  Bytes raw = raw_image(1440, 9, 2);
  std::string msa = put("disk.msa", msa_image(raw, 9, 2, 0, 79));
  Bytes msa_original = read_file(msa);
  ASSERT_EQ(A.SetDisk(msa.c_str()), 0);
  write_sector(0, 10, 1, 0x99);
  {
    FileSizeLimit limit(100000);
    EXPECT_FALSE(A.RemoveDisk(false));
  }
  EXPECT_EQ(read_file(msa), msa_original);
  EXPECT_EQ(leftovers(), 0);
}

// A write-back stopped on the way (the program killed) leaves its temporary file beside the
// image. The next write-back of that image removes it, and only it: a name that is not
// exactly one of ours for this image stays.
TEST_F(FloppyWriteBackTest, LeftoverTemporaryFilesOfTheImageGoWithItsNextWriteBack) {
  std::string path = put("disk.msa", msa_image(raw_image(1440, 9, 2), 9, 2, 0, 79));
  // Ours means the full image name, ".vemra-" and exactly six letters or digits; the others break
  // one of these rules.
  struct Left {
    const char *name;
    bool ours;
  } left[] = {
      {"disk.msa.vemra-Ab3xY9", true},  {"disk.msa.vemra-000000", true},
      {"disk.msa.vemra-Ab3xY", false},  {"disk.msa.vemra-Ab3xY90", false},
      {"disk.msa.vemra-Ab3_Y9", false}, {"disk.msa.vemra-Ab3xY9.bak", false},
      {"other.msa.vemra-Ab3xY9", false}, {"disk.ms.vemra-Ab3xY9", false},
  };
  for (const Left &l : left) put(l.name, Bytes(1000, 0x77));
  // "Folder" is six letters, so the name fits; only being a directory spares it.
  mkdir((dir / "disk.msa.vemra-Folder").c_str(), 0755);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  write_sector(0, 5, 1, 0x31);
  EXPECT_TRUE(A.RemoveDisk(false));
  for (const Left &l : left) EXPECT_EQ(file_exists(dir / l.name), !l.ours) << l.name;
  EXPECT_TRUE(file_exists(dir / "disk.msa.vemra-Folder"));
  EXPECT_EQ(read_file(dir / "disk.msa.vemra-Ab3xY"), Bytes(1000, 0x77));
}

}  // namespace
