"""A real X server for one test: Xvfb on a free display, screenshots, xdotool input,
and waiting for what the screen shows. Conditions are waited for with generous
deadlines; no step asserts how long anything took."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

W, H = 800, 600


def parse_args():
    """--tool, --player and --maker (the programs under test), --drag-source (files dragged
    in from another program) and --work, made fresh and empty."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--player", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--maker")
    ap.add_argument("--drag-source")
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    return a


class Failure(Exception):
    pass


def run_test(main):
    """Runs a test's main(); a Failure is printed and ends the script with status 1."""
    try:
        main()
    except Failure as f:
        print(f"FAILED: {f}", file=sys.stderr)
        sys.exit(1)


class Shot:
    """A screenshot as RGB triples (ImageMagick's import, binary PPM)."""

    def __init__(self, data):
        # P6 header: magic, width, height, maxval, each separated by whitespace.
        fields = []
        i = 0
        while len(fields) < 4:
            while data[i:i + 1].isspace():
                i += 1
            j = i
            while not data[j:j + 1].isspace():
                j += 1
            fields.append(data[i:j])
            i = j
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[i + 1:]

    def at(self, x, y):
        k = (y * self.width + x) * 3
        return tuple(self.pixels[k:k + 3])

    def crop(self, x, y, w, h):
        return b"".join(self.pixels[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                        for r in range(h))


def close(c, ref, tol=48):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


class XServer:
    def __init__(self, width=W, height=H):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    def shot(self):
        out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, capture_output=True,
                             timeout=60, check=True).stdout
        return Shot(out)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def key(self, *names):
        for n in names:
            self.xdotool("key", n)

    def windows(self, name_regex):
        out = subprocess.run(["xdotool", "search", "--name", name_regex], env=self.env, capture_output=True,
                             text=True, timeout=60).stdout
        return out.split()

    def wait(self, what, cond, deadline=45):
        """Polls screenshots until cond(shot) holds; returns that shot."""
        end = time.monotonic() + deadline
        last = None
        while time.monotonic() < end:
            last = self.shot()
            if cond(last):
                return last
            time.sleep(0.05)
        raise Failure(f"timed out waiting for: {what}")


class Player:
    """The album executable on the X server, its output kept for sanitizer reports."""

    def __init__(self, x, album, args=(), log=None, env=None):
        self.log = log or (album + ".log")
        self.out = open(self.log, "w")
        env = dict(x.env, SDL_AUDIODRIVER="dummy", **(env or {}))
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        self.proc = subprocess.Popen([album, *args], env=env, stdout=self.out, stderr=subprocess.STDOUT)

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, what, deadline=45):
        try:
            return self.proc.wait(deadline)
        except subprocess.TimeoutExpired:
            raise Failure(f"timed out waiting for the player to end: {what}")

    def output(self):
        self.out.flush()
        with open(self.log, errors="replace") as f:
            return f.read()

    def check_clean(self):
        text = self.output()
        bad = re.search(r"ERROR: AddressSanitizer|runtime error:|ThreadSanitizer|terminate called|Segmentation", text)
        if bad:
            raise Failure("the player reported a fault:\n" + text[-4000:])

    def stop(self, deadline=5):
        """Ends the player as the end of a session does (SIGTERM), whatever it shows: it
        must end by itself, with status 0."""
        if self.running():
            self.proc.send_signal(signal.SIGTERM)
            try:
                rc = self.proc.wait(deadline)
            except subprocess.TimeoutExpired:
                raise Failure(f"the player did not end within {deadline} s of SIGTERM")
            if rc != 0:
                raise Failure(f"the player ended with status {rc} after SIGTERM")

    def discard(self):
        """After a failure: whatever is left of the player goes."""
        if self.running():
            self.proc.kill()
            self.proc.wait()
        self.out.close()


def make_photo(path, colour, size=(W, H), progressive=False):
    extra = ["-interlace", "JPEG"] if progressive else []
    subprocess.run(["convert", "-size", f"{size[0]}x{size[1]}", f"xc:{colour}", "-quality", "95", *extra, path],
                   check=True)


def make_silent_wav(path, seconds=30):
    import wave
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\0\0" * 8000 * seconds)
