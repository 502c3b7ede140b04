#!/usr/bin/env bash
# Builds Quillane, paints the demo photos, makes the demo album in build/demo/,
# shows what it holds and how its first photo fills a 1920 x 1080 screen, and starts
# it full screen (without a display: on Xvfb, leaving screenshots in build/demo/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillane_player_portable quillane-album make-demo-photos make-demo-music -j "$(nproc)"

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$PWD/build/xdg-runtime}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

demo=build/demo
rm -rf "$demo"
mkdir -p "$demo/photos"
./build/bin/make-demo-photos "$demo/photos" >/dev/null
./build/bin/make-demo-music "$demo/tune.mid"

# The tool's default player is the portable one: the album plays on any x86-64 Linux
# desktop, nothing installed.
./build/bin/quillane-album create -o "$demo/holiday" \
  --title "Quillane demo" --description "Eight pictures painted by the project itself" \
  --interval 3000 --photo-order forward --effects 1-35 --effect-order random \
  --music "$demo/tune.mid" "$demo"/photos/*.jpg
echo
./build/bin/quillane-album info "$demo/holiday"
echo
./build/bin/quillane-album fit "$demo/photos/01-sunset.jpg" 1920 1080 "$demo/fit-1920x1080.png"
./build/bin/quillane-album fit "$demo/photos/02-lighthouse.jpg" 1920 1080 "$demo/fit-portrait-1920x1080.png"
echo
echo "The demo album is $demo/holiday; start it with ./$demo/holiday"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting it full screen: Esc ends it, F2 stops and starts the slide show."
  exec "./$demo/holiday"
fi

# No display: play it on a virtual X server of its own, leave screenshots, stop.
echo "No display: running it on Xvfb and leaving screenshots in $demo/"
rm -f "$demo/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$demo/display" 2>"$demo/xvfb.log" &
xvfb=$!
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  grep -q . "$demo/display" 2>/dev/null && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$demo/display")"
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "./$demo/holiday" &
player=$!
sleep 3
import -window root "$demo/screenshot.png"
xdotool mousemove 640 400 key F5   # the panel's thumbnail view
sleep 1.5
import -window root "$demo/screenshot-thumbnails.png"
xdotool key Escape
status=0
wait "$player" || status=$?
player=""
echo "Screenshots: $demo/screenshot.png, $demo/screenshot-thumbnails.png (player exit status $status)"
