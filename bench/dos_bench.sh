#!/usr/bin/env bash
# Times the DOS build (STARTWR.COM) in DOSBox at a fixed cycle count, on a
# realistic machine, on machines of 1,000 lines and with long word lists,
# and prints the time of one run of the program in emulated time:
#
#   bench/dos_bench.sh [PROGRAM]        (default: build-dos/STARTWR.COM)
#
# DOSBox at "cycles=fixed N" runs N thousand instructions per emulated
# second and keeps emulated time with real time, so a run takes as long as
# it would on a machine of that speed. Each machine is run once and then K
# times in one DOSBox session; the difference, divided by K - 1, is one run
# without DOSBox's start-up. CYCLES (default 10000) sets the speed; 3000 is
# about a 386SX, 10000 a fast 386DX, 25000 a 486DX2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build-dos/STARTWR.COM}
cycles=${CYCLES:-10000}
if [[ ! -f $program ]]; then
  cmake -S "$root" -B "$root/build-dos" --toolchain "$root/cmake/dos.cmake" >/dev/null
  cmake --build "$root/build-dos" >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A machine: c/ (its start-up files), data/ (the data files); the floppy is
# made afresh for each timing.
new_machine() {
  mkdir -p "$work/$1/c" "$work/$1/data"
  cp "$root"/data/* "$work/$1/data/"
  cp "$root"/examples/plain-dos/* "$work/$1/c/"
}

# `count` words of eight upper-case letters, one per line, drawn from a
# fixed pseudo-random sequence.
word_list() {
  awk -v count="$1" -v seed="$2" 'BEGIN {
    x = seed
    for (i = 0; i < count; i++) {
      word = ""
      for (d = 0; d < 8; d++) { x = (x * 1103515245 + 12345) % 2147483648; word = word sprintf("%c", 65 + int(x / 65536) % 26) }
      printf "%s\r\n", word
    }
  }'
}

# `count` lines made from the example machine's lines, numbered so that they
# differ; with `words`, every fifth line also names a word of the list.
numbered_lines() {
  awk -v count="$2" -v words="${3:-}" 'BEGIN { RS = "\r\n" } { lines[n++] = $0 }
    END {
      if (words != "") while ((getline w < words) > 0) { sub(/\r$/, "", w); list[m++] = w }
      for (i = 0; i < count; i++) {
        line = lines[i % n] " /N:" i
        if (m > 0 && i % 5 == 0) line = line " " tolower(list[(i * 37) % m])
        printf "%s\r\n", line
      }
    }' "$1"
}

new_machine realistic
new_machine lines1000
numbered_lines "$root/examples/plain-dos/AUTOEXEC.BAT" 1000 >"$work/lines1000/c/AUTOEXEC.BAT"
numbered_lines "$root/examples/plain-dos/CONFIG.SYS" 1000 >"$work/lines1000/c/CONFIG.SYS"
# Lists of 1,000 and of 3,000 words, both held beyond the program's segment;
# the machine of the 3,000-word list has 100 lines, as it had when such a
# list was read again for every line, so that its times compare.
for machine_size in 1000:1000 3000:100; do
  IFS=: read -r count lines <<<"$machine_size"
  machine=words$count
  new_machine "$machine"
  { word_list "$count" 1; printf 'MOUSE\r\nBLASTER\r\n'; } >"$work/$machine/data/include.lst"
  { word_list $((count / 2)) 2; printf 'SMARTDRV\r\n'; } >"$work/$machine/data/remove2.lst"
  for file in AUTOEXEC.BAT CONFIG.SYS; do
    numbered_lines "$root/examples/plain-dos/$file" "$lines" "$work/$machine/data/include.lst" \
      >"$work/$machine/c/$file"
  done
done

# Seconds for `repeat` runs of the machine in one DOSBox session.
timed_runs() {
  local machine=$1 repeat=$2 floppy start end status
  floppy=$(mktemp -d "$work/floppy.XXXXXX")
  start=$(date +%s.%N)
  status=0
  printf 'n\nn\n2\n' | STARTWRIGHT_DOSBOX_CYCLES="fixed $cycles" STARTWRIGHT_DOSBOX_REPEAT=$repeat \
    STARTWRIGHT_DOSBOX_SECONDS=600 "$root/scripts/dosbox-run" --program "$program" \
    --drive "c=$work/$machine/c" --drive "a=$floppy" --data "$work/$machine/data" >"$work/out.txt" ||
    status=$?
  end=$(date +%s.%N)
  if [[ $status -ne 0 ]]; then
    echo "$machine: the program ended with status $status" >&2
    tail -c 300 "$work/out.txt" >&2
    exit 1
  fi
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

lines_of() { cat "$work/$1/c/AUTOEXEC.BAT" "$work/$1/c/CONFIG.SYS" | wc -l; }
words_of() { awk '{ for (i = 1; i <= NF; i++) if ($i !~ /\/\//) n++ } END { print n }' "$work/$1/data/include.lst"; }

echo "STARTWR.COM $(stat -c %s "$program") bytes, DOSBox cycles=fixed $cycles"
printf '%-34s %6s %7s %12s\n' machine lines words "ms per run"
for case_line in "realistic:20:the example machine, bundled lists" \
            "lines1000:4:1,000-line machine, bundled lists" \
            "words1000:2:1,000 lines, 1,000-word list" \
            "words3000:2:100 lines, 3,000-word list"; do
  IFS=: read -r machine repeat label <<<"$case_line"
  once=$(timed_runs "$machine" 1)
  many=$(timed_runs "$machine" "$repeat")
  per_run=$(awk -v a="$once" -v b="$many" -v k="$repeat" 'BEGIN { printf "%.0f", (b - a) * 1000 / (k - 1) }')
  printf '%-34s %6s %7s %12s\n' "$label" "$(lines_of "$machine")" "$(words_of "$machine")" "$per_run"
done
