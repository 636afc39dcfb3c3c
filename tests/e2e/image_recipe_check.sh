#!/usr/bin/env bash
# Runs the manual's recipe for disk images as a user types it, and checks
# what it makes:
#
#   image_recipe_check.sh PROGRAM SOURCE_DIR [RECIPE_FILE]
#
# The recipe is every ```sh block between <!-- recipe:begin --> and
# <!-- recipe:end --> in RECIPE_FILE (default: doc/manual.md). The blocks
# run in order in one shell, in a temporary folder, on the machine folder
# recipe-machine beside this script, with a cylinder count of our own set after the first
# block (which must set C and CYLINDERS). `startwright` is PROGRAM with the
# source tree's data folder and the answers piped in; `dosbox` only records
# its command line, which is then run headless: the boot command on a copy of
# the floppy whose boot sector reports the BIOS's geometry of the hard disk,
# the other commands with copies of the images' files appended.
#
# Checked: the partition's cylinder, head and sector fields and the FAT16
# boot sector hold 16 heads, 63 sectors per track and whole cylinders;
# fsck.fat -n finds the partition and the floppy clean; the floppy's two
# files are those of the same run on folders; DOSBox boots with that
# geometry, and reads back the floppy's files and every file of the folder.
#
# Exit status 0 when all holds, 1 when not, 77 (skipped) when a tool is not
# installed, unless STARTWRIGHT_TOOLS_REQUIRED=1, when that fails too.
set -euo pipefail
PATH=$PATH:/usr/sbin:/sbin

program=$(realpath -- "$1")
source=$(realpath -- "$2")
recipe=${3:-}
machine=$source/tests/e2e/recipe-machine
data=$source/data
heading='## Making disk images for an emulator'
cylinders=66  # the fewest the recipe allows: a 34 MB image, sparse
answers='n\ny\n2\n'

# FILE's lines, indented, to follow a message.
indented() { sed 's/^/  /' "$1"; }
newline=$'\n'

fail() {
  echo "image recipe ($recipe): $*" >&2
  exit 1
}

recipe=$(realpath -- "${recipe:-$source/doc/manual.md}")
[[ -f $recipe ]] || fail "no such file"
grep -qxF -- "$heading" "$recipe" || fail "no heading '$heading'"

missing=()
for tool in fdisk mkfs.fat fsck.fat mcopy mformat dosbox; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
  [[ ${STARTWRIGHT_TOOLS_REQUIRED:-} != 1 ]] ||
    fail "not installed: ${missing[*]} (and STARTWRIGHT_TOOLS_REQUIRED is set)"
  echo "skipped: not installed: ${missing[*]}"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/image-recipe.XXXXXX")
dosbox_pid=""
# shellcheck disable=SC2317  # called by the trap
clean_up() {
  if [[ -n $dosbox_pid ]]; then kill "$dosbox_pid" 2>/dev/null; wait "$dosbox_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap clean_up EXIT
mkdir "$work/run" "$work/calls" "$work/home"
printf '%b' "$answers" >"$work/answers"

# --- The recipe's blocks, run as written.

awk -v dir="$work" '
  $0 == "<!-- recipe:begin -->" { inside = 1; next }
  $0 == "<!-- recipe:end -->" { inside = 0; next }
  inside && !file && $0 == "```sh" { file = sprintf("%s/block%02d.sh", dir, ++n); next }
  file && $0 == "```" { close(file); file = ""; next }
  file { print > file }
' "$recipe"
blocks=("$work"/block*.sh)
[[ -f ${blocks[0]} && ${#blocks[@]} -ge 2 ]] ||
  fail "no recipe: fewer than two \`\`\`sh blocks between <!-- recipe:begin --> and <!-- recipe:end -->"

{
  cat <<'EOF'
set -euo pipefail
startwright() { "$RECIPE_PROGRAM" --data "$RECIPE_DATA" "$@" <"$RECIPE_ANSWERS"; }
dosbox() { printf '%s\0' "$@" >"$RECIPE_CALLS/$(find "$RECIPE_CALLS" -type f | wc -l)"; }
EOF
  cat "${blocks[0]}"
  cat <<'EOF'
[[ -n ${C:-} && -n ${CYLINDERS:-} ]] || { echo "the first block sets no C and CYLINDERS" >&2; exit 3; }
C=$RECIPE_MACHINE CYLINDERS=$RECIPE_CYLINDERS
EOF
  cat "${blocks[@]:1}"
} >"$work/recipe.sh"
(cd "$work/run" && RECIPE_PROGRAM=$program RECIPE_DATA=$data RECIPE_ANSWERS=$work/answers \
   RECIPE_CALLS=$work/calls RECIPE_MACHINE=$machine RECIPE_CYLINDERS=$cylinders \
   bash "$work/recipe.sh" </dev/null >"$work/recipe.out" 2>&1) ||
  fail "the recipe's commands failed ($?):${newline}$(indented "$work/recipe.out")"
hdd=$work/run/hdd.img
floppy=$work/run/boot.img
[[ -f $hdd && -f $floppy ]] || fail "the recipe made no hdd.img and boot.img"

# --- The hard disk's geometry.

# The unsigned little-endian number of WIDTH bytes at OFFSET in FILE.
number() { od -An -tu"$3" -j"$2" -N"$3" --endian=little -- "$1" | tr -d ' '; }

[[ $(stat -c %s "$hdd") -eq $((cylinders * 516096)) ]] ||
  fail "hdd.img is $(stat -c %s "$hdd") bytes, not $cylinders cylinders of 16 heads and 63 sectors"
[[ $(number "$hdd" 510 2) -eq 43605 ]] || fail "hdd.img has no partition table (no 55 AA)"
type=$(number "$hdd" 450 1)
start=$(number "$hdd" 454 4)
size=$(number "$hdd" 458 4)
[[ $(number "$hdd" 446 1) -eq 128 ]] || fail "partition 1 is not active"
if ((size >= 65536)); then
  ((type == 6 || type == 14)) || fail "partition 1 of $size sectors has type $type, not FAT16's 06 (or 0E)"
else
  ((type == 4)) || fail "partition 1 of $size sectors (under 32 MB) has type $type, not FAT16's 04"
fi

# The sector number that the cylinder, head and sector fields at OFFSET of
# the partition table name, in 16 heads of 63 sectors.
chs_sector() {
  local head sector cylinder
  head=$(number "$hdd" "$1" 1)
  sector=$(number "$hdd" $(($1 + 1)) 1)
  cylinder=$(($(number "$hdd" $(($1 + 2)) 1) | (sector & 0xC0) << 2))
  sector=$((sector & 63))
  ((head < 16 && sector >= 1)) || { echo "head $head, sector $sector"; return; }
  echo $(((cylinder * 16 + head) * 63 + sector - 1))
}
[[ $(chs_sector 447) == "$start" ]] ||
  fail "partition 1 starts at sector $start, its CHS start field says $(chs_sector 447) in 16 heads of 63 sectors"
[[ $(chs_sector 451) == $((start + size - 1)) ]] ||
  fail "partition 1 ends at sector $((start + size - 1)), its CHS end field says $(chs_sector 451) in 16 heads of 63 sectors"
((start % 63 == 0 && start > 0)) || fail "partition 1 starts at sector $start, not at a track's start"
((start + size == cylinders * 1008)) ||
  fail "partition 1 ends at sector $((start + size - 1)), not at the end of the last cylinder ($((cylinders * 1008 - 1)))"

boot=$((start * 512))
for field in "11 2 512 bytes per sector" "24 2 63 sectors per track" "26 2 16 heads" \
             "28 4 $start hidden sectors" "16 1 2 FATs"; do
  read -r offset width wanted what <<<"$field"
  found=$(number "$hdd" $((boot + offset)) "$width")
  [[ $found -eq $wanted ]] || fail "the boot sector at sector $start says $found $what, not $wanted"
done
total=$(number "$hdd" $((boot + 19)) 2)
((total != 0)) || total=$(number "$hdd" $((boot + 32)) 4)
((total == size)) || fail "the file system is $total sectors, its partition $size"
root_sectors=$(($(number "$hdd" $((boot + 17)) 2) * 32 / 512))
data_sectors=$((total - $(number "$hdd" $((boot + 14)) 2) - 2 * $(number "$hdd" $((boot + 22)) 2) - root_sectors))
clusters=$((data_sectors / $(number "$hdd" $((boot + 13)) 1)))
((clusters >= 4085 && clusters < 65525)) || fail "the file system has $clusters clusters: not FAT16"
[[ $(dd if="$hdd" bs=1 skip=$((boot + 54)) count=8 status=none) == "FAT16   " ]] ||
  fail "the boot sector does not say FAT16"

# --- The file systems are whole.

dd if="$hdd" of="$work/partition.img" bs=512 skip="$start" count="$size" conv=sparse status=none
for image in "$work/partition.img" "$floppy"; do
  fsck.fat -n "$image" >"$work/fsck.out" 2>&1 ||
    fail "fsck.fat -n finds $(basename "$image") damaged:${newline}$(indented "$work/fsck.out")"
done
[[ $(stat -c %s "$floppy") -eq 1474560 ]] || fail "boot.img is not a 1.44 MB floppy"

# --- The floppy's files are those of the same run on folders.

mkdir "$work/reference" "$work/floppy-files"
"$program" --data "$data" --drive c="$machine" --drive a="$work/reference" \
  <"$work/answers" >/dev/null 2>&1 || fail "the run on folders failed"
for name in AUTOEXEC.BAT CONFIG.SYS; do
  reference=$(find "$work/reference" -maxdepth 1 -iname "$name")
  [[ -n $reference ]] || fail "the run on folders wrote no $name"
  mv "$reference" "$work/reference/$name"
  mcopy -n -i "$floppy" "::$name" "$work/floppy-files/$name" || fail "boot.img holds no $name"
  cmp "$work/reference/$name" "$work/floppy-files/$name" ||
    fail "boot.img's $name is not what the run on folders wrote"
done

# --- DOSBox, headless, with the recipe's command lines.

cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
cycles=fixed 100000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
mididevice=none
EOF
# Becomes DOSBox with the arguments, headless and bounded in time.
exec_headless_dosbox() {
  exec env HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -k 2 60 dosbox -noconsole -conf "$work/dosbox.conf" "$@" </dev/null
}

# A boot sector program (after the floppy's BIOS parameter block) that asks
# the BIOS for hard disk 80h's geometry (int 13h, AH=08h), and writes CX, DX
# and "SW" into the floppy's last sector (cylinder 79, head 1, sector 18),
# then reads that sector back, which makes DOSBox write it to the image.
probe_code='\x31\xC0\x8E\xC0\x8E\xD8\xB4\x08\xB2\x80\xCD\x13\x89\x0E\x00\x7E\x89\x16\x02\x7E'
probe_code+='\xC7\x06\x04\x7E\x53\x57\xB8\x01\x03\xBB\x00\x7E\xB9\x12\x4F\xBA\x00\x01\xCD\x13'
probe_code+='\xB8\x01\x02\xBB\x00\x80\xB9\x12\x4F\xBA\x00\x01\xCD\x13\xF4\xEB\xFD'
probe_record=$((2879 * 512))

# Boots the recipe's command line (in arguments) with the probe on a copy of
# the floppy, and checks that DOSBox runs it and gives it the disk's geometry.
check_boot() {
  mkdir "$work/probe"
  cp "$floppy" "$work/probe/boot.img"
  ln -s "$hdd" "$work/probe/hdd.img"
  [[ $(number "$floppy" 0 1) -eq 235 ]] || fail "boot.img's boot sector starts with no short jump"
  printf '%b' "$probe_code" | dd of="$work/probe/boot.img" bs=1 seek=$(($(number "$floppy" 1 1) + 2)) \
    conv=notrunc status=none
  (cd "$work/probe" && exec_headless_dosbox "$@" >"$work/boot.log" 2>&1) &
  dosbox_pid=$!
  local tries
  for ((tries = 0; tries < 300; tries++)); do
    [[ $(number "$work/probe/boot.img" $((probe_record + 4)) 2) -ne 22355 ]] || break  # "SW"
    kill -0 "$dosbox_pid" 2>/dev/null ||
      fail "DOSBox ended before the floppy's boot sector ran: dosbox$(printf ' %q' "$@"):${newline}$(indented "$work/boot.log")"
    sleep 0.1
  done
  kill -0 "$dosbox_pid" 2>/dev/null || fail "DOSBox ended after booting the floppy:${newline}$(indented "$work/boot.log")"
  kill "$dosbox_pid"
  wait "$dosbox_pid" 2>/dev/null || :
  dosbox_pid=""
  ((tries < 300)) || fail "the floppy's boot sector did not run in 30 s: dosbox$(printf ' %q' "$@")"
  local cx dx
  cx=$(number "$work/probe/boot.img" "$probe_record" 2)
  dx=$(number "$work/probe/boot.img" $((probe_record + 2)) 2)
  local seen="$(((dx >> 8) + 1)) heads, $((cx & 63)) sectors, $(((cx >> 8 | (cx & 0xC0) << 2) + 1)) cylinders"
  [[ $seen == "16 heads, 63 sectors, $cylinders cylinders" ]] ||
    fail "the booted floppy's BIOS gives hard disk 80h $seen, not 16 heads, 63 sectors, $cylinders cylinders"
}

# Runs the recipe's command line (in arguments) with copies of the floppy's
# two files and every file of the machine folder, and compares them.
check_reading() {
  local out=$work/read copies=() file dos
  mkdir -p "$out/A" "$out/C"
  copies+=(-c "mount h \"$out\"")
  for file in AUTOEXEC.BAT CONFIG.SYS; do copies+=(-c "copy a:\\$file h:\\A\\$file"); done
  while IFS= read -r file; do
    dos=${file//\//\\}
    if [[ -d $machine/$file ]]; then copies+=(-c "md h:\\C\\$dos"); else copies+=(-c "copy c:\\$dos h:\\C\\$dos"); fi
  done < <(cd "$machine" && find . -mindepth 1 | sed 's|^\./||' | sort)
  (cd "$work/run" && exec_headless_dosbox "$@" "${copies[@]}" -c exit >"$work/read.log" 2>&1) ||
    fail "DOSBox failed ($?): dosbox$(printf ' %q' "$@"):${newline}$(indented "$work/read.log")"
  diff -r "$work/reference" "$out/A" >/dev/null ||
    fail "DOSBox reads other floppy files than the run on folders wrote: $(diff -rq "$work/reference" "$out/A" | head -3)"
  diff -r "$machine" "$out/C" >/dev/null ||
    fail "DOSBox reads other files in hdd.img than the folder's: $(diff -rq "$machine" "$out/C" | head -3)"
}

boots=0
readings=0
for call in $(find "$work/calls" -type f -printf '%f\n' | sort -n); do
  mapfile -d '' arguments <"$work/calls/$call"
  if printf '%s\n' "${arguments[@]}" | grep -qi '^boot\b'; then
    check_boot "${arguments[@]}"
    boots=$((boots + 1))
  else
    check_reading "${arguments[@]}"
    readings=$((readings + 1))
  fi
done
((boots == 1)) || fail "the recipe has $boots DOSBox commands that boot, not 1"
((readings >= 1)) || fail "the recipe has no DOSBox command that reads the images"
echo "image recipe: $recipe holds: $cylinders cylinders, partition at $start, $clusters clusters; DOSBox boots and reads both"
