#!/bin/bash
# Runs every gallery program in English and in German with the cut-text
# check on (GALLERY_CHECK) and fails when any state shows a text that does
# not fit its widget, a scroll bar on an empty table or a view that has to
# be scrolled sideways. Usage: gallery_reads_whole.sh <work folder> <program>...
set -u
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
out=$1
shift
status=0
for language in en de; do
  for program in "$@"; do
    name=$(basename "$program")
    dir="$out/$language/$name"
    rm -rf "$dir"
    mkdir -p "$dir"
    if ! LANGUAGE=$language GALLERY_CHECK=1 "$program" "$dir" >"$dir.log" 2>&1; then
      echo "== $name ($language)"
      grep '^cut: ' "$dir.log" || tail -n 20 "$dir.log"
      status=1
    fi
  done
done
exit $status
