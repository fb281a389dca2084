#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 20) from
# its seed corpus. A finding stops the run with the crashing input in build-fuzz/findings.
# The mutations follow QUILLOX_FUZZ_SEED (default 1), so a short pass is the same on
# every machine; long runs by hand take another seed, e.g. QUILLOX_FUZZ_SEED=$RANDOM.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLOX_FUZZ=ON -DQUILLOX_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target $(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//' | tr '\n' ' ')
mkdir -p build-fuzz/findings
failed=0
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  corpus=tests/fuzz/corpus/${name#fuzz_}
  work=build-fuzz/corpus/${name#fuzz_}
  mkdir -p "$work"
  echo "fuzzing ${name#fuzz_} for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
      "build-fuzz/tests/fuzz/$name" -max_total_time="$seconds" -seed="${QUILLOX_FUZZ_SEED:-1}" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix=build-fuzz/findings/"${name#fuzz_}"- -print_final_stats=1 \
      "$work" "$corpus" > "build-fuzz/$name.log" 2>&1; then
    echo "FINDING in ${name#fuzz_}: see build-fuzz/$name.log"; tail -30 "build-fuzz/$name.log"; failed=1
  else
    grep -E 'stat::number_of_executed_units' "build-fuzz/$name.log" | sed "s/^/  ${name#fuzz_}: /"
  fi
done
exit $failed
