// Snapshots of real software: saved after 600 frames, loaded into a fresh st-headless process
// and run 900 frames more. The fresh process must end exactly where the saving process ends
// when it loads its own snapshot and runs the same 900 frames: the same RAM, registers, chip
// state (the final snapshots byte for byte) and picture, so the file holds all of the state
// and nothing of the saving process is needed. Against one process that ran 1500 frames
// straight, the test reports what differs: a loaded snapshot starts its frame again at the
// frame's first cycle and its MFP timers at the resolution of an MFP clock, which the file
// format cannot carry finer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "headless.h"
#include "machine/snapshot_front.h"
#include "machine/blitter.h"
#include "sound/dma_sound.h"
#include "storage/blank_disk.h"
#include "../machine/sts_layout.h"
#include "support/wordrle.h"
#include "tests/support/tempdir.h"

namespace {

std::string tos_path() { return VEMRA_EMUTOS; }

std::vector<uint8_t> read_file(const std::string &path) {
  std::string s = TempDir::Read(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string shell_quoted(const std::string &s) { return "'" + s + "'"; }

std::vector<uint8_t> ram_of(const std::vector<uint8_t> &file) {
  StsFile f(file);
  std::vector<uint8_t> ram(mem_len);
  FILE *in = fmemopen(const_cast<uint8_t *>(file.data()) + f.body_end, file.size() - f.body_end, "rb");
  EasyUncompressToMem(ram.data(), long(ram.size()), in);
  fclose(in);
  return ram;
}

int differing_ram_words(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  std::vector<uint8_t> ra = ram_of(a), rb = ram_of(b);
  int n = 0;
  for (size_t i = 0; i + 1 < ra.size(); i += 2) n += ra[i] != rb[i] || ra[i + 1] != rb[i + 1];
  return n;
}

class SnapshotRoundTrip : public ::testing::Test {
protected:
  TempDir dir;
  HeadlessOptions options;

  void SetUp() override {
    struct stat st;
    if (stat(tos_path().c_str(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
    options.tos = tos_path();
    options.draw = true;
  }

  // The options again for st-headless.
  std::string command_line() const {
    std::string c = shell_quoted(ST_HEADLESS) + " --tos " + shell_quoted(options.tos) + " --borders";
    for (auto &d : options.drives) c += " --drive " + shell_quoted(std::string(1, char('A' + d.first)) + "=" + d.second);
    if (!options.disk[0].empty()) c += " --disk-a " + shell_quoted(options.disk[0]);
    return c;
  }

  // Saves after 600 frames; runs 900 more after loading the snapshot in this process and
  // in a fresh one, and 1500 straight in a third.
  void round_trip(const std::function<void()> &after_start = nullptr,
                  const std::function<void()> &at_save = nullptr) {
    options.borders = 1;
    std::string error;
    ASSERT_TRUE(headless_start(options, error)) << error;
    if (after_start) after_start();
    headless_run_frames(600);
    if (at_save) at_save();
    std::string saved = dir / "600.sts";
    ASSERT_TRUE(SaveSnapShot(saved.c_str(), -1, false));
    ASSERT_TRUE(LoadSnapShot(saved.c_str(), false, true, true));
    headless_run_frames(900);
    std::string here = dir / "here.sts", here_bmp = dir / "here.bmp";
    ASSERT_TRUE(SaveSnapShot(here.c_str(), -1, false));
    ASSERT_TRUE(headless_save_screenshot(here_bmp, error)) << error;
    ASSERT_TRUE(headless_eject_disks(error)) << error;

    std::string fresh = dir / "fresh.sts", fresh_bmp = dir / "fresh.bmp";
    std::string cmd = command_line() + " --load-snapshot " + shell_quoted(saved) + " --frames 900 --save-snapshot " +
                      shell_quoted(fresh) + " --screenshot " + shell_quoted(fresh_bmp) + " > " + shell_quoted(dir / "fresh.txt");
    ASSERT_EQ(system(cmd.c_str()), 0) << TempDir::Read(dir / "fresh.txt");
    EXPECT_EQ(read_file(fresh), read_file(here)) << "the fresh process ends elsewhere";
    EXPECT_EQ(read_file(fresh_bmp), read_file(here_bmp)) << "the pictures differ";

    // The run that was never interrupted, for the report.
    std::string here_regs = headless_cpu_state();
    ASSERT_TRUE(headless_start(options, error)) << error;
    if (after_start) after_start();
    headless_run_frames(1500);
    std::string straight = dir / "straight.sts", straight_bmp = dir / "straight.bmp";
    ASSERT_TRUE(SaveSnapShot(straight.c_str(), -1, false));
    ASSERT_TRUE(headless_save_screenshot(straight_bmp, error)) << error;
    ASSERT_TRUE(headless_eject_disks(error)) << error;
    bool same_registers = headless_cpu_state() == here_regs;
    bool same_picture = read_file(straight_bmp) == read_file(here_bmp);
    int ram_words = differing_ram_words(read_file(straight), read_file(here));
    printf("against 1500 frames straight: registers %s, picture %s, %d RAM words of %u differ\n",
           same_registers ? "the same" : "differ", same_picture ? "the same" : "differs", ram_words, mem_len / 2);
    RecordProperty("straight_registers_same", same_registers);
    RecordProperty("straight_picture_same", same_picture);
    RecordProperty("straight_ram_words_differing", ram_words);
  }
};

TEST_F(SnapshotRoundTrip, EmuTosDesktopWithAFloppyAndAHostFolder) {
  std::string disk = dir / "blank.st", folder = dir / "C";
  ASSERT_EQ(floppy_create_blank_image(disk.c_str(), 1440, 9, 2), 1);
  mkdir(folder.c_str(), 0700);
  if (FILE *f = fopen((folder + "/README.TXT").c_str(), "wb")) {
    fputs("a host folder as drive C:\r\n", f);
    fclose(f);
  }
  options.disk[0] = disk;
  options.drives.push_back({2, folder});
  round_trip();
}

TEST_F(SnapshotRoundTrip, CpuWorkloadImage) {
  std::vector<uint8_t> program = read_file(CPU_MIX_BIN);
  ASSERT_FALSE(program.empty()) << CPU_MIX_BIN;
  round_trip([&] {
    // The workload replaces TOS after a short boot: copied to 0x1000, run with interrupts masked.
    headless_run_frames(50);
    for (size_t i = 0; i < program.size(); i++) *(Mem_End_minus_1 - (0x1000 + i)) = program[i];
    sr = 0x2700;
    M68000.SetPC(0x1000);
  });
}

TEST_F(SnapshotRoundTrip, ProgramPlayingDmaSoundAndUsingTheBlitter) {
  std::string folder = dir / "C";
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/AUTO").c_str(), 0700);
  std::vector<uint8_t> prg = read_file(SNDBLIT_PRG);
  ASSERT_FALSE(prg.empty()) << SNDBLIT_PRG;
  if (FILE *f = fopen((folder + "/AUTO/SNDBLIT.PRG").c_str(), "wb")) {
    fwrite(prg.data(), 1, prg.size(), f);
    fclose(f);
  }
  options.drives.push_back({2, folder});
  round_trip([] { headless_run_frames(400); },
             [] {
               ASSERT_EQ(headless_lpeek(0x200), 0x534E4442u) << "the program did not start";
               EXPECT_EQ(dma_sound_control & 3, 3) << "the DMA sound is not playing";
               EXPECT_EQ(headless_lpeek(0x20C), 1u) << "no Blitter";
               EXPECT_TRUE(Blit.busy) << "the Blitter is not at work as the snapshot is taken";
               printf("%u blits started, the Blitter busy: %d, DMA sound at %06X\n", headless_lpeek(0x208),
                      int(Blit.busy), dma_sound_fetch_address);
             });
}

}  // namespace
