#!/usr/bin/env bash
# Renders the application icon (packaging/icon/velunor.svg) into the PNG sizes
# of the hicolor theme. The PNGs are committed, so a build needs no SVG
# renderer; run this again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || {
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
id=io.github.velunor.Velunor
for size in 16 22 24 32 48 64 128 256; do
  dir=packaging/icon/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$dir/$id.png" packaging/icon/velunor.svg
done
# The Windows icon (programs and installer) holds the same pictures.
command -v convert >/dev/null || {
  echo "convert is missing: apt-get install imagemagick" >&2; exit 1; }
convert $(for size in 16 24 32 48 64 128 256; do
            echo "packaging/icon/hicolor/${size}x${size}/apps/$id.png"; done) \
  packaging/windows/velunor.ico
