#!/usr/bin/env bash
# Builds the client and renders every window and view in its main states to
# PNG files under <build>/gallery/<program>/, each in the client's plain and
# velto look (file names end in _plain and _velto), as the user sees them: on
# an X display (a virtual one of its own, xvfb-run) under a window manager.
# The windows show the system's interface language, as the client would:
# LANGUAGE=de renders German. GALLERY_CHECK=1 also lists every text a state cuts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ "${1:-}" = "--render" ]; then
  out=$2
  source scripts/gallery-env.sh
  trap 'rm -rf "$gallery_home"' EXIT
  found=0
  status=0
  while IFS= read -r prog; do
    name=$(basename "$prog")
    name=${name#gallery_}
    mkdir -p "$out/$name"
    echo "gallery: $name"
    "$prog" "$out/$name" || status=1
    found=1
  done < <(find "$build" -type f -name 'gallery_*' -perm -u+x | sort)
  [ "$found" = 1 ] || echo "gallery: no gallery programs are built yet"
  exit $status
fi
if [ ! -f "$build/build.ninja" ]; then
  bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/gallery"
out="$(cd "$build/gallery" && pwd)"
status=0
xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash scripts/with-wm.sh bash scripts/gallery.sh --render "$out" || status=$?
echo "gallery: pictures in $out"
exit $status
