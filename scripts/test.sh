#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
# The tests run in a private D-Bus session with a real, unlocked gnome-keyring
# and a scratch HOME, so nothing touches the user's own secret store.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/home/.local/share"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
jobs=$(nproc)
dbus-run-session -- bash -c '
  echo -n quillox-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  ctest --test-dir build --output-on-failure -j '"$jobs"'
'
