#!/bin/sh
# Formats the bundled examples with the built boxgrid and shows the tables as UTF-8
# (the output files hold CP437 bytes with CR LF line ends).
set -e
build=${1:-build}
work="$build/examples"
rm -rf "$work"
mkdir -p "$work"
cp examples/sales.txt examples/report.htm "$work"/
for f in sales.txt report.htm; do
  echo "=== boxgrid $f"
  (cd "$work" && ../bin/boxgrid "$f" </dev/null | cat)
  out="$work/${f%.*}.TAB"
  [ -f "$out" ] || continue
  echo "--- ${f%.*}.TAB"
  iconv -f CP437 -t UTF-8 "$out" | tr -d '\r'
done
