#!/usr/bin/env python3
"""However the session goes away, the player ends promptly by itself and leaves nothing
in its temporary directory:
  - its X server dies under a running album with music,
  - SIGTERM arrives early in start-up, before anything is on the screen,
  - SIGTERM arrives while the error box is open inside the music set-up.

usage: session_end.py --tool quillane-album --player quillane-player --work DIR"""
import os
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, parse_args, Player, XServer, make_photo, make_silent_wav  # noqa: E402

# Long enough for anything orderly, far below a hang.
END_SECONDS = 5


def music_open(pid, temp):
    """Whether the player holds a file of its temporary directory open (the music)."""
    fds = f"/proc/{pid}/fd"
    try:
        for fd in os.listdir(fds):
            try:
                if os.readlink(os.path.join(fds, fd)).startswith(temp + "/"):
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def wait_for(what, cond, deadline=60):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if cond():
            return
        time.sleep(0.05)
    raise Failure(f"timed out waiting for: {what}")


def ended(p, what):
    try:
        return p.proc.wait(END_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure(f"the player did not end within {END_SECONDS} s after {what}")


def check_temp_empty(temp, what):
    left = os.listdir(temp)
    if left:
        raise Failure(f"left in its temporary directory after {what}: {left}")


def run_case(a, album, name, temp, body):
    os.makedirs(temp)
    x = XServer()
    p = None
    try:
        p = Player(x, album, log=os.path.join(a.work, name + ".log"), env={"TMPDIR": temp})
        body(x, p, temp)
        p.check_clean()
        check_temp_empty(temp, name)
        print(f"{name}: ended promptly, nothing left", flush=True)
    finally:
        if p:
            p.discard()
        x.stop()


def display_lost(x, p, temp):
    wait_for("the player's window", lambda: x.windows("^Quillane Browser$"))
    wait_for("the music playing", lambda: music_open(p.proc.pid, temp))
    x.proc.kill()
    x.proc.wait()
    ended(p, "its X server died")


def has_socket(pid):
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:") for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


def catches_sigterm(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("SigCgt:"):
                return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    return False


def early_sigterm(x, p, temp):
    # The X connection is made before photo 0 is decoded and the window made: from
    # then on (from main's first line, in fact) a SIGTERM must end the program in order.
    end = time.monotonic() + 60
    while not has_socket(p.proc.pid):
        if time.monotonic() > end or not p.running():
            raise Failure("the player never connected to its X server")
    if not catches_sigterm(p.proc.pid):
        raise Failure("no SIGTERM handler yet when the X connection was made")
    p.proc.send_signal(signal.SIGTERM)
    rc = ended(p, "SIGTERM at start-up")
    if rc != 0:
        raise Failure(f"SIGTERM at start-up: status {rc}")


def sigterm_under_error_box(x, p, temp):
    wait_for("the error box", lambda: x.windows("^Quillane$"))
    p.proc.send_signal(signal.SIGTERM)
    rc = ended(p, "SIGTERM with the error box open")
    if rc != 0:
        raise Failure(f"SIGTERM with the error box open: status {rc}")


def main():
    a = parse_args()
    photos = []
    for i, colour in enumerate(["navy", "orange", "teal"]):
        photos.append(os.path.join(a.work, f"{i}.jpg"))
        make_photo(photos[-1], colour, (320, 240))
    music = os.path.join(a.work, "m.wav")
    make_silent_wav(music, 30)
    album = os.path.join(a.work, "holiday")
    subprocess.run([a.tool, "create", "-o", album, "--player", a.player, "--interval", "1",
                    "--music", music, *photos], check=True, stdout=subprocess.DEVNULL)
    # The same album whose header claims 4 GiB of music: the set-up fails in a box.
    with open(album, "rb") as f:
        data = bytearray(f.read())
    header = struct.unpack_from("<I", data, len(data) - 8)[0]
    struct.pack_into("<I", data, header + 8, 0xFFFFFFF0)
    broken = os.path.join(a.work, "broken")
    with open(broken, "wb") as f:
        f.write(data)
    os.chmod(broken, 0o755)

    failures = []
    for name, path, body in [("display lost", album, display_lost),
                             ("SIGTERM at start-up", album, early_sigterm),
                             ("SIGTERM under the error box", broken, sigterm_under_error_box)]:
        temp = os.path.join(a.work, name.replace(" ", "-") + "-tmp")
        try:
            run_case(a, path, name, temp, body)
        except Failure as e:
            failures.append(f"{name}: {e}")
            print(f"FAILED: {name}: {e}", flush=True)
    print(f"{3 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
