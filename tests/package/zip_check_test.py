#!/usr/bin/env python3
"""Holds zip_check.py to the faults it is there to catch.

    zip_check_test.py --platform windows|dos --version X.Y.Z --zip FILE --source DIR
                      [--program FILE] [--unstripped FILE]

The zip as built must pass; then each fault of the table below is put into a
copy of it (or of doc/manual.md, which holds README.TXT's steps), and the
check must name it. --unstripped is
the program before it was stripped (Windows).
"""
import argparse
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import zip_check  # noqa: E402


class Case:
    """A copy of the zip's entries (names inside its top folder) and of the manual."""

    def __init__(self, entries, steps_md, options):
        self.entries, self.steps_md, self.options = entries, steps_md, options
        self.package = zip_check.PACKAGES[options.platform]


def replaced(text, old, new):
    if old not in text:
        raise AssertionError(f"the fault cannot be made: no {old!r} to replace")
    return text.replace(old, new, 1)


def in_entry(name, old, new):
    def make(case):
        case.entries[name] = replaced(case.entries[name], old, new)
    return make


def in_steps_md(old, new):
    def make(case):
        case.steps_md = replaced(case.steps_md, old, new)
    return make


def set_entry(name, content):
    return lambda case: case.entries.__setitem__(name, content(case))


def renamed(old, new):
    return lambda case: case.entries.__setitem__(new, case.entries.pop(old))


def first_line_padded(length):
    def make(case):
        first, rest = case.entries["README.TXT"].split(b"\r\n", 1)
        case.entries["README.TXT"] = first.ljust(length, b"x") + b"\r\n" + rest
    return make


def version_left_out(case):
    in_entry("README.TXT", f"Version {case.options.version}.".encode(), b"Version @VERSION@.")(case)


def data_file_changed(case):
    case.entries[case.package.data_names[0]] += b"x"


# Each fault: what it is, the platforms it applies to, how it is made, and a
# piece of the problem the check must report.
BOTH = ("windows", "dos")
FAULTS = [
    ("README.TXT with one bare LF", BOTH, in_entry("README.TXT", b"\r\n", b"\n"),
     "README.TXT: a line ends with a bare LF"),
    ("README.TXT with a CR alone", BOTH, in_entry("README.TXT", b"\r\n", b"\r"),
     "README.TXT: a CR without LF"),
    ("README.TXT with a line of 80 characters", BOTH, first_line_padded(80),
     "README.TXT: line 1 has 80 characters"),
    ("README.TXT with a byte past ASCII", BOTH, in_entry("README.TXT", b"licence", b"lic\xe9nce"),
     "printable ASCII"),
    ("README.TXT with its version left out", BOTH, version_left_out, "does not give the version"),
    ("LICENSE.TXT as LF text", BOTH,
     set_entry("LICENSE.TXT", lambda case: (Path(case.options.source) / "LICENSE").read_bytes()),
     "LICENSE.TXT: not LICENSE with CR LF"),
    ("LICENSE.TXT with a word changed", BOTH, in_entry("LICENSE.TXT", b"MIT", b"BSD"),
     "LICENSE.TXT: not LICENSE with CR LF"),
    ("a file more", BOTH, set_entry("NOTES.TXT", lambda case: b"notes\r\n"), "the zip holds"),
    ("a data file fewer", BOTH, lambda case: case.entries.pop(case.package.data_names[3]),
     "the zip holds"),
    ("a data file changed", BOTH, data_file_changed, "differs from data/boot.dat"),
    ("the program unstripped", ("windows",),
     set_entry("startwright.exe", lambda case: Path(case.options.unstripped).read_bytes()),
     "not stripped"),
    ("the program not the one built", ("dos",),
     set_entry("STARTWR.COM", lambda case: case.entries["STARTWR.COM"] + b"\0"), "differs from"),
    ("a lower-case name", ("dos",), renamed("BOOT.DAT", "boot.dat"),
     "boot.dat: not an upper-case 8.3 name"),
    ("a long name", ("dos",), renamed("README.TXT", "README.TEXT"),
     "README.TEXT: not an upper-case 8.3 name"),
    ("a command of the steps changed in README.TXT", BOTH,
     in_entry("README.TXT", b" -fs none", b""), "are not lines of doc/manual.md's"),
    ("a section of the steps renamed in README.TXT", BOTH,
     in_entry("README.TXT", b"Quick start\r\n-----------", b"Quick begin\r\n-----------"),
     "README.TXT has no section \"Quick start\""),
    ("a command of the steps changed in the manual", ("windows",),
     in_steps_md("imgmount 2 C:\\dosbox\\hdd.img -size", "imgmount 2 C:\\dosbox\\hdd.img -t hdd -size"),
     "are not lines of doc/manual.md's \"## On Windows\""),
    ("a command of the steps changed in the manual", ("dos",),
     in_steps_md('-c "mount a ~/dos/floppy -t floppy"', '-c "mount a ~/dos/floppy"'),
     "are not lines of doc/manual.md's \"## On MS-DOS\""),
    ("a command of the steps wrapped otherwise in the manual", ("dos",),
     in_steps_md('-t floppy" \\\n      -c "mount d', '-t floppy" -c "mount d'),
     "are not lines of doc/manual.md's \"## On MS-DOS\""),
    ("a sentence of the steps changed in the manual", ("windows",),
     in_steps_md("(both must be there already", "(both must exist"),
     "README.TXT's \"Quick start\" says"),
    ("a sentence of the steps changed in the manual", ("dos",),
     in_steps_md("under a short name", "under a DOS name"),
     "README.TXT's \"Installing it\" says"),
    ("the steps only in another part of the manual", ("windows",),
     in_steps_md("### Installing it\n\nUnpack the zip", "## Elsewhere\n\n### Installing it\n\nUnpack the zip"),
     "which doc/manual.md's \"## On Windows\" does not"),
    ("the steps only in another part of the manual", ("dos",),
     in_steps_md("### Installing it\n\nMake a directory", "## Elsewhere\n\n### Installing it\n\nMake a directory"),
     "which doc/manual.md's \"## On MS-DOS\" does not"),
]


def unpacked(zip_path, folder):
    with zipfile.ZipFile(zip_path) as archive:
        return {info.filename[len(folder):]: archive.read(info) for info in archive.infolist()}


def write_zip(path, folder, entries, method_of=lambda name: zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in entries.items():
            archive.writestr(folder + name, data, compress_type=method_of(name))


def entry_faults(options, work):
    """Faults no rewrite of the entries' bytes can make: how the zip itself is written."""
    folder = zip_check.PACKAGES[options.platform].folder
    entries = unpacked(options.zip, folder)
    path = work / "bzip2" / Path(options.zip).name
    path.parent.mkdir()
    write_zip(path, folder, entries,
              lambda name: zipfile.ZIP_BZIP2 if name == "README.TXT" else zipfile.ZIP_DEFLATED)
    yield "an entry compressed with bzip2", path, "README.TXT: compression method 12"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("--platform", "--version", "--zip", "--source"):
        parser.add_argument(option, required=True)
    parser.add_argument("--program")
    parser.add_argument("--unstripped")
    options = parser.parse_args()
    if options.platform == "windows" and not options.unstripped:
        parser.error("--unstripped is needed for the Windows zip")
    steps_md = (Path(options.source) / zip_check.STEPS_MD).read_text(encoding="utf-8")

    def problems(zip_path, steps_md_path=None):
        return zip_check.zip_problems(options.platform, options.version, zip_path, options.source,
                                      options.program, steps_md_path)

    failures = [f"the zip as built: {problem}" for problem in problems(options.zip)]
    folder = zip_check.PACKAGES[options.platform].folder
    with tempfile.TemporaryDirectory() as temporary:
        work = Path(temporary)
        cases = []
        for number, (fault, platforms, make, expected) in enumerate(FAULTS):
            if options.platform not in platforms:
                continue
            case = Case(unpacked(options.zip, folder), steps_md, options)
            make(case)
            place = work / str(number)
            place.mkdir()
            write_zip(place / Path(options.zip).name, folder, case.entries)
            (place / "manual.md").write_text(case.steps_md, encoding="utf-8")
            cases.append((fault, place / Path(options.zip).name, place / "manual.md", expected))
        for fault, path, expected in entry_faults(options, work):
            cases.append((fault, path, None, expected))
        for fault, path, steps_md_path, expected in cases:
            found = problems(path, steps_md_path)
            if not any(expected in problem for problem in found):
                failures.append(f"{fault}: not caught (wanted \"{expected}\", got {found})")
            else:
                print(f"caught: {fault}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
