#!/usr/bin/env bash
# Profiles boxgrid and cellpull on the mid-size benchmark inputs with perf, and writes the
# hottest functions (own time, and time including callees) to bench/data/profile/.
# Usage: bench/profile.sh [BUILD_DIR]   (default build-bench-prof: -O2 -g, frame pointers)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-bench-prof}
data=$repo/bench/data
out=$data/profile
command -v perf >/dev/null || { echo "profile.sh: perf is not installed" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$repo" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DBOXGRID_WERROR=ON \
    -DCMAKE_CXX_FLAGS=-fno-omit-frame-pointer
fi
cmake --build "$build" --target boxgrid cellpull
python3 "$repo/bench/gen_inputs.py" >/dev/null
mkdir -p "$out" "$data/tmp"

# name, then the command line of the run
profile() {
  local name=$1
  shift
  (cd "$out" && env -u BOXGRID -u OQ LC_ALL=C TMPDIR="$data/tmp" \
    perf record -q -g -o "$out/$name.data" "$@" </dev/null >/dev/null 2>&1)
  {
    echo "== $name: own time"
    perf report -i "$out/$name.data" --no-children --stdio -g none --percent-limit 1 2>/dev/null |
      grep -v '^#' | grep -v '^$'
    echo "== $name: including callees"
    perf report -i "$out/$name.data" --children --stdio -g none --percent-limit 2 2>/dev/null |
      grep -v '^#' | grep -v '^$'
  } >"$out/$name.txt"
  echo "$out/$name.txt"
}

profile boxgrid-count "$build/bin/boxgrid" /5 /-I "$data/table-100k-count.txt" "$out/count.tab"
profile boxgrid-markup "$build/bin/boxgrid" /-I "$data/table-100k-markup.txt" "$out/markup.tab"
profile cellpull "$build/bin/cellpull" "$data/doc-50mb.bin" "$out/doc.tst"
rm -f "$out/count.tab" "$out/markup.tab" "$out/doc.tst"
