#!/usr/bin/env python3
"""Checks the Windows or the DOS .zip as a user gets it.

    zip_check.py --platform windows|dos --version X.Y.Z --zip FILE --source DIR
                 [--program FILE] [--steps-md FILE]

The names in the zip, exactly; README.TXT and LICENSE.TXT as CR LF text that
Notepad, TYPE and EDIT show whole (LICENSE.TXT being the source's LICENSE);
the data files as in the source; the program stripped (Windows) or the one
built (DOS, --program); on DOS, upper-case 8.3 names and nothing PKUNZIP
2.04 cannot unpack. And the steps to install, run and boot it, as README.TXT
gives them, must stand word for word in the platform's section of the
source's doc/manual.md, where users read them: each command line of those
sections as a line of its own, each sentence with the same words (the
manual may add backticks and break lines elsewhere).

Ends with status 0 when all holds, else 1 after one line per fault.
"""
import argparse
import re
import struct
import sys
import zipfile
from dataclasses import dataclass
from pathlib import Path

DATA_FILES = ("boot.dat", "include.lst", "remove.lst", "remove2.lst")
# A line of CR LF text fits an 80-column screen (TYPE, EDIT) unwrapped.
LONGEST_LINE = 79
COMMAND_INDENT = "    "


@dataclass(frozen=True)
class Package:
    zip_name: str  # with {version}
    folder: str  # the top folder inside the zip, or ""
    program: str
    data_names: tuple  # the names of DATA_FILES inside the zip, in that order
    readme_steps: tuple  # README.TXT's sections that the manual must hold
    steps_md_section: str  # the manual's heading where they must stand, to the next "## "


PACKAGES = {
    "windows": Package(
        zip_name="startwright-{version}-windows.zip", folder="startwright/",
        program="startwright.exe", data_names=tuple("data/" + name for name in DATA_FILES),
        readme_steps=("Installing it", "Quick start", "Running it", "Booting it in DOSBox"),
        steps_md_section="## On Windows"),
    "dos": Package(
        zip_name="startwright-{version}-dos.zip", folder="",
        program="STARTWR.COM", data_names=tuple(name.upper() for name in DATA_FILES),
        readme_steps=("Installing it", "Quick start", "Running it in DOSBox", "Booting it"),
        steps_md_section="## On MS-DOS"),
}
# Where the steps stand, in the source tree.
STEPS_MD = "doc/manual.md"


def expected_names(package):
    names = [package.program, *package.data_names, "README.TXT", "LICENSE.TXT"]
    return sorted(package.folder + name for name in names)


def dos_name_problems(names):
    short_upper = re.compile(r"[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?")
    return [f"{name}: not an upper-case 8.3 name" for name in names
            if not short_upper.fullmatch(name)]


def entry_problems(infos):
    """What an unzipper of 1993 (PKUNZIP 2.04) could not unpack."""
    problems = []
    for info in infos:
        if info.compress_type not in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
            problems.append(f"{info.filename}: compression method {info.compress_type}")
        if info.extract_version > 20:
            problems.append(f"{info.filename}: needs unzip version {info.extract_version / 10}")
        if info.flag_bits & 1:
            problems.append(f"{info.filename}: encrypted")
    return problems


def crlf_text_problems(name, data):
    problems = []
    if re.search(rb"(?<!\r)\n", data):
        problems.append(f"{name}: a line ends with a bare LF")
    if re.search(rb"\r(?!\n)", data):
        problems.append(f"{name}: a CR without LF")
    if not data.endswith(b"\r\n"):
        problems.append(f"{name}: the last line has no CR LF")
    if re.search(rb"[^\x20-\x7e\r\n]", data):
        problems.append(f"{name}: holds bytes other than printable ASCII")
    for number, line in enumerate(data.split(b"\r\n"), 1):
        if len(line) > LONGEST_LINE:
            problems.append(f"{name}: line {number} has {len(line)} characters")
    return problems


def pe_symbol_problems(name, image):
    """An unstripped MinGW program has a COFF symbol table and .debug sections."""
    if image[:2] != b"MZ":
        return [f"{name}: not a Windows program"]
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        return [f"{name}: not a Windows program"]
    sections, _, symbol_table, symbols, optional_size = struct.unpack_from("<HIIIH", image, pe + 6)
    problems = []
    if symbol_table or symbols:
        problems.append(f"{name}: not stripped: a symbol table of {symbols} symbols")
    first = pe + 24 + optional_size
    for index in range(sections):
        section = image[first + 40 * index:first + 40 * index + 8].rstrip(b"\0")
        # A name "/N" is a long name, kept in the symbol table's strings:
        # MinGW gives its debug sections such names.
        if section.startswith(b".debug") or section.startswith(b"/"):
            problems.append(f"{name}: not stripped: section {section.decode('latin-1')}")
            break
    return problems


def text_sections(text):
    """README.TXT's sections: title -> lines, a title being underlined with dashes."""
    lines = text.split("\n")
    sections, title = {}, None
    for index, line in enumerate(lines):
        underline = lines[index + 1] if index + 1 < len(lines) else ""
        if line and re.fullmatch(r"[-=]+", underline) and len(underline) == len(line):
            title = line
            sections[title] = []
        elif title is not None and not re.fullmatch(r"[-=]+", line):
            sections[title].append(line)
    return sections


def paragraphs(lines):
    block = []
    for line in lines + [""]:
        if line.strip():
            block.append(line)
        elif block:
            yield block
            block = []


def markdown_part(markdown, start):
    lines = markdown.split("\n")
    if start not in lines:
        return None
    part = []
    for line in lines[lines.index(start) + 1:]:
        if line.startswith("## "):
            break
        part.append(line)
    return part


def words(text):
    return " ".join(text.split())


def step_problems(package, readme_txt, steps_md):
    """README.TXT's steps must stand in the manual word for word."""
    where = f"{STEPS_MD}'s \"{package.steps_md_section}\""
    part = markdown_part(steps_md, package.steps_md_section)
    if part is None:
        return [f"{STEPS_MD} has no heading \"{package.steps_md_section}\""]
    md_lines = [line.strip() for line in part]
    md_words = words("\n".join(part).replace("`", ""))
    sections = text_sections(readme_txt)
    problems = []
    for title in package.readme_steps:
        if title not in sections:
            problems.append(f"README.TXT has no section \"{title}\"")
            continue
        for block in paragraphs(sections[title]):
            if all(line.startswith(COMMAND_INDENT) for line in block):
                commands = [line.strip() for line in block]
                if not any(md_lines[i:i + len(commands)] == commands for i in range(len(md_lines))):
                    shown = " / ".join(commands)
                    problems.append(f"the command lines \"{shown}\" of README.TXT's \"{title}\""
                                    f" are not lines of {where}")
            elif words("\n".join(block)) not in md_words:
                problems.append(f"README.TXT's \"{title}\" says \"{words(' '.join(block))}\","
                                f" which {where} does not")
    return problems


def zip_problems(platform, version, zip_path, source, program=None, steps_md=None):
    package = PACKAGES[platform]
    source = Path(source)
    steps_md = Path(steps_md) if steps_md else source / STEPS_MD
    problems = []
    if Path(zip_path).name != package.zip_name.format(version=version):
        problems.append(f"{zip_path}: not named {package.zip_name.format(version=version)}")
    with zipfile.ZipFile(zip_path) as archive:
        infos = archive.infolist()
        names = sorted(info.filename for info in infos)
        if names != expected_names(package):
            problems.append(f"the zip holds {names}, not {expected_names(package)}")
        if platform == "dos":
            problems += dos_name_problems(names)
        problems += entry_problems(infos)
        broken = archive.testzip()
        if broken:
            return problems + [f"{broken}: does not unpack (bad CRC)"]
        present = set(names)

        def read(name):
            return archive.read(package.folder + name) if package.folder + name in present else None

        for name, source_name in zip(package.data_names, DATA_FILES):
            data = read(name)
            if data is not None and data != (source / "data" / source_name).read_bytes():
                problems.append(f"{name}: differs from data/{source_name}")
        licence = read("LICENSE.TXT")
        if licence is not None:
            problems += crlf_text_problems("LICENSE.TXT", licence)
            if licence != (source / "LICENSE").read_bytes().replace(b"\n", b"\r\n"):
                problems.append("LICENSE.TXT: not LICENSE with CR LF line breaks")
        readme = read("README.TXT")
        if readme is not None:
            problems += crlf_text_problems("README.TXT", readme)
            text = readme.decode("ascii", "replace").replace("\r\n", "\n")
            if f"Version {version}." not in text or "@VERSION@" in text:
                problems.append(f"README.TXT: does not give the version as {version}")
            problems += step_problems(package, text, steps_md.read_text(encoding="utf-8"))
        image = read(package.program)
        if image is not None and platform == "windows":
            problems += pe_symbol_problems(package.program, image)
        if image is not None and program and image != Path(program).read_bytes():
            problems.append(f"{package.program}: differs from {program}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--platform", choices=sorted(PACKAGES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--zip", required=True)
    parser.add_argument("--source", required=True,
                        help=f"the source tree (LICENSE, data/, {STEPS_MD})")
    parser.add_argument("--program", help="the built program the zip must hold byte for byte")
    parser.add_argument("--steps-md", help=f"the manual to hold the steps (default: the source's {STEPS_MD})")
    options = parser.parse_args()
    problems = zip_problems(options.platform, options.version, options.zip, options.source,
                            options.program, options.steps_md)
    for problem in problems:
        print(f"{Path(options.zip).name}: {problem}", file=sys.stderr)
    if not problems:
        print(f"{Path(options.zip).name}: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
