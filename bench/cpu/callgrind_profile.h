// What the benchmarks that count host instructions share: temporary files, running a program
// (valgrind, callgrind_annotate) and the total a callgrind profile counted.
#ifndef VEMRA_BENCH_CALLGRIND_PROFILE_H
#define VEMRA_BENCH_CALLGRIND_PROFILE_H

#include <string>
#include <vector>

// A new empty file named after `what` in $TMPDIR (or /tmp); empty when none could be made.
std::string bench_temp_file(const char *what);

// Runs argv (its first word looked up on PATH) and waits for it, its standard output into
// out_path when one is given; true when it exited with 0.
bool bench_spawn(const std::vector<std::string> &argv, const std::string &out_path = "");

// The host instructions counted in a callgrind profile; 0 when it cannot be read.
double callgrind_total(const std::string &path);

#endif
