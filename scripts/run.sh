#!/bin/sh
# Installs what the project needs, builds the emulator and starts it.
# Arguments are passed to the program (a TOS image, disk images, options).
set -eu
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"
cmake -S . -B build
cmake --build build -j "$(nproc 2>/dev/null || echo 4)" --target vemra
exec build/app/vemra "$@"
