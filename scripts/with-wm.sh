#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox),
# so that windows are mapped, decorated and focused as on a user's desktop.
# Use under xvfb-run:  xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/with-wm.sh CMD...
set -u
if [ -z "${DISPLAY:-}" ]; then
  echo "with-wm.sh: no DISPLAY (run it under xvfb-run)" >&2
  exit 2
fi
cfg=$(mktemp -d)
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -rf "$cfg"' EXIT
XDG_CONFIG_HOME="$cfg" openbox --sm-disable >"$cfg/openbox.log" 2>&1 &
wm=$!
# Wait until the window manager has taken the screen: it announces itself on the root window.
for _ in $(seq 1 600); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "with-wm.sh: openbox ended before taking the screen:" >&2
    cat "$cfg/openbox.log" >&2
    exit 2
  fi
  sleep 0.1
done
"$@"
