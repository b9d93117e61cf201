#!/usr/bin/env bash
# `make fuzz`: runs fuzz targets of the fuzzing build for a bounded time each and reports,
# per target, the executions, the coverage reached and any finding.
#
#   fuzz/run.sh BUILD_DIR [TARGET...]
#
# Settings (environment): FUZZ_SECONDS per target (default 60), FUZZ_JOBS targets at once
# (default: the number of cores), FUZZ_ARGS extra libFuzzer options. Without TARGET names
# every target in fuzz/Targets.cmake runs.
#
# Each target keeps its working corpus in BUILD_DIR/fuzz-runs/NAME/corpus, so repeated
# runs build on each other; the seed corpus fuzz/corpus/NAME is read, never written.
# Findings land in BUILD_DIR/fuzz-runs/NAME/ as crash-*, leak-*, timeout-* or oom-*:
# once fixed, copy the input into fuzz/corpus/NAME/ so the tests keep replaying it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
extra=${FUZZ_ARGS:-}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^kelvanor_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$here/Targets.cmake")
fi

run_one() {
  local name=$1
  local dir="$build/fuzz-runs/$name"
  mkdir -p "$dir/corpus"
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
              -artifact_prefix="$dir/")
  if [ -f "$here/dict/$name.dict" ]; then
    args+=(-dict="$here/dict/$name.dict")
  fi
  # Targets whose readers take large inputs say how large in Targets.cmake (MAX_LEN).
  local max_len
  max_len=$(sed -n "s/^kelvanor_fuzz_target($name .*MAX_LEN \([0-9]*\).*/\1/p" "$here/Targets.cmake")
  if [ -n "$max_len" ]; then
    args+=(-max_len="$max_len")
  fi
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$name" "${args[@]}" $extra "$dir/corpus" "$here/corpus/$name" >"$dir/log" 2>&1
  echo $? >"$dir/status"
}

for name in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$name" ]; then
    echo "fuzz: no target '$name' in $build/fuzz" >&2
    exit 2
  fi
done

echo "fuzz: ${#targets[@]} target(s), ${seconds}s each, $jobs at a time"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n
  done
  rm -f "$build/fuzz-runs/$name/status"
  run_one "$name" &
done
wait

failed=0
printf '%-16s %12s %9s %7s %8s  %s\n' target executions exec/s cov ft result
for name in "${targets[@]}"; do
  dir="$build/fuzz-runs/$name"
  log="$dir/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  status=$(cat "$dir/status" 2>/dev/null || echo "?")
  if [ "$status" = 0 ]; then
    result=clean
  else
    failed=1
    result="FAILED ($(grep -m1 -E 'ERROR: |FUZZ_CHECK failed|SUMMARY: ' "$log" | sed 's/^==[0-9]*== *//'))"
    result+=" see $log"
  fi
  printf '%-16s %12s %9s %7s %8s  %s\n' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $failed
