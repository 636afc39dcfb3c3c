#!/usr/bin/env bash
# Runs the DOS .zip as a user unpacks it, under DOSBox: the program and its
# upper-case data files from the unpacked folder through scripts/dosbox-run,
# then the DOSBox line of its README.TXT as it stands (in a home folder of its
# own, with the answers redirected in and an exit after the run). Each run
# must write the expected floppy of the example machine.
# Usage: dos_zip_dosbox.sh ZIP SOURCE_DIR
set -euo pipefail
zip=$1
source=$(cd "$2" && pwd)
expected=$source/tests/expected/plain-dos/n-y-2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

same_floppy() {  # same_floppy WHAT FOLDER: FOLDER holds the expected pair
  local file found
  for file in autoexec.bat config.sys; do
    found=$(find "$2" -maxdepth 1 -iname "$file" | head -n 1)
    if [[ -z $found ]] || ! cmp -s "$found" "$expected/$file"; then
      echo "$1: $file is not the expected one" >&2
      exit 1
    fi
  done
  echo "$1: ok"
}

# The folder the README has it unpacked into, in a home of its own.
home=$work/home
unpacked=$home/startwright-dos
mkdir -p "$unpacked" "$home/dos/c" "$home/dos/floppy" "$work/floppy" "$work/in"
python3 -m zipfile -e "$zip" "$unpacked"
cp "$source"/examples/plain-dos/* "$home/dos/c"

printf 'n\ny\n2\n' | "$source/scripts/dosbox-run" --program "$unpacked/STARTWR.COM" \
  --data "$unpacked" --drive c="$source/examples/plain-dos" --drive a="$work/floppy" >/dev/null
same_floppy "STARTWR.COM with --data the unpacked zip" "$work/floppy"

# README.TXT's DOSBox line: the indented lines from "dosbox" to the first
# without a continuation.
line=$(python3 -m zipfile -e "$zip" "$work/readme" >/dev/null &&
       tr -d '\r' <"$work/readme/README.TXT" |
       awk '/^    dosbox /{on=1} on{more=sub(/\\$/, ""); printf "%s ", $0; if (!more) exit}')
[[ -n $line ]] || { echo "README.TXT: no DOSBox line" >&2; exit 1; }
eval "arguments=(${line})"
count=${#arguments[@]}
if [[ ${arguments[0]} != dosbox || ${arguments[count - 2]} != -c ||
      ${arguments[count - 1],,} != startwr ]]; then
  echo "README.TXT: the DOSBox line does not end by running startwr: $line" >&2
  exit 1
fi
# The program's input comes from a drive of the run's own; DOSBox then quits.
printf 'n\r\ny\r\n2\r\n' >"$work/in/IN.TXT"
arguments=("${arguments[@]:1:count-3}" -c "mount w \"$work/in\"" -c "startwr < w:\\IN.TXT > w:\\OUT.TXT" -c exit)
HOME=$home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout -k 2 60 dosbox "${arguments[@]}" >"$work/dosbox.log" 2>&1 </dev/null ||
  { echo "DOSBox ended with status $?; its log:" >&2; cat "$work/dosbox.log" >&2; exit 1; }
same_floppy "README.TXT's DOSBox line" "$home/dos/floppy"
