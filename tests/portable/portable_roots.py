#!/usr/bin/env python3
"""The portable album where nothing of ours is installed: bare Debian roots (see
scripts/portable-roots.sh), entered with chroot as an ordinary user.

  portable_roots.py --tool quillane-album --work DIR --root NAME=PATH... [--wayland NAME] [--pulse NAME]...

For every root: an album made with the tool's defaults starts on Xvfb (the X socket
bound into the root), shows photo 0 exactly as the fit gives it, and Esc ends it
with status 0. --wayland: the same album in that root under weston's headless
backend with no X server, photo 0 exact in weston's screenshot. --pulse (for each
root named): an album with MIDI music, played through the bundled SDL, fluidsynth
and the soundfont piece that only such albums carry, reaches a PulseAudio null sink
whose monitor records it."""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xharness import Failure, Shot, XServer, run_test  # noqa: E402

W, H = 800, 600
PANEL_W, PANEL_H = 482, 287  # the panel floats at the top-left: compared outside it
UID = 1000
HOME = "/home/viewer"


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def make_photo(path):
    # Not the screen's shape and full of detail, so the fit's scaling shows.
    run(["convert", "-size", "640x400", "gradient:red-blue", "(", "-size", "640x400", "pattern:checkerboard", ")",
         "-compose", "multiply", "-composite", "-quality", "92", path])


def make_midi(path):
    """A format-0 MIDI file: a C major arpeggio repeated for about 20 seconds."""
    events = b""
    for _ in range(20):
        for note in (60, 64, 67, 72):
            events += b"\x00\x90" + bytes([note, 100]) + b"\x83\x60\x80" + bytes([note, 0])
    events += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events)


def expected_screen(tool, photo, work):
    out = os.path.join(work, "photo0.ppm")
    run([tool, "fit", photo, str(W), str(H), out])
    with open(out, "rb") as f:
        return Shot(f.read())


def shows_photo0(expected):
    rows_below = expected.crop(0, PANEL_H, W, H - PANEL_H)
    right_strip = expected.crop(PANEL_W, 0, W - PANEL_W, PANEL_H)

    def cond(s):
        return (s.width, s.height) == (W, H) and s.crop(0, PANEL_H, W, H - PANEL_H) == rows_below \
            and s.crop(PANEL_W, 0, W - PANEL_W, PANEL_H) == right_strip
    return cond


class Root:
    """A debootstrapped root with /proc, /dev and the given host paths bound in."""

    def __init__(self, name, path):
        self.name, self.path, self.mounts = name, path, []

    def mount(self, *args, target):
        full = os.path.join(self.path, target.lstrip("/"))
        os.makedirs(full, exist_ok=True)
        run(["mount", *args, full])
        self.mounts.append(full)

    def __enter__(self):
        self.mount("-t", "proc", "proc", target="/proc")
        self.mount("--bind", "/dev", target="/dev")
        return self

    def bind(self, host, inside):
        self.mount("--bind", host, target=inside)

    def __exit__(self, *exc):
        for m in reversed(self.mounts):
            subprocess.run(["umount", m])
        self.mounts = []

    def put_album(self, album):
        home = os.path.join(self.path, HOME.lstrip("/"))
        shutil.rmtree(os.path.join(home, ".cache"), ignore_errors=True)
        dst = os.path.join(home, "album")
        shutil.copyfile(album, dst)
        os.chmod(dst, 0o755)
        os.chown(dst, UID, UID)
        run_dir = os.path.join(self.path, "tmp/run-viewer")
        os.makedirs(run_dir, exist_ok=True)
        os.chown(run_dir, UID, UID)
        os.chmod(run_dir, 0o700)

    def start(self, env, log):
        base = {"HOME": HOME, "PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": "/tmp/run-viewer", "LANG": "C.UTF-8"}
        base.update(env)
        cmd = ["chroot", f"--userspec={UID}:{UID}", self.path, "/usr/bin/env", "-i",
               *[f"{k}={v}" for k, v in base.items()], HOME + "/album"]
        return subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)


def wait_exit(proc, what, deadline=60):
    try:
        return proc.wait(deadline)
    except subprocess.TimeoutExpired:
        raise Failure(f"timed out waiting for the album to end: {what}")


def check_x11(root, album, expected, work, pulse_env=None):
    x = XServer(W, H)
    log_path = os.path.join(work, f"{root.name}-x11.log")
    log = open(log_path, "w")
    root.bind("/tmp/.X11-unix", "/tmp/.X11-unix")
    env = {"DISPLAY": x.display}
    env.update(pulse_env or {"SDL_AUDIODRIVER": "dummy"})
    root.put_album(album)
    proc = root.start(env, log)
    try:
        x.wait(f"photo 0 in {root.name}", shows_photo0(expected), 90)
        if pulse_env:
            return proc, x, log
        x.key("Escape")
        status = wait_exit(proc, "Esc")
        if status != 0:
            raise Failure(f"{root.name}: Esc ended the album with status {status}")
    except Failure as f:
        log.flush()
        raise Failure(f"{root.name} on X11: {f}\n" + open(log_path, errors="replace").read()[-3000:])
    finally:
        if not pulse_env:
            if proc.poll() is None:
                proc.terminate()
                proc.wait()
            x.stop()
            log.close()
    print(f"{root.name}: X11 photo 0 exact, Esc -> 0")


def check_wayland(root, album, expected, work):
    run_dir = os.path.join(work, "weston-run")
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir, mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=run_dir)
    env.pop("DISPLAY", None)
    weston_log = os.path.join(work, "weston.log")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={W}",
                               f"--height={H}", "--socket=quillane-0", "--debug", "--idle-time=0"],
                              env=env, stdout=open(weston_log, "w"), stderr=subprocess.STDOUT)
    socket = os.path.join(run_dir, "quillane-0")
    end = time.monotonic() + 30
    while not os.path.exists(socket):
        if time.monotonic() > end or weston.poll() is not None:
            raise Failure("weston did not start:\n" + open(weston_log).read()[-2000:])
        time.sleep(0.05)
    # The album runs as another user than weston: let it reach the socket.
    os.chmod(run_dir, 0o711)
    os.chmod(socket, 0o777)
    root.bind(run_dir, "/run/wayland")
    log_path = os.path.join(work, f"{root.name}-wayland.log")
    log = open(log_path, "w")
    root.put_album(album)
    proc = root.start({"WAYLAND_DISPLAY": "/run/wayland/quillane-0", "XDG_SESSION_TYPE": "wayland",
                       "SDL_AUDIODRIVER": "dummy"}, log)
    cond = shows_photo0(expected)
    try:
        end = time.monotonic() + 90
        while True:
            shots = os.path.join(work, "shots")
            shutil.rmtree(shots, ignore_errors=True)
            os.makedirs(shots)
            subprocess.run(["weston-screenshooter"], cwd=shots, env=dict(env, WAYLAND_DISPLAY="quillane-0"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            names = [n for n in os.listdir(shots) if n.endswith(".png")]
            if names:
                ppm = subprocess.run(["convert", os.path.join(shots, names[0]), "-alpha", "off", "-depth", "8",
                                      "ppm:-"], capture_output=True, check=True).stdout
                if cond(Shot(ppm)):
                    break
            if time.monotonic() > end:
                raise Failure("photo 0 never showed exactly in weston's screenshot")
            if proc.poll() is not None:
                raise Failure(f"the album ended with status {proc.returncode}")
            time.sleep(0.2)
        # The session ends: the player closes as on Esc.
        proc.terminate()
        status = wait_exit(proc, "SIGTERM")
        if status != 0:
            raise Failure(f"the end of the session ended the album with status {status}")
    except Failure as f:
        log.flush()
        raise Failure(f"{root.name} on Wayland: {f}\n" + open(log_path, errors="replace").read()[-3000:])
    finally:
        if proc.poll() is None:
            proc.terminate()
            proc.wait()
        weston.terminate()
        weston.wait()
        log.close()
    print(f"{root.name}: Wayland (weston headless) photo 0 exact")


def check_pulse(root, tool, photo, work, expected):
    music = os.path.join(work, "tune.mid")
    make_midi(music)
    album = os.path.join(work, "album-music")
    run([tool, "create", "-o", album, "--music", music, photo], stdout=subprocess.DEVNULL)
    # The sound server runs as the unprivileged user, who may not be able to pass through
    # the work folder's parents (a private mktemp folder): its folder goes in /tmp.
    pulse_dir = tempfile.mkdtemp(prefix="quillane-pulse-", dir="/tmp")
    os.chown(pulse_dir, UID, UID)
    socket = os.path.join(pulse_dir, "native")
    env = {"HOME": pulse_dir, "XDG_RUNTIME_DIR": pulse_dir, "PATH": os.environ["PATH"]}
    server = subprocess.Popen(
        ["setpriv", f"--reuid={UID}", f"--regid={UID}", "--clear-groups", "pulseaudio", "-n", "--daemonize=no",
         "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr",
         "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1",
         "-L", "module-null-sink sink_name=quillane"],
        env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "pulse.log"), "w"))
    end = time.monotonic() + 30
    while not os.path.exists(socket):
        if time.monotonic() > end or server.poll() is not None:
            raise Failure("pulseaudio did not start:\n" + open(os.path.join(work, "pulse.log")).read()[-2000:])
        time.sleep(0.05)
    recorder = subprocess.Popen(["parec", "--device=quillane.monitor", "--raw", "--format=s16le", "--rate=44100",
                                 "--channels=2"], env=dict(os.environ, PULSE_SERVER="unix:" + socket),
                                stdout=subprocess.PIPE)
    root.bind(pulse_dir, "/run/pulse")
    proc = x = log = None
    try:
        proc, x, log = check_x11(root, album, expected, work, {"PULSE_SERVER": "unix:/run/pulse/native"})
        loudest, end = 0, time.monotonic() + 60
        while loudest < 1000 and time.monotonic() < end:
            chunk = recorder.stdout.read(44100)
            samples = struct.unpack(f"<{len(chunk) // 2}h", chunk[:len(chunk) // 2 * 2])
            loudest = max([loudest] + [abs(v) for v in samples])
        if loudest < 1000:
            raise Failure(f"{root.name}: the null sink's monitor heard nothing (peak {loudest})")
        x.key("Escape")
        status = wait_exit(proc, "Esc with music")
        if status != 0:
            raise Failure(f"{root.name}: Esc ended the album with music with status {status}")
    finally:
        if proc and proc.poll() is None:
            proc.terminate()
            proc.wait()
        if x:
            x.stop()
        if log:
            log.close()
        recorder.terminate()
        recorder.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(pulse_dir, ignore_errors=True)
    print(f"{root.name}: MIDI music reached the PulseAudio null sink (peak {loudest})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--root", action="append", required=True, help="NAME=PATH")
    ap.add_argument("--wayland")
    ap.add_argument("--pulse", action="append", default=[])
    a = ap.parse_args()
    a.work = os.path.abspath(a.work)
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    photo = os.path.join(a.work, "photo0.jpg")
    make_photo(photo)
    album = os.path.join(a.work, "album")
    run([a.tool, "create", "-o", album, photo], stdout=subprocess.DEVNULL)  # the tool's defaults
    expected = expected_screen(a.tool, photo, a.work)
    roots = dict(r.split("=", 1) for r in a.root)
    for name, path in roots.items():
        with Root(name, path) as root:
            check_x11(root, album, expected, a.work)
    if a.wayland:
        with Root(a.wayland, roots[a.wayland]) as root:
            check_wayland(root, album, expected, a.work)
    for name in a.pulse:
        with Root(name, roots[name]) as root:
            check_pulse(root, a.tool, photo, a.work, expected)
    print("portable album: every root passed")


if __name__ == "__main__":
    run_test(main)
