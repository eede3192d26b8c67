#!/usr/bin/env bash
# The books of a year of hourly tallies (24 lines: the Line and LineGroup books) made by the program's
# builder, then books of the same sheets, rows and cells written by libxlsxwriter and by openpyxl.
# The builder's time covers reading the raw records, working out every row and writing the books;
# the other writers' covers reading a plain dump of those cells and writing the books. Wall time and
# peak memory of each, optionally pinned to some processors.
#
#   bench/tally/peers/compare.sh BUILD [CPUS]      BUILD: a tree with bench_tally_totalclass (build-bench)
#                                                  CPUS: e.g. 0,1 (taskset)
# Needs libxlsxwriter-dev and python3-openpyxl (apt-get install -y libxlsxwriter-dev python3-openpyxl).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
pin=()
[ -n "${2:-}" ] && pin=(taskset -c "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/Work/Auto" "$work/app/save" "$work/dumps" "$work/out"
cp -r "$build/app/XLFormat" "$work/app/"
gcc -O2 -o "$work/write_xlsxwriter" "$here/write_xlsxwriter.c" $(pkg-config --cflags --libs xlsxwriter)

measure() { # label command...: wall seconds and peak MB from GNU time
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "${pin[@]}" "$@" > /dev/null
  read -r wall kb < "$work/time"
  printf '%s %s %s\n' "$label" "$wall" "$((kb / 1024))"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"${pin[@]}" "$build/bin/bench_tally_totalclass" year "$work/app"
mapfile -t books < <(find "$work/app/save" -name '*.xlsx' | sort)
sheets=0
for b in "${books[@]}"; do
  n=$(basename "$b" .xlsx)
  /usr/bin/python3 "$here/dump_book.py" "$b" "$work/dumps/$n.txt"
  sheets=$((sheets + $(grep -c '^S	' "$work/dumps/$n.txt")))
done
echo "${#books[@]} books, $sheets sheets"
total() { # label writer: every book, summed
  local label=$1 writer=$2 wall=0 peak=0
  for b in "${books[@]}"; do
    n=$(basename "$b" .xlsx)
    read -r _ w m < <(measure x $writer "$work/dumps/$n.txt" "$work/out/$n-$label.xlsx")
    wall=$(echo "$wall + $w" | bc)
    [ "$m" -gt "$peak" ] && peak=$m
  done
  printf '%-12s wall %6.2f s  peak %4d MB\n' "$label" "$wall" "$peak"
}
total libxlsxwriter "$work/write_xlsxwriter"
total openpyxl "/usr/bin/python3 $here/write_openpyxl.py"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
