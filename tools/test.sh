#!/usr/bin/env bash
# Installs, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRUD_SANITIZE=ON
cmake --build build -j"$(nproc)"
cd build
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
status=0
ctest --output-on-failure -j"$(nproc)" "$@" || status=$?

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

# The benchmarks are built (not run) so that they stay buildable; only they and what they need.
cd ..
if ! { cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUD_BUILD_BENCH=ON -DRUD_BUILD_TESTS=OFF >/dev/null &&
       cmake --build build-bench -j"$(nproc)" > build-bench.log 2>&1; }; then
  tail -50 build-bench.log >&2
  echo "The benchmarks do not build (build-bench/, whole output in build-bench.log)." >&2
  [ "$status" -ne 0 ] || status=1
fi
# Every fuzz target a few seconds on its committed corpus (clang tree build-fuzz/, only what they need).
if ! FUZZ_SCRATCH=1 bash tools/fuzz.sh 5; then
  echo "A fuzz target found a fault (build-fuzz/artifacts/)." >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
