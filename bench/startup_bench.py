#!/usr/bin/env python3
"""Times a realistic run of the program beside the floor: a process that only
reads and writes the same files and commits as often as a run onto an empty
floppy must (bench/floor.cc), in one run, and prints the ratio of their
median times. Both are static programs started the same way, each from a
copy in one temporary folder: on the machine measured, a program file as
the linker wrote it took some 60 us longer to start and run than a copy of
it made with cp, and an installed program is always a copy.
The floppy folder is on the disk that holds the build folder, as a user's
would be, and then on a memory file system, where committing costs nothing
and the rest shows. Then the same run on disk
images (drive C a FAT16 image, drive A a 1.44 MB floppy image, both made
with mformat) beside the run on folders.

Usage: bench/startup_bench.py [--program build/startwright] [--runs 300]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_floor(folder):
    floor = os.path.join(folder, "floor")
    subprocess.run(["c++", "-std=c++20", "-O2", "-static", "-o", floor,
                    os.path.join(ROOT, "bench", "floor.cc")], check=True)
    return floor


def time_runs(command, answers, floppy, runs):
    times = []
    for _ in range(runs):
        shutil.rmtree(floppy, ignore_errors=True)
        os.mkdir(floppy)
        start = time.perf_counter()
        subprocess.run(command, input=answers, stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - start)
    return times


def measure(program_path, floor, work, runs):
    machine = os.path.join(ROOT, "examples", "plain-dos")
    data = os.path.join(ROOT, "data")
    answers = b"n\ny\n2\n"
    floppy = os.path.join(work, "a")
    program = [program_path, "--drive", "c=" + machine, "--drive", "a=" + floppy, "--data", data]
    floor_command = [floor, machine, floppy, data]
    # Warm both, then interleave rounds so that the machine's drift hits both.
    time_runs(program, answers, floppy, 10)
    time_runs(floor_command, answers, floppy, 10)
    program_times, floor_times = [], []
    for _ in range(10):
        program_times += time_runs(program, answers, floppy, runs // 10)
        floor_times += time_runs(floor_command, answers, floppy, runs // 10)
    return statistics.median(program_times) * 1000, statistics.median(floor_times) * 1000


def image_of(folder, image, size_option):
    subprocess.run(["mformat", "-C", "-i", image] + size_option + ["::"], check=True)
    files = [os.path.join(folder, name) for name in sorted(os.listdir(folder))]
    if files:
        subprocess.run(["mcopy", "-i", image] + files + ["::"], check=True)


def time_image_runs(command, answers, floppy, template, runs):
    times = []
    for _ in range(runs):
        shutil.copyfile(template, floppy)
        start = time.perf_counter()
        subprocess.run(command, input=answers, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        times.append(time.perf_counter() - start)
    return times


def measure_images(program_path, work, runs):
    machine = os.path.join(ROOT, "examples", "plain-dos")
    data = os.path.join(ROOT, "data")
    answers = b"n\ny\n2\n"
    drive_c = os.path.join(work, "c.img")
    template = os.path.join(work, "empty-floppy.img")
    image_of(machine, drive_c, ["-T", "65536", "-h", "16", "-s", "63"])
    image_of(os.path.join(work, "nothing"), template, ["-f", "1440"])
    floppy_image = os.path.join(work, "a.img")
    floppy_folder = os.path.join(work, "a")
    on_images = [program_path, "--drive", "c=" + drive_c, "--drive", "a=" + floppy_image,
                 "--data", data]
    on_folders = [program_path, "--drive", "c=" + machine, "--drive", "a=" + floppy_folder,
                  "--data", data]
    time_image_runs(on_images, answers, floppy_image, template, 10)
    time_runs(on_folders, answers, floppy_folder, 10)
    image_times, folder_times = [], []
    for _ in range(10):
        image_times += time_image_runs(on_images, answers, floppy_image, template, runs // 10)
        folder_times += time_runs(on_folders, answers, floppy_folder, runs // 10)
    return statistics.median(image_times) * 1000, statistics.median(folder_times) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "startwright"))
    parser.add_argument("--runs", type=int, default=300)
    args = parser.parse_args()
    places = [("disk", os.path.dirname(os.path.abspath(args.program)))]
    if os.path.isdir("/dev/shm"):
        places.append(("memory", "/dev/shm"))
    print(f"{'floppy on':10} {'startwright ms':>15} {'floor ms':>10} {'ratio':>6}")
    with tempfile.TemporaryDirectory() as tools:
        floor = shutil.copy(build_floor(tools), os.path.join(tools, "floor-copy"))
        program = shutil.copy(args.program, os.path.join(tools, "startwright"))
        for name, parent in places:
            with tempfile.TemporaryDirectory(dir=parent) as work:
                program_ms, floor_ms = measure(program, floor, work, args.runs)
            print(f"{name:10} {program_ms:15.3f} {floor_ms:10.3f} {program_ms / floor_ms:6.2f}")
        print(f"medians of {args.runs} runs each (goal: a ratio of at most 1.3)")
        if shutil.which("mformat") is None:
            print("no mformat: the runs on disk images are left out")
            return 0
        print()
        print(f"{'drives on':10} {'images ms':>15} {'folders ms':>10} {'ratio':>6}")
        for name, parent in places:
            with tempfile.TemporaryDirectory(dir=parent) as work:
                os.mkdir(os.path.join(work, "nothing"))
                image_ms, folder_ms = measure_images(program, work, args.runs)
            print(f"{name:10} {image_ms:15.3f} {folder_ms:10.3f} {image_ms / folder_ms:6.2f}")
        print(f"medians of {args.runs} runs each (goal: a ratio of at most 1.2)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
