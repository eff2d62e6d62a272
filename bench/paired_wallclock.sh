#!/bin/sh
# Paired wall-clock runs of the speed benchmark's workloads for two builds:
#   bench/paired_wallclock.sh [-r ROUNDS] [-f FRAMES] BEFORE AFTER [WORKLOAD...]
# BEFORE and AFTER are speed_bench programs (build/bench/speed/speed_bench) of the two builds.
# Each workload (all that BEFORE lists by default) runs bare, BEFORE and AFTER in turn, ROUNDS
# times (11); each run times FRAMES frames (1000) after its start-up. Prints the medians of the
# host milliseconds per emulated second, and the median of the rounds' ratios AFTER / BEFORE
# (each pair run close together, so that it sees the same load of the host). About a minute
# with the defaults.
set -eu

usage() {
  echo "usage: $0 [-r ROUNDS] [-f FRAMES] BEFORE AFTER [WORKLOAD...]" >&2
  exit 2
}

rounds=11
frames=1000
while getopts r:f: opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    f) frames=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
before=$1
after=$2
shift 2
for bin in "$before" "$after"; do
  [ -x "$bin" ] || { echo "$0: $bin is not a program" >&2; exit 2; }
done
if [ $# -eq 0 ]; then
  set -- $("$before" --list | awk '{ print $1 }')
fi

# Host milliseconds per emulated second of one bare run.
run_ms() {
  "$1" --run "$2" "$frames" | awk '
    $1 == "speed_bench:" && $2 == "cycles" { found = 1; printf "%.3f\n", $7 / 1e6 / ($3 / $5) }
    END { if (!found) exit 1 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf "host ms per emulated second, median of %s alternating runs of %s frames;\n" "$rounds" "$frames"
printf "after/before: the median of the rounds' ratios\n"
printf "%-16s %10s %10s %13s\n" workload before after after/before
start=$(date +%s)
for w in "$@"; do
  a=""
  b=""
  ratios=""
  i=0
  while [ "$i" -lt "$rounds" ]; do
    ta=$(run_ms "$before" "$w") || { echo "$0: $before --run $w failed" >&2; exit 1; }
    tb=$(run_ms "$after" "$w") || { echo "$0: $after --run $w failed" >&2; exit 1; }
    a="$a $ta"
    b="$b $tb"
    ratios="$ratios $(echo "$tb $ta" | awk '{ print $1 / $2 }')"
    i=$((i + 1))
  done
  ma=$(echo $a | tr ' ' '\n' | median)
  mb=$(echo $b | tr ' ' '\n' | median)
  mr=$(echo $ratios | tr ' ' '\n' | median)
  printf "%-16s %10.2f %10.2f %13.3f\n" "$w" "$ma" "$mb" "$mr"
done
echo "($(($(date +%s) - start)) s in all)"
