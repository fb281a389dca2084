#!/usr/bin/env bash
# Renders the bundled button and window pictures (src/ui/resources/icons/*.svg) into the
# PNG sizes the program carries, and rewrites the resource list. Run it after changing a
# picture; the PNGs are committed, so building never needs an SVG renderer.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../src/ui/resources"
sizes=(16 32 64)
{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo '  <qresource prefix="/">'
  for svg in icons/*.svg; do
    name=$(basename "$svg" .svg)
    for size in "${sizes[@]}"; do
      mkdir -p "icons/$size"
      rsvg-convert -w "$size" -h "$size" -o "icons/$size/$name.png" "$svg"
      echo "    <file>icons/$size/$name.png</file>"
    done
  done
  echo '  </qresource>'
  echo '</RCC>'
} > icons.qrc
