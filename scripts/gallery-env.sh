#!/usr/bin/env bash
# Sourced by the gallery scripts: the galleries render as the user sees the
# client, on an X display (xcb) under a window manager, with a font set of
# their own. Each run gets a private fontconfig with the DejaVu fonts alone
# and its own cache folder, so that what is measured depends neither on the
# machine's other fonts and settings nor on a cache that is being written
# at the first use of the fonts, or by a run beside it.
# Sets gallery_home (removed by the caller) and exports the environment.
gallery_home=$(mktemp -d "${TMPDIR:-/tmp}/gallery.XXXXXX")
mkdir -p "$gallery_home/cache" "$gallery_home/config" "$gallery_home/runtime"
chmod 0700 "$gallery_home/runtime"
cat >"$gallery_home/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$gallery_home/cache/fontconfig</cachedir>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern">
    <test qual="any" name="family"><string>Sans Serif</string></test>
    <edit name="family" mode="assign" binding="same"><string>DejaVu Sans</string></edit>
  </match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
CONF
export FONTCONFIG_FILE="$gallery_home/fonts.conf"
export XDG_CACHE_HOME="$gallery_home/cache"
export XDG_CONFIG_HOME="$gallery_home/config"
export XDG_RUNTIME_DIR="$gallery_home/runtime"
export QT_QPA_PLATFORM=xcb
# The window's own scale: no desktop settings, no scaling by the screen.
export QT_AUTO_SCREEN_SCALE_FACTOR=0 QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0
unset QT_FONT_DPI QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
# Builds the fonts' cache once before the first gallery starts.
fc-cache >/dev/null 2>&1 || true
