#!/usr/bin/env bash
# Renders the PNG icons from the hand-drawn SVG (needs rsvg-convert, Debian package librsvg2-bin).
# Run after changing the SVG and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")/icons/hicolor"
id=io.thornquill.Thornquill
for n in 48 64 128 256 512; do
  mkdir -p "${n}x${n}/apps"
  rsvg-convert -w "$n" -h "$n" "scalable/apps/$id.svg" -o "${n}x${n}/apps/$id.png"
done
