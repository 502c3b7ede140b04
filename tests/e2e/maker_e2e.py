#!/usr/bin/env python3
"""The album maker on a real X server, used as a person would: started with three photos
on its command line, the first dragged onto the third, Ctrl+S, a file name typed into the
save dialog, Enter. The album must hold those three photos in the new order, byte for
byte, and play. Play (F5) shows the
album in the real player and removes its temporary album after Esc.

usage: maker_e2e.py --tool quillane-album --player quillane-player --maker quillane-maker --work DIR"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, parse_args, Player, XServer, close, make_photo  # noqa: E402

RED, LIME, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)


def reddish(c):
    return c[0] > 150 and c[1] < 100 and c[2] < 120


def main():
    a = parse_args()
    photos = [os.path.join(a.work, n) for n in ("c.jpg", "a.jpg", "b.jpg")]
    for path, colour in zip(photos, ("red", "lime", "blue")):
        make_photo(path, colour)
    album = os.path.join(a.work, "albums", "trip")
    os.makedirs(os.path.dirname(album))
    x = XServer(1280, 800)
    maker = player = None
    try:
        tmp = os.path.join(a.work, "tmp")
        os.makedirs(tmp)
        env = dict(x.env, SDL_AUDIODRIVER="dummy", HOME=a.work, XDG_CONFIG_HOME=os.path.join(a.work, "config"),
                   TMPDIR=tmp)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        log = open(os.path.join(a.work, "maker.log"), "w")
        maker = subprocess.Popen([a.maker, *photos], env=env, stdout=log, stderr=subprocess.STDOUT)

        def window(name):
            found = []
            x.wait(f"a window named {name!r}", lambda s: bool(found.extend(x.windows(name)) or found))
            return found[0]

        # The photos are in (examined in the background) once the title marks changes.
        main_window = window(r"^New album\* — Quillane Album Maker$")
        x.xdotool("windowfocus", "--sync", main_window)
        # Drag the first photo onto the third: it goes before it (a, c, b). The grid's
        # cells are 200 x 160 from the window's top left corner (no window manager).
        # (The selected thumbnail is tinted with the selection colour: red only roughly.)
        x.wait("the thumbnails in the grid", lambda s: reddish(s.at(110, 140)) and close(s.at(300, 140), LIME)
               and close(s.at(110, 300), BLUE))
        x.xdotool("mousemove", "--sync", 110, 140)
        x.xdotool("mousedown", 1)
        for step in range(1, 13):
            x.xdotool("mousemove", "--sync", 110, 140 + 10 * step)
        x.xdotool("mousemove", "--sync", 106, 262)
        x.xdotool("mouseup", 1)
        photos = [photos[1], photos[0], photos[2]]
        x.wait("the dragged photo second in the grid",
               lambda s: close(s.at(110, 140), LIME) and reddish(s.at(300, 140)))
        x.key("ctrl+s")
        dialog = window("^Save album$")
        x.xdotool("windowfocus", "--sync", dialog)
        x.key("ctrl+a")
        x.xdotool("type", "--delay", "5", album)
        x.key("Return")
        # The title names the saved album, without the unsaved-changes mark.
        window("^trip — Quillane Album Maker$")
        if not os.path.exists(album):
            raise Failure("the maker says it saved, but there is no album")
        left = [n for n in os.listdir(os.path.dirname(album)) if n != "trip"]
        if left:
            raise Failure(f"temporary files left beside the album: {left}")

        info = json.loads(subprocess.run([a.tool, "info", album, "--json"], capture_output=True, text=True,
                                         check=True).stdout)
        if info["photo_count"] != 3:
            raise Failure(f"the album holds {info['photo_count']} photos, not 3")
        data = open(album, "rb").read()
        for i, (entry, path) in enumerate(zip(info["photos"], photos)):
            stored = data[entry["offset"]:entry["offset"] + entry["size"]]
            if stored != open(path, "rb").read():
                raise Failure(f"photo {i} of the album is not {os.path.basename(path)}")

        # Play (F5): a temporary album full screen in the real player; Esc comes back
        # and the temporary album is gone.
        x.xdotool("windowfocus", "--sync", main_window)
        x.key("F5")
        x.wait("the played album's first photo (lime) full screen",
               lambda s: all(close(s.at(px, py), LIME) for px, py in ((300, 150), (640, 700), (1000, 400))))
        x.key("Escape")
        x.wait("the temporary album removed after playing", lambda s: not os.listdir(tmp))

        x.xdotool("windowfocus", "--sync", main_window)
        x.key("ctrl+q")
        try:
            status = maker.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the maker did not end within 60 s of Ctrl+Q")
        if status != 0:
            raise Failure(f"the maker ended with status {status}")
        log.close()

        # The album plays: its first photo fills the screen; Esc ends it.
        player = Player(x, album)
        x.wait("the album's first photo (lime) on the screen",
               lambda s: all(close(s.at(px, py), LIME) for px, py in ((300, 150), (640, 700), (1000, 400))))
        x.key("Escape")
        if player.wait_exit("Esc") != 0:
            raise Failure("the album did not end cleanly on Esc")
        player.check_clean()
        text = open(os.path.join(a.work, "maker.log"), errors="replace").read()
        if any(bad in text for bad in ("AddressSanitizer", "runtime error:", "ThreadSanitizer", "terminate called")):
            raise Failure("the maker reported a fault:\n" + text[-4000:])
        print("maker e2e: passed")
    finally:
        # Only after a failure, which has been reported: what is left of the maker goes.
        if maker and maker.poll() is None:
            maker.kill()
            maker.wait()
        if player:
            player.discard()
        x.stop()


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAILED:", e)
        sys.exit(1)
