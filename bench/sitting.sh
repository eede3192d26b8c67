#!/usr/bin/env bash
# One sitting of the README's measured figures: every benchmark program of an optimised tree, each
# pinned to the same processors, with the 1-minute load average before and after each program.
#
#   bench/sitting.sh BUILD CPUS OUT     BUILD: the optimised tree (build-bench), CPUS: e.g. 6,7,
#                                       OUT: a folder for one file of output per program
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
cpus=$2
out=$3
mkdir -p "$out"

load() { cut -d' ' -f1 /proc/loadavg; }

{
  date -u +%FT%TZ
  grep -m1 "model name" /proc/cpuinfo
  grep -m1 "cpu family" /proc/cpuinfo
  grep -m1 "^model[[:space:]]" /proc/cpuinfo
  grep -m1 "stepping" /proc/cpuinfo
  grep -m1 "cpu MHz" /proc/cpuinfo
  echo "max MHz: $(lscpu | sed -n 's/^CPU max MHz:[[:space:]]*//p')"
  echo "processors: $(nproc --all), with sha_ni: $(grep -c sha_ni /proc/cpuinfo)"
  echo "pinned to: $cpus"
} > "$out/machine.txt"

# row NAME PROGRAM [ARGS...]: a program of google-benchmark also writes NAME.json.
row() {
  local name=$1; shift
  local before; before=$(load)
  {
    echo "# $(date -u +%T) load before $before"
    taskset -c "$cpus" "$@"
    echo "# rc $? at $(date -u +%T) load after $(load)"
  } > "$out/$name.txt" 2>&1
}
gb() { local name=$1 prog=$2; shift 2; row "$name" "$build/bin/$prog" --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@"; }

gb database bench_platform_database
gb startup bench_shell_startup
row process "$build/bin/bench_shell_process" 20
gb login bench_shell_login
gb import bench_devices_import
gb registration bench_registration
gb monitor bench_devices_monitor
gb link bench_link
gb cardlib bench_cardlib
gb card bench_card
gb transfer bench_transfer
gb flow bench_flow
gb workbook bench_platform_workbook
row tally "$build/bin/bench_tally_totalclass"
row collector "$build/bin/bench_collector" 100 24
# The two rows measured against a floor, again with their repetitions interleaved with the floor's, so
# that a change of the machine's pace during the run falls on both alike.
gb login-interleaved bench_shell_login --benchmark_filter='Current|Alone' --benchmark_repetitions=4 \
  --benchmark_enable_random_interleaving=true
gb registration-interleaved bench_registration --benchmark_filter='Floor|Pack|Unpack' \
  --benchmark_enable_random_interleaving=true
"$here/tally/peers/compare.sh" "$build" "$cpus" > "$out/peers.txt" 2>&1
date -u +%FT%TZ >> "$out/machine.txt"
