#!/bin/sh
# Installs what the project needs, builds the emulator and starts it.
# Arguments are passed to the program (a TOS image, disk images, options).
set -eu
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"
cmake -S . -B build
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build -j "$jobs" --target vemra
# Started by its full path, the program keeps its settings (vemra.ini) and the
# files it writes in build/app.
exec "$(pwd)/build/app/vemra" "$@"
