#!/usr/bin/env bash
# Installs, builds the whole optimised program folder (build-release/app: both programs, the card
# library, the modules and the data; no sanitizers) and the simulated peers (build-release/bin:
# devicesim, modemsim, cardsim, cardformat), and starts the configuration program, with a
# simulated device on 127.0.0.1:60060 and a simulated remote modem on 127.0.0.1:60061 that stop
# when the program ends. The program folder's device list gets the simulated device as device 001
# (once; an entry 001 the operator changed stays as it is).
# RUD_JOBS=N builds with N jobs (default: one per core). A second run with nothing changed builds
# nothing: the tree is configured once, and later runs leave it to the build to configure again
# when a CMakeLists.txt changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs="${RUD_JOBS:-$(nproc)}"
[ -f build-release/build.ninja ] || cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-release -j"$jobs" --target app_folder devicesim modemsim seeddevice cardsim cardformat
build-release/bin/seeddevice build-release/app 001 127.0.0.1 60060
SIMS=()
cleanup() {
  for pid in "${SIMS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${SIMS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM
build-release/bin/devicesim --port 60060 &
SIMS+=("$!")
build-release/bin/modemsim --port 60061 &
SIMS+=("$!")
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a build-release/app/RUD-9286PC || status=$?
else
  build-release/app/RUD-9286PC || status=$?
fi
exit "$status"
