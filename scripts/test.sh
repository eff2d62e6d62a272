#!/bin/sh
# Installs what the project needs, builds it and runs every test.
#   scripts/test.sh              plain build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
#   scripts/test.sh --tsan       ThreadSanitizer build of the port tests alone in build-tsan/
# GUI tests need an X server: when DISPLAY is not set, the tests run under Xvfb.
set -eu
cd "$(dirname "$0")/.."

"$(pwd)/scripts/install-deps.sh"

dir=build
flags="-DVEMRA_SANITIZE=OFF"
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags="-DVEMRA_SANITIZE=ON"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
tsan=""
if [ "${1:-}" = "--tsan" ]; then
  dir=build-tsan
  flags="-DVEMRA_TSAN=ON"
  tsan=1
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
fi
if [ "${CI:-}" = "true" ]; then
  flags="$flags -DVEMRA_WERROR=ON"
fi
jobs=$(nproc 2>/dev/null || echo 4)
# At most 8 jobs: the machine is shared.
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B "$dir" $flags
if [ -n "$tsan" ]; then
  # Only the tests whose device threads share the rings, the agenda and the MFP's state.
  cmake --build "$dir" -j "$jobs" --target input_ports
  exec ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R '^(CircularBufferTest|PortIOTest|PortsTest)\.'
fi
cmake --build "$dir" -j "$jobs"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
fi
exec ctest --test-dir "$dir" --output-on-failure -j "$jobs"
