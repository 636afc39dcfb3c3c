#!/bin/sh
# Writes the Debian changelog of the package, from CHANGELOG.md, to standard
# output: one entry per heading "## VERSION (YYYY-MM-DD)", newest first as
# there, its list items as the entry's items. The dates are those of the
# headings (at midnight UTC), so the same CHANGELOG.md always gives the same
# bytes.
# Usage: debian-changelog.sh CHANGELOG.md PACKAGE "MAINTAINER <ADDRESS>" OUTPUT
# OUTPUT appears whole or not at all.
set -eu
[ $# -eq 4 ] || { echo "usage: $0 CHANGELOG.md PACKAGE MAINTAINER OUTPUT" >&2; exit 2; }
trap 'rm -f "$4.tmp"' EXIT
awk -v package="$2" -v maintainer="$3" '
# The day of the week of a date of the Gregorian calendar, 0 for Sunday.
function weekday(y, m, d,    t) {
  split("0 3 2 5 0 3 5 1 4 6 2 4", t, " ")
  if (m < 3) y -= 1
  return (y + int(y / 4) - int(y / 100) + int(y / 400) + t[m] + d) % 7
}
function rfc2822(date,    part, days, months) {
  split(date, part, "-")
  split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
  return sprintf("%s, %02d %s %04d 00:00:00 +0000", days[weekday(part[1] + 0, part[2] + 0, part[3] + 0) + 1],
                 part[3] + 0, months[part[2] + 0], part[1] + 0)
}
function fail(message, line) {
  printf "%s:%d: %s\n", FILENAME, line, message > "/dev/stderr"
  failed = 1
  exit 1
}
# Ends the open entry: its items, without the blank lines after the last,
# then the trailer line.
function finish(    i) {
  if (version == "") return
  if (items == 0) fail("version " version " lists no change", heading)
  for (i = 1; i <= items; i++) print item[i]
  print ""
  printf " -- %s  %s\n", maintainer, rfc2822(date)
  version = ""
}
/^## / {
  finish()
  if ($0 !~ /^## [0-9][0-9A-Za-z.+~]* \([0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]\)$/)
    fail("a version heading is \"## VERSION (YYYY-MM-DD)\"", FNR)
  if (entries++ > 0) print ""
  version = $2
  date = substr($3, 2, 10)
  heading = FNR
  items = 0
  blank = 0
  printf "%s (%s) unstable; urgency=medium\n\n", package, version
  next
}
version == "" { next }  # the title and the words before the first version
/^[ \t]*$/ { blank = items > 0; next }
{
  if (blank) item[++items] = ""
  blank = 0
  if (sub(/^- /, "  * ")) item[++items] = $0
  else item[++items] = "  " $0
}
END {
  if (failed) exit 1
  finish()
  if (entries == 0) fail("no version heading", FNR)
}
' "$1" >"$4.tmp"
mv "$4.tmp" "$4"
