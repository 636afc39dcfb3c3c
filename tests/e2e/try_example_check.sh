#!/usr/bin/env bash
# scripts/try-example after a failed run and after a good one: its last
# lines say that no boot disk files were written, or where they are, and it
# ends with the program's exit status. It builds in a scratch BUILD_DIR with
# a stand-in for cmake that puts the program already built there, so that
# no cmake runs on the build folder the tests run from.
# Usage: try_example_check.sh SOURCE_DIR PROGRAM
set -uo pipefail
root=$1
program=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/cmake" <<STANDIN
#!/usr/bin/env bash
# Stands for cmake: configuring does nothing; a build gives the program built already.
if [ "\$1" = --build ]; then ln -sf "$program" "\$2/startwright"; fi
exit 0
STANDIN
chmod +x "$scratch/bin/cmake"
floppy="$scratch/build/floppy-plain-dos"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs try-example on plain-dos with `answers`; leaves its status and error output.
try_example() {
  printf "$1" | PATH="$scratch/bin:$PATH" BUILD_DIR="$scratch/build" \
    "$root/scripts/try-example" plain-dos >"$scratch/out" 2>"$scratch/err"
  status=$?
  tail -n 3 "$scratch/err" >"$scratch/last"
}

# An answer that is no game's number: the run fails with its report.
try_example 'n\nn\nx\n'
[ "$status" -eq 255 ] || fail "a failed run: exit status $status, not 255"
printf '\n[startwright ended with exit status 255]\nThe run failed: no boot disk files were written in %s\n' \
  "$floppy" | cmp -s - "$scratch/last" || fail "a failed run ends with: $(cat "$scratch/last")"
grep -q 'The boot disk files are in' "$scratch/err" && fail "a failed run says the files are written"
[ -z "$(ls -A "$floppy")" ] || fail "a failed run left files in $floppy: $(ls -A "$floppy")"

try_example 'n\nn\n1\n'
[ "$status" -eq 0 ] || fail "a good run: exit status $status, not 0"
printf 'The boot disk files are in %s:\n  %s\n  %s\n' "$floppy" "$floppy/autoexec.bat" \
  "$floppy/config.sys" | cmp -s - "$scratch/last" || fail "a good run ends with: $(cat "$scratch/last")"

exit $((failures > 0))
