#!/usr/bin/env bash
# Makes the README's picture of the album maker from the real program: the demo photos
# in quillane-maker on a virtual X server, a transition preview running, the window
# captured to docs/quillane-maker.png.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillane-maker quillane-player make-demo-photos make-demo-music -j "$(nproc)" >/dev/null

work=build/maker-screenshot
rm -rf "$work"
mkdir -p "$work/photos" "$work/home"
./build/bin/make-demo-photos "$work/photos" >/dev/null
./build/bin/make-demo-music "$work/tune.mid"
exec python3 - "$work" <<'PY'
import os, subprocess, sys, time
sys.path.insert(0, "tests/e2e")
from xharness import XServer

work = sys.argv[1]
photos = sorted(os.path.join(work, "photos", n) for n in os.listdir(os.path.join(work, "photos")))
x = XServer(1280, 800)
env = dict(x.env, HOME=os.path.abspath(os.path.join(work, "home")), SDL_AUDIODRIVER="dummy",
           XDG_CONFIG_HOME=os.path.abspath(os.path.join(work, "home", ".config")),
           XDG_RUNTIME_DIR=os.path.abspath("build/xdg-runtime"))
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
maker = subprocess.Popen(["build/bin/quillane-maker", *photos], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    found = []
    x.wait("the maker's window", lambda s: bool(found.extend(x.windows("Quillane Album Maker")) or found))
    win = found[0]
    x.xdotool("windowfocus", "--sync", win)
    x.xdotool("windowsize", "--sync", win, 1180, 760)
    x.xdotool("windowmove", "--sync", win, 50, 20)
    # A title; the second photo selected and given a custom motion (its Start and End
    # frames on the large photo), a time and a caption; transition 7 chosen for the preview.
    time.sleep(1.0)  # the photos arrive in the grid, which has the keyboard
    x.key("Home", "Right")
    x.key("alt+t")
    x.xdotool("type", "Summer by the sea")
    x.key("alt+h", "ctrl+a")
    x.xdotool("type", "6.5")
    x.key("alt+p", "Down", "Down", "alt+g", "Down")
    x.key("alt+x")
    x.xdotool("type", "Evening on the beach")
    x.key("Home")
    x.key("alt+b", "Down")
    x.key("alt+n", "Down", "Down", "Down", "Down", "Down", "Down")
    time.sleep(1.5)  # thumbnails and the large picture arrive; the preview runs
    out = os.path.abspath("docs/quillane-maker.png")
    subprocess.run(["import", "-window", win, out], env=x.env, check=True)
    print("wrote", out)
finally:
    maker.terminate()
    maker.wait(10)
    x.stop()
PY
