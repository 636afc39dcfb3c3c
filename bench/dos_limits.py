#!/usr/bin/env python3
"""Finds the memory limits of the DOS build by running it in DOSBox.

    bench/dos_limits.py [PROGRAM]      (default: build-dos/STARTWR.COM)

For the texts that have a limit (a line of the section copied from boot.dat,
one word of include.lst) it searches for the longest that the program still
handles on the example machine with the bundled data, and checks that one
past it gives the memory report and leaves the floppy as it was. The lines
of c:\\autoexec.bat and c:\\config.sys have none: it checks that a kept line
of 1 MB reaches the floppy whole.
"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-dos", "STARTWR.COM")
UNLIMITED_CHECK = 1024 * 1024


def long_line(start, length):
    parts, size, i = [start], len(start), 0
    while size < length:
        parts.append(" W%d" % i)
        size += len(parts[-1])
        i += 1
    return "".join(parts)[:length]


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
                        ("config", "kept line of c:\\config.sys")):
        status, _, _, after = run(kind, UNLIMITED_CHECK)
        whole = long_line({"autoexec": "LH MOUSE", "config": "DEVICE=MOUSE"}[kind], UNLIMITED_CHECK)
        found = (whole.upper().encode() + b"\r\n") in after[kind.upper() + (".BAT" if kind == "autoexec" else ".SYS")]
        print("  %-30s no limit (%d characters: status %d, %s)" % (
            label, UNLIMITED_CHECK, status, "written whole" if found else "NOT WRITTEN WHOLE"))
    for kind, label in (("section", "line of the boot.dat section"),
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
