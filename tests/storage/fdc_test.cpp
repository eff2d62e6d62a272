// The sector-level WD1772: commands, status bits, timing and interrupts.
#include <array>
#include <sys/stat.h>
#include <unistd.h>

#include "controller_fixture.h"
#include "storage/drive.h"
#include "storage/fdc_crc.h"
#include "support/configstorefile.h"

namespace {

class FdcTest : public ControllerTest {
protected:
  Bytes image = raw_image(1440, 9, 2);
  std::string path;
  void SetUp() override {
    ControllerTest::SetUp();
    path = insert("disk.st", image);
  }
  // The motor already turning, so commands start without spin-up.
  void motor_on() { WD1772.STR |= FDC_STR_MOTOR_ON; }
  uint8_t status() { return fdc_read(FDC_REG_STATUS); }
  size_t offset(int side, int track, int sector) const {
    return ((size_t(track) * 2 + size_t(side)) * 9 + size_t(sector) - 1) * 512;
  }
};

struct TypeOneCase {
  const char *what;
  uint8_t command;
  int from_track, data, quick;
  int lines;     // to the interrupt
  int head, tr;  // afterwards
  uint8_t status_bits;  // expected among 0x10 seek error and 0x04 track 0
};

TEST_F(FdcTest, TypeOneCommandsMoveTheHeadInTheirTime) {
  const TypeOneCase cases[] = {
      {"restore from 40, rate 3", 0x03, 40, 0, 0, 40 * 47, 0, 0, 0x04},
      {"restore from 40, quick", 0x03, 40, 0, 1, 47, 0, 0, 0x04},
      {"restore at track 0", 0x03, 0, 0, 0, 2, 0, 0, 0x04},
      {"seek 0 to 10, rate 0, quick", 0x10, 0, 10, 1, 2 + 10 * 2, 10, 10, 0},
      {"seek 5 to 2, rate 3", 0x13, 5, 2, 0, 2 + 3 * 47, 2, 2, 0},
      {"seek to 90 with verify", 0x17, 88, 90, 1, 2 + 2 * 1, 90, 90, 0x10},
      {"step in with update", 0x53, 3, 0, 0, 47, 4, 4, 0},
      {"step in without update", 0x43, 3, 0, 0, 47, 4, 3, 0},
      {"step out with update", 0x73, 3, 0, 0, 47, 2, 2, 0},
      {"step out at track 0", 0x73, 0, 0, 0, 47, 0, 0, 0x04},
      {"step in, verify past the last track", 0x57, 79, 0, 0, 47, 80, 80, 0x10},
      {"step in, verify", 0x57, 20, 0, 0, 47, 21, 21, 0},
  };
  for (const TypeOneCase &c : cases) {
    SCOPED_TRACE(c.what);
    floppy_instant_sector_access = c.quick;
    floppy_head_track[0] = uint8_t(c.from_track);
    WD1772.TR = uint8_t(c.from_track);
    WD1772.DR = uint8_t(c.data);
    motor_on();
    command(c.command);
    EXPECT_TRUE(WD1772.STR & FDC_STR_BUSY);
    EXPECT_EQ(lines_to_irq(), c.lines);
    EXPECT_EQ(floppy_head_track[0], c.head);
    EXPECT_EQ(WD1772.TR, c.tr);
    EXPECT_EQ(WD1772.STR & (FDC_STR_BUSY | FDC_STR_SEEK_ERROR | FDC_STR_T00), c.status_bits);
    EXPECT_EQ(status() & FDC_STR_MOTOR_ON, FDC_STR_MOTOR_ON);
    EXPECT_FALSE(irq()) << "reading the status acknowledges the interrupt";
  }
}

TEST_F(FdcTest, StepRepeatsTheLastDirection) {
  motor_on();
  floppy_head_track[0] = WD1772.TR = 10;
  command(0x73);  // step out
  lines_to_irq();
  command(0x33);  // step, with update
  lines_to_irq();
  EXPECT_EQ(floppy_head_track[0], 8);
  EXPECT_EQ(WD1772.TR, 8);
}

TEST_F(FdcTest, SpinUpWaitsForTheMotor) {
  floppy_instant_sector_access = true;
  command(0x03);  // restore with spin-up
  EXPECT_EQ(WD1772.STR, FDC_STR_MOTOR_ON | FDC_STR_BUSY);
  EXPECT_EQ(fdc_spinning_up, 2);
  EXPECT_EQ(lines_to_irq(), int(MILLISECONDS_TO_HBLS(100)) + 2);
  EXPECT_EQ(fdc_spinning_up, 0);
  EXPECT_TRUE(status() & FDC_STR_SPUN_UP);

  // Without quick access the spin-up ends at the next index pulse of the drive.
  WD1772.STR = 0;
  floppy_instant_sector_access = false;
  hbl_count = 1000;
  command(0x03);
  EXPECT_EQ(lines_to_irq(), TSF314::HblsPerRotation() - 1000 + 2);

  // The motor goes off 1800 ms after the command started, 2 lines before its interrupt.
  int off = int(MILLISECONDS_TO_HBLS(1800));
  run_lines(off - 3);
  EXPECT_TRUE(WD1772.STR & FDC_STR_MOTOR_ON);
  run_lines(1);
  EXPECT_FALSE(WD1772.STR & FDC_STR_MOTOR_ON);
}

TEST_F(FdcTest, ReadSectorsThroughTheFifo) {
  floppy_instant_sector_access = true;
  motor_on();
  floppy_head_track[0] = WD1772.TR = 5;
  psg_reg[PSGR_PORT_A] = 0x04;  // side 1
  WD1772.SR = 3;
  dma_setup(0x10000, 1, false);
  command(0x80);
  EXPECT_EQ(lines_to_irq(), 64);
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  for (int i = 0; i < 512; i += 97) EXPECT_EQ(ram(0x10000 + uint32_t(i)), image[offset(1, 5, 3) + size_t(i)]);
  EXPECT_EQ(Dma.BaseAddress, 0x10200u);
  EXPECT_EQ(Dma.Counter, 0);
}

TEST_F(FdcTest, MultipleSectorReadEndsAfterTheLastSector) {
  // A multiple-sector read from sector 1 on a 9-sector track transfers 9 sectors and ends
  // 5 revolutions after its attempt at sector 10, without the record-not-found bit.
  floppy_instant_sector_access = true;
  motor_on();
  WD1772.SR = 1;
  dma_setup(0x20000, 12, false);
  command(0x90);
  EXPECT_EQ(lines_to_irq(), 64 + 5 * FDC_HBLS_PER_ROTATION);
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  EXPECT_EQ(WD1772.SR, 10);
  EXPECT_EQ(Dma.BaseAddress, 0x20000u + 9 * 512);
  EXPECT_EQ(ram(0x20000 + 8 * 512), image[offset(0, 0, 9)]);
}

TEST_F(FdcTest, MissingSectorsGiveRecordNotFound) {
  motor_on();
  WD1772.SR = 10;
  command(0x80);
  EXPECT_EQ(WD1772.STR, 0x91);
  EXPECT_EQ(lines_to_irq(), 5 * FDC_HBLS_PER_ROTATION);
  EXPECT_EQ(status() & 0x11, 0x10);

  // With no disk at all the same happens at once.
  A.RemoveDisk(true);
  WD1772.SR = 1;
  command(0x80);
  EXPECT_EQ(WD1772.STR, 0x91);
}

TEST_F(FdcTest, SectorTimingFollowsTheRotation) {
  // Without quick access a sector starts when its ID field has passed under the head.
  motor_on();
  hbl_count = 0;
  WD1772.SR = 2;
  dma_setup(0x10000, 1, false);
  command(0x80);
  TSF314 &drive = SF314[0];
  int id_bytes = drive.BytePositionOfFirstId() + drive.RecordLength();  // sector 2's ID
  int start = TSF314::BytesToHbls(id_bytes) + TSF314::BytesToHbls(drive.PreDataGap() - 31);
  // Then 32 blocks of 16 bytes, and the end of the sector.
  int steps = 32 * TSF314::BytesToHbls(16) + TSF314::BytesToHbls(19);
  EXPECT_EQ(lines_to_irq(), start + steps);
  EXPECT_EQ(ram(0x10000), image[offset(0, 0, 2)]);
}

TEST_F(FdcTest, WriteSectorReachesTheImage) {
  floppy_instant_sector_access = true;
  motor_on();
  for (uint32_t i = 0; i < 512; i++) set_ram(0x30000 + i, uint8_t(i * 3));
  floppy_head_track[0] = WD1772.TR = 40;
  WD1772.SR = 7;
  dma_setup(0x30000, 1, true);
  command(0xA0);
  EXPECT_EQ(lines_to_irq(), 64);
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  EXPECT_TRUE(A.WrittenTo);
  EXPECT_TRUE(A.RemoveDisk(false));
  Bytes written = read_file(path);
  for (size_t i = 0; i < 512; i++) ASSERT_EQ(written[offset(0, 40, 7) + i], uint8_t(i * 3)) << i;
  EXPECT_EQ(written[offset(0, 40, 8)], image[offset(0, 40, 8)]);
}

TEST_F(FdcTest, WritesToProtectedDisksAreRefusedAndShown) {
  floppy_instant_sector_access = true;
  motor_on();
  write_zip(dir / "disk.zip", {{"disk.st", image}});
  for (bool archive_writable : {false, true}) {
    SCOPED_TRACE(archive_writable);
    FloppyArchiveIsReadWrite = archive_writable;
    ASSERT_EQ(A.SetDisk((dir / "disk.zip").c_str()), 0);
    timer = 10000;
    WD1772.SR = 1;
    dma_setup(0x30000, 1, true);
    command(0xA0);
    lines_to_irq();
    if (archive_writable) {
      EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
      EXPECT_EQ(FDCCantWriteDisplayTimer, 15000u) << "the changes are lost at ejection";
    } else {
      EXPECT_EQ(status(), FDC_STR_MOTOR_ON | FDC_STR_WRITE_PROTECT);
      EXPECT_EQ(FDCCantWriteDisplayTimer, 13000u);
    }
  }
}

TEST_F(FdcTest, ReadAddressGivesTheNextIdField) {
  motor_on();
  floppy_head_track[0] = 12;
  hbl_count = 0;  // the head at byte 0: the first ID comes next
  dma_setup(0x10000, 1, false);
  command(0xC0);
  int hbls = TSF314::BytesToHbls(SF314[0].BytePositionOfFirstId());
  EXPECT_EQ(lines_to_irq(), hbls);
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  // Six bytes wait in the FIFO: track, side, sector, length code and the CRC.
  FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
  A.GetIDFields(0, 12, ids);
  const uint8_t *fifo = Dma.Fifo[Dma.FifoBuffer()];
  EXPECT_EQ(Dma.FifoIndex(), 6);
  EXPECT_EQ((Bytes(fifo, fifo + 6)), (Bytes{12, 0, 1, 2, ids[0].CRC1, ids[0].CRC2}));
}

TEST_F(FdcTest, ReadTrackGivesTheWholeTrackAndNoMore) {
  motor_on();
  floppy_head_track[0] = 30;
  const uint32_t buf = 0x40000;
  for (uint32_t i = 0; i < 8000; i++) set_ram(buf + i, 0xAA);
  dma_setup(buf, 15, false);
  hbl_count = 100;
  command(0xE0);
  int lines = lines_to_irq();
  const int track_bytes = (392 - 30 / 25) * 16;  // 6256
  EXPECT_GT(lines, FDC_HBLS_PER_ROTATION - 100);
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  EXPECT_EQ(Dma.BaseAddress, buf + uint32_t(track_bytes));
  EXPECT_EQ(ram(buf + uint32_t(track_bytes)), 0xAA) << "nothing past the track";

  // Each sector: gap, sync, ID field with its CRC, gap, sync, data mark, data, data CRC.
  for (int s = 0; s < 9; s++) {
    SCOPED_TRACE(s);
    uint32_t b = buf + uint32_t(s) * 620;
    EXPECT_EQ(ram(b), 0x4E);
    EXPECT_EQ(ram(b + 22), 0x00);
    EXPECT_EQ(ram(b + 34), 0xA1);
    EXPECT_EQ(ram(b + 37), 0xFE);
    EXPECT_EQ(ram(b + 38), 30);
    EXPECT_EQ(ram(b + 40), s + 1);
    EXPECT_EQ(ram(b + 41), 2);
    EXPECT_EQ(ram(b + 81), 0xFB);
    uint16_t crc = 0xFFFF;
    for (uint8_t x : {0xA1, 0xA1, 0xA1, 0xFB}) fdc_add_to_crc(crc, x);
    for (uint32_t i = 0; i < 512; i++) {
      ASSERT_EQ(ram(b + 82 + i), image[offset(0, 30, s + 1) + i]);
      fdc_add_to_crc(crc, ram(b + 82 + i));
    }
    EXPECT_EQ(ram(b + 594) << 8 | ram(b + 595), crc);
    EXPECT_EQ(ram(b + 596), 0x4E);
  }
  EXPECT_EQ(ram(buf + 9 * 620), 0x4E) << "the pre-index gap fills the track out";
}

// A track as TOS's formatter lays it out: sectors 1 to n of 512 bytes.
Bytes format_track(int track, int side, int sectors, uint8_t fill) {
  Bytes t(60, 0x4E);
  for (int s = 1; s <= sectors; s++) {
    t.insert(t.end(), 12, 0x00);
    t.insert(t.end(), 3, 0xF5);
    t.insert(t.end(), {0xFE, uint8_t(track), uint8_t(side), uint8_t(s), 2, 0xF7});
    t.insert(t.end(), 22, 0x4E);
    t.insert(t.end(), 12, 0x00);
    t.insert(t.end(), 3, 0xF5);
    t.push_back(0xFB);
    t.insert(t.end(), 512, uint8_t(fill + s));
    t.push_back(0xF7);
    t.insert(t.end(), 40, 0x4E);
  }
  t.resize(7000, 0x4E);
  return t;
}

TEST_F(FdcTest, WriteTrackGoesThroughTheFormatFile) {
  motor_on();
  floppy_head_track[0] = 6;
  psg_reg[PSGR_PORT_A] = 0x04;  // side 1
  Bytes t = format_track(6, 1, 10, 0x30);
  for (size_t i = 0; i < t.size(); i++) set_ram(0x50000 + uint32_t(i), t[i]);
  dma_setup(0x50000, 14, true);
  command(0xF0);
  EXPECT_GT(lines_to_irq(), 0);
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  EXPECT_TRUE(A.FormatHandle != nullptr);
  EXPECT_EQ(A.TrackReformatted[1][6], 1);
  EXPECT_EQ(A.FormatMostSectors, 10);
  EXPECT_EQ(A.FormatLargestSector, 512);
  EXPECT_GT(floppy_write_track_bytes_done, 6448);

  // The new track reads back from the format file, ten sectors long.
  FDC_IDField ids[FLOPPY_MAX_ID_FIELDS];
  EXPECT_EQ(A.GetIDFields(1, 6, ids), 10);
  floppy_instant_sector_access = true;
  WD1772.TR = 6;
  WD1772.SR = 10;
  dma_setup(0x10000, 1, false);
  command(0x80);
  lines_to_irq();
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  EXPECT_EQ(ram(0x10000), 0x30 + 10);

  // At ejection the image takes the new track, widened to ten sectors everywhere.
  EXPECT_TRUE(A.RemoveDisk(false));
  Bytes img = read_file(path);
  ASSERT_EQ(img.size(), 80u * 10 * 2 * 512);
  EXPECT_EQ(img[((6 * 2 + 1) * 10 + 9) * 512], 0x30 + 10);
  EXPECT_EQ(GetCSFInt("BPB", "SectorsPerTrack", 0, (path + ".vemrabpb").c_str()), 10);
}

TEST_F(FdcTest, WriteTrackOnAProtectedDisk) {
  motor_on();
  chmod(path.c_str(), 0444);
  A.RemoveDisk(true);
  ASSERT_EQ(A.SetDisk(path.c_str()), 0);
  A.ReadOnly = true;
  command(0xF0);
  EXPECT_EQ(lines_to_irq(5000), -1) << "no format file: the command stays busy";
  EXPECT_TRUE(WD1772.STR & FDC_STR_BUSY);
  command(0xD8);
  EXPECT_TRUE(irq());
}

TEST_F(FdcTest, ForceInterrupt) {
  // Idle, immediate: the interrupt comes at once and a status read lowers it.
  motor_on();
  command(0xD8);
  EXPECT_TRUE(irq());
  EXPECT_EQ(WD1772.InterruptCondition, 8);
  status();
  EXPECT_FALSE(irq());
  EXPECT_EQ(WD1772.StatusType, 2);

  // During a read, without a condition: the transfer stops, no interrupt, motor kept.
  WD1772.SR = 1;
  command(0x80);
  run_lines(3);
  command(0xD0);
  EXPECT_EQ(WD1772.STR, FDC_STR_MOTOR_ON);
  EXPECT_EQ(WD1772.StatusType, 0);
  EXPECT_EQ(lines_to_irq(20000), -1);
  EXPECT_EQ(agenda_get_queue_pos(agenda_floppy_readwrite_sector), -1);

  // At the next index pulse.
  hbl_count = 500;
  command(0xD4);
  EXPECT_EQ(lines_to_irq(), TSF314::HblsPerRotation() - 500);
}

TEST_F(FdcTest, BusyControllerIgnoresCommandsAndRegisterWrites) {
  motor_on();
  floppy_head_track[0] = 20;
  command(0x03);
  WD1772.STR |= FDC_STR_BUSY;
  fdc_write(FDC_REG_TRACK, 77);
  fdc_write(FDC_REG_SECTOR, 5);
  fdc_write(FDC_REG_DATA, 9);
  EXPECT_NE(WD1772.TR, 77);
  EXPECT_EQ(WD1772.DR, 9) << "the data register is always written";
  uint8_t before = WD1772.CR;
  command(0x13);
  EXPECT_EQ(WD1772.CR, before);
}

TEST_F(FdcTest, WriteProtectLineTogglesAfterADiskChange) {
  floppy_mediach[0] = 30;
  command(0xD0);  // type I status
  const struct {
    int countdown;
    bool protect;
  } seq[] = {{30, true}, {20, true}, {19, false}, {10, false}, {9, true}, {1, true}};
  for (auto &s : seq) {
    floppy_mediach[0] = uint8_t(s.countdown);
    EXPECT_EQ((status() & FDC_STR_WRITE_PROTECT) != 0, s.protect) << s.countdown;
  }
  // Once the countdown ran out a writable disk keeps the bit until the next command.
  floppy_mediach[0] = 0;
  EXPECT_TRUE(status() & FDC_STR_WRITE_PROTECT);
  motor_on();
  command(0x03);
  lines_to_irq();
  EXPECT_FALSE(status() & FDC_STR_WRITE_PROTECT);
}

TEST_F(FdcTest, IndexPulseShowsInTypeOneStatus) {
  command(0xD0);
  hbl_count = FDC_HBLS_PER_ROTATION * 4 + FDC_HBLS_PER_ROTATION - 157;
  EXPECT_FALSE(status() & FDC_STR_INDEX);
  hbl_count = hbl_count + 1;
  EXPECT_TRUE(status() & FDC_STR_INDEX);
  hbl_count = FDC_HBLS_PER_ROTATION * 5;
  EXPECT_FALSE(status() & FDC_STR_INDEX);
}

TEST_F(FdcTest, SingleDriveIgnoresDriveB) {
  num_connected_floppies = 1;
  psg_reg[PSGR_PORT_A] = 0x03;  // drive B
  floppy_head_track[0] = 7;
  WD1772.TR = 7;
  uint8_t cr = WD1772.CR;
  command(0x03);
  run_lines(5000);
  EXPECT_EQ(floppy_head_track[0], 7);
  EXPECT_EQ(WD1772.TR, 7);
  EXPECT_EQ(WD1772.CR, cr);
  EXPECT_FALSE(irq());
}

TEST_F(FdcTest, HostFileErrorsReopenTheImageOrEjectIt) {
  floppy_instant_sector_access = true;
  motor_on();
  timer = 100000;
  const size_t at = offset(0, 40, 1);
  for (bool writing : {false, true}) {
    SCOPED_TRACE(writing);
    if (A.Empty()) insert("disk.st", image);
    floppy_head_track[0] = WD1772.TR = 40;
    WD1772.SR = 1;
    // The host refuses the sector (a file cut short under the emulator, a full disk):
    // reopening gives the same file, so the command ends with an error.
    if (!writing) {
      ASSERT_EQ(truncate(path.c_str(), off_t(at)), 0);
    }
    {
      FileSizeLimit limit(writing ? at : RLIM_INFINITY);
      dma_setup(0x10000, 1, writing);
      command(writing ? 0xA0 : 0x80);
      EXPECT_EQ(lines_to_irq(), 64 + 5 * FDC_HBLS_PER_ROTATION);
    }
    EXPECT_TRUE(A.NotEmpty()) << "reopened";
    EXPECT_EQ(read_file(path).size(), writing ? image.size() : at) << "nothing written";

    // Once the file cannot be opened any more, the disk manager ejects the disk.
    timer += 5000;
    ASSERT_EQ(rename(path.c_str(), (path + ".gone").c_str()), 0);
    {
      FileSizeLimit limit(writing ? at : RLIM_INFINITY);
      command(writing ? 0xA0 : 0x80);
      lines_to_irq();
    }
    EXPECT_TRUE(A.Empty());
    write_file(path, image);
  }
}

TEST_F(FdcTest, SttSectorsAndRawTracks) {
  Bytes raw(6000);
  for (size_t i = 0; i < raw.size(); i++) raw[i] = uint8_t(i * 7);
  std::string stt = insert("disk.stt", stt_image({{{0, 0, 1, 2, 512, 0x11}, {0, 0, 2, 1, 256, 0x22}}},
                                                 1, -1, raw));
  floppy_instant_sector_access = true;
  motor_on();
  WD1772.TR = 0;
  WD1772.SR = 2;
  dma_setup(0x10000, 1, false);
  command(0x80);
  lines_to_irq();
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  EXPECT_EQ(ram(0x100FF), 0x22);
  EXPECT_EQ(Dma.BaseAddress, 0x10100u) << "the sector's own length";

  // Written in place.
  for (uint32_t i = 0; i < 256; i++) set_ram(0x30000 + i, 0x5E);
  dma_setup(0x30000, 1, true);
  command(0xA0);
  lines_to_irq();
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  Bytes file = read_file(stt);
  const size_t sector2 = 20 + 12 + 2 * 10 + 512;  // header, table, record head, entries, sector 1
  EXPECT_EQ(Bytes(file.begin() + long(sector2), file.begin() + long(sector2) + 256), Bytes(256, 0x5E));
  EXPECT_EQ(file[sector2 - 1], 0x11);
  EXPECT_EQ(file[sector2 + 256], 0) << "the raw part after it is untouched";

  // A raw track is read as it is stored.
  dma_setup(0x40000, 13, false);
  command(0xE0);
  lines_to_irq();
  EXPECT_EQ(status(), FDC_STR_MOTOR_ON);
  EXPECT_EQ(Dma.BaseAddress, 0x40000u + 6000);
  for (uint32_t i = 0; i < 6000; i += 101) ASSERT_EQ(ram(0x40000 + i), raw[i]) << i;
}

TEST(DriveGeometry, TrackLayoutAndRevolution) {
  CpuNormalHz = 8021247;
  scanline_time_in_cpu_cycles_at_start_of_vbl = 512;
  EXPECT_EQ(TSF314::HblsPerRotation(), 3133);
  ScratchFolder dir;
  write_file(dir / "d.st", raw_image(1440, 9, 2));
  ASSERT_EQ(FloppyDrive[0].SetDisk((dir / "d.st").c_str()), 0);
  TSF314 &d = SF314[0];
  EXPECT_EQ(d.BytePositionOfFirstId(), 76);
  EXPECT_EQ(d.BytePositionOfFirstId() + 8 * d.RecordLength(), 4988);
  EXPECT_EQ(d.PreIndexGap(), 670);
  // Inside the ninth record, the next sector after the head is sector 1 of the next turn.
  hbl_count = TSF314::BytesToHbls(5000) + 1;
  int hbls;
  int bytes = d.BytesToID(0, hbls);
  EXPECT_EQ(bytes, 76 + DISK_BYTES_PER_TRACK - d.BytePosition());
  int index;
  d.NextID(index, hbls);
  EXPECT_EQ(index, 0);
  FloppyDrive[0].RemoveDisk(true);

  // Stepping stops at track 83 inwards and at 0 outwards, where track 0 shows.
  floppy_head_track[0] = 83;
  d.Step(true);
  EXPECT_EQ(floppy_head_track[0], 83);
  floppy_head_track[0] = 0;
  WD1772.STR = 0;
  d.Step(false);
  EXPECT_EQ(floppy_head_track[0], 0);
  EXPECT_TRUE(WD1772.STR & FDC_STR_T00);
  EXPECT_TRUE(WD1772.Lines & FDC_LINE_TRACK0);

  // With no disk turning, index pulses come once a second.
  time_of_next_event = 5000;
  d.IndexPulse();
  EXPECT_EQ(d.time_of_next_ip, 5000 + n_cpu_cycles_per_second);
}

}  // namespace
