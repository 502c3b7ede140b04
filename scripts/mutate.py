#!/usr/bin/env python3
"""Mutation testing of the pixel and geometry code: does a one-character fault fail a test?

Each mutant changes one operator or constant in one function of the chosen files (a
comparison made strict or loose, a + turned into a -, a constant one higher, min for
max, ...), plus a few hand-written ones. For each mutant the file is changed in place,
only the unit tests that cover that folder are rebuilt (ninja recompiles one file and
relinks) and run, and the file is restored. A mutant that no test notices survives.

A developer tool, not a CI step: on two cores a mutant costs some 5-15 s, so run it over
the files you touched (--only) and re-run the survivors after adding tests (--resume
skips mutants already caught while the file is unchanged).

    scripts/mutate.py --list                    # the mutants, nothing built
    scripts/mutate.py                           # all of them (about an hour)
    scripts/mutate.py --only effects/FramePlan.cpp --resume

Results: BUILD/mutants/report.txt (every mutant and its outcome, counts per folder),
BUILD/mutants/survivors.txt (the survivors alone), BUILD/mutants/results.jsonl (kept
between runs for --resume). A test run longer than --timeout counts as caught (a mutant
that loops forever); a mutant that does not compile is listed apart.
"""
import argparse
import hashlib
import json
import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The functions to mutate, per file. Parallel, SIMD and buffer-management code is left
# out: the exactness tests compare it with plain formulas already, and its mutants
# mostly crash rather than draw a wrong pixel.
SITES = {
    "album/FitPhoto.cpp": ["LetterboxRect", "ClearOutside"],
    "album/MappingTable.cpp": ["LinearKernel", "MakeMappingTable", "MakeLinearMap"],
    "album/Stretch.cpp": ["Lerp2", "VerticalScalar16", "HorizontalScalar16", "KernelFor", "RunRows", "RunPlain32",
                          "MakeStretchJob"],
    "effects/FrameMetrics.cpp": ["Compute"],
    "effects/FrameMetrics.h": ["h"],
    "effects/FramePlan.cpp": ["FoldBand", "BuildFramePlan"],
    "effects/TransitionRegions.cpp": ["FromFar", "CombPart", "RaggedRegion", "ScatterPart", "DissolveRegion",
                                      "FanRegion", "TriangleGridRegion", "TransitionRegion"],
    "effects/Blit.cpp": ["Sample", "CopyPixels", "StretchCopy", "Draw"],
    "effects/Region.cpp": ["FloorDiv", "UniteSpans", "IntersectSpans", "Emit", "Row", "Contains", "Bounds",
                           "Area", "Combine", "Intersection", "AddRect", "AddPolygon", "Build"],
    "platform/MulDiv.cpp": ["MulDiv"],
    "platform/FitRect.cpp": ["FitRect"],
}
# Not here: platform/Rect.h. Every library includes it, so each of its mutants rebuilds
# the whole program; its few operators are run through by every region and blit test.

# Faults found by hand that the generated ones do not include (file, old, new).
NAMED = [
    ("effects/FramePlan.cpp", "if (x < L / 5)", "if (x < L / 4)"),
    ("album/FitPhoto.cpp", "(uint32_t(tw) - uint32_t(w)) >> 1", "(uint32_t(tw) - uint32_t(w) + 1) >> 1"),
    ("album/FitPhoto.cpp", "(uint32_t(th) - uint32_t(h)) >> 1", "(uint32_t(th) - uint32_t(h) + 1) >> 1"),
    ("effects/FrameMetrics.h", "return x / 2;", "return (x + 1) / 2;"),
    ("effects/FrameMetrics.h", "return x / 2;", "return x >> 1;"),
    ("platform/MulDiv.cpp", "2 * std::llabs(remainder) >= std::llabs", "2 * std::llabs(remainder) > std::llabs"),
]

# The unit tests that cover each folder (target, extra arguments), fastest first; a
# file may name its own. No end-to-end or sanitizer runs here.
TESTS = {
    "album": [("album_fit_test", ())],
    "effects": [("effects_region_blit_test", ()), ("effects_catalogue_test", ()), ("effects_frame_test", ())],
    "platform": [("platform_helpers_test", ()), ("effects_catalogue_test", ()), ("effects_frame_test", ()),
                 ("album_fit_test", ())],
    "platform/FitRect.cpp": [("panel_test", ("--gtest_filter=*FitRect*:*Thumbnail*",))],
}

# One generated change per operator or constant: (pattern on code, replacement).
# Binary operators are taken only with a blank on both sides, which keeps template
# brackets, pointers and unary minus out.
OPERATORS = [
    (r" < ", " <= "), (r" <= ", " < "), (r" > ", " >= "), (r" >= ", " > "),
    (r" == ", " != "), (r" != ", " == "),
    (r" \+ ", " - "), (r" - ", " + "), (r" \* ", " / "), (r" / ", " * "),
    (r" && ", " || "), (r" \|\| ", " && "),
    (r" \+= ", " -= "), (r" -= ", " += "),
    (r"\bstd::max\b", "std::min"), (r"\bstd::min\b", "std::max"),
    (r"\bMax\(", "Min("), (r"\bMin\(", "Max("),
    (r"\bstd::floor\b", "std::ceil"), (r"\bstd::ceil\b", "std::floor"),
]
LITERAL = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")

TEST_ENV = {"QT_QPA_PLATFORM": "offscreen", "SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"}


def code_mask(text):
    """The text with comments, string and character literals blanked (same offsets)."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j += 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            j = text.find("\n", i)
            j = n if j < 0 else j
        else:
            i += 1
            continue
        for k in range(i, min(j, n)):
            if out[k] != "\n":
                out[k] = " "
        i = j
    return "".join(out)


def closing(masked, i, open_, close):
    """The offset of the bracket that closes the one at i."""
    depth = 0
    while i < len(masked):
        if masked[i] == open_:
            depth += 1
        elif masked[i] == close:
            depth -= 1
            if depth == 0:
                break
        i += 1
    return i


def function_bodies(masked, name):
    """(start, end) offsets of the bodies of every definition of `name`."""
    bodies = []
    for m in re.finditer(r"(?<![\w.>])" + re.escape(name) + r"\s*\(", masked):
        i = closing(masked, m.end() - 1, "(", ")")
        tail = re.match(r"[\s\w]*(?:->[\s\w:<>]*)?\{", masked[i + 1:])
        if not tail or re.search(r"\b(return|if|while|for|switch)\b", tail.group(0)):
            continue
        start = i + 1 + tail.end() - 1
        bodies.append((start + 1, closing(masked, start, "{", "}")))
    return bodies


def generate(rel):
    """Every mutant of one file: dicts with the offset, old and new text."""
    text = (ROOT / rel).read_text()
    masked = code_mask(text)
    mutants, seen = [], set()

    def add(pos, old, new, kind):
        if (pos, new) in seen or text[pos:pos + len(old)] != old:
            return
        seen.add((pos, new))
        line = text.count("\n", 0, pos) + 1
        column = pos - text.rfind("\n", 0, pos)
        mutants.append({"file": rel, "pos": pos, "old": old, "new": new, "line": line, "column": column,
                        "kind": kind})

    for name in SITES.get(rel, ()):
        for lo, hi in function_bodies(masked, name):
            body = masked[lo:hi]
            for pattern, replacement in OPERATORS:
                for m in re.finditer(pattern, body):
                    add(lo + m.start(), m.group(0), replacement, "operator")
            for m in LITERAL.finditer(body):
                value = int(m.group(1))
                add(lo + m.start(), m.group(1), str(0 if value == 1 else value + 1), "constant")
    for file, old, new in NAMED:
        if file == rel:
            pos = text.find(old)
            if pos >= 0:
                add(pos, old, new, "named")
    mutants.sort(key=lambda m: (m["pos"], m["new"]))
    return mutants


def tests_for(rel):
    return TESTS.get(rel) or TESTS[rel.split("/")[0]]


def key_of(m, digest):
    return f'{m["file"]}@{m["pos"]}:{m["old"]}->{m["new"]}#{digest}'


def line_of(text, pos):
    a = text.rfind("\n", 0, pos) + 1
    b = text.find("\n", pos)
    return text[a:b if b >= 0 else len(text)].strip()


class Runner:
    def __init__(self, build, jobs, timeout, log):
        self.build, self.jobs, self.timeout, self.log = build, jobs, timeout, log

    def compile(self, targets):
        cmd = ["cmake", "--build", str(self.build), "-j", str(self.jobs), "--target", *targets]
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return r.returncode == 0, r.stdout

    def run(self, tests):
        """'caught by T', 'timeout in T' or None when every test passes."""
        env = dict(os.environ, **TEST_ENV)
        env.setdefault("XDG_RUNTIME_DIR", str(self.build / "xdg-runtime"))
        for target, args in tests:
            exe = self.build / "bin" / target
            try:
                r = subprocess.run([str(exe), *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=env, timeout=self.timeout, start_new_session=True)
            except subprocess.TimeoutExpired:
                return f"timeout in {target}"
            if r.returncode != 0:
                return f"caught by {target}"
        return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build-mutants", help="build directory (configured if missing)")
    ap.add_argument("--only", nargs="*", default=[], help="files or folders to mutate (default: all sites)")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    ap.add_argument("--resume", action="store_true", help="skip mutants caught before in an unchanged file")
    ap.add_argument("--every", type=int, default=1, help="only every n-th mutant of each file (a quick sample)")
    ap.add_argument("--report", action="store_true", help="only write the report from earlier runs")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=120.0, help="seconds per test binary")
    opts = ap.parse_args()

    # In the order asked for, so the files that matter most can go first.
    wanted = [o.rstrip("/") for o in opts.only] or list(SITES)
    files = list(dict.fromkeys(f for o in wanted for f in SITES if f == o or f.startswith(o + "/")))
    mutants = [m for f in files for i, m in enumerate(generate(f))
               if i % opts.every == 0 or m["kind"] == "named"]
    if opts.list:
        for m in mutants:
            text = (ROOT / m["file"]).read_text()
            print(f'{m["file"]}:{m["line"]}:{m["column"]}: {m["old"].strip()} -> {m["new"].strip()}   [{line_of(text, m["pos"])}]')
        print(f"{len(mutants)} mutants in {len(files)} files", file=sys.stderr)
        return 0

    build = (ROOT / opts.build).resolve()
    out = build / "mutants"
    out.mkdir(parents=True, exist_ok=True)
    if not (build / "build.ninja").exists():
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DQUILLANE_BENCH=OFF",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)

    # A run that was killed hard may have left a mutant in place: put the original back.
    for backup in out.glob("*.orig"):
        rel = backup.name[:-5].replace("__", "/")
        (ROOT / rel).write_bytes(backup.read_bytes())
        backup.unlink()

    results_path = out / "results.jsonl"
    caught_before = set()
    if opts.resume and results_path.exists():
        for line in results_path.read_text().splitlines():
            r = json.loads(line)
            if r["outcome"] != "SURVIVED":
                caught_before.add(r["key"])

    if opts.report:
        return write_report(mutants, results_path, out)
    runner = Runner(build, opts.jobs, opts.timeout, out)
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))

    # The unmutated code must build and pass, or every mutant would look caught.
    all_tests = sorted({t for f in files for t in tests_for(f)})
    ok, log = runner.compile(sorted({t for t, _ in all_tests}))
    if not ok:
        print(log[-3000:])
        print("the unmutated code does not build", file=sys.stderr)
        return 2
    bad = runner.run(all_tests)
    if bad:
        print(f"the unmutated code fails its tests ({bad}); fix that first", file=sys.stderr)
        return 2

    started = time.time()
    with results_path.open("a") as results:
        for n, m in enumerate(mutants, 1):
            path = ROOT / m["file"]
            original = path.read_bytes()
            key = key_of(m, hashlib.sha1(original).hexdigest()[:12])
            if key in caught_before:
                continue
            text = original.decode()
            tests = tests_for(m["file"])
            backup = out / (m["file"].replace("/", "__") + ".orig")
            backup.write_bytes(original)
            try:
                path.write_text(text[:m["pos"]] + m["new"] + text[m["pos"] + len(m["old"]):])
                ok, _ = runner.compile(sorted({t for t, _ in tests}))
                outcome = (runner.run(tests) or "SURVIVED") if ok else "no compile"
            finally:
                path.write_bytes(original)
                backup.unlink()
            results.write(json.dumps({"key": key, "outcome": outcome, "time": time.time()}) + "\n")
            results.flush()
            where = f'{m["file"]}:{m["line"]}:{m["column"]}: {m["old"].strip()} -> {m["new"].strip()}'
            print(f"[{n}/{len(mutants)} {time.time() - started:5.0f}s] {outcome:32} {where}", flush=True)
    runner.compile(sorted({t for t, _ in all_tests}))  # the build matches the sources again
    return write_report(mutants, results_path, out)


def write_report(mutants, results_path, out):
    """Counts per folder and one line per mutant: its first outcome and its latest."""
    history = {}
    if results_path.exists():
        for line in results_path.read_text().splitlines():
            r = json.loads(line)
            history.setdefault(r["key"], []).append(r["outcome"])
    caught = lambda o: o.startswith(("caught", "timeout"))
    folders, detail, survivors = {}, [], []
    for m in mutants:
        text = (ROOT / m["file"]).read_text()
        key = key_of(m, hashlib.sha1(text.encode()).hexdigest()[:12])
        runs = history.get(key, ())
        first, last = (runs[0], runs[-1]) if runs else ("not run", "not run")
        c = folders.setdefault(m["file"].split("/")[0], dict.fromkeys(
            ("tried", "caught at first", "caught now", "survived", "no compile", "not run"), 0))
        if not runs:
            c["not run"] += 1
        elif last == "no compile":
            c["no compile"] += 1
        else:
            c["tried"] += 1
            c["caught at first"] += caught(first)
            c["caught now"] += caught(last)
            c["survived"] += last == "SURVIVED"
        where = f'{m["file"]}:{m["line"]}:{m["column"]}: {m["old"].strip()} -> {m["new"].strip()}   [{line_of(text, m["pos"])}]'
        detail.append(f"{where}  {first}" + (f" / now {last}" if last != first else ""))
        if last == "SURVIVED":
            survivors.append(where)
    head = ["folder".ljust(10) + "".join(f"{k:>17}" for k in next(iter(folders.values()), {}))]
    head += [f.ljust(10) + "".join(f"{v:17}" for v in c.values()) for f, c in sorted(folders.items())]
    (out / "report.txt").write_text("\n".join(head) + "\n\n" + "\n".join(detail) + "\n")
    (out / "survivors.txt").write_text("".join(s + "\n" for s in survivors))
    print("\n".join(head))
    print(f"{len(survivors)} survivors: {out / 'survivors.txt'}")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
