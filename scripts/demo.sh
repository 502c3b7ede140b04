#!/usr/bin/env bash
# Builds Quillane, paints the demo photos, makes the demo album in build/demo/ and
# shows what it holds and how its first photo fills a 1920 x 1080 screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillane-player quillane-album make-demo-photos make-demo-music -j "$(nproc)"

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$PWD/build/xdg-runtime}"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

demo=build/demo
rm -rf "$demo"
mkdir -p "$demo/photos"
./build/bin/make-demo-photos "$demo/photos" >/dev/null
./build/bin/make-demo-music "$demo/tune.mid"

# An album is the player with the album appended; strip first, since stripping an
# album would cut the album off.
strip -o "$demo/quillane-player" build/bin/quillane-player
./build/bin/quillane-album create -o "$demo/holiday" --player "$demo/quillane-player" \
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
