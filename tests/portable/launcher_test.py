#!/usr/bin/env python3
"""The portable album's launcher on this machine, offscreen:
- an album made with the tool's defaults is a portable one, and info and extract
  read it as they read a plain one;
- two albums of one build, one with MIDI music and one without, started at once
  with an empty cache, both play from one whole cache entry and leave no unpack
  behind; only the MIDI album carries the soundfont, as a piece of its own that goes
  into an entry of its own, which its player is told of; both end with status 0 at
  the end of the session;
- an album cut short (in its bundle, or in its photos with the player already in the
  cache) says that the file is incomplete, on standard error and in the desktop's
  notice window, exits non-zero and unpacks nothing;
- a cache that another user can write to, or that holds anything of another user's,
  is passed over for the next place, with the reason on standard error, and nothing
  planted there runs; so is a cache path with a ':', and the player then loads only
  the bundle's libraries;
- a damaged cache entry (flipped bytes, a library removed) is unpacked again and plays;
- unpacks left by interrupted starts go at the next start; a cache place mounted
  noexec gets no copy and an old copy there is not marked as used;
- signals ignored at the start (nohup) stay ignored in the player, and a relative
  XDG_RUNTIME_DIR does not reach it.
The cases that need root (a second user, a noexec mount) are skipped, saying so,
when not run as root; CI runs as root.

  launcher_test.py --tool quillane-album --work DIR"""
import argparse
import json
import os
import pwd
import resource
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xharness import Failure, run_test  # noqa: E402
from portable_roots import make_midi  # noqa: E402

OTHER_USER = "quillane-other"
CUT_MESSAGE = "This album cannot start: the album file is incomplete or damaged"


def signal_mask(pid, field):
    """The set of signals in /proc/PID/status's field (SigCgt, SigIgn), or None."""
    try:
        with open(f"/proc/{pid}/status") as f:
            bits = next(int(line.split()[1], 16) for line in f if line.startswith(field + ":"))
    except (OSError, StopIteration):
        return None
    return {s for s in signal.Signals if bits & (1 << (s - 1))}


def closes_on_sigterm(pid):
    """The player has set up its orderly close on SIGTERM (it catches the signal)."""
    return signal.SIGTERM in (signal_mask(pid, "SigCgt") or ())


def running_from(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return ""


def mapped_libraries(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f
                if len(line.split(None, 5)) == 6 and ".so" in line.split(None, 5)[5]}


def entries(place):
    return sorted(n for n in os.listdir(place) if not n.startswith(".")) if os.path.isdir(place) else []


def unpacks(place):
    return sorted(n for n in os.listdir(place) if n.startswith(".unpack-")) if os.path.isdir(place) else []


class Start:
    """An album started and playing from a cache place: its player runs from an entry
    under `place` and has set up its close. Ends with status 0 on SIGTERM."""

    def __init__(self, album, env, place, log, **popen):
        self.log = log
        with open(log, "w") as out:
            self.proc = subprocess.Popen([album], env=env, stdout=subprocess.DEVNULL, stderr=out, **popen)
        end = time.monotonic() + 60
        while time.monotonic() < end:
            exe = running_from(self.proc.pid)
            if exe.startswith(place + "/") and closes_on_sigterm(self.proc.pid):
                self.entry = os.path.join(place, os.path.relpath(exe, place).split("/")[0])
                return
            if self.proc.poll() is not None:
                raise Failure(f"{album} ended at start with status {self.proc.returncode}: {self.stderr()}")
            time.sleep(0.05)
        self.proc.kill()
        raise Failure(f"{album} did not start from {place}: it runs {running_from(self.proc.pid)!r}; "
                      f"{self.stderr()}")

    def stderr(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        if self.proc.wait(60) != 0:
            raise Failure(f"an album ended with status {self.proc.returncode}: {self.stderr()}")


def only_bundled_libraries(start):
    """Every library the player has loaded comes from its cache entry."""
    foreign = sorted(p for p in mapped_libraries(start.proc.pid) if not p.startswith(start.entry + "/"))
    if foreign:
        raise Failure(f"the player from {start.entry} loaded {foreign}")


def as_root(what):
    if os.geteuid() != 0:
        print(f"launcher: SKIPPED {what}: needs root (a second user, mounts); CI runs as root")
        return False
    return True


def other_user():
    """A second user for the hostile cases, made when missing."""
    try:
        return pwd.getpwnam(OTHER_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", OTHER_USER],
                       check=True)
        return pwd.getpwnam(OTHER_USER)


def run_as(user, cmd):
    def drop():
        os.setgroups([])
        os.setgid(user.pw_gid)
        os.setuid(user.pw_uid)
    subprocess.run(cmd, check=True, preexec_fn=drop)


def default_album_is_portable(tool, work, photos, album):
    with open(album, "rb") as f:
        if f.read(4) != b"\x7fELF" or b"QLBUNDL1" not in f.read(4 << 20):
            raise Failure("create's default player is not the portable one")
    info = json.loads(subprocess.run([tool, "info", album, "--json"], check=True, capture_output=True).stdout)
    if info["photo_count"] != 2:
        raise Failure(f"info reads {info['photo_count']} photos")
    out = os.path.join(work, "extracted")
    subprocess.run([tool, "extract", album, out], check=True, stdout=subprocess.DEVNULL)
    for i, p in enumerate(photos):
        if open(os.path.join(out, f"page-{i:03d}.jpg"), "rb").read() != open(p, "rb").read():
            raise Failure(f"extract gave another photo {i}")


def data_dirs(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        for item in f.read().split(b"\0"):
            if item.startswith(b"QUILLANE_DATA_DIRS="):
                return item.split(b"=", 1)[1].decode()
    return None


def two_starts_at_once(album, midi_album, env, cache):
    # The launcher names the piece magic too: the MIDI album has one more of it.
    marks = [open(path, "rb").read().count(b"QLPIECE1") for path in (album, midi_album)]
    if marks[1] != marks[0] + 1:
        raise Failure(f"the piece header is found {marks[0]} times without MIDI music and {marks[1]} times with it")
    starts = [subprocess.Popen([p], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
              for p in (album, midi_album)]
    # Both play: the player only ends when it is told to. Wait until the cache entry is
    # in place and both players run from it, ready to close on SIGTERM.
    place = os.path.join(cache, "quillane")
    end = time.monotonic() + 60
    while time.monotonic() < end:
        players = [p for p in starts if running_from(p.pid).startswith(cache) and closes_on_sigterm(p.pid)]
        if entries(place) and len(players) == 2:
            break
        if any(p.poll() is not None for p in starts):
            raise Failure("an album ended at start: " + b"".join(p.stderr.read() for p in starts
                                                                   if p.poll() is not None).decode())
        time.sleep(0.05)
    else:
        raise Failure("the two albums were not both started from the cache")
    found = entries(place)
    mains = [e for e in found if os.path.exists(os.path.join(place, e, "bin/quillane-player"))]
    fonts = [e for e in found if os.path.exists(os.path.join(place, e, "share/sounds/sf2/TimGM6mb.sf2"))]
    if len(found) != 2 or len(mains) != 1 or len(fonts) != 1 or mains == fonts or unpacks(place):
        raise Failure(f"the cache holds {found} and unpacks {unpacks(place)}")
    told = [data_dirs(p.pid) for p in starts]
    if told != ["", os.path.join(place, fonts[0])]:
        raise Failure(f"the players were told of the pieces {told}")
    for p in starts:
        p.send_signal(signal.SIGTERM)
    for p in starts:
        if p.wait(60) != 0:
            raise Failure(f"an album ended with status {p.returncode}: {p.stderr.read().decode()}")


def cut_albums(album, midi_album, env, work):
    """Cut in the bundle (nothing cached helps), in the soundfont piece of an album with
    MIDI music, and in the photos (the player is in the cache already): each is said to
    be incomplete, in the notice window too."""
    fake = os.path.join(work, "notice-tools")
    os.makedirs(fake, exist_ok=True)
    notice = os.path.join(work, "notice.txt")
    with open(os.path.join(fake, "zenity"), "w") as f:
        f.write('#!/bin/sh\nprintf "%s\\n" "$@" > "$QUILLANE_TEST_NOTICE"\n')
    os.chmod(os.path.join(fake, "zenity"), 0o755)
    data = open(album, "rb").read()
    midi_data = open(midi_album, "rb").read()
    piece = midi_data.rfind(b"QLPIECE1")
    for what, source, size, cache in [
            ("cut in its bundle", data, len(data) // 2, os.path.join(work, "cache-cut")),
            ("cut in its soundfont piece", midi_data, piece + 100000, os.path.join(work, "cache-cut")),
            ("cut in its photos", data, len(data) - 100, env["XDG_CACHE_HOME"])]:
        damaged = os.path.join(work, "damaged")
        with open(damaged, "wb") as f:
            f.write(source[:size])
        os.chmod(damaged, 0o755)
        if os.path.exists(notice):
            os.remove(notice)
        before = entries(os.path.join(cache, "quillane"))
        r = subprocess.run([damaged], env=dict(env, XDG_CACHE_HOME=cache, DISPLAY=":97", QUILLANE_TEST_NOTICE=notice,
                                               PATH=fake + os.pathsep + env["PATH"]),
                           capture_output=True, text=True, timeout=120)
        if r.returncode == 0 or CUT_MESSAGE not in r.stderr:
            raise Failure(f"an album {what} gave status {r.returncode} and said: {r.stderr!r}")
        shown = open(notice).read() if os.path.exists(notice) else ""
        if "--text=" + CUT_MESSAGE not in shown:
            raise Failure(f"an album {what}: the notice window showed {shown!r}")
        if entries(os.path.join(cache, "quillane")) != before or unpacks(os.path.join(cache, "quillane")):
            raise Failure(f"an album {what} changed the cache: {os.listdir(os.path.join(cache, 'quillane'))}")


def planted_entry(good_entry, place, owner, marker):
    """A copy of a whole entry in `place`, made by `owner` (None: by us), whose loader
    is a program of theirs that leaves `marker` behind."""
    entry = os.path.join(place, os.path.basename(good_entry))
    loader = os.path.join(entry, "lib", "ld-linux-x86-64.so.2")
    script = os.path.join(os.path.dirname(place), "planted-loader")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\ntouch {marker}\nexit 3\n")
    os.chmod(script, 0o755)
    steps = [["cp", "-r", good_entry, entry], ["rm", loader], ["cp", script, loader]]
    for cmd in steps:
        if owner:
            run_as(owner, cmd)
        else:
            subprocess.run(cmd, check=True)
    return entry


def hostile_caches(album, env, work, good_entry):
    """Each case is the user's cache (XDG_CACHE_HOME); the runtime place must serve."""
    runtime_place = os.path.join(env["XDG_RUNTIME_DIR"], "quillane")
    cases = []  # (what, cache home, its place, expected reason)
    colon = os.path.join(work, "co:lon")
    cases.append(("a ':' in the cache path", colon, os.path.join(colon, "quillane"), "its path holds a ':'"))
    if as_root("the caches another user could write to"):
        other = other_user()
        for what, place_mode, entry_owner, lib_mode, reason in [
                ("a cache place open to all, an entry planted there", 0o777, other, None, "open to other users"),
                ("an entry of another user's in our place", 0o700, other, None, "owned by another user"),
                ("another user's loader in an entry's folder open to all", 0o755, None, 0o777,
                 "lib: open to other users")]:
            home = os.path.join(work, "hostile-" + str(len(cases)))
            place = os.path.join(home, "quillane")
            marker = os.path.join(home, "planted-loader-ran")
            os.makedirs(place)
            os.chmod(home, 0o755)
            os.chmod(place, place_mode)
            entry = planted_entry(good_entry, place, entry_owner if place_mode == 0o777 else None, marker)
            if entry_owner and place_mode != 0o777:
                subprocess.run(["chown", "-R", f"{other.pw_uid}:{other.pw_gid}", entry], check=True)
            if lib_mode:
                os.chmod(os.path.join(entry, "lib"), lib_mode)
                loader = os.path.join(entry, "lib", "ld-linux-x86-64.so.2")
                os.remove(loader)
                run_as(other, ["cp", os.path.join(home, "planted-loader"), loader])
            if place_mode != 0o777:  # the place serves; its entry is refused
                reason = f"the copy of the player {entry} is not safe to run: {reason}"
            cases.append((what, home, place, reason, marker))
    for what, home, place, reason, *marker in cases:
        start = Start(album, dict(env, XDG_CACHE_HOME=home), runtime_place, os.path.join(work, "hostile.log"))
        try:
            only_bundled_libraries(start)
            said = f"quillane launcher: not using {place}: {reason}"
            if said not in start.stderr():
                raise Failure(f"{what}: the log does not say {said!r}: {start.stderr()!r}")
        finally:
            start.stop()
        if marker and os.path.exists(marker[0]):
            raise Failure(f"{what}: the planted loader ran")


def damaged_entries(album, env, work, good_entry):
    place = os.path.join(env["XDG_CACHE_HOME"], "quillane")
    entry = os.path.join(place, os.path.basename(good_entry))
    core = os.path.join("lib", "libQt6Core.so.6")

    def flip(e):
        with open(os.path.join(e, core), "r+b") as f:
            f.seek(os.path.getsize(os.path.join(e, core)) // 2)
            byte = f.read(1)
            f.seek(-1, os.SEEK_CUR)
            f.write(bytes([byte[0] ^ 0xff]))

    for what, damage in [("bytes flipped in a library", flip),
                         ("a library removed", lambda e: os.remove(os.path.join(e, "lib", "libQt6Widgets.so.6")))]:
        damage(entry)
        os.utime(entry, (1000000000, 1000000000))
        start = Start(album, env, place, os.path.join(work, "damaged.log"))
        try:
            only_bundled_libraries(start)
        finally:
            start.stop()
        if open(os.path.join(entry, core), "rb").read() != open(os.path.join(good_entry, core), "rb").read():
            raise Failure(f"{what}: the library is still damaged")
        if os.stat(entry).st_mtime == 1000000000:
            raise Failure(f"{what}: the entry was not unpacked again")
        if unpacks(place):
            raise Failure(f"{what}: left {unpacks(place)}")


def leftovers_and_noexec(album, env, work, good_entry):
    # Interrupted first starts: each is killed by the file size limit in its unpack.
    home = os.path.join(work, "interrupted")
    place = os.path.join(home, "quillane")
    for _ in range(3):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4 << 20, resource.RLIM_INFINITY))
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        r = subprocess.run([album], env=dict(env, XDG_CACHE_HOME=home), preexec_fn=limit, capture_output=True,
                           cwd=work)
        if r.returncode != -signal.SIGXFSZ:
            raise Failure(f"an unpack under a 4 MB file limit ended with {r.returncode}: {r.stderr!r}")
    if len(unpacks(place)) != 3 or entries(place):
        raise Failure(f"three interrupted starts left {os.listdir(place)}")
    start = Start(album, dict(env, XDG_CACHE_HOME=home), place, os.path.join(work, "leftovers.log"))
    start.stop()
    if unpacks(place) or len(entries(place)) != 1:
        raise Failure(f"after interrupted starts the next one left {os.listdir(place)}")

    if not as_root("the cache place mounted noexec"):
        return
    runtime_place = os.path.join(env["XDG_RUNTIME_DIR"], "quillane")
    day_ago = int(time.time()) - 24 * 3600  # a copy used yesterday, kept a month more
    for what, with_copy in [("empty", False), ("holding a copy", True)]:
        home = os.path.join(work, "noexec-" + what.split()[0])
        os.makedirs(home)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "noexec,size=400m", "tmpfs", home], check=True)
        try:
            place = os.path.join(home, "quillane")
            os.makedirs(place, mode=0o700)
            if with_copy:
                subprocess.run(["cp", "-a", good_entry, place], check=True)
                os.utime(os.path.join(place, os.path.basename(good_entry)), (day_ago, day_ago))
            start = Start(album, dict(env, XDG_CACHE_HOME=home), runtime_place, os.path.join(work, "noexec.log"))
            start.stop()
            if "not using " + place + ": mounted noexec" not in start.stderr():
                raise Failure(f"noexec place {what}: the log says {start.stderr()!r}")
            names = entries(place)
            if names != ([os.path.basename(good_entry)] if with_copy else []) or unpacks(place):
                raise Failure(f"noexec place {what}: it now holds {os.listdir(place)}")
            if with_copy and os.stat(os.path.join(place, names[0])).st_mtime != day_ago:
                raise Failure("the copy in the noexec place was marked as used")
        finally:
            subprocess.run(["umount", home], check=True)


def signals_and_environment(album, env, work):
    place = os.path.join(env["XDG_CACHE_HOME"], "quillane")

    def disposition(how):
        def set_it():
            signal.signal(signal.SIGHUP, how)
            signal.signal(signal.SIGINT, how)
        return set_it
    for what, preexec, ignored, caught in [
            ("a plain start", disposition(signal.SIG_DFL), set(), {signal.SIGHUP, signal.SIGINT, signal.SIGTERM}),
            ("under nohup", disposition(signal.SIG_IGN), {signal.SIGHUP, signal.SIGINT}, {signal.SIGTERM})]:
        start = Start(album, env, place, os.path.join(work, "signals.log"), preexec_fn=preexec)
        try:
            has_ignored = signal_mask(start.proc.pid, "SigIgn") & {signal.SIGHUP, signal.SIGINT, signal.SIGTERM}
            has_caught = signal_mask(start.proc.pid, "SigCgt") & {signal.SIGHUP, signal.SIGINT, signal.SIGTERM}
            if has_ignored != ignored or has_caught != caught:
                raise Failure(f"{what}: the player ignores {has_ignored} and catches {has_caught}")
        finally:
            start.stop()

    # A relative XDG_RUNTIME_DIR is to be ignored: the player's sound library would make
    # its folder in the current one.
    cwd = os.path.join(work, "cwd")
    os.makedirs(cwd)
    start = Start(album, dict(env, XDG_RUNTIME_DIR="rt"), place, os.path.join(work, "relative.log"), cwd=cwd)
    try:
        with open(f"/proc/{start.proc.pid}/environ", "rb") as f:
            names = {v.split(b"=", 1)[0] for v in f.read().split(b"\0") if v}
        if b"XDG_RUNTIME_DIR" in names:
            raise Failure("a relative XDG_RUNTIME_DIR reached the player")
    finally:
        start.stop()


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
    default_album_is_portable(a.tool, work, photos, album)
    tune = os.path.join(work, "tune.mid")
    make_midi(tune)
    midi_album = os.path.join(work, "album-midi")
    subprocess.run([a.tool, "create", "-o", midi_album, "--music", tune, *photos], check=True,
                   stdout=subprocess.DEVNULL)

    cache = os.path.join(work, "cache")
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, XDG_CACHE_HOME=cache, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen",
               SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    two_starts_at_once(album, midi_album, env, cache)
    good_entry = [e for e in (os.path.join(cache, "quillane", n) for n in entries(os.path.join(cache, "quillane")))
                  if os.path.exists(os.path.join(e, "bin/quillane-player"))][0]
    # A whole copy aside, for comparisons and planted copies.
    reference = os.path.join(work, "reference")
    os.makedirs(reference)
    subprocess.run(["cp", "-a", good_entry, reference], check=True)
    good_entry = os.path.join(reference, os.path.basename(good_entry))
    os.chmod(reference, 0o755)
    os.chmod(work, 0o755)

    cut_albums(album, midi_album, env, work)
    hostile_caches(album, env, work, good_entry)
    damaged_entries(album, env, work, good_entry)
    leftovers_and_noexec(album, env, work, good_entry)
    signals_and_environment(album, env, work)
    print("launcher: default album portable, info/extract, two albums (MIDI and not) at once, cut albums, hostile and damaged "
          "caches, leftovers, noexec, signals ignored at start, a relative runtime folder")


if __name__ == "__main__":
    run_test(main)
