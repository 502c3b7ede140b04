#!/usr/bin/env python3
"""Damaged albums run by the whole player on a real X server: cut in every part of
the album (with and without the trailer kept) and header fields set to extreme
values. The player must either end as "no album" or keep running (showing the error box
where the album cannot be read; an album cut short always shows it) — never crash, never report a sanitizer fault, never
make one allocation beyond ASAN's cap (far above anything a sound album needs).

usage: robust_player.py --tool quillane-album --player quillane-player --work DIR"""
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, parse_args, Player, XServer, make_photo, make_silent_wav  # noqa: E402


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def put(b, at, fmt, value):
    b = bytearray(b)
    struct.pack_into(fmt, b, at, value)
    return bytes(b)


def layout(album):
    header = u32(album, len(album) - 8)
    title = header + 284
    title_len = max(0, struct.unpack_from("<i", album, title)[0])
    desc = title + 4 + title_len
    desc_len = max(0, struct.unpack_from("<i", album, desc)[0])
    table = desc + 4 + desc_len
    count = struct.unpack_from("<H", album, header + 280)[0]
    photos = [(u32(album, table + 8 * i), u32(album, table + 8 * i + 4)) for i in range(count)]
    return dict(header=header, title=title, desc=desc, table=table, photos=photos,
                music=(u32(album, header + 4), u32(album, header + 8)))


def claim_size(album, photo_offset, width, height):
    """The photo's frame header (SOFn) made to claim width x height pixels."""
    i = photo_offset + 2
    while True:
        marker, length = album[i + 1], struct.unpack_from(">H", album, i + 2)[0]
        if marker in (0xC0, 0xC1, 0xC2):
            return put(put(album, i + 5, ">H", height), i + 7, ">H", width)
        i += 2 + length


def cases(album):
    L = layout(album)
    trailer = album[-8:]
    (p0, s0), (p1, s1) = L["photos"][0], L["photos"][1]
    moff, msize = L["music"]
    out = []
    for name, at in [("in photo 1", p1 + s1 // 2), ("in the music", moff + msize // 2),
                     ("in the header", L["header"] + 100), ("in the title", L["title"] + 6),
                     ("in the photo table", L["table"] + 12), ("in the trailer", len(album) - 3)]:
        out.append((f"cut {name}", album[:at]))
        out.append((f"cut {name}, trailer kept", album[:at] + trailer))
    h = L["header"]
    out += [
        ("photo count 65535 with no table", put(album[:L["table"]] + trailer, h + 280, "<H", 65535)),
        ("photo offset past the end", put(album, L["table"] + 8, "<I", 0xFFFFFF00)),
        ("photo size past the end", put(album, L["table"] + 12, "<I", 0xFFFFFFFF)),
        ("photo 0 not a JPEG", put(album, p0, "<I", 0x41414141)),
        ("photo 0 claims 11000 x 11000 pixels", claim_size(album, p0, 11000, 11000)),
        ("progressive photo 1 claims 11000 x 11000 pixels", claim_size(album, p1, 11000, 11000)),
        ("header offset past the end", put(album, len(album) - 8, "<I", 0xFFFFFFF0)),
        ("music size 4 GiB", put(album, h + 8, "<I", 0xFFFFFFFF)),
        ("music offset past the end", put(album, h + 4, "<I", 0xFFFFFFF0)),
        ("title length 2 GiB", put(album, L["title"], "<i", 0x7FFFFFFF)),
        ("unknown orders and transition ids", put(put(put(album, h + 1, "<B", 0xEE), h + 279, "<B", 0x77),
                                                   h + 22, "<B", 255)),
    ]
    return out


def main():
    a = parse_args()
    photos = []
    for i, colour in enumerate(["navy", "orange"]):
        photos.append(os.path.join(a.work, f"{i}.jpg"))
        make_photo(photos[-1], colour, (160, 120), progressive=(i == 1))
    music = os.path.join(a.work, "m.wav")
    make_silent_wav(music, 2)
    base = os.path.join(a.work, "base")
    subprocess.run([a.tool, "create", "-o", base, "--player", a.player, "--interval", "0",
                    "--title", "Robust", "--description", "damaged", "--music", music, *photos],
                   check=True, stdout=subprocess.DEVNULL)
    with open(base, "rb") as f:
        album = f.read()

    x = XServer()
    failures = []
    outcomes = {}
    try:
        for n, (name, data) in enumerate(cases(album)):
            path = os.path.join(a.work, f"case{n}")
            with open(path, "wb") as f:
                f.write(data)
            os.chmod(path, 0o755)
            p = Player(x, path, log=path + ".log")
            outcome = "?"
            try:
                # Either it ends by itself, or it is up: its main window or the error box shows.
                end = time.monotonic() + 60
                while time.monotonic() < end and p.running() and not x.windows("^Quillane( Browser)?$"):
                    time.sleep(0.1)
                if p.running():
                    time.sleep(3)  # let the thumbnails, the music and a few slide-show steps run
                if p.running():
                    box = bool(x.windows("^Quillane$"))
                    outcome = "runs, error box shown" if box else "runs"
                else:
                    rc = p.proc.returncode
                    outcome = f"ended with status {rc}"
                    if rc != 1 or "no album" not in p.output():
                        failures.append(f"{name}: ended with status {rc}:\n{p.output()[-2000:]}")
                # The player followed by no whole album: an interrupted download, which the
                # error box names; never "no album".
                if name.startswith("cut ") and not name.endswith("trailer kept") and \
                        outcome != "runs, error box shown":
                    failures.append(f"{name}: a cut-short album must show the error box, not: {outcome}")
                p.stop()
                p.check_clean()
            except Failure as e:
                failures.append(f"{name}: {e}")
            finally:
                p.discard()
            outcomes[name] = outcome
            print(f"{name:45s} {outcomes[name]}", flush=True)
            os.remove(path)
    finally:
        x.stop()
    for f in failures:
        print("FAILED:", f)
    print(f"{len(outcomes) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
