#!/bin/bash
# Runs every gallery program in English and in German with the cut-text
# check on (GALLERY_CHECK) and fails when any state shows a text that does
# not fit its widget, a scroll bar on an empty table or a view that has to
# be scrolled sideways. The programs draw on the X display they are given
# (run this under xvfb-run and scripts/with-wm.sh), each in a folder and
# with a font set of its own. Usage: gallery_reads_whole.sh <work folder> <program>...
set -u
source "$(dirname "$0")/../scripts/gallery-env.sh"
trap 'rm -rf "$gallery_home"' EXIT
out=$1
shift
status=0
for language in en de; do
  for program in "$@"; do
    name=$(basename "$program")
    dir="$out/$language/$name"
    rm -rf "$dir" "$dir.log"
    mkdir -p "$dir"
    if ! LANGUAGE=$language GALLERY_CHECK=1 "$program" "$dir" >"$dir.log" 2>&1; then
      echo "== $name ($language)"
      grep '^cut: ' "$dir.log" || tail -n 20 "$dir.log"
      status=1
    fi
  done
done
exit $status
