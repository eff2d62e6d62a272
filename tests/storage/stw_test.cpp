// STW images: the checks on the file, the image in memory, blank images, insertion into a
// drive and the write-back at ejection; and the converter's tracks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "drive_fixture.h"
#include "storage/drive.h"
#include "storage/floppy_image.h"
#include "storage/stw.h"
#include "tools/stwconv/stw_convert.h"

namespace {

// An STW file of the geometry with every word set to its index.
Bytes stw_file(int sides, int tracks, int words) {
  // Ten header bytes come first: the tag, the version 0x0100, sides, tracks and the words per
  // track, high byte first. With 2 sides, 3 tracks and 100 words the file has 10 + 6 * (5 + 200) =
  // 1240 bytes, the good image of several tests below.
  Bytes f = {'S', 'T', 'W', 0, 0x01, 0x00, uint8_t(sides), uint8_t(tracks), uint8_t(words >> 8),
             uint8_t(words)};
  // Sides alternate within a track, so record t * sides + s belongs to track t, side s. With 2
  // sides and 100 words, track 1, side 1 is record 3, at 10 + 3 * 205.
  for (int t = 0; t < tracks; t++) {
    for (int s = 0; s < sides; s++) {
      f.insert(f.end(), {'T', 'R', 'K', uint8_t(s), uint8_t(t)});
      for (int i = 0; i < words; i++) put16be(f, unsigned(i));
    }
  }
  return f;
}

// A new file renamed over the old one changes the inode even when the contents are equal, so this
// tells a write-back from no write at all. Gives 0 when stat fails.
ino_t inode(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

using StwTest = DriveATest;

TEST_F(StwTest, HeaderLengthAndRecordsAreChecked) {
  const Bytes good = stw_file(2, 3, 100);
  struct Case {
    const char *what;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // changed
    long length_change;
    const char *reason;  // in the error, "" when the image is taken
  } cases[] = {
      {"a good image", {}, 0, ""},
      {"version 0x01FF", {{5, 0xFF}}, 0, ""},
      {"version 0x0200", {{4, 0x02}}, 0, "out of range"},
      {"3 sides", {{6, 3}}, 0, "out of range"},
      {"no sides", {{6, 0}}, 0, "out of range"},
      {"89 tracks", {{7, 89}}, 0, "out of range"},
      {"6801 words", {{8, 0x1A}, {9, 0x91}}, 0, "out of range"},
      {"no words", {{8, 0}, {9, 0}}, 0, "out of range"},
      {"no magic", {{2, 'X'}}, 0, "not an STW image"},
      {"a byte short", {}, -1, "bytes long"},
      {"a byte too long", {}, 1, "bytes long"},
      {"the header only", {}, 10 - long(good.size()), "bytes long"},
      {"a record's tag", {{10 + 3 * 205, 'X'}}, 0, "track 1, side 1"},
      {"a record's side byte", {{10 + 2 * 205 + 3, 1}}, 0, "track 1, side 0"},
      {"a record's track byte", {{10 + 5 * 205 + 4, 1}}, 0, "track 2, side 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes f = good;
    for (const auto &b : c.bytes) f[b.first] = b.second;
    // Each case spoils a fresh copy of the good image, bytes first and length second. The sum is
    // done in long because the change may be negative: 10 - 1240 leaves the ten header bytes
    // alone.
    f.resize(size_t(long(f.size()) + c.length_change), 0);
    const std::string path = put("x.stw", f);
    TImageSTW img;
    const bool taken = img.Open(path.c_str());
    EXPECT_EQ(taken, c.reason[0] == 0) << img.Error.c_str();
    if (taken) continue;
    EXPECT_NE(std::string(img.Error.c_str()).find(c.reason), std::string::npos)
        << img.Error.c_str();
    EXPECT_FALSE(img.Held());
    // Refused at insertion, with the drive left empty, and the file untouched.
    EXPECT_EQ(A.SetDisk(path.c_str()), FIMAGE_WRONGFORMAT);
    EXPECT_TRUE(A.Empty());
    EXPECT_EQ(SF314[0].Engine, DRIVE_ENGINE_SECTOR);
    EXPECT_EQ(read_file(path), f);
  }
}

TEST_F(StwTest, TracksAreRecordsOfTheBlock) {
  TImageSTW img;
  ASSERT_TRUE(img.Open(put("big.stw", stw_file(2, 82, 6250)).c_str()));
  // 10 + 2 * 82 * (5 + 2 * 6250) = 2050830, the header and 164 records.
  EXPECT_EQ(img.Block.size(), 2050830u);
  ASSERT_TRUE(img.LoadTrack(1, 81));
  // TrackData points past the five tag bytes, straight into the block, so words set through it
  // change the image itself. For the last record the 12500 bytes of words end where the block
  // ends.
  EXPECT_EQ(img.TrackData, img.Block.data() + img.Block.size() - 2 * 6250);
  EXPECT_EQ(img.GetMfmData(6249), 6249);
  EXPECT_EQ(img.GetMfmData(6250), 0) << "past the track's end";
  img.SetMfmData(6250, 0xFFFF);
  img.SetMfmData(-1, 0xFFFF);
  EXPECT_EQ(img.Block.back(), uint8_t(6249 & 0xFF)) << "nothing written past the end";
  img.SetMfmData(3, 0x4489);
  EXPECT_EQ(img.GetMfmData(3), 0x4489);
  EXPECT_FALSE(img.LoadTrack(2, 0));
  EXPECT_FALSE(img.LoadTrack(0, 82));
  // Word 3 was set to 0x4489 above, so a 0 here shows that the refused load also let go of the
  // track loaded before.
  EXPECT_EQ(img.GetMfmData(3), 0) << "no track loaded after a refused one";
}

TEST_F(StwTest, BlankImagesHaveTheDefaultGeometry) {
  // The image in A: is given a geometry unlike the default one, so that a blank image built in the
  // drive's own ImageSTW would show.
  const std::string a = put("a.stw", stw_file(1, 2, 50));
  ASSERT_EQ(A.SetDisk(a.c_str()), 0);
  const std::string blank = dir / "blank.stw";
  ASSERT_TRUE(floppy_create_blank_stw(blank.c_str()));
  EXPECT_EQ(read_file(blank).size(), 2102866u);
  // Drive A's image stays in place.
  EXPECT_EQ(ImageSTW[0].Path, a.c_str());
  EXPECT_EQ(ImageSTW[0].Words, 50);
  // An existing file is never overwritten.
  const Bytes made = read_file(blank);
  EXPECT_FALSE(floppy_create_blank_stw(blank.c_str()));
  EXPECT_EQ(read_file(blank), made);

  TImageSTW img;
  ASSERT_TRUE(img.Open(blank.c_str()));
  EXPECT_EQ(img.Sides, 2);
  EXPECT_EQ(img.Tracks, 84);
  EXPECT_EQ(img.Words, 6256);
  // Random words, so no track reads as a formatted one.
  EXPECT_TRUE(stw_find_sectors(img, 0, 0).empty());
}

TEST_F(StwTest, InsertionChoosesTheBitLevelEngine) {
  const std::string path = put("d.stw", stw_file(2, 3, 100));
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  EXPECT_TRUE(A.IsSTW);
  EXPECT_TRUE(A.NotEmpty());
  EXPECT_FALSE(A.ReadOnly);
  EXPECT_EQ(SF314[0].Engine, DRIVE_ENGINE_BIT);
  EXPECT_EQ(SF314[0].ImageType, DRIVE_IMAGE_STW);
  // TrackBytes follows the image's words per track while it is in the drive and goes back to the
  // default at ejection.
  EXPECT_EQ(Disk[0].TrackBytes, 100);
  EXPECT_EQ(floppy_mediach[0], 30);
  EXPECT_TRUE(A.RemoveDisk(false));
  EXPECT_EQ(SF314[0].Engine, DRIVE_ENGINE_SECTOR);
  EXPECT_EQ(Disk[0].TrackBytes, DISK_BYTES_PER_TRACK);
  EXPECT_FALSE(ImageSTW[0].Held());

  // A file the user may not write goes in read-only.
  chmod(path.c_str(), 0444);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  EXPECT_TRUE(A.ReadOnly);
  EXPECT_TRUE(ImageSTW[0].ReadOnly);
}

TEST_F(StwTest, EjectionWritesTheImageBackThroughATemporaryFile) {
  const Bytes original = stw_file(2, 3, 100);
  const std::string path = put("d.stw", original);

  // Without any write the whole file is still rewritten.
  ino_t before = inode(path);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  EXPECT_TRUE(A.RemoveDisk(false));
  // The new file exists beside the old one before it takes its name, so the two inodes must
  // differ.
  EXPECT_NE(inode(path), before);
  EXPECT_EQ(read_file(path), original);

  // A changed word reaches the file.
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  ImageSTW[0].LoadTrack(1, 2);
  ImageSTW[0].SetMfmData(99, 0x1234);
  EXPECT_TRUE(A.RemoveDisk(false));
  Bytes changed = original;
  // Track 2, side 1 is the last record and 99 its last word, so the change lands in the file's
  // last two bytes, high byte first.
  changed[changed.size() - 2] = 0x12;
  changed[changed.size() - 1] = 0x34;
  EXPECT_EQ(read_file(path), changed);

  // When the write-back fails the ejection says so and the old file stays as it was.
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  ImageSTW[0].LoadTrack(0, 0);
  ImageSTW[0].SetMfmData(0, 0xFFFF);
  {
    // The image needs 1240 bytes, so the limit of 1000 makes the write fail before the old file is
    // replaced. The drive is emptied all the same, and the change is lost.
    FileSizeLimit limit(1000);
    EXPECT_FALSE(A.RemoveDisk(false));
  }
  EXPECT_TRUE(A.Empty());
  EXPECT_EQ(read_file(path), changed);
  EXPECT_EQ(dir.count(".vemra-"), 0) << "no temporary file left";

  // Ejecting without keeping the changes leaves the file alone.
  before = inode(path);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  ImageSTW[0].LoadTrack(0, 0);
  ImageSTW[0].SetMfmData(0, 0xFFFF);
  EXPECT_TRUE(A.RemoveDisk(true));
  EXPECT_EQ(inode(path), before);
  EXPECT_EQ(read_file(path), changed);
}

TEST_F(StwTest, DisksFromArchivesAreNeverWrittenBack) {
  const Bytes original = stw_file(2, 3, 100);
  const std::string zip = dir / "d.zip";
  write_zip(zip, {{"DISK.STW", original}});
  const Bytes archive = read_file(zip);
  for (bool writable : {false, true}) {
    SCOPED_TRACE(writable);
    FloppyArchiveIsReadWrite = writable;
    ASSERT_EQ(A.SetDisk(zip.c_str()), 0);
    EXPECT_TRUE(A.IsSTW);
    // The setting decides whether the disk in the drive is read-only; the archive keeps its bytes
    // either way.
    EXPECT_EQ(A.ReadOnly, !writable);
    ImageSTW[0].LoadTrack(0, 0);
    ImageSTW[0].SetMfmData(0, 0xFFFF);
    EXPECT_TRUE(A.RemoveDisk(false));
    EXPECT_EQ(read_file(zip), archive);
    EXPECT_EQ(dir.count("ZIP"), 0);
  }
}

TEST_F(StwTest, ConverterTracksGiveTheirSectorsBack) {
  struct Case {
    int sectors, sides;
  } cases[] = {{9, 2}, {10, 2}, {11, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sectors);
    const int total = 80 * c.sectors * c.sides;
    const Bytes raw = raw_image(total, c.sectors, c.sides);
    TImageSTW img;
    std::string error;
    ASSERT_TRUE(stw_from_raw(raw, img, error)) << error;
    EXPECT_EQ(img.Tracks, 80);
    EXPECT_EQ(img.Sides, c.sides);
    EXPECT_EQ(img.Words, 6256);
    std::vector<StwSector> found = stw_find_sectors(img, c.sides - 1, 79);
    ASSERT_EQ(int(found.size()), c.sectors);
    for (int n = 1; n <= c.sectors; n++) {
      const StwSector &s = found[size_t(n - 1)];
      EXPECT_EQ(s.id.track, 79);
      EXPECT_EQ(s.id.side, c.sides - 1);
      EXPECT_EQ(s.id.num, n);
      EXPECT_TRUE(s.id_crc_right && s.data_crc_right && !s.deleted);
    }
    Bytes back;
    int damaged = -1;
    ASSERT_TRUE(stw_to_raw(img, back, damaged, error)) << error;
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(back, raw);

    // A spoilt data word: that sector comes back as zeros and is counted.
    img.LoadTrack(0, 3);
    const int word = 60 + 12 + 10 + 22 + 12 + 4 + 100;  // in the data of sector 1
    // The sum is word 220. One flipped bit makes the data fail its CRC, yet the conversion still
    // succeeds: the caller has to look at damaged to learn of the loss.
    img.SetMfmData(word, uint16_t(img.GetMfmData(word) ^ 0x0001));
    ASSERT_TRUE(stw_to_raw(img, back, damaged, error));
    EXPECT_EQ(damaged, 1);
    // A raw image runs track by track, side 0 before side 1. For 9 sectors and 2 sides, track 3
    // starts at sector 3 * 2 * 9 = 54, byte 27648.
    const size_t at = size_t(3 * c.sides * c.sectors) * 512;
    EXPECT_EQ(Bytes(back.begin() + long(at), back.begin() + long(at) + 512), Bytes(512, 0));
  }
  // Sectors that do not fit on a track.
  TImageSTW img;
  std::string error;
  // One MFM word carries one data byte, so a track of 6256 words cannot hold even the 13 * 512 =
  // 6656 bytes of sector data.
  EXPECT_FALSE(stw_from_raw(raw_image(80 * 13 * 2, 13, 2), img, error));
}

}  // namespace
