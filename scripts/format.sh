#!/usr/bin/env bash
# Formats every C++ file of the project as .clang-format says; with --check, changes
# nothing and lists the files that are not formatted (the test command runs that).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
