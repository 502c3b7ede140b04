#!/usr/bin/env bash
# The portable album where nothing of ours is installed: builds the portable player
# and the tool (reusing the package build of scripts/package-check.sh when it is
# there), checks the launcher on this machine, makes bare roots of Debian 11, 12 and 13 (cached, see portable-roots.sh)
# and plays an album made with the tool's defaults in each on Xvfb; then under
# weston's headless Wayland backend, and an album with MIDI music (which carries the
# soundfont piece) in each with a PulseAudio null sink.
# Needs root (debootstrap, chroot, mounts) and the Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILLANE_PORTABLE_BUILD:-build-pkg}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUILLANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target quillane_player_portable quillane-album -j "$(nproc)" >/dev/null
ls -l "$build/bin/quillane-player-portable"
# On this machine: the default album is portable, two starts share the cache, a cut
# album is refused (the sanitizer builds have no portable player to run this).
python3 tests/portable/launcher_test.py --tool "$build/bin/quillane-album" --work "$build/portable-launcher"
mapfile -t roots < <(bash scripts/portable-roots.sh bullseye bookworm trixie)
python3 tests/portable/portable_roots.py --tool "$build/bin/quillane-album" --work "$build/portable-roots" \
  --root "debian11=${roots[0]}" --root "debian12=${roots[1]}" --root "debian13=${roots[2]}" \
  --wayland debian11 --pulse debian11 --pulse debian12 --pulse debian13
