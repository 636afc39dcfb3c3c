#!/usr/bin/env bash
# Builds the packages and checks each as a user gets it: unpacked anywhere,
# the program runs the example machine without --data, finding the data
# installed with it, and the manual page and README are there.
# Usage: package_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target package >"$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
version=$(sed -n 's/^project(startwright VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")

check() {  # check NAME PREFIX: the unpacked installation at PREFIX
  local name=$1 prefix=$2
  for file in bin/startwright share/startwright/boot.dat share/startwright/include.lst \
              share/startwright/remove.lst share/startwright/remove2.lst \
              share/man/man1/startwright.1 share/doc/startwright/README.md; do
    [ -f "$prefix/$file" ] || { echo "$name: no $file" >&2; exit 1; }
  done
  if ! grep -q "startwright $version" "$prefix/share/man/man1/startwright.1"; then
    echo "$name: the manual page does not carry version $version" >&2
    exit 1
  fi
  local floppy="$work/floppy-$name"
  mkdir -p "$floppy"
  (cd "$work" && printf 'n\ny\n2\n' | "$prefix/bin/startwright" --drive c="$source/examples/plain-dos" \
      --drive a="$floppy" >/dev/null)
  for file in autoexec.bat config.sys; do
    if ! cmp -s "$floppy/$file" "$source/tests/expected/plain-dos/n-y-2/$file"; then
      echo "$name: $file differs from the expected floppy" >&2
      exit 1
    fi
  done
  echo "$name: ok"
}

mkdir "$work/tgz"
tar -xzf "$build/startwright-$version-linux-$(uname -m).tar.gz" -C "$work/tgz"
check tar.gz "$work/tgz/startwright-$version-linux-$(uname -m)"
deb=$(ls "$build"/startwright_"$version"_*.deb)
dpkg-deb -x "$deb" "$work/deb"
[ -z "$(dpkg-deb -f "$deb" Depends)" ] || { echo "deb: depends on something" >&2; exit 1; }
check deb "$work/deb/usr"
