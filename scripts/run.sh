#!/bin/sh
# Installs what the project needs, builds the emulator and starts it.
# Arguments are passed to the program (a TOS image, disk images, options).
set -eu
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"
if [ ! -f app/CMakeLists.txt ]; then
  echo "run.sh: the emulator program is not part of this tree yet; once app/ is in, this" >&2
  echo "run.sh: builds build/app/vemra and starts it with these arguments: $*" >&2
  exit 1
fi
cmake -S . -B build
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build -j "$jobs" --target vemra
exec build/app/vemra "$@"
