#!/usr/bin/env python3
"""How long Esc takes to end the player when it comes right behind a burst of keys.

An album of large photos runs on a 1920x1080 Xvfb. Once it has settled, one xdotool call
types a burst of keys as fast as the X server takes them, and Esc follows at once; the
time from Esc to the end of the process is printed. Two bursts: 2,000 keys drawn (with a
fixed seed) from the player's keys and a few it does not use, and 200 PageDown/PageUp
taking turns, so that every one of them is a real step. With --reference, a second
player (say, an older build) runs the same bursts, interleaved with ours.

usage: key_burst.py --tool quillane-album --player quillane-player --work DIR
                    [--reference OTHER-PLAYER] [--rounds 5] [--megapixels 12]"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xharness import Player, XServer  # noqa: E402
from esc_busy import make_album  # noqa: E402
from soak import KEYS  # noqa: E402

SETTLE_S = 3.0  # the thumbnails are decoded by then: the burst meets a player at rest


def bursts():
    rng = random.Random(21)
    return {
        "2000 keys": [rng.choice(KEYS) for _ in range(2000)],
        "200 PageDown/PageUp": ["Next", "Prior"] * 100,
    }


def one_run(x, album, keys, work):
    p = Player(x, album, log=os.path.join(work, "run.log"))
    try:
        end = time.monotonic() + 120
        while not x.windows("^Quillane Browser$"):
            if time.monotonic() > end or not p.running():
                raise RuntimeError("the player's window never came:\n" + p.output()[-2000:])
            time.sleep(0.02)
        time.sleep(SETTLE_S)
        x.xdotool("key", "--delay", "0", *keys)
        pressed = time.monotonic()
        x.key("Escape")
        try:
            p.proc.wait(300)
        except subprocess.TimeoutExpired:
            return float("inf")  # reported as such: the player did not end
        return time.monotonic() - pressed
    finally:
        p.discard()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--player", required=True)
    ap.add_argument("--reference")
    ap.add_argument("--work", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--megapixels", type=float, default=12)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    players = {"ours": make_album(a.tool, a.player, a.work, "ours", a.megapixels)}
    if a.reference:
        players["reference"] = make_album(a.tool, a.reference, a.work, "reference", a.megapixels)

    x = XServer(1920, 1080)
    times = {(burst, name): [] for burst in bursts() for name in players}
    try:
        for _ in range(a.rounds):
            for burst, keys in bursts().items():
                for name, album in players.items():
                    t = one_run(x, album, keys, a.work)
                    times[(burst, name)].append(t)
                    print(f"{name:9s} {burst}, then Esc: ended after {t:.2f} s", flush=True)
    finally:
        x.stop()
    for (burst, name), values in times.items():
        print(f"{name:9s} {burst:20s} median {statistics.median(values):.2f} s, worst {max(values):.2f} s "
              f"over {len(values)} runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
