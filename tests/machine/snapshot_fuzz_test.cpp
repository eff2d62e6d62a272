// The snapshot loader on mutated real snapshots, for a bounded time: bits flipped, numbers
// set to edge values, bytes cut, added and removed. A file the checking pass refuses must
// leave the machine as it was; a file it accepts is loaded and run for a frame. Run under
// the sanitizers, any fault ends the test. VEMRA_FUZZ_SECONDS (default 20) bounds the time,
// VEMRA_FUZZ_SEED (default 1) picks the mutations; the input being tried is kept in
// "fuzz-input-SEED.sts" in the working folder, so a crash leaves it behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sys/stat.h>

#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "emutos_machine.h"
#include "headless.h"
#include "machine/agenda.h"
#include "machine/mfp.h"
#include "machine/snapshot.h"
#include "machine/snapshot_front.h"
#include "storage/fdc.h"
#include "sts_layout.h"
#include "tests/support/tempdir.h"
#include "video/shifter.h"

namespace {

void write_file(const std::string &path, const std::vector<uint8_t> &b) {
  if (FILE *f = fopen(path.c_str(), "wb")) {
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
}

long env_number(const char *name, long fallback) {
  const char *v = getenv(name);
  return v && *v ? strtol(v, nullptr, 0) : fallback;
}

std::string machine_state() {
  std::string s = headless_cpu_state();
  s.append(reinterpret_cast<const char *>(Mem_End - mem_len), mem_len);
  s.append(reinterpret_cast<const char *>(mfp_reg), sizeof mfp_reg);
  s.append(reinterpret_cast<const char *>(&Shifter), sizeof Shifter);
  s += std::to_string(agenda_length) + " " + std::to_string(screen_res) + " " + std::to_string(shifter_freq);
  return s;
}

// The checking pass alone, as LoadSnapShot runs it first.
int check_file(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return SNAPSHOT_CORRUPT;
  FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
  TSnapShotMedia media;
  int result = LoadSaveAllStuff(f, LS_CHECK, -1, false, nullptr, &media);
  if (result == SNAPSHOT_OK && !snapshot_read_ram(f, LS_CHECK, media.ram_length)) result = SNAPSHOT_CORRUPT;
  fclose(f);
  return result;
}

class Mutator {
public:
  explicit Mutator(unsigned seed) : rng(seed) {}

  std::vector<uint8_t> mutate(const std::vector<uint8_t> &seed_file, size_t body_end) {
    std::vector<uint8_t> b = seed_file;
    int steps = 1 + int(pick(3));
    for (int s = 0; s < steps && !b.empty(); s++) {
      // Mostly the body, where the numbers are; sometimes the RAM code.
      size_t limit = pick(8) ? (body_end < b.size() ? body_end : b.size()) : b.size();
      size_t at = pick(limit);
      switch (pick(6)) {
        case 0: b[at] ^= uint8_t(1u << pick(8)); break;
        case 1: b[at] = uint8_t(pick(256)); break;
        case 2: {
          static const uint32_t edges[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 24, 25, 26, 32, 33, 50, 60, 72,
                                           100, 101, 255, 256, 257, 260, 261, 512, 1024, 1025, 65535, 65536,
                                           0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x100000};
          uint32_t v = edges[pick(sizeof edges / sizeof edges[0])];
          at &= ~size_t(3);
          for (int k = 0; k < 4 && at + k < b.size(); k++) b[at + k] = uint8_t(v >> (8 * k));
          break;
        }
        case 3: b.resize(at); break;
        case 4: b.insert(b.begin() + long(at), size_t(1 + pick(8)), uint8_t(pick(256))); break;
        default: b.erase(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + 1 + pick(8)))); break;
      }
    }
    return b;
  }

private:
  std::mt19937 rng;
  size_t pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; }
};

TEST(SnapshotFuzz, MutatedSnapshotsNeverHurtTheLoaderOrTheMachine) {
  if (!have_emutos()) GTEST_SKIP() << "no TOS image at " << emutos_path();
  boot_emutos(200);
  agenda_add(agenda_fdc_motor_flag_off, 40, 1);
  TempDir dir;
  std::string saved = dir / "seed.sts";
  ASSERT_TRUE(SaveSnapShot(saved.c_str(), -1, false));
  std::vector<std::vector<uint8_t>> seeds = {read_bytes(saved),
                                             read_bytes(VEMRA_SOURCE_DIR "/tests/machine/data/emutos_v49.sts")};
  // Both name a TOS image that the loader keeps instead of looking for it.
  std::vector<size_t> body_end;
  for (auto &s : seeds) {
    StsFile f(s);
    f.set("media_flags", SNAPSHOT_KEEP_TOS | SNAPSHOT_KEEP_DISKS | SNAPSHOT_KEEP_CART);
    s = f.bytes;
    body_end.push_back(f.body_end);
  }

  const long seconds = env_number("VEMRA_FUZZ_SECONDS", 20);
  const unsigned seed = unsigned(env_number("VEMRA_FUZZ_SEED", 1));
  Mutator m(seed);
  const std::string input = "fuzz-input-" + std::to_string(seed) + ".sts";
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long tried = 0, accepted = 0;
  while (std::chrono::steady_clock::now() < until && tried < 1000000) {
    size_t which = size_t(tried % long(seeds.size()));
    std::vector<uint8_t> file = m.mutate(seeds[which], body_end[which]);
    write_file(input, file);
    tried++;
    std::string before = machine_state();
    if (check_file(file) != SNAPSHOT_OK) {
      ASSERT_EQ(machine_state(), before) << "a refused file changed the machine (seed " << seed << ", try " << tried << ")";
      continue;
    }
    accepted++;
    if (LoadSnapShot(input.c_str(), false, false, false)) headless_run_frames(1);
    // Back to a sound machine now and then.
    if (accepted % 16 == 0) {
      ASSERT_TRUE(LoadSnapShot(saved.c_str(), false, false, false));
    }
  }
  remove(input.c_str());
  printf("seed %u: %ld mutated snapshots tried in %ld s, %ld accepted\n", seed, tried, seconds, accepted);
  RecordProperty("tried", int(tried));
  EXPECT_GT(tried, 0);
}

}  // namespace
