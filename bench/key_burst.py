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
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xharness import XServer  # noqa: E402
from esc_busy import albums_from_arguments, esc_after  # noqa: E402
from soak import KEYS  # noqa: E402

SETTLE_S = 3.0  # the thumbnails are decoded by then: the burst meets a player at rest


def bursts():
    rng = random.Random(21)
    return {
        "2000 keys": [rng.choice(KEYS) for _ in range(2000)],
        "200 PageDown/PageUp": ["Next", "Prior"] * 100,
    }


def type_burst(x, keys):
    time.sleep(SETTLE_S)
    x.xdotool("key", "--delay", "0", *keys)


def main():
    a, players = albums_from_arguments(rounds=5, megapixels=12)
    x = XServer(1920, 1080)
    times = {(burst, name): [] for burst in bursts() for name in players}
    try:
        for _ in range(a.rounds):
            for burst, keys in bursts().items():
                for name, album in players.items():
                    t = esc_after(x, album, a.work, lambda: type_burst(x, keys), deadline=300)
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
