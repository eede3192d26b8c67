#!/usr/bin/env bash
# Installs, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
# RUD_JOBS=N builds and tests with N jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs="${RUD_JOBS:-$(nproc)}"
# The benchmarks are built in the same tree (not run), so that they stay buildable without a
# second full compile.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRUD_SANITIZE=ON -DRUD_BUILD_BENCH=ON
cmake --build build -j"$jobs"
cd build
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
# The tests' scratch folders in memory where a tmpfs has room: their databases write with fsync.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] \
   && [ "$(df -Pk /dev/shm | awk 'NR == 2 {print $4}')" -gt 2097152 ]; then
  TMPDIR="$(mktemp -d /dev/shm/rud-test.XXXXXX)"
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi
status=0
ctest --output-on-failure -j"$jobs" "$@" || status=$?

# A sanitizer report fails the run even when its test exited 0 (a crash in another thread after
# the test passed, say). CTest keeps every test's whole output in LastTest.log.
log=Testing/Temporary/LastTest.log
reports='ERROR: AddressSanitizer|ERROR: LeakSanitizer|AddressSanitizer:DEADLYSIGNAL|SEGV on unknown address|runtime error:|ThreadSanitizer|MemorySanitizer'
if [ -f "$log" ] && grep -qE "$reports" "$log"; then
  echo "Sanitizer reports in the output of:" >&2
  awk -v re="$reports" '/^[0-9]+\/[0-9]+ Test: /{name=$3} $0 ~ re && !(name in seen){seen[name]; print "  " name}' "$log" >&2
  echo "(details: build/$log)" >&2
  [ "$status" -ne 0 ] || status=1
fi

cd ..
# Every fuzz target a few seconds on its committed corpus (clang tree build-fuzz/, only what they need).
# They copy the program folder this tree built.
if ! FUZZ_SCRATCH=1 RUD_TEMPLATE_DIR="$PWD/build/app" bash tools/fuzz.sh 5; then
  echo "A fuzz target found a fault (build-fuzz/artifacts/)." >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
