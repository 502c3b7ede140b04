#!/usr/bin/env python3
"""The album maker on a real X server, used as a person would: started with three photos
on its command line, the first dragged onto the third, Ctrl+S, a file name typed into the
save dialog, Enter. The album must hold those three photos in the new order, byte for
byte, and play. Play (F5) shows the
album in the real player and removes its temporary album after Esc. Then, in an album
of 30 photos scrolled to its end, the last photo is dragged to the first place by
holding it at the grid's top edge. Photos dragged from another program (a stand-in for a
file manager) and dropped on the empty album's hint are added; an album file dropped
there opens. Last, a maker killed with its album unsaved: the next start offers the album
back and restores it; declined, it is not offered again.

usage: maker_e2e.py --tool quillane-album --player quillane-player --maker quillane-maker
                    --drag-source drag-source --work DIR"""
import json
import os
import re
import select
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, parse_args, Player, XServer, close, make_photo  # noqa: E402

RED, LIME, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)



def quit_ends(maker, what):
    # Ctrl+Q was pressed: a maker that does not end is a failure of the maker, reported.
    try:
        status = maker.wait(60)
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}the maker did not end within 60 s of Ctrl+Q")
    if status != 0:
        raise Failure(f"{what}the maker ended with status {status}")

def reddish(c):
    return c[0] > 150 and c[1] < 100 and c[2] < 120


# Roughly: the selected thumbnail is tinted with the selection colour.
def YELLOW(c):
    return c[0] > 150 and c[1] > 150 and c[2] < 120


def MAGENTA(c):
    return c[0] > 150 and c[1] < 100 and c[2] > 150


def find(shot, colour, right=560):
    """The bounding box (left, top, right, bottom) of pixels `colour` holds for, left of
    x = `right`, or None."""
    xs, ys = [], []
    for y in range(0, shot.height, 4):
        for x in range(0, right, 4):
            if colour(shot.at(x, y)):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def save_as(x, album):
    """Ctrl+S in the focused maker, `album` typed into the save dialog, Enter; returns once
    the title names the saved album."""
    x.key("ctrl+s")
    dialog = []
    x.wait("the save dialog", lambda s: bool(dialog.extend(x.windows("^Save album$")) or dialog))
    x.xdotool("windowfocus", "--sync", dialog[0])
    x.key("ctrl+a")
    x.xdotool("type", "--delay", "5", album)
    x.key("Return")
    name = re.escape(os.path.basename(album))
    x.wait("the album saved", lambda s: bool(x.windows(f"^{name} — Quillane Album Maker$")))


def album_order(a, album, photos):
    """The saved album's photos as indexes into `photos`, matched byte for byte (-1: none)."""
    info = json.loads(subprocess.run([a.tool, "info", album, "--json"], capture_output=True, text=True,
                                     check=True).stdout)
    data = open(album, "rb").read()
    known = [open(p, "rb").read() for p in photos]
    stored = [data[e["offset"]:e["offset"] + e["size"]] for e in info["photos"]]
    return [known.index(b) if b in known else -1 for b in stored]


def far_drag(a, x, env, how="edge"):
    """30 photos, the first yellow, the last magenta, the rest grey. End scrolls the grid
    to the last; it is dragged up and held at the grid's top edge until the first photo
    shows (how="edge"), or held in the middle of the grid and the wheel turned until it
    shows (how="wheel"), and dropped on it. The saved album starts with the magenta photo."""
    folder = os.path.join(a.work, how)
    os.makedirs(folder)
    photos = []
    for i in range(30):
        path = os.path.join(folder, f"f{i:02d}.jpg")
        make_photo(path, "yellow" if i == 0 else "magenta" if i == 29 else f"gray{30 + i}", (160, 120))
        photos.append(path)
    log = open(os.path.join(a.work, f"maker-{how}.log"), "w")
    maker = subprocess.Popen([a.maker, *photos], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        found = []
        x.wait("the maker with 30 photos", lambda s: bool(found.extend(x.windows(r"^New album\*")) or found))
        x.xdotool("windowfocus", "--sync", found[0])
        first = x.wait("the first photo's thumbnail", lambda s: find(s, YELLOW) is not None)
        top = find(first, YELLOW)
        home = ((top[0] + top[2]) // 2, (top[1] + top[3]) // 2)
        x.key("End")
        shot = x.wait("the grid scrolled to the last photo", lambda s: find(s, MAGENTA) is not None
                      and find(s, YELLOW) is None)
        last = find(shot, MAGENTA)
        start = ((last[0] + last[2]) // 2, (last[1] + last[3]) // 2)
        x.xdotool("mousemove", "--sync", *start)
        x.xdotool("mousedown", 1)
        # The first thumbnail's top is a few pixels below the grid's top edge.
        held = (home[0], top[1] + 8) if how == "edge" else (home[0], (top[1] + last[3]) // 2)
        for step in range(1, 11):
            x.xdotool("mousemove", "--sync", start[0] + (held[0] - start[0]) * step // 10,
                      start[1] + (held[1] - start[1]) * step // 10)
        # The dragged picture hides part of the first thumbnail: its lower edge is back.
        def first_back(s):
            box = find(s, YELLOW)
            return box is not None and abs(box[3] - top[3]) <= 4
        if how == "wheel":
            # A notch up at a time, until the first photo is back; far more notches than
            # the grid's height needs.
            for notch in range(60):
                if first_back(x.shot()):
                    break
                x.xdotool("click", 4)
        x.wait(f"{how}: the grid scrolled back to the first photo during the drag", first_back)
        x.xdotool("mousemove", "--sync", home[0], top[1] + 8)
        x.xdotool("mouseup", 1)
        x.wait("the dragged photo first", lambda s: MAGENTA(s.at(*home)))
        album = os.path.join(folder, "album")
        save_as(x, album)
        order = album_order(a, album, photos)
        if order != [29] + list(range(29)):
            raise Failure(f"{how}: the album's photos are in the order {order}")
        x.xdotool("windowfocus", "--sync", found[0])
        x.key("ctrl+q")
        quit_ends(maker, f"{how}: ")
    finally:
        if maker.poll() is None:
            maker.kill()
            maker.wait()
        log.close()


def CYAN(c):
    return c[0] < 60 and c[1] > 200 and c[2] > 200


def find_hint(shot, right=515):
    """The middle of the empty grid's hint: the second line of dark text in the grid
    (the heading "Start an album" is the first)."""
    rows = [y for y in range(50, shot.height - 120)
            if any(max(shot.at(x, y)) < 90 for x in range(4, right, 2))]
    bands = []
    for y in rows:
        if bands and y == bands[-1][1] + 1:
            bands[-1][1] = y
        else:
            bands.append([y, y])
    if len(bands) < 2:
        raise Failure(f"no hint in the empty grid (lines of text at {bands})")
    top, bottom = bands[1]
    xs = [x for y in range(top, bottom + 1) for x in range(4, right, 2) if max(shot.at(x, y)) < 90]
    return (min(xs) + max(xs)) // 2, (top + bottom) // 2


def drop_on_hint(a, x, env, files, how, dropped):
    """An empty maker beside a drag source holding `files`: pressed on the source, the
    mouse goes to the hint in the middle of the empty grid and lets go there. The source
    must report the files taken; then dropped(maker window) checks what the drop did, and
    the maker is closed."""
    log = open(os.path.join(a.work, f"maker-{how}.log"), "w")
    maker = subprocess.Popen([a.maker], env=env, stdout=log, stderr=subprocess.STDOUT)
    source = None
    try:
        found = []
        x.wait(f"{how}: the empty maker", lambda s: bool(found.extend(x.windows(r"^New album — ")) or found))
        # The maker fills the left of the screen from its top left corner (no window manager).
        source = subprocess.Popen([a.drag_source, "1110", "40", *files], env=env, stdout=subprocess.PIPE, text=True)
        shot = x.wait(f"{how}: the drag source beside the maker", lambda s: CYAN(s.at(1190, 100)))
        hint = find_hint(shot)
        x.xdotool("mousemove", "--sync", 1190, 100)
        x.xdotool("mousedown", 1)
        for step in range(1, 11):
            x.xdotool("mousemove", "--sync", 1190 + (hint[0] - 1190) * step // 10, 100 + (hint[1] - 100) * step // 10)
        x.xdotool("mouseup", 1)
        # The source says how the drag ended; it stays, for the maker to fetch the names.
        if not select.select([source.stdout], [], [], 45)[0]:
            raise Failure(f"{how}: the drag did not end within 45 s of the button's release")
        verdict = source.stdout.readline().strip()
        if verdict != "taken":
            raise Failure(f"{how}: the maker did not take the files dropped on its hint ({verdict or 'no answer'})")
        window = dropped()
        x.xdotool("windowfocus", "--sync", window)
        x.key("ctrl+q")
        quit_ends(maker, f"{how}: ")
    finally:
        if source and source.poll() is None:
            source.terminate()
            source.wait()
        if maker.poll() is None:
            maker.kill()
            maker.wait()
        log.close()


def drops(a, x, env, album, album_photos):
    """Two photos dropped on the hint are added in their order; the album file dropped
    there opens that album."""
    folder = os.path.join(a.work, "drop")
    os.makedirs(folder)
    photos = [os.path.join(folder, n) for n in ("one.jpg", "two.jpg")]
    for path, colour in zip(photos, ("lime", "blue")):
        make_photo(path, colour)

    def window(what, name):
        found = []
        x.wait(what, lambda s: bool(found.extend(x.windows(name)) or found))
        return found[0]

    def photos_added():
        found = window("the dropped photos added", r"^New album\* — ")
        x.xdotool("windowfocus", "--sync", found)
        saved = os.path.join(folder, "dropped")
        save_as(x, saved)
        order = album_order(a, saved, photos)
        if order != [0, 1]:
            raise Failure(f"the dropped photos were saved as {order}, not [0, 1]")
        return found

    def album_opened():
        found = window("the dropped album open", f"^{re.escape(os.path.basename(album))} — ")
        x.wait("the dropped album's photos in the grid", lambda s: all(
            colour(s.at(*at)) for colour, at in zip(album_photos, ((110, 140), (300, 140), (110, 300)))))
        return found

    drop_on_hint(a, x, env, photos, "photos dropped", photos_added)
    drop_on_hint(a, x, env, [album], "album dropped", album_opened)


def crash_recovery(a, x, env, photos):
    """A maker killed (SIGKILL: no chance to clean up) with three photos unsaved; the next
    start asks to restore them and shows them in their order; killed again and declined,
    the album is gone for good and the maker closes without asking."""
    draft = os.path.join(env["XDG_CONFIG_HOME"], "Quillane", "quillane-maker-recovery.json")
    log = open(os.path.join(a.work, "maker-crash.log"), "w")

    def start(*args):
        return subprocess.Popen([a.maker, *args], env=env, stdout=log, stderr=subprocess.STDOUT)

    def window(name):
        found = []
        x.wait(f"a window named {name!r}", lambda s: bool(found.extend(x.windows(name)) or found))
        return found[0]

    def draft_photos(s=None):
        try:
            return [p["path"] for p in json.load(open(draft))["photos"]]
        except (OSError, ValueError, KeyError):
            return None

    maker = start(*photos)
    try:
        window(r"^New album\* — Quillane Album Maker$")
        x.wait("the draft of the three photos", lambda s: draft_photos() == photos)
        maker.send_signal(signal.SIGKILL)
        maker.wait()

        maker = start()
        x.xdotool("windowfocus", "--sync", window(r"^Restore the album\?"))
        x.key("Return")  # Restore, the default
        main_window = window(r"^New album\* — Quillane Album Maker$")
        x.xdotool("windowfocus", "--sync", main_window)
        x.wait("the restored photos in their order", lambda s: reddish(s.at(110, 140)) and close(s.at(300, 140), LIME)
               and close(s.at(110, 300), BLUE))
        maker.send_signal(signal.SIGKILL)
        maker.wait()

        maker = start()
        x.xdotool("windowfocus", "--sync", window(r"^Restore the album\?"))
        x.key("Escape")  # Discard
        main_window = window(r"^New album — Quillane Album Maker$")
        if os.path.exists(draft):
            raise Failure("a declined draft is still there")
        x.xdotool("windowfocus", "--sync", main_window)
        x.key("ctrl+q")
        quit_ends(maker, "after a declined restore: ")
    finally:
        if maker.poll() is None:
            maker.kill()
            maker.wait()
        log.close()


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
        quit_ends(maker, "")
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
        maker = None
        far_drag(a, x, env, "edge")
        far_drag(a, x, env, "wheel")
        # The album opens with its first photo selected, tinted: green only roughly.
        drops(a, x, env, album, (lambda c: c[1] > 150 and c[0] < 120, lambda c: close(c, RED), lambda c: close(c, BLUE)))
        crash_recovery(a, x, env, [os.path.join(a.work, n) for n in ("c.jpg", "a.jpg", "b.jpg")])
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
