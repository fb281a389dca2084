#!/usr/bin/env bash
# An "All links" run without the check history and the link analysis, with the history
# alone, and with both, in turns: each turn a fresh process of bench_alllinks for each
# of the three, their order rotating from turn to turn, so that the machine's slow and
# quick stretches fall on all three alike. Prints every turn, then for each two of the
# three the ratio of the medians, the median of the turns' own ratios with its 95 %
# interval (bootstrap), their mean and how many turns kept 90 % or more.
# Usage: [QT_QPA_PLATFORM=xcb DISPLAY=:1] bench/alllinks/turns.sh [build [turns [partners [--on-display]]]]
set -euo pipefail
build=${1:-build}
turns=${2:-30}
partners=${3:-2000}
options=()
[ -z "${4:-}" ] || options=("$4")
bench="$build/bench/alllinks/bench_alllinks"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
orders=("without history with" "history with without" "with without history")
for turn in $(seq "$turns"); do
  line="$turn"
  for mode in ${orders[$((turn % 3))]}; do
    rate=$("$bench" "${options[@]}" "$partners" 1 "$mode" 2>&1 | sed -n 's/^All links run .*: \([0-9]*\) pages\/s$/\1/p')
    [ -n "$rate" ] || { echo "turn $turn: the run $mode gave no figure" >&2; exit 1; }
    line+=" $mode $rate"
  done
  echo "$line" | tee -a "$out"
done

python3 - "$out" <<'SUMMARY'
import random, statistics, sys

turns = []
for line in open(sys.argv[1]):
    fields = line.split()[1:]
    turns.append({fields[i]: float(fields[i + 1]) for i in range(0, len(fields), 2)})

def compare(a, b, label):
    ratios = [t[a] / t[b] for t in turns]
    random.seed(1)
    medians = sorted(statistics.median(random.choices(ratios, k=len(ratios))) for _ in range(4000))
    median_a = statistics.median(t[a] for t in turns)
    median_b = statistics.median(t[b] for t in turns)
    kept = sum(r >= 0.9 for r in ratios) / len(ratios)
    print(f"{label}: medians {median_a:.0f} / {median_b:.0f} pages/s = {100 * median_a / median_b:.1f} %; "
          f"median of the turns {100 * statistics.median(ratios):.1f} % "
          f"(95 % {100 * medians[100]:.1f}..{100 * medians[3899]:.1f}), "
          f"mean {100 * statistics.mean(ratios):.1f} %, turns at 90 % or more {100 * kept:.0f} %")

print(f"{len(turns)} turns")
compare("with", "without", "history and analysis / neither")
compare("with", "history", "history and analysis / history alone")
compare("history", "without", "history alone / neither")
SUMMARY
