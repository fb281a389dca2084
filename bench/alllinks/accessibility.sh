#!/usr/bin/env bash
# An "All links" run with the accessibility bridge on, as under a screen reader,
# against the same run without it: rounds taking turns, each a fresh process of
# bench_alllinks --on-display on the display the environment names, in one private
# D-Bus session whose AT-SPI bus has a stand-in screen reader listening for every
# object, window and focus event. Prints each round's pages per second, the medians and
# their ratio, and what the listener received.
# Usage: QT_QPA_PLATFORM=xcb DISPLAY=:1 bench/alllinks/accessibility.sh [build [partners [rounds]]]
set -euo pipefail
build=${1:-build}
partners=${2:-2000}
rounds=${3:-5}
bench="$build/bench/alllinks"
[ -x "$bench/bench_alllinks" ] || { echo "no $bench/bench_alllinks: build first" >&2; exit 1; }

exec dbus-run-session -- bash -s "$bench" "$partners" "$rounds" <<'SESSION'
set -euo pipefail
bench=$1 partners=$2 rounds=$3
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bench/bench_screenreader" >"$out/listener" 2>&1 &
listener=$!
until grep -q listening "$out/listener" 2>/dev/null; do sleep 0.1; done

rate() { sed -n 's/^All links run, main window *\([0-9]*\) pages.*/\1/p' "$1"; }
on=() off=()
for round in $(seq "$rounds"); do
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$bench/bench_alllinks" --on-display "$partners" 1 >"$out/on" 2>&1
  "$bench/bench_alllinks" --on-display "$partners" 1 >"$out/off" 2>&1
  grep -q 'accessibility bridge on' "$out/on" || { echo "the bridge did not come on" >&2; exit 1; }
  on+=("$(rate "$out/on")") off+=("$(rate "$out/off")")
  echo "round $round: bridge on ${on[-1]} pages/s, off ${off[-1]} pages/s"
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
m_on=$(median "${on[@]}") m_off=$(median "${off[@]}")
echo "median: bridge on $m_on pages/s, off $m_off pages/s, ratio $(awk "BEGIN {printf \"%.2f\", $m_on/$m_off}")"
kill -TERM "$listener"
wait "$listener" || true
echo "the stand-in screen reader received:"
grep -v listening "$out/listener"
SESSION
