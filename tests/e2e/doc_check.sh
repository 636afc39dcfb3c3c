#!/usr/bin/env bash
# What the user's texts promise about their own shape, checked against them
# and the built program:
#
#   doc_check.sh SOURCE_DIR PROGRAM
#
# - README.md fits in 200 lines: the rest is in doc/ and HACKING.md;
# - every DOSBox command that attaches a hard disk image (imgmount 2 ... -t
#   hdd) gives its geometry with -size 512,63,16,...: DOSBox 0.74 boots
#   without it only by chance;
# - every DOSBox boot of a floppy given as a command (an indented line, or
#   quoted: boot NAME) boots an image, as DOSBox boots no folder, and the
#   README says why in its DOSBox steps;
# - the manual page has its sections in the usual order, and it and --help
#   name every option the program takes.
set -uo pipefail
source=$1
program=$2
texts=("$source/README.md" "$source/doc/manual.md" "$source/doc/windows-readme.txt"
       "$source/doc/dos-readme.txt" "$source/doc/startwright.1.in")
failures=0
fail() {
  echo "doc check: $*" >&2
  failures=$((failures + 1))
}

lines=$(wc -l <"$source/README.md")
((lines <= 200)) || fail "README.md has $lines lines, more than 200"

for text in "${texts[@]}"; do
  while IFS= read -r found; do
    # The manual page escapes its dashes.
    line=${found//\\-/-}
    [[ $line == *"-size 512,63,16,"* ]] || fail "${found%%:*} of ${text#"$source"/}: no -size in: ${line#*:}"
  done < <(grep -n 'imgmount 2 .*-t hdd' "$text")
  while IFS= read -r found; do
    line=${found#*:}
    [[ $line =~ boot\ [^\ \"]+\.(img|IMG) ]] ||
      fail "${found%%:*} of ${text#"$source"/}: a boot of no image: $line"
  done < <(grep -nE '(^ {4,}|^|["`])boot [^-]' "$text" | grep -E ':( {4,}|.*["`])boot ')
done
grep -q 'Unable to boot off of drive A' "$source/README.md" ||
  fail "README.md does not say why a folder does not boot in DOSBox"

sections=$(grep '^\.SH' "$source/doc/startwright.1.in" | sed 's/^\.SH //' | tr '\n' '|')
wanted='NAME|SYNOPSIS|DESCRIPTION|OPTIONS|"EXIT STATUS"|FILES|EXAMPLES|"SEE ALSO"|'
wanted_plain='NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|FILES|EXAMPLES|SEE ALSO|'
[[ $sections == "$wanted" || $sections == "$wanted_plain" ]] ||
  fail "the manual page's sections are $sections"

help=$("$program" --help) || fail "--help failed"
page=$(sed 's/\\-/-/g' "$source/doc/startwright.1.in")
for option in --drive --data --windows95 --cd-rom --game --list-games --help --version; do
  [[ $help == *"$option"* ]] || fail "--help does not name $option"
  [[ $page == *"$option"* ]] || fail "the manual page does not name $option"
done
grep -qE '^\.B \\-\\-$' "$source/doc/startwright.1.in" || fail "the manual page does not name --"
[[ $help == *$'\n  --  '* ]] || fail "--help does not name --"

((failures == 0)) && echo "doc check: ok"
((failures == 0))
