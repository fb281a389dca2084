#!/usr/bin/env bash
# Photographs each window of the program under a virtual X display, to compare with the
# window layouts by eye.  Usage: scripts/screenshot.sh [output folder] [scale factor]
# Writes <window>.png into the folder (default build/screenshots); a scale factor of 2
# shows the windows as on a 200 % display.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
scale=${2:-1}
windows=(frmMain Form2 Form1 frmStop om NewMessage logfile ConnectionOptionsForm frmOptions
         frmlinks frmmail MailReader WebRobot PageLinks)

if [ -z "${QUILLOX_SCREENSHOT_DISPLAY:-}" ]; then
  mkdir -p "$out"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target quillox_showwindow >/dev/null
  # A scratch home keeps the pictures away from the user's own settings and theme.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/runtime"
  HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" QUILLOX_SCREENSHOT_DISPLAY=1 \
    xvfb-run -a -s "-screen 0 $((1024 * scale))x$((768 * scale))x24" \
    bash "$0" "$(realpath "$out")" "$scale"
  echo "pictures in $out"
  exit 0
fi

program=build/src/app/quillox_showwindow
for window in "${windows[@]}"; do
  # No window manager runs, so the pictures show the client areas without title bars.
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$program" "$window" &
  pid=$!
  sleep 2
  import -window root "$out/$window.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
