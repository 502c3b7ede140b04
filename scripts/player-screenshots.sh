#!/usr/bin/env bash
# Makes the README's pictures of the player from the real program: an album of demo
# photos that move (auto pan and zoom) with captions, played on a virtual 1280 x 720 X
# server; the screen is captured through a hold and the transition after it, and the
# chosen shots go to docs/ as small PNGs: a moving photo under its caption, and a
# transition over two moving photos.
# Usage: scripts/player-screenshots.sh                 captures the shots (build/player-screenshots/shots)
#        scripts/player-screenshots.sh HOLD TRANSITION keeps those two shots of the last capture in docs/
set -euo pipefail
cd "$(dirname "$0")/.."
work=build/player-screenshots
if [ $# -eq 2 ]; then
    for pair in "$1 quillane-player-motion.png" "$2 quillane-player-transition.png"; do
        set -- $pair
        # Full size where it stays small (the demo photos are smooth); else half size.
        convert "$work/shots/$(printf %02d "$1").png" -strip -define png:compression-level=9 "docs/$2"
        if [ "$(stat -c %s "docs/$2")" -gt 300000 ]; then
            convert "$work/shots/$(printf %02d "$1").png" -strip -resize 960x540 "docs/$2"
        fi
        echo "wrote docs/$2 ($(($(stat -c %s "docs/$2") / 1024)) KB)"
    done
    exit 0
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillane-player quillane-album make-demo-photos -j 2 >/dev/null

rm -rf "$work"
mkdir -p "$work/photos" "$work/shots"
./build/bin/make-demo-photos "$work/photos" >/dev/null
cat >"$work/show.json" <<'JSON'
{"photos": [
  {"motion": "auto", "caption": {"text": "The harbour at dawn", "place": "bottom", "size": 0.06}},
  {"motion": "auto", "caption": {"text": "Up the hill to the lighthouse", "place": "top", "size": 0.05}},
  {"motion": "auto", "caption": {"text": "Evening", "place": "bottom", "size": 0.06}}
]}
JSON
mapfile -t photos < <(find "$work/photos" -name '*.jpg' | sort | head -3)
./build/bin/quillane-album create -o "$work/album" --player build/bin/quillane-player --interval 3000 \
    --effects 30 --show "$work/show.json" "${photos[@]}" >/dev/null

exec python3 - "$work" <<'PY'
import os, subprocess, sys, time
sys.path.insert(0, "tests/e2e")
from xharness import XServer, Player

work = sys.argv[1]
x = XServer(1280, 720)
os.makedirs("build/xdg-runtime", mode=0o700, exist_ok=True)
player = Player(x, os.path.join(work, "album"), env={"XDG_RUNTIME_DIR": os.path.abspath("build/xdg-runtime")})
try:
    # Photo 0 on the screen, the control panel come and gone; then a shot every 150 ms
    # through the rest of photo 1's hold and its transition to photo 2.
    time.sleep(6.5)
    for i in range(24):
        subprocess.run(["import", "-window", "root", os.path.join(work, "shots", f"{i:02}.png")], env=x.env,
                       check=True)
        time.sleep(0.15)
    player.stop()
finally:
    player.discard()
    x.stop()

print("shots in", os.path.join(work, "shots"), "- keep two with: scripts/player-screenshots.sh HOLD TRANSITION")
PY
