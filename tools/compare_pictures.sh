#!/usr/bin/env bash
# Takes pictures of the main screens with this tree and compares them with pictures taken earlier
# (for example with the tree before a restructuring).
#
#   tools/compare_pictures.sh BEFORE AFTER [BUILD_DIR]
#
# BEFORE: a folder of pictures made by the same program on the other tree; AFTER: where this tree's
# pictures go (emptied first); BUILD_DIR: a configured build folder of this tree (default: build).
# The pictures (and the texts saved beside some) are taken twice to make sure a run repeats itself; for each pair that differs a
# side-by-side picture (before, after, changed pixels in red) goes to AFTER-diffs. Exits 1 when any
# pair differs.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
before="$1"
after="$2"
build="${3:-$here/build}"
[ -d "$before" ] || { echo "no folder $before" >&2; exit 2; }

cmake --build "$build" -j3 --target screenpictures
program="$(find "$build" -type f -name screenpictures -perm -u+x | head -n 1)"
[ -n "$program" ] || { echo "screenpictures was not built in $build" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
again="$(mktemp -d)"
trap 'rm -rf "$again"' EXIT
mkdir -p "$after"
rm -f "$after"/*.png
rm -rf "$after-diffs"
"$program" "$after"
"$program" "$again"
if ! /usr/bin/python3 "$here/tools/compare_pictures.py" "$after" "$again" >/dev/null; then
  echo "two runs of this tree give different pictures:" >&2
  /usr/bin/python3 "$here/tools/compare_pictures.py" "$after" "$again" >&2 || true
  exit 2
fi
/usr/bin/python3 "$here/tools/compare_pictures.py" "$before" "$after" "$after-diffs"
