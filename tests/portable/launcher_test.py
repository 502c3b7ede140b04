#!/usr/bin/env python3
"""The portable album's launcher on this machine, offscreen:
- an album made with the tool's defaults is a portable one, and info and extract
  read it as they read a plain one;
- two starts at once with an empty cache both play, from one whole cache entry, and
  leave no unpack behind; both end with status 0 at the end of the session;
- a damaged album (its bundle cut short) says why on standard error, exits non-zero
  and leaves nothing in the cache.

  launcher_test.py --tool quillane-album --work DIR"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xharness import Failure, run_test  # noqa: E402


def closes_on_sigterm(pid):
    """The player has set up its orderly close on SIGTERM (it catches the signal)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            caught = next(int(line.split()[1], 16) for line in f if line.startswith("SigCgt:"))
    except (OSError, StopIteration):
        return False
    return bool(caught & (1 << (signal.SIGTERM - 1)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    photos = []
    for i, colour in enumerate(["red", "navy"]):
        photos.append(os.path.join(work, f"{i}.jpg"))
        subprocess.run(["convert", "-size", "96x64", f"xc:{colour}", photos[-1]], check=True)
    album = os.path.join(work, "album")
    subprocess.run([a.tool, "create", "-o", album, *photos], check=True, stdout=subprocess.DEVNULL)
    with open(album, "rb") as f:
        if f.read(4) != b"\x7fELF" or b"QLBUNDL1" not in f.read(4 << 20):
            raise Failure("create's default player is not the portable one")

    info = json.loads(subprocess.run([a.tool, "info", album, "--json"], check=True, capture_output=True).stdout)
    if info["photo_count"] != 2:
        raise Failure(f"info reads {info['photo_count']} photos")
    out = os.path.join(work, "extracted")
    subprocess.run([a.tool, "extract", album, out], check=True, stdout=subprocess.DEVNULL)
    for i, p in enumerate(photos):
        if open(os.path.join(out, f"page-{i:03d}.jpg"), "rb").read() != open(p, "rb").read():
            raise Failure(f"extract gave another photo {i}")

    cache = os.path.join(work, "cache")
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_CACHE_HOME=cache, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen",
               SDL_AUDIODRIVER="dummy")
    # Two copies, as two albums of one build would be.
    second = album + "-copy"
    shutil.copyfile(album, second)
    os.chmod(second, 0o755)
    starts = [subprocess.Popen([p], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
              for p in (album, second)]
    # Both play: the player only ends when it is told to. Wait until the cache entry is
    # in place and both players run from it, ready to close on SIGTERM.
    entry_names = []
    end = time.monotonic() + 60
    while time.monotonic() < end:
        entry_names = [n for n in os.listdir(os.path.join(cache, "quillane")) if not n.startswith(".")] \
            if os.path.isdir(os.path.join(cache, "quillane")) else []
        players = [p for p in starts if os.path.exists(f"/proc/{p.pid}/exe") and
                   os.readlink(f"/proc/{p.pid}/exe").startswith(cache) and closes_on_sigterm(p.pid)]
        if entry_names and len(players) == 2:
            break
        if any(p.poll() is not None for p in starts):
            raise Failure("an album ended at start: " + b"".join(p.stderr.read() for p in starts
                                                                   if p.poll() is not None).decode())
        time.sleep(0.05)
    else:
        raise Failure("the two albums were not both started from the cache")
    leftovers = [n for n in os.listdir(os.path.join(cache, "quillane")) if n.startswith(".unpack-")]
    if len(entry_names) != 1 or leftovers:
        raise Failure(f"the cache holds {entry_names} and unpacks {leftovers}")
    for p in starts:
        p.send_signal(signal.SIGTERM)
    for p in starts:
        if p.wait(60) != 0:
            raise Failure(f"an album ended with status {p.returncode}: {p.stderr.read().decode()}")

    damaged = os.path.join(work, "damaged")
    data = open(album, "rb").read()
    with open(damaged, "wb") as f:
        f.write(data[:len(data) // 2])
    os.chmod(damaged, 0o755)
    empty_cache = os.path.join(work, "cache2")
    r = subprocess.run([damaged], env=dict(env, XDG_CACHE_HOME=empty_cache), capture_output=True, text=True,
                       timeout=120)
    if r.returncode == 0 or "This album cannot start: the file is cut short" not in r.stderr:
        raise Failure(f"a cut album gave status {r.returncode} and said: {r.stderr!r}")
    if os.listdir(os.path.join(empty_cache, "quillane")):
        raise Failure(f"a cut album left {os.listdir(os.path.join(empty_cache, 'quillane'))} in the cache")
    print("launcher: default album portable, info/extract, two starts at once, a cut album refused")


if __name__ == "__main__":
    run_test(main)
