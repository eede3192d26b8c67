#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz/ and runs each on its corpus.
#   bash tools/fuzz.sh [seconds per target, default 5] [target ...]   (targets: the names in fuzz/corpus/)
# New inputs go to build-fuzz/corpus/<target>/; a finding is kept as build-fuzz/artifacts/<target>-crash-*.
# Exits non-zero when a target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(ls fuzz/corpus))

cmake -S . -B build-fuzz -G Ninja -DRUD_FUZZ=ON -DRUD_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# A program folder built by another tree (RUD_TEMPLATE_DIR, as tools/test.sh gives build/app) saves
# building its template database again here.
if [ -n "${RUD_TEMPLATE_DIR:-}" ] && [ -f "$RUD_TEMPLATE_DIR/Regist.dat" ]; then
  target=fuzz_programs
else
  target=fuzz
  RUD_TEMPLATE_DIR="$PWD/build-fuzz/app"
fi
cmake --build build-fuzz -j"${RUD_JOBS:-$(nproc)}" --target "$target" > build-fuzz.log 2>&1 || { tail -50 build-fuzz.log >&2; exit 1; }

export RUD_TEMPLATE_DIR QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
mkdir -p build-fuzz/artifacts
status=0
# FUZZ_SCRATCH=1 (CI): start from the committed seeds only, with what earlier runs found set aside.
out=corpus
[ "${FUZZ_SCRATCH:-0}" = 1 ] && out=scratch-corpus && rm -rf build-fuzz/scratch-corpus
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/$out/$t"
  # The first folder takes what the run finds; the committed seeds are only read.
  if ! (cd build-fuzz && "bin/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=0 \
        -artifact_prefix="artifacts/$t-" "$out/$t" "../fuzz/corpus/$t" > "artifacts/$t.log" 2>&1); then
    echo "fuzz_$t found a fault:" >&2
    grep -E "ERROR|property broken|runtime error|Test unit written" "build-fuzz/artifacts/$t.log" | head -5 >&2
    status=1
  else
    echo "fuzz_$t: $(grep -Eo '#[0-9]+' "build-fuzz/artifacts/$t.log" | tail -1 | tr -d '#') runs in ${seconds}s, nothing found"
  fi
done
exit "$status"
