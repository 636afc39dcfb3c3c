#!/usr/bin/env bash
# Builds the packages and checks each as a user gets it: unpacked anywhere,
# the program runs the example machine without --data, finding the data
# installed with it; the manual page, README, manual, licence and changelog
# are there in the forms the package's users read, the page naming the paths
# the package installs to; the program is stripped; and lintian, mandoc and
# groff, where installed, have nothing to say. Then a second build as a CMake
# user without GoogleTest makes it, configured for /usr/local, linked
# dynamically and installed into the games folder with --strip, is checked
# the same way, with its .deb's dependencies.
# Usage: package_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(startwright VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
arch=$(uname -m)
failed=0

fail() {
  echo "$*" >&2
  failed=1
}

quietly() {  # quietly LOG COMMAND...: runs COMMAND, its output shown only if it fails
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "failed: $*" >&2; exit 1; }
}

# The program has no symbol table, debug sections or the sections Debian
# strips (.comment, .note).
stripped() {  # stripped NAME PROGRAM
  local left
  left=$(readelf -S --wide "$2" | awk '$1 ~ /^\[/ {sub(/^ *\[ *[0-9]+\]/, ""); print $1}' |
         grep -E '^(\.symtab|\.debug.*|\.comment|\.note)$' | tr '\n' ' ' || true)
  [ -z "$left" ] || fail "$1: the program is not stripped: $left"
}

manual_page() {  # manual_page NAME PAGE.gz
  local page=$2 text
  text=$(gzip -dc "$page")
  grep -q "^\.TH STARTWRIGHT 1 [0-9]\{4\}-[0-9][0-9]-[0-9][0-9] \"startwright $version\"" <<<"$text" ||
    fail "$1: the manual page's .TH gives no date and version $version"
  for wanted in 'dosbox (1)' 'mtools (1)' '.BR \-h ", " \-\-help' '"$HOME"'; do
    grep -qF -- "$wanted" <<<"$text" || fail "$1: the manual page does not say $wanted"
  done
  if command -v mandoc >/dev/null; then
    local lint
    lint=$(mandoc -T lint -W all "$page" 2>&1) || true
    [ -z "$lint" ] || fail "$1: mandoc -T lint: $lint"
  fi
  if command -v groff >/dev/null; then
    local warnings
    warnings=$(gzip -dc "$page" | groff -ww -man -Tutf8 -z 2>&1) || true
    [ -z "$warnings" ] || fail "$1: groff -ww: $warnings"
  fi
}

# The page names the program, its data, the manual and the licence where
# they are installed for the prefix it was made for, and no path outside it.
page_paths() {  # page_paths NAME PAGE.gz PREFIX BINDIR LICENCE
  local name=$1 prefix=$3 text path
  text=$(gzip -dc "$2")
  for path in "$prefix/$4/startwright" "$prefix/share/startwright" \
              "$prefix/share/doc/startwright/manual.md" "$prefix/share/doc/startwright/$5"; do
    grep -qF -- "\\%$path" <<<"$text" || fail "$name: the manual page does not name $path"
  done
  while read -r path; do
    [[ $path == "$prefix"/* ]] || fail "$name: the manual page names $path, outside $prefix"
  done < <(grep -o '\\%/[^ ,:)]*' <<<"$text" | cut -c3-)
}

# Unpacked at PREFIX: the files, the manual page, a run on the example.
installation() {  # installation NAME PREFIX BINDIR DOCS...
  local name=$1 prefix=$2 bindir=$3
  shift 3
  local file
  for file in "$bindir/startwright" share/startwright/boot.dat share/startwright/include.lst \
              share/startwright/remove.lst share/startwright/remove2.lst \
              share/man/man1/startwright.1.gz share/doc/startwright/README.md \
              share/doc/startwright/manual.md "$@"; do
    [ -f "$prefix/$file" ] || fail "$name: no $file"
  done
  if [ -f "$prefix/share/doc/startwright/manual.md" ]; then
    cmp -s "$prefix/share/doc/startwright/manual.md" "$source/doc/manual.md" ||
      fail "$name: manual.md is not the source's doc/manual.md"
  fi
  [ -e "$prefix/share/man/man1/startwright.1" ] && fail "$name: the manual page is not gzipped"
  manual_page "$name" "$prefix/share/man/man1/startwright.1.gz"
  stripped "$name" "$prefix/$bindir/startwright"
  local floppy="$work/floppy-$name"
  mkdir -p "$floppy"
  (cd "$work" && printf 'n\ny\n2\n' | "$prefix/$bindir/startwright" --drive c="$source/examples/plain-dos" \
      --drive a="$floppy" >/dev/null) || fail "$name: the run on the example machine failed"
  for file in autoexec.bat config.sys; do
    cmp -s "$floppy/$file" "$source/tests/expected/plain-dos/n-y-2/$file" ||
      fail "$name: $file differs from the expected floppy"
  done
}

# The .deb's own: its Debian documents, its description, lintian.
debian_package() {  # debian_package NAME DEB
  local name=$1 deb=$2 unpacked=$work/$1
  dpkg-deb -x "$deb" "$unpacked"
  local doc=$unpacked/usr/share/doc/startwright
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" ||
    fail "$name: the copyright file is not in Debian's machine-readable format"
  grep -qF "$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$doc/copyright" ||
    fail "$name: the copyright file does not carry LICENSE's copyright line"
  gzip -dc "$doc/changelog.gz" >"$work/$name.changelog"
  if command -v dpkg-parsechangelog >/dev/null; then
    local versions
    versions=$(dpkg-parsechangelog -l "$work/$name.changelog" --all -S Version 2>&1 | tr '\n' ' ')
    [ "$versions" = "$(sed -n 's/^## \([^ ]*\) .*/\1/p' "$source/CHANGELOG.md" | tr '\n' ' ')" ] ||
      fail "$name: the changelog gives the versions '$versions', not those of CHANGELOG.md"
  fi
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "$name: no long description"
  if command -v lintian >/dev/null; then
    local said
    said=$(lintian --allow-root -EvI --pedantic "$deb" 2>&1) || true
    if [ -n "$said" ]; then echo "$said" | sed "s/^/$name: lintian: /"; else echo "$name: lintian: nothing to say"; fi
    if grep -qE '^[EW]: ' <<<"$said"; then fail "$name: lintian has errors or warnings"; fi
  fi
}

# A static program depends on nothing and its .deb says to lintian that it
# is meant; a dynamic one depends on the C library, and has no override.
dependencies() {  # dependencies NAME DEB BINDIR, after debian_package NAME DEB
  local name=$1 depends
  depends=$(dpkg-deb -f "$2" Depends)
  if readelf -l "$work/$name/usr/$3/startwright" | grep -q INTERP; then
    grep -q 'libc6' <<<"$depends" || fail "$name: the dynamic program does not depend on the C library: '$depends'"
    [ -e "$work/$name/usr/share/lintian/overrides/startwright" ] &&
      fail "$name: a lintian override for a program that is not static"
  else
    [ -z "$depends" ] || fail "$name: the static program depends on '$depends'"
    [ -f "$work/$name/usr/share/lintian/overrides/startwright" ] || fail "$name: no lintian override"
  fi
  return 0
}

echo "== the packages of $build"
quietly "$work/package.log" cmake --build "$build" --target package
mkdir "$work/tgz"
tar -xzf "$build/startwright-$version-linux-$arch.tar.gz" -C "$work/tgz"
installation tar.gz "$work/tgz/startwright-$version-linux-$arch" bin \
  share/doc/startwright/LICENSE share/doc/startwright/CHANGELOG.md
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
page_paths tar.gz "$work/tgz/startwright-$version-linux-$arch/share/man/man1/startwright.1.gz" \
  "${configured%/}" bin LICENSE
cmp -s "$work/tgz/startwright-$version-linux-$arch/share/doc/startwright/LICENSE" "$source/LICENSE" ||
  fail "tar.gz: LICENSE is not the source's"
deb=$(ls "$build"/startwright_"$version"_*.deb)
debian_package deb "$deb"
installation deb "$work/deb/usr" bin share/doc/startwright/copyright share/doc/startwright/changelog.gz
page_paths deb "$work/deb/usr/share/man/man1/startwright.1.gz" /usr bin copyright
dependencies deb "$deb" bin

echo "== a build for /usr/local without GoogleTest, linked dynamically, installed into games/"
other=$work/build
cmake -S "$source" -B "$other" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DSTARTWRIGHT_STATIC=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_BINDIR=games >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
said=$(grep -c 'GoogleTest' "$work/configure.log" || true)
[ "$said" = 1 ] || fail "without GoogleTest, the configuration says so $said times, not once"
quietly "$work/build.log" cmake --build "$other" -j "$(nproc)"
[ -e "$other/tests" ] && fail "without GoogleTest, the tests are still configured"
DESTDIR=$work/installed quietly "$work/install.log" cmake --install "$other" --strip --prefix /usr/local
installation install "$work/installed/usr/local" games \
  share/doc/startwright/LICENSE share/doc/startwright/CHANGELOG.md
page_paths install "$work/installed/usr/local/share/man/man1/startwright.1.gz" /usr/local games LICENSE
(cd "$other" && quietly "$work/cpack.log" cpack -G DEB)
dynamic=$(ls "$other"/startwright_"$version"_*.deb)
debian_package dynamic "$dynamic"
dependencies dynamic "$dynamic" games
page_paths dynamic "$work/dynamic/usr/share/man/man1/startwright.1.gz" /usr games copyright
[ "$(dpkg-deb -f "$dynamic" Section)" = games ] || fail "dynamic: a program in games/ outside section games"

[ "$failed" = 0 ] && echo "all packages: ok"
exit "$failed"
