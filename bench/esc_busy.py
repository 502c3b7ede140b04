#!/usr/bin/env python3
"""How long Esc takes to end the player while both cores are busy with something else.

An album of large photos runs on Xvfb while one busy loop per core runs at normal
priority; Esc is pressed at several moments after the window appears (while the
thumbnail thread is decoding) and the time until the process has ended is printed.
With --reference, a second player (say, an older build) runs the same steps,
interleaved with ours, so both see the same load.

usage: esc_busy.py --tool quillane-album --player quillane-player --work DIR
                   [--reference OTHER-PLAYER] [--rounds 3] [--megapixels 15]"""
import argparse
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xharness import Player, XServer  # noqa: E402

DELAYS = [0.0, 0.2, 0.4, 0.8]


def busy_loop():
    while True:
        pass


def make_album(tool, player, work, name, megapixels):
    width = int((megapixels * 1e6 * 4 / 3) ** 0.5)
    height = width * 3 // 4
    photos = []
    for i in range(6):
        path = os.path.join(work, f"p{i}.jpg")
        if not os.path.exists(path):
            # Noise compresses badly, so decoding it takes what a real photo takes.
            subprocess.run(["convert", "-size", f"{width}x{height}", "xc:", "+noise", "Random", "-quality", "90",
                            path], check=True)
        photos.append(path)
    album = os.path.join(work, name)
    subprocess.run([tool, "create", "-o", album, "--player", player, *photos], check=True,
                   stdout=subprocess.DEVNULL)
    return album


def esc_after(x, album, work, before_esc, deadline=120):
    """Starts the album, waits for its window, runs before_esc(), presses Esc and returns
    the seconds until the process has ended (inf when it did not within the deadline)."""
    p = Player(x, album, log=os.path.join(work, "run.log"))
    try:
        end = time.monotonic() + 120
        while not x.windows("^Quillane Browser$"):
            if time.monotonic() > end or not p.running():
                raise RuntimeError("the player's window never came:\n" + p.output()[-2000:])
            time.sleep(0.02)
        before_esc()
        pressed = time.monotonic()
        x.key("Escape")
        try:
            p.proc.wait(deadline)
        except subprocess.TimeoutExpired:
            return float("inf")  # reported as such: the player did not end
        return time.monotonic() - pressed
    finally:
        p.discard()


def albums_from_arguments(rounds, megapixels):
    """The command line shared with the other Esc benchmarks: the parsed arguments and
    the albums to run, ours and, with --reference, the other player's."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--player", required=True)
    ap.add_argument("--reference")
    ap.add_argument("--work", required=True)
    ap.add_argument("--rounds", type=int, default=rounds)
    ap.add_argument("--megapixels", type=float, default=megapixels)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    players = {"ours": make_album(a.tool, a.player, a.work, "ours", a.megapixels)}
    if a.reference:
        players["reference"] = make_album(a.tool, a.reference, a.work, "reference", a.megapixels)
    return a, players


def main():
    a, players = albums_from_arguments(rounds=3, megapixels=15)
    x = XServer()
    loops = [multiprocessing.Process(target=busy_loop, daemon=True) for _ in range(os.cpu_count() or 2)]
    for loop in loops:
        loop.start()
    times = {name: [] for name in players}
    try:
        for _ in range(a.rounds):
            for delay in DELAYS:
                for name, album in players.items():
                    t = esc_after(x, album, a.work, lambda: time.sleep(delay))
                    times[name].append(t)
                    print(f"{name:9s} Esc {delay:.1f} s after the window: ended after {t:.2f} s", flush=True)
    finally:
        for loop in loops:
            loop.terminate()
        x.stop()
    for name, values in times.items():
        print(f"{name:9s} median {statistics.median(values):.2f} s, worst {max(values):.2f} s over {len(values)} runs")
    if "reference" in times:
        print(f"ratio ours/reference (medians): "
              f"{statistics.median(times['ours']) / statistics.median(times['reference']):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
