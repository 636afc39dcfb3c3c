#!/usr/bin/env python3
"""Times the built program's line filter against the same filter done by GNU
grep (upper-case the lines, keep those with a fixed string of the inclusion
list, drop those with one of the removal list), and against `cat` of the same
inputs (both source files and the two lists, to /dev/null), on generated
start-up files from the size of a real one up to 100,000 lines with
1,000-word lists. Each is run through subprocess alike, best of five.

Usage: bench/filter_bench.py [path/to/startwright]   (default: build/startwright)
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SIZES = [(30, 50), (1_000, 100), (10_000, 300), (100_000, 1_000)]
REPEATS = 5
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def token(rng, low=3, high=9):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(low, high)))


def make_lists(rng, words):
    inclusions = sorted({token(rng) for _ in range(words)})
    removals = sorted({token(rng) for _ in range(words)})
    return inclusions, removals


def source_line(rng, inclusions, removals):
    """A start-up file line; some carry an inclusion word, some a removal word."""
    parts = [rng.choice(["device=", "DEVICEHIGH=", "lh ", "SET ", "rem ", ""])]
    parts.append("c:\\" + token(rng).lower() + "\\" + token(rng).lower() + ".sys")
    roll = rng.random()
    if roll < 0.5:
        parts.append(" " + rng.choice(inclusions).lower())
    if roll < 0.15:
        parts.append(" /" + rng.choice(removals))
    parts.append(" /" + token(rng, 1, 4).lower())
    return "".join(parts)


def write_dos(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def setup(root, lines, words, seed):
    rng = random.Random(seed)
    inclusions, removals = make_lists(rng, words)
    drive_c, floppy, data = (os.path.join(root, name) for name in ("c", "a", "data"))
    for folder in (drive_c, floppy, data):
        os.makedirs(folder)
    half = lines // 2
    sources = {
        "autoexec.bat": [source_line(rng, inclusions, removals) for _ in range(lines - half)],
        "config.sys": [source_line(rng, inclusions, removals) for _ in range(half)],
    }
    for name, content in sources.items():
        write_dos(os.path.join(drive_c, name), content)
    # No section matches, so the floppy holds only the filtered lines.
    write_dos(os.path.join(data, "boot.dat"), ["// no sections"])
    write_dos(os.path.join(data, "include.lst"), ["// inclusion words"] + inclusions)
    write_dos(os.path.join(data, "remove.lst"), removals)
    write_dos(os.path.join(data, "remove2.lst"), removals)
    for name, content in (("include.txt", inclusions), ("remove.txt", removals)):
        with open(os.path.join(root, name), "w") as f:
            f.write("\n".join(content) + "\n")
    return drive_c, floppy, data


def best_of(run):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def run_program(binary, drive_c, floppy, data):
    subprocess.run([binary, "--drive", "c=" + drive_c, "--drive", "a=" + floppy, "--data", data],
                   input=b"n\nn\n2\n", stdout=subprocess.DEVNULL, check=True)


def run_grep(root, drive_c):
    outputs = {}
    for name in ("autoexec.bat", "config.sys"):
        pipeline = ("tr a-z A-Z < '{src}' | grep -F -f '{inc}' | grep -v -F -f '{rem}' || true").format(
            src=os.path.join(drive_c, name), inc=os.path.join(root, "include.txt"),
            rem=os.path.join(root, "remove.txt"))
        outputs[name] = subprocess.run(["sh", "-c", pipeline], capture_output=True,
                                       env={"LC_ALL": "C", "PATH": os.environ["PATH"]},
                                       check=True).stdout
    return outputs


def run_cat(root, drive_c):
    inputs = [os.path.join(drive_c, "autoexec.bat"), os.path.join(drive_c, "config.sys"),
              os.path.join(root, "include.txt"), os.path.join(root, "remove.txt")]
    subprocess.run(["cat"] + inputs, stdout=subprocess.DEVNULL, check=True)


def kept_lines(data):
    return data.replace(b"\r", b"").splitlines()


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/startwright")
    if not os.access(binary, os.X_OK):
        sys.exit(f"no program at {binary}: build it first (scripts/run-tests)")
    if not shutil.which("grep"):
        sys.exit("GNU grep is needed for the comparison")
    print(f"{'lines':>8} {'words':>6} {'kept':>7} {'startwright ms':>15} {'grep ms':>9} {'cat ms':>7}"
          f" {'vs grep':>8} {'vs cat':>7}")
    for lines, words in SIZES:
        with tempfile.TemporaryDirectory(prefix="startwright-bench-") as root:
            drive_c, floppy, data = setup(root, lines, words, seed=lines * 7 + words)
            program_time = best_of(lambda: run_program(binary, drive_c, floppy, data))
            grep_outputs = {}
            grep_time = best_of(lambda: grep_outputs.update(run_grep(root, drive_c)))
            cat_time = best_of(lambda: run_cat(root, drive_c))
            kept = 0
            for name, expected in grep_outputs.items():
                with open(os.path.join(floppy, name), "rb") as f:
                    ours = kept_lines(f.read())
                if ours != kept_lines(expected):
                    sys.exit(f"MISMATCH at {lines} lines: {name} differs from grep's result")
                kept += len(ours)
            print(f"{lines:>8} {words:>6} {kept:>7} {program_time * 1000:>15.2f} "
                  f"{grep_time * 1000:>9.2f} {cat_time * 1000:>7.2f} "
                  f"{program_time / grep_time:>8.2f} {program_time / cat_time:>7.2f}")
    print(f"best of {REPEATS} runs each; both keep the same lines at every size")


if __name__ == "__main__":
    main()
