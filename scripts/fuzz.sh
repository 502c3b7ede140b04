#!/usr/bin/env bash
# Builds the album fuzzer with clang and runs it for a bounded time (FUZZ_SECONDS,
# default 90) from a seed corpus of small albums made by the album writer; the corpus
# it grows is kept in build-fuzz/ for the next run. A crash fails the run and leaves its
# input in build-fuzz/fuzz-crashes/: add that file to fuzz/regressions/, where the test
# suite replays it, and fix the fault.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
seconds=${FUZZ_SECONDS:-90}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQUILLANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLANE_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target album_fuzzer make-fuzz-seeds -j "$(nproc)" >/dev/null
seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
crashes="$build/fuzz-crashes"
mkdir -p "$seeds" "$corpus" "$crashes"
"$build/bin/make-fuzz-seeds" "$seeds"
log="$build/fuzz.log"
# The decoder may legitimately allocate up to its pixel guard (512 MiB); anything above
# 1 GiB in one allocation, or a run over 25 s, is a finding.
set +e
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
  "$build/bin/album_fuzzer" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -max_len=8192 -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" "$seeds" fuzz/regressions >"$log" 2>&1
rc=$?
set -e
if [ $rc -ne 0 ]; then
  tail -60 "$log"
  echo "album fuzzer FAILED (exit $rc); inputs in $crashes:" >&2
  ls -la "$crashes" >&2
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done' "$log" || true
echo "album fuzzer: no crash in ${seconds} s"
