#!/usr/bin/env python3
"""One album run on a real X server, driven as a person would: what the screen shows
at start, the panel appearing, hiding and coming back, the slide show advancing with
transitions, the page keys (one at a time and in a burst), F2/F3/F4/F5, the keypad
volume keys, dragging the panel to an edge, a click on a thumbnail, and Esc during a
transition.

usage: player_e2e.py --tool quillane-album --player quillane-player --work DIR"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, parse_args, Player, XServer, close, make_photo, make_silent_wav  # noqa: E402

RED, LIME, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
# Points that no panel position of this run covers.
PHOTO_POINTS = [(100, 150), (100, 500), (200, 300), (250, 200), (20, 590)]
PANEL_W, PANEL_SHORT, PANEL_TALL = 482, 57, 287


def photo_is(colour):
    return lambda s: all(close(s.at(x, y), colour) for x, y in PHOTO_POINTS)


def mixed(s, a, b):
    """A transition frame: parts of both photos on the screen at once."""
    na = nb = 0
    for y in range(110, 600, 20):
        for x in range(10, 300, 20):
            c = s.at(x, y)
            na += close(c, a)
            nb += close(c, b)
    return na >= 2 and nb >= 2


def panel_at(left, top, height, photo):
    """The panel's background covers (left, top)–(left+482, top+height) and the photo
    shows just outside it."""
    def cond(s):
        inside = [(left + 320, top + 45), (left + 100, top + 50), (left + 470, top + height - 4)]
        outside = []
        if left + PANEL_W + 3 < s.width:
            outside.append((left + PANEL_W + 3, top + 20))
        if top + height + 3 < s.height:
            outside.append((left + 240, top + height + 3))
        if top - 4 >= 0:
            outside.append((left + 240, top - 4))
        return (all(not close(s.at(x, y), photo) for x, y in inside)
                and all(close(s.at(x, y), photo) for x, y in outside))
    return cond


def panel_hidden(left, top, photo):
    return lambda s: close(s.at(left + 320, top + 45), photo) and close(s.at(left + 100, top + 50), photo)


class Run:
    def __init__(self, x):
        self.x = x
        self.nudge = 0

    def step(self, name):
        print(f"--- {name}", flush=True)

    def keep_panel(self):
        """A mouse movement over the photo: restarts the panel's hide timer."""
        self.nudge ^= 1
        self.x.xdotool("mousemove", 150 + self.nudge, 400)

    def crop_after(self, region, change, differs_from=None, equals=None, what=""):
        change()
        return self.x.wait(what, lambda s: (differs_from is None or s.crop(*region) != differs_from)
                           and (equals is None or s.crop(*region) == equals)).crop(*region)

    def stable_crop(self, region, what):
        prev = None
        end = time.monotonic() + 45
        while time.monotonic() < end:
            time.sleep(0.4)
            cur = self.x.shot().crop(*region)
            if cur == prev:
                return cur
            prev = cur
        raise Failure("never settled: " + what)


def main():
    a = parse_args()
    photos = []
    for i, colour in enumerate(["red", "lime", "blue", "yellow"]):
        photos.append(os.path.join(a.work, f"{i}-{colour}.jpg"))
        make_photo(photos[-1], colour)
    music = os.path.join(a.work, "quiet.wav")
    make_silent_wav(music)
    album = os.path.join(a.work, "album")
    subprocess.run([a.tool, "create", "-o", album, "--player", a.player, "--interval", "4000",
                    "--effects", "1-35", "--effect-order", "forward", "--photo-order", "forward",
                    "--music", music, "--title", "End to end", "--description", "four colours", *photos],
                   check=True, stdout=subprocess.DEVNULL)

    x = XServer()
    p = Player(x, album, log=os.path.join(a.work, "player.log"))
    r = Run(x)
    try:
        r.step("photo 0 fills the screen at start")
        x.wait("photo 0", photo_is(RED))

        r.step("the panel appears at the top-left")
        x.wait("the panel at (0, 0)", panel_at(0, 0, PANEL_SHORT, RED))
        shown = x.shot()
        title_strip = shown.crop(0, 0, PANEL_W, PANEL_SHORT)

        r.step("the slide show moves on to photo 1 through a transition")
        seen = {"mixed": False}

        def arrived(s):
            seen["mixed"] |= mixed(s, RED, LIME)
            return photo_is(LIME)(s) and not mixed(s, RED, LIME)
        x.wait("photo 1 after a transition", arrived, 90)
        if not seen["mixed"]:
            raise Failure("photo 1 came without a transition frame")

        r.step("F2 stops the slide show")
        x.key("F2")
        time.sleep(8)  # two intervals and a transition: nothing may move meanwhile
        if not photo_is(LIME)(x.shot()):
            raise Failure("the slide show went on after F2")

        r.step("the panel hides without mouse movement, a click and F4 bring it back")
        x.wait("the panel hidden", panel_hidden(0, 0, LIME), 60)
        x.xdotool("mousemove", 400, 400)
        x.xdotool("click", 1)
        x.wait("the panel back after a click", panel_at(0, 0, PANEL_SHORT, LIME))
        x.key("F4")
        x.wait("the panel hidden by F4", panel_hidden(0, 0, LIME))
        x.key("F4")
        x.wait("the panel back by F4", panel_at(0, 0, PANEL_SHORT, LIME))

        r.step("PageDown, PageUp, End and Home")
        for key, colour in [("Next", BLUE), ("Prior", LIME), ("End", YELLOW), ("Home", RED)]:
            x.key(key)
            x.wait(f"{key} to the {colour} photo", photo_is(colour))

        r.step("a burst of page keys ends where the keys one at a time would")
        # Photos 1, 2, 3, 3, 3, 2, 1, 0, 1, then End and one back: photo 2.
        x.xdotool("key", "--delay", "0", *(["Next"] * 5 + ["Prior"] * 3 + ["Next", "End", "Prior"]))
        x.wait("the burst to the blue photo", photo_is(BLUE))
        time.sleep(1)  # nothing of the burst may still be on its way
        if not photo_is(BLUE)(x.shot()):
            raise Failure("the burst of page keys did not end on photo 2")
        x.key("Home")
        x.wait("Home to the red photo", photo_is(RED))

        r.step("the keypad volume keys change the volume number")
        volume = (49, 10, 24, 20)
        r.keep_panel()
        for _ in range(16):
            x.key("KP_Add")
        top = r.stable_crop(volume, "the volume at 15")
        r.keep_panel()
        lower = r.crop_after(volume, lambda: x.key("KP_Subtract"), differs_from=top, what="the volume at 14")
        r.keep_panel()
        r.crop_after(volume, lambda: x.key("KP_Add"), equals=top, what="the volume back at 15")
        del lower

        r.step("F3 switches the music button off and on")
        sound = (3, 3, 30, 24)
        r.keep_panel()
        on = x.shot().crop(*sound)
        off = r.crop_after(sound, lambda: x.key("F3"), differs_from=on, what="the music button off")
        r.keep_panel()
        r.crop_after(sound, lambda: x.key("F3"), equals=on, what="the music button on again")
        del off

        r.step("dragging the panel to the bottom-right snaps it to both edges")
        r.keep_panel()
        x.xdotool("mousemove", 320, 45)
        x.xdotool("mousedown", 1)
        x.xdotool("mousemove", 420, 200)
        x.xdotool("mousemove", 640, 560)
        x.xdotool("mousemove", 650, 570)
        x.xdotool("mouseup", 1)
        left, top_edge = 800 - PANEL_W, 600 - PANEL_SHORT
        x.wait("the panel at the bottom-right corner", panel_at(left, top_edge, PANEL_SHORT, RED))

        r.step("F5 makes the panel 287 high and keeps it on the screen")
        r.keep_panel()
        x.key("F5")
        tall_top = 600 - PANEL_TALL
        x.wait("the tall panel moved up onto the screen", panel_at(left, tall_top, PANEL_TALL, RED))

        r.step("a click on the third thumbnail shows photo 2")
        r.keep_panel()
        x.xdotool("mousemove", left + 16 + 4 + 2 * 104 + 50, tall_top + 57 + 4 + 50)
        x.xdotool("click", 1)
        x.wait("photo 2 after the thumbnail click", photo_is(BLUE))

        r.step("F5 again makes it short")
        r.keep_panel()
        x.key("F5")
        x.wait("the short panel", lambda s: close(s.at(left + 240, tall_top + 150), BLUE))

        r.step("Esc during a transition ends the program")
        x.key("F2")
        x.wait("a transition frame from photo 2 to photo 3", lambda s: mixed(s, BLUE, YELLOW), 90)
        x.key("Escape")
        rc = p.wait_exit("Esc")
        if rc != 0:
            raise Failure(f"the player ended with status {rc} after Esc")
        p.check_clean()
        del shown, title_strip
        print("player end-to-end: all steps passed")
        return 0
    except Failure as e:
        print(f"FAILED: {e}", flush=True)
        try:
            with open(os.path.join(a.work, "failure.ppm"), "wb") as f:
                f.write(subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=x.env,
                                       capture_output=True).stdout)
        except Exception:
            pass
        print(p.output()[-3000:])
        return 1
    finally:
        p.discard()
        x.stop()


if __name__ == "__main__":
    sys.exit(main())
