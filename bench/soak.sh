#!/usr/bin/env bash
# Soak test of the release player: SOAK_TRANSITIONS (default 500) changes of photo with
# interval 0 on Xvfb under random keys and mouse moves; reports crashes, hangs and
# resident memory growth. Not part of CI (about ten minutes); SOAK_TRANSITIONS=30 gives
# a short version.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${SOAK_BUILD:-build-pkg}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUILLANE_BENCH=OFF >/dev/null
cmake --build "$build" --target quillane-player quillane-album -j "$(nproc)" >/dev/null
exec python3 bench/soak.py --tool "$build/bin/quillane-album" --player "$build/bin/quillane-player" \
  --transitions "${SOAK_TRANSITIONS:-500}" --seed "${SOAK_SEED:-1}"
