#!/usr/bin/env python3
"""Soak: an album with interval 0 runs N transitions (default 500) on Xvfb while random
keys (never Esc) and mouse moves are sent. Reports crashes, hangs and the player's
resident memory after warming up and at the end (goal: none, none, growth under 5 %).

usage: soak.py --tool quillane-album --player quillane-player [--transitions N] [--seed S]"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xharness import Failure, Player, XServer, close, make_photo  # noqa: E402

COLOURS = {"red": (255, 0, 0), "lime": (0, 255, 0), "blue": (0, 0, 255), "yellow": (255, 255, 0),
           "magenta": (255, 0, 255), "cyan": (0, 255, 255)}
KEYS = ["Next", "Prior", "Home", "End", "F2", "F3", "F4", "F5", "KP_Add", "KP_Subtract", "a", "space", "Return"]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def settled_photo(shot):
    """The photo filling the screen, or None during a transition."""
    points = [(100, 150), (100, 500), (200, 300), (700, 550), (400, 400)]
    for name, c in COLOURS.items():
        if all(close(shot.at(x, y), c) for x, y in points):
            return name
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--player", required=True)
    ap.add_argument("--transitions", type=int, default=500)
    ap.add_argument("--warmup", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="quillane-soak-")
    photos = []
    for name in COLOURS:
        photos.append(os.path.join(work, name + ".jpg"))
        make_photo(photos[-1], name)
    album = os.path.join(work, "album")
    subprocess.run([a.tool, "create", "-o", album, "--player", a.player, "--interval", "0", "--effects", "1-35",
                    "--effect-order", "random", "--photo-order", "random", *photos], check=True,
                   stdout=subprocess.DEVNULL)
    x = XServer()
    p = Player(x, album, log=os.path.join(work, "player.log"))
    result = {"crash": None, "hang": None}
    changes = 0
    rss_start = rss_end = 0
    started = time.monotonic()
    try:
        x.wait("the first photo", lambda s: settled_photo(s) is not None, 60)
        last, last_change = None, time.monotonic()
        nudged = 0.0
        while changes < a.transitions:
            if not p.running():
                result["crash"] = f"the player ended with status {p.proc.returncode}"
                break
            r = rng.random()
            if r < 0.15:
                x.key(rng.choice(KEYS))
            elif r < 0.6:
                x.xdotool("mousemove", rng.randrange(800), rng.randrange(600))
            shot = x.shot()
            photo = settled_photo(shot)
            now = time.monotonic()
            if photo is not None and photo != last:
                if last is not None:
                    changes += 1
                    if changes == a.warmup:
                        rss_start = rss_kib(p.proc.pid)
                    if changes % 50 == 0:
                        print(f"{changes} changes of photo, RSS {rss_kib(p.proc.pid)} KiB", flush=True)
                last, last_change = photo, now
            # A page key or F2 stops the show; switch it on again when nothing moves.
            if now - last_change > 4 and now - nudged > 4:
                x.key("F2")
                nudged = now
            if now - last_change > 90:
                result["hang"] = f"no change of photo for 90 s after {changes} changes"
                break
        if p.running():
            rss_end = rss_kib(p.proc.pid)
            x.key("Escape")
            try:
                rc = p.wait_exit("Esc", 60)
                if rc != 0:
                    result["crash"] = f"ended with status {rc} after Esc"
            except Failure as e:
                result["hang"] = str(e)
        p.check_clean()
    except Failure as e:
        result["crash"] = result["crash"] or str(e)
    finally:
        p.discard()
        x.stop()
    minutes = (time.monotonic() - started) / 60
    growth = (rss_end - rss_start) * 100.0 / rss_start if rss_start and rss_end else float("nan")
    print(f"soak: {changes} changes of photo in {minutes:.1f} min")
    print(f"crashes: {result['crash'] or 'none'}")
    print(f"hangs: {result['hang'] or 'none'}")
    print(f"resident memory: {rss_start} KiB after {a.warmup} changes, {rss_end} KiB at the end ({growth:+.1f} %)")
    ok = not result["crash"] and not result["hang"] and growth < 5
    if ok:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"kept for a look: {work}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
