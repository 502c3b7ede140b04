#!/usr/bin/env python3
"""What the portable player adds to an album stays within the bound the README states
("at most **N MB** to an album without MIDI music ... and M MB more with it"): albums
without music and with WAV music carry the same program part, under N MB; an album with
MIDI music carries the soundfont piece too, under N + M MB. The part is the album's size
less that of the same album made with the plain player, plus the plain player's size.

  bundle_size_test.py --tool quillane-album --portable PLAYER --plain PLAYER --readme README.md --work DIR"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xharness import Failure, run_test  # noqa: E402
from portable_roots import make_midi  # noqa: E402


def stated_bounds(readme):
    text = " ".join(open(readme).read().split())
    m = re.search(r"at most \*\*(\d+(?:\.\d+)?) MB\*\* to an album without MIDI music.*? and (\d+(?:\.\d+)?) MB more with it",
                  text)
    if not m:
        raise Failure(f"{readme} states no bound for the portable player's size")
    return float(m.group(1)) * 1e6, float(m.group(2)) * 1e6


def main():
    ap = argparse.ArgumentParser()
    for name in ["tool", "portable", "plain", "readme", "work"]:
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    bound, soundfont = stated_bounds(a.readme)
    photo = os.path.join(a.work, "photo.jpg")
    subprocess.run(["convert", "-size", "64x48", "xc:teal", photo], check=True)
    midi = os.path.join(a.work, "tune.mid")
    make_midi(midi)
    wav = os.path.join(a.work, "tone.wav")
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"\x00\x10" * 800)

    def program_part(music):
        sizes = []
        for player in (a.portable, a.plain):
            out = os.path.join(a.work, "album")
            cmd = [a.tool, "create", "-o", out, "--player", player, photo] + (["--music", music] if music else [])
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
            sizes.append(os.path.getsize(out))
        return sizes[0] - sizes[1] + os.path.getsize(a.plain)

    parts = {}
    for what, music, most in [("without music", None, bound), ("with WAV music", wav, bound),
                              ("with MIDI music", midi, bound + soundfont)]:
        parts[what] = program_part(music)
        print(f"portable player in an album {what}: {parts[what] / 1e6:.1f} MB (at most {most / 1e6:.1f})")
        if parts[what] > most:
            raise Failure(f"the portable player adds {parts[what] / 1e6:.1f} MB to an album {what}, "
                          f"more than the {most / 1e6:.1f} MB the README states")
    if parts["with WAV music"] != parts["without music"]:
        raise Failure("an album with WAV music carries more of the portable player than one without music")
    if parts["with MIDI music"] <= parts["without music"]:
        raise Failure("an album with MIDI music carries no soundfont piece")


if __name__ == "__main__":
    run_test(main)
