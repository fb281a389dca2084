#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test: the suite, the
# same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and a short
# pass of every fuzz target. The tests run in a private D-Bus session with a real,
# unlocked gnome-keyring and a scratch HOME, so nothing touches the user's own store.
# QUILLOX_TEST_QUICK=1 runs the plain suite only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== format"
format_status=0
bash scripts/format.sh --check || format_status=1

bash scripts/build.sh
if [ "${QUILLOX_TEST_QUICK:-0}" != 1 ]; then
  # The benchmarks are built and kept compiling by the plain build; timing them under
  # the sanitizers would tell nothing.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLOX_SANITIZE=ON -DQUILLOX_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/home/.local/share"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
suites="build"
[ "${QUILLOX_TEST_QUICK:-0}" = 1 ] || suites="build build-asan"
dbus-run-session -- bash -c '
  echo -n quillox-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  status=0
  for dir in '"$suites"'; do
    echo "== tests in $dir"
    ctest --test-dir "$dir" --output-on-failure -j '"$jobs"' || status=1
  done
  exit $status
'

if [ "${QUILLOX_TEST_QUICK:-0}" != 1 ]; then
  echo "== fuzz targets"
  bash scripts/fuzz.sh 20
fi

if [ "$format_status" != 0 ]; then
  echo "The files above are not formatted as .clang-format says: run scripts/format.sh"
  exit 1
fi
