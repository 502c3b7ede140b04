#!/usr/bin/env python3
"""Stages what the portable player's bundle carries: the stripped player, every
library it and its Qt plugins load (found with ldd), the C library and its loader,
the libraries opened only at run time (music, and the desktop's sound server), Qt's
platform plugins for X11 and Wayland, a qt.conf that keeps the machine's own Qt
plugins out, and the licence text of every Debian package the files come from, the
files built into the player (the caption font) among them. ICU's data library is
rebuilt with only the items in ICU_DATA_KEPT. The soundfont goes into a directory of its
own (--soundfont-out), packed as the piece that only albums with MIDI music carry.

  stage-bundle.py --player P --qt-plugins DIR --soundfont SF2 [--built-in FILE]... --out STAGEDIR --soundfont-out DIR
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

# Qt plugins the player needs: X11, Wayland (with its shells and window
# decorations) and offscreen for headless checks. No OpenGL integrations: the
# player draws in software, and a GL integration would load the machine's drivers.
PLUGINS = ["platforms/libqxcb.so", "platforms/libqwayland-generic.so", "platforms/libqoffscreen.so",
           "wayland-shell-integration/*.so", "wayland-decoration-client/*.so"]
# Opened with dlopen, so ldd on the player does not list them (it does list what they
# load, asked about them): the music libraries, which the player opens when music is
# first needed, and the PulseAudio client that SDL opens (also what PipeWire desktops
# serve through pipewire-pulse). Soname -> the Debian package that has it.
DLOPENED = {
    "libSDL2-2.0.so.0": "libsdl2-2.0-0",
    "libSDL2_mixer-2.0.so.0": "libsdl2-mixer-2.0-0",
    "libfluidsynth.so.3": "libfluidsynth3",
    "libasound.so.2": "libasound2",
    "libpulse.so.0": "libpulse0",
    "libpulse-simple.so.0": "libpulse0",
}
LOADER = "ld-linux-x86-64.so.2"
# What the player needs of ICU's data (31 MB whole). Qt asks ICU only for collation,
# named converters and time zone names, none of which the player uses (a trace of its
# data lookups finds none, whatever the script of the album's text); what is kept lets
# ICU start up (the resource index and root, the converter aliases for opening the
# converters built into its code) and collate by the root rules, in case a Qt version
# collates on its own. Everything else (locales, zones, converter tables, break
# dictionaries) is left out.
ICU_DATA_KEPT = ["res_index.res", "root.res", "pool.res", "cnvalias.icu",
                 "coll/res_index.res", "coll/root.res", "coll/ucadata.icu"]


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def ldconfig_path(soname):
    for line in run(["ldconfig", "-p"]).splitlines():
        m = re.match(r"\s*(\S+) \(libc6,x86-64.*\) => (\S+)", line)
        if m and m.group(1) == soname:
            return m.group(2)
    return None


def needed_libraries(files):
    """soname -> path of every library the files load, directly or not."""
    found = {}
    for f in files:
        for line in run(["ldd", f]).splitlines():
            m = re.match(r"\s*(\S+) => (/\S+) \(", line)
            if m:
                found.setdefault(m.group(1), m.group(2))
                continue
            m = re.match(r"\s*(/\S+/" + re.escape(LOADER) + r") \(", line)
            if m:
                found.setdefault(LOADER, m.group(1))
            elif "not found" in line:
                sys.exit(f"stage-bundle: {f}: {line.strip()}")
    return found


def elf_symbol_bytes(path, symbol):
    """The bytes of a defined dynamic symbol of an ELF file, found with nm and readelf."""
    addr = size = None
    for line in run(["nm", "-D", "--defined-only", "-S", path]).splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[3] == symbol:
            addr, size = int(parts[0], 16), int(parts[1], 16)
    if addr is None:
        sys.exit(f"stage-bundle: {path} has no symbol {symbol}")
    for line in run(["readelf", "-SW", path]).splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+\S+\s+PROGBITS\s+([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+)", line)
        if m:
            start, offset, length = (int(g, 16) for g in m.groups())
            if start <= addr and addr + size <= start + length:
                with open(path, "rb") as f:
                    f.seek(offset + addr - start)
                    return f.read(size)
    sys.exit(f"stage-bundle: {symbol} of {path} lies in no section with file contents")


def trimmed_icu_data(path, out, work):
    """Writes to `out` ICU's data library `path` with only the ICU_DATA_KEPT items: its
    data package is cut with icupkg and linked again under the same symbol and soname."""
    soname = os.path.basename(path)
    version = re.match(r"libicudata\.so\.(\d+)", soname).group(1)
    symbol = f"icudt{version}_dat"
    package = f"icudt{version}l"  # the items are named after the package (l: little-endian)
    # icupkg wants each file named after the package its items are named after.
    shutil.rmtree(work, ignore_errors=True)
    for d in ["whole", "cut"]:
        os.makedirs(os.path.join(work, d))
    whole = os.path.join(work, "whole", package + ".dat")
    with open(whole, "wb") as f:
        f.write(elf_symbol_bytes(path, symbol))
    items = run(["icupkg", "-l", whole]).split()
    missing = [i for i in ICU_DATA_KEPT if i not in items]
    if missing:
        sys.exit(f"stage-bundle: ICU's data has no {', '.join(missing)}")
    remove = os.path.join(work, "remove.txt")
    with open(remove, "w") as f:
        f.write("".join(i + "\n" for i in items if i not in ICU_DATA_KEPT))
    cut = os.path.join(work, "cut", package + ".dat")
    run(["icupkg", "-r", remove, whole, cut])
    asm = os.path.join(work, "icudata.S")
    with open(asm, "w") as f:
        f.write(f"""    .section .rodata
    .globl {symbol}
    .type {symbol}, @object
    .balign 16
{symbol}:
    .incbin "{cut}"
    .size {symbol}, . - {symbol}
    .section .note.GNU-stack,"",@progbits
""")
    run(["cc", "-shared", "-nostdlib", f"-Wl,-soname,{soname}", "-o", out, asm])


def packages_of(paths):
    """The Debian packages that own the files (through /usr-merge aliases too)."""
    candidates = set()
    for p in paths:
        for q in {p, os.path.realpath(p)}:
            candidates.add(q)
            if q.startswith("/usr/lib/"):
                candidates.add(q[len("/usr"):])
            elif q.startswith("/lib/"):
                candidates.add("/usr" + q)
    out = subprocess.run(["dpkg-query", "-S"] + sorted(candidates), capture_output=True, text=True).stdout
    packages = set()
    for line in out.splitlines():
        owners, _, _ = line.partition(": ")
        for o in owners.split(", "):
            packages.add(o.split(":")[0])
    return packages


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--player", required=True)
    ap.add_argument("--qt-plugins", required=True)
    ap.add_argument("--soundfont", required=True)
    ap.add_argument("--built-in", action="append", default=[])
    ap.add_argument("--out", required=True)
    ap.add_argument("--soundfont-out", required=True)
    a = ap.parse_args()

    out = a.out
    shutil.rmtree(out, ignore_errors=True)
    for d in ["bin", "lib", "plugins", "share/licenses"]:
        os.makedirs(os.path.join(out, d))
    shutil.rmtree(a.soundfont_out, ignore_errors=True)
    for d in ["share/sounds/sf2", "share/licenses"]:
        os.makedirs(os.path.join(a.soundfont_out, d))

    player = os.path.join(out, "bin/quillane-player")
    shutil.copyfile(a.player, player)
    os.chmod(player, 0o755)
    run(["strip", "--strip-unneeded", player])

    plugins = []
    for pattern in PLUGINS:
        matches = sorted(glob.glob(os.path.join(a.qt_plugins, pattern)))
        if not matches:
            sys.exit(f"stage-bundle: no Qt plugin {pattern} in {a.qt_plugins} (install qt6-wayland?)")
        for src in matches:
            rel = os.path.relpath(src, a.qt_plugins)
            dst = os.path.join(out, "plugins", rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
            plugins.append(dst)

    extra = []
    for soname, package in DLOPENED.items():
        path = ldconfig_path(soname)
        if not path:
            sys.exit(f"stage-bundle: {soname} is not installed ({package})")
        extra.append(path)

    libs = needed_libraries([player] + plugins + extra)
    for soname, path in zip(DLOPENED, extra):
        libs.setdefault(soname, path)
    for soname, path in sorted(libs.items()):
        if soname.startswith("libicudata.so."):
            trimmed_icu_data(path, os.path.join(out, "lib", soname), out + "-icu")
        else:
            shutil.copyfile(path, os.path.join(out, "lib", soname))
        os.chmod(os.path.join(out, "lib", soname), 0o755)

    # Qt reads qt.conf beside the running program: started through the bundled
    # loader that is lib/; bin/ for a start without it.
    conf = "[Paths]\nPrefix=..\nPlugins=plugins\n"
    for d in ["bin", "lib"]:
        with open(os.path.join(out, d, "qt.conf"), "w") as f:
            f.write(conf)

    shutil.copyfile(a.soundfont, os.path.join(a.soundfont_out, "share/sounds/sf2", os.path.basename(a.soundfont)))

    sources = list(libs.values()) + [os.path.join(a.qt_plugins, os.path.relpath(p, os.path.join(out, "plugins")))
                                     for p in plugins] + a.built_in
    copy_licences(sources, out)
    copy_licences([a.soundfont], a.soundfont_out)
    print(f"stage-bundle: {len(libs)} libraries, {len(plugins)} plugins, "
          f"{len(os.listdir(os.path.join(out, 'share/licenses')))} licences; the soundfont apart")


def copy_licences(sources, out):
    """The licence text of every Debian package the files come from, into out/share/licenses."""
    for pkg in sorted(packages_of(sources)):
        copyright_file = f"/usr/share/doc/{pkg}/copyright"
        if os.path.exists(copyright_file):
            os.makedirs(os.path.join(out, "share/licenses", pkg))
            shutil.copyfile(copyright_file, os.path.join(out, "share/licenses", pkg, "copyright"))


if __name__ == "__main__":
    main()
