#!/usr/bin/env bash
# Installs, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRUD_SANITIZE=ON
cmake --build build -j"$(nproc)"
cd build
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
ctest --output-on-failure -j"$(nproc)" "$@"
