#!/usr/bin/env python3
"""Finds the memory limits of the DOS build by running it in DOSBox.

    bench/dos_limits.py [PROGRAM]      (default: build-dos/STARTWR.COM)

For each kind of long text (a kept line of c:\\autoexec.bat or c:\\config.sys,
a line of the section copied from boot.dat, one word of include.lst) it
searches for the longest that the program still handles on the example
machine with the bundled data, and checks that one past it gives the memory
report and leaves the floppy as it was.
"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-dos", "STARTWR.COM")


def long_line(start, length):
    line, i = start, 0
    while len(line) < length:
        line += " W%d" % i
        i += 1
    return line[:length]


def machine(folder, kind, length):
    shutil.copytree(os.path.join(ROOT, "examples", "plain-dos"), os.path.join(folder, "c"))
    shutil.copytree(os.path.join(ROOT, "data"), os.path.join(folder, "data"))
    os.mkdir(os.path.join(folder, "a"))
    for name, text in (("AUTOEXEC.BAT", "old start-up file\r\n"), ("CONFIG.SYS", "old system file\r\n")):
        with open(os.path.join(folder, "a", name), "w", newline="") as out:
            out.write(text)
    path, text = {
        "autoexec": ("c/AUTOEXEC.BAT", long_line("lh mouse", length)),
        "config": ("c/CONFIG.SYS", long_line("device=mouse", length)),
        "section": ("data/boot.dat", long_line("REM", length)),
        "word": ("data/include.lst", "M" * length),
    }[kind]
    full = os.path.join(folder, path)
    with open(full, "rb") as source:
        data = source.read()
    if kind == "section":
        data = data.replace(b"[zandor1.dat]\r\n", b"[zandor1.dat]\r\n" + text.encode() + b"\r\n", 1)
    else:
        data += text.encode() + b"\r\n"
    with open(full, "wb") as out:
        out.write(data)


def floppy(folder):
    files = {}
    for name in os.listdir(os.path.join(folder, "a")):
        with open(os.path.join(folder, "a", name), "rb") as source:
            files[name.upper()] = source.read()
    return files


def run(kind, length):
    """Returns (status, console output, floppy before, floppy after)."""
    with tempfile.TemporaryDirectory() as folder:
        machine(folder, kind, length)
        before = floppy(folder)
        result = subprocess.run(
            [os.path.join(ROOT, "scripts", "dosbox-run"), "--program", PROGRAM,
             "--drive", "c=" + os.path.join(folder, "c"), "--drive", "a=" + os.path.join(folder, "a"),
             "--data", os.path.join(folder, "data")],
            input=b"n\nn\n2\n", capture_output=True, check=False)
        return result.returncode, result.stdout, before, floppy(folder)


def main():
    print("STARTWR.COM %d bytes; longest text handled with the bundled data:" % os.path.getsize(PROGRAM))
    for kind, label in (("autoexec", "kept line of c:\\autoexec.bat"),
                        ("config", "kept line of c:\\config.sys"),
                        ("section", "line of the boot.dat section"),
                        ("word", "word of include.lst")):
        good, bad = 4096, 65536
        status, out, _, _ = run(kind, good)
        if status != 0:
            print("  %-30s fails at %d characters: %r" % (label, good, out[-120:]))
            continue
        while bad - good > 64:
            middle = (good + bad) // 2
            if run(kind, middle)[0] == 0:
                good = middle
            else:
                bad = middle
        status, out, before, after = run(kind, bad)
        reported = b"***Not enough memory for file: " in out
        kept = before == after
        print("  %-30s %6d characters (at %d: status %d, %s, floppy %s)" % (
            label, good, bad, status, "memory reported" if reported else "NO MEMORY REPORT",
            "as it was" if kept else "CHANGED"))


if __name__ == "__main__":
    main()
