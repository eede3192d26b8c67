#!/usr/bin/env bash
# Installs, builds and starts the configuration program, with a simulated device on 127.0.0.1:60060.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRUD_SANITIZE=ON
cmake --build build -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=0
if [ -x build/bin/devicesim ]; then
  build/bin/devicesim --port 60060 &
  SIM=$!
  trap 'kill $SIM 2>/dev/null || true' EXIT
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/app/RUD-9286PC
fi
build/app/RUD-9286PC
