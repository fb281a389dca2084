#!/usr/bin/env bash
# Installs what Quillox needs, builds it and starts it from its application folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/app/quillox
