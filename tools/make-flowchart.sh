#!/usr/bin/env bash
# Renders the module window's flowchart (tools/flowchart.dot) into
# resources/flowchart.jpg at exactly 1012 x 2678. The JPEG is committed, so a
# build needs no Graphviz; run this again after changing the chart:
#   tools/make-flowchart.sh
# Needs Graphviz (neato, package graphviz), the DejaVu fonts
# (fonts-dejavu-core) and ImageMagick's convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in neato convert identify; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: apt-get install graphviz imagemagick" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# -n2 keeps the hand-placed positions; at 72 dpi one point is one pixel, so
# the drawing already has the picture's size.
neato -n2 -Gdpi=72 -Tpng -o "$tmp/flowchart.png" tools/flowchart.dot
# Should the drawing's extent ever change, scale it with its proportions kept
# and pad it with white, so the type is never stretched.
convert "$tmp/flowchart.png" -background white -alpha remove -alpha off \
  -resize 1012x2678 -gravity center -extent 1012x2678 \
  -strip -quality 85 "$tmp/flowchart.jpg"
size=$(identify -format '%wx%h' "$tmp/flowchart.jpg")
[ "$size" = 1012x2678 ] || { echo "flowchart.jpg came out $size, not 1012x2678" >&2; exit 1; }
mv "$tmp/flowchart.jpg" resources/flowchart.jpg
