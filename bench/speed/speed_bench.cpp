// speed_bench [--frames N] [--profile] [WORKLOAD...]: the host instructions spent per emulated
// second by each workload (all by default), counted by callgrind (valgrind's instruction
// counter, which the load of the host does not change). Each workload runs under valgrind
// twice, for N and for 2N frames (100 by default) after its start-up, and the figures are the
// difference of the two, so that power-on, boot and set-up are left out. For the CPU-bound
// mix they are also given per 68000 instruction. --profile keeps both profiles and prints the
// ten functions of highest self cost in the difference.
//
// speed_bench --run WORKLOAD FRAMES runs one workload bare and prints the emulated cycles of
// the frames measured, the model's cycles a second and the host nanoseconds they took (what
// bench/paired_wallclock.sh times); speed_bench --list names the workloads.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "callgrind_profile.h"
#include "speed_workloads.h"

namespace {

const char *const USAGE =
  "usage: speed_bench [--frames N] [--profile] [WORKLOAD...]\n"
  "       speed_bench --run WORKLOAD FRAMES\n"
  "       speed_bench --list\n";

bool read_run(const std::string &path, SpeedRun &run)
{
  FILE *f = fopen(path.c_str(), "r");
  if (f == nullptr)
    return false;
  unsigned long long cycles = 0, ns = 0;
  char line[256];
  bool ok = false;
  while (!ok && fgets(line, sizeof line, f) != nullptr)
    ok = sscanf(line, "speed_bench: cycles %llu hz %u host_ns %llu", &cycles, &run.hz, &ns) == 3;
  fclose(f);
  run.cycles = cycles;
  run.host_ns = ns;
  return ok && cycles > 0 && run.hz > 0;
}

// The self cost of every function in a profile, from callgrind_annotate's list by file and
// function ("1,234 (5.6%)  file:function [object]"), the parts inlined from other files
// added up.
std::map<std::string, double> profile_functions(const std::string &profile)
{
  std::map<std::string, double> costs;
  std::string listing = bench_temp_file("speed_bench-annotate");
  if (listing.empty() ||
      !bench_spawn({"callgrind_annotate", "--threshold=100", "--inclusive=no", "--auto=no", profile}, listing)) {
    unlink(listing.c_str());
    return costs;
  }
  std::ifstream in(listing);
  std::string line;
  bool in_list = false;
  while (std::getline(in, line)) {
    if (line.find("file:function") != std::string::npos) {
      in_list = true;
      continue;
    }
    size_t i = line.find_first_not_of(' ');
    if (!in_list || i == std::string::npos || !isdigit((unsigned char)line[i]))
      continue;
    std::string number;
    for (; i < line.size() && (isdigit((unsigned char)line[i]) || line[i] == ','); i++)
      if (line[i] != ',')
        number += line[i];
    size_t name = line.find(':', i);
    if (name == std::string::npos)
      continue;
    std::string function = line.substr(name + 1);
    size_t object = function.rfind(" [");
    if (object != std::string::npos)
      function.erase(object);
    costs[function] += atof(number.c_str());
  }
  unlink(listing.c_str());
  return costs;
}

// The ten functions that cost the most themselves over the frames between the two profiles.
void print_top_functions(const std::string &shorter, const std::string &longer, double total, double per_second)
{
  std::map<std::string, double> a = profile_functions(shorter), b = profile_functions(longer);
  if (b.empty()) {
    printf("    (callgrind_annotate gave no listing)\n");
    return;
  }
  std::vector<std::pair<double, std::string>> costs;
  for (const auto &f : b)
    costs.push_back({f.second - a[f.first], f.first});
  std::sort(costs.begin(), costs.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
  for (size_t k = 0; k < costs.size() && k < 10; k++) {
    printf("    %5.1f%% %7.2f M  %s\n", 100 * costs[k].first / total, costs[k].first / total * per_second / 1e6,
           costs[k].second.c_str());
  }
}

// One run of the workload under callgrind; false when valgrind could not run it.
bool profile_run(const char *self, const SpeedWorkload &w, int frames, const std::string &profile, SpeedRun &run)
{
  std::string out = bench_temp_file("speed_bench-run");
  if (out.empty())
    return false;
  bool ok = bench_spawn({"valgrind", "--tool=callgrind", "--quiet", "--callgrind-out-file=" + profile, self, "--run",
                   w.name, std::to_string(frames)},
                  out) &&
            read_run(out, run);
  unlink(out.c_str());
  return ok;
}

int measure(const char *self, const std::vector<const SpeedWorkload *> &chosen, int frames, bool keep)
{
  printf("host instructions per emulated second under callgrind, frames %d to %d after the start-up\n", frames,
         2 * frames);
  double mix_instructions_per_cycle = 0;
  for (const SpeedWorkload *w : chosen) {
    std::string shorter = bench_temp_file("speed_bench-short"), longer = bench_temp_file("speed_bench-long");
    SpeedRun a, b;
    bool ok = !shorter.empty() && !longer.empty() && profile_run(self, *w, frames, shorter, a) &&
              profile_run(self, *w, 2 * frames, longer, b);
    double instructions = callgrind_total(longer) - callgrind_total(shorter);
    double cycles = double(b.cycles) - double(a.cycles);
    if (!ok || instructions <= 0 || cycles <= 0) {
      fprintf(stderr, "speed_bench: valgrind did not profile %s (is valgrind installed?)\n", w->name);
      unlink(shorter.c_str());
      unlink(longer.c_str());
      return 1;
    }
    double per_second = instructions / cycles * b.hz;
    printf("  %-45s %7.1f M", w->title, per_second / 1e6);
    if (w->mix) {
      if (mix_instructions_per_cycle == 0)
        mix_instructions_per_cycle =
          double(speed_mix_instructions(w->start_frames + frames, uint64_t(cycles))) / cycles;
      printf("  %6.1f per 68000 instruction", instructions / (cycles * mix_instructions_per_cycle));
    }
    printf("\n");
    if (keep) {
      print_top_functions(shorter, longer, instructions, per_second);
      printf("    profiles kept: %s (%d frames), %s (%d frames)\n", shorter.c_str(), frames, longer.c_str(),
             2 * frames);
    } else {
      unlink(shorter.c_str());
      unlink(longer.c_str());
    }
    fflush(stdout);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc == 2 && !strcmp(argv[1], "--list")) {
    for (int i = 0; i < speed_workload_count; i++)
      printf("%-16s %s\n", speed_workloads[i].name, speed_workloads[i].title);
    return 0;
  }
  if (argc == 4 && !strcmp(argv[1], "--run")) {
    const SpeedWorkload *w = speed_workload(argv[2]);
    int frames = atoi(argv[3]);
    if (w == nullptr || frames < 1) {
      fprintf(stderr, "%s", USAGE);
      return 2;
    }
    SpeedRun run;
    std::string error;
    if (!speed_workload_run(*w, frames, run, error)) {
      fprintf(stderr, "speed_bench: %s\n", error.c_str());
      return 1;
    }
    printf("speed_bench: cycles %llu hz %u host_ns %llu\n", (unsigned long long)run.cycles, run.hz,
           (unsigned long long)run.host_ns);
    return 0;
  }
  int frames = 100;
  bool keep = false;
  std::vector<const SpeedWorkload *> chosen;
  for (int i = 1; i < argc; i++) {
    const SpeedWorkload *w = speed_workload(argv[i]);
    if (!strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--profile")) {
      keep = true;
    } else if (w != nullptr) {
      chosen.push_back(w);
    } else {
      fprintf(stderr, "%s", USAGE);
      return 2;
    }
  }
  if (frames < 1) {
    fprintf(stderr, "%s", USAGE);
    return 2;
  }
  if (chosen.empty())
    for (int i = 0; i < speed_workload_count; i++)
      chosen.push_back(&speed_workloads[i]);
  // This program's own file, for valgrind to run.
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    fprintf(stderr, "speed_bench: cannot find its own program file\n");
    return 1;
  }
  self[n] = 0;
  return measure(self, chosen, frames, keep);
}
