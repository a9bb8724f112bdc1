#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS seconds (default 60), as many at a time as there
# are cores (FUZZ_JOBS to change).  Each target starts from its seed corpus in corpus/<name>/
# and keeps what it finds in WORK/<name>/corpus; inputs that break a property land in
# WORK/<name>/artifacts.  Exits non-zero when any target found something.
#   usage: run_fuzzers.sh BIN_DIR [WORK_DIR]
set -euo pipefail

bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=${2:-$bin/../fuzz-work}
mkdir -p "$work"
work=$(cd "$work" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Input size limits: the extractor reads in 4000-byte chunks, so its inputs must span several.
max_len() {
  case "$1" in
    extract_cells_fuzz) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local target=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/artifacts"
  "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$target")" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$here/corpus/$target" >"$dir/log" 2>&1
}

targets=()
for corpus in "$here"/corpus/*/; do
  target=$(basename "$corpus")
  if [ ! -x "$bin/$target" ]; then
    echo "missing fuzz target $bin/$target (build with -DBOXGRID_FUZZ=ON)" >&2
    exit 1
  fi
  targets+=("$target")
done

echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time; work in $work"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  rm -f "$work/$target/status"
  (
    status=0
    run_one "$target" || status=$?
    echo "$status" >"$work/$target/status"
  ) &
done
wait

failed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$work/$target/status")" = 0 ]; then status=ok; else status=FAILED; failed=1; fi
  runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target/log" | grep -o '[0-9]*$' || true)
  found=$(find "$work/$target/artifacts" -type f | wc -l)
  printf '%-26s %-7s runs %-10s findings %s\n' "$target" "$status" "${runs:-?}" "$found"
  if [ "$status" = FAILED ]; then grep -a -m3 -E 'property failed|ERROR:|SUMMARY' "$work/$target/log" | sed 's/^/    /'; fi
done
exit "$failed"
