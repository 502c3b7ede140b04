#!/usr/bin/env bash
# Builds Quillane and runs every test: the threaded tests under ThreadSanitizer, then
# the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build-tsan -G Ninja -DQUILLANE_SANITIZE=thread -DQUILLANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan --target tsan_tests -j "$jobs"
(cd build-tsan && ctest -L tsan --output-on-failure -j "$jobs")

# The Debian package: contents, declared runtime packages, a stripped player, installing.
bash scripts/package-check.sh

# The portable album in bare Debian 11, 12 and 13 roots, on X11, Wayland and PulseAudio.
bash scripts/portable-check.sh

# The album fuzzer for a bounded time (clang + libFuzzer + ASan/UBSan).
FUZZ_SECONDS=${FUZZ_SECONDS:-90} bash scripts/fuzz.sh

cmake -S . -B build-asan -G Ninja -DQUILLANE_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs")
