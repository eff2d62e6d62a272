// The bit-level WD1772 against MFM tracks built here: its phases, time-outs, status bits and
// the data it moves, with the run loop's controller and index-pulse events run one by one.
#include <map>
#include <sys/stat.h>

#include "controller_fixture.h"
#include "storage/drive.h"
#include "storage/stw.h"
#include "tools/stwconv/stw_convert.h"

namespace {

constexpr int WORDS = STW_DEFAULT_WORDS;
constexpr int TRACKS = 4;

uint8_t pattern(int track, int side, int sector, int i) {
  return uint8_t(track * 31 + side * 17 + sector * 7 + i);
}

// How one sector of a track built by sectors_track is laid down.
struct Sector {
  int num;
  int length_code = 2;
  bool id_crc = true, data_crc = true;
  uint8_t mark = 0xFB;
};

// A track of the given sectors with the gaps of a TOS format, data from pattern.
std::vector<uint16_t> sectors_track(int track, int side, const std::vector<Sector> &sectors) {
  MfmTrackWriter w;
  w.Byte(0x4E, 60);
  for (const Sector &s : sectors) {
    Bytes data(size_t(128) << s.length_code);
    for (size_t i = 0; i < data.size(); i++) data[i] = pattern(track, side, s.num, int(i));
    w.Byte(0x00, 12);
    w.IdField(track, side, s.num, s.length_code, s.id_crc);
    w.Byte(0x4E, 22);
    w.Byte(0x00, 12);
    w.DataField(data.data(), int(data.size()), s.mark, s.data_crc);
    w.Byte(0x4E, 40);
  }
  w.FillTo(WORDS);
  return w.words;
}

std::vector<Sector> nine_sectors() {
  std::vector<Sector> s;
  for (int n = 1; n <= 9; n++) s.push_back({n});
  return s;
}

class BitFdcTest : public ControllerTest {
protected:
  std::string path;
  int index_pulses = 0;           // of drive A with its motor on
  std::vector<int32_t> steps;     // times the head moved

  // An image of 2 sides and 4 tracks, every track standard unless given.
  void insert_stw(std::map<std::pair<int, int>, std::vector<uint16_t>> tracks = {},
                  bool read_only = false) {
    A.RemoveDisk(true);
    TImageSTW img;
    ASSERT_TRUE(img.New(2, TRACKS, WORDS));
    for (int t = 0; t < TRACKS; t++) {
      for (int s = 0; s < 2; s++) {
        auto given = tracks.find({s, t});
        std::vector<uint16_t> words =
            given != tracks.end() ? given->second : sectors_track(t, s, nine_sectors());
        img.LoadTrack(s, t);
        for (int i = 0; i < WORDS; i++) img.SetMfmData(i, words[size_t(i)]);
      }
    }
    path = dir / "disk.stw";
    remove(path.c_str());
    ASSERT_TRUE(img.SaveAs(path.c_str()));
    if (read_only) chmod(path.c_str(), 0444);
    ASSERT_EQ(A.SetDisk(path.c_str()), 0);
    floppy_mediach[0] = 0;
    ASSERT_TRUE(SF314[0].Adat());
  }

  // The next of the controller's update and the drives' index pulses, at its time; the
  // controller goes first when they fall together, as in the run loop.
  void next_event() {
    int32_t t = int32_t(WD1772.NextUpdate);
    int which = -1;
    for (int d = 0; d < 2; d++) {
      if (time_diff(int32_t(SF314[d].time_of_next_ip), t) < 0) {
        t = int32_t(SF314[d].time_of_next_ip);
        which = d;
      }
    }
    set_now(t);
    time_of_next_event = t;
    const int head = floppy_head_track[0];
    if (which < 0) {
      WD1772.OnUpdate();
    } else {
      if (which == 0 && (SF314[0].State & DRIVE_MOTOR)) index_pulses++;
      SF314[which].IndexPulse();
    }
    if (floppy_head_track[0] != head) steps.push_back(t);
  }
  // A command written with the step pulses and index pulses counted from here.
  void issue(uint8_t cm) {
    index_pulses = 0;
    steps.clear();
    const int head = floppy_head_track[0];
    command(cm);
    if (floppy_head_track[0] != head) steps.push_back(cpu_time_now());
  }
  // Events run until the controller's interrupt; the cycles it took, -1 past the limit.
  int32_t run_to_irq(int32_t limit = 20 * 8000000) {
    const int32_t start = cpu_time_now();
    while (!irq()) {
      if (time_diff(cpu_time_now(), start) > limit) return -1;
      next_event();
    }
    return time_diff(cpu_time_now(), start);
  }
  void run_for(int32_t cycles) {
    const int32_t end = time_add(cpu_time_now(), cycles);
    while (time_diff(int32_t(WD1772.NextUpdate), end) < 0 ||
           time_diff(int32_t(SF314[0].time_of_next_ip), end) < 0)
      next_event();
  }
  uint8_t status() { return fdc_read(FDC_REG_STATUS); }
  // A command run to its interrupt, the status read afterwards.
  uint8_t run_command(uint8_t cm) {
    issue(cm);
    EXPECT_GE(run_to_irq(), 0) << "no interrupt for command " << int(cm);
    return status();
  }
  Bytes ram_bytes(uint32_t a, size_t n) const {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = ram(a + uint32_t(i));
    return b;
  }
  static Bytes sector_data(int track, int side, int sector, size_t n = 512) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = pattern(track, side, sector, int(i));
    return b;
  }
};

TEST_F(BitFdcTest, TypeOneCommandsStepTheHeadAtTheirRate) {
  insert_stw();
  const int32_t ms = int32_t(TWD1772::MsToCycles(1));
  struct Case {
    const char *what;
    uint8_t command;
    int from, data;
    int pulses, rate_ms;  // step pulses and their distance
    int head, tr;
    uint8_t bits;         // of 0x1C: seek error, CRC error, track 0
  } cases[] = {
      {"seek 10 to 20, rate 0", 0x18, 10, 20, 10, 6, 20, 20, 0},
      {"seek 20 to 17, rate 1", 0x19, 20, 17, 3, 12, 17, 17, 0},
      {"seek 0 to 40 over index pulses", 0x19, 0, 40, 40, 12, 40, 40, 0},
      {"restore from 3, rate 3", 0x0B, 3, 0, 3, 3, 0, 0, 0x04},
      {"restore at track 0", 0x08, 0, 0, 0, 0, 0, 0, 0x04},
      {"step in with update, rate 2", 0x5A, 5, 0, 1, 2, 6, 6, 0},
      {"step out without update", 0x68, 5, 0, 1, 6, 4, 5, 0},
      {"step out at track 0", 0x78, 0, 0, 0, 0, 0, 0, 0x04},
      {"seek 0 to 1 leaves track 0", 0x18, 0, 1, 1, 6, 1, 1, 0},
      {"seek with verify", 0x1C, 0, 2, 2, 6, 2, 2, 0},
      {"verify past the image's tracks", 0x1C, 3, 5, 2, 6, 5, 5, 0x10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    floppy_head_track[0] = uint8_t(c.from);
    WD1772.TR = uint8_t(c.from);
    WD1772.DR = uint8_t(c.data);
    issue(c.command);
    ASSERT_GE(run_to_irq(), 0);
    ASSERT_EQ(int(steps.size()), c.pulses);
    for (size_t i = 1; i < steps.size(); i++) EXPECT_EQ(steps[i] - steps[i - 1], c.rate_ms * ms);
    EXPECT_EQ(floppy_head_track[0], c.head);
    EXPECT_EQ(WD1772.TR, c.tr);
    EXPECT_EQ(status() & 0x1D, c.bits);
  }
  // A verify times out six index pulses after the head settled.
  floppy_head_track[0] = WD1772.TR = 3;
  WD1772.DR = 5;
  issue(0x1C);
  run_to_irq();
  EXPECT_EQ(index_pulses, 6);
}

TEST_F(BitFdcTest, SpinUpWaitsSixIndexPulses) {
  insert_stw();
  issue(0x00);  // restore with spin-up, motor off
  EXPECT_EQ(WD1772.Phase, WD_PHASE_SPIN_UP_1);
  EXPECT_EQ(status() & (FDC_STR_MOTOR_ON | FDC_STR_BUSY | FDC_STR_SPUN_UP),
            FDC_STR_MOTOR_ON | FDC_STR_BUSY);
  ASSERT_GE(run_to_irq(), 0);
  EXPECT_EQ(index_pulses, 6);
  EXPECT_TRUE(status() & FDC_STR_SPUN_UP);
  // Ten index pulses after the command the motor stops.
  run_for(11 * int32_t(SF314[0].cycles_per_byte * WORDS));
  EXPECT_FALSE(status() & FDC_STR_MOTOR_ON);
  EXPECT_FALSE(SF314[0].State & DRIVE_MOTOR);
}

struct ReadCase {
  const char *what;
  std::vector<Sector> track;
  uint8_t command;
  int sector, dma_sectors;
  uint8_t status;        // of 0x3D after the interrupt
  int sectors_read;      // whole sectors in RAM, from the sector asked for on
  size_t sector_bytes;
  int index_pulses;      // -1: not counted
};

TEST_F(BitFdcTest, ReadSectorFindsItsIdAndDataMark) {
  std::vector<Sector> gap = nine_sectors();
  gap.erase(gap.begin() + 4);  // no sector 5
  std::vector<Sector> bad_id = nine_sectors(), bad_data = nine_sectors(), deleted = nine_sectors(),
                      long_sector = {{1}, {2, 3}, {3}};
  bad_id[2].id_crc = false;
  bad_data[2].data_crc = false;
  deleted[2].mark = 0xF8;
  const ReadCase cases[] = {
      {"sector 5", nine_sectors(), 0x88, 5, 1, 0x00, 1, 512, -1},
      {"sector 5 missing", gap, 0x88, 5, 1, 0x10, 0, 512, 5},
      {"ID field CRC error", bad_id, 0x88, 3, 1, 0x18, 0, 512, 5},
      {"data field CRC error", bad_data, 0x88, 3, 1, 0x08, 1, 512, -1},
      {"deleted data mark", deleted, 0x88, 3, 1, 0x20, 1, 512, -1},
      {"1024-byte sector", long_sector, 0x88, 2, 2, 0x00, 1, 1024, -1},
      {"multiple sectors to the end of the track", nine_sectors(), 0x98, 1, 12, 0x10, 9, 512, -1},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    insert_stw({{{0, 1}, sectors_track(1, 0, c.track)}});
    floppy_head_track[0] = WD1772.TR = 1;
    WD1772.SR = uint8_t(c.sector);
    for (uint32_t i = 0; i < 12 * 512; i++) set_ram(0x20000 + i, 0);
    dma_setup(0x20000, c.dma_sectors, false);
    EXPECT_EQ(run_command(c.command) & 0x3D, c.status);
    if (c.index_pulses >= 0) {
      EXPECT_EQ(index_pulses, c.index_pulses);
    }
    for (int k = 0; k < c.sectors_read; k++) {
      const uint32_t at = 0x20000 + uint32_t(k * c.sector_bytes);
      EXPECT_EQ(ram_bytes(at, c.sector_bytes), sector_data(1, 0, c.sector + k, c.sector_bytes))
          << "sector " << c.sector + k;
    }
    EXPECT_EQ(Dma.BaseAddress, 0x20000u + uint32_t(c.sectors_read * c.sector_bytes));
  }
}

TEST_F(BitFdcTest, WriteSectorLaysDownAFieldTheReaderFinds) {
  insert_stw();
  floppy_head_track[0] = WD1772.TR = 2;
  psg_reg[PSGR_PORT_A] = 0x04;  // side 1
  for (uint8_t cm : {uint8_t(0xA8), uint8_t(0xA9)}) {  // ordinary and deleted data mark
    SCOPED_TRACE(int(cm));
    for (uint32_t i = 0; i < 512; i++) set_ram(0x30000 + i, uint8_t(i * 3 + cm));
    WD1772.SR = 4;
    dma_setup(0x30000, 1, true);
    EXPECT_EQ(run_command(cm) & 0x7D, 0);
    bool seen = false;
    for (const StwSector &s : stw_find_sectors(ImageSTW[0], 1, 2)) {
      if (s.id.num != 4) continue;
      seen = true;
      EXPECT_TRUE(s.data_crc_right);
      EXPECT_EQ(s.deleted, cm == 0xA9);
      EXPECT_EQ(s.data, ram_bytes(0x30000, 512));
    }
    EXPECT_TRUE(seen);
    // The sectors around it are as they were.
    WD1772.SR = 5;
    dma_setup(0x20000, 1, false);
    EXPECT_EQ(run_command(0x88) & 0x3D, 0);
    EXPECT_EQ(ram_bytes(0x20000, 512), sector_data(2, 1, 5));
  }
  EXPECT_TRUE(A.WrittenTo);
}

TEST_F(BitFdcTest, ReadOnlyImagesRefuseWritesWithTheWriteProtectBit) {
  insert_stw({}, true);
  ASSERT_TRUE(A.ReadOnly);
  const Bytes before = read_file(path);
  struct stat st_before, st_after;
  stat(path.c_str(), &st_before);
  dma_setup(0x30000, 1, true);
  WD1772.SR = 1;
  EXPECT_EQ(run_command(0xA8) & 0x7D, 0x40) << "write sector";
  EXPECT_EQ(run_command(0xF8) & 0x7D, 0x40) << "write track";
  EXPECT_TRUE(A.RemoveDisk(false));
  EXPECT_EQ(read_file(path), before);
  stat(path.c_str(), &st_after);
  EXPECT_EQ(st_after.st_ino, st_before.st_ino) << "never rewritten";
}

TEST_F(BitFdcTest, ReadAddressGivesTheNextIdOrTimesOut) {
  MfmTrackWriter blank;
  blank.FillTo(WORDS);
  insert_stw({{{0, 3}, blank.words}});
  floppy_head_track[0] = 2;
  WD1772.TR = 0;
  dma_setup(0x20000, 1, false);
  EXPECT_EQ(run_command(0xC8) & 0x3D, 0);
  // Six bytes of some ID field of track 2 wait in the DMA chip's FIFO; the ID's track goes
  // to the sector register.
  ASSERT_EQ(Dma.FifoIndex(), 6);
  const uint8_t *fifo = Dma.Fifo[Dma.FifoBuffer()];
  const Bytes id(fifo, fifo + 6);
  EXPECT_EQ(id[0], 2);
  EXPECT_EQ(id[1], 0);
  EXPECT_GE(id[2], 1);
  EXPECT_LE(id[2], 9);
  EXPECT_EQ(id[3], 2);
  EXPECT_EQ(WD1772.SR, 2);
  uint16_t crc = 0xFFFF;
  for (uint8_t b : {uint8_t(0xA1), uint8_t(0xA1), uint8_t(0xA1), uint8_t(0xFE), id[0], id[1],
                    id[2], id[3]})
    fdc_add_to_crc(crc, b);
  EXPECT_EQ(id[4] << 8 | id[5], crc);

  floppy_head_track[0] = 3;  // no ID fields
  EXPECT_EQ(run_command(0xC8) & 0x3D, 0x10);
  EXPECT_EQ(index_pulses, 5);
}

TEST_F(BitFdcTest, ReadTrackGivesOneRevolutionWithTheFirstSyncAs14) {
  insert_stw();
  for (uint32_t i = 0; i < 13 * 512; i++) set_ram(0x20000 + i, 0);
  dma_setup(0x20000, 13, false);
  EXPECT_EQ(run_command(0xE8) & 0x3D, 0);
  const uint32_t bytes = Dma.BaseAddress - 0x20000;
  // Whole 16-byte blocks of the revolution.
  EXPECT_EQ(bytes, uint32_t(WORDS / 16 * 16));
  const Bytes t = ram_bytes(0x20000, bytes);
  int groups = 0;
  for (size_t i = 0; i + 4 < t.size(); i++) {
    if (t[i] == 0x14 && t[i + 1] == 0xA1 && t[i + 2] == 0xA1) {
      groups++;
      EXPECT_TRUE(t[i + 3] == 0xFE || t[i + 3] == 0xFB) << i;
    }
    EXPECT_FALSE(t[i] == 0xA1 && t[i + 1] == 0xA1 && t[i + 2] == 0xA1)
        << "a group starts with 0x14";
  }
  EXPECT_EQ(groups, 18) << "an ID and a data field for each of nine sectors";
}

TEST_F(BitFdcTest, WriteTrackTurnsF5F6AndF7IntoSyncsAndCrcs) {
  insert_stw();
  // A format of two sectors; 0xF7 gives the CRC from the last 0xF5 group.
  Bytes f;
  auto add = [&](uint8_t b, int n) { f.insert(f.end(), size_t(n), b); };
  add(0x4E, 60);
  for (int n = 1; n <= 2; n++) {
    add(0x00, 12), add(0xF5, 3), add(0xFE, 1);
    f.insert(f.end(), {0x01, 0x00, uint8_t(n), 0x02});
    add(0xF7, 1), add(0x4E, 22), add(0x00, 12), add(0xF5, 3), add(0xFB, 1);
    for (int i = 0; i < 512; i++) f.push_back(uint8_t(n + i % 100));  // no 0xF5 to 0xF7
    add(0xF7, 1), add(0x4E, 40);
  }
  add(0xF6, 3);  // index-mark syncs, as some formats write them
  add(0x4E, 7000 - int(f.size()));
  for (size_t i = 0; i < f.size(); i++) set_ram(0x40000 + uint32_t(i), f[i]);
  floppy_head_track[0] = WD1772.TR = 1;
  dma_setup(0x40000, 14, true);
  EXPECT_EQ(run_command(0xF8) & 0x7D, 0);

  std::vector<StwSector> found = stw_find_sectors(ImageSTW[0], 0, 1);
  ASSERT_EQ(found.size(), 2u);
  for (int n = 1; n <= 2; n++) {
    const StwSector &s = found[size_t(n - 1)];
    EXPECT_EQ(s.id.track, 1);
    EXPECT_EQ(s.id.num, n);
    EXPECT_TRUE(s.id_crc_right);
    EXPECT_TRUE(s.data_crc_right);
    EXPECT_EQ(s.data[0], n);
  }
  // One revolution of words was written, from the index pulse.
  ImageSTW[0].LoadTrack(0, 1);
  TWD1772MFM m;
  m.encoded = ImageSTW[0].GetMfmData(0);
  m.Decode();
  EXPECT_EQ(m.data, 0x4E);
  int c2 = 0;
  for (int i = 0; i < WORDS; i++) c2 += ImageSTW[0].GetMfmData(i) == 0x5224;
  EXPECT_EQ(c2, 3);

  // The written track reads back through the controller.
  WD1772.SR = 2;
  dma_setup(0x20000, 1, false);
  EXPECT_EQ(run_command(0x88) & 0x3D, 0);
  EXPECT_EQ(ram(0x20000 + 150), uint8_t(2 + 50));
}

TEST_F(BitFdcTest, ForceInterrupts) {
  insert_stw();
  // 0xD4: an interrupt at every index pulse until the next command.
  issue(0xD4);
  for (int n = 0; n < 3; n++) {
    EXPECT_FALSE(irq());
    index_pulses = 0;
    ASSERT_GE(run_to_irq(), 0);
    EXPECT_EQ(index_pulses, 1);
    status();  // acknowledges it
  }
  command(0xD0);
  EXPECT_FALSE(irq());
  run_for(3 * int32_t(SF314[0].cycles_per_byte * WORDS));
  EXPECT_FALSE(irq()) << "0xD0 raises none";

  // 0xD8 at once; a busy read is stopped.
  WD1772.SR = 1;
  dma_setup(0x20000, 1, false);
  command(0x88);
  run_for(1000);
  EXPECT_TRUE(WD1772.STR & FDC_STR_BUSY);
  command(0xD8);
  EXPECT_TRUE(irq());
  EXPECT_FALSE(WD1772.STR & FDC_STR_BUSY);
  status();
  EXPECT_TRUE(irq()) << "the first status read keeps an immediate interrupt";
  status();
  EXPECT_FALSE(irq());
  run_for(3 * int32_t(SF314[0].cycles_per_byte * WORDS));
  EXPECT_EQ(Dma.BaseAddress, 0x20000u) << "the read went no further";
}

TEST_F(BitFdcTest, ResetStopsTheProgram) {
  insert_stw();
  WD1772.SR = 1;
  dma_setup(0x20000, 1, false);
  command(0x88);
  run_for(1000);
  WD1772.Reset(false);
  run_for(12 * int32_t(SF314[0].cycles_per_byte * WORDS));
  EXPECT_FALSE(irq());
  EXPECT_EQ(Dma.BaseAddress, 0x20000u) << "no sector goes on into the new start";
  EXPECT_FALSE(SF314[0].State & DRIVE_MOTOR) << "the motor ran down";
}

}  // namespace
