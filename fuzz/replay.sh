#!/usr/bin/env bash
# The short pass of one fuzz target that the tests run: every input of its corpus, then a
# fixed number of executions mutated from a fixed seed. A crash, hang, leak or sanitizer
# report fails the test, so an input put into the corpus keeps failing until it is fixed.
#
#   fuzz/replay.sh BINARY NAME RUNS SCRATCH
#
# New inputs go to SCRATCH, never into the corpus under fuzz/.
set -euo pipefail
binary=$1 name=$2 runs=$3 scratch=$4
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/corpus/$name"

if [ ! -x "$binary" ]; then
  echo "replay: $binary is missing; build the fuzzing configuration first (make build-fuzz)" >&2
  exit 1
fi
rm -rf "$scratch"
mkdir -p "$scratch/new"
args=(-runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2560 -artifact_prefix="$scratch/" -print_final_stats=1)
if [ -f "$here/dict/$name.dict" ]; then
  args+=(-dict="$here/dict/$name.dict")
fi
exec "$binary" "${args[@]}" "$scratch/new" "$corpus"
