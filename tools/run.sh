#!/usr/bin/env bash
# Installs, builds an optimised program folder (build-release/, no sanitizers) and starts the
# configuration program, with a simulated device on 127.0.0.1:60060 that stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-release -j"$(nproc)" --target RUD-9286PC devicesim
SIM=""
cleanup() { if [ -n "$SIM" ]; then kill "$SIM" 2>/dev/null || true; wait "$SIM" 2>/dev/null || true; fi; }
trap cleanup EXIT
trap 'exit 130' INT TERM
build-release/bin/devicesim --port 60060 &
SIM=$!
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a build-release/app/RUD-9286PC || status=$?
else
  build-release/app/RUD-9286PC || status=$?
fi
exit "$status"
