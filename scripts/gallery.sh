#!/usr/bin/env bash
# Builds the client and renders every window and view in its main states to
# PNG files under <build>/gallery/<program>/, offscreen, each in the client's
# plain and velto look (file names end in _plain and _velto). The windows
# show the system's interface language, as the client would: LANGUAGE=de
# renders German. GALLERY_CHECK=1 also lists every text a state cuts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/gallery"
out="$(cd "$build/gallery" && pwd)"
mkdir -p "$out"
found=0
while IFS= read -r prog; do
  name=$(basename "$prog")
  name=${name#gallery_}
  mkdir -p "$out/$name"
  echo "gallery: $name"
  QT_QPA_PLATFORM=offscreen "$prog" "$out/$name"
  found=1
done < <(find "$build" -type f -name 'gallery_*' -perm -u+x | sort)
[ "$found" = 1 ] || echo "gallery: no gallery programs are built yet"
echo "gallery: pictures in $out"
