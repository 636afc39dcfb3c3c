#!/usr/bin/env python3
"""Times a realistic run of the program beside the floor: a process that only
reads and writes the same files (bench/floor.cc), in one run, and prints the
ratio of their median times. Both are static programs started the same way.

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "startwright"))
    parser.add_argument("--runs", type=int, default=300)
    args = parser.parse_args()
    machine = os.path.join(ROOT, "examples", "plain-dos")
    data = os.path.join(ROOT, "data")
    answers = b"n\ny\n2\n"
    # A memory file system where there is one: committing a file there costs
    # nothing, so disk latency, the same for both, does not drown the rest.
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=shm) as work:
        floor = build_floor(work)
        floppy = os.path.join(work, "a")
        program = [args.program, "--drive", "c=" + machine, "--drive", "a=" + floppy,
                   "--data", data]
        floor_command = [floor, machine, floppy, data]
        # Warm both, then interleave rounds so that the machine's drift hits both.
        time_runs(program, answers, floppy, 10)
        time_runs(floor_command, answers, floppy, 10)
        program_times, floor_times = [], []
        for _ in range(10):
            program_times += time_runs(program, answers, floppy, args.runs // 10)
            floor_times += time_runs(floor_command, answers, floppy, args.runs // 10)
    program_ms = statistics.median(program_times) * 1000
    floor_ms = statistics.median(floor_times) * 1000
    print(f"{'':12} {'median ms':>10}")
    print(f"{'startwright':12} {program_ms:10.3f}")
    print(f"{'floor':12} {floor_ms:10.3f}")
    print(f"ratio {program_ms / floor_ms:.2f} (goal: at most 1.2), {len(program_times)} runs each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
