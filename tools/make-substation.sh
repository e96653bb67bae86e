#!/usr/bin/env bash
# Renders the substation drawing (tools/substation.svg) into the title and
# input windows' picture, resources/substation.jpg, at exactly 179 x 161.
# The JPEG is committed, so a build needs no SVG renderer; run this again
# after changing the drawing:   tools/make-substation.sh
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in rsvg-convert convert identify; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: apt-get install librsvg2-bin imagemagick" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Rendered at the final size straight from the vector drawing, so the fine
# lattice is antialiased once instead of being scaled down from a bitmap.
rsvg-convert --width 179 --height 161 --format png \
  --output "$tmp/substation.png" tools/substation.svg
# -strip keeps dates and profiles out, so an unchanged drawing gives the
# same bytes on every run.
convert "$tmp/substation.png" -background white -alpha remove -alpha off \
  -strip -sampling-factor 4:4:4 -quality 92 "$tmp/substation.jpg"
size=$(identify -format '%wx%h' "$tmp/substation.jpg")
[ "$size" = 179x161 ] || { echo "substation.jpg came out $size, not 179x161" >&2; exit 1; }
mv "$tmp/substation.jpg" resources/substation.jpg
