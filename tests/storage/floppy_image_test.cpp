// Inserting images of every format: geometry, result codes, and refusal of bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <sys/stat.h>

#include "disk_fixtures.h"
#include "sound/psg.h"
#include "storage/blank_disk.h"
#include "storage/drive.h"
#include "storage/floppy_image.h"
#include "storage/zip.h"

namespace {

// Puts image files of several formats into drive A and checks the result code, the geometry and
// the bytes then readable from the drive. Tests write a file into a scratch folder, hand it to
// SetDisk and look at the public state of the drive; sector contents are read through SeekSector
// and the open image handle. SetDisk and most helpers give 0 or false for success, but
// floppy_create_blank_image gives 1. The drives are global and outlive each test, so they are
// emptied afterwards, and a test that inserts several images in turn usually ejects between them.
class FloppyImageTest : public ::testing::Test {
protected:
  ScratchFolder dir;
  TFloppyImage &A = FloppyDrive[0];
  void SetUp() override { psg_reg[PSGR_PORT_A] = 0x07; }  // no drive selected, side 0
  // Runs even when an ASSERT has ended the test early, so a disk left inserted cannot reach the
  // next test. It also runs before the fixture's members are destroyed, so the ejection happens
  // while the scratch folder object still exists.
  void TearDown() override {
    A.RemoveDisk(true);
    FloppyDrive[1].RemoveDisk(true);
  }
  // Writes the file first, then returns SetDisk's code unchanged. Nothing is ejected here: after a
  // refusal the drive still holds whatever disk it had before.
  int insert(const std::string &name, const Bytes &data, const char *member = "") {
    write_file(dir / name, data);
    return A.SetDisk((dir / name).c_str(), member);
  }
  void expect_geometry(int bps, int spt, int sides, int tracks) {
    EXPECT_EQ(A.BytesPerSector, bps);
    EXPECT_EQ(A.SectorsPerTrack, spt);
    EXPECT_EQ(A.Sides, sides);
    EXPECT_EQ(A.TracksPerSide, tracks);
  }
  // Reads one whole sector by seeking and then reading from the image handle at the position the
  // seek left. SeekSector returns false when the sector was found.
  Bytes sector(int side, int track, int n) {
    EXPECT_FALSE(A.SeekSector(side, track, n, false));
    // The buffer is sized only after the seek, because in an STT image each sector has its own
    // length: the seek sets BytesPerSector to 256 or 1024 there. Sized before the seek, it would
    // use the length of an earlier sector.
    Bytes s(size_t(A.BytesPerSector));
    EXPECT_EQ(fread(s.data(), 1, s.size(), A.ImageHandle), s.size());
    return s;
  }
};

// One file length with the expected result. The geometry columns are compared only when code is 0,
// so refused lengths carry zeros there.
struct GuessCase {
  size_t bytes;
  int code, spt, sides, tracks;
};

// The files are all zeros, so no boot sector can supply a geometry and the length alone decides.
TEST_F(FloppyImageTest, RawImagesWithoutBootSectorAreGuessed) {
  const GuessCase cases[] = {
      {737280, 0, 9, 2, 80},   // 1440 sectors > 1099: two sides, first fit 80 x 9
      {368640, 0, 9, 1, 80},   // 720 sectors: single-sided, 80 x 9
      {819200, 0, 10, 2, 80},  // 1600 sectors: 80 x 10 x 2
      {5120, 1, 0, 0, 0},      // 10 sectors fit no layout
      {512, 1, 0, 0, 0},       // long enough, but no layout
      {511, 1, 0, 0, 0},       // too short
  };
  for (const GuessCase &c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(insert("guess.st", Bytes(c.bytes, 0)), c.code);
    if (c.code == 0) {
      expect_geometry(512, c.spt, c.sides, c.tracks);
      EXPECT_FALSE(A.BPBValid);
    }
    // Without this, a refused length would leave the disk of the previous pass in the drive, while
    // guess.st is rewritten under it.
    A.RemoveDisk(true);
  }
}

TEST_F(FloppyImageTest, BootSectorGeometryIsUsedWhenItMatchesTheLength) {
  // 800 sectors at 10 per track on one side make 80 tracks, which agrees with the boot sector, so
  // its values are taken instead of a guess.
  ASSERT_EQ(insert("boot.st", raw_image(800, 10, 1)), 0);
  EXPECT_TRUE(A.BPBValid);
  expect_geometry(512, 10, 1, 80);
  EXPECT_FALSE(A.ReadOnly);
  EXPECT_EQ(SF314[0].ImageType, DRIVE_IMAGE_RAW);
  // Track 3, side 0, sector 4 is logical sector (3 * 1 + 0) * 10 + 4 - 1 = 33. Sector n of the
  // test image starts with n * 7 + 1, here 232.
  EXPECT_EQ(floppy_mediach[0], 30);
  // Logical sector (track * sides + side) * spt + sector - 1.
  EXPECT_EQ(sector(0, 3, 4)[0], uint8_t((3 * 10 + 3) * 7 + 1));
}

TEST_F(FloppyImageTest, SideFileOverridesAndBadSideFilesAreRefused) {
  const std::string side = dir / "small.st.vemrabpb";
  write_file(side, Bytes{});
  std::ofstream(side) << "[BPB]\r\nSides=1\r\nSectorsPerTrack=5\r\nBytesPerSector=512\r\n"
                         "Sectors=10\r\n";
  // 5120 bytes are refused when the geometry must be guessed. The side file makes them valid: 10
  // sectors at 5 per track on one side are 2 tracks.
  ASSERT_EQ(insert("small.st", Bytes(5120, 0)), 0);
  expect_geometry(512, 5, 1, 2);
  A.RemoveDisk(true);

  // A file of exactly 512 bytes passes the length test.
  ASSERT_EQ(insert("small.st", Bytes(512, 0)), 0);
  A.RemoveDisk(true);

  // Geometries that would divide by zero.
  for (const char *bad : {"Sides=1\r\nSectorsPerTrack=0\r\n", "Sides=-2\r\n",
                          "Sides=2\r\nBytesPerSector=0\r\n"}) {
    SCOPED_TRACE(bad);
    // Truncating drops the earlier good values, so a key missing from a case is really absent and
    // not left from the side file above.
    std::ofstream(side, std::ios::trunc) << "[BPB]\r\n" << bad;
    EXPECT_EQ(insert("small.st", Bytes(5120, 0)), 1);
    EXPECT_TRUE(A.Empty());
  }
}

TEST_F(FloppyImageTest, MissingFilesAndUnknownExtensions) {
  EXPECT_EQ(A.SetDisk((dir / "none.st").c_str()), 3);
  // This length is accepted under the name .st, so only the extension can cause the refusal.
  EXPECT_EQ(insert("disk.img", Bytes(737280, 0)), 1);
  EXPECT_EQ(insert("noext", Bytes(737280, 0)), 1);
  EXPECT_TRUE(A.Empty());
}

TEST_F(FloppyImageTest, FailedInsertionKeepsThePreviousDisk) {
  ASSERT_EQ(insert("good.st", raw_image(1440, 9, 2)), 0);
  // The new file has to be checked before the old disk is let go: the checks below find good.st
  // still inserted and no unpacked file of the refused image.
  EXPECT_EQ(insert("bad.msa", Bytes(600, 0)), 1);
  EXPECT_TRUE(A.NotEmpty());
  EXPECT_EQ(std::string(A.GetDisk().c_str()), dir / "good.st");
  EXPECT_EQ(dir.count("MSA"), 0);
}

TEST_F(FloppyImageTest, DimHeaderIsCheckedAndSkipped) {
  Bytes body = raw_image(1440, 9, 2);
  // A DIM file is a 32-byte header followed by the plain sectors.
  Bytes dim(32, 0);
  dim[0] = dim[1] = 0x42;
  dim.insert(dim.end(), body.begin(), body.end());
  ASSERT_EQ(insert("ok.dim", dim), 0);
  EXPECT_TRUE(A.IsDIM);
  // The length leaves out the header: 1440 * 512 = 737280.
  EXPECT_EQ(A.DataLength, 737280);
  expect_geometry(512, 9, 2, 80);
  // Side 1 of track 0 starts at logical sector (0 * 2 + 1) * 9 = 9. The value matches only if the
  // seek also skips the 32 header bytes.
  EXPECT_EQ(sector(1, 0, 1)[0], uint8_t(9 * 7 + 1));
  A.RemoveDisk(true);

  Bytes wrong_magic = dim;
  wrong_magic[1] = 0x41;
  EXPECT_EQ(insert("magic.dim", wrong_magic), 6);
  Bytes wrong_version = dim;
  wrong_version[3] = 1;
  EXPECT_EQ(insert("version.dim", wrong_version), 7);
}

TEST_F(FloppyImageTest, MsaDecodesToTheRawImage) {
  Bytes raw = raw_image(1440, 9, 2);
  raw[512 * 20 + 5] = 0xE5;  // a literal 0xE5 must travel as a run
  // The last two arguments are the first and last track stored in the file.
  ASSERT_EQ(insert("disk.msa", msa_image(raw, 9, 2, 0, 79)), 0);
  EXPECT_EQ(SF314[0].ImageType, DRIVE_IMAGE_MSA);
  EXPECT_TRUE(A.MSATempFile.NotEmpty());
  EXPECT_EQ(read_file(A.MSATempFile.c_str()), raw);
  expect_geometry(512, 9, 2, 80);
  A.RemoveDisk(false);
  EXPECT_EQ(dir.count("MSA"), 0) << "the decoded image is removed at ejection";
}

TEST_F(FloppyImageTest, MsaMissingFirstTracksGetAGeneratedBootSector) {
  Bytes raw = raw_image(1440, 9, 2);
  // Only tracks 2 to 79 are stored, so the decoder must make up tracks 0 and 1 and still give a
  // file of full length.
  ASSERT_EQ(insert("late.msa", msa_image(raw, 9, 2, 2, 79)), 0);
  Bytes decoded = read_file(A.MSATempFile.c_str());
  ASSERT_EQ(decoded.size(), raw.size());
  // Boot sector fields are little-endian, unlike those of the MSA header: bytes per sector at 11,
  // total sectors at 19, sectors per track at 24 and sides at 26.
  EXPECT_EQ(decoded[11] | decoded[12] << 8, 512);
  EXPECT_EQ(decoded[19] | decoded[20] << 8, 9 * 2 * 80);
  EXPECT_EQ(decoded[24], 9);
  EXPECT_EQ(decoded[26], 2);
  // Byte 4608 is the start of track 0, side 1, the first track side after the one with the
  // generated boot sector.
  EXPECT_EQ(decoded[512 * 9], 0) << "tracks before the first stored one are zeros";
  // Two missing tracks of two sides are four track sides, so the stored data begins at 4 * 9 * 512
  // = 18432.
  EXPECT_TRUE(std::equal(raw.begin() + 4 * 9 * 512, raw.end(), decoded.begin() + 4 * 9 * 512));
}

TEST_F(FloppyImageTest, MsaShortTrackIsZeroFilledNotLeftFromTheLastTrack) {
  Bytes raw = raw_image(18, 9, 1);
  Bytes m = msa_image(raw, 9, 1, 0, 1);
  // Replace track 1's record by one run of 100 bytes.
  size_t rec1 = 10 + 2 + (size_t(m[10]) << 8 | m[11]);
  // Cuts the file just after record 0, whose end is the 10-byte header, the 2-byte length and the
  // data that length announces.
  m.resize(rec1);
  put16be(m, 4);
  // A run is the marker 0xE5, the value and a big-endian count. This one fills bytes 0 to 99 of
  // the track; the other 4508 must come out as zeros, not as what track 0 left in a buffer.
  m.insert(m.end(), {0xE5, 0x33, 0x00, 100});
  m.resize(600, 0);  // trailing bytes after the last record are not read
  ASSERT_EQ(insert("short.msa", m), 0);
  Bytes decoded = read_file(A.MSATempFile.c_str());
  ASSERT_EQ(decoded.size(), 18u * 512);
  EXPECT_EQ(decoded[9 * 512 + 99], 0x33);
  EXPECT_EQ(decoded[9 * 512 + 100], 0);
  EXPECT_EQ(decoded.back(), 0);
}

TEST_F(FloppyImageTest, BadMsaFilesAreRefusedWithoutLeftovers) {
  // Noise, so that every record is stored raw and the file is long.
  Bytes raw = raw_image(18 * 4, 9, 2);
  // The fixed seed gives the same noise on every run.
  std::mt19937 noise(1);
  for (uint8_t &b : raw) b = uint8_t(noise());
  Bytes good = msa_image(raw, 9, 2, 0, 3);
  // Four tracks of two sides are 8 records, each a 2-byte length and 4608 raw bytes. The damaged
  // files below rely on this layout.
  ASSERT_EQ(good.size(), 10 + 8 * (2 + 9 * 512u));
  // The good file with its first record (track 0, side 0) replaced.
  const size_t second = 10 + 2 + (size_t(good[10]) << 8 | good[11]);
  // Keeps the header and the later records and writes a matching length, so the record's own
  // contents are the only fault.
  auto with_record = [&](const Bytes &record) {
    Bytes m(good.begin(), good.begin() + 10);
    put16be(m, unsigned(record.size()));
    m.insert(m.end(), record.begin(), record.end());
    m.insert(m.end(), good.begin() + long(second), good.end());
    return m;
  };
  // Overwrites one big-endian header word: 2 is the sectors per track, 4 the number of sides minus
  // one, 6 the first track and 8 the last.
  auto header = [&](int offset, unsigned value) {
    Bytes m = good;
    m[size_t(offset)] = uint8_t(value >> 8), m[size_t(offset) + 1] = uint8_t(value);
    return m;
  };
  Bytes zero_length = good;
  zero_length[10] = zero_length[11] = 0;
  Bytes past_track = good;
  past_track[10] = 0x12, past_track[11] = 0x01;  // 4609 > 9 * 512
  // A track side holds 4608 bytes. The single run has 0x1208 = 4616 bytes, 8 too many; the two
  // runs have 4607 + 4096 = 8703, though each would fit alone. The cut at byte 700 falls inside
  // the first record, which ends at 4620.
  struct {
    const char *what;
    Bytes file;
  } cases[] = {
      {"first track equals last", header(6, 3)},
      {"no sectors", header(2, 0)},
      {"27 sectors", header(2, 27)},
      {"three sides", header(4, 2)},
      {"last track 86", header(8, 86)},
      {"record of length 0", zero_length},
      {"record past the track", past_track},
      {"file ends inside a record", Bytes(good.begin(), good.begin() + 700)},
      {"run overflows the track", with_record({0xE5, 0xAA, 0x12, 0x08})},
      {"two runs overflow the track", with_record({0xE5, 1, 0x11, 0xFF, 0xE5, 2, 0x10, 0})},
      {"run marker cut short", with_record({1, 2, 0xE5, 0x00})},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(insert("bad.msa", c.file), 1);
    EXPECT_TRUE(A.Empty());
    EXPECT_EQ(dir.count("MSA"), 0);
  }
  // Output up to 7 bytes past the track is dropped, not refused.
  ASSERT_EQ(insert("edge.msa", with_record({0xE5, 0xAA, 0x12, 0x07})), 0);
  EXPECT_EQ(read_file(A.MSATempFile.c_str())[9 * 512 - 1], 0xAA);
  // The run of 0x1207 = 4615 bytes goes 7 past the track. The next track side must still start
  // with its own data, not with the excess.
  EXPECT_EQ(read_file(A.MSATempFile.c_str())[9 * 512], raw[9 * 512]);
}

TEST_F(FloppyImageTest, SttSectorsAreFoundByTheirHeaders) {
  // Each entry gives track, side, sector number, size code, data length and fill byte.
  std::vector<std::vector<SttSector>> tracks = {
      {{0, 0, 1, 2, 512, 0x11}, {0, 0, 2, 2, 0, 0x22}, {0, 0, 2, 1, 256, 0x33}},
      {{1, 0, 9, 3, 1024, 0x44}}};
  ASSERT_EQ(insert("disk.stt", stt_image(tracks)), 0);
  EXPECT_TRUE(A.IsSTT);
  // Sectors are looked up by their headers, so this is no real count: sector 9 is found on a track
  // that holds only one sector.
  EXPECT_EQ(A.SectorsPerTrack, 255);
  EXPECT_EQ(A.TracksPerSide, 2);
  EXPECT_EQ(sector(0, 0, 1)[0], 0x11);
  // The first entry of sector 2 has no data: the second one is used, with its own length.
  EXPECT_EQ(sector(0, 0, 2), Bytes(256, 0x33));
  EXPECT_EQ(sector(0, 1, 9), Bytes(1024, 0x44));
  // Track 1 has no header for sector 1, and track 2 is past the end; both seeks report failure.
  EXPECT_TRUE(A.SeekSector(0, 1, 1, false));
  EXPECT_TRUE(A.SeekSector(0, 2, 1, false));

  FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
  // All three headers are listed, including the one without data that the seek passes over.
  ASSERT_EQ(A.GetIDFields(0, 0, ids), 3);
  EXPECT_EQ(ids[2].SectorNum, 2);
  // The size code stands for 128 << code bytes, so 1 is 256.
  EXPECT_EQ(ids[2].SectorLen, 1);
}

TEST_F(FloppyImageTest, BadSttFilesAreRefused) {
  std::vector<std::vector<SttSector>> one = {{{0, 0, 1, 2, 512, 1}}};
  Bytes good = stt_image(one);
  // The undamaged file must go in first, or the refusals below could have another cause than the
  // damage.
  ASSERT_EQ(insert("ok.stt", good), 0);
  A.RemoveDisk(true);

  Bytes data_outside = good;
  data_outside[14 + 6 + 12 + 6] = 0xF0;  // sector data offset far past the end
  data_outside[14 + 6 + 12 + 7] = 0xFF;
  Bytes record_outside = good;
  // The offset is little-endian and starts at byte 14, so byte 16 counts in units of 65536: 0x10
  // gives 0x100000.
  record_outside[16] = 0x10;  // track record at 0x100000
  Bytes wrong_magic = good;
  wrong_magic[0] = 'X';
  Bytes wrong_version = good;
  wrong_version[4] = 2;
  std::vector<std::vector<SttSector>> crowded(1);
  for (int i = 0; i < 31; i++) crowded[0].push_back({0, 0, uint8_t(i + 1), 0, 4, 0});
  struct {
    const char *what;
    Bytes file;
  } cases[] = {
      {"three sides", stt_image(one, 3)},
      {"87 tracks", stt_image(one, 1, 87)},
      {"track table past the file", stt_image(one, 2, 80)},
      {"sector data outside the file", data_outside},
      {"track record outside the file", record_outside},
      {"31 sectors on a track", stt_image(crowded)},
      {"wrong identifier", wrong_magic},
      {"wrong version", wrong_version},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(insert("bad.stt", c.file), 1);
    EXPECT_TRUE(A.Empty());
  }
}

TEST_F(FloppyImageTest, SeekSectorRefusesSectorsOutsideTheGeometry) {
  ASSERT_EQ(insert("ss.st", raw_image(720, 9, 1)), 0);
  EXPECT_TRUE(A.SeekSector(1, 0, 1, false));   // side 1 of a single-sided disk
  EXPECT_TRUE(A.SeekSector(0, 80, 1, false));  // track TracksPerSide
  EXPECT_TRUE(A.SeekSector(0, 0, 0, false));   // sector 0
  EXPECT_TRUE(A.SeekSector(0, 0, 10, false));
  EXPECT_TRUE(A.SeekSector(-1, 0, 1, false));
  // The last sector of the disk, logical sector 719 of 720, is still inside.
  EXPECT_FALSE(A.SeekSector(0, 79, 9, false));
}

TEST_F(FloppyImageTest, IdFieldsCarryTheirCrcAndElevenSectorInterleave) {
  ASSERT_EQ(insert("dd.st", raw_image(1440, 9, 2)), 0);
  FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
  ASSERT_EQ(A.GetIDFields(0, 0, ids), 9);
  EXPECT_EQ(ids[0].SectorNum, 1);
  EXPECT_EQ(ids[0].SectorLen, 2);
  // The well-known CRC of the ID field track 0, side 0, sector 1, 512 bytes.
  EXPECT_EQ(ids[0].CRC1, 0xCA);
  EXPECT_EQ(ids[0].CRC2, 0x6F);
  EXPECT_EQ(A.GetIDFields(0, 80, ids), 0);
  EXPECT_EQ(A.GetIDFields(2, 0, ids), 0);
  A.RemoveDisk(true);

  ASSERT_EQ(insert("eleven.st", raw_image(11 * 2 * 80, 11, 2)), 0);
  ASSERT_EQ(A.GetIDFields(1, 5, ids), 11);
  // Even positions j hold j / 2 + 1 and odd ones j / 2 + 7, so j = 3 gives 8.
  const int order[] = {1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 6};
  for (int j = 0; j < 11; j++) EXPECT_EQ(ids[j].SectorNum, order[j]);
  EXPECT_EQ(ids[0].Track, 5);
  EXPECT_EQ(ids[0].Side, 1);
}

TEST_F(FloppyImageTest, ReadOnlyFilesInsertReadOnly) {
  write_file(dir / "ro.st", raw_image(1440, 9, 2));
  // The mode changes only after the data is written, since an ordinary user could not open a 0444
  // file for writing.
  chmod((dir / "ro.st").c_str(), 0444);
  ASSERT_EQ(A.SetDisk((dir / "ro.st").c_str()), 0);
  // Root may write anyway; the attribute is what counts.
  if (geteuid() != 0) {
    EXPECT_TRUE(A.ReadOnly);
  }
}

// --- Archives ---

TEST_F(FloppyImageTest, ZipMembersAreExtractedReadOnlyAndRemovedAtEjection) {
  Bytes raw = raw_image(1440, 9, 2);
  // other.st is single-sided and the MSA member double-sided, so Sides tells which member was
  // inserted.
  write_zip(dir / "games.zip", {{"readme.txt", Bytes(40, 'x')},
                                {"disks/Game.MSA", msa_image(raw, 9, 2, 0, 79)},
                                {"other.st", raw_image(720, 9, 1)}});
  ASSERT_EQ(A.SetDisk((dir / "games.zip").c_str()), 0);
  EXPECT_TRUE(A.IsZip());
  EXPECT_TRUE(A.ReadOnly);
  EXPECT_EQ(A.Sides, 2) << "the first disk member is taken";
  EXPECT_EQ(SF314[0].ImageType, DRIVE_IMAGE_MSA);
  EXPECT_EQ(dir.count("ZIP"), 1);
  // Two temporary files have to go: the member taken out of the archive and the raw image decoded
  // from it.
  A.RemoveDisk(false);
  EXPECT_EQ(dir.count("ZIP"), 0);
  EXPECT_EQ(dir.count("MSA"), 0);

  // A member asked for by name, in another case.
  ASSERT_EQ(A.SetDisk((dir / "games.zip").c_str(), "OTHER.ST"), 0);
  EXPECT_EQ(A.Sides, 1);
  // The name is kept as it was asked for, not as the archive spells it.
  EXPECT_EQ(std::string(A.DiskInZip.c_str()), "OTHER.ST");
  A.RemoveDisk(false);
  EXPECT_EQ(A.SetDisk((dir / "games.zip").c_str(), "absent.st"), 4);
}

TEST_F(FloppyImageTest, BadArchivesAreRefused) {
  write_zip(dir / "text.zip", {{"readme.txt", Bytes(40, 'x')}});
  EXPECT_EQ(A.SetDisk((dir / "text.zip").c_str()), 4);

  write_file(dir / "junk.zip", Bytes(2000, 0x5A));
  EXPECT_EQ(A.SetDisk((dir / "junk.zip").c_str()), 5);

  // A stored member whose data was damaged fails its CRC.
  Bytes raw = raw_image(720, 9, 1);
  // Stored without compression, so the image's own bytes can be found in the archive and damaged
  // there.
  write_zip(dir / "crc.zip", {{"disk.st", raw, true}});
  Bytes z = read_file(dir / "crc.zip");
  auto at = std::search(z.begin(), z.end(), raw.begin() + 1000, raw.begin() + 1064);
  ASSERT_NE(at, z.end());
  *at ^= 0xFF;
  write_file(dir / "crc.zip", z);
  EXPECT_EQ(A.SetDisk((dir / "crc.zip").c_str()), 1);

  // A member far larger than any disk is not extracted.
  write_zip(dir / "huge.zip", {{"huge.st", Bytes(ZIP_MAX_MEMBER_BYTES + 1, 0)}});
  EXPECT_EQ(A.SetDisk((dir / "huge.zip").c_str()), 1);

  // Extraction works here and the image is then refused, so the extracted file has to be removed
  // on that path too.
  write_zip(dir / "bad.zip", {{"bad.msa", Bytes(600, 0)}});
  EXPECT_EQ(A.SetDisk((dir / "bad.zip").c_str()), 1);

  EXPECT_TRUE(A.Empty());
  EXPECT_EQ(dir.count("ZIP"), 0);
  EXPECT_EQ(dir.count("MSA"), 0);
}

TEST_F(FloppyImageTest, ZipListingAndExtraction) {
  write_zip(dir / "a.zip", {{"notes.txt", Bytes(10, 'n')}, {"dir/DISK.MSA", Bytes(700, 1)}});
  EasyStringList list;
  zippy.list_contents((dir / "a.zip").c_str(), &list, true);
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list[0].String, "dir/DISK.MSA");
  EXPECT_EQ(list[0].Data[0], 1);
  zippy.list_contents((dir / "a.zip").c_str(), &list, false);
  // The count is 2 and not 3, so a second listing replaces the first.
  EXPECT_EQ(list.count, 2);

  ASSERT_FALSE(zippy.first((dir / "a.zip").c_str()));
  // Members are numbered from 0, so 2 is past the end of this archive. extract_file returns true
  // for failure.
  EXPECT_TRUE(zippy.extract_file((dir / "a.zip").c_str(), 2, (dir / "x").c_str()));
  EXPECT_STREQ(zippy.last_error.c_str(), "too few files in zip");
  ASSERT_FALSE(zippy.first((dir / "a.zip").c_str()));
  // A target ending in a slash is a folder, and the member's own file name is added to it.
  EXPECT_FALSE(zippy.extract_file((dir / "a.zip").c_str(), 1, (dir.path + "/").c_str()));
  EXPECT_EQ(read_file(dir / "DISK.MSA"), Bytes(700, 1)) << "the member's folders are dropped";

  // The dot is optional and case does not matter. STZ has its own code, 2, and anything unknown or
  // empty gives 0.
  EXPECT_EQ(ExtensionIsDisk(".st"), 1);
  EXPECT_EQ(ExtensionIsDisk("Msa"), 1);
  EXPECT_EQ(ExtensionIsDisk("STZ"), 2);
  EXPECT_EQ(ExtensionIsDisk("img"), 0);
  EXPECT_EQ(ExtensionIsDisk(""), 0);
}

// --- Blank disks and temporary files ---

TEST_F(FloppyImageTest, BlankImagesCarryAnEmptyFat12Layout) {
  // fat2 is the byte offset of the second FAT, which follows the boot sector and the first: 512 +
  // 3 * 512 = 2048, or 512 + 5 * 512 = 3072.
  struct {
    int sectors, spt, sides;
    size_t fat2;
    int fat_sectors;
  } cases[] = {{1440, 9, 2, 2048, 3}, {3360, 21, 2, 3072, 5}, {720, 9, 1, 2048, 3}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.sectors);
    // Each case needs its own name because an existing file is never overwritten.
    std::string path = dir / ("blank" + std::to_string(c.sectors) + ".st");
    ASSERT_EQ(floppy_create_blank_image(path.c_str(), c.sectors, c.spt, c.sides), 1);
    Bytes b = read_file(path);
    ASSERT_EQ(b.size(), size_t(c.sectors) * 512);
    EXPECT_EQ(b[0], 0xEB);
    EXPECT_EQ(b[22], c.fat_sectors);
    EXPECT_EQ(b[21], 0xF9);
    EXPECT_EQ(b[17], 112);
    EXPECT_EQ(b[510], 0x97);
    EXPECT_EQ(b[511], 0xC7);
    // Both copies start alike: two reserved 12-bit entries, then zeros for free clusters.
    for (size_t fat : {size_t(512), c.fat2})
      EXPECT_EQ(Bytes(b.begin() + long(fat), b.begin() + long(fat) + 4),
                (Bytes{0xF0, 0xFF, 0xFF, 0}));
    ASSERT_EQ(A.SetDisk(path.c_str()), 0);
    EXPECT_TRUE(A.BPBValid);
    // Each case comes to 80 tracks, such as 3360 / 21 / 2.
    expect_geometry(512, c.spt, c.sides, c.sectors / c.spt / c.sides);
    A.RemoveDisk(false);
  }
}

TEST_F(FloppyImageTest, BlankImageIsNeverMadeOverAFileAndDropsAnOldSideFile) {
  write_file(dir / "mine.st", Bytes(100, 7));
  EXPECT_EQ(floppy_create_blank_image((dir / "mine.st").c_str(), 1440, 9, 2), 0);
  EXPECT_EQ(read_file(dir / "mine.st"), Bytes(100, 7));

  // A side file left from an earlier disk of the same name would override the geometry of the new
  // one.
  write_file(dir / "new.st.vemrabpb", Bytes{'x'});
  EXPECT_EQ(floppy_create_blank_image((dir / "new.st").c_str(), 1440, 9, 2), 1);
  EXPECT_FALSE(file_exists(dir / "new.st.vemrabpb"));
  EXPECT_EQ(floppy_create_blank_image((dir / "nofolder/x.st").c_str(), 1440, 9, 2), 0);
}

TEST_F(FloppyImageTest, StartUpCleanUpRemovesOnlyOurOwnTemporaryFiles) {
  // The names removed are one of four upper-case prefixes, one to four hex digits and .TMP.
  const char *ours[] = {"MSA1F.TMP", "ZIPABCD.TMP", "FMT9.TMP", "CRA0.TMP"};
  // Each name breaks the pattern in one way: letters that are not hex, lower case, five digits,
  // something after .TMP, no digits, or another prefix.
  const char *theirs[] = {"MSAGAME.TMP", "msa12.tmp", "ZIP12345.TMP", "FMT1.TMP.bak",
                          "ZIP.TMP", "notes.txt", "OTHER1.TMP"};
  for (const char *n : ours) write_file(dir / n, Bytes{1});
  for (const char *n : theirs) write_file(dir / n, Bytes{1});
  floppy_remove_leftover_temp_files(dir.path.c_str());
  for (const char *n : ours) EXPECT_FALSE(file_exists(dir / n)) << n;
  for (const char *n : theirs) EXPECT_TRUE(file_exists(dir / n)) << n;
}

}  // namespace
